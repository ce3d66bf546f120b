// A weighed box's label, timed twice:
//   1. from the call of the label routine to the last byte at a raw TCP printer on loopback: the
//      label data, the field layout's line query, the print file and the job (the printer takes
//      it whole and closes, as the simulator does). Each label draws a new box number.
//   2. from the confirmation of a weighing on the real detail screen (scale mode, offscreen) to
//      the label's last byte at the printer simulator (tools/sim/sim-impressora, a process of its
//      own beside this program, over TCP): the box, its read, the commit and then the label. The
//      time of arrival is the one the simulator records for the job (milliseconds).
// The plants are small ones of their own in the bench database, built on first run and kept. The
// machine's load average is printed with the figures.
//
//   etiqueta_bench [labels, default 300] [weighings, default 100]     goal: p99 <= 200 ms

#include "db/Connection.h"
#include "forms/Operator.h"
#include "host/Seams.h"
#include "host/plugin/Library.h"
#include "labels/RotinasEtiqueta.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include "Medicao.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QString>
#include <QTemporaryDir>
#include <QToolButton>

#include <arpa/inet.h>
#include <atomic>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace korva;
using korva::bench::Clock;

namespace {

// Steady-clock ticks since that clock's epoch. The printer thread stores them and the main thread
// reads them after the label routine returns; the two threads share the value, hence the atomic.
std::atomic<long long> ultimoByte{0};   // when the printer got the last byte of the last job

// Serves one client at a time on the listening socket. Each connection is drained until the sender
// closes or recv fails, then stamped. The loop returns only when accept fails.
void impressora(int escuta)
{
    char b[8192];
    for (;;) {
        const int c = ::accept(escuta, nullptr, nullptr);
        if (c < 0)
            return;
        // The bytes are thrown away; only the end of the stream is used.
        while (::recv(c, b, sizeof b, 0) > 0) {
        }
        // The stamp is taken once the stream has ended, so it covers the whole job.
        ultimoByte = Clock::now().time_since_epoch().count();
        ::close(c);
    }
}

// The weighing plant (company 93): a tendal line with its plant code and storage address, a lot,
// a product whose material prints a box label, one load with one order of plenty of kilograms,
// and the bench's workstation without a scale port, printing on LPT1 at 203 dpi.
const char *const estacao = "BENCH-ETIQUETA";

// Triggers stay on and no vacuum runs here. The build is skipped whenever load 93000001 exists,
// which count(*) reports in its single row.
void constroiPlantaPesagem(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 93000001");
    const bool existe = PQntuples(r) == 1 && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    if (existe)
        return;
    bench::exec(c, "BEGIN");
    bench::exec(c, "INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG, FORMA_FATURAMENTO) VALUES (1, 'R') ON CONFLICT DO NOTHING");
    bench::exec(c, "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (93, 'Frigorífico Sintético da Etiqueta')");
    bench::exec(c, "INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA, PESO_MINIMO_EXPEDICAO, PESO_MAXIMO_EXPEDICAO, "
                   "PESO_LIMITE_EXPEDICAO, IMPRIME_ETQ_CLIENTE_EXPEDICAO) VALUES (93, 80, 10, 30, 'U')");
    bench::exec(c, "INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA, PRODUCAO, ESTORNO_ENTRADA) VALUES (93, 'PRD', 'EEN')");
    bench::exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA) VALUES (93, 0)");
    // The box barcode rule is added only when no rule keyed 8 exists. Its single 8-digit
    // box-number field is added only when rule 930001 is present, so another rule keyed 8 is left
    // as it is.
    bench::exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
                   "SELECT 930001, 8, 'Caixa' WHERE NOT EXISTS (SELECT 1 FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS WHERE CAMPO_CHAVE = 8)");
    bench::exec(c, "INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS, "
                   "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) SELECT 930001, 930001, 'NUMERO_CAIXA', 1, 8 "
                   "WHERE EXISTS (SELECT 1 FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS WHERE ID_PARAMETRO_CODIGO_BARRAS = 930001)");
    bench::exec(c, "INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES (930, 'Câmara', 93)");
    bench::exec(c, "INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, DESCRICAO) "
                   "VALUES (930, 930, 'E1')");
    bench::exec(c, "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO, ATIVO, "
                   "CODIGO_FABRICA, ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO) VALUES (930, 'TENDAL', 93, 'T', 1, 7, 930, 930)");
    // Links the production line to the role this session logged in as.
    bench::exec(c, "INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) VALUES (930, session_user)");
    bench::exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, NUMERO_LOTE, CODIGO_EMPRESA, ORIGEM, OPERACAO) "
                   "VALUES (930, 'Lote tendal', 930, 93, 'T', 'PR')");
    bench::exec(c, "INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA) VALUES (930, 'Linha', 93)");
    bench::exec(c, "INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (930930, 'CAIXA PESADA')");
    // Seven layout records of six fields each: a fixed ZPL prefix, four values and a field end.
    // The first record's first field also starts with ^XA and the last record's last field ends
    // with ^XZ, the ZPL label start and end.
    for (int r = 1; r <= 7; ++r) {
        const std::string reg = std::to_string(930930 + r);
        bench::exec(c, ("INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM) VALUES ("
                        + reg + ", 930930, " + std::to_string(r) + ")").c_str());
        bench::exec(c, ("INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, FORMATO, TAMANHO) "
                        "VALUES (" + reg + ", 1, 'C', '" + (r == 1 ? "^XA" : "") + "^FO30,30^A0N,30,30^FD', NULL, 24), ("
                        + reg + ", 2, 'V', 'DESCRICAO', NULL, 40), (" + reg + ", 3, 'V', 'PESO', '9G990D000', 9), ("
                        + reg + ", 4, 'V', 'DATA_PRODUCAO', 'DD/MM/YYYY', 10), (" + reg + ", 5, 'V', 'CODIGO_BARRA', NULL, 40), ("
                        + reg + ", 6, 'C', '" + (r == 7 ? "^FS^XZ" : "^FS") + "', NULL, 6)").c_str());
    }
    bench::exec(c, "INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_LAYOUT_EXP) VALUES (930930, 'M', 930930)");
    bench::exec(c, "INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO, PESO_LIQUIDO, "
                   "DIAS_VALIDADE, TIPO_UNIDADE_MEDIDA, SEQUENCIAL_LINHA, EMBALAGEM_INDIVIDUAL, EMBALAGEM_COLETIVA, "
                   "QUANTIDADE_EMBALAGEM, CODIGO_MATERIAL, CODIGO_BARRA) "
                   "VALUES (930001, 930001, 'PICANHA BOVINA', 21, 20, 90, 'P', 930, 0.2, 0.8, 1, 930930, '789')");
    bench::exec(c, "INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (930000, 'Cliente Sintético')");
    bench::exec(c, "INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (930000, 930000, 'Cliente')");
    bench::exec(c, "INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO) "
                   "VALUES (93000001, 93, localtimestamp, 1)");
    bench::exec(c, "INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
                   "CODIGO_CLIENTE, SITUACAO, FECHADO, ORDEM_CARREGAMENTO) "
                   "VALUES (93000001, 930001, 93, 93000001, 930000, 'A', 1, 1)");
    // A quantity no run of weighings can reach, so the item never fills.
    bench::exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
                   "VALUES (93000001, 93000001, 930001, 100000000)");
    // The station name equals estacao, which medeConfirmacoes returns as the computer name, so the
    // screen finds this scale setup with printer port LPT1.
    bench::exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, TERMINAL_SEM_PORTA_SERIAL, PORTA_IMPRESSORA_1, "
                   "RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (93, 'BENCH-ETIQUETA', 1, 'LPT1', 1)");
    bench::exec(c, "COMMIT");
}

// The dock's operator: every message is printed, every panel answered no.
class OperadorBancada : public forms::Operator {
public:
    void message(Icon, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    QMessageBox::StandardButton question(const QString &, const QString &text, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // NoButton matches none of the offered buttons.
        return QMessageBox::NoButton;
    }
    int execModal(QWidget *window) override
    {
        // The window is named on stderr and never shown; 0 is its result.
        std::fprintf(stderr, "janela %s\n", qPrintable(window->objectName()));
        return 0;
    }
    bool choosePrinter(QPrinter &, QWidget *) override { return false; }

protected:
    int mensagemExpedicao(const forms::MensagemExpedicao &m) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(m.texto));
        return 0;
    }
};

// sim-impressora beside this program (its TCP port only); each job's arrival as it records it.
class Simulador {
public:
    explicit Simulador(const QString &trabalhos) : m_trabalhos(trabalhos)
    {
        // The binary is looked for in a bin folder beside this program's folder first, then in
        // this program's own folder.
        m_processo.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/sim-impressora"));
        if (!QFile::exists(m_processo.program()))
            m_processo.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/sim-impressora"));
        m_processo.setArguments({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--sem-pty"),
                                 QStringLiteral("--sem-controle"), QStringLiteral("--trabalhos"), trabalhos});
        // The simulator's stderr goes straight to this program's stderr; only its stdout is read
        // as lines.
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start();
        for (const QString &l : linhasAte(QStringLiteral("pronta")))
            if (l.startsWith(QLatin1String("tcp ")))
                m_endereco = QStringLiteral("socket://") + l.mid(4);
    }
    // The simulator is asked to stop first and killed if it has not ended after five seconds.
    ~Simulador()
    {
        m_processo.terminate();
        if (!m_processo.waitForFinished(5000))
            m_processo.kill();
    }
    QString endereco() const { return m_endereco; }
    // When the simulator kept its next job (UTC, ms), or nothing after 10 s.
    std::optional<QDateTime> proximoTrabalho()
    {
        // Waits for the next "trabalho " line, then takes the last non-empty line of indice.jsonl
        // as that job. A missing recebido field yields an invalid QDateTime, not nullopt, which
        // the caller checks.
        const QStringList l = linhasAte(QStringLiteral("trabalho "));
        if (l.isEmpty() || !l.last().startsWith(QLatin1String("trabalho ")))
            return std::nullopt;
        QFile f(QDir(m_trabalhos).filePath(QStringLiteral("indice.jsonl")));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray ultima;
        while (!f.atEnd()) {
            const QByteArray linha = f.readLine();
            if (!linha.trimmed().isEmpty())
                ultima = linha;
        }
        const QJsonObject o = QJsonDocument::fromJson(ultima).object();
        return QDateTime::fromString(o.value(QStringLiteral("recebido")).toString(), Qt::ISODateWithMs);
    }

private:
    // Reads stdout lines until one starts with prefixo, for at most 10 s or until the process
    // ends. The matching line is the last one returned. Earlier lines are used up, so later calls
    // never see them.
    QStringList linhasAte(const QString &prefixo)
    {
        QStringList lidas;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && m_processo.state() != QProcess::NotRunning) {
            while (m_processo.canReadLine()) {
                lidas << QString::fromUtf8(m_processo.readLine()).trimmed();
                if (lidas.last().startsWith(prefixo))
                    return lidas;
            }
            // Wakes at least every 100 ms so the timeout and the process state are checked again.
            m_processo.waitForReadyRead(100);
        }
        return lidas;
    }
    QProcess m_processo;
    QString m_trabalhos, m_endereco;
};

// Weighings confirmed on the real detail screen, each timed from the confirmation to the label's
// last byte at the simulator. Empty when a weighing did not go through.
std::vector<double> medeConfirmacoes(int vezes)
{
    // Declared before sim, the temporary folder outlives it: the simulator stops before its jobs
    // folder is removed.
    QTemporaryDir pasta;
    Simulador sim(pasta.filePath(QStringLiteral("trabalhos")));
    if (sim.endereco().isEmpty()) {
        std::fprintf(stderr, "sim-impressora did not start\n");
        return {};
    }
    // The workstation seams are replaced: the computer name becomes the bench station, and
    // KORVA_PORTAS points LPT1 at the simulator instead of the loopback printer main set up.
    // XDG_CACHE_HOME goes into the temporary folder; any other name falls through to the real
    // environment.
    auto &w = host::Workstation::current();
    w.computerName = [] { return QString::fromLatin1(estacao); };
    const QString portas = QStringLiteral("LPT1=") + sim.endereco();
    const QString cache = pasta.path();
    w.environment = [portas, cache](const QString &nome) {
        if (nome == QLatin1String("KORVA_PORTAS"))
            return portas;
        if (nome == QLatin1String("XDG_CACHE_HOME"))
            return cache;
        return qEnvironmentVariable(nome.toUtf8().constData());
    };
    OperadorBancada operador;
    // Installed before the screen exists and removed only after the block holding the screen has
    // ended.
    forms::Operator::install(&operador);
    PGconn *conn = bench::conectaPadrao();
    constroiPlantaPesagem(conn);
    bench::exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(93)");
    auto &lib = host::Library::instance();
    lib.DBSync(conn);
    std::vector<double> ms;
    {
        loads::ContextoExpedicao ctx;
        ctx.sequencialRomaneio = 93000001;
        ctx.empresa = 93;
        ctx.versaoControleEstoque = 1;
        ctx.portaImpressora = QStringLiteral("LPT1");
        ctx.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        loadout::TF_ExpedicaoNovoDetalhe tela(ctx);
        tela.FormShow();
        // Scale mode is switched on after the show steps, through both the radio button and its
        // click handler.
        tela.state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
        tela.rbEmbarqueBalanca->setChecked(true);
        tela.rbEmbarqueBalancaClick();
        // vezes + 1 weighings; the first is dropped.
        for (int i = 0; i <= vezes; ++i) {
            // Gross weight cycles through seven values, 21.0 to 21.75 in steps of 0.125. For i =
            // 10, i % 7 = 3, giving 21.375 kg; net is that less the screen's tare.
            const double bruto = 21.0 + (i % 7) * 0.125;
            // Weights come from the manual source, and the confirm button is enabled by hand so
            // that its handler runs as if pressed.
            tela.defineFontePesagem(&tela.pesosManuais);
            tela.pesosManuais.definePesos(bruto, bruto - tela.state().valorTara);
            tela.B_Confirma->setEnabled(true);
            // Wall clock rather than steady clock, because the simulator records arrival as a UTC
            // date. Both sides count milliseconds since the Unix epoch.
            const auto t0 = std::chrono::system_clock::now();
            if (!tela.B_ConfirmaClick()) {
                std::fprintf(stderr, "weighing %d not confirmed\n", i);
                // An empty list tells main that nothing was measured.
                ms.clear();
                break;
            }
            const std::optional<QDateTime> chegou = sim.proximoTrabalho();
            if (!chegou || !chegou->isValid()) {
                std::fprintf(stderr, "no label at the simulator for weighing %d\n", i);
                ms.clear();
                break;
            }
            // A difference of two wall-clock readings, so a clock step between them lands in the
            // figure.
            const double t = double(chegou->toMSecsSinceEpoch())
                             - std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count();
            if (i > 0)   // the first warms plans and caches
                ms.push_back(t);
        }
    }
    lib.LibExit();
    forms::Operator::install(nullptr);
    PQfinish(conn);
    return ms;
}

// Prints the load average only when all three figures are read.
void imprimeCarga()
{
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        double carga[3] = {0, 0, 0};
        if (std::fscanf(f, "%lf %lf %lf", &carga[0], &carga[1], &carga[2]) == 3)
            std::printf("[load %.2f %.2f %.2f]\n", carga[0], carga[1], carga[2]);
        std::fclose(f);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 300;
    const int pesagens = argc > 2 ? std::atoi(argv[2]) : 100;
    PGconn *conn = bench::conectaPadrao();
    // Company 901's rows go in with ON CONFLICT DO NOTHING, so reruns keep them; only the layout
    // records are deleted and written again on each run.
    bench::exec(conn,
        "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (901, 'BANCADA') ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA) VALUES (901) ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (901901, 'CLIENTE') ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (901901, 901901, 'CLIENTE') "
        "  ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (901901, 'BANCADA') ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_LAYOUT_EXP) VALUES (901901, 'M', 901901) "
        "  ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, CODIGO_BARRA) "
        "  VALUES (901901, 901901, 'PICANHA BOVINA', 901901, '7899999010014') ON CONFLICT DO NOTHING;"
        "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, CODIGO_FABRICA) "
        "  VALUES (901901, 'L', 901, 101) ON CONFLICT DO NOTHING;"
        "DELETE FROM KORVA_VEN.LAYOUT_EXP_REGISTRO WHERE ID_LAYOUT_EXP = 901901;");
    // Seven lines of about twenty fields, as a plant's box label has.
    for (int r = 1; r <= 7; ++r) {
        // Five fields per record, 35 in all, with no label start or end command.
        const std::string reg = "INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM) VALUES ("
                                + std::to_string(901900 + r) + ", 901901, " + std::to_string(r) + ");"
                                  "INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, FORMATO, TAMANHO) VALUES ("
                                + std::to_string(901900 + r) + ", 1, 'C', '^FO30,30^A0N,30,30^FD', NULL, 21), ("
                                + std::to_string(901900 + r) + ", 2, 'V', 'DESCRICAO', NULL, 40), ("
                                + std::to_string(901900 + r) + ", 3, 'V', 'PESO', '9G990D000', 9), ("
                                + std::to_string(901900 + r) + ", 4, 'V', 'DATA_PRODUCAO', 'DD/MM/YYYY', 10), ("
                                + std::to_string(901900 + r) + ", 5, 'V', 'CODIGO_BARRA', NULL, 40);";
        bench::exec(conn, reg.c_str());
    }

    // Listens on loopback port 0 so the system chooses the port. getsockname reads the chosen port
    // back, and KORVA_PORTAS then maps LPT1 to it for the label routine.
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(escuta, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(escuta, 8);
    socklen_t l = sizeof a;
    ::getsockname(escuta, reinterpret_cast<sockaddr *>(&a), &l);
    qputenv("KORVA_PORTAS", QByteArray("LPT1=socket://127.0.0.1:") + QByteArray::number(ntohs(a.sin_port)));
    // Detached: the printer thread lives until the process ends.
    std::thread(impressora, escuta).detach();

    db::Connection db;
    // The label routine runs over this program's own session.
    db.attach(conn);
    labels::DadosEtiquetaPesagem d;
    d.codigoProduto = 901901;
    d.sequencialProduto = 901901;
    d.diasValidade = 45;
    d.lote = 1;
    d.quantidade = 1;
    d.pesoLiquido = 20.125;
    d.pesoBruto = 21.1;
    d.cliente = 901901;
    d.idLinhaProducao = 901901;
    d.portaImpressora = QStringLiteral("LPT1");
    std::vector<double> ms;
    // vezes + 1 labels; the first is dropped.
    for (int i = 0; i <= vezes; ++i) {
        const auto t0 = Clock::now();
        const labels::ResultadoEtiqueta r = labels::EnviarEtiquetaCaixa(db, 901, d);
        // A single unsent label ends the program with status 1.
        if (!r.enviou) {
            std::fprintf(stderr, "etiqueta não enviada\n");
            return 1;
        }
        // The stamp of the most recent job is turned back into a steady-clock duration and
        // measured from t0 in milliseconds.
        const double t = std::chrono::duration<double, std::milli>(Clock::duration(ultimoByte.load()) - t0.time_since_epoch()).count();
        if (i > 0)   // the first warms plans and caches
            ms.push_back(t);
    }
    // Nearest rank: with 300 labels, p99 is rank ceil(297) = 297, the fourth largest. The count
    // printed is vezes, the number of kept timings.
    std::printf("etiqueta de caixa pesada até o último byte na impressora TCP: p50 %.2f ms, p99 %.2f ms (%d etiquetas; meta p99 <= 200 ms)\n",
                bench::percentil(ms, 0.5), bench::percentil(ms, 0.99), vezes);
    // Closed before the weighings, which open a session of their own.
    db.close();
    imprimeCarga();

    // With 100 weighings, p99 is rank 99, the second largest, and p = 1 gives the maximum.
    const std::vector<double> confirmacoes = medeConfirmacoes(pesagens);
    if (confirmacoes.empty()) {
        std::printf("confirmação da pesagem até o último byte no simulador: não medida\n");
        return 1;
    }
    std::printf("confirmação da pesagem (tela real) até o último byte no sim-impressora (TCP): p50 %.1f ms, p99 %.1f ms, "
                "máx %.1f ms (%zu pesagens; meta p99 <= 200 ms)\n",
                bench::percentil(confirmacoes, 0.5), bench::percentil(confirmacoes, 0.99), bench::percentil(confirmacoes, 1.0),
                confirmacoes.size());
    imprimeCarga();
    return 0;
}

// The dock scale's latency: a frame written by the scale until the real detail screen (scale
// mode, offscreen) shows its weight in Label22. Measured for the serial scale (a frame written to
// a pseudo-terminal the screen's port has open) and for the network scale (a frame written by a
// loopback TCP server the screen's socket is connected to). The workstation's pause SLEEP is 0.
// Then whole weighings on the network scale with automatic weighing: a stable frame written
// until the confirmation has committed the produced box and its link ("Peso Confirmado!").
// Beside each wall-clock figure: the processor time the screen's thread spent, and how many
// timings other processes preempted; a tail far above the processor time is waiting for the
// machine, not work on the path.
//
// The plant (company 92, one load, a tendal line with its lot, storage address and plant code,
// a product with a 1 kg tare, the workstation's two scales) is built on first run and kept.
//
//   pesagem_bench [frames per scale, default 500]

#include "db/Connection.h"
#include "devices/PortasBalanca.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "host/Seams.h"
#include "host/plugin/Library.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pesagem/PainelBalanca.h"

#include "Medicao.h"
#include "OperadorBench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <functional>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

using korva::bench::Clock;
using korva::bench::exec;

namespace {

const int empresa = 92;
const double romaneio = 92000001;
const char *const estacao = "BENCH-BALANCA";

void constroiPlanta(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 92000001");
    const bool existe = PQntuples(r) == 1 && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    if (existe)
        return;
    exec(c, "BEGIN");
    exec(c, "INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG) VALUES (1) ON CONFLICT DO NOTHING");
    exec(c, "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (92, 'Frigorífico Sintético da Balança')");
    exec(c, "INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA) VALUES (92)");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA) VALUES (92)");
    exec(c, "INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (920000, 'Cliente Sintético')");
    exec(c, "INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA) "
            "VALUES (920000, 920000, 'Cliente Sintético', 'CLIENTE')");
    exec(c, "INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO, PESO_LIQUIDO) "
            "VALUES (920001, 920001, 'Produto Pesado', 20, 19)");
    exec(c, "INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO) "
            "VALUES (92000001, 92, localtimestamp, 1)");
    exec(c, "INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
            "CODIGO_CLIENTE, SITUACAO, ORDEM_CARREGAMENTO) "
            "VALUES (nextval('KORVA_VEN.SQ_PEDIDO'), 920001, 92, 92000001, 920000, 'A', 1)");
    exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
            "SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO'), SEQUENCIAL_PEDIDO, 920001, 1000 FROM KORVA_VEN.PEDIDO "
            " WHERE SEQUENCIAL_ROMANEIO = 92000001");
    exec(c, "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO) "
            "VALUES (920, 'TENDAL', 92, 'T')");
    exec(c, "INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) VALUES (920, session_user)");
    exec(c, "INSERT INTO KORVA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'GENERICA', 'G') "
            "ON CONFLICT DO NOTHING");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, PORTA, "
            " BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO, INICIO_STRING, FIM_STRING, TAMANHO_STRING, "
            " POSICOES_PESO, POSICOES_ESTAB, NUMERO_DECIMAIS, CARACTER_ESTAB, CARACTER_ZERADA, QUANTIDADE_VERIFICACAO_PESO, "
            " SLEEP, UTILIZA_ESTABILIZACAO_BALANCA, TERMINAL_SEM_PORTA_SERIAL) "
            "VALUES (920, 92, 'BENCH-BALANCA', 'GENERICA', 'COM3', 9600, 8, 1, 'NENHUM', 'NENHUM', 2, 13, 7, 3, 2, 3, "
            " 'S', 'M', 3, 0, 1, 0)");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, DESCRICAO_BALANCA, PADRAO, "
            " COMUNICACAO, DETECTAR_PORTA_SERIAL) VALUES (920, 1, 'SERIAL', 1, 'S', 0)");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, DESCRICAO_BALANCA, PADRAO, "
            " COMUNICACAO, IP, IP_PORTA, DETECTAR_PORTA_SERIAL, TAMANHO_BUFFER, POSICOES_PESO, POSICOES_ESTAB) "
            "VALUES (920, 1, 'REDE', 0, 'I', '127.0.0.1', 0, 0, 9, 2, 1)");
    exec(c, "COMMIT");
}

// What a weighing needs besides: the production movement types, a tendal lot, the line's plant
// code, storage address and warehouse, the product's packaging (1 kg of tare a piece), the box
// layout of the read that ties the produced box, a closed order and a keyboard reader (scale
// mode needs a reader). Added once, also to a plant built by an earlier version.
void preparaPesagem(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_PCP.PARAMETRO_LOTE WHERE ID_PARAMETRO_LOTE = 920");
    const bool existe = PQntuples(r) == 1 && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    if (existe)
        return;
    exec(c, "BEGIN");
    exec(c, "UPDATE KORVA_PCP.PARAMETROS SET PRODUCAO = 'PRD', ESTORNO_ENTRADA = 'EEN' WHERE CODIGO_EMPRESA = 92");
    exec(c, "UPDATE KORVA_VEN.PARAMETROS SET PESO_MINIMO_EXPEDICAO = 80, PESO_MAXIMO_EXPEDICAO = 10, "
            "PESO_LIMITE_EXPEDICAO = 30 WHERE CODIGO_EMPRESA = 92");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
            "SELECT 920, 8, 'Caixa' WHERE NOT EXISTS (SELECT 1 FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS WHERE CAMPO_CHAVE = 8)");
    exec(c, "INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS, "
            "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) "
            "SELECT 920, 920, 'NUMERO_CAIXA', 1, 8 WHERE EXISTS (SELECT 1 FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS "
            "WHERE ID_PARAMETRO_CODIGO_BARRAS = 920)");
    exec(c, "INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES (920, 'Câmara', 92)");
    exec(c, "INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, DESCRICAO) "
            "VALUES (920, 920, 'E1')");
    exec(c, "UPDATE KORVA_PCP.LINHA_PRODUCAO SET ATIVO = 1, CODIGO_FABRICA = 7, ID_ENDERECO_ALMOXARIFADO = 920, "
            "CODIGO_ALMOXARIFADO = 920 WHERE ID_LINHA_PRODUCAO = 920");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, NUMERO_LOTE, CODIGO_EMPRESA, ORIGEM, OPERACAO) "
            "VALUES (920, 'Lote tendal', 920, 92, 'T', 'PR')");
    exec(c, "INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA) VALUES (920, 'Linha', 92)");
    exec(c, "UPDATE KORVA_VEN.PRODUTO SET SEQUENCIAL_LINHA = 920, DIAS_VALIDADE = 90, PESO_BRUTO = 21, PESO_LIQUIDO = 20, "
            "TIPO_UNIDADE_MEDIDA = 'P', EMBALAGEM_INDIVIDUAL = 0.2, EMBALAGEM_COLETIVA = 0.8, QUANTIDADE_EMBALAGEM = 1 "
            "WHERE SEQUENCIAL_PRODUTO = 920001");
    exec(c, "UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_ROMANEIO = 92000001");
    exec(c, "UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = 10000000 WHERE SEQUENCIAL_PEDIDO IN "
            "(SELECT SEQUENCIAL_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 92000001)");
    exec(c, "UPDATE KORVA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ID_PARAMETRO_BALANCA = 920");
    exec(c, "COMMIT");
}

QByteArray quadro(int gramas)
{
    return "\x02S" + QByteArray::number(gramas).rightJustified(7, '0') + '\r';
}

QString mostrado(int gramas)
{
    return QString::number(gramas / 1000) + u',' + QStringLiteral("%1").arg(gramas % 1000, 3, 10, QLatin1Char('0'));
}

// The screen waits in its event loop for the scale, as it does at the dock: the benchmark blocks
// there too (a busy loop would compete for the processor and be preempted on a loaded machine).
void aguarda(const std::function<bool()> &pronto, Clock::time_point limite)
{
    while (!pronto() && Clock::now() < limite)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The thread's processor time and its involuntary context switches (preemptions).
struct Processador {
    double ms = 0;
    long preempcoes = 0;
    static Processador agora()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        rusage u{};
        ::getrusage(RUSAGE_THREAD, &u);
        return {t.tv_sec * 1e3 + t.tv_nsec / 1e6, u.ru_nivcsw};
    }
};

// Timings of one series: wall time from the write to the result, the processor time the screen's
// thread spent in it, and how many were preempted by other processes meanwhile.
struct Serie {
    std::vector<double> ms, cpu;
    int preemptados = 0;
    void mede(Clock::time_point t0, const Processador &p0)
    {
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const Processador p1 = Processador::agora();
        cpu.push_back(p1.ms - p0.ms);
        if (p1.preempcoes > p0.preempcoes)
            ++preemptados;
    }
};

// Writes `vezes` frames of distinct weights, each after the screen showed the previous one, and
// times each from the write to Label22 showing it (empty on a stall).
Serie mede(int vezes, QLabel *label22, const std::function<void(const QByteArray &)> &escreve)
{
    Serie s;
    for (int i = 0; i < vezes + 20; ++i) {
        const int gramas = 10000 + (i % 2 ? 1 : 0) * 1000 + i;   // a new weight each time
        const QString alvo = mostrado(gramas);
        const Processador p0 = Processador::agora();
        const auto t0 = Clock::now();
        escreve(quadro(gramas));
        aguarda([&] { return label22->text() == alvo; }, t0 + std::chrono::seconds(5));
        if (label22->text() != alvo)
            return {};
        if (i >= 20)   // the first frames warm caches
            s.mede(t0, p0);
    }
    return s;
}

void imprime(const char *nome, const Serie &s, const char *unidade = "frames", const char *meta = " (goal p99 <= 5 ms)")
{
    if (s.ms.empty()) {
        std::printf("%s: the screen stopped\n", nome);
        return;
    }
    using korva::bench::percentil;
    std::printf("%s: %zu %s, p50 %.3f ms, p99 %.3f ms, max %.3f ms%s; processor time p50 %.3f ms, p99 %.3f ms; "
                "%d preempted by other processes\n",
                nome, s.ms.size(), unidade, percentil(s.ms, 0.5), percentil(s.ms, 0.99), percentil(s.ms, 1.0), meta,
                percentil(s.cpu, 0.5), percentil(s.cpu, 0.99), s.preemptados);
}

int linksDoRomaneio(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_VEN.ITEM_PEDIDO i "
                            "ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO JOIN KORVA_VEN.PEDIDO p "
                            "ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO WHERE p.SEQUENCIAL_ROMANEIO = 92000001");
    const int n = PQntuples(r) == 1 ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    return n;
}

// Whole weighings with automatic weighing: the scale unloaded (a 0 frame, shown), then a stable
// 21 kg frame written, until "Peso Confirmado!" says the confirmation committed the box and its
// link. The links are counted afterwards from a connection of the benchmark's own.
void medePesagem(korva::loadout::TF_ExpedicaoNovoDetalhe &tela, int vezes, korva::bench::OperadorBench &operador, PGconn *conn,
                 const std::function<void(const QByteArray &)> &escreve)
{
    QLabel *label22 = tela.painelBalanca->Label22;
    QLabel *confirmado = tela.painelBalanca->LblPesoConfirmado;
    tela.cbPesaAutomatico->setChecked(true);
    const int linksAntes = linksDoRomaneio(conn);
    const size_t mensagensAntes = operador.textos.size();
    Serie s;
    int feitas = 0;
    for (int i = 0; i < vezes + 10; ++i) {
        escreve(quadro(0));
        aguarda([&] { return label22->text() == mostrado(0); }, Clock::now() + std::chrono::seconds(5));
        confirmado->hide();
        const Processador p0 = Processador::agora();
        const auto t0 = Clock::now();
        escreve(quadro(21000));
        aguarda([&] { return !confirmado->isHidden(); }, t0 + std::chrono::seconds(10));
        if (confirmado->isHidden()) {
            std::printf("weighing %d was not confirmed\n", i);
            break;
        }
        ++feitas;
        if (i >= 10)   // the first weighings warm caches and plans
            s.mede(t0, p0);
    }
    tela.cbPesaAutomatico->setChecked(false);
    for (size_t i = mensagensAntes; i < operador.textos.size() && i < mensagensAntes + 5; ++i)
        std::printf("  message: %s\n", qPrintable(operador.textos[i]));
    imprime("weighing (stable TCP frame -> committed box and link)", s, "weighings", "");
    std::printf("  %d links committed for %d confirmations\n", linksDoRomaneio(conn) - linksAntes, feitas);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 500;

    PGconn *conn = korva::bench::conectaPadrao();
    constroiPlanta(conn);
    preparaPesagem(conn);
    exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(92)");

    // The scale's two ends: a pseudo-terminal (COM3) and a loopback server (the network item).
    const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre < 0 || ::grantpt(mestre) != 0 || ::unlockpt(mestre) != 0) {
        std::fprintf(stderr, "pseudo-terminal unavailable\n");
        return 1;
    }
    const QString escravo = QString::fromLocal8Bit(::ptsname(mestre));
    QTcpServer servidor;
    if (!servidor.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "loopback server unavailable\n");
        return 1;
    }
    exec(conn, ("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = " + std::to_string(servidor.serverPort())
                + " WHERE ID_PARAMETRO_BALANCA = 920 AND COMUNICACAO = 'I'").c_str());

    auto &w = korva::host::Workstation::current();
    w.computerName = [] { return QString::fromLatin1(estacao); };
    const QString portas = QStringLiteral("COM3=") + escravo;
    w.environment = [portas](const QString &nome) {
        return nome == QLatin1String("KORVA_PORTAS") ? portas : qEnvironmentVariable(nome.toUtf8().constData());
    };

    korva::bench::OperadorBench operador;
    korva::forms::Operator::install(&operador);
    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);
    korva::loads::ContextoExpedicao ctx;
    ctx.sequencialRomaneio = romaneio;
    ctx.empresa = empresa;
    ctx.versaoControleEstoque = 1;
    ctx.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
    {
        korva::loadout::TF_ExpedicaoNovoDetalhe tela(ctx);
        tela.FormShow();
        tela.rbEmbarqueBalanca->click();
        tela.NumEdit3->setText(QStringLiteral("920001"));
        tela.NumEdit3Exit();
        QLabel *label22 = tela.painelBalanca->Label22;

        imprime("serial scale (pseudo-terminal -> Label22)", mede(vezes, label22, [&](const QByteArray &q) {
                    if (::write(mestre, q.constData(), size_t(q.size())) != q.size())
                        std::fprintf(stderr, "short write\n");
                }));

        tela.cmbBalanca->setCurrentIndex(1);
        emit tela.cmbBalanca->activated(1);
        if (!servidor.hasPendingConnections())
            servidor.waitForNewConnection(5000);
        QTcpSocket *conexao = servidor.nextPendingConnection();
        if (!conexao) {
            std::fprintf(stderr, "the screen did not connect to the network scale\n");
            return 1;
        }
        conexao->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        imprime("network scale (TCP -> Label22)", mede(vezes, label22, [&](const QByteArray &q) {
                    conexao->write(q);
                    conexao->flush();
                }));

        PGconn *outra = korva::bench::conectaPadrao();   // counts what was committed
        medePesagem(tela, vezes, operador, outra, [&](const QByteArray &q) {
            conexao->write(q);
            conexao->flush();
        });
        PQfinish(outra);
    }
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        double carga[3] = {0, 0, 0};
        if (std::fscanf(f, "%lf %lf %lf", &carga[0], &carga[1], &carga[2]) == 3)
            std::printf("[load %.2f %.2f %.2f]\n", carga[0], carga[1], carga[2]);
        std::fclose(f);
    }
    lib.LibExit();
    korva::forms::Operator::install(nullptr);
    ::close(mestre);
    PQfinish(conn);
    return 0;
}

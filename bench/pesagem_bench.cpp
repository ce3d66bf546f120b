// The dock scale's latency: a frame written by the scale until the real detail screen (scale
// mode, offscreen) shows its weight in Label22. Measured for the serial scale (a frame written to
// a pseudo-terminal the screen's port has open) and for the network scale (a frame written by a
// loopback TCP server the screen's socket is connected to). The workstation's pause SLEEP is 0.
//
// The plant (company 92, one load, a tendal line, the workstation's two scales) is built on
// first run and kept.
//
//   pesagem_bench [frames per scale, default 500]

#include "db/Connection.h"
#include "devices/PortasBalanca.h"
#include "host/DataModule.h"
#include "host/Seams.h"
#include "host/plugin/Library.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pesagem/PainelBalanca.h"

#include "Medicao.h"

#include <QApplication>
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

QByteArray quadro(int gramas)
{
    return "\x02S" + QByteArray::number(gramas).rightJustified(7, '0') + '\r';
}

QString mostrado(int gramas)
{
    return QString::number(gramas / 1000) + u',' + QStringLiteral("%1").arg(gramas % 1000, 3, 10, QLatin1Char('0'));
}

// Writes `vezes` frames of distinct weights, each after the screen showed the previous one, and
// times each from the write to Label22 showing it. Returns the timings in ms (empty on a stall).
std::vector<double> mede(int vezes, QLabel *label22, const std::function<void(const QByteArray &)> &escreve)
{
    std::vector<double> ms;
    for (int i = 0; i < vezes + 20; ++i) {
        const int gramas = 10000 + (i % 2 ? 1 : 0) * 1000 + i;   // a new weight each time
        const QString alvo = mostrado(gramas);
        const auto t0 = Clock::now();
        escreve(quadro(gramas));
        const auto limite = t0 + std::chrono::seconds(5);
        while (label22->text() != alvo) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (Clock::now() > limite)
                return {};
        }
        if (i >= 20)   // the first frames warm caches
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return ms;
}

void imprime(const char *nome, const std::vector<double> &ms)
{
    if (ms.empty()) {
        std::printf("%s: the screen stopped showing frames\n", nome);
        return;
    }
    std::printf("%s: %zu frames, p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal p99 <= 5 ms)\n", nome, ms.size(),
                korva::bench::percentil(ms, 0.5), korva::bench::percentil(ms, 0.99), korva::bench::percentil(ms, 1.0));
}

// A weighing: a stable frame until the confirmation has committed the box's link. Comes with
// the weighing confirmation; measured here beside the frame figures once it is there.
void medePesagem(korva::loadout::TF_ExpedicaoNovoDetalhe &, int)
{
    std::printf("weighing (stable frame -> committed link): not measured in this build\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 500;

    PGconn *conn = korva::bench::conectaPadrao();
    constroiPlanta(conn);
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
        tela.rbEmbarqueBalanca->setChecked(true);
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

        medePesagem(tela, vezes);
    }
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        double carga[3] = {0, 0, 0};
        if (std::fscanf(f, "%lf %lf %lf", &carga[0], &carga[1], &carga[2]) == 3)
            std::printf("[load %.2f %.2f %.2f]\n", carga[0], carga[1], carga[2]);
        std::fclose(f);
    }
    lib.LibExit();
    ::close(mestre);
    PQfinish(conn);
    return 0;
}

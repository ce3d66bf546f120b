// A weighed box's label, from the call of the label routine to the last byte at a raw TCP
// printer on loopback: the label data, the field layout's line query, the print file and the
// job (the printer takes it whole and closes, as the simulator does). The plant is a small one of
// its own in the bench database; each label draws a new box number.
//
//   etiqueta_bench [labels, default 300]     goal: p99 <= 200 ms

#include "db/Connection.h"
#include "labels/RotinasEtiqueta.h"

#include "Medicao.h"

#include <QCoreApplication>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace korva;
using korva::bench::Clock;

namespace {

std::atomic<long long> ultimoByte{0};   // when the printer got the last byte of the last job

void impressora(int escuta)
{
    char b[8192];
    for (;;) {
        const int c = ::accept(escuta, nullptr, nullptr);
        if (c < 0)
            return;
        while (::recv(c, b, sizeof b, 0) > 0) {
        }
        ultimoByte = Clock::now().time_since_epoch().count();
        ::close(c);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 300;
    PGconn *conn = bench::conectaPadrao();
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

    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(escuta, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(escuta, 8);
    socklen_t l = sizeof a;
    ::getsockname(escuta, reinterpret_cast<sockaddr *>(&a), &l);
    qputenv("KORVA_PORTAS", QByteArray("LPT1=socket://127.0.0.1:") + QByteArray::number(ntohs(a.sin_port)));
    std::thread(impressora, escuta).detach();

    db::Connection db;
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
    for (int i = 0; i <= vezes; ++i) {
        const auto t0 = Clock::now();
        const labels::ResultadoEtiqueta r = labels::EnviarEtiquetaCaixa(db, 901, d);
        if (!r.enviou) {
            std::fprintf(stderr, "etiqueta não enviada\n");
            return 1;
        }
        const double t = std::chrono::duration<double, std::milli>(Clock::duration(ultimoByte.load()) - t0.time_since_epoch()).count();
        if (i > 0)   // the first warms plans and caches
            ms.push_back(t);
    }
    std::printf("etiqueta de caixa pesada até o último byte na impressora TCP: p50 %.2f ms, p99 %.2f ms (%d etiquetas; meta p99 <= 200 ms)\n",
                bench::percentil(ms, 0.5), bench::percentil(ms, 0.99), vezes);
    db.close();
    return 0;
}

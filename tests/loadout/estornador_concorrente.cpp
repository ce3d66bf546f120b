// estornador_concorrente: a dock of the reversal reliability tests, in a process of its own. As
// leitor_concorrente it opens the real detail screen of a load (offscreen) on a session of its own
// and reads a list of codes through the code field; it first selects the order --pedido and, with
// --estorno, puts the screen in reversal mode for that authorised user, a batch of --lote boxes for
// reason --motivo, so the codes are taken off the load.
//
// Output, one line per code, tab-separated: code  done(0/1)  [routine|message]...
// (done: reversed in reversal mode, linked otherwise; messages escaped as leitor_concorrente's).
// Exit 0 when every code was read; any exception ends the program with a non-zero status.
//
//   estornador_concorrente --conexao CONNINFO --empresa N --romaneio N --pedido N [--terminal NAME]
//                          [--estorno USER --lote N --motivo N] [--barreira KEY] [FILE]
#include "DocaProcesso.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/estorno/ModoEstorno.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace korva;

namespace {

int estorna(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption conexao(QStringLiteral("conexao"), QStringLiteral("libpq conninfo"), QStringLiteral("conninfo"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("company"), QStringLiteral("codigo"));
    const QCommandLineOption romaneio(QStringLiteral("romaneio"), QStringLiteral("load"), QStringLiteral("sequencial"));
    const QCommandLineOption terminal(QStringLiteral("terminal"), QStringLiteral("workstation name"), QStringLiteral("nome"));
    const QCommandLineOption barreira(QStringLiteral("barreira"), QStringLiteral("advisory lock key"), QStringLiteral("chave"));
    const QCommandLineOption pedido(QStringLiteral("pedido"), QStringLiteral("order"), QStringLiteral("sequencial"));
    const QCommandLineOption estorno(QStringLiteral("estorno"), QStringLiteral("reversal user"), QStringLiteral("usuario"));
    const QCommandLineOption lote(QStringLiteral("lote"), QStringLiteral("boxes of the batch"), QStringLiteral("n"));
    const QCommandLineOption motivo(QStringLiteral("motivo"), QStringLiteral("reason id"), QStringLiteral("id"));
    parser.addOptions({conexao, empresa, romaneio, terminal, barreira, pedido, estorno, lote, motivo});
    parser.addPositionalArgument(QStringLiteral("arquivo"), QStringLiteral("codes, one a line (stdin when absent)"));
    parser.process(app);

    const QString conninfo = parser.isSet(conexao) ? parser.value(conexao) : qEnvironmentVariable("KORVA_LEITOR_CONEXAO");
    bool ok = false;
    const int codigoEmpresa = parser.value(empresa).toInt(&ok);
    if (conninfo.isEmpty() || !ok || parser.value(romaneio).isEmpty())
        throw std::runtime_error("uso: estornador_concorrente --conexao CONNINFO --empresa N --romaneio N --pedido N [--terminal NOME] "
                                 "[--estorno USUARIO --lote N --motivo N] [--barreira CHAVE] [ARQUIVO]");

    // The codes first: a missing file ends the run before anything is opened.
    const QStringList codigos = testes::lerCodigos(parser.positionalArguments().value(0, QStringLiteral("-")));

    testes::DocaProcesso doca(conninfo, codigoEmpresa, parser.value(terminal));
    testes::OperadorGravador &operador = doca.operador;
    const loads::ContextoExpedicao contexto = doca.contexto(parser.value(romaneio).toDouble());
    {
        loadout::TF_ExpedicaoNovoDetalhe tela(contexto);
        tela.FormShow();
        if (!operador.registros.isEmpty())
            throw std::runtime_error("a tela abriu com mensagens: " + operador.registros.join(QStringLiteral(" / ")).toStdString());
        const auto &pedidos = tela.state().Q_Pedidos;
        for (int r = 0; r < pedidos.rowCount(); ++r)
            if (pedidos.value(r, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == parser.value(pedido).toDouble()
                && tela.state().linhaPedido != r)
                tela.SelecionaPedido(r);
        if (tela.state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() != parser.value(pedido).toDouble())
            throw std::runtime_error("pedido não encontrado na carga");
        const bool estornando = parser.isSet(estorno);
        if (estornando) {
            tela.state().quantidadeEstorno = parser.value(lote).toInt();
            tela.state().codigoMotivoEstorno = parser.value(motivo).toDouble();
            loadout::estorno::ModoEstorno::de(tela)->rotina().LigaEstorno(parser.value(estorno));
        }

        if (parser.isSet(barreira))
            doca.barreira(parser.value(barreira).toLongLong());

        QTextStream out(stdout);
        for (const QString &codigo : codigos) {
            operador.registros.clear();
            const double estornadas = tela.state().quantidadeEstornada;
            tela.EditCodBarra->setText(codigo);
            tela.EditCodBarraExit();
            const bool feito = estornando ? tela.state().quantidadeEstornada > estornadas : tela.state().gravou;
            out << codigo << u'\t' << (feito ? 1 : 0);
            for (const QString &r : std::as_const(operador.registros))
                out << u'\t' << testes::escapa(r);
            out << u'\n';
            out.flush();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return estorna(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "estornador_concorrente: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "estornador_concorrente: erro desconhecido\n");
    }
    return 2;
}

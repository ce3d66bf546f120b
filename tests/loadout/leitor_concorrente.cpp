// leitor_concorrente: one dock of the reliability tests, in a process of its own. It connects
// with libpq, hands the session to the library as the host does, sets the company, opens the
// real detail screen of a load (offscreen) and reads a list of codes through the code field,
// exactly as a keyboard-emulating reader types them. The person at the dock is a recording
// operator that answers every panel with 0 / false and never blocks.
//
// Output, one line per read, tab-separated:
//   code  accepted(0/1)  server-time-before  server-time-after  [routine|message]...
// (tabs, carriage returns, line feeds and backslashes of a message escaped as \t \r \n \\).
// Exit 0 when every code was read; any exception ends the program with a non-zero status.
//
//   leitor_concorrente --conexao CONNINFO --empresa N --romaneio N [--terminal NAME]
//                      [--barreira KEY] [FILE]
// The codes come from FILE, one a line (stdin when absent or "-"). With --barreira the first
// read waits until the advisory lock KEY can be taken shared, so several docks start together.
// CONNINFO may also come from $KORVA_LEITOR_CONEXAO.
#include "DocaProcesso.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace korva;

namespace {

int le(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption conexao(QStringLiteral("conexao"), QStringLiteral("libpq conninfo"), QStringLiteral("conninfo"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("company"), QStringLiteral("codigo"));
    const QCommandLineOption romaneio(QStringLiteral("romaneio"), QStringLiteral("load"), QStringLiteral("sequencial"));
    const QCommandLineOption terminal(QStringLiteral("terminal"), QStringLiteral("workstation name"), QStringLiteral("nome"));
    const QCommandLineOption barreira(QStringLiteral("barreira"), QStringLiteral("advisory lock key"), QStringLiteral("chave"));
    parser.addOptions({conexao, empresa, romaneio, terminal, barreira});
    parser.addPositionalArgument(QStringLiteral("arquivo"), QStringLiteral("codes, one a line (stdin when absent)"));
    parser.process(app);

    const QString conninfo = parser.isSet(conexao) ? parser.value(conexao) : qEnvironmentVariable("KORVA_LEITOR_CONEXAO");
    bool ok = false;
    const int codigoEmpresa = parser.value(empresa).toInt(&ok);
    if (conninfo.isEmpty() || !ok || parser.value(romaneio).isEmpty())
        throw std::runtime_error("uso: leitor_concorrente --conexao CONNINFO --empresa N --romaneio N [--terminal NOME] "
                                 "[--barreira CHAVE] [ARQUIVO]");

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

        if (parser.isSet(barreira))
            doca.barreira(parser.value(barreira).toLongLong());

        QTextStream out(stdout);
        for (const QString &codigo : codigos) {
            operador.registros.clear();
            const QString antes = doca.executa("SELECT clock_timestamp()::timestamp::text");
            tela.EditCodBarra->setText(codigo);
            tela.EditCodBarraExit();
            const bool aceita = tela.state().gravou;
            const QString depois = doca.executa("SELECT clock_timestamp()::timestamp::text");
            out << codigo << u'\t' << (aceita ? 1 : 0) << u'\t' << antes << u'\t' << depois;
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
        return le(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "leitor_concorrente: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "leitor_concorrente: erro desconhecido\n");
    }
    return 2;
}

// pesador_concorrente: one weighing dock in a process of its own, for the reliability tests. It
// connects with libpq, hands the session to the library as the host does, opens the real detail
// screen of a load (offscreen) in scale mode and confirms one weighing of the given gross weight
// (set by hand: no scale is connected). The operator answers every panel with 0 / false.
//
// Output: "gravou<TAB>0|1" then one line per message shown.
//
//   pesador_concorrente --conexao CONNINFO --empresa N --romaneio N --bruto KG [--terminal NAME]
#include "DocaProcesso.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRadioButton>
#include <QTextStream>
#include <QToolButton>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace korva;

namespace {

int pesa(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption conexao(QStringLiteral("conexao"), QStringLiteral("libpq conninfo"), QStringLiteral("conninfo"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("company"), QStringLiteral("codigo"));
    const QCommandLineOption romaneio(QStringLiteral("romaneio"), QStringLiteral("load"), QStringLiteral("sequencial"));
    const QCommandLineOption terminal(QStringLiteral("terminal"), QStringLiteral("workstation name"), QStringLiteral("nome"));
    const QCommandLineOption bruto(QStringLiteral("bruto"), QStringLiteral("gross weight"), QStringLiteral("kg"));
    parser.addOptions({conexao, empresa, romaneio, terminal, bruto});
    parser.process(app);
    bool ok = false;
    const int codigoEmpresa = parser.value(empresa).toInt(&ok);
    if (parser.value(conexao).isEmpty() || !ok || parser.value(romaneio).isEmpty() || parser.value(bruto).isEmpty())
        throw std::runtime_error("uso: pesador_concorrente --conexao CONNINFO --empresa N --romaneio N --bruto KG [--terminal NOME]");

    testes::DocaProcesso doca(parser.value(conexao), codigoEmpresa, parser.value(terminal));
    const loads::ContextoExpedicao contexto = doca.contexto(parser.value(romaneio).toDouble());
    QTextStream out(stdout);
    {
        loadout::TF_ExpedicaoNovoDetalhe tela(contexto);
        tela.FormShow();
        tela.state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
        tela.rbEmbarqueBalanca->setChecked(true);
        tela.rbEmbarqueBalancaClick();
        const double kg = parser.value(bruto).toDouble();
        tela.defineFontePesagem(&tela.pesosManuais);
        tela.pesosManuais.definePesos(kg, kg - tela.state().valorTara);
        tela.B_Confirma->setEnabled(true);
        out << "pesando\n";
        out.flush();
        const bool gravou = tela.B_ConfirmaClick();
        out << "gravou\t" << (gravou ? 1 : 0) << '\n';
        for (const QString &r : std::as_const(doca.operador.registros))
            out << r << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return pesa(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pesador_concorrente: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "pesador_concorrente: erro desconhecido\n");
    }
    return 2;
}

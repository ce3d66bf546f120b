/*
 * Keeps one instance of each of the four lookup dialogs in file-level pointers.
 * CriaPesquisasGlobais creates them and LiberaPesquisasGlobais frees them, and the accessors
 * return null outside that span. The connection is supplied as a callback that ConexaoPesquisas
 * calls each time; if none was set, it throws DbError. PoeResultado writes a chosen value into a
 * field and then runs that field's exit handler.
 */
#include "PesquisasGlobais.h"

#include "TF_PesquisaGlobal.h"
#include "TF_PesquisaGlobal2.h"
#include "TF_PesquisaGlobal5.h"
#include "TNumEdit.h"

#include "db/DbError.h"

#include <QLineEdit>

namespace korva::forms {

namespace {
TF_PesquisaGlobal *g_pesquisa = nullptr;
TF_PesquisaGlobal2 *g_pesquisa2 = nullptr;
TF_PesquisaGlobal5 *g_pesquisa5 = nullptr;
TF_PesquisaGlobal5Report *g_pesquisa5Report = nullptr;
std::function<db::Connection &()> g_conexao;

// The global is cleared before the delete, so code that runs during the dialog's destruction gets
// null from the accessors.
template <typename T>
void libera(T *&global)
{
    T *dialogo = global;
    global = nullptr;   // the reference goes first
    delete dialogo;
}
} // namespace

TF_PesquisaGlobal *F_PesquisaGlobal() { return g_pesquisa; }
TF_PesquisaGlobal2 *F_PesquisaGlobal2() { return g_pesquisa2; }
TF_PesquisaGlobal5 *F_PesquisaGlobal5() { return g_pesquisa5; }
TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report() { return g_pesquisa5Report; }

void CriaPesquisasGlobais()
{
    // Each pointer that is already set is skipped, so a repeated call creates nothing new.
    if (!g_pesquisa)
        g_pesquisa = new TF_PesquisaGlobal;
    if (!g_pesquisa2)
        g_pesquisa2 = new TF_PesquisaGlobal2;
    if (!g_pesquisa5)
        g_pesquisa5 = new TF_PesquisaGlobal5;
    if (!g_pesquisa5Report)
        g_pesquisa5Report = new TF_PesquisaGlobal5Report;
}

void LiberaPesquisasGlobais()
{
    libera(g_pesquisa);
    libera(g_pesquisa2);
    libera(g_pesquisa5);
    libera(g_pesquisa5Report);
}

void DefineConexaoPesquisas(std::function<db::Connection &()> conexao)
{
    g_conexao = std::move(conexao);
}

db::Connection &ConexaoPesquisas()
{
    if (!g_conexao)
        throw db::DbError(QStringLiteral("Pesquisa sem conexão com o banco de dados."));
    return g_conexao();
}

bool PoeResultado(const QVariant &valor, QLineEdit *campo, const std::function<void()> &aoSair)
{
    if (!valor.isValid() || valor.isNull() || !campo)
        return false;
    if (auto *numero = qobject_cast<TNumEdit *>(campo)) {
        numero->setValue(valor.toDouble());
    } else if (valor.typeId() == QMetaType::Double) {
        const double d = valor.toDouble();
        // A whole double prints without a decimal part, so 3.0 becomes '3'. Any other double keeps
        // up to 15 significant digits, so 2.5 stays '2.5'.
        campo->setText(d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 15));
    } else {
        campo->setText(valor.toString());
    }
    if (aoSair)
        aoSair();
    return true;
}

} // namespace korva::forms

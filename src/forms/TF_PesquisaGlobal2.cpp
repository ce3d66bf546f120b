/*
 * Dialog 2: a TF_PesquisaBase with the search-2 operators and a "&Pesquisar" button, returning one
 * column of the chosen row.
 */
#include "TF_PesquisaGlobal2.h"

namespace korva::forms {

namespace {
TF_PesquisaBase::Estilo estilo2()
{
    // The other flags stay false: a one-row search does not choose itself, ROWID columns show and
    // the button works with empty text.
    TF_PesquisaBase::Estilo e;
    e.operadores = operadoresPesquisa2();
    e.botaoNome = QStringLiteral("B_Pesquisa");
    e.botaoTexto = QStringLiteral("&Pesquisar");
    return e;
}
} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent) : TF_PesquisaBase(estilo2(), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, pgStyle Style, int DefaultOperator,
                                  int DefaultField, const QVariantMap &parametros)
{
    // No initial order. A cancel yields a null QVariant.
    if (!abre(SQL, QString(), Style, DefaultOperator, DefaultField, parametros))
        return {};
    return valorColuna(linhaEscolhida(), ResultField);
}

} // namespace korva::forms

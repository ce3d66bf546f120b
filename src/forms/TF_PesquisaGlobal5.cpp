/*
 * Dialog 5 and its report variant. Both are a TF_PesquisaBase that chooses a lone found row at
 * once, hides ROWID columns and searches only with text typed, and they return one column of the
 * chosen row.
 */
#include "TF_PesquisaGlobal5.h"

namespace korva::forms {

namespace {
TF_PesquisaBase::Estilo estilo5()
{
    TF_PesquisaBase::Estilo e;
    e.operadores = operadoresPesquisa5();
    e.escolheUnica = true;
    e.ocultaRowid = true;
    e.pesquisaSoComTexto = true;
    e.botaoNome = QStringLiteral("B_Localiza");
    e.botaoTexto = QStringLiteral("&Localizar");
    return e;
}
} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent) : TF_PesquisaBase(estilo5(), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
}

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, const QString &OrderField, pgStyle Style,
                                  int DefaultOperator, int DefaultField, const QVariantMap &parametros)
{
    // OrderField goes to abre for the initial order. A cancel returns null, as does a ResultField
    // outside the caller's columns.
    if (!abre(SQL, OrderField, Style, DefaultOperator, DefaultField, parametros))
        return {};
    return valorColuna(linhaEscolhida(), ResultField);
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent) : TF_PesquisaGlobal5(parent)
{
    // Differs from dialog 5 only in its object name.
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}

} // namespace korva::forms

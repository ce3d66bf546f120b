/*
 * Holds the lookup statements for lots and products, and functions that open the global lookup
 * form over them and return what its Open gives back. When no lookup form is available, they
 * return a null QVariant without opening anything.
 */
#include "PesquisasPesagem.h"

#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal2.h"

namespace korva::loadout {

QString sqlPesquisaLote()
{
    // The quoted aliases become the column names of the lookup's result.
    return QStringLiteral("SELECT /*PRG #7843*/ PL.NUMERO_LOTE AS \"Número do Lote\", PL.DESCRICAO AS \"Descrição\"\n"
                          "  FROM KORVA_PCP.PARAMETRO_LOTE PL\n"
                          " WHERE PL.CODIGO_EMPRESA = :CODIGO_EMPRESA AND PL.ORIGEM = 'T' AND PL.OPERACAO = 'PR'\n"
                          " ORDER BY PL.NUMERO_LOTE");
}

QVariant PesquisaLote(int empresa)
{
    forms::TF_PesquisaGlobal2 *pesquisa = forms::F_PesquisaGlobal2();
    // With no lookup form available, returns null without running the statement.
    if (!pesquisa)
        return {};
    // The empresa argument is bound to :CODIGO_EMPRESA; the product lookup below binds nothing.
    return pesquisa->Open(sqlPesquisaLote(), 1, forms::pgWordSearch, 1, 2, {{QStringLiteral("CODIGO_EMPRESA"), empresa}});
}

QString sqlPesquisaProduto()
{
    return QStringLiteral("SELECT /*PRG #7843*/ P.CODIGO_PRODUTO AS \"Código\", P.DESCRICAO AS \"Descrição\"\n"
                          "  FROM KORVA_VEN.PRODUTO P JOIN KORVA_VEN.LINHA L ON L.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA\n"
                          " WHERE L.ORIGEM = 'T'\n"
                          " ORDER BY P.DESCRICAO");
}

QVariant PesquisaProduto()
{
    forms::TF_PesquisaGlobal2 *pesquisa = forms::F_PesquisaGlobal2();
    if (!pesquisa)
        return {};
    return pesquisa->Open(sqlPesquisaProduto(), 1, forms::pgWordSearch, 1, 2);
}

} // namespace korva::loadout

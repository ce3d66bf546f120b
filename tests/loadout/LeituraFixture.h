#pragma once

// A small plant for box reads through the real detail screen: one company with its sales
// parameters (weight window 80% / +10% / +30% of the product's gross weight), the 8-character
// box-number layout, a warehouse, a product of 21 kg gross weight on a line without
// first-in-first-out, one load with one closed order of 1,000 kg of that product, and boxes
// made to measure. Reads go through the code field exactly as a keyboard-emulating reader types.
#include "DetalheFixture.h"

#include <QLineEdit>

namespace korva::test {

class LeituraFixture : public DetalheFixture {
protected:
    LeituraFixture() : DetalheFixture(QStringLiteral("doca-leitura")) {}

    void SetUp() override
    {
        DetalheFixture::SetUp();
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET PESO_MINIMO_EXPEDICAO = 80, PESO_MAXIMO_EXPEDICAO = 10, "
                                  "PESO_LIMITE_EXPEDICAO = 30 WHERE CODIGO_EMPRESA = $1"), {empresa});
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS WHERE CAMPO_CHAVE = 8")).toInt() == 0) {
            const int layout = planta.proximo();
            planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, "
                                      "DESCRICAO) VALUES ($1, 8, 'Caixa')"), {layout});
            planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                                      "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) "
                                      "VALUES ($1, $2, 'NUMERO_CAIXA', 1, 8)"), {planta.proximo(), layout});
        }
        almox = planta.almoxarifado(empresa);
        const QVariant linha = planta.sql(QStringLiteral(
            "INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA) VALUES ($1, 'Linha', $2) "
            "RETURNING SEQUENCIAL_LINHA"), {planta.proximo(), empresa});
        produto = planta.novoProduto(&codigoProduto, 21);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET SEQUENCIAL_LINHA = $1, DIAS_VALIDADE = 90, PESO_LIQUIDO = 20, "
                                  "TIPO_UNIDADE_MEDIDA = 'P' WHERE SEQUENCIAL_PRODUTO = $2"), {linha, produto});
        pedido = planta.pedido(romaneio, empresa);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido});
        item = planta.itemDe(pedido, produto, 1000);
    }

    // A box in stock: its 8-digit number, `dias` days old, expiring 90 days after production.
    QString caixa(double peso = 20, int dias = 3, double produtoCaixa = 0)
    {
        const QString numero = QStringLiteral("%1").arg(planta.proximo() + 30000000, 8, 10, QLatin1Char('0'));
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, "
                                  "DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, PESO, QUANTIDADE, ORIGEM_ETIQUETA) "
                                  "VALUES ($1, $2, $3, localtimestamp - make_interval(days => $4), "
                                  "localtimestamp - make_interval(days => $4), "
                                  "localtimestamp::date - $4 + 90, $5, 1, 'E')"),
                   {numero, produtoCaixa != 0 ? produtoCaixa : produto, almox, dias, peso});
        return numero;
    }

    // What the code field does with a typed code.
    static void le(loadout::TF_ExpedicaoNovoDetalhe &tela, const QString &codigo)
    {
        tela.EditCodBarra->setText(codigo);
        tela.EditCodBarraExit();
    }

    int links(const QString &numero)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"), {numero}).toInt();
    }

    int almox = 0, codigoProduto = 0;
    double produto = 0, pedido = 0, item = 0;
};

} // namespace korva::test

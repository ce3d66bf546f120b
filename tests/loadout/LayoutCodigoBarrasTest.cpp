// Barcode layout lookups, company label numbering and the product-by-EAN lookup against the
// real database.
#include "HostFixture.h"

#include "Planta.h"
#include "loadout/LayoutCodigoBarras.h"

using namespace korva::loadout;
using korva::test::Planta;
using korva::test::TestDatabase;

namespace korva::loadout {
bool operator==(const CampoCodigoBarras &a, const CampoCodigoBarras &b)
{
    return a.posicao == b.posicao && a.qtdDigitos == b.qtdDigitos;
}
void PrintTo(const CampoCodigoBarras &c, std::ostream *os) { *os << '{' << c.posicao << ", " << c.qtdDigitos << '}'; }
} // namespace korva::loadout

namespace {

class LayoutCodigoBarrasTest : public korva::test::HostFixture {
protected:
    Planta planta;

    void layout(int id, int chave) const
    {
        TestDatabase::instance().admin(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS "
                                                      "(ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES ($1, $2)"),
                                       {id, chave});
    }
    void campo(int id, int layout, const QString &nome, int posicao, int qtdDigitos) const
    {
        TestDatabase::instance().admin(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS "
                                                      "(ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS, "
                                                      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES ($1, $2, $3, $4, $5)"),
                                       {id, layout, nome, posicao, qtdDigitos});
    }
};

// Two layouts for 44-character codes, written in the opposite of their id order so that only
// an explicit order makes the lower id win, and a layout of another key that must not leak in.
TEST_F(LayoutCodigoBarrasTest, LookupTakesTheFirstRowOfTheKeysLayouts)
{
    layout(4402, 44);
    campo(20, 4402, QStringLiteral("NUMERO_CAIXA"), 5, 8);
    campo(21, 4402, QStringLiteral("DATA_PRODUCAO"), 0, 6);
    layout(4401, 44);
    campo(31, 4401, QStringLiteral("NUMERO_CAIXA"), 1, 10);
    campo(30, 4401, QStringLiteral("EAN13"), 11, 13);
    layout(1001, 10);
    campo(40, 1001, QStringLiteral("QUANTIDADE"), 9, 2);

    struct Case { int chave; QString campo; CampoCodigoBarras esperado; };
    const Case cases[] = {
        {44, QStringLiteral("NUMERO_CAIXA"), {1, 10}},    // lower layout id wins
        {44, QStringLiteral("DATA_PRODUCAO"), {0, 6}},    // only in the second layout; position 0 kept
        {44, QString(), {11, 13}},                        // no name: first field row of the first layout
        {44, QStringLiteral("QUANTIDADE"), {0, 0}},       // field of another key's layout
        {44, QStringLiteral("numero_caixa"), {0, 0}},     // names compare exactly
        {10, QStringLiteral("QUANTIDADE"), {9, 2}},
        {45, QStringLiteral("NUMERO_CAIXA"), {0, 0}},     // key without layout
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.chave).arg(c.campo).toStdString());
        EXPECT_EQ(LocalizaParametros(c.chave, c.campo), c.esperado);
        EXPECT_EQ(UltimaConsultaLayout().chave, c.chave);
        EXPECT_EQ(UltimaConsultaLayout().campo, c.campo);
    }

    const QList<QPair<QString, CampoCodigoBarras>> todos = {
        {QStringLiteral("EAN13"), {11, 13}}, {QStringLiteral("NUMERO_CAIXA"), {1, 10}},
        {QStringLiteral("NUMERO_CAIXA"), {5, 8}}, {QStringLiteral("DATA_PRODUCAO"), {0, 6}}};
    EXPECT_EQ(LocalizaCampos(44), todos);
    EXPECT_TRUE(LocalizaCampos(45).isEmpty());
    // The missing-layout message quotes the listing's key with no field name.
    EXPECT_EQ(UltimaConsultaLayout().chave, 45);
    EXPECT_EQ(UltimaConsultaLayout().campo, QString());

    // A layout edited while the screen is open counts from the next read on.
    TestDatabase::instance().admin(
        QStringLiteral("UPDATE KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS SET POSICAO = 3 WHERE ID_ITEM_PARAMETRO_CODIGO_BARRAS = 31"));
    EXPECT_EQ(LocalizaParametros(44, QStringLiteral("NUMERO_CAIXA")), (CampoCodigoBarras{3, 10}));
}

TEST(CortaCampoTest, CutsFromTheTrimmedCode)
{
    struct Case { QString codigo; CampoCodigoBarras campo; QString esperado; };
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJ"), {1, 4}, QStringLiteral("ABCD")},
        {QStringLiteral("ABCDEFGHIJ"), {8, 5}, QStringLiteral("HIJ")},       // runs past the end: shorter
        {QStringLiteral("ABCDEFGHIJ"), {10, 1}, QStringLiteral("J")},        // last character
        {QStringLiteral("ABCDEFGHIJ"), {11, 2}, QString()},                  // starts beyond the code
        {QStringLiteral("ABCDEFGHIJ"), {0, 6}, QString()},                   // field not in the code
        {QStringLiteral("  ABCDEFGHIJ\r\n"), {2, 3}, QStringLiteral("BCD")}, // positions count on the trimmed code
        {QStringLiteral(" ABC "), {4, 1}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CortaCampo(c.codigo, c.campo), c.esperado) << c.codigo.toStdString() << " @" << c.campo.posicao;
}

TEST_F(LayoutCodigoBarrasTest, ImprimeEmpresaOfTheCurrentCompany)
{
    const int comPlanta = planta.empresa(), semPlanta = planta.empresa(), semLinha = planta.empresa();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA) "
                              "VALUES ($1, 1), ($2, 0)"), {comPlanta, semPlanta});
    const std::pair<int, bool> cases[] = {{comPlanta, true}, {semPlanta, false}, {semLinha, false}, {comPlanta, true}};
    for (const auto &[empresa, esperado] : cases) {
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        EXPECT_EQ(ImprimeEmpresa(), esperado) << empresa;
    }
}

TEST_F(LayoutCodigoBarrasTest, ProductByEanPatternWidensOnlyByTheCallersWildcard)
{
    auto produto = [&](int codigo, const QVariant &sexo, const QVariant &dias, int quarto, const QString &ean) {
        const QVariant seq = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, SEXO, "
                                                       "DIAS_VALIDADE, QUARTO_TRASEIRO) VALUES ($1, 'EAN', $2, $3, $4) "
                                                       "RETURNING SEQUENCIAL_PRODUTO"), {codigo, sexo, dias, quarto});
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN) VALUES ($1, $2)"),
                   {seq, ean});
    };
    produto(7001, QStringLiteral("M"), 45, 1, QStringLiteral("7891234000015"));
    produto(7002, QStringLiteral("F"), QVariant(), 0, QStringLiteral("1117891234"));
    produto(7003, QVariant(), 10, 0, QStringLiteral("55%1"));

    struct Case { QString padrao; double codigo; double dias; QString sexo; double quarto; };
    const Case cases[] = {
        {u'%' + EscapaLike(QStringLiteral("7891234")), 7002, 0, QStringLiteral("FEMEA"), 0},   // EAN ending with it
        {EscapaLike(QStringLiteral("7891234")) + u'%', 7001, 45, QStringLiteral("MACHO"), 1},  // EAN starting with it
        {u'%' + EscapaLike(QStringLiteral("%1")), 7003, 10, QStringLiteral("FEMEA"), 0},       // a literal '%' in the EAN
        {u'%' + EscapaLike(QStringLiteral("78_1234")), 0, 0, {}, 0},   // '_' of the label is no wildcard
        {EscapaLike(QStringLiteral("789%")) + u'%', 0, 0, {}, 0},      // nor is '%'
        {u'%' + EscapaLike(QStringLiteral("\\1")), 0, 0, {}, 0},       // nor '\' an escape
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.padrao.toStdString());
        const QVariantMap p = LocalizaProduto(c.padrao);
        if (c.codigo == 0) {
            EXPECT_TRUE(p.isEmpty());
            continue;
        }
        EXPECT_EQ(p.value(QStringLiteral("CODIGO_PRODUTO")).toDouble(), c.codigo);
        EXPECT_EQ(p.value(QStringLiteral("DIAS_VALIDADE")).toDouble(), c.dias);
        EXPECT_EQ(p.value(QStringLiteral("SEXO")).toString(), c.sexo);
        EXPECT_EQ(p.value(QStringLiteral("QUARTO_TRASEIRO")).toDouble(), c.quarto);
    }
}

} // namespace

// Decoding of read barcodes: families, the entry and read-routine cuts, side, pieces, weight,
// production date, EAN patterns and quarter codes from tables of layouts, and the layouts and
// EAN product as the database gives them.
#include "HostFixture.h"

#include "Planta.h"
#include "loadout/DecodificaCodigo.h"

#include <climits>

using namespace korva::loadout;
using korva::test::Planta;
using korva::test::TestDatabase;

namespace {

using Campos = std::initializer_list<std::pair<QString, CampoCodigoBarras>>;

LayoutCampos layout(int chave, Campos campos)
{
    LayoutCampos l;
    l.chave = chave;
    for (const auto &[nome, campo] : campos)
        l.campos.insert(nome, campo);
    return l;
}

LayoutCampos layout(Campos campos) { return layout(0, campos); }

FonteLayout tabela(const QList<LayoutCampos> &layouts)
{
    QHash<int, LayoutCampos> porChave;
    for (const LayoutCampos &l : layouts)
        porChave.insert(l.chave, l);
    return [porChave](int chave) { return porChave.value(chave, layout(chave, {})); };
}

const QDate hoje(2024, 3, 15);

const char *nome(SituacaoLeitura s)
{
    switch (s) {
    case SituacaoLeitura::Valida: return "Valida";
    case SituacaoLeitura::Vazia: return "Vazia";
    case SituacaoLeitura::SemLayout: return "SemLayout";
    case SituacaoLeitura::Invalida: return "Invalida";
    }
    return "?";
}

TEST(DecodificaCodigoTest, FamilyByTheFirstCharacterOfTheTrimmedUpperCasedCode)
{
    const std::pair<QString, FamiliaCodigo> cases[] = {
        {QStringLiteral("P000123"), FamiliaCodigo::Pallet},
        {QStringLiteral("  p000123\r\n"), FamiliaCodigo::Pallet},
        {QStringLiteral("g55"), FamiliaCodigo::Gancheira},
        {QStringLiteral("\tR0000000012345A1"), FamiliaCodigo::Quarto},
        {QStringLiteral("12345678"), FamiliaCodigo::Caixa},
        {QStringLiteral("XP1"), FamiliaCodigo::Caixa},   // only the first character counts
        {QString(), FamiliaCodigo::Caixa},
    };
    for (const auto &[codigo, familia] : cases)
        EXPECT_EQ(familiaCodigo(codigo), familia) << codigo.toStdString();
    EXPECT_EQ(codigoLido(QStringLiteral("  p000123ab \r\n")), QStringLiteral("P000123AB"));
}

// The read routine's cut: start at NUMERO_CAIXA, as long as it, widened by the plant code
// when the company prints it; anything shorter than expected is no box number.
TEST(DecodificaCodigoTest, BoxNumberCutWidenedByThePlantCode)
{
    const CampoCodigoBarras semCampo{0, 0};
    struct Case { QString codigo; CampoCodigoBarras numero, fabrica; bool imprime; std::optional<QString> esperado; };
    const Case cases[] = {
        {QStringLiteral("1234567890"), {1, 10}, semCampo, false, QStringLiteral("1234567890")},
        {QStringLiteral("1234567890"), {1, 10}, semCampo, true, QStringLiteral("1234567890")},   // no plant field: +0
        {QStringLiteral("XX12345678AB"), {3, 8}, {11, 2}, true, QStringLiteral("12345678AB")},  // start stays
        {QStringLiteral("XX12345678AB"), {3, 8}, {11, 2}, false, QStringLiteral("12345678")},
        {QStringLiteral("XX12345678A"), {3, 8}, {11, 2}, true, std::nullopt},                  // one short
        {QStringLiteral("XX12345678AB"), {3, 8}, {1, -5}, true, QStringLiteral("12345678")},    // a negative width adds nothing
        {QStringLiteral("1234567890"), semCampo, {1, 2}, true, std::nullopt},
        {QStringLiteral("1234567890"), {0, 10}, semCampo, false, std::nullopt},
        {QStringLiteral("1234567890"), {1, INT_MAX}, {1, INT_MAX}, true, std::nullopt},         // widths must not overflow
        {QStringLiteral("1234567890"), {INT_MAX, 1}, semCampo, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const LayoutCampos l = layout({{QStringLiteral("NUMERO_CAIXA"), c.numero}, {QStringLiteral("CODIGO_FABRICA"), c.fabrica}});
        EXPECT_EQ(cortaNumeroCaixa(c.codigo, l, c.imprime), c.esperado)
            << c.codigo.toStdString() << " @" << c.numero.posicao << '+' << c.numero.qtdDigitos << " imprime " << c.imprime;
        // The entry cut takes the same number, so the read routine's cut of it can succeed.
        if (c.esperado && c.numero.posicao == 3) {
            EXPECT_EQ(cortaEntrada(c.codigo, l, c.imprime), *c.esperado) << c.codigo.toStdString();
        }
    }
}

// Character 15 is the side: a digit as it is, else 1; quarter codes also write it 'A' / 'B'.
TEST(DecodificaCodigoTest, SideFromCharacterFifteen)
{
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("12345678901234"), 1},      // too short
        {QStringLiteral("123456789012347"), 7},
        {QStringLiteral("12345678901234299"), 2},
        {QStringLiteral("12345678901234B1"), 1},    // a box code's letter is no side
        {QStringLiteral("R0000000012345A1"), 1},
        {QStringLiteral("R0000000012345B1"), 2},
        {QStringLiteral("R000000001234521"), 2},
        {QStringLiteral("R0000000012345X1"), 1},
    };
    for (const auto &[codigo, banda] : cases)
        EXPECT_EQ(bandaDoCodigo(codigo), banda) << codigo.toStdString();
}

TEST(DecodificaCodigoTest, PiecesNeverBelowOne)
{
    struct Case { QString codigo; CampoCodigoBarras campo; double esperado; };
    const Case cases[] = {
        {QStringLiteral("ABCDE003"), {6, 3}, 3},
        {QStringLiteral("ABCDE1,5"), {6, 3}, 1.5},
        {QStringLiteral("ABCDE003"), {6, 0}, 1},    // a field needs both position and length
        {QStringLiteral("ABCDE003"), {0, 3}, 1},
        {QStringLiteral("ABCDE000"), {6, 3}, 1},
        {QStringLiteral("ABCDE0,5"), {6, 3}, 1},
        {QStringLiteral("ABCDE-05"), {6, 3}, 1},
        {QStringLiteral("ABCDE0X3"), {6, 3}, 1},    // not a number: ignored
        {QStringLiteral("ABCDENAN"), {6, 3}, 1},
        {QStringLiteral("ABCDEINF"), {6, 3}, 1},
        {QStringLiteral("ABCDE1E3"), {6, 3}, 1},    // no exponents
        {QStringLiteral("ABCDE00"), {6, 3}, 1},     // code ends inside the field: the shorter text
        {QStringLiteral("ABCDE12"), {6, 3}, 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quantidadeDoCodigo(c.codigo, layout({{QStringLiteral("QUANTIDADE"), c.campo}})), c.esperado)
            << c.codigo.toStdString();
    EXPECT_EQ(quantidadeDoCodigo(QStringLiteral("ABCDE003"), layout({})), 1);
}

// Code laid out as plant (1-2), decimals (3), weight (4-9).
TEST(DecodificaCodigoTest, WeightAndDecimalsWithThePlant90Rule)
{
    const CampoCodigoBarras fabrica{1, 2}, decimais{3, 1}, peso{4, 6}, ausente{0, 0};
    struct Case { QString codigo; CampoCodigoBarras decimais, peso; std::optional<double> esperado; int casas; };
    const Case cases[] = {
        {QStringLiteral("012012345"), ausente, peso, 123.45, 2},      // no decimals field: 2
        {QStringLiteral("012012345"), {0, 1}, peso, 123.45, 2},       // position 0 is no field
        {QStringLiteral("013012345"), decimais, peso, 12.345, 3},
        {QStringLiteral("902012345"), decimais, peso, 1234.5, 3},     // plant 90, 2 decimals
        {QStringLiteral("900012345"), ausente, peso, 1234.5, 3},      // plant 90, decimals by default
        {QStringLiteral("901012345"), decimais, peso, 1234.5, 3},     // plant 90, 1 decimal
        {QStringLiteral("903012345"), decimais, peso, 12.345, 3},     // plant 90, 3 decimals: as it is
        {QStringLiteral("912012345"), decimais, peso, 123.45, 2},
        {QStringLiteral("01X012345"), decimais, peso, 12345, 0},      // decimals not numeric: 0
        {QStringLiteral("012"), decimais, peso, 0, 2},                // weight past the end of the code: 0
        {QStringLiteral("012012345"), decimais, ausente, 0, 2},
        {QStringLiteral("0120123A5"), decimais, peso, std::nullopt, 2},
        {QStringLiteral("0120-2345"), decimais, peso, std::nullopt, 2},
        {QStringLiteral("0120123,5"), decimais, peso, 1.235, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codigo.toStdString());
        const PesoCodigo r = pesoDoCodigo(c.codigo, layout({{QStringLiteral("CODIGO_FABRICA"), fabrica},
                                                            {QStringLiteral("NUMERO_DECIMAIS"), c.decimais},
                                                            {QStringLiteral("PESO_LIQUIDO"), c.peso}}));
        EXPECT_EQ(r.decimais, c.casas);
        ASSERT_EQ(r.peso.has_value(), c.esperado.has_value());
        if (c.esperado) {
            EXPECT_DOUBLE_EQ(*r.peso, *c.esperado);
        }
    }
    // Decimals too many for a single-precision power of ten give 0, never NaN.
    const PesoCodigo enorme = pesoDoCodigo(QStringLiteral("0400012345"), layout({{QStringLiteral("NUMERO_DECIMAIS"), {2, 2}},
                                                                                {QStringLiteral("PESO_LIQUIDO"), {5, 6}}}));
    ASSERT_TRUE(enorme.peso.has_value());
    EXPECT_EQ(*enorme.peso, 0);
}

// Code laid out with the date at position 3.
TEST(DecodificaCodigoTest, ProductionDateFromYYMMDD)
{
    struct Case { QString codigo; CampoCodigoBarras campo; QDate esperado; };
    const Case cases[] = {
        {QStringLiteral("XX240131"), {3, 6}, QDate(2024, 1, 31)},
        {QStringLiteral("XX2401AB"), {3, 6}, QDate(2024, 1, 1)},     // a part not numeric is 1
        {QStringLiteral("XX24"), {3, 6}, QDate(2024, 1, 1)},         // nor one past the end of the code
        {QStringLiteral("XX240131"), {3, 0}, QDate(2024, 1, 31)},    // the length is always 6
        {QStringLiteral("XX991231"), {3, 6}, QDate(2099, 12, 31)},   // years 2000 to 2099
        {QStringLiteral("XX000229"), {3, 6}, QDate(2000, 2, 29)},
        {QStringLiteral("XX240231"), {3, 6}, QDate()},               // no 31 February
        {QStringLiteral("XX241301"), {3, 6}, QDate()},
        {QStringLiteral("XX240100"), {3, 6}, QDate()},
        {QStringLiteral("XX240131"), {0, 6}, hoje},                  // not in the code: today
        {QStringLiteral("XX240131"), {INT_MAX, 6}, QDate(2001, 1, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dataProducaoDoCodigo(c.codigo, layout({{QStringLiteral("DATA_PRODUCAO"), c.campo}}), hoje), c.esperado)
            << c.codigo.toStdString() << " @" << c.campo.posicao;
}

TEST(DecodificaCodigoTest, EanPatternsEndBeforeStartAndMatchOnlyTheLabelsText)
{
    EXPECT_EQ(padroesEan(QStringLiteral("7891234")), (QStringList{QStringLiteral("%7891234"), QStringLiteral("7891234%")}));
    EXPECT_EQ(padroesEan(QStringLiteral("78%1_\\")),
              (QStringList{QStringLiteral("%78\\%1\\_\\\\"), QStringLiteral("78\\%1\\_\\\\%")}));
    EXPECT_TRUE(padroesEan(QString()).isEmpty());   // '%' alone would match every product
    EXPECT_EQ(eanDoCodigo(QStringLiteral("12345678907891234"), layout({{QStringLiteral("EAN13"), {11, 13}}})),
              QStringLiteral("7891234"));
}

TEST(DecodificaCodigoTest, QuarterCodes)
{
    struct Case { QString codigo; double registro; int banda, peca; };
    const Case validos[] = {
        {QStringLiteral("R0000000012345A1"), 12345, 1, 1},
        {QStringLiteral("R000000001234513"), 12345, 1, 3},
        {QStringLiteral("r9999999999999b2"), 9999999999999, 2, 2},
        {QStringLiteral("R000000001234529"), 12345, 2, 9},
        {QStringLiteral("R0000000012345B3XYZ"), 12345, 2, 3},   // the rest is not read
    };
    for (const Case &c : validos) {
        SCOPED_TRACE(c.codigo.toStdString());
        const std::optional<CodigoQuarto> q = decodificaQuarto(c.codigo);
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->id_registro_abate, c.registro);
        EXPECT_EQ(q->banda, c.banda);
        EXPECT_EQ(q->tipo_peca, c.peca);
    }
    for (const QString &invalido : {QStringLiteral("R0000000012345C1"), QStringLiteral("R000000001234531"),
                                   QStringLiteral("R000000001234XA1"), QStringLiteral("R0000000012345AX"),
                                   QStringLiteral("R0000000012345A"), QStringLiteral("X0000000012345A1"),
                                   QStringLiteral("R-000000012345A1")})
        EXPECT_FALSE(decodificaQuarto(invalido).has_value()) << invalido.toStdString();
}

// Whole reads through a company's layouts: 44-character labels whose first 10 characters are
// the box number, 10-character box numbers, 16-character quarter codes.
TEST(DecodificaCodigoTest, WholeReadsAndCodesThatAreNone)
{
    const CampoCodigoBarras dez{1, 10};
    const FonteLayout layouts = tabela({
        layout(44, {{QStringLiteral("NUMERO_CAIXA"), dez}, {QStringLiteral("QUANTIDADE"), {41, 4}}}),
        layout(10, {{QStringLiteral("NUMERO_CAIXA"), dez}, {QStringLiteral("QUANTIDADE"), {9, 2}}}),
        layout(16, {{QStringLiteral("NUMERO_CAIXA"), {1, 16}}}),
        layout(12, {{QStringLiteral("QUANTIDADE"), {1, 2}}}),   // a layout that does not place the box number
    });
    const QString rotulo44 = QStringLiteral("0000123405") + QString(30, u'9') + QStringLiteral("0002");
    struct Case { QString texto; SituacaoLeitura situacao; QString CodBarra, numero; double pecas; };
    const Case cases[] = {
        {rotulo44, SituacaoLeitura::Valida, QStringLiteral("0000123405"), QStringLiteral("0000123405"), 5},
        {QStringLiteral(" 0000123403\r\n"), SituacaoLeitura::Valida, QStringLiteral("0000123403"), QStringLiteral("0000123403"), 3},
        {QStringLiteral("R0000000012345B2"), SituacaoLeitura::Valida, QStringLiteral("R0000000012345B2"), QStringLiteral("R0000000012345B2"), 1},
        {QStringLiteral("p0000777"), SituacaoLeitura::Valida, QStringLiteral("P0000777"), QString(), 1},   // pallets whole
        {QString(), SituacaoLeitura::Vazia, QString(), QString(), 1},
        {QStringLiteral(" \r\n"), SituacaoLeitura::Vazia, QString(), QString(), 1},
        {QStringLiteral("7"), SituacaoLeitura::SemLayout, QString(), QString(), 1},
        {QString(200, u'1'), SituacaoLeitura::SemLayout, QString(), QString(), 1},
        {QString(201, u'1'), SituacaoLeitura::Invalida, QString(), QString(), 1},   // longer than any label
        {QStringLiteral("P") + QString(200, u'1'), SituacaoLeitura::Invalida, QString(), QString(), 1},
        {QStringLiteral("000012340"), SituacaoLeitura::SemLayout, QString(), QString(), 1},
        {QStringLiteral("000012345678"), SituacaoLeitura::SemLayout, QString(), QString(), 1},
        {QStringLiteral("' OR 1=1 --"), SituacaoLeitura::SemLayout, QString(), QString(), 1},
        {QStringLiteral("SELECT * FROM KORVA_PCP.LOTE_ENTRADA"), SituacaoLeitura::SemLayout, QString(), QString(), 1},
        {QStringLiteral("00001\x01" "3403"), SituacaoLeitura::Invalida, QString(), QString(), 1},
        {QStringLiteral("00001") + QChar(0) + QStringLiteral("3403"), SituacaoLeitura::Invalida, QString(), QString(), 1},
        {QString::fromUtf16(u"00001ß3403"), SituacaoLeitura::Invalida, QString(), QString(), 1},   // upper-cases to ASCII
        {QString::fromUtf16(u"00001é3403"), SituacaoLeitura::Invalida, QString(), QString(), 1},
        {QStringLiteral("R0000000012345C2"), SituacaoLeitura::Invalida, QString(), QString(), 1},
        // Printable text is only ever a box number to look up: taken as it is, nothing read into it.
        {QStringLiteral("';DROP--%_"), SituacaoLeitura::Valida, QStringLiteral("';DROP--%_"), QStringLiteral("';DROP--%_"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texto.toStdString());
        const LeituraCaixa l = decodificaLeitura(c.texto, layouts, false, hoje);
        EXPECT_STREQ(nome(l.situacao), nome(c.situacao));
        EXPECT_EQ(l.valida(), c.situacao == SituacaoLeitura::Valida);
        if (c.situacao != SituacaoLeitura::Valida)
            continue;
        EXPECT_EQ(l.CodBarra, c.CodBarra);
        EXPECT_EQ(l.numeroCaixa, c.numero);
        EXPECT_EQ(l.xquantidade, c.pecas);
    }

    // A quarter code keeps its side as a letter through the read cut, and its record and piece
    // type even when no layout has its length.
    const LeituraCaixa quarto = decodificaLeitura(QStringLiteral("R0000000012345B2"), layouts, false, hoje);
    EXPECT_EQ(quarto.banda, 2);
    EXPECT_EQ(quarto.id_registro_abate, 12345);
    EXPECT_EQ(quarto.tipo_peca, 2);
    const LeituraCaixa semLayout = decodificaLeitura(QStringLiteral("R0000000012345A3X"), layouts, false, hoje);
    EXPECT_EQ(semLayout.situacao, SituacaoLeitura::SemLayout);
    EXPECT_EQ(semLayout.id_registro_abate, 12345);
    EXPECT_EQ(semLayout.banda, 1);
    EXPECT_EQ(semLayout.tipo_peca, 3);
}

class DecodificaCodigoDbTest : public korva::test::HostFixture {
protected:
    Planta planta;

    void layoutDb(int id, int chave) const
    {
        TestDatabase::instance().admin(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS "
                                                      "(ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES ($1, $2)"),
                                       {id, chave});
    }
    void campoDb(int id, int layout, const QString &nome, int posicao, int qtdDigitos) const
    {
        TestDatabase::instance().admin(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS "
                                                      "(ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS, "
                                                      "COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES ($1, $2, $3, $4, $5)"),
                                       {id, layout, nome, posicao, qtdDigitos});
    }
    void produtoEan(int codigo, int dias, const QString &ean)
    {
        const QVariant seq = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, SEXO, "
                                                       "DIAS_VALIDADE, QUARTO_TRASEIRO) VALUES ($1, 'EAN', 'M', $2, 0) "
                                                       "RETURNING SEQUENCIAL_PRODUTO"), {codigo, dias});
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN) VALUES ($1, $2)"),
                   {seq, ean});
    }
};

// A supplier's 30-character label read whole as the box number: EAN (1-7), plant (8-9),
// decimals (10), weight (11-16), date (17-22), pieces (23-25). The layout is read from the
// database, first row per field; the product comes from the EAN that ends with the label's
// digits before the one that starts with them.
TEST_F(DecodificaCodigoDbTest, SupplierLabelThroughTheCompanysLayoutAndEan)
{
    layoutDb(3001, 30);
    campoDb(1, 3001, QStringLiteral("NUMERO_CAIXA"), 1, 30);
    campoDb(2, 3001, QStringLiteral("EAN13"), 1, 7);
    campoDb(3, 3001, QStringLiteral("CODIGO_FABRICA"), 8, 2);
    campoDb(4, 3001, QStringLiteral("NUMERO_DECIMAIS"), 10, 1);
    campoDb(5, 3001, QStringLiteral("PESO_LIQUIDO"), 11, 6);
    campoDb(6, 3001, QStringLiteral("DATA_PRODUCAO"), 17, 6);
    campoDb(7, 3001, QStringLiteral("QUANTIDADE"), 23, 3);
    layoutDb(3002, 30);                                           // a later layout of the key loses
    campoDb(8, 3002, QStringLiteral("NUMERO_CAIXA"), 1, 10);
    campoDb(9, 3002, QStringLiteral("NUMERO_DECIMAIS"), 11, 1);
    layoutDb(1001, 10);                                           // another key's fields stay out
    campoDb(10, 1001, QStringLiteral("QUANTIDADE"), 9, 2);

    const LayoutCampos l = carregaLayout(30);
    EXPECT_EQ(l.chave, 30);
    EXPECT_EQ(l.campos.size(), 7);
    EXPECT_EQ(l.campo(QStringLiteral("NUMERO_CAIXA")).qtdDigitos, 30);
    EXPECT_EQ(l.campo(QStringLiteral("NUMERO_DECIMAIS")).posicao, 10);
    EXPECT_TRUE(carregaLayout(31).campos.isEmpty());

    const QString rotulo = QStringLiteral("7891234" "90" "2" "012345" "240131" "004" "ABCDE");
    ASSERT_EQ(rotulo.size(), 30);
    LeituraCaixa leitura = decodificaLeitura(rotulo, carregaLayout, false, hoje);
    ASSERT_TRUE(leitura.valida());
    EXPECT_EQ(leitura.numeroCaixa, rotulo);
    EXPECT_EQ(leitura.codigoFabrica, 90);
    EXPECT_EQ(leitura.decimais, 3);
    ASSERT_TRUE(leitura.peso.has_value());
    EXPECT_DOUBLE_EQ(*leitura.peso, 1234.5);
    EXPECT_EQ(leitura.dataProducao, QDate(2024, 1, 31));
    EXPECT_EQ(leitura.xquantidade, 4);
    EXPECT_EQ(leitura.banda, 4);   // character 15 is a digit of the weight

    produtoEan(8101, 45, QStringLiteral("7891234000015"));   // starts with the label's EAN
    produtoEan(8102, 10, QStringLiteral("1117891234"));      // ends with it
    produtoEan(8103, 10, QStringLiteral("78912345"));        // neither
    QVariantMap produto;
    for (const QString &padrao : padroesEan(leitura.ean)) {
        produto = LocalizaProduto(padrao);
        if (!produto.isEmpty())
            break;
    }
    aplicaProduto(leitura, produto);
    EXPECT_EQ(leitura.codigoProduto, 8102);
    EXPECT_EQ(leitura.dataValidade, QDate(2024, 2, 10));
}

} // namespace

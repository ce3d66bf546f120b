// Hook racks and several labels through the real detail screen in scale mode with traceability
// labels: a rack weighed as one unit of work (every box or none), taken back in reversal mode,
// its bad codes; the labels of "Etiquetas Lidas" checked, the dialog's rules, and their weighing.
#include "PesagemFixture.h"

#include "loadout/estorno/RotinaEstorno.h"
#include "loadout/gancheira/RotinaGancheira.h"
#include "loadout/gancheira/TF_ExpedicaoNovoDetalheLeituraEtiqueta.h"
#include "db/Connection.h"
#include "forms/Operator.h"
#include "host/DataModule.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace korva;
using korva::test::ScriptedOperator;
using loadout::gancheira::RotinaGancheira;

namespace {

const QString textoSemLayoutGancheira =
    QStringLiteral("É necessário configurar o Layout de Etiqueta da Gancheira no Cadastro de Parâmetros de Produção!!!");

class GancheiraTest : public korva::test::PesagemFixture {
protected:
    void SetUp() override
    {
        PesagemFixture::SetUp();
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET UTILIZA_ETIQUETA_RAST = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
    }

    // A rack of boxes in stock (20 kg each); its code is "G" + id.
    QStringList gancheira(qlonglong id, int caixas)
    {
        QStringList numeros;
        for (int i = 0; i < caixas; ++i) {
            numeros << caixa(20);
            planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_GANCHEIRA = $1, QUANTIDADE_GANCHEIRA = $2 "
                                      "WHERE NUMERO_CAIXA = $3"), {id, caixas, numeros.back()});
        }
        return numeros;
    }
    qlonglong novoId() { return 900000 + planta.proximo(); }

    // The weights linked to the order, in the boxes' order, as the database keeps them.
    QStringList pesosLinks()
    {
        QStringList pesos;
        const QVariant v = planta.sql(QStringLiteral(
            "SELECT string_agg(l.PESO::numeric(12,3)::text, ' ' ORDER BY l.NUMERO_CAIXA) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
            "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO WHERE i.SEQUENCIAL_PEDIDO = $1"),
                                      {pedido});
        return v.isNull() ? pesos : v.toString().split(QLatin1Char(' '));
    }
    QString pesoItem()
    {
        return planta.sql(QStringLiteral("SELECT coalesce(QUANTIDADE_PESO, 0)::numeric(12,3)::text FROM KORVA_VEN.ITEM_PEDIDO "
                                         "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item}).toString();
    }
    int expedidas(const QStringList &numeros)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE EXPEDIDO = 1 AND NUMERO_CAIXA = ANY($1)"),
                          {QStringLiteral("{%1}").arg(numeros.join(QLatin1Char(',')))}).toInt();
    }
    static ScriptedOperator::Call ultima(const ScriptedOperator &op)
    {
        const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        if (!m.empty())
            return m.back();
        ScriptedOperator::Call nenhuma{};
        nenhuma.kind = ScriptedOperator::Kind::MensagemExpedicao;
        return nenhuma;
    }
    // The net the confirmation weighs for `bruto` on this screen.
    static double bruto(loadout::TF_ExpedicaoNovoDetalhe &tela, double liquido) { return liquido + tela.state().valorTara; }

    // A rack code read at the scale and then weighed.
    bool pesaGancheira(loadout::TF_ExpedicaoNovoDetalhe &tela, const QString &codigo, double liquido)
    {
        le(tela, codigo);
        EXPECT_EQ(tela.Edit_Carcaca->text(), codigo) << "the rack code waits in the carcass field";
        return confirma(tela, bruto(tela, liquido));
    }
};

// A rack weighs its unshipped boxes only, the net split in whole grams with the rest on the last
// box (the links add up to the scale's net, as the item's total does), all committed at once.
TEST_F(GancheiraTest, RackWeighsItsUnshippedBoxesAsOne)
{
    const qlonglong id = novoId();
    const QStringList caixas = gancheira(id, 4);
    // one box of the rack already left (on another load): not weighed again
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1 WHERE NUMERO_CAIXA = $1"), {caixas[0]});
    ScriptedOperator op;
    auto tela = abreBalanca();
    tela->cbImprimeEtiquetaCliente->setChecked(true);
    ASSERT_TRUE(pesaGancheira(*tela, QStringLiteral("G%1").arg(id), 60.001)) << ultima(op).text.toStdString();
    // then the rack's label (the company has no rack layout: it says so)
    EXPECT_EQ(ultima(op).text, textoSemLayoutGancheira);
    EXPECT_EQ(pesosLinks(), (QStringList{QStringLiteral("20.000"), QStringLiteral("20.000"), QStringLiteral("20.001")}));
    EXPECT_EQ(pesoItem(), QStringLiteral("60.001"));
    EXPECT_EQ(links(caixas[0]), 0);
    EXPECT_FALSE(host::Database1().inTransaction());
    EXPECT_FALSE(tela->state().pesandoGancheira);
}

// Whatever stops one box of a rack leaves the whole rack in stock: a refused box (another
// company's) in the middle, a box number of a length without layout, ids that are no rack.
TEST_F(GancheiraTest, RefusedBoxMissingLayoutOrBadIdLeaveNothing)
{
    struct Caso {
        const char *nome;
        std::function<QString(QStringList &)> prepara;   // the code weighed
        QString texto;                                   // the message expected (empty: the read's own)
        int tamanho;
    };
    const Caso casos[] = {
        {"caixa de outra empresa no meio",
         [this](QStringList &c) {
             const qlonglong id = novoId();
             c = gancheira(id, 3);
             const int outra = planta.empresa();
             planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET CODIGO_ALMOXARIFADO = $1 WHERE NUMERO_CAIXA = $2"),
                        {planta.almoxarifado(outra), c[1]});
             return QStringLiteral("G%1").arg(id);
         },
         QString(), 0},
        {"caixa sem layout",
         [this](QStringList &c) {
             const qlonglong id = novoId();
             c = gancheira(id, 2);
             planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET NUMERO_CAIXA = NUMERO_CAIXA || '9' WHERE NUMERO_CAIXA = $1"),
                        {c[1]});
             c[1] += QLatin1Char('9');
             return QStringLiteral("G%1").arg(id);
         },
         QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: 9\rCampo: "), 19},
        {"G-1", [](QStringList &) { return QStringLiteral("G-1"); }, QStringLiteral("Etiqueta de Gancheira não Localizada!"), 19},
        {"GABC", [](QStringList &) { return QStringLiteral("GABC"); }, QStringLiteral("Etiqueta de Gancheira não Localizada!"), 19},
        {"gancheira vazia", [this](QStringList &) { return QStringLiteral("G%1").arg(novoId()); },
         QStringLiteral("Etiqueta de Gancheira não Localizada!"), 19},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList caixas;
        const QString codigo = c.prepara(caixas);
        ScriptedOperator op;
        auto tela = abreBalanca();
        tela->cbImprimeEtiquetaCliente->setChecked(true);
        // 20 kg a box (the product's weight window)
        EXPECT_FALSE(pesaGancheira(*tela, codigo, 20.0 * std::max<qsizetype>(caixas.size(), 1)));
        ASSERT_FALSE(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).empty());
        if (!c.texto.isEmpty()) {
            EXPECT_EQ(ultima(op).text, c.texto);
            EXPECT_EQ(ultima(op).size, c.tamanho);
        }
        EXPECT_TRUE(pesosLinks().isEmpty());
        EXPECT_EQ(pesoItem(), QStringLiteral("0.000"));
        for (const auto &m : op.callsOf(ScriptedOperator::Kind::MensagemExpedicao))
            EXPECT_NE(m.text, textoSemLayoutGancheira) << "no label for a rack that did not leave";
        if (!caixas.isEmpty()) {
            EXPECT_EQ(expedidas(caixas), 0);
        }
        EXPECT_FALSE(host::Database1().inTransaction());
        EXPECT_FALSE(tela->state().pesandoGancheira);
    }
}

// A box on a rack read by itself is refused, in reader mode and in the rack check of a weighing.
TEST_F(GancheiraTest, RackBoxReadAloneIsRefused)
{
    const QStringList caixas = gancheira(novoId(), 2);
    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, caixas[0]);
    EXPECT_EQ(ultima(op).text, QStringLiteral("Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da gancheira!"));
    EXPECT_EQ(links(caixas[0]), 0);
    RotinaGancheira *g = RotinaGancheira::de(tela->state());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->PertenceGancheira(caixas[1]));
    EXPECT_FALSE(g->PertenceGancheira(caixa(20)));
    // a rack code in reader mode, by either entry path
    le(*tela, QStringLiteral("G1"));
    EXPECT_EQ(ultima(op).text, QStringLiteral("Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!"));
    tela->ComDataPacket1Packet(QStringLiteral("G1"));
    EXPECT_EQ(ultima(op).text, QStringLiteral("Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!"));
}

// In reversal mode a rack code takes back only its shipped boxes, together; a batch too small for
// the rack takes back none.
TEST_F(GancheiraTest, ReversalTakesBackTheShippedBoxesOnly)
{
    const double motivo = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO (DESCRICAO) VALUES ('GANCHEIRA') "
                                                    "RETURNING ID_MOTIVO_ESTORNO_EXPEDICAO")).toDouble();
    const qlonglong id = novoId();
    const QStringList caixas = gancheira(id, 3);
    ScriptedOperator op;
    auto tela = abreBalanca();
    ASSERT_TRUE(pesaGancheira(*tela, QStringLiteral("G%1").arg(id), 60));
    // a fourth box hung on the rack after it left stays in stock
    const QStringList depois = gancheira(id, 1);
    ASSERT_EQ(expedidas(caixas), 3);
    loadout::EstadoDetalhe &e = tela->state();
    loadout::estorno::RotinaEstorno *estorno = loadout::estorno::RotinaEstorno::de(e);
    ASSERT_NE(estorno, nullptr);
    for (const int lote : {2, 3}) {
        SCOPED_TRACE(lote);
        e.quantidadeEstorno = lote;
        e.codigoMotivoEstorno = motivo;
        estorno->LigaEstorno(usuario);
        le(*tela, QStringLiteral("G%1").arg(id));
        if (lote == 2) {
            EXPECT_EQ(ultima(op).text, QStringLiteral("A gancheira possui 3 caixas expedidas e o estorno autorizado permite estornar "
                                                      "apenas 2. Nada foi estornado."));
            EXPECT_EQ(expedidas(caixas), 3);
            EXPECT_EQ(pesosLinks().size(), 3);
        } else {
            EXPECT_EQ(expedidas(caixas), 0);
            EXPECT_TRUE(pesosLinks().isEmpty());
            EXPECT_EQ(pesoItem(), QStringLiteral("0.000"));
        }
        EXPECT_EQ(links(depois[0]), 0);
        EXPECT_FALSE(host::Database1().inTransaction());
        estorno->DesligaEstorno();
    }
}

// ---- Several labels ----------------------------------------------------------------------

class MultiplasEtiquetasTest : public GancheiraTest {
protected:
    struct Dialogo {
        loadout::gancheira::TF_ExpedicaoNovoDetalheLeituraEtiqueta *d;
        RotinaGancheira *r;
    };
    Dialogo abre(loadout::TF_ExpedicaoNovoDetalhe &tela, const QString &primeira, int pecas)
    {
        tela.state().multiplas_etiquetas = true;
        RotinaGancheira *r = RotinaGancheira::de(tela.state());
        r->abreEtiquetasLidas(primeira, pecas, codigoProduto);
        return {loadout::gancheira::EtiquetasLidas(tela), r};
    }
    static void digita(loadout::gancheira::TF_ExpedicaoNovoDetalheLeituraEtiqueta &d, const QString &codigo)
    {
        d.edtCodBarManual->setText(codigo);
        d.edtCodBarManualExit();
    }
    // A slaughter record for quarter labels; its id.
    double registroAbate()
    {
        const QVariant lote = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.LOTE_ABATE (CODIGO_EMPRESA, DATA_ABATE) "
                                                        "VALUES ($1, localtimestamp) RETURNING ID_LOTE_ABATE"), {empresa});
        return planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_LOTE_ABATE, DATA_ABATE, SEXO) "
                                         "VALUES ($1, localtimestamp, 'M') RETURNING ID_REGISTRO_ABATE"), {lote}).toDouble();
    }
    // A quartering row of that record's side A hindquarter, of origin `origem`, its box `caixaQuarto`.
    void quarteio(double registro, const QString &origem, const QString &caixaQuarto)
    {
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.QUARTEIO (ID_REGISTRO_ABATE, BANDA, TIPO_PECA, ORIGEM, ID_LOTE_ENTRADA) "
                                  "SELECT $1, 1, 1, $2, (SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $3)"),
                   {registro, origem, caixaQuarto});
    }
    static QString quarto(double registro) { return QStringLiteral("R%1A1").arg(qlonglong(registro), 13, 10, QLatin1Char('0')); }
};

// Each label's checks, with their texts and sizes; a refused label stays out of the list.
TEST_F(MultiplasEtiquetasTest, EachLabelIsCheckedBeforeTheList)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    const QString primeira = caixa(20);
    Dialogo d = abre(*tela, primeira, 9);
    ASSERT_EQ(d.r->Q_Etq().rowCount(), 1);
    const QString expedida = caixa(20), cancelada = caixa(20);
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1 WHERE NUMERO_CAIXA = $1"), {expedida});
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE NUMERO_CAIXA = $1"), {cancelada});
    const double registro = registroAbate(), registroD = registroAbate(), registroLivre = registroAbate();
    quarteio(registroD, QStringLiteral("D"), caixa(20));
    const QString caixaQuarto = caixa(20);
    quarteio(registroLivre, QStringLiteral("A"), caixaQuarto);
    struct Caso {
        QString codigo;
        bool manual;
        QString texto;   // empty: accepted
        int tamanho;
    };
    const Caso casos[] = {
        {QStringLiteral("99999998"), true, QStringLiteral("Caixa não Localizada!"), 19},
        {expedida, true, QStringLiteral("Caixa Expedida no Sistema!"), 19},
        {cancelada, true, QStringLiteral("Caixa Cancelada no Sistema!"), 19},
        {primeira, true, QStringLiteral("Etiqueta já lida no Sistema!"), 19},
        {QStringLiteral("R12345A1"), false, QStringLiteral("Código de barra inválido !"), 28},
        {QStringLiteral("R%1A1X").arg(qlonglong(registro), 13, 10, QLatin1Char('0')), true, QStringLiteral("Código de barra inválido !"), 28},
        {quarto(registroD), true, QStringLiteral("Esta Carcaça já foi entrada pela Pesagem do Quarteio!!"), 19},
        // padded with zeros after the 'R' when typed by hand
        {QStringLiteral("R%1A1").arg(qlonglong(registro)), true, QString(), 0},
        {quarto(registro), true, QStringLiteral("Etiqueta já lida no Sistema!"), 19},
        {quarto(registroLivre), true, QString(), 0},
    };
    int lidas = 1;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        const size_t antes = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size();
        d.d->cbCodBarManual->setChecked(c.manual);
        digita(*d.d, c.codigo);
        if (c.texto.isEmpty()) {
            EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size(), antes);
            ++lidas;
        } else {
            EXPECT_EQ(ultima(op).text, c.texto);
            EXPECT_EQ(ultima(op).size, c.tamanho);
        }
        EXPECT_EQ(d.r->Q_Etq().rowCount(), lidas);
        EXPECT_EQ(d.d->lblLidas->text(), QStringLiteral("%1").arg(lidas, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(d.d->lblRestantes->text(), QStringLiteral("%1").arg(9 - lidas, 3, 10, QLatin1Char('0')));
    }
    const auto &linhas = d.r->Q_Etq().linhas();
    EXPECT_EQ(linhas[1].CODBAR_ETIQUETA, quarto(registro));
    EXPECT_TRUE(linhas[1].NUMERO_RASTREABILIDADE.isEmpty());
    EXPECT_EQ(linhas[2].NUMERO_RASTREABILIDADE, caixaQuarto);
    EXPECT_EQ(linhas[2].ID_ETIQUETA, 3);
    EXPECT_TRUE(pesosLinks().isEmpty());
}

// The dialog: fewer pieces than read refused, OK only with every piece read, the window's close
// refused, Cancela empties the list; reading the last piece closes it.
TEST_F(MultiplasEtiquetasTest, DialogLeavesOnlyThroughItsButtons)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    Dialogo d = abre(*tela, caixa(20), 3);
    EXPECT_TRUE(d.d->isVisible());
    EXPECT_FALSE(d.d->isModal());
    EXPECT_TRUE(d.d->windowFlags() & Qt::WindowStaysOnTopHint);
    digita(*d.d, caixa(20));
    d.d->edtQuantidadePecas->setValue(1);
    d.d->edtQuantidadePecasExit();
    EXPECT_EQ(ultima(op).text, QStringLiteral("A Quantidade Informada não pode ser Menor que a Lida!"));
    EXPECT_EQ(ultima(op).size, 19);
    d.d->edtQuantidadePecas->setValue(3);
    d.d->btnOKClick();
    EXPECT_EQ(ultima(op).text, QStringLiteral("Foram lidas 2 etiquetas. Porém foram informadas 3 peças, Cancele a operação ou "
                                              "complete a leitura!"));
    EXPECT_EQ(ultima(op).size, 12);
    EXPECT_TRUE(d.d->isVisible());
    d.d->close();
    EXPECT_EQ(ultima(op).text, QStringLiteral("Você deve confirmar no botão \"OK\" ou cancelar o processo no botão \"Cancela\" para "
                                              "sair desse tela!"));
    EXPECT_TRUE(d.d->isVisible());
    d.d->btnCancelaClick();
    EXPECT_FALSE(d.d->isVisible());
    EXPECT_TRUE(d.r->Q_Etq().isEmpty());
    // the last piece read closes it with the list kept for the weighing
    d = abre(*tela, caixa(20), 2);
    digita(*d.d, caixa(20));
    EXPECT_FALSE(d.d->isVisible());
    EXPECT_EQ(d.r->Q_Etq().rowCount(), 2);
}

// The weighing of the labels: the net split in grams (rest on the last), every label linked in
// the weighing's transaction, or, when one is refused, none (the weight was split over all); a
// quarter label whose box is in stock ships that box and makes no other.
TEST_F(MultiplasEtiquetasTest, WeighingLinksEveryLabelOrNone)
{
    const double registro = registroAbate();
    const QString caixaQuarto = caixa(20);
    quarteio(registro, QStringLiteral("A"), caixaQuarto);
    struct Caso {
        const char *nome;
        bool recusa;
    };
    for (const Caso c : {Caso{"segunda recusada", true}, Caso{"todas", false}}) {
        SCOPED_TRACE(c.nome);
        ScriptedOperator op;
        auto tela = abreBalanca();
        const QString a = caixa(20), b = caixa(20);
        if (c.recusa)
            planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET CODIGO_ALMOXARIFADO = $1 WHERE NUMERO_CAIXA = $2"),
                       {planta.almoxarifado(planta.empresa()), b});
        Dialogo d = abre(*tela, a, 3);
        digita(*d.d, b);
        digita(*d.d, quarto(registro));
        ASSERT_EQ(d.r->Q_Etq().rowCount(), 3);
        const int caixasAntes = planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA")).toInt();
        // the weighing of three pieces (the labels wait in the list, not in the carcass field)
        tela->NumEdit4->setText(QStringLiteral("3"));
        tela->NumEdit4Exit();
        const bool gravou = confirma(*tela, bruto(*tela, 60.001));
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA")).toInt(), caixasAntes);
        EXPECT_FALSE(host::Database1().inTransaction());
        EXPECT_TRUE(d.r->Q_Etq().isEmpty());
        EXPECT_FALSE(tela->state().LendoMultiplasEtiquetas);
        if (c.recusa) {
            EXPECT_FALSE(gravou);
            EXPECT_TRUE(pesosLinks().isEmpty());
            EXPECT_EQ(pesoItem(), QStringLiteral("0.000"));
        } else {
            EXPECT_TRUE(gravou) << ultima(op).text.toStdString();
            EXPECT_EQ(links(a), 1);
            EXPECT_EQ(links(b), 1);
            EXPECT_EQ(links(caixaQuarto), 1);
            EXPECT_EQ(pesoItem(), QStringLiteral("60.001"));
        }
    }
    // a weighing of several pieces whose labels were cancelled keeps nothing, and says so
    ScriptedOperator op;
    auto tela = abreBalanca();
    tela->state().multiplas_etiquetas = true;
    tela->NumEdit4->setText(QStringLiteral("3"));
    tela->NumEdit4Exit();
    const QString antes = pesoItem();
    EXPECT_FALSE(confirma(*tela, bruto(*tela, 60)));
    EXPECT_EQ(ultima(op).text, QStringLiteral("Nenhuma etiqueta foi lida para esta pesagem. Nada foi gravado."));
    EXPECT_EQ(pesoItem(), antes);
    EXPECT_FALSE(host::Database1().inTransaction());
}

} // namespace

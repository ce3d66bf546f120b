// Customer labels: the layout choice, the parameters the layout's statement gets, template and
// field layouts on a printer over TCP, the label after a read on the real detail screen and the
// customer-label dialog.
#include "EtiquetaFixture.h"
#include "LeituraFixture.h"

#include "labels/cliente/EtiquetaCliente.h"
#include "labels/cliente/TF_ExpedicaoNovoImprimeEtiquetaCliente.h"
#include "host/DataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

using namespace korva;
using korva::test::ImpressoraTcp;
using korva::test::ScriptedOperator;

namespace {

// The operator's message for a failed customer label must end with this text, leading carriage
// return included; the offline-printer test checks it with endsWith.
const QString kSufixo = QStringLiteral("\rErro na impressão da Etiqueta Cliente.");

// Extends the read fixture, which supplies the order, product, company and screen context, with a
// customer that has a trade name and with helpers that build layouts, set the sales parameters and
// assemble the context and data the customer-label routine takes.
class EtiquetaClienteTest : public korva::test::LeituraFixture {
protected:
    void SetUp() override
    {
        LeituraFixture::SetUp();
        // Caches go to the test's temporary directory, KORVA_LIMITE_IMPRESSORA reads as "1", and
        // every other variable reads as empty.
        host::Workstation::current().environment = [this](const QString &nome) {
            return nome == QLatin1String("XDG_CACHE_HOME") ? cache.path()
                   : nome == QLatin1String("KORVA_LIMITE_IMPRESSORA") ? QStringLiteral("1")
                                                                        : QString();
        };
        // The customer is taken from the fixture's order, and its trade name is set to the same
        // text dados() sends, so the statement and the passed data agree.
        cliente = planta.sql(QStringLiteral("SELECT CODIGO_CLIENTE FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"),
                             {pedido}).toDouble();
        planta.sql(QStringLiteral("UPDATE KORVA_FIN.CLIENTE SET NOME_FANTAZIA = 'BOI GORDO' WHERE CODIGO_CLIENTE = $1"), {cliente});
    }

    // A template layout printing `modelo` over `sqlLayout`; returns its id.
    double modelo(const QString &sqlLayout, const QString &texto, int ativo = 1)
    {
        // NOVO_LAYOUT = 1 marks a template layout. Passing ativo = 0 builds the inactive layout
        // the first test expects to be refused.
        return planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA) "
                                         "VALUES ('CLIENTE', $1, 1, $2, $3) RETURNING ID_LAYOUT_EXP"),
                          {ativo, sqlLayout, texto}).toDouble();
    }
    // A field layout over `sqlLayout` with the rows (record, order, type, content, format, size).
    double campos(const QString &sqlLayout, const std::vector<korva::test::Campo> &linhas)
    {
        // NOVO_LAYOUT = 0 marks a field layout. Rows are grouped by their registro: the first row
        // with a given number creates a LAYOUT_EXP_REGISTRO with that ORDEM, and later rows reuse
        // it through the hash. For example, rows with registro 1, 1, 2 give two records.
        const double id = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (DESCRICAO, NOVO_LAYOUT, SQL) "
                                                    "VALUES ('CAMPOS', 0, $1) RETURNING ID_LAYOUT_EXP"), {sqlLayout}).toDouble();
        QHash<int, double> registros;
        for (const auto &c : linhas) {
            if (!registros.contains(c.registro))
                registros[c.registro] = planta.sql(QStringLiteral(
                    "INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP, ORDEM) VALUES ($1, $2) "
                    "RETURNING ID_LAYOUT_EXP_REGISTRO"), {id, c.registro}).toDouble();
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, "
                                      "FORMATO, TAMANHO) VALUES ($1, $2, $3, $4, $5, $6)"),
                       {registros[c.registro], c.ordem, QString::fromLatin1(c.tipo), c.conteudo, c.formato, c.tamanho});
        }
        return id;
    }
    // Writes the company's customer-label layout, the bone-in layout and its switch, and the print
    // mode. In these tests "U" is the mode under which a read prints a label and the screen's
    // option starts checked; with "S" a read prints nothing.
    void parametros(const QVariant &layout, const QVariant &carneOsso, int usaCarneOsso, const char *imprime = "U")
    {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET LAYOUT_ETQ_CLIENTE_EXPEDICAO = $2, "
                                  "LAYOUT_CLIENTE_CARNE_OSSO = $3, UTILIZA_LAYOUT_CARNE_OSSO_EXP = $4, "
                                  "IMPRIME_ETQ_CLIENTE_EXPEDICAO = $5 WHERE CODIGO_EMPRESA = $1"),
                   {empresa, layout, carneOsso, usaCarneOsso, QString::fromLatin1(imprime)});
    }
    // The last test sets this on the customer and reopens the screen, after which the dialog works
    // with this layout rather than the parameter's.
    void layoutDoCliente(const QVariant &layout)
    {
        planta.sql(QStringLiteral("UPDATE KORVA_FIN.CLIENTE SET LAYOUT_ETQ_CLIENTE_EXPEDICAO = $2 WHERE CODIGO_CLIENTE = $1"),
                   {cliente, layout});
    }
    labels::ContextoEtiquetaCliente contextoEtiqueta(const QVariant &layoutPedido, const QString &porta) const
    {
        labels::ContextoEtiquetaCliente c;
        c.empresa = empresa;
        c.layoutPedido = layoutPedido;
        c.porta = porta;
        // The fixed weight is traced in the second test, where :PESO * 2 prints as 39.
        c.peso = 19.5;
        return c;
    }
    // Fixed values traced in the second test: :SEQUENCIAL_PEDIDO - 0.5 prints as the order number
    // minus one followed by ",5". The production date plus one day gives 15/12/2026. Tare 0.75 * 2
    // gives 1,5. Lot 4242 / 8 gives 530 and pieces 3 / 2 give 1, both truncated by integer
    // division.
    labels::DadosEtiquetaCliente dados() const
    {
        labels::DadosEtiquetaCliente d;
        d.codigoCliente = QString::number(qlonglong(cliente));
        d.nomeFantasia = QStringLiteral("BOI GORDO");
        d.quantidadeEtiqueta = QStringLiteral("2");
        d.sequencialPedido = pedido;
        d.dataProducao = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        d.codigoProduto = QString::number(codigoProduto);
        d.numeroCaixa = QStringLiteral("30000999");
        d.tara = 0.75;
        d.idLoteEntrada = 4242;
        d.quantidadePecas = 3;
        return d;
    }
    // Joins the text of every Message call in order with '|'. With no message the result is an
    // empty string, so comparing with QString() means nothing was shown.
    QString erros() const
    {
        QStringList t;
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::Message))
            t << c.text;
        return t.join(u'|');
    }
    // Opens the real detail screen from the fixture's context with only the printer port replaced,
    // and runs FormShow as showing the screen would.
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreTelaCom(const QString &porta)
    {
        loads::ContextoExpedicao c = contexto();
        c.portaImpressora = porta;
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        return tela;
    }

    // Returned for XDG_CACHE_HOME and removed along with the fixture.
    QTemporaryDir cache;
    double cliente = 0;
};

// Each case writes the parameters and the product's classification, prints to a fresh printer, and
// checks either the one job or, when nothing prints, the messages. The order's layout beats the
// parameter's. A "CCO" product uses the bone-in layout only when the switch is on and a bone-in
// layout is set, and a "CSO" product never uses it.
TEST_F(EtiquetaClienteTest, LayoutChoiceByOrderParameterAndBoneInWithItsDialogs)
{
    const QString sqlLayout = QStringLiteral("SELECT 1 AS UM");
    const double pedidoL = modelo(sqlLayout, QStringLiteral("^XA^FDPEDIDO^XZ"));
    const double parametroL = modelo(sqlLayout, QStringLiteral("^XA^FDPARAMETRO^XZ"));
    const double ossoL = modelo(sqlLayout, QStringLiteral("^XA^FDOSSO^XZ"));
    const double inativo = modelo(sqlLayout, QStringLiteral("^XA^FDINATIVO^XZ"), 0);
    const QString inativoTexto = QStringLiteral("O Layout de etiqueta (%1) parametrizado nos Parâmetros de Venda, está \"Inativo\"!");
    struct Caso {
        const char *nome;
        QVariant doPedido, doParametro;
        const char *classificacao;
        int usaOsso;
        QVariant osso;
        QByteArray impresso;   // empty: nothing printed
        QString mensagem;
    };
    // A null QVariant means no layout at the level it fills.
    const QVariant nulo;
    const Caso casos[] = {
        {"the order's layout first", pedidoL, parametroL, "", 1, ossoL, "^XA^FDPEDIDO^XZ\r\n", {}},
        {"no order layout: the parameter's", nulo, parametroL, "", 0, nulo, "^XA^FDPARAMETRO^XZ\r\n", {}},
        {"bone-in product, bone-in layouts on", pedidoL, parametroL, "CCO", 1, ossoL, "^XA^FDOSSO^XZ\r\n", {}},
        {"bone-in product, bone-in layouts off", pedidoL, parametroL, "CCO", 0, ossoL, "^XA^FDPEDIDO^XZ\r\n", {}},
        {"bone-in product, no bone-in layout", pedidoL, parametroL, "CCO", 1, nulo, "^XA^FDPEDIDO^XZ\r\n", {}},
        {"other product, bone-in layouts on", pedidoL, parametroL, "CSO", 1, ossoL, "^XA^FDPEDIDO^XZ\r\n", {}},
        {"inactive layout named by the order", inativo, parametroL, "", 0, nulo, {},
         inativoTexto.arg(QString::number(qlonglong(inativo)))},
        {"nothing configured", nulo, nulo, "", 0, nulo, {}, inativoTexto.arg(QString())},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the recorded operator calls so erros() sees only this case's messages.
        op.calls.clear();
        // A new printer per case, so trabalhos() holds only this case's job.
        ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
        parametros(c.doParametro, c.osso, c.usaOsso);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET TIPO_CLASSIFICACAO = $2 WHERE SEQUENCIAL_PRODUTO = $1"),
                   {produto, QString::fromLatin1(c.classificacao)});
        const bool imprimiu = labels::ImprimirEtiquetaCliente(host::Database1(), contextoEtiqueta(c.doPedido, impressora.endereco()),
                                                              dados());
        EXPECT_EQ(imprimiu, !c.impresso.isEmpty());
        const auto jobs = impressora.trabalhos();
        if (c.impresso.isEmpty()) {
            EXPECT_TRUE(jobs.isEmpty());
            EXPECT_EQ(erros(), c.mensagem);
        } else {
            ASSERT_EQ(jobs.size(), 1);
            EXPECT_EQ(jobs[0], c.impresso);
            EXPECT_EQ(erros(), QString());
        }
    }
    // While a multiple read prints only its first label, nothing goes out.
    ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
    auto unica = contextoEtiqueta(pedidoL, impressora.endereco());
    // With this flag set the routine returns false even though the layout and printer are good.
    unica.etiquetaClienteUnica = true;
    EXPECT_FALSE(labels::ImprimirEtiquetaCliente(host::Database1(), unica, dados()));
    EXPECT_TRUE(impressora.trabalhos().isEmpty());
}

// The statement yields three rows, so each print sends three labels. Printing twice with the full
// layout and once with the one-parameter layout gives 7 jobs in order. An empty product code
// arrives as null, which the coalesce turns into NULO.
TEST_F(EtiquetaClienteTest, TemplateGetsTheDeclaredParametersTypedAndPrintsOneLabelPerRow)
{
    const double todos = modelo(
        QStringLiteral("SELECT :CODIGO_CLIENTE AS CLI, :NOME_FANTASIA AS NOME, :QUANTIDADE_ETIQUETA AS QTD, "
                       "       :SEQUENCIAL_PEDIDO - 0.5 AS PED, coalesce(:CODIGO_PRODUTO, 'NULO') AS PROD, :NUMERO_CAIXA AS CX, "
                       "       to_char(:DATA_PRODUCAO + interval '1 day', 'DD/MM/YYYY') AS DT, :TARA * 2 AS TARA, "
                       "       :PESO * 2 AS PESO, (:ID_LOTE_ENTRADA / 8)::text AS ID, :QUANTIDADE_PECAS / 2 AS PC, "
                       "       n AS N FROM generate_series(1, 3) n"),
        QStringLiteral("^XA<<N>>|<<CLI>>|<<NOME>>|<<QTD>>|<<PED>>|<<PROD>>|<<CX>>|<<DT>>|<<TARA>>|<<PESO>>|<<ID>>|<<PC>>^XZ"));
    // One parameter only: the others are never bound.
    const double um = modelo(QStringLiteral("SELECT :NUMERO_CAIXA AS CX"), QStringLiteral("^XA<<CX>>^XZ"));
    ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
    const auto ctx = contextoEtiqueta(todos, impressora.endereco());
    ASSERT_TRUE(labels::ImprimirEtiquetaCliente(host::Database1(), ctx, dados()));
    labels::DadosEtiquetaCliente semProduto = dados();
    // An empty product code is sent; the statement's coalesce shows it is bound as null.
    semProduto.codigoProduto.clear();
    ASSERT_TRUE(labels::ImprimirEtiquetaCliente(host::Database1(), ctx, semProduto));
    ASSERT_TRUE(labels::ImprimirEtiquetaCliente(host::Database1(), contextoEtiqueta(um, impressora.endereco()), dados()));
    const auto jobs = impressora.trabalhos();
    ASSERT_EQ(jobs.size(), 7) << erros().toStdString();
    // The chained arg calls fill %1 with the customer and %2 with the order number minus one,
    // leaving %3 for the product code in the loop. If the order is 100, the PED field reads 99,5.
    const QString fixo = QStringLiteral("|%1|BOI GORDO|2|%2,5|%3|30000999|15/12/2026|1,5|39|530|1^XZ\r\n")
                             .arg(qlonglong(cliente)).arg(qlonglong(pedido) - 1);
    // Jobs 0 to 2 come from the first print and jobs 3 to 5 from the print without a product, each
    // row numbered 1 to 3.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(QString::fromUtf8(jobs[n - 1]), QStringLiteral("^XA%1").arg(n) + fixo.arg(codigoProduto));
        EXPECT_EQ(QString::fromUtf8(jobs[n + 2]), QStringLiteral("^XA%1").arg(n) + fixo.arg(QStringLiteral("NULO")));
    }
    EXPECT_EQ(jobs[6], QByteArray("^XA30000999^XZ\r\n"));
    // After a print the layout's last-use date is no longer null.
    EXPECT_FALSE(planta.sql(QStringLiteral("SELECT DATA_ULTIMA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = $1"),
                            {todos}).isNull());
}

// Field layout: "C" rows print CONTEUDO as it stands and "V" rows print the named column with its
// format, cut to TAMANHO. NOME, cut to 12, leaves "AÇOUGUE SÃO " and the expected line carries no
// trailing blank. The date alone on record 2 is the only line the screen's date may replace.
TEST_F(EtiquetaClienteTest, FieldLayoutGoesStraightToThePortWithTheDateOfTheScreenWhenAsked)
{
    // Reads back the box's entry lot id and stored production date to bind and compare.
    const QString numero = caixa(20, 3);
    const qlonglong id = planta.sql(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"),
                                    {numero}).toLongLong();
    const QDate guardada = planta.sql(QStringLiteral("SELECT DATA_PRODUCAO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"),
                                      {numero}).toDate();
    const double layout = campos(
        QStringLiteral("SELECT le.NUMERO_CAIXA AS CAIXA, le.DATA_PRODUCAO AS DATA, :NOME_FANTASIA AS NOME "
                       "  FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"),
        {{1, 1, "C", QStringLiteral("CX "), QVariant(), 3},
         {1, 2, "V", QStringLiteral("CAIXA"), QVariant(), 8},
         {2, 1, "V", QStringLiteral("DATA"), QStringLiteral("DD/MM/YYYY"), 10},
         {3, 1, "C", QStringLiteral("VAL "), QVariant(), 4},
         {3, 2, "V", QStringLiteral("DATA"), QStringLiteral("DD/MM/YYYY"), 10},
         {4, 1, "V", QStringLiteral("NOME"), QVariant(), 12}});
    // A date different from the stored one, so it is plain which one printed.
    const QDate campo(2026, 1, 2);
    struct Caso {
        const char *nome;
        int solicita;
        QDate dataCampo;
        QDate esperada;
    };
    // The screen's date prints only when SOLICITA_DATA_ABATE is 1 and the context carries a valid
    // date. A null date, or the flag at 0, prints the stored date.
    for (const Caso &c : {Caso{"asked, field in use", 1, campo, campo}, Caso{"not asked", 0, campo, guardada},
                          Caso{"asked, field not in use", 1, QDate(), guardada}}) {
        SCOPED_TRACE(c.nome);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET SOLICITA_DATA_ABATE = $2 WHERE CODIGO_EMPRESA = $1"),
                   {empresa, c.solicita});
        ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
        auto ctx = contextoEtiqueta(layout, impressora.endereco());
        ctx.dataCampo = c.dataCampo;
        labels::DadosEtiquetaCliente d = dados();
        d.idLoteEntrada = id;
        // A name with non-ASCII letters, so the test can check the bytes sent on the field
        // layout's code page.
        d.nomeFantasia = QStringLiteral("AÇOUGUE SÃO JOÃO");
        ASSERT_TRUE(labels::ImprimirEtiquetaCliente(host::Database1(), ctx, d)) << erros().toStdString();
        const auto jobs = impressora.trabalhos();
        ASSERT_EQ(jobs.size(), 1);
        // Only a line that is the date alone takes the screen's date; the code page is the plants'.
        EXPECT_EQ(jobs[0], QByteArray("CX ") + numero.toLatin1() + "\r\n"
                               + c.esperada.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + "\r\n"
                               + "VAL " + guardada.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + "\r\n"
                               + QByteArray("A\xC7OUGUE S\xC3O") + "\r\n");
    }
}

// With a working printer the read prints the box number, entry lot id and product code. With a
// port nothing listens on, the read is still recorded in full and exactly one critical message
// explains the port failure.
TEST_F(EtiquetaClienteTest, PrinterOfflineAfterAReadKeepsTheReadAndSaysWhy)
{
    const double layout = modelo(QStringLiteral("SELECT :NUMERO_CAIXA AS CX, :ID_LOTE_ENTRADA AS ID, :CODIGO_PRODUTO AS PROD"),
                                 QStringLiteral("^XA<<CX>>|<<ID>>|<<PROD>>^XZ"));
    // Under "U" the screen shows the option visible and checked, as asserted next.
    parametros(layout, QVariant(), 0, "U");
    // A good printer first: the label carries the read's box.
    {
        ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
        auto tela = abreTelaCom(impressora.endereco());
        ASSERT_FALSE(tela->cbImprimeEtiquetaCliente->isHidden());
        EXPECT_EQ(tela->cbImprimeEtiquetaCliente->text(), QStringLiteral("Imprime Etq. Cliente"));
        EXPECT_TRUE(tela->cbImprimeEtiquetaCliente->isChecked());
        const QString numero = caixa(20);
        le(*tela, numero);
        ASSERT_EQ(links(numero), 1) << erros().toStdString();
        const QString id = planta.sql(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"),
                                      {numero}).toString();
        const auto jobs = impressora.trabalhos();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(QString::fromUtf8(jobs[0]), QStringLiteral("^XA%1|%2|%3^XZ\r\n").arg(numero, id).arg(codigoProduto));
    }
    // The printer off: the read stays, with its effects, and the operator is told.
    auto tela = abreTelaCom(ImpressoraTcp::recusada());
    // Clears earlier calls so the single message counted comes from this read.
    op.calls.clear();
    const QString numero = caixa(20);
    le(*tela, numero);
    EXPECT_EQ(links(numero), 1);
    EXPECT_TRUE(tela->state().gravou);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000001"));
    EXPECT_EQ(db::nz(tela->state().item(QStringLiteral("PESADO"))), 40);
    const auto msgs = op.callsOf(ScriptedOperator::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].icon, forms::Operator::Icon::Critical);
    EXPECT_TRUE(msgs[0].text.endsWith(kSufixo)) << msgs[0].text.toStdString();
    EXPECT_TRUE(msgs[0].text.startsWith(QStringLiteral("Problemas ao abrir conexão com a porta "))) << msgs[0].text.toStdString();
}

// Under "S" the read prints nothing and the dialog is the way to print. It rejects an empty number
// and a box shipped on another order, staying open each time. It trims the spaces around this
// order's box, prints that box's tare and the chosen quantity, and closes.
TEST_F(EtiquetaClienteTest, DialogAsksForAShippedBoxWhenTheLayoutWantsItsNumber)
{
    const double comNumero = modelo(QStringLiteral("SELECT :NUMERO_CAIXA AS CX, :TARA AS TARA, :QUANTIDADE_ETIQUETA AS QTD"),
                                    QStringLiteral("^XA<<CX>>|<<TARA>>|<<QTD>>^XZ"));
    const double semNumero = modelo(QStringLiteral("SELECT :QUANTIDADE_ETIQUETA AS QTD, :TARA AS TARA"),
                                    QStringLiteral("^XA<<QTD>>|<<TARA>>^XZ"));
    parametros(comNumero, QVariant(), 0, "S");
    ImpressoraTcp impressora(ImpressoraTcp::Modo::Normal);
    auto tela = abreTelaCom(impressora.endereco());
    ASSERT_FALSE(tela->btnEtiquetaCliente->isHidden());
    EXPECT_EQ(tela->btnEtiquetaCliente->text(), QStringLiteral("E&tiqueta Cliente"));
    ASSERT_NE(tela->findChild<QAction *>(QStringLiteral("EtiquetaCliente1")), nullptr);
    // A box of this order (read now, with no label: "S" leaves the option off) and one of another order.
    const QString nossa = caixa(20);
    le(*tela, nossa);
    ASSERT_EQ(links(nossa), 1);
    // The expected label shows 1,25, so the dialog takes TARA from this row of the order's item.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET TARA = 1.25 WHERE NUMERO_CAIXA = $1"), {nossa});
    // A second order with its own item, where the box is linked by a direct insert rather than a
    // read.
    const double outroPedido = planta.pedido(romaneio, empresa);
    const double outroItem = planta.itemDe(outroPedido, produto, 100);
    const QString alheia = caixa(20);
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, "
                              "ID_LOTE_ENTRADA, PESO) SELECT $1, NUMERO_CAIXA, NUMERO_CAIXA, ID_LOTE_ENTRADA, PESO "
                              "FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $2"), {outroItem, alheia});
    // The read under "S" sent nothing, so later jobs come only from the dialog.
    ASSERT_TRUE(impressora.trabalhos().isEmpty());

    struct Caso {
        const char *nome;
        QString numero;
        bool campoVisivel;
        QString mensagem;
        QByteArray impresso;
        bool aberta;
    };
    const Caso casos[] = {
        {"empty number", QString(), true, QStringLiteral("Informe o NÚMERO DA ETIQUETA"), {}, true},
        {"a box of another order", alheia, true,
         QStringLiteral("Etiqueta não localizada! Não Foi expedida neste pedido. Verifique!"), {}, true},
        {"a box of this order", QStringLiteral(" ") + nossa + QStringLiteral(" "), true, QString(),
         "^XA" + nossa.toLatin1() + "|1,25|3^XZ\r\n", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        op.calls.clear();
        bool visivel = false, aberta = false;
        QString campoDepois;
        // Runs when the dialog opens modally: it sets quantity 3 and the number, clicks OK, then
        // records whether the window is still visible and what the field holds.
        op.onModal([&](QWidget *janela) {
            auto *dlg = qobject_cast<labels::TF_ExpedicaoNovoImprimeEtiquetaCliente *>(janela);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Impressão Etiquetas Cliente"));
            visivel = !dlg->edtNumeroEtiqueta->isHidden();
            dlg->snQuantidadeEtiqueta->setValue(3);
            dlg->edtNumeroEtiqueta->setText(c.numero);
            dlg->B_OK->click();
            // Checked right after OK, this tells a dialog closed by a successful print from one
            // left open after an error.
            aberta = dlg->isVisible();
            campoDepois = dlg->edtNumeroEtiqueta->text();
            return 0;
        });
        tela->btnEtiquetaCliente->click();
        EXPECT_EQ(visivel, c.campoVisivel);
        EXPECT_EQ(aberta, c.aberta);
        EXPECT_EQ(erros(), c.mensagem);
        const auto jobs = impressora.trabalhos();
        if (c.impresso.isEmpty()) {
            EXPECT_TRUE(jobs.isEmpty());
        } else {
            ASSERT_EQ(jobs.size(), 1);
            EXPECT_EQ(jobs.last(), c.impresso);
        }
        if (c.numero == alheia)
            EXPECT_EQ(campoDepois, QString());   // cleared for the next try
    }
    // "&Carregar GRF": the layouts in use go to key 99, then the stored-graphics dialog opens.
    QString aberta, chave99;
    op.onModal([&](QWidget *janela) {
        auto *dlg = qobject_cast<labels::TF_ExpedicaoNovoImprimeEtiquetaCliente *>(janela);
        op.onModal([&](QWidget *grf) {
            aberta = grf->metaObject()->className();
            chave99 = sql(QStringLiteral("SELECT string_agg(CAST(CAST(NUMERO AS bigint) AS text), ',' ORDER BY NUMERO) "
                                         "FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99")).toString();
            grf->close();
            return 0;
        });
        dlg->B_CarregarGRF->click();
        dlg->close();
        return 0;
    });
    tela->btnEtiquetaCliente->click();
    EXPECT_EQ(aberta, QStringLiteral("korva::labels::grf::TF_ImpressaoEtiquetaInternaGRF"));
    EXPECT_EQ(chave99, QString::number(qlonglong(comNumero)));

    // A layout without the box number: no field, no box, no tare.
    layoutDoCliente(semNumero);
    tela = abreTelaCom(impressora.endereco());
    bool visivel = true;
    op.onModal([&](QWidget *janela) {
        auto *dlg = qobject_cast<labels::TF_ExpedicaoNovoImprimeEtiquetaCliente *>(janela);
        visivel = !dlg->edtNumeroEtiqueta->isHidden();
        dlg->B_OK->click();
        return 0;
    });
    // The action opens the same dialog as the button.
    tela->findChild<QAction *>(QStringLiteral("EtiquetaCliente1"))->trigger();
    EXPECT_FALSE(visivel);
    const auto jobs = impressora.trabalhos();
    ASSERT_EQ(jobs.size(), 2);
    // The untouched quantity prints as 1 and the tare as 0, which is the second job on this
    // printer.
    EXPECT_EQ(jobs.last(), QByteArray("^XA1|0^XZ\r\n"));
}

} // namespace

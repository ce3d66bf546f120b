// The shipping webhook on the real screens: the billing closure and its reversal post to the
// receiver simulator over HTTPS (test CA), and what the service answers decides the save.
#include "FechamentoFixture.h"
#include "SimuladorWebhook.h"

#include "PesquisaDriver.h"
#include "integracao/Expedicao.h"
#include "integracao/Pendencias.h"
#include "db/Transaction.h"

#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUuid>

using namespace korva;
using korva::test::FechamentoFixture;
using korva::test::PesquisaDriver;
using korva::test::SimuladorWebhook;

namespace {

// The failure messages these tests check begin with this text, which ends in a carriage return.
// The checks compare only what follows it.
const QString prefixo = QStringLiteral("Erro ao comunicar com o WebHooks \r");

// One simulated receiver serves the whole suite. Its credentials are random per run, so TearDown
// can search every log and message for them exactly.
class WebhookTest : public FechamentoFixture {
protected:
    static void SetUpTestSuite()
    {
        // Random values cannot match unrelated text, so any hit found in TearDown is a real leak
        // of the credentials.
        usuario = QStringLiteral("doca-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        senha = QUuid::createUuid().toString(QUuid::Id128);
        sim = new SimuladorWebhook(QStringLiteral("webhook"), usuario, senha);
        // KORVA_TLS_CA names the test CA bundle, so the simulator's certificate is trusted. It is
        // set before any test opens a screen.
        qputenv("KORVA_TLS_CA", (test::pastaCertificados() + QStringLiteral("/ca.crt")).toUtf8());
        // A short limit keeps the test that makes the receiver hang ("trava") from waiting long
        // for the failure.
        qputenv("KORVA_WEBHOOK_TIMEOUT", "2");
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        FechamentoFixture::SetUp();
        // Restores accepting mode and empties the simulator's record after whatever the previous
        // test left, so request counts in each test start from zero.
        sim->comando(QStringLiteral("aceita"));
        sim->comando(QStringLiteral("limpa"));
        // A test may repoint the API at another simulator, so each test starts from the shared one
        // again.
        configura(sim->url());
        // Clears the pending-compensation rows so that pendentes() counts only this test's rows.
        planta.sql(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_PENDENTE"));
    }
    void TearDown() override
    {
        // No row the system wrote, nor anything the receiver recorded, holds the credentials.
        const QString base64 = QString::fromLatin1((usuario + u':' + senha).toUtf8().toBase64());
        // to_jsonb turns each whole row into text, so one strpos covers every column of both
        // tables.
        for (const QString &tabela : {QStringLiteral("KORVA_MAT.INTEGRACAO_LOG"), QStringLiteral("KORVA_MAT.INTEGRACAO_PENDENTE")})
            EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM %1 T WHERE strpos(CAST(to_jsonb(T) AS text), $1) > 0 "
                                           "OR strpos(CAST(to_jsonb(T) AS text), $2) > 0").arg(tabela), {senha, base64}).toInt(), 0)
                << tabela.toStdString();
        const QString registro = sim->comando(QStringLiteral("registro"));
        // The simulator's record must not contain even the Authorization header's name.
        EXPECT_FALSE(registro.contains(senha) || registro.contains(base64) || registro.contains(QLatin1String("Authorization")));
        for (const QString &m : mensagens())
            EXPECT_FALSE(m.contains(senha) || m.contains(base64));
        semConfiguracao();
        FechamentoFixture::TearDown();
    }

    void semConfiguracao()
    {
        // Logs and resources are deleted before the API rows they belong to. The LIKE also catches
        // APIs created under another name that starts with the same prefix.
        planta.sql(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_LOG"));
        planta.sql(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API IN "
                                  "(SELECT ID_INTEGRACAO_API FROM KORVA_MAT.INTEGRACAO_API WHERE NOME LIKE 'VelmoranWebhooks%')"));
        planta.sql(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_API WHERE NOME LIKE 'VelmoranWebhooks%'"));
    }
    void configura(const QString &url, const QString &nome = QStringLiteral("VelmoranWebhooks"))
    {
        // Passes a URL ending in "/", a user with a leading blank and a password with a trailing
        // blank. The first test still expects the path "/expedicao" and an authorized request, so
        // these are trimmed before sending.
        semConfiguracao();
        // A trailing "/" and blanks around the credentials, as typed in the host's form.
        const QVariant api = valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_API (NOME, URL, USUARIO, SENHA) "
                                                  "VALUES ($1, $2, $3, $4) RETURNING ID_INTEGRACAO_API"),
                                   {nome, url + u'/', u' ' + usuario, senha + u' '});
        // Resource EXPEDICAO with procedure "expedicao" is what the first test expects as the
        // request path. recurso is kept to read its ULTIMA_MENSAGEM.
        recurso = valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
                                       "VALUES ($1, 'EXPEDICAO', 'expedicao') RETURNING ID_INTEGRACAO_RECURSO"), {api}).toDouble();
    }

    // A load ready for its closure: one order of a customer with a tax number, one item shipped,
    // a truck weighing, a carrier and a plate; no freight value.
    double carga()
    {
        // An emission time of 9:00 today; the expected document carries this as data_emissao.
        const double r = planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0)));
        pedido = planta.pedido(r, empresa);
        const double item = planta.item(pedido, 1);
        // Quantity 3 and weight 60.25 appear in the document as the item's quantidade and peso.
        valor(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE_EXPEDIDO = 3, QUANTIDADE_PESO = 60.25 "
                             "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        valor(QStringLiteral("UPDATE KORVA_FIN.CLIENTE SET CGC = '12.345.678/0001-90' WHERE CODIGO_CLIENTE = "
                             "(SELECT CODIGO_CLIENTE FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1)"), {pedido});
        valor(QStringLiteral("INSERT INTO KORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL) VALUES (77, 'Transp') "
                             "ON CONFLICT DO NOTHING"));
        // Tare 10000 and gross 24300.5 give the net 14300.5 (24300.5 − 10000). The document sends
        // the gross and net values.
        const QVariant pesagem = valor(QStringLiteral(
            "INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA, PESO_BRUTO, DATA_PESO_BRUTO, PESO_LIQUIDO) "
            "VALUES ($1, 'ABC1D23', 10000, 24300.5, localtimestamp, 14300.5) RETURNING ID_PESAGEM"), {empresa});
        // The plate is stored without a blank, and the departure timestamp set here is what the
        // document sends as data_encerramento.
        valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $2, SEQUENCIAL_TRANSPORTADORA = 77, "
                             "PLACA_VEICULO = 'ABC1D23', DATA_SAIDA = '2026-03-04 05:06:07' WHERE SEQUENCIAL_ROMANEIO = $1"),
              {r, pesagem});
        return r;
    }
    double codigoProduto() { return valor(QStringLiteral("SELECT CODIGO_PRODUTO FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $1"),
                                          {planta.produto()}).toDouble(); }
    double numeroPedido(double p) { return valor(QStringLiteral("SELECT NUMERO_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"),
                                                 {p}).toDouble(); }
    QVariant lacre(double r) { return valor(QStringLiteral("SELECT NUMERO_LACRE FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = $1"), {r}); }
    // The last log row of the load: situation and pending flag.
    QPair<QString, int> ultimoLog(double r)
    {
        // Both columns are joined with "|" so one query returns them. For example, "Integração
        // Concluida|0" splits into that text and 0. CHAVE holds the load number written with no
        // decimals.
        const QString s = valor(QStringLiteral("SELECT SITUACAO || '|' || RESOLVE_INTEGRACAO FROM KORVA_MAT.INTEGRACAO_LOG "
                                               "WHERE CHAVE = $1 ORDER BY ID_INTEGRACAO_LOG DESC LIMIT 1"),
                                {QString::number(r, 'f', 0)}).toString();
        return {s.section(u'|', 0, 0), s.section(u'|', 1).toInt()};
    }
    int logs(double r) { return valor(QStringLiteral("SELECT count(*) FROM KORVA_MAT.INTEGRACAO_LOG WHERE CHAVE = $1"),
                                      {QString::number(r, 'f', 0)}).toInt(); }
    int pendentes(const QString &situacao = {})
    {
        // An empty situacao counts every pending row; otherwise only rows in that situation are
        // counted.
        return valor(QStringLiteral("SELECT count(*) FROM KORVA_MAT.INTEGRACAO_PENDENTE WHERE $1 = '' OR SITUACAO = $1"),
                     {situacao}).toInt();
    }

    // The closure through the screens: the approver signs in, the header gets modality 9 and a
    // seal and is saved `gravacoes` times; a header the save left open is closed without saving.
    void fecha(loads::TF_ExpedicaoNovo &tela, double r, const QString &selo = QStringLiteral("LAC-1"), int gravacoes = 1,
               std::function<void(int)> antesDeGravar = {}, bool janelaDeErro = false)
    {
        // The list is refreshed so the load just created can be selected, and the approver signs
        // in before the header opens.
        tela.AtualizaRomaneio();
        selecionaRomaneio(tela, r);
        aprova();
        noCabecalho([&](loads::TF_CabecalhoRomaneioFechamento &f) {
            digita(f.dbEdtModalidade, QStringLiteral("9"));
            digita(f.dbEdtLacre, selo);
            // The loop stops as soon as a save closes the header. With gravacoes 2, the second
            // click happens only after the first save failed. antesDeGravar receives the attempt
            // index.
            for (int i = 0; i < gravacoes && f.isVisible(); ++i) {
                if (antesDeGravar)
                    antesDeGravar(i);
                f.B_Grava->click();
            }
            // A header still open means every save failed. Answering No to the unsaved-data prompt
            // discards the edits when the header closes.
            if (f.isVisible()) {
                op.answer(QMessageBox::No);   // "Dados alterados. Deseja gravar o registro?"
                f.close();
            }
        });
        // Queued before the click so the error window that appears during the closure is met by
        // this handler.
        if (janelaDeErro)
            op.onModal([](QWidget *w) {
                EXPECT_EQ(w->objectName(), QStringLiteral("F_Erro"));
                return 0;
            });
        tela.b_fechamentoClick();
    }
    void estorna(loads::TF_ExpedicaoNovo &tela, double r, bool limpaPesagem)
    {
        tela.AtualizaRomaneio();
        aprova();
        // The load is picked in the search grid by its number in the "Romaneio" column. The ASSERT
        // leaves only the lambda.
        op.onPesquisa([r](PesquisaDriver &d) {
            const int i = d.valores(QStringLiteral("Romaneio")).indexOf(QString::number(qlonglong(r)));
            ASSERT_GE(i, 0);
            d.escolhe(i);
            d.enterNaGrade();
        });
        // The answers are used in order: the first confirms the reversal, the second says whether
        // the weighing is cleared.
        op.answer(QMessageBox::Yes);
        op.answer(limpaPesagem ? QMessageBox::Yes : QMessageBox::No);
        tela.B_EstornarFechamentoClick();
    }

    static inline SimuladorWebhook *sim = nullptr;
    static inline QString usuario, senha;
    // vazio is set by one case's builder and read by that case's message lambda.
    double pedido = 0, recurso = 0, vazio = 0;
};

TEST_F(WebhookTest, ClosureAndReversalPostTheirDocumentOnceLastAndCommitOnOk)
{
    const double r = carga();
    auto tela = abreTela();
    fecha(*tela, r, QStringLiteral("LAC-GOLD"));
    EXPECT_EQ(mensagens(), QStringList());
    EXPECT_EQ(lacre(r).toString(), QStringLiteral("LAC-GOLD"));
    EXPECT_FALSE(transacaoAberta());

    QList<QJsonObject> reqs = sim->requisicoes();
    // Exactly one request: the closure posted its document once, not once per save step.
    ASSERT_EQ(reqs.size(), 1);
    const QJsonObject item{{QStringLiteral("codigo_produto"), codigoProduto()}, {QStringLiteral("quantidade"), 3},
                           {QStringLiteral("peso"), 60.25}};
    const QJsonObject ped{{QStringLiteral("numero_pedido"), numeroPedido(pedido)},
                          {QStringLiteral("cnpj"), QStringLiteral("12.345.678/0001-90")},
                          {QStringLiteral("itens"), QJsonArray{item}}};
    // The load number appears three times: as numero_romaneio, id_documento and id_integracao.
    // valor_frete is 0 because the load has no freight value.
    QJsonObject dados{{QStringLiteral("codigo_empresa"), empresa},
                      {QStringLiteral("numero_romaneio"), r},
                      {QStringLiteral("data_emissao"), hoje.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00")},
                      {QStringLiteral("data_encerramento"), QStringLiteral("2026-03-04 05:06:07")},
                      {QStringLiteral("numero_lacre"), QStringLiteral("LAC-GOLD")},
                      {QStringLiteral("peso_liquido"), 14300.5},
                      {QStringLiteral("peso_bruto"), 24300.5},
                      {QStringLiteral("placa"), QStringLiteral("ABC1D23")},
                      {QStringLiteral("valor_frete"), 0},
                      {QStringLiteral("codigo_transportadora"), 77},
                      {QStringLiteral("id_documento"), r},
                      {QStringLiteral("pedidos"), QJsonArray{ped}}};
    QJsonObject esperado{{QStringLiteral("documento"), QStringLiteral("Expedicao")}, {QStringLiteral("operacao"), QStringLiteral("insert")},
                         {QStringLiteral("id_integracao"), r}, {QStringLiteral("dados"), dados}};
    const QJsonObject &req = reqs.first();
    // The body is parsed and compared as an object, so key order and spacing do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(req.value(QLatin1String("corpo")).toString().toUtf8()).object(), esperado)
        << req.value(QLatin1String("corpo")).toString().toStdString();
    EXPECT_EQ(req.value(QLatin1String("metodo")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(req.value(QLatin1String("caminho")).toString(), QStringLiteral("/expedicao"));
    EXPECT_EQ(req.value(QLatin1String("protocolo")).toString(), QStringLiteral("HTTP/1.1"));
    EXPECT_TRUE(req.value(QLatin1String("autorizado")).toBool());
    const QJsonObject cab = req.value(QLatin1String("cabecalhos")).toObject();
    EXPECT_EQ(cab.value(QLatin1String("Content-Type")).toString(), QStringLiteral("application/json; charset=UTF-8"));
    EXPECT_EQ(cab.value(QLatin1String("User-Agent")).toString(), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(cab.value(QLatin1String("Accept")).toString(),
              QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    // The idempotency key must parse as a UUID. The reversal's key is later compared against it.
    const QString chaveI = cab.value(QLatin1String("Idempotency-Key")).toString();
    EXPECT_FALSE(QUuid::fromString(chaveI).isNull());
    EXPECT_EQ(ultimoLog(r), qMakePair(QStringLiteral("Integração Concluida"), 0));
    EXPECT_EQ(valor(QStringLiteral("SELECT IDENTIFICADOR FROM KORVA_MAT.INTEGRACAO_LOG WHERE CHAVE = $1"),
                    {QString::number(r, 'f', 0)}).toString(), QStringLiteral("INCLUSÃO"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ULTIMA_MENSAGEM FROM KORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = $1"),
                    {recurso}).toString(), QStringLiteral("Integração OK"));
    EXPECT_EQ(pendentes(), 0);

    // The reversal clears the gross weighing first: "delete" carries the weights 0 and the seal still set.
    op.calls.clear();
    estorna(*tela, r, true);
    EXPECT_EQ(mensagens(), QStringList());
    EXPECT_TRUE(lacre(r).isNull());
    reqs = sim->requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    // The reversal body is the closure body with both weights set to 0 and operation "delete". The
    // seal stays "LAC-GOLD" in the body although the database no longer holds it.
    dados.insert(QStringLiteral("peso_liquido"), 0);
    dados.insert(QStringLiteral("peso_bruto"), 0);
    esperado.insert(QStringLiteral("operacao"), QStringLiteral("delete"));
    esperado.insert(QStringLiteral("dados"), dados);
    EXPECT_EQ(QJsonDocument::fromJson(reqs.at(1).value(QLatin1String("corpo")).toString().toUtf8()).object(), esperado);
    // The simulator's recorded "chave" of the reversal differs from the closure's Idempotency-Key.
    EXPECT_NE(reqs.at(1).value(QLatin1String("chave")).toString(), chaveI);
    EXPECT_EQ(pendentes(), 0);
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(WebhookTest, WhatTheServiceAnswersDecidesTheSave)
{
    struct Caso {
        const char *comando;
        bool gravado;
        QString mensagem;   // after the prefix; empty: no message
        QString situacao;
        int pendente;
    };
    const QString foraDoPadrao = QStringLiteral("Atenção Json fora do padrão esperado pelo Velmoran ERP! Campos esperados: "
                                                "status e message, por favor verifique!");
    // How answers map to results: any 200 whose status is OK saves, even with "mensagem" in place
    // of "message". A 200 with status ERRO refuses and shows its message. A 200 lacking status and
    // message, or one that is not JSON, shows foraDoPadrao. The 403 cases are logged as Cliente
    // and the 500 cases as Servidor.
    const std::vector<Caso> casos = {
        {"aceita", true, {}, QStringLiteral("Integração Concluida"), 0},
        {"resposta 200 {\"status\": \"OK\", \"mensagem\": \"gravado\"}", true, {}, QStringLiteral("Integração Concluida"), 0},
        {"resposta 200 {\"status\": \"ERRO\", \"message\": \"Cliente bloqueado\"}", false, QStringLiteral("Cliente bloqueado"),
         QStringLiteral("Integração Pendente (Cliente)"), 1},
        {"resposta 200 {\"resultado\": 1}", false, foraDoPadrao, QStringLiteral("Integração Pendente (Cliente)"), 1},
        {"resposta 200 OK", false, foraDoPadrao, QStringLiteral("Integração Pendente (Cliente)"), 1},
        {"resposta 403", false, QStringLiteral("{\"errorCode\":\"403\",\"message\":\"403 : Permissão negada\",\"status\":\"Erro\"}"),
         QStringLiteral("Integração Pendente (Cliente)"), 1},
        {"resposta 500 {\"erro\": \"banco fora\"}", false, QStringLiteral("{\"erro\": \"banco fora\"}"),
         QStringLiteral("Integração Pendente (Servidor)"), 1},
        {"resposta 500 OK", false, QStringLiteral("{\"errorCode\":\"500\",\"message\":\"500 : OK\",\"status\":\"Erro\"}"),
         QStringLiteral("Integração Pendente (Servidor)"), 1},
        {"recusa 20", false, {}, QStringLiteral("Conexão Recusada (Servidor não está online)"), 1},
    };
    auto tela = abreTela();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.comando);
        // Each case first restores accepting mode, so a previous case's command does not stay in
        // force.
        sim->comando(QStringLiteral("aceita"));
        sim->comando(QString::fromUtf8(c.comando));
        op.calls.clear();
        // A new load per case on the same screen, so each case's log count is its own.
        const double r = carga();
        fecha(*tela, r);
        EXPECT_EQ(!lacre(r).isNull(), c.gravado);
        const QStringList m = mensagens();
        if (c.gravado) {
            EXPECT_EQ(m, QStringList());
        } else {
            ASSERT_EQ(m.size(), 1);
            EXPECT_TRUE(m.first().startsWith(prefixo)) << m.first().toStdString();
            if (!c.mensagem.isEmpty()) {
                EXPECT_EQ(m.first().mid(prefixo.size()), c.mensagem);
            }
        }
        EXPECT_EQ(ultimoLog(r), qMakePair(c.situacao, c.pendente));
        EXPECT_EQ(logs(r), 1);   // one row per attempt
        EXPECT_EQ(pendentes(), 0);   // refused or accepted and committed: nothing left to compensate
        EXPECT_FALSE(transacaoAberta());
    }
    sim->comando(QStringLiteral("recusa 0"));
}

TEST_F(WebhookTest, DocumentsThatCannotBeBuiltStopTheSaveBeforeAnythingIsSent)
{
    auto tela = abreTela();
    struct Caso {
        std::function<double()> monta;
        std::function<QString(double)> texto;
    };
    // The first case builds a load with no orders. The second builds a full load plus an extra
    // order without items. monta runs before texto, because the second message needs the vazio it
    // sets.
    const std::vector<Caso> casos = {
        {[&] { return planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0))); },
         [](double r) { return QStringLiteral("Romaneio %1 não existe pedidos.").arg(qlonglong(r)); }},
        {[&] {
             const double r = carga();
             vazio = planta.pedido(r, empresa);
             return r;
         },
         [&](double) { return QStringLiteral("O Pedido Número %1 não existe Itens, Processo parou.").arg(qlonglong(numeroPedido(vazio))); }},
    };
    for (const Caso &c : casos) {
        op.calls.clear();
        const double r = c.monta();
        fecha(*tela, r);
        EXPECT_EQ(mensagens(), QStringList{prefixo + c.texto(r)});
        EXPECT_TRUE(lacre(r).isNull());
        // No log row: the document failed before anything was sent.
        EXPECT_EQ(logs(r), 0);
    }
    // An address without TLS would carry the credentials in clear: refused before anything goes.
    configura(QStringLiteral("http://") + sim->https);
    op.calls.clear();
    const double claro = carga();
    fecha(*tela, claro);
    EXPECT_EQ(mensagens(), QStringList{prefixo + QStringLiteral("{\"errorCode\":\"404\",\"message\":\"URL API deve usar https: "
                                                                "http://%1\",\"status\":\"Erro\"}").arg(sim->https)});
    EXPECT_TRUE(lacre(claro).isNull());
    EXPECT_TRUE(sim->requisicoes().isEmpty());
    configura(sim->url());
    // A cancelled order without items is posted with none.
    op.calls.clear();
    const double r = carga();
    // An extra order in status "C" has no items, yet it does not stop the save. One request is
    // still sent.
    planta.pedido(r, empresa, QStringLiteral("C"));
    fecha(*tela, r);
    EXPECT_EQ(mensagens(), QStringList());
    EXPECT_FALSE(lacre(r).isNull());
    EXPECT_EQ(sim->requisicoes().size(), 1);
    EXPECT_EQ(pendentes(), 0);
}

TEST_F(WebhookTest, AHangingReceiverFailsAtTheTimeOutWhileTheScreenPaintsAndARetryKeepsTheKey)
{
    const double r = carga();
    auto tela = abreTela();
    sim->comando(QStringLiteral("trava"));
    bool janelaVista = false;
    // Two save attempts. Attempt 0 waits out the time-out, and attempt 1 checks the state left
    // between attempts before letting the receiver answer.
    fecha(*tela, r, QStringLiteral("LAC-T"), 2, [&](int tentativa) {
        if (tentativa == 0) {
            // The wait runs the event loop: a timer fires and finds the modal progress window.
            QTimer::singleShot(300, [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("F_EsperaWebhook") && w->isVisible() && w->isModal())
                        janelaVista = true;
            });
            return;
        }
        // Retried at once, the receiver back.
        EXPECT_TRUE(lacre(r).isNull());
        EXPECT_EQ(pendentes(QStringLiteral("E")), 1);
        EXPECT_EQ(ultimoLog(r), qMakePair(QStringLiteral("Integração Pendente (Cliente)"), 1));   // logged as 404
        sim->comando(QStringLiteral("aceita"));
    });
    EXPECT_TRUE(janelaVista);
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens().first().startsWith(prefixo + QStringLiteral("{\"errorCode\":\"404\",\"message\":\"Tempo limite")));
    EXPECT_EQ(lacre(r).toString(), QStringLiteral("LAC-T"));
    const QList<QJsonObject> reqs = sim->requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    // The retry after the time-out reuses the first request's key.
    EXPECT_EQ(reqs.at(0).value(QLatin1String("chave")), reqs.at(1).value(QLatin1String("chave")));
    EXPECT_EQ(sim->contagem(), 1);
    EXPECT_EQ(pendentes(), 0);

    // Once a compensation went for a timed-out post, the next attempt uses a new key.
    op.calls.clear();
    sim->comando(QStringLiteral("limpa"));
    const double outro = carga();
    // The second load's first post hangs and times out. The compensation then sends a delete, and
    // the retry that follows must use a key of its own.
    sim->comando(QStringLiteral("trava"));
    fecha(*tela, outro, QStringLiteral("LAC-U"));
    sim->comando(QStringLiteral("aceita"));
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 0), 1);
    fecha(*tela, outro, QStringLiteral("LAC-U"));
    const QList<QJsonObject> depois = sim->requisicoes();
    ASSERT_EQ(depois.size(), 3);
    const QJsonObject compensacao = QJsonDocument::fromJson(depois.at(1).value(QLatin1String("corpo")).toString().toUtf8()).object();
    EXPECT_EQ(compensacao.value(QLatin1String("operacao")).toString(), QStringLiteral("delete"));
    QSet<QString> chaves;
    for (const QJsonObject &q : depois)
        chaves.insert(q.value(QLatin1String("chave")).toString());
    // Three distinct keys: the timed-out post, the compensating delete and the new post.
    EXPECT_EQ(chaves.size(), 3);
    EXPECT_EQ(lacre(outro).toString(), QStringLiteral("LAC-U"));
    EXPECT_EQ(pendentes(), 0);
}

TEST_F(WebhookTest, ACommitFailingAfterAnAcceptedPostIsCompensatedOnceEvenAfterAnOutage)
{
    // The load's row refuses the seal only when the transaction commits (a deferred check).
    planta.sql(QStringLiteral(
        "CREATE OR REPLACE FUNCTION PUBLIC.TESTE_FALHA_COMMIT() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'falha no commit'; END $$"));
    planta.sql(QStringLiteral("DROP TRIGGER IF EXISTS TESTE_FALHA_COMMIT ON KORVA_VEN.ROMANEIO"));
    // A deferred constraint trigger runs only at commit, and only for the seal "FALHA-COMMIT". The
    // post is accepted first and the commit fails after it.
    planta.sql(QStringLiteral("CREATE CONSTRAINT TRIGGER TESTE_FALHA_COMMIT AFTER UPDATE ON KORVA_VEN.ROMANEIO "
                              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.NUMERO_LACRE = 'FALHA-COMMIT') "
                              "EXECUTE FUNCTION PUBLIC.TESTE_FALHA_COMMIT()"));
    // The guard drops the trigger even when an ASSERT ends the test early.
    const auto semGatilho = qScopeGuard([&] { planta.sql(QStringLiteral("DROP TRIGGER TESTE_FALHA_COMMIT ON KORVA_VEN.ROMANEIO")); });
    const double r = carga();
    auto tela = abreTela();
    fecha(*tela, r, QStringLiteral("FALHA-COMMIT"), 1, {}, true);   // the commit's error reaches the error window
    EXPECT_TRUE(lacre(r).isNull());
    // The failed commit leaves one pending row in situation "A" for the accepted post.
    EXPECT_EQ(pendentes(QStringLiteral("A")), 1);
    ASSERT_EQ(sim->requisicoes().size(), 1);

    // The receiver is down: the attempt is logged and waits.
    sim->comando(QStringLiteral("recusa 30"));
    // With the receiver refusing, the compensation fails. The row moves to "C" with one attempt
    // and its error recorded.
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 3600), 0);
    EXPECT_EQ(pendentes(QStringLiteral("C")), 1);
    const QList<integracao::Pendencia> lista = integracao::CompensacoesPendentes(host::Database1());
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().idIntegracao, r);
    EXPECT_EQ(lista.first().tentativas, 1);
    EXPECT_TRUE(lista.first().ultimoErro.contains(QStringLiteral("Conexão recusada"))) << lista.first().ultimoErro.toStdString();
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 3600), 0);   // not due yet
    sim->comando(QStringLiteral("recusa 0"));
    // Moving the next attempt to now makes the row due again.
    valor(QStringLiteral("UPDATE KORVA_MAT.INTEGRACAO_PENDENTE SET PROXIMA_TENTATIVA = localtimestamp"));
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 3600), 1);
    // Once compensated, the row is gone and a further call finds nothing.
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 0), 0);
    const QList<QJsonObject> reqs = sim->requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(reqs.at(1).value(QLatin1String("corpo")).toString().toUtf8()).object()
                  .value(QLatin1String("operacao")).toString(), QStringLiteral("delete"));
    EXPECT_NE(reqs.at(0).value(QLatin1String("chave")), reqs.at(1).value(QLatin1String("chave")));
    EXPECT_EQ(pendentes(), 0);
    // Every attempt logged: the post, the refused compensation, the accepted one.
    EXPECT_EQ(logs(r), 3);
    EXPECT_EQ(ultimoLog(r), qMakePair(QStringLiteral("Integração Concluida"), 0));
}

TEST_F(WebhookTest, ASaveHeldBetweenItsPostAndItsCommitIsNeverCompensated)
{
    const double r = carga();
    // The seal is written directly because this test posts without the screens.
    valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = 'L-H' WHERE SEQUENCIAL_ROMANEIO = $1"), {r});
    {
        db::Transaction t(host::Database1());
        // A post prepared and sent inside an open transaction of the same connection, as a
        // screen's save would do.
        integracao::PostExpedicao post(host::Database1(), r, QStringLiteral("I"));
        ASSERT_TRUE(post.prepara());
        ASSERT_EQ(post.envia(nullptr), QStringLiteral("OK"));
        // Another session's sender finds the row, but not free.
        EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 0), 0);
        EXPECT_EQ(sim->requisicoes().size(), 1);
        t.commit();
    }
    // After the commit the post is released, leaving no row to compensate and no further request.
    integracao::LiberaPostagens(host::Database1());
    EXPECT_EQ(pendentes(), 0);
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 0), 0);
    EXPECT_EQ(sim->requisicoes().size(), 1);
}

TEST_F(WebhookTest, APostWhoseOwnerDiedAfterTheRequestIsCompensatedByTheNextSender)
{
    const double r = carga();
    valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = 'L-K' WHERE SEQUENCIAL_ROMANEIO = $1"), {r});
    // Another dock's program: its own session posts inside its save and ends before the commit.
    {
        db::Connection outra;
        outra.attach(test::TestDatabase::instance().connect(test::usuarioSupervisor(), test::senhaSupervisor()));
        // Locals are destroyed in reverse order, so the transaction object goes before this guard
        // closes and finishes the other connection.
        const auto fim = qScopeGuard([&] {
            PGconn *h = outra.handleIfConnected();
            outra.close();
            PQfinish(h);
        });
        db::Transaction t(outra);
        integracao::PostExpedicao post(outra, r, QStringLiteral("I"));
        ASSERT_TRUE(post.prepara());
        ASSERT_EQ(post.envia(nullptr), QStringLiteral("OK"));
        EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 0), 0);   // alive: left alone
    }
    // Gone without committing: the service holds what the database does not.
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 3600), 1);
    const QList<QJsonObject> reqs = sim->requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(reqs.at(1).value(QLatin1String("corpo")).toString().toUtf8()).object()
                  .value(QLatin1String("operacao")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(pendentes(), 0);
}

TEST_F(WebhookTest, AClosureTheOutsideErpUndoesIsDeletedAtTheService)
{
    // A second integration on the load's shipping resource, pointing at an address the test
    // expects nothing to answer. With it present, the save does not keep the seal after the
    // webhook accepted it, and a row in "C" is left.
    const QVariant api = valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_API (NOME, URL) VALUES "
                                              "('Protheus', 'https://127.0.0.1:1') RETURNING ID_INTEGRACAO_API"));
    valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
                         "VALUES ($1, 'ROMANEIOEXPEDICAO', 'PUBLIC.TESTE_ERP_AUSENTE')"), {api});
    // Removes the second integration even when an ASSERT ends the test early.
    const auto semErp = qScopeGuard([&] {
        valor(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = $1"), {api});
        valor(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = $1"), {api});
    });
    const double r = carga();
    auto tela = abreTela();
    fecha(*tela, r, QStringLiteral("LAC-ERP"));
    EXPECT_TRUE(lacre(r).isNull());
    EXPECT_EQ(pendentes(QStringLiteral("C")), 1);
    // While the receiver is down, the line under the list names the load, its attempts and the error.
    sim->comando(QStringLiteral("recusa 30"));
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 3600), 0);
    auto *linha = tela->findChild<QLabel *>(QStringLiteral("lblCompensacoes"));
    ASSERT_NE(linha, nullptr);
    tela->AtualizaRomaneio();
    EXPECT_FALSE(linha->isHidden());
    // The line under the list names the load and its single attempt. It appears only after
    // AtualizaRomaneio refreshes the screen.
    EXPECT_TRUE(linha->text().startsWith(QStringLiteral("WebHooks a compensar: romaneio %1 (1 tentativa(s): ").arg(qlonglong(r))))
        << linha->text().toStdString();
    EXPECT_TRUE(linha->text().contains(QStringLiteral("Conexão recusada")));
    sim->comando(QStringLiteral("recusa 0"));
    valor(QStringLiteral("UPDATE KORVA_MAT.INTEGRACAO_PENDENTE SET PROXIMA_TENTATIVA = localtimestamp"));
    EXPECT_EQ(integracao::CompensaPendentes(host::Database1(), 3600), 1);
    tela->AtualizaRomaneio();
    // With nothing left to compensate, the refresh hides the line again.
    EXPECT_TRUE(linha->isHidden());
    const QList<QJsonObject> reqs = sim->requisicoes();
    ASSERT_EQ(reqs.size(), 2);
    const QJsonObject d = QJsonDocument::fromJson(reqs.at(1).value(QLatin1String("corpo")).toString().toUtf8()).object();
    EXPECT_EQ(d.value(QLatin1String("operacao")).toString(), QStringLiteral("delete"));
    // The compensating delete still carries the seal the failed save tried to set.
    EXPECT_EQ(d.value(QLatin1String("dados")).toObject().value(QLatin1String("numero_lacre")).toString(), QStringLiteral("LAC-ERP"));
    EXPECT_EQ(pendentes(), 0);
}

// Certificates the dock must not trust: refused before any byte of the body, logged with the reason.
TEST_F(WebhookTest, BadCertificatesAreRefusedUntilTrusted)
{
    // The certificate name the simulator serves, and the reason expected both in the log row and
    // in the message.
    struct Caso {
        const char *certificado;
        const char *motivo;   // in the log and the message
    };
    const std::vector<Caso> casos = {{"vencido", "certificado vencido"}, {"outro-host", "emitido para outro nome"},
                                     {"estranho", "emissor não confiável"}};
    auto tela = abreTela();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.certificado);
        // A simulator of its own per certificate; configura points the API at it.
        SimuladorWebhook ruim(QString::fromLatin1(c.certificado), usuario, senha);
        configura(ruim.url());
        op.calls.clear();
        const double r = carga();
        fecha(*tela, r);
        ASSERT_EQ(mensagens().size(), 1);
        EXPECT_TRUE(mensagens().first().contains(QLatin1String("certificado"))) << mensagens().first().toStdString();
        EXPECT_TRUE(mensagens().first().contains(QString::fromUtf8(c.motivo), Qt::CaseInsensitive)) << mensagens().first().toStdString();
        EXPECT_TRUE(lacre(r).isNull());
        EXPECT_TRUE(ruim.requisicoes().isEmpty());
        // At least one failed handshake and no recorded request show the refusal came before any
        // body was sent.
        EXPECT_GE(ruim.falhasTls(), 1);
        EXPECT_TRUE(valor(QStringLiteral("SELECT MENSAGEM_RETORNO FROM KORVA_MAT.INTEGRACAO_LOG WHERE CHAVE = $1"),
                          {QString::number(r, 'f', 0)}).toString().contains(QString::fromUtf8(c.motivo), Qt::CaseInsensitive));
        EXPECT_EQ(pendentes(), 0);
    }
    // The unknown CA, once named in KORVA_TLS_CA (with the demo's), is trusted.
    QTemporaryDir dir;
    // The bundle joins the test CA with the otherwise unknown one, so the shared simulator stays
    // trusted as well.
    QFile pacote(dir.path() + QStringLiteral("/cas.pem"));
    ASSERT_TRUE(pacote.open(QIODevice::WriteOnly));
    for (const char *ca : {"/ca.crt", "/estranho-ca.crt"}) {
        QFile f(test::pastaCertificados() + QLatin1String(ca));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pacote.write(f.readAll());
    }
    pacote.close();
    const QByteArray antes = qgetenv("KORVA_TLS_CA");
    qputenv("KORVA_TLS_CA", pacote.fileName().toUtf8());
    // The guard puts back the previous KORVA_TLS_CA value, so later tests see the plain test CA
    // again.
    const auto volta = qScopeGuard([&] { qputenv("KORVA_TLS_CA", antes); });
    SimuladorWebhook estranho(QStringLiteral("estranho"), usuario, senha);
    configura(estranho.url());
    op.calls.clear();
    const double r = carga();
    fecha(*tela, r);
    EXPECT_EQ(mensagens(), QStringList());
    EXPECT_FALSE(lacre(r).isNull());
    EXPECT_EQ(estranho.requisicoes().size(), 1);
}

} // namespace

// A read that would overload the truck: the weighing it needs, the capacity dialog, the release
// it may lead to, and the release kept whatever becomes of the read's weighing.
#include "LeituraFixture.h"

#include "db/Query.h"
#include "db/Transaction.h"
#include "host/DataModule.h"
#include "loads/LiberacaoCarga.h"
#include "loads/TF_ExpedicaoNovoJustificativaLiberacaoCarga.h"
#include "loads/TF_Verifica_Senha.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

const QString supervisor = QStringLiteral("libl_t_supervisor");
const QString operador = QStringLiteral("libl_t_operador");

class LiberacaoLeituraTest : public korva::test::LeituraFixture {
protected:
    void SetUp() override
    {
        LeituraFixture::SetUp();
        auto &tdb = korva::test::TestDatabase::instance();
        senhaSupervisor = tdb.ensureUser(supervisor);
        senhaOperador = tdb.ensureUser(operador);
        planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_LIBERAR_CARGA_EXP) "
                                  "VALUES ($1, 'Supervisor', $3, 1), ($2, 'Operador', $4, 0) ON CONFLICT DO NOTHING"),
                   {planta.proximo(), planta.proximo(), supervisor, operador});
        // A light truck: 30 kg, 10% tolerance (33 kg).
        planta.sql(QStringLiteral("INSERT INTO KORVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, CAPACIDADE_CARGA) "
                                  "VALUES ($1, 'Leve', 'XYZ-1L11', 30)"), {planta.proximo()});
        pesagem = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA) "
                                            "VALUES ($1, 'xyz 1l11', 3000) RETURNING ID_PESAGEM"), {empresa});
        modelo = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM) "
                                  "VALUES ($1, 'Divergência', 'Placa <placa_veiculo>, carregado <PESO_ROMANEIO>')"), {modelo});
        planta.sql(QStringLiteral("UPDATE KORVA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = 'doca@teste.example' "
                                  "WHERE ID_PROCESSO_NOTIFICACAO = 5"));
        parametros.insert(QStringLiteral("PERCENTUAL_TOLERANCIA_CARGA"), 10);
        parametros.insert(QStringLiteral("ID_AUTO_TEXTO_EXPED_LOGISTICA"), modelo);
        parametros.insert(QStringLiteral("EMAIL_DEST_EXPED_LOGISTICA"), QStringLiteral("logistica@teste.example"));
    }

    // A load of its own with an order of the fixture's product, its weighing and its master; the
    // screen reads into it from now on.
    double carga(const QVariant &idPesagem, double mestre = 0)
    {
        romaneio = planta.romaneio(empresa, hoje);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $2, SEQUENCIAL_ROMANEIO_MESTRE = $3 "
                                  "WHERE SEQUENCIAL_ROMANEIO = $1"),
                   {romaneio, idPesagem, mestre == 0 ? QVariant() : QVariant(mestre)});
        pedido = planta.pedido(romaneio, empresa);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido});
        item = planta.itemDe(pedido, produto, 1000);
        return romaneio;
    }

    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreTelaCapacidade()
    {
        loads::ContextoExpedicao c = contexto();
        c.utilizaValidacaoCapacidadeCarga = true;
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        return tela;
    }

    // The password dialog signed as `usuario` (empty: left with Esc), then the justification.
    void libera(const QString &usuario, const QString &senha, const QString &motivo = {})
    {
        op.onModal([usuario, senha](QWidget *janela) {
            auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(janela);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            if (!usuario.isEmpty()) {
                dlg->Usuario->setText(usuario);
                dlg->Senha->setFocus();
                QTest::keyClicks(dlg->Senha, senha);
                QTest::keyClick(dlg->Senha, Qt::Key_Return);
            } else {
                QTest::keyClick(dlg->Senha, Qt::Key_Escape);
            }
            return 0;
        });
        if (motivo.isEmpty())
            return;
        op.onModal([motivo](QWidget *janela) {
            auto *f = qobject_cast<loads::TF_ExpedicaoNovoJustificativaLiberacaoCarga *>(janela);
            EXPECT_NE(f, nullptr);
            if (!f)
                return 0;
            f->dbmMotivo->setFocus();
            f->dbmMotivo->insertPlainText(motivo);
            f->B_Confirmar->click();
            return 0;
        });
    }

    int liberacoes(double mestre)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP WHERE SEQUENCIAL_ROMANEIO = $1"),
                          {mestre}).toInt();
    }
    QString notificacao(double r)
    {
        return planta.sql(QStringLiteral("SELECT MENSAGEM FROM KORVA.NOTIFICACAO WHERE CHAVE = $1"),
                          {QString::number(r, 'f', 0)}).toString();
    }
    std::vector<ScriptedOperator::Call> mensagens() const { return op.callsOf(ScriptedOperator::Kind::MensagemExpedicao); }

    QVariant pesagem;
    int modelo = 0;
    QString senhaSupervisor, senhaOperador;
};

// A 20 kg box on a 30 kg truck already carrying 20 kg (33 kg with the tolerance): the read stops
// at the capacity dialog unless the family is released, or released now.
TEST_F(LiberacaoLeituraTest, OverCapacityReadGoesOnOnlyWithARelease)
{
    const QString pesagemAusente = QStringLiteral("ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor verifique.");
    const QString capacidade = QStringLiteral("OpcaoCargaMaxima");
    double liberado = 0;   // the master released by the case that releases
    struct Caso {
        const char *nome;
        std::function<double()> prepara;   // the load read into and its family; returns the master
        int opcao;                          // the capacity dialog's answer; -1 not shown
        std::function<void()> operador;     // what the operator does after "Liberar carga"
        QString mensagem;                   // the first message of the read
        QStringList avisos;                 // standard message boxes
        int links, liberacoes;
    };
    // a family whose master already carries a 20 kg box
    const auto familia = [this](bool filhoComPesagem) {
        return [this, filhoComPesagem] {
            const double mestre = carga(pesagem);
            planta.caixa(item);
            carga(filhoComPesagem ? pesagem : QVariant(), mestre);
            return mestre;
        };
    };
    const Caso casos[] = {
        {"no weighing", [this] { return carga(QVariant()); }, -1, {}, pesagemAusente, {}, 0, 0},
        {"Voltar", familia(true), 0, {}, capacidade, {}, 0, 0},
        {"password left", familia(true), 3, [this] { libera({}, {}); }, capacidade, {}, 0, 0},
        {"no right", familia(false), 3, [this] { libera(operador, senhaOperador); }, capacidade,
         {loads::textoSemPermissao(operador.toUpper())}, 0, 0},
        {"released", familia(false), 3, [this] { libera(supervisor, senhaSupervisor, QStringLiteral("Caminhão extra do dia")); },
         capacidade, {}, 1, 1},
        {"child of the released master", [&] { carga(QVariant(), liberado); return liberado; }, -1, {}, {}, {}, 1, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const double mestre = c.prepara();
        const int antes = liberacoes(mestre);
        const QString numero = caixa(20);
        op.calls.clear();
        auto tela = abreTelaCapacidade();
        if (c.opcao >= 0)
            op.answerOption(c.opcao);
        if (c.operador)
            c.operador();
        le(*tela, numero);
        const auto m = mensagens();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(m.empty()) << m.front().text.toStdString();
        } else {
            ASSERT_FALSE(m.empty());
            EXPECT_EQ(m[0].title == capacidade ? m[0].title : m[0].text, c.mensagem);
        }
        QStringList avisos;
        for (const auto &a : op.callsOf(ScriptedOperator::Kind::Message))
            avisos << a.text;
        EXPECT_EQ(avisos, c.avisos);
        EXPECT_TRUE(op.modalActions.empty());
        op.modalActions.clear();
        op.optionAnswers.clear();
        EXPECT_EQ(links(numero), c.links);
        EXPECT_EQ(tela->state().gravou, c.links == 1);
        EXPECT_EQ(liberacoes(mestre) - antes, c.liberacoes);
        if (c.liberacoes == 1) {
            liberado = mestre;
            // the family's figures as the dialog saw them: the master's box and the child's none
            EXPECT_EQ(notificacao(romaneio), QStringLiteral("Placa XYZ-1L11, carregado 20"));
            EXPECT_EQ(planta.sql(QStringLiteral("SELECT ID_PESAGEM FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP "
                                                "WHERE SEQUENCIAL_ROMANEIO = $1"), {mestre}),
                      pesagem);
        }
    }
}

// The detail screen's capacity box counts the whole family against the master's weighing: a
// child without a weighing of its own shows the master's truck and every box of the family.
TEST_F(LiberacaoLeituraTest, DetailScreenShowsTheFamilysFigures)
{
    const double mestre = carga(pesagem);
    planta.caixa(item);
    carga(QVariant(), mestre);
    planta.caixa(item);
    planta.caixa(item);
    auto tela = abreTelaCapacidade();
    const db::Query &v = tela->state().Q_DadosVeiculo;
    ASSERT_EQ(v.rowCount(), 1);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(v, QStringLiteral("CARREGADO_CARGA")).toDouble(), 60);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(v, QStringLiteral("RESTANTE_CARGA")).toDouble(), -30);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(v, QStringLiteral("SEQUENCIAL_ROMANEIO")).toDouble(), mestre);
    EXPECT_EQ(tela->GB_Veiculo->title(), QStringLiteral("Placa XYZ-1L11"));
}

// Inside a weighing that has already read a box into the master (its transaction holds the load's
// row), the release is written on a session of its own: it does not wait for the weighing and
// stays when the weighing is given up.
TEST_F(LiberacaoLeituraTest, ReleaseInsideAWeighingStaysWhenTheWeighingIsGivenUp)
{
    const double mestre = carga(pesagem);
    const QString primeira = caixa(20), segunda = caixa(20);
    auto tela = abreTelaCapacidade();
    {
        db::Transaction pesagemAberta(host::Database1());
        le(*tela, primeira);
        ASSERT_TRUE(op.calls.empty()) << op.calls.front().text.toStdString();
        op.answerOption(3);
        libera(supervisor, senhaSupervisor, QStringLiteral("Pesagem acima do previsto"));
        le(*tela, segunda);
        EXPECT_TRUE(tela->state().gravou);
        EXPECT_TRUE(host::Database1().inTransaction());
        pesagemAberta.rollback();
    }
    EXPECT_EQ(links(primeira) + links(segunda), 0);
    EXPECT_EQ(liberacoes(mestre), 1);
    EXPECT_EQ(notificacao(mestre), QStringLiteral("Placa XYZ-1L11, carregado 20"));
}

} // namespace

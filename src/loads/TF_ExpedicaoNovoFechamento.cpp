// The load list's closing actions: closing and re-opening a load's shipping, the billing closure
// and its reversal. What they decide and write lives in EncerramentoRomaneio, FechamentoFaturamento
// and ValidacaoRomaneio; here is only the dialogue with the operator.
#include "TF_ExpedicaoNovo.h"

#include "CabecalhoRomaneio.h"
#include "EncerramentoRomaneio.h"
#include "FechamentoFaturamento.h"
#include "TF_Login_Aprovacao.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "forms/Abort.h"
#include "forms/Operator.h"
#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "host/DataModule.h"
#include "host/U_KORVA.h"
#include "integracao/Expedicao.h"
#include "integracao/JanelaEspera.h"
#include "integracao/Pendencias.h"
#include "integracao/Compensador.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <memory>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace korva::loads {

using forms::Operator;
using host::Database1;

namespace {

const QString titulo = QStringLiteral("Expedição");

void mensagem(Operator::Icon icone, const QString &texto)
{
    Operator::current().message(icone, titulo, texto);
}

bool confirma(const QString &texto, QMessageBox::StandardButtons botoes, QMessageBox::StandardButton sim)
{
    return Operator::current().question(titulo, texto, botoes, sim) == sim;
}

} // namespace

namespace {

[[noreturn]] void falhaWebhook(const QString &resultado)
{
    mensagem(Operator::Icon::Critical, QStringLiteral("Erro ao comunicar com o WebHooks \r") + resultado);
    throw forms::Abort();
}

// After the unit of work that posted ended, committed or not: the posts' locks go, and what the
// service holds that the database does not is compensated by the sender.
struct FimPostagens {
    ~FimPostagens()
    {
        try {
            integracao::LiberaPostagens(Database1());
        } catch (...) {
        }
        integracao::AgendaRodadaCompensacao();
    }
};

} // namespace

void TF_ExpedicaoNovo::EnviaWebhookExpedicao(double romaneio, const QString &operacao)
{
    if (!host::PossuiRecursoIntegracao(integracao::kApiWebhooks, integracao::kRecursoExpedicao))
        return;
    integracao::JanelaEspera janela(this);
    const QString resultado = integracao::Post_Expedicao(Database1(), QString::number(romaneio, 'f', 0), operacao,
                                                         QStringLiteral("N"), &janela);
    if (resultado != QLatin1String("OK"))
        falhaWebhook(resultado);
}

void TF_ExpedicaoNovo::escondeRomaneioAtual()
{
    const int linha = DBGrid1->currentIndex().row();
    if (linha < 0)
        return;
    DBGrid1->setRowHidden(linha, true);
    // The next load still shown becomes the current one (the one before at the end of the list).
    const int coluna = DBGrid1->currentIndex().column();
    for (int passo : {1, -1}) {
        for (int r = linha + passo; r >= 0 && r < Q_Romaneio.rowCount(); r += passo) {
            if (!DBGrid1->isRowHidden(r)) {
                DBGrid1->setCurrentIndex(Q_Romaneio.index(r, qMax(coluna, 0)));
                return;
            }
        }
    }
    DBGrid1->selectionModel()->clearCurrentIndex();
}

void TF_ExpedicaoNovo::B_EncerrarRomaneioClick()
{
    if (!B_EncerrarRomaneio->isEnabled())
        return;
    if (DireitoFuncionario(Database1(), QStringLiteral("PERMITE_ENCERRAR_ROMANEIO_EXP")) != 1) {
        mensagem(Operator::Icon::Critical, QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O usuário (%1) não possui permissão para "
                                                          "esta operação. Por favor verifique.").arg(host::UsuarioBanco()));
        return;
    }
    QModelIndexList selecionadas = DBGrid1->selectionModel()->selectedRows();
    if (selecionadas.isEmpty()) {
        mensagem(Operator::Icon::Information, QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !"));
        DBGrid1->setFocus();
        return;
    }
    if (B_EncerrarRomaneio->text() == QLatin1String("Desfazer Encerramento")) {
        if (!confirma(QStringLiteral("Confirma a ação Desfazer Encerramento do(s) Romaneio(s) selecionado(s)?"),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok))
            return;
        // Only the current load is re-opened, whatever else is selected.
        DesfazEncerramento(Database1(), sequencialRomaneioAtual());
        ReabreRomaneio();
        return;
    }
    if (!confirma(QStringLiteral("Confirma Encerramento do(s) Romaneio(s) selecionado(s)?"), QMessageBox::Ok | QMessageBox::Cancel,
                  QMessageBox::Ok))
        return;
    std::sort(selecionadas.begin(), selecionadas.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<RomaneioSelecionado> romaneios;
    for (const QModelIndex &i : selecionadas)
        romaneios.append({db::nz(Q_Romaneio.value(i.row(), QStringLiteral("SEQUENCIAL_ROMANEIO"))),
                          Q_Romaneio.value(i.row(), QStringLiteral("LOCAL_EXPEDICAO")).toString()});
    const ResultadoEncerramento resultado = EncerraExpedicao(Database1(), romaneios);
    // Back to the first row and the list read again; then the first failure, if any, is shown.
    if (Q_Romaneio.rowCount() > 0)
        DBGrid1->setCurrentIndex(Q_Romaneio.index(0, qMax(DBGrid1->currentIndex().column(), 0)));
    ReabreRomaneio();
    if (resultado.primeiroErro)
        std::rethrow_exception(resultado.primeiroErro);
}

void TF_ExpedicaoNovo::b_fechamentoClick()
{
    const QVariantMap atual = romaneioAtual();
    if (atual.isEmpty())
        return;
    const double romaneio = db::nz(atual.value(QStringLiteral("SEQUENCIAL_ROMANEIO")));

    // 1. Every order's shipping closed.
    const QString pedido = PedidoNaoEncerrado(Database1(), romaneio);
    if (!pedido.isEmpty()) {
        mensagem(Operator::Icon::Warning, QStringLiteral("Atenção! Operação não permitida!\rA Expedição do pedido %1 não foi "
                                                         "encerrada!").arg(pedido));
        return;
    }
    // 2. An approver signs in.
    TF_Login_Aprovacao aprovacao(this);
    Operator::current().execModal(&aprovacao);
    if (!aprovacao.Conectou)
        return;

    // 3. The header, read fresh; its save is one unit of work with the webhook.
    db::DataSet cabecalho(Database1());
    AbreRomaneioCabecalho(cabecalho, romaneio);
    if (!cabecalho.isEmpty()) {
        FimPostagens fim;
        EditaCabecalhoRomaneio(cabecalho, aprovacao.Usuario->text().trimmed(), Q_Parametros,
                               [this](double r) { EnviaWebhookExpedicao(r, QStringLiteral("I")); }, this);
    }

    // 4 and 5. Saved or not: similar products and the load log, another unit of work.
    ConcluiFechamento(Database1(), romaneio);

    // 6. A seal is the mark of a saved closure.
    if (cabecalho.isEmpty() || cabecalho.value(QStringLiteral("NUMERO_LACRE")).isNull())
        return;
    if (host::PossuiIntegracaoProtheus()) {
        const QString chave = QString::number(romaneio, 'f', 0);
        if (!host::ExecutaIntegracaoProtheus(host::TRecursoIntegracaoProtheus::riROMANEIOEXPEDICAO, chave, 0)
            || !host::ExecutaIntegracaoProtheus(host::TRecursoIntegracaoProtheus::riRECLASSIFICACAO, chave, 0,
                                                QStringLiteral("EX"))) {
            db::Query q(Database1(), QStringLiteral("UPDATE /*PRG #7842*/ KORVA_VEN.ROMANEIO SET NUMERO_LACRE = NULL "
                                                    "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"));
            q.bind(QStringLiteral("ROMANEIO"), romaneio).exec();
            // The service took the closure the database just undid: it is told so.
            const QString aceito = integracao::UltimoDocumentoAceito(romaneio, QStringLiteral("I"));
            if (!aceito.isEmpty()) {
                integracao::AgendaCompensacao(Database1(), integracao::kApiWebhooks, integracao::kRecursoExpedicao,
                                              romaneio, QStringLiteral("I"), aceito);
                integracao::AgendaRodadaCompensacao();
            }
        }
        return;
    }
    // Billing by load lists only loads not closed: this one leaves the list (nothing is written).
    escondeRomaneioAtual();
}

void TF_ExpedicaoNovo::B_EstornarFechamentoClick()
{
    // 1 to 4. The user's right, an approver, and the user's right to change invoices.
    if (DireitoFuncionario(Database1(), QStringLiteral("PERMITE_ESTORNO_FECH_EXPEDICAO")) == 0) {
        mensagem(Operator::Icon::Information, QStringLiteral("Usuário não possui permissão para estornar o fechamento !"));
        return;
    }
    const double alteraNota = DireitoFuncionario(Database1(), QStringLiteral("ALTERAR_NOTA_SAIDA"));
    TF_Login_Aprovacao aprovacao(this);
    Operator::current().execModal(&aprovacao);
    if (!aprovacao.Conectou || alteraNota != 1) {
        mensagem(Operator::Icon::Information, QStringLiteral("Usuário sem permissão para esta operação!"));
        return;
    }

    // 5 and 6. The load, and the operator's word.
    forms::TF_PesquisaGlobal2 *pesquisa = forms::F_PesquisaGlobal2();
    const QVariant escolhido = pesquisa ? pesquisa->Open(sqlRomaneiosEstornaveis(), 1, forms::pgWordSearch, 4, 1,
                                                         {{QStringLiteral("CODIGO_EMPRESA"), empresaSelecionada()}})
                                        : QVariant();
    if (escolhido.isNull()
        || !confirma(QStringLiteral("Deseja estornar o fechamento do Romaneio Selecionado? "), QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::Yes)) {
        ReabreRomaneio();
        return;
    }
    const double romaneio = db::nz(escolhido);

    // 7. A closed audit keeps the closure.
    if (AuditoriaFechada(Database1(), romaneio)) {
        mensagem(Operator::Icon::Critical, QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio possui Auditoria Fechada. Por "
                                                          "favor verifique."));
        return;
    }
    // 8. A closed truck weighing is cleared with the reversal, once the operator agrees.
    bool limpaPesagem = false;
    if (PesoBrutoPesagem(Database1(), romaneio) > 0) {
        if (!confirma(QStringLiteral("Este Romaneio já possui uma Pesagem Balanção fechada! Ao estornar o fechamento do Romaneio "
                                     "será necessário pesar o caminhão novamente antes do Faturamento! Deseja continuar?"),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes))
            return;
        limpaPesagem = true;
    }
    // 9. The outside ERP first.
    if (host::PossuiIntegracaoProtheus()) {
        const QString chave = QString::number(romaneio, 'f', 0);
        if (!host::ExecutaIntegracaoProtheus(host::TRecursoIntegracaoProtheus::riROMANEIOEXPEDICAO, chave, 2)
            || !host::ExecutaIntegracaoProtheus(host::TRecursoIntegracaoProtheus::riRECLASSIFICACAO, chave, 2,
                                                QStringLiteral("EX")))
            return;
    }
    // 10 and 11. Every write in one unit of work; the list read again.
    {
        // The document is read where the reversal's writes stand (weighing cleared, seal kept); the
        // request goes last, before the commit.
        FimPostagens fim;
        EstornaFechamento(Database1(), romaneio, limpaPesagem, [this, romaneio]() -> std::function<void()> {
            if (!host::PossuiRecursoIntegracao(integracao::kApiWebhooks, integracao::kRecursoExpedicao))
                return {};
            auto post = std::make_shared<integracao::PostExpedicao>(Database1(), romaneio, QStringLiteral("D"));
            try {
                if (!post->prepara())
                    return {};
            } catch (const integracao::DocumentoIncompleto &e) {
                falhaWebhook(e.mensagem);
            }
            return [this, post] {
                integracao::JanelaEspera janela(this);
                const QString resultado = post->envia(&janela);
                if (resultado != QLatin1String("OK"))
                    falhaWebhook(resultado);
            };
        });
    }
    ReabreRomaneio();
}

} // namespace korva::loads

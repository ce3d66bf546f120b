/*
 * Shows errors to the operator. Translate sends raw texts that mention CTB_ONLINE to the
 * accounting inconsistency list, and sends every other text to the database's translator. The
 * translated text fills the read-only memo, and the dialog is then shown modally. The raw text is
 * kept in sMensagemTecnica, and the popup menu copies both texts together. If the inconsistency
 * path itself fails, its failure text goes through the translator path instead. perdaConexao asks
 * forms::ReconectaBanco to restore the link and tells the operator which outcome happened.
 */
#include "TF_Erro.h"

#include "DataModule.h"
#include "TF_ProcessarContabilizacaoInconsistencia.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Guard.h"
#include "forms/Operator.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva::host {

TF_Erro::TF_Erro(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    resize(480, 220);
    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Memo1);
    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    layout->addWidget(SpeedButton1, 0, Qt::AlignRight);
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::accept);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"), this,
                          [this] { QApplication::clipboard()->setText(informacoesTecnicas()); });
    PopupMenu1->addAction(QStringLiteral("Fechar"), this, &QDialog::accept);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The dialog and the memo share one popup, opened at the cursor; the position the signal
    // passes is ignored.
    auto popup = [this](const QPoint &) { PopupMenu1->popup(QCursor::pos()); };
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(Memo1, &QWidget::customContextMenuRequested, this, popup);
}

QString TF_Erro::informacoesTecnicas() const
{
    // The clipboard gets the shown text under one heading and the raw text under another,
    // separated by a blank line.
    return QStringLiteral("****** Mensagem Exibida ******\n%1\n\n****** Mensagem Técnica ******\n%2")
        .arg(Memo1->toPlainText(), sMensagemTecnica);
}

void TF_Erro::Translate(const QString &rawMessage)
{
    if (rawMessage.contains(QLatin1String("CTB_ONLINE")))
        contabilizacao(rawMessage);
    else
        traduz(rawMessage);
}

void TF_Erro::traduz(const QString &raw)
{
    sMensagemTecnica = raw;
    QString text;
    try {
        db::Query q(Database1(), QStringLiteral("SELECT KORVA.PKG_ERRO_MENSAGEM_ERRO(:1) AS MENSAGEM"));
        q.bind(QStringLiteral("1"), raw).open();
        // An empty result set, or an empty translation, falls back to the raw text.
        text = q.isEmpty() ? raw : q.value(0).toString();
        if (text.isEmpty())
            text = raw;
    } catch (const std::exception &) {
        // Without the translator (connection lost, aborted transaction) the raw text is shown.
        text = raw;
    }
    Memo1->setPlainText(text);
    // Blocks until the operator closes the box.
    forms::Operator::current().execModal(this);
}

void TF_Erro::perdaConexao()
{
    auto &op = forms::Operator::current();
    if (forms::ReconectaBanco(Database1()))
        op.message(forms::Operator::Icon::Warning, QStringLiteral("Mensagem"),
                   QStringLiteral("A conexão com o banco de dados foi restabelecida. A última operação não foi concluída: "
                                  "repita-a."));
    else
        op.message(forms::Operator::Icon::Critical, QStringLiteral("Mensagem"),
                   QStringLiteral("Não foi possível restabelecer a conexão com o banco de dados. A operação não foi "
                                  "concluída; tente novamente quando o banco de dados voltar."));
}

namespace {
QString textoDoErro(const std::exception &e)
{
    // A database error yields its raw text, so the translator sees the database's own wording; any
    // other exception yields what(), read as UTF-8.
    if (const auto *db = dynamic_cast<const db::DbError *>(&e))
        return db->rawText();
    return QString::fromUtf8(e.what());
}
} // namespace

void TF_Erro::contabilizacao(const QString &raw)
{
    sMensagemTecnica = raw;
    QString falha;
    try {
        // The failed operation's inconsistencies travel in the error text itself: its own
        // rows went with the rollback.
        db::Query q(Database1(), QStringLiteral("SELECT KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_GRAVA_INCONSISTENCIA(:1)"));
        q.bind(QStringLiteral("1"), raw);
        // The registration runs through db::withSavepoint on the main connection; if it throws,
        // the list is neither opened nor shown.
        db::withSavepoint(Database1(), [&] { q.exec(); });
        TF_ProcessarContabilizacaoInconsistencia lista(this);
        lista.abreLista();
        // The list window opens only when the registration produced rows.
        if (lista.quantidade() > 0)
            forms::Operator::current().execModal(&lista);
    } catch (const std::exception &e) {
        // Only the first failure is kept; the clearing step below still runs.
        falha = textoDoErro(e);
    }
    // The list shows only the inconsistencies of this error: it is emptied on every path.
    try {
        db::Query q(Database1(), QStringLiteral("SELECT KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_ZERA_INCONSISTENCIA()"));
        db::withSavepoint(Database1(), [&] { q.exec(); });
    } catch (const std::exception &e) {
        // A clearing failure is reported only when the first block succeeded, so the earlier error
        // wins.
        if (falha.isEmpty())
            falha = textoDoErro(e);
    }
    if (!falha.isEmpty())
        traduz(falha);
}

} // namespace korva::host

#include "TF_ExpedicaoPlaca.h"

#include "db/Query.h"
#include "host/DataModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::loads {

TF_ExpedicaoPlaca::TF_ExpedicaoPlaca(double sequencialRomaneio, QWidget *parent)
    : forms::TFilter(parent), sequencial_romaneio(sequencialRomaneio)
{
    setObjectName(QStringLiteral("F_ExpedicaoPlaca"));
    setWindowTitle(QStringLiteral("Placa"));

    Label1 = new QLabel(QStringLiteral("Digite a Placa do Veículo:"), clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    MaskEdit1 = new QLineEdit(clientArea());
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    // A a letter, 9 a digit, N a letter or digit, all required; '>' turns letters upper case.
    // A character typed where it does not fit goes to the next place that takes it.
    MaskEdit1->setInputMask(QStringLiteral(">AAA 9N99;_"));
    Label1->setBuddy(MaskEdit1);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(Label1);
    layout->addWidget(MaskEdit1);
    setFixedSize(260, 120);
}

void TF_ExpedicaoPlaca::B_OKClick()
{
    id_pesagem = QVariant();
    const QString placa = MaskEdit1->text();
    if (!placa.trimmed().isEmpty()) {
        // The truck's open weighing: tare taken and gross weight not yet, not cancelled, recent,
        // and not taken by another load. The oldest wins; among equals the latest number.
        db::Query q(host::Database1(), QStringLiteral(
            "SELECT P.ID_PESAGEM\n"
            "  FROM KORVA_PEC.PESAGEM P\n"
            " WHERE COALESCE(P.PESO_BRUTO, 0) = 0\n"
            "   AND COALESCE(P.CANCELADO, 0) = 0\n"
            "   AND P.TARA > 0\n"
            "   AND P.DATA_CRIACAO BETWEEN CAST(statement_timestamp() AS timestamp) - INTERVAL '3 days'\n"
            "                          AND CAST(statement_timestamp() AS timestamp)\n"
            "   AND P.PLACA LIKE :PLACA\n"
            "   AND (NOT EXISTS (SELECT 1 FROM KORVA_VEN.ROMANEIO R WHERE R.ID_PESAGEM = P.ID_PESAGEM)\n"
            "        OR EXISTS (SELECT 1 FROM KORVA_VEN.ROMANEIO R\n"
            "                    WHERE R.ID_PESAGEM = P.ID_PESAGEM\n"
            "                      AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO))\n"
            " ORDER BY P.DATA_CRIACAO, P.ID_PESAGEM DESC\n"
            " LIMIT 1"));
        q.bind(QStringLiteral("PLACA"), placa);
        q.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), sequencial_romaneio);
        q.open();
        if (!q.isEmpty())
            id_pesagem = q.value(QStringLiteral("ID_PESAGEM"));
        pesagem_ok = !id_pesagem.isNull();
        cancelou = false;
    }
    m_answered = true;
    close();
}

void TF_ExpedicaoPlaca::B_CancelaClick()
{
    pesagem_ok = false;
    cancelou = true;
    m_answered = true;
    close();
}

bool TF_ExpedicaoPlaca::FormKeyPress(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (enter && plain && QApplication::focusWidget() == MaskEdit1) {
        B_OK->click();
        return true;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_Cancela->click();
        return true;
    }
    return forms::TFilter::FormKeyPress(event);
}

void TF_ExpedicaoPlaca::closeEvent(QCloseEvent *event)
{
    // Closing the window any other way is leaving it: the same as "&Cancela".
    if (!m_answered) {
        pesagem_ok = false;
        cancelou = true;
    }
    forms::TFilter::closeEvent(event);
}

} // namespace korva::loads

/*
 * Shows a modal busy dialog, with no cancel button, while a request waits, and removes it at fim
 * or on destruction. Outside a widget application nothing is shown.
 */
#include "JanelaEspera.h"

#include <QApplication>
#include <QProgressDialog>

namespace korva::integracao {

JanelaEspera::~JanelaEspera()
{
    fim();
}

void JanelaEspera::inicio(const QString &texto)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_janela = new QProgressDialog(texto, QString(), 0, 0, m_pai);
    m_janela->setObjectName(QStringLiteral("F_EsperaWebhook"));
    m_janela->setWindowTitle(QStringLiteral("WebHooks"));
    m_janela->setWindowModality(Qt::ApplicationModal);
    m_janela->setCancelButton(nullptr);
    m_janela->setMinimumDuration(0);
    m_janela->show();
}

void JanelaEspera::fim()
{
    // The QPointer reads null once the dialog is gone, and deleting null does nothing, so a second
    // fim or the destructor after fim has no effect.
    delete m_janela.data();
}

} // namespace korva::integracao

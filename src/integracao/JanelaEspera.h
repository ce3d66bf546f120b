#pragma once

#include "RequisicaoHttp.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

namespace korva::integracao {

// The small modal window shown while a request waits: the screens behind it keep painting, the
// operator cannot start anything else.
class JanelaEspera : public Espera {
public:
    explicit JanelaEspera(QWidget *pai = nullptr) : m_pai(pai) {}
    ~JanelaEspera() override;
    void inicio(const QString &texto) override;
    void fim() override;

private:
    QWidget *m_pai;
    QPointer<QProgressDialog> m_janela;
};

} // namespace korva::integracao

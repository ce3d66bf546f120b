#include "TF_ExpedicaoNovoDetalhe.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korva::loadout {

TF_ExpedicaoNovoDetalhe::TF_ExpedicaoNovoDetalhe(const loads::ContextoExpedicao &contexto, QWidget *parent)
    : forms::TF_Single_Form(parent), m_contexto(contexto)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes da Expedição"));
    resize(1024, 700);
    auto *layout = new QVBoxLayout(clientArea());
    L_Romaneio = new QLabel(QStringLiteral("Romaneio: %1").arg(QString::number(contexto.sequencialRomaneio, 'f', 0)), clientArea());
    L_Romaneio->setObjectName(QStringLiteral("L_Romaneio"));
    layout->addWidget(L_Romaneio);
    layout->addStretch();
}

std::unique_ptr<QWidget> criaDetalhe(const loads::ContextoExpedicao &contexto)
{
    auto tela = std::make_unique<TF_ExpedicaoNovoDetalhe>(contexto);
    tela->Estorno = false;
    return tela;
}

} // namespace korva::loadout

#pragma once

#include "forms/TF_Single_Form.h"
#include "loads/ContextoExpedicao.h"

class QLabel;

namespace korva::loadout {

// The detail screen of one load: where its boxes are read into its orders. It receives the
// load, the company and the parameters from the load list when it is created.
class TF_ExpedicaoNovoDetalhe : public forms::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovoDetalhe(const loads::ContextoExpedicao &contexto, QWidget *parent = nullptr);

    const loads::ContextoExpedicao &contexto() const { return m_contexto; }
    bool Estorno = false;   // reversal mode

    QLabel *L_Romaneio;

private:
    loads::ContextoExpedicao m_contexto;
};

// What the load list calls to create the detail screen of a load.
std::unique_ptr<QWidget> criaDetalhe(const loads::ContextoExpedicao &contexto);

} // namespace korva::loadout

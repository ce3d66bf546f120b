#pragma once

#include "LiberacaoCarga.h"
#include "forms/TF_Single_Form.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace korva::loads {

// The justification of an over-capacity release: the new release row (key, load, user, date),
// the family's capacity figures, and the reason typed in "Motivo". "&Confirmar" closes it
// accepted once the reason holds at least 20 characters (otherwise it says so and stays open);
// "&Sair" or Esc closes it without a release. It writes nothing itself.
//
//     TF_ExpedicaoNovoJustificativaLiberacaoCarga form(liberacao, dados);
//     forms::Operator::current().execModal(&form);
//     if (form.confirmado()) ... form.motivo() ...
class TF_ExpedicaoNovoJustificativaLiberacaoCarga : public forms::TF_Single_Form {
    Q_OBJECT
public:
    TF_ExpedicaoNovoJustificativaLiberacaoCarga(const LiberacaoCarga &liberacao, const DadosVeiculo &dados,
                                                QWidget *parent = nullptr);

    bool confirmado() const { return m_confirmado; }
    QString motivo() const;

    QToolButton *B_Confirmar = nullptr;
    QPlainTextEdit *dbmMotivo = nullptr;
    QLabel *lblCodigo, *lblRomaneio, *lblUsuario, *lblData;
    QLabel *lblPlaca, *lblTara, *lblCapacidade, *lblCarregado, *lblRestante, *lblSemVeiculo;

    void B_ConfirmarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void limitaMotivo();
    bool m_confirmado = false;
};

} // namespace korva::loads

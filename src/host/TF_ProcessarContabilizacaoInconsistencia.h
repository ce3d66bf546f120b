#pragma once

#include "db/ResultModel.h"
#include "forms/TF_Single_Form5.h"

class QTableView;
class QToolButton;

namespace korva::forms::report { class Report; }

namespace korva::host {

// The accounting inconsistencies that made the last operation fail, as a list that can be
// printed ("Relação Inconsistências Contabilização").
class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    void abreLista();            // opens Q_Inconsistencia
    int quantidade() const { return Q_Inconsistencia.rowCount(); }

    // The printed list, with the company and period labels filled in.
    std::unique_ptr<forms::report::Report> relatorio() const;
    void B_ImprimeClick();

    QTableView *Grid;
    QToolButton *B_Imprime;
    db::ResultModel Q_Inconsistencia;
    QString sEmpresaContabil;
    QString sPeriodoContabil;
};

} // namespace korva::host

#pragma once

#include "db/Query.h"
#include "forms/TF_Single_Form5.h"

#include <QDate>
#include <QVariant>

class QLabel;
class QTableView;

namespace korva::db { class ResultModel; }

namespace korva::loads {

// The label details of a first-in-first-out message: per reference date, the free stock boxes
// of the refused box's product that are older than it (left), and the boxes of the chosen date
// (right). Opened from the message window's "&Detalhes".
class TF_MensagemExpedicaoNovoDetalheEtiqueta : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_MensagemExpedicaoNovoDetalheEtiqueta(QWidget *parent = nullptr);
    ~TF_MensagemExpedicaoNovoDetalheEtiqueta() override;

    db::Query Q_ExisteCriterio;
    db::Query qryEtiqueta;
    db::Query qryEtiquetaDetalhe;
    db::ResultModel *mdlEtiqueta;
    db::ResultModel *mdlEtiquetaDetalhe;
    QTableView *grdEtiqueta;
    QTableView *grdEtiquetaDetalhe;
    QLabel *lblRodape;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void qryEtiquetaAfterScroll(int linha);

    bool m_mostrada = false;
    // The summary's parameters, which the detail reuses.
    QVariant m_codigoProduto;
    int m_empresa = 0;
    QString m_tipoData;
    int m_incluirDevolucao = 0;
    double m_campanha = 0;
};

} // namespace korva::loads

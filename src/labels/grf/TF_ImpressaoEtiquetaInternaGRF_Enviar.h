#pragma once

#include "forms/TF_Single_Form5.h"
#include "labels/grf/EnvioGrf.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace korva::labels::grf {

// "Selecionar Arquivos": the files of the chosen packages, all ticked; "&Enviar" sends the
// ticked ones to `sPorta`, each on its own, reporting in Memo1. The selected file's graphics
// are shown with their size in dots.
class TF_ImpressaoEtiquetaInternaGRF_Enviar : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    TF_ImpressaoEtiquetaInternaGRF_Enviar(QList<ArquivoGrf> arquivos, const QString &porta, QWidget *parent = nullptr);

    QString sPorta;
    QTableWidget *gridArquivos = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *imgGrafico = nullptr;
    QLabel *lblGrafico = nullptr;         // names and sizes of the selected file's graphics
    QToolButton *btnConfirmar = nullptr;  // "&Enviar"

    void btnConfirmarClick();
    const QList<ArquivoGrf> &arquivos() const { return m_arquivos; }

private:
    void mostraLinhas();
    void mostraGrafico(int linha);
    void leMarcas();

    QList<ArquivoGrf> m_arquivos;
};

} // namespace korva::labels::grf

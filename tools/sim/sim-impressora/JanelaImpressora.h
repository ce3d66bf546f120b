#pragma once

#include "Impressora.h"

#include "labels/zpl/Zpl.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace korva::zpl { class VisualizaEtiqueta; }

namespace korva::sim {

// The simulator's window: the jobs received (newest selected), the selected one as the printer
// would print it, and the printer's mode.
class JanelaImpressora : public QWidget {
    Q_OBJECT
public:
    JanelaImpressora(Impressora &impressora, int dpi, zpl::MemoriaGraficos *memoria, QWidget *parent = nullptr);

private:
    void adiciona(const Recebido &r);
    void mostraSelecionado();

    Impressora &m_impressora;
    QList<QByteArray> m_jobs;
    QListWidget *m_lista;
    zpl::VisualizaEtiqueta *m_visualiza;
    QComboBox *m_modo;
    QSpinBox *m_bytes;
};

} // namespace korva::sim

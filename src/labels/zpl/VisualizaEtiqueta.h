#pragma once

#include "labels/zpl/Zpl.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QScrollArea;

namespace korva::zpl {

// Shows a ZPL job as the printer would print it: its labels one under the other, fitted to the
// width, and under them the commands the preview does not draw.
class VisualizaEtiqueta : public QWidget {
    Q_OBJECT
public:
    explicit VisualizaEtiqueta(QWidget *parent = nullptr);

    void mostrar(const QByteArray &job);
    void defineDpi(int dpi);   // 203, 300 or 600: the resolution the job was written for
    // Graphics a printer keeps between jobs (~DG); by default each job knows only its own.
    void defineMemoria(MemoriaGraficos *memoria) { m_memoria = memoria; }
    int dpi() const { return m_dpi; }

    QByteArray job() const { return m_job; }
    const QList<QImage> &imagens() const { return m_imagens; }
    QStringList desconhecidos() const;   // as listed under the labels

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ajusta();

    QByteArray m_job;
    int m_dpi = 203;
    MemoriaGraficos *m_memoria = nullptr;
    QList<QImage> m_imagens;
    QScrollArea *m_area;
    QLabel *m_imagem;
    QLabel *m_titulo;
    QListWidget *m_desconhecidos;
};

} // namespace korva::zpl

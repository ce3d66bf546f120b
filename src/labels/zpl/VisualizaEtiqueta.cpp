/*
 * Builds the label-preview widget: a scroll area holding one image label that shows a single
 * composed pixmap of every label in the job, and under it a list of the commands the preview did
 * not draw. mostrar interprets the job with the current dpi and graphics memory, paints each label
 * to an image, fills the list and calls ajusta. defineDpi replays the stored job at the new
 * resolution, and resizeEvent recomposes the pixmap for the new width. ajusta stacks the images
 * with 8-pixel margins, scaling them down to fit but never up.
 */
#include "labels/zpl/VisualizaEtiqueta.h"

#include "labels/zpl/PintorZpl.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korva::zpl {

VisualizaEtiqueta::VisualizaEtiqueta(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("AreaEtiqueta"));
    m_area->setBackgroundRole(QPalette::Dark);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_imagem = new QLabel(m_area);
    m_imagem->setObjectName(QStringLiteral("ImagemEtiqueta"));
    m_imagem->setAlignment(Qt::AlignCenter);
    m_area->setWidget(m_imagem);
    // Not resizable: the image label keeps the size ajusta gives it, so a large pixmap scrolls
    // instead of being squeezed by the scroll area.
    m_area->setWidgetResizable(false);
    m_titulo = new QLabel(QStringLiteral("Comandos não desenhados na visualização:"), this);
    m_titulo->setObjectName(QStringLiteral("lblComandosDesconhecidos"));
    m_desconhecidos = new QListWidget(this);
    m_desconhecidos->setObjectName(QStringLiteral("ListaComandosDesconhecidos"));
    m_desconhecidos->setMaximumHeight(110);
    v->addWidget(m_area, 1);
    v->addWidget(m_titulo);
    v->addWidget(m_desconhecidos);
    // The title and list stay hidden until mostrar finds at least one undrawn command.
    m_titulo->hide();
    m_desconhecidos->hide();
}

void VisualizaEtiqueta::defineDpi(int dpi)
{
    m_dpi = dpi;
    // Reinterprets only when a job is stored, because the label images depend on the dpi.
    if (!m_job.isEmpty())
        mostrar(m_job);
}

void VisualizaEtiqueta::mostrar(const QByteArray &job)
{
    // Stored so that defineDpi can rebuild the images and ajusta can tell "nothing shown" from "no
    // labels in the job".
    m_job = job;
    Opcoes o;
    o.dpi = m_dpi;
    o.memoria = m_memoria;
    const Trabalho t = interpretar(job, o);
    m_imagens = pintar(t, m_dpi);
    m_desconhecidos->clear();
    m_desconhecidos->addItems(t.desconhecidos);
    // Job-level commands come first, then each label's. The "Etiqueta n:" prefix, counting from 1,
    // is added only when the job has more than one label.
    for (qsizetype i = 0; i < t.etiquetas.size(); ++i)
        for (const QString &c : t.etiquetas[i].desconhecidos)
            m_desconhecidos->addItem(t.etiquetas.size() > 1 ? QStringLiteral("Etiqueta %1: %2").arg(i + 1).arg(c) : c);
    const bool ha = m_desconhecidos->count() > 0;
    m_titulo->setVisible(ha);
    m_desconhecidos->setVisible(ha);
    ajusta();
}

QStringList VisualizaEtiqueta::desconhecidos() const
{
    QStringList l;
    // Reads back the widget's rows, so the result is exactly what is displayed, prefixes included.
    for (int i = 0; i < m_desconhecidos->count(); ++i)
        l << m_desconhecidos->item(i)->text();
    return l;
}

void VisualizaEtiqueta::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajusta();
}

// The labels one under the other, fitted to the visible width (never enlarged).
void VisualizaEtiqueta::ajusta()
{
    if (m_imagens.isEmpty()) {
        m_imagem->setPixmap({});
        // With no stored job the area is blank; otherwise it says the job held no ^XA…^XZ label.
        m_imagem->setText(m_job.isEmpty() ? QString() : QStringLiteral("Nenhuma etiqueta (^XA…^XZ) no trabalho."));
        m_imagem->adjustSize();
        return;
    }
    const int margem = 8;
    int largura = 0, altura = margem;
    for (const QImage &i : m_imagens) {
        largura = std::max(largura, i.width());
        altura += i.height() + margem;
    }
    // The scroll bar's width is reserved even while it is hidden, so its appearing does not force
    // a horizontal scroll. The width never goes below 50.
    const int disponivel = std::max(50, m_area->viewport()->width() - m_area->verticalScrollBar()->sizeHint().width() - 2 * margem);
    // Example: the widest label is 812 px and 406 px are available, giving a scale of 0.5. With
    // 1000 px available the scale stays at 1.0.
    const double escala = std::min(1.0, double(disponivel) / largura);
    // altura already counts the top margin and one margin after each label, and those margins are
    // scaled along with the images.
    QPixmap quadro(int(largura * escala) + 2 * margem, int(altura * escala) + margem);
    quadro.fill(palette().color(QPalette::Dark));
    QPainter p(&quadro);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    double y = margem;
    for (const QImage &i : m_imagens) {
        const QRectF alvo(margem, y, i.width() * escala, i.height() * escala);
        p.drawImage(alvo, i);
        p.setPen(QColor(90, 90, 90));
        // The grey frame sits one pixel outside the image's top and left edges.
        p.drawRect(alvo.adjusted(-1, -1, 0, 0));
        y += alvo.height() + margem;
    }
    p.end();
    m_imagem->setPixmap(quadro);
    // An explicit resize is needed because the scroll area does not resize its widget.
    m_imagem->resize(quadro.size());
}

} // namespace korva::zpl

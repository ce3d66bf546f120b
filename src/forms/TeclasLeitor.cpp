/*
 * Tells a barcode reader's fast bursts from the operator's own typing. TeclasLeitor feeds
 * printable characters with their timestamps to m_classificador and, on Enter or Tab, asks it
 * whether a complete code was read; FiltroLeitor applies this to key presses of one window through
 * an application-wide filter, queuing each code and beeping. A key that is consumed never reaches
 * the widget.
 */
#include "TeclasLeitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace korva::forms {

bool TeclasLeitor::trata(const QKeyEvent *evento, const AoLer &aoLer)
{
    const qint64 instante = static_cast<qint64>(evento->timestamp());
    const bool comando = evento->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (evento->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        // Modifier keys alone neither feed nor break the sequence being read.
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // Enter or Tab with Ctrl, Alt or Meta breaks the sequence and goes on as a normal key.
        if (comando) {
            m_classificador.outra();
            return false;
        }
        if (const std::optional<QString> codigo = m_classificador.fim(instante)) {
            aoLer(*codigo);
            return true;
        }
        return false;   // the operator's own key
    default:
        break;
    }
    const QString texto = evento->text();
    // Whitespace, non-printable or command keys break the sequence and pass through.
    if (!comando && texto.size() == 1 && texto.at(0).isPrint() && !texto.at(0).isSpace()) {
        m_classificador.caractere(texto.at(0), instante);
        return true;
    }
    m_classificador.outra();
    return false;
}

FiltroLeitor::FiltroLeitor(QWidget *janela) : m_janela(janela)
{
    // Installed on the application, so it sees key presses before any widget does; the destructor
    // removes it.
    qApp->installEventFilter(this);
}

FiltroLeitor::~FiltroLeitor()
{
    qApp->removeEventFilter(this);
}

bool FiltroLeitor::eventFilter(QObject *alvo, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress || !alvo->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(alvo);
    if (widget->window() != m_janela)
        return false;
    // Only the first delivery of a key (an ignored key travels on to the parents).
    QWidget *foco = QApplication::focusWidget();
    // Passes only the widget with the focus, or the window itself when nothing inside it holds the
    // focus.
    if (widget != foco && !(widget == m_janela && (!foco || foco->window() != m_janela)))
        return false;
    return m_teclas.trata(static_cast<QKeyEvent *>(evento), [](const QString &codigo) {
        FilaLeituras::atual().enfileira(codigo);
        QApplication::beep();
    });
}

} // namespace korva::forms

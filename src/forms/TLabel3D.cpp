/*
 * Paints a caption three times, highlight, shadow and face, at offsets set by the two depths, and
 * sizes the widget to the measured text plus those depths when AutoSize is on. Setters that change
 * the text's extent call ajustaTamanho and then update; those touching the caption, the
 * accelerator flag or the focus control rebuild the single shortcut through atualizaAtalho.
 */
#include "TLabel3D.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

namespace korva::forms {

TLabel3D::TLabel3D(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption)
{
    ajustaTamanho();
}

void TLabel3D::setCaption(const QString &caption)
{
    m_caption = caption;
    atualizaAtalho();
    ajustaTamanho();
    update();
}

void TLabel3D::setStyle(TextStyle style)
{
    if (style == m_style)
        return;
    // Raised to lowered swaps the colours so the white highlight becomes the lower-right edge;
    // raised to floating, or back, keeps them.
    const bool entreRaisedEFloating = (m_style == lsRaised && style == lsFloating) || (m_style == lsFloating && style == lsRaised);
    if (!entreRaisedEFloating)
        std::swap(ColorHigh, ColorShadow);
    m_style = style;
    if (style == lsFloating) {
        m_depthShadow = 5;
        m_depthHigh = 0;
    } else {
        m_depthShadow = 1;
        m_depthHigh = 1;
    }
    ajustaTamanho();
    update();
}

void TLabel3D::setDepthHigh(int d)
{
    // Negative depths are clamped to 0, so the text rectangle in paintEvent never grows.
    m_depthHigh = qMax(0, d);
    ajustaTamanho();
    update();
}

void TLabel3D::setDepthShadow(int d)
{
    m_depthShadow = qMax(0, d);
    ajustaTamanho();
    update();
}

void TLabel3D::setAutoSize(bool on)
{
    m_autoSize = on;
    ajustaTamanho();
}

void TLabel3D::setWordWrap(bool on)
{
    m_wordWrap = on;
    ajustaTamanho();
    update();
}

void TLabel3D::setShowAccelChar(bool on)
{
    m_showAccel = on;
    atualizaAtalho();
    update();
}

void TLabel3D::setFocusControl(QWidget *w)
{
    m_focusControl = w;   // cleared by itself when the control is destroyed
    atualizaAtalho();
}

int TLabel3D::flags() const
{
    // Only horizontal alignment goes into the text flags; vertical placement is done by m_layout
    // in paintEvent.
    int f = int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::TextExpandTabs;
    if (m_wordWrap)
        f |= Qt::TextWordWrap;
    if (m_showAccel)
        f |= Qt::TextShowMnemonic;
    return f;
}

QSize TLabel3D::tamanhoTexto() const
{
    QString texto = m_caption;
    // An empty caption (or a lone accelerator mark) keeps one line's height.
    if (texto.isEmpty() || (m_showAccel && texto == QLatin1String("&")))
        texto = QStringLiteral(" ");
    const QFontMetrics fm(font());
    // With wrap on and a width known, the text is measured at the current width; otherwise the
    // 10000-pixel box leaves only hard line breaks.
    const int largura = m_wordWrap && width() > 0 ? width() : 10000;
    return fm.boundingRect(QRect(0, 0, largura, 10000), flags(), texto).size();
}

QSize TLabel3D::sizeHint() const
{
    const int d = m_depthHigh + m_depthShadow;
    // With both depths 1 and text measuring 40x14, the hint is 42x16.
    return tamanhoTexto() + QSize(d, d);
}

void TLabel3D::ajustaTamanho()
{
    if (!m_autoSize)
        return;
    const QSize s = sizeHint();
    // Right alignment keeps the right edge fixed: right 99 and a new width of 42 give x = 99 - 42
    // + 1 = 58, whose right edge is again 99.
    if (m_alignment & Qt::AlignRight) {
        const int direita = geometry().right();
        setGeometry(direita - s.width() + 1, y(), s.width(), s.height());
    } else {
        resize(s);
    }
    updateGeometry();
}

void TLabel3D::atualizaAtalho()
{
    // The old shortcut is removed each time because the caption's marked letter may have changed,
    // so at most one exists.
    delete m_atalho;
    m_atalho = nullptr;
    if (!m_focusControl || !m_showAccel)
        return;
    // The key comes from the & marker in the caption; it is empty when no letter is marked.
    const QKeySequence tecla = QKeySequence::mnemonic(m_caption);
    if (tecla.isEmpty())
        return;
    m_atalho = new QShortcut(tecla, this);
    m_atalho->setContext(Qt::WindowShortcut);
    connect(m_atalho, &QShortcut::activated, this, [this] {
        // Rechecked at activation, since the label or its control may have been disabled after the
        // shortcut was made.
        if (isEnabled() && m_showAccel && m_focusControl && m_focusControl->isEnabled()
            && m_focusControl->focusPolicy() != Qt::NoFocus)
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
    });
}

void TLabel3D::changeEvent(QEvent *event)
{
    // A new font changes the measured text, so the size is recomputed.
    if (event->type() == QEvent::FontChange)
        ajustaTamanho();
    QWidget::changeEvent(event);
}

void TLabel3D::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().color(backgroundRole()));
    p.setFont(font());
    const int d = m_depthHigh + m_depthShadow;
    QRect r = rect();
    if (m_layout != Layout::Top) {
        // Spare height below the text: height 30, text 14, d 2 give 14, so Center shifts down by 7
        // and Bottom by 14.
        const int livre = r.height() - tamanhoTexto().height() - d;
        r.translate(0, m_layout == Layout::Center ? livre / 2 : livre);
    }
    const int f = flags();
    // Highlight at the origin, shadow `d` off, the face `DepthShadow` back from the shadow.
    r.adjust(0, 0, -d, -d);
    p.setPen(ColorHigh);
    p.drawText(r, f, m_caption);
    r.translate(d, d);
    p.setPen(ColorShadow);
    p.drawText(r, f, m_caption);
    r.translate(-m_depthShadow, -m_depthShadow);
    // A disabled label paints its face gray whatever FontColor holds.
    p.setPen(isEnabled() ? m_fontColor : QColor(Qt::gray));
    p.drawText(r, f, m_caption);
}

} // namespace korva::forms

#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QShortcut;

namespace korva::forms {

// A label drawn three times: the highlight, the shadow and the face between them, so the text
// stands raised, lowered or floating. The detail screen's function-key hints are raised, bold
// and red.
class TLabel3D : public QWidget {
    Q_OBJECT
public:
    enum TextStyle { lsRaised, lsLowered, lsFloating };
    enum class Layout { Top, Center, Bottom };

    explicit TLabel3D(const QString &caption = {}, QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    TextStyle Style() const { return m_style; }
    // Swaps the two colours unless the change is between raised and floating; floating has the
    // shadow 5 pixels off and no highlight offset, the others 1 and 1.
    void setStyle(TextStyle style);
    QColor ColorHigh = Qt::white, ColorShadow = Qt::black;
    int DepthHigh() const { return m_depthHigh; }
    int DepthShadow() const { return m_depthShadow; }
    void setDepthHigh(int d);
    void setDepthShadow(int d);
    // The face's colour (the font colour).
    QColor FontColor() const { return m_fontColor; }
    void setFontColor(const QColor &c) { m_fontColor = c; update(); }
    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; update(); }
    Layout TextLayout() const { return m_layout; }
    void setTextLayout(Layout l) { m_layout = l; update(); }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; update(); }
    bool ShowAccelChar() const { return m_showAccel; }
    void setShowAccelChar(bool on);
    QWidget *FocusControl() const { return m_focusControl; }
    void setFocusControl(QWidget *w);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int flags() const;
    QSize tamanhoTexto() const;
    void ajustaTamanho();
    void atualizaAtalho();

    QString m_caption;
    TextStyle m_style = lsRaised;
    int m_depthHigh = 1, m_depthShadow = 1;
    QColor m_fontColor = Qt::gray;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Layout m_layout = Layout::Top;
    bool m_autoSize = true, m_wordWrap = false, m_transparent = false, m_showAccel = true;
    QPointer<QWidget> m_focusControl;
    QShortcut *m_atalho = nullptr;
};

} // namespace korva::forms

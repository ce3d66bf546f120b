#pragma once

#include <QLineEdit>
#include <functional>

namespace korva::forms {

// The number box of the shipping screens: only what makes a number can be typed (see
// EdicaoNumero), the value shows with thousands separators while the box is not being edited,
// and leaving it checks the range. Separators are the workstation's (the default locale).
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr);

    double Value() const;
    void setValue(double valor);
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    Qt::Alignment Alignment() const { return alignment(); }
    void setAlignment2(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); update(); }
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool on) { m_showSeparator = on; update(); }
    double MaxValue = 0, MinValue = 0;

    // Run when the box is left with a value outside MinValue..MaxValue (a beep when unset).
    std::function<void(TNumEdit *)> OnOutOfRange;
    // The box's exit handler: run when it is left with a value in range.
    std::function<void()> OnExit;

    // What leaving the box does: true when it may be left (OnExit ran); false when the value is
    // out of range (OnOutOfRange ran, the text is selected and the box keeps the focus).
    bool Sai();
    // The caller ran Sai() itself: the next loss of focus does not run it again.
    void dispensaProximaSaida() { m_dispensaSaida = true; }

    // The text as the box shows it without the focus.
    QString textoExibido() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QChar separador() const;
    bool foraDaFaixa() const;
    int m_decimals = 2;
    bool m_showSeparator = true;
    bool m_saindo = false;
    bool m_dispensaSaida = false;
};

} // namespace korva::forms

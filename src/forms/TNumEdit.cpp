/*
 * A QLineEdit whose text holds the plain value; textoDoValor and valorDoTexto convert between
 * number and text, and aplicaTecla turns each typed key into the new text, caret and selection.
 * Without the focus, paintEvent draws textoExibido, which may carry thousands separators. Leaving
 * the box runs Sai, the range check and exit handler, once per loss of focus, guarded against
 * re-entry and skippable through dispensaProximaSaida.
 */
#include "TNumEdit.h"

#include "EdicaoNumero.h"
#include "Guard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <utility>

namespace korva::forms {

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The box starts at zero, at the default two decimals.
    setText(textoDoValor(0, m_decimals, separador()));
}

QChar TNumEdit::separador() const
{
    const QString s = QLocale().decimalPoint();
    // The locale's decimal point string may be empty; the first character, or '.', serves as the
    // separator.
    return s.isEmpty() ? QChar(u'.') : s.at(0);
}

double TNumEdit::Value() const
{
    return valorDoTexto(text(), objectName(), separador());
}

void TNumEdit::setValue(double valor)
{
    setText(textoDoValor(valor, m_decimals, separador()));
    // setText drops the selection, so a box being edited has its whole value selected again.
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    // The value is read before the precision changes so it is re-rendered at the new number of
    // decimals.
    const double v = Value();
    m_decimals = qMax(0, decimals);
    setValue(v);
}

QString TNumEdit::textoExibido() const
{
    if (hasFocus())
        return text();
    const double v = Value();
    if (m_showSeparator)
        return QLocale().toString(v == 0 ? 0.0 : v, 'f', m_decimals);
    return textoDoValor(v, m_decimals, separador());
}

bool TNumEdit::foraDaFaixa() const
{
    // Both bounds at zero mean no range, so a range of exactly 0..0 cannot be demanded.
    if (MaxValue == 0 && MinValue == 0)
        return false;
    const double v = Value();
    return v < MinValue || v > MaxValue;
}

bool TNumEdit::Sai()
{
    if (foraDaFaixa()) {
        if (OnOutOfRange)
            OnOutOfRange(this);
        else
            QApplication::beep();
        selectAll();
        return false;
    }
    if (OnExit)
        OnExit();
    return true;
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys that move the caret or select, and Delete, are not typed characters: the box's own
    // handling. Tab and the form's keys never reach here.
    const int k = event->key();
    // The keypad modifier is dropped so numeric-pad keys compare like the main keyboard's.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    TeclaNumero tecla;
    // Ctrl+Insert copies as well as the platform's copy shortcut.
    if (event->matches(QKeySequence::Copy) || (ctrl && k == Qt::Key_Insert))
        tecla = TeclaNumero::de(TeclaNumero::Copiar);
    else if (event->matches(QKeySequence::Paste))
        tecla = TeclaNumero::de(TeclaNumero::Colar);
    else if (event->matches(QKeySequence::Cut))
        tecla = TeclaNumero::de(TeclaNumero::Recortar);
    else if (k == Qt::Key_Backspace && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
        tecla = TeclaNumero::de(TeclaNumero::Backspace);
    else if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Delete
             || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt
             || k == Qt::Key_Meta || k == Qt::Key_Tab || k == Qt::Key_Backtab || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    } else if (!event->text().isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        tecla = TeclaNumero::de(event->text().at(0));
    else
        tecla = TeclaNumero::de(TeclaNumero::Outra);

    // The clipboard is read here so aplicaTecla works only on the values it is given.
    if (tecla.tipo == TeclaNumero::Colar)
        tecla.colado = QApplication::clipboard()->text();
    EstadoNumero e;
    e.texto = text();
    e.cursor = cursorPosition();
    if (hasSelectedText()) {
        e.selInicio = selectionStart();
        e.selTamanho = int(selectedText().size());
    } else {
        // No selection is passed as one starting at the caret.
        e.selInicio = e.cursor;
    }
    const ResultadoTecla r = aplicaTecla(e, tecla, m_decimals, separador());
    // Accepted whatever the outcome, so a typed key never travels on to the parent form.
    event->accept();
    // A refused key leaves text, caret and selection as they were.
    if (r.beep) {
        QApplication::beep();
        return;
    }
    if (!r.copiado.isNull() && !r.copiado.isEmpty())
        QApplication::clipboard()->setText(r.copiado);
    // setText only when the text changed, since it resets the caret and selection, which are set
    // just below.
    if (r.estado.texto != text())
        setText(r.estado.texto);
    if (r.estado.selTamanho > 0)
        setSelection(r.estado.selInicio, r.estado.selTamanho);
    else
        setCursorPosition(r.estado.cursor);
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Entering the box swaps the shown form for the plain text of the value.
    setText(textoDoValor(Value(), m_decimals, separador()));
    // After the base class has placed the caret for the click or the tab.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
    // Selected at once and again after the event loop turns, since the base class may move the
    // caret for a click or a tab.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The skip flag is consumed by the exchange, so it covers one loss of focus; m_saindo stops
    // re-entry when Sai's handlers move the focus; popups and window switches do not count as
    // leaving.
    if (std::exchange(m_dispensaSaida, false) || m_saindo || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    m_saindo = true;
    bool sai = true;
    // If Sai throws, sai keeps its initial true and the focus is not pulled back.
    guarded([&] { sai = Sai(); });
    m_saindo = false;
    if (!sai)
        // Back once the focus change that took it away is over.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
    update();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    // The first click only focuses and selects the whole value, without placing the caret.
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Without the focus the box paints its value itself.
    QPainter p(this);
    QStyleOptionFrame painel;
    initStyleOption(&painel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &painel, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &painel, this);
    // Two pixels in on the left and one on the right from the style's content rectangle.
    r.adjust(2, 0, -1, 0);   // right-aligned text ends one pixel inside the margin
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, isEnabled() ? QPalette::Text : QPalette::WindowText));
    // A disabled box draws its value gray, overriding the palette pen.
    if (!isEnabled())
        p.setPen(Qt::gray);
    p.setFont(font());
    p.drawText(r, int(alignment()), textoExibido());
}

} // namespace korva::forms

// The number box and the 3-D label, and the OK/Cancel dialog that finishes its field first.
#include "support/ScriptedOperator.h"
#include "forms/EdicaoNumero.h"
#include "forms/TFilter5.h"
#include "forms/TLabel3D.h"
#include "forms/TNumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korva;
using forms::EstadoNumero;
using forms::TeclaNumero;

namespace {

// The tests install these as the process default through LocalePadrao and expect TNumEdit to
// follow it. kBr uses a comma for decimals and a point for grouping, kUs the reverse.
const QLocale kBr(QLocale::Portuguese, QLocale::Brazil);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// Scope guard: sets the default locale and restores C when the scope ends, so one test's locale
// never reaches the next, even after an early ASSERT return.
struct LocalePadrao {
    explicit LocalePadrao(const QLocale &l) { QLocale::setDefault(l); }
    ~LocalePadrao() { QLocale::setDefault(QLocale::c()); }
};

// ---- Text to value ---------------------------------------------------------------------------

struct Leitura {
    const char *nome;
    bool br;
    QString texto;
    // What Value() must give after setText.
    double valor;
};
void PrintTo(const Leitura &l, std::ostream *os) { *os << l.nome; }

class ValorDoTexto : public ::testing::TestWithParam<Leitura> {};

TEST_P(ValorDoTexto, ReadsTheWorkstationsForm)
{
    const Leitura &l = GetParam();
    LocalePadrao local(l.br ? kBr : kUs);
    forms::TNumEdit e;
    // The name matters for BrNamePlaceholder, where text equal to the object name reads as 0.
    e.setObjectName(QStringLiteral("NumEdit1"));
    // setText skips key handling, so the text arrives whole, as a paste would.
    e.setText(l.texto);   // typed or pasted as it is
    EXPECT_DOUBLE_EQ(e.Value(), l.valor);
}

// Worked readings: in Brazil "1.234" is 1234 because the point groups, while in the US it is
// 1.234. "1,2,3" gives 1.23 because only the first comma is the decimal separator and later ones
// are dropped. Letters and currency signs are dropped, so "R$ 7,5 kg" reads as 7.5.
INSTANTIATE_TEST_SUITE_P(
    TNumEdit, ValorDoTexto,
    ::testing::Values(Leitura{"BrThousandsAndDecimals", true, QStringLiteral("1.234,50"), 1234.5},
                      Leitura{"BrMinusZero", true, QStringLiteral("-0"), 0},
                      Leitura{"BrNegative", true, QStringLiteral("-12,5"), -12.5},
                      Leitura{"BrPastedPointIsGrouping", true, QStringLiteral("1.234"), 1234},
                      Leitura{"BrOnlyFirstSeparator", true, QStringLiteral("1,2,3"), 1.23},
                      Leitura{"BrNamePlaceholder", true, QStringLiteral("NumEdit1"), 0},
                      Leitura{"BrLettersDropped", true, QStringLiteral("R$ 7,5 kg"), 7.5},
                      Leitura{"UsThousandsAndDecimals", false, QStringLiteral("1,234.50"), 1234.5},
                      Leitura{"UsPastedPointIsDecimal", false, QStringLiteral("1.234"), 1.234},
                      Leitura{"UsNegative", false, QStringLiteral("-12.5"), -12.5}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TNumEdit, ShowsSeparatorsOnlyWithoutTheFocus)
{
    {
        LocalePadrao local(kBr);
        forms::TNumEdit e;
        e.setValue(1234.5);
        // text() carries no grouping and always shows the set number of decimals. textoExibido()
        // adds grouping, and setShowSeparator(false) turns that off.
        EXPECT_EQ(e.text(), QStringLiteral("1234,50"));
        EXPECT_EQ(e.textoExibido(), QStringLiteral("1.234,50"));
        e.setShowSeparator(false);
        EXPECT_EQ(e.textoExibido(), QStringLiteral("1234,50"));
        // Changing the decimals reformats the current value, 1234,50 becoming 1234,500.
        e.setDecimals(3);
        EXPECT_EQ(e.text(), QStringLiteral("1234,500"));
    }
    LocalePadrao local(kUs);
    forms::TNumEdit e;
    e.setValue(-1234.5);
    // In the US locale the sign stays in front of the grouped digits.
    EXPECT_EQ(e.textoExibido(), QStringLiteral("-1,234.50"));
}

// ---- Keys ------------------------------------------------------------------------------------

struct Tecla {
    const char *nome;
    QChar separador;
    int decimais;
    QString texto;
    int cursor, selInicio, selTamanho;
    TeclaNumero tecla;
    QString textoDepois;
    int cursorDepois;
    bool beep;
};
void PrintTo(const Tecla &t, std::ostream *os) { *os << t.nome; }

class Teclas : public ::testing::TestWithParam<Tecla> {};

TEST_P(Teclas, KeyGivesTextCaretAndBeep)
{
    const Tecla &t = GetParam();
    // The fields are text, caret, selection start and selection length. With no selection the
    // start is set to the caret.
    EstadoNumero e{t.texto, t.cursor, t.selTamanho ? t.selInicio : t.cursor, t.selTamanho};
    // aplicaTecla works on plain state with no widget, so each row checks one key's effect on
    // text, caret and beep for the given decimals and separator.
    const forms::ResultadoTecla r = forms::aplicaTecla(e, t.tecla, t.decimais, t.separador);
    EXPECT_EQ(r.estado.texto, t.textoDepois);
    EXPECT_EQ(r.estado.cursor, t.cursorDepois);
    EXPECT_EQ(r.beep, t.beep);
}

const TeclaNumero kCopia = TeclaNumero::de(TeclaNumero::Copiar);
const TeclaNumero kBack = TeclaNumero::de(TeclaNumero::Backspace);
// Wraps a typed character; kCopia and kBack stand for the non-character keys.
TeclaNumero ch(char c) { return TeclaNumero::de(QChar::fromLatin1(c)); }

// Worked examples: on "12,34" with the caret at 3, just after the comma, '5' goes in and the last
// decimal is pushed out, giving "12,53" with the caret at 4. At caret 5 the decimals are full, so
// '7' has nowhere to go and beeps. On "12345" with the caret at 1, ',' gives "1,23", cut to two
// decimals. '-' toggles the sign from any caret and moves the caret by one so it stays on the same
// digit.
INSTANTIATE_TEST_SUITE_P(
    TNumEdit, Teclas,
    ::testing::Values(
        Tecla{"MinusTogglesKeepingTheCaret", u',', 2, "15,00", 1, 0, 0, ch('-'), "-15,00", 2, false},
        Tecla{"MinusOnNegativeDropsTheSign", u',', 2, "-15,00", 3, 0, 0, ch('-'), "15,00", 2, false},
        Tecla{"MinusOnZeroStays", u',', 2, "0,00", 4, 0, 0, ch('-'), "0,00", 4, false},
        Tecla{"MinusOverAllReplaces", u',', 2, "12,34", 5, 0, 5, ch('-'), "-", 1, false},
        Tecla{"DigitAtEndOfFullDecimalsBeeps", u',', 2, "12,34", 5, 0, 0, ch('7'), "12,34", 5, true},
        Tecla{"DigitAfterSeparatorPushesLastOut", u',', 2, "12,34", 3, 0, 0, ch('5'), "12,53", 4, false},
        Tecla{"CopyOnFullDecimalsChangesNothing", u',', 2, "12,34", 3, 0, 0, kCopia, "12,34", 3, false},
        Tecla{"CopyAtEndOfFullDecimalsNoBeep", u',', 2, "12,34", 5, 0, 0, kCopia, "12,34", 5, false},
        Tecla{"BackspaceInFullDecimalsDropsOne", u',', 2, "12,34", 4, 0, 0, kBack, "12,4", 3, false},
        Tecla{"PointTypesTheComma", u',', 2, "12", 2, 0, 0, ch('.'), "12,", 3, false},
        Tecla{"SecondSeparatorMovesTheCaret", u',', 2, "12,3", 1, 0, 0, ch(','), "12,3", 3, false},
        Tecla{"SeparatorCutsToTheDecimals", u',', 2, "12345", 1, 0, 0, ch(','), "1,23", 2, false},
        Tecla{"NoDecimalsRefusesTheSeparator", u',', 0, "12", 2, 0, 0, ch(','), "12", 2, true},
        Tecla{"NothingBeforeTheMinus", u',', 2, "-5,00", 0, 0, 0, ch('7'), "-5,00", 0, true},
        Tecla{"MinusAtStartOfNegative", u',', 2, "-5,00", 0, 0, 0, ch('-'), "5,00", 0, false},
        Tecla{"LetterBeeps", u',', 2, "12", 2, 0, 0, ch('a'), "12", 2, true},
        Tecla{"DigitReplacesTheSelection", u',', 2, "12,34", 0, 0, 2, ch('9'), "9,34", 1, false},
        Tecla{"UsCommaTypesThePoint", u'.', 2, "12", 2, 0, 0, ch(','), "12.", 3, false},
        Tecla{"UsPushesLastDecimalOut", u'.', 2, "12.34", 3, 0, 0, ch('9'), "12.93", 4, false}),
    [](const auto &info) { return std::string(info.param.nome); });

// Keys on the real box: arrows, Home, End and Delete are the box's own, also with the decimals
// full; Ctrl+C there pushes nothing out; Ctrl+X and Ctrl+V go through the clipboard.
TEST(TNumEdit, RealKeysAsTheBoxTakesThem)
{
    LocalePadrao local(kBr);
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *e = new forms::TNumEdit(&janela);
    layout->addWidget(e);
    janela.show();
    // Focus and key events need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    e->setFocus();
    // The value is set after focus, so the text is the plain "12,34" with no grouping.
    e->setValue(12.34);
    e->setCursorPosition(5);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_EQ(e->cursorPosition(), 4);
    // Ctrl+C with the caret inside full decimals must not be taken as a typed character that
    // pushes a digit out.
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("12,34"));
    QTest::keyClick(e, Qt::Key_Home);
    EXPECT_EQ(e->cursorPosition(), 0);
    // Delete at position 0 removes the '1'.
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), QStringLiteral("2,34"));
    QTest::keyClick(e, Qt::Key_End);
    EXPECT_EQ(e->cursorPosition(), 4);
    // The point key types the comma; since the text already has one, the caret just moves to after
    // it, position 2.
    QTest::keyClick(e, Qt::Key_Period);
    EXPECT_EQ(e->cursorPosition(), 2);   // after the comma
    // '9' goes in and pushes the 3 out, giving "2,93".
    QTest::keyClick(e, Qt::Key_9);
    EXPECT_EQ(e->text(), QStringLiteral("2,93"));
    QTest::keyClick(e, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(e->Value(), -2.93);
    // Selects "-2" so that Ctrl+X puts exactly that on the clipboard.
    e->setSelection(0, 2);
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("-2"));
    // In the Brazilian locale the pasted point is grouping, so the whole-text paste reads as 1234.
    QApplication::clipboard()->setText(QStringLiteral("1.234"));
    e->selectAll();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(e->Value(), 1234);
}

// Leaving the box: in range the exit handler runs; out of range OnOutOfRange runs instead, the
// text is selected and the box keeps the focus.
TEST(TNumEdit, RangeCheckedOnLeaving)
{
    LocalePadrao local(kBr);
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *e = new forms::TNumEdit(&janela);
    auto *outro = new QLineEdit(&janela);
    layout->addWidget(e);
    layout->addWidget(outro);
    // Both bounds are inclusive: 10 passes and 11 does not.
    e->MinValue = 1;
    e->MaxValue = 10;
    int saidas = 0, foraDaFaixa = 0;
    e->OnExit = [&] { ++saidas; };
    e->OnOutOfRange = [&](forms::TNumEdit *) { ++foraDaFaixa; };
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));

    e->setFocus();
    e->setValue(11);
    // Moving focus away is what starts the range check.
    outro->setFocus();
    // Queued events are let run before the counts are read.
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(foraDaFaixa, 1);
    EXPECT_EQ(saidas, 0);
    // The box takes the focus back and selects all its text, so the value can be typed over.
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), e->text());

    // 10 is the maximum and is accepted: the exit handler runs, there is no new out-of-range call,
    // and the focus stays on the other edit.
    e->setValue(10);
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(foraDaFaixa, 1);
    EXPECT_TRUE(outro->hasFocus());
}

// ---- The OK/Cancel dialog that finishes the field being edited --------------------------------

TEST(TFilter5, ButtonsRunTheFieldsExitOnceAndARefusalKeepsTheDialog)
{
    LocalePadrao local(kBr);
    test::ScriptedOperator op;
    forms::TFilter5 dialogo;
    auto *layout = new QVBoxLayout(dialogo.clientArea());
    auto *e = new forms::TNumEdit(dialogo.clientArea());
    layout->addWidget(e);
    layout->addWidget(new QLineEdit(dialogo.clientArea()));
    e->MinValue = 1;
    e->MaxValue = 10;
    int saidas = 0;
    e->OnExit = [&] { ++saidas; };
    // An empty handler; the test checks only that the dialog stays open.
    e->OnOutOfRange = [](forms::TNumEdit *) {};

    // 20 is out of range, so the first OK click must leave the dialog shown. After 5, the same
    // click closes it and runs the field's exit once.
    op.onModal([&](QWidget *) {
        e->setFocus();
        e->setValue(20);
        dialogo.B_OK->click();
        EXPECT_TRUE(dialogo.isVisible()) << "out of range: the dialog stays";
        e->setValue(5);
        dialogo.B_OK->click();
        EXPECT_FALSE(dialogo.isVisible());
        // The dialog's own result is returned so that execModal reports it.
        return dialogo.result();
    });
    EXPECT_EQ(op.execModal(&dialogo), QDialog::Accepted);
    // Events queued by closing the dialog run before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(saidas, 1);

    // The box still holds 5, which is in range, so Cancel also finishes the field and the exit
    // count reaches 2.
    op.onModal([&](QWidget *) {
        e->setFocus();
        dialogo.B_Cancela->click();
        return dialogo.result();
    });
    EXPECT_EQ(op.execModal(&dialogo), QDialog::Rejected);
    QApplication::processEvents();
    EXPECT_EQ(saidas, 2);
}

// ---- The 3-D label ---------------------------------------------------------------------------

struct Extremos {
    // The starting values lie outside any image, so the first matching pixel sets all four.
    // direita at -1 means the colour was not found.
    int esquerda = 10000, direita = -1, topo = 10000, base = -1;
};

// Scans every pixel for an exact colour match and keeps the bounding box of the matches.
Extremos extremos(const QImage &img, QColor cor)
{
    Extremos e;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == cor) {
                e.esquerda = std::min(e.esquerda, x);
                e.direita = std::max(e.direita, x);
                e.topo = std::min(e.topo, y);
                e.base = std::max(e.base, y);
            }
    return e;
}

struct Rotulo {
    forms::TLabel3D label;
    Rotulo()
    {
        // Bold 28-point text without antialiasing, so every drawn pixel is exactly red, white or
        // black; the exact colour comparisons rely on this.
        QFont f(QStringLiteral("DejaVu Sans"), 28);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        label.setFont(f);
        label.setCaption(QStringLiteral("I"));
        label.setFontColor(Qt::red);
        QPalette p = label.palette();
        // A blue background, distinct from the three drawing colours.
        p.setColor(QPalette::Window, Qt::blue);
        label.setPalette(p);
    }
    // grab renders the label, and RGB32 gives every pixel full opacity, so pixelColor compares the
    // colour alone.
    QImage imagem() { return label.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(TLabel3D, RaisedDrawsHighlightFaceAndShadowOnePixelApart)
{
    Rotulo r;
    EXPECT_EQ(r.label.ColorHigh, QColor(Qt::white));
    EXPECT_EQ(r.label.ColorShadow, QColor(Qt::black));
    const QImage img = r.imagem();
    // Raised: the white highlight sits one pixel up and left of the red face, and the black shadow
    // one pixel down and right.
    const Extremos alto = extremos(img, Qt::white), face = extremos(img, Qt::red), sombra = extremos(img, Qt::black);
    ASSERT_GE(face.direita, 0);
    EXPECT_EQ(face.esquerda - alto.esquerda, 1);
    EXPECT_EQ(face.topo - alto.topo, 1);
    EXPECT_EQ(sombra.direita - face.direita, 1);
    EXPECT_EQ(sombra.base - face.base, 1);
    // The bottom-left pixel must be blue, showing that the label paints its own background.
    EXPECT_EQ(img.pixelColor(0, img.height() - 1), QColor(Qt::blue)) << "the background is filled";
}

TEST(TLabel3D, FloatingShadowFivePixelsOffAndStyleSwapsColours)
{
    Rotulo r;
    // Floating puts the shadow 5 deep and the highlight at 0.
    r.label.setStyle(forms::TLabel3D::lsFloating);   // raised to floating: no swap
    EXPECT_EQ(r.label.DepthShadow(), 5);
    EXPECT_EQ(r.label.DepthHigh(), 0);
    EXPECT_EQ(r.label.ColorShadow, QColor(Qt::black));
    const QImage img = r.imagem();
    const Extremos face = extremos(img, Qt::red), sombra = extremos(img, Qt::black);
    EXPECT_EQ(sombra.direita - face.direita, 5);
    EXPECT_EQ(sombra.base - face.base, 5);

    // Going to lowered swaps the highlight and shadow colours, so white now falls below and right
    // of the face.
    r.label.setStyle(forms::TLabel3D::lsLowered);   // floating to lowered: swapped
    EXPECT_EQ(r.label.ColorHigh, QColor(Qt::black));
    EXPECT_EQ(r.label.DepthShadow(), 1);
    const QImage baixo = r.imagem();
    EXPECT_EQ(extremos(baixo, Qt::white).direita - extremos(baixo, Qt::red).direita, 1) << "the light falls below";
    r.label.setStyle(forms::TLabel3D::lsRaised);    // lowered to raised: swapped back
    EXPECT_EQ(r.label.ColorHigh, QColor(Qt::white));
    // A negative depth is clamped to 0.
    r.label.setDepthHigh(-3);
    EXPECT_EQ(r.label.DepthHigh(), 0);
}

TEST(TLabel3D, AutoSizeTakesTheTextAndTheDepths)
{
    Rotulo r;
    const QFontMetrics fm(r.label.font());
    // The expected size is this text box plus both depths: raised 1 + 1 gives +2, and floating 0 +
    // 5 gives +5.
    const QSize texto = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextShowMnemonic | Qt::TextExpandTabs,
                                        QStringLiteral("I")).size();
    EXPECT_EQ(r.label.size(), texto + QSize(2, 2));
    r.label.setStyle(forms::TLabel3D::lsFloating);
    EXPECT_EQ(r.label.size(), texto + QSize(5, 5));
    const int altura = r.label.height();
    // Neither an empty caption nor a lone "&", the mnemonic marker with no visible text, shrinks
    // the label below one line.
    r.label.setCaption(QString());
    EXPECT_EQ(r.label.height(), altura) << "an empty caption keeps one line";
    r.label.setCaption(QStringLiteral("&"));
    EXPECT_EQ(r.label.height(), altura);

    // Right-aligned: the right edge stays where it was.
    forms::TLabel3D direita(QStringLiteral("<F11>"));
    // With right alignment, auto size moves the left edge, so after a shorter caption the right
    // edge and the y position stay where they were.
    direita.setAlignment(Qt::AlignRight);
    direita.move(100, 10);
    const int borda = direita.geometry().right();
    direita.setCaption(QStringLiteral("<F2>"));
    EXPECT_EQ(direita.geometry().right(), borda);
    EXPECT_EQ(direita.y(), 10);
}

} // namespace

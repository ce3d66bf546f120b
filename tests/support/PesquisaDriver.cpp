/*
 * Drives a lookup dialog by finding its widgets by object name and sending them QTest key and
 * mouse events, so the dialog reacts as it does to an operator's input. The search text is
 * "Word_Search", the column and operator lists are "ComboBox1" and "ComboBox2", and the grid is
 * "DBGrid1". The reading methods ask the grid's model for row counts, captions and cell text. A
 * missing widget, column, operator or caption records a non-fatal gtest failure and the test goes
 * on.
 */
#include "PesquisaDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace korva::test {

namespace {
// Finds a child of type T by object name. When none exists, it records a failure naming the widget
// and the window, and returns the null that findChild gave.
template <typename T>
T *filho(QWidget *janela, const char *nome)
{
    T *w = janela->findChild<T *>(QString::fromLatin1(nome));
    if (!w)
        ADD_FAILURE() << "no " << nome << " in " << janela->objectName().toStdString();
    return w;
}
} // namespace

PesquisaDriver::PesquisaDriver(QWidget *janela) : m_janela(qobject_cast<QDialog *>(janela))
{
    // qobject_cast gives null for a widget that is not a QDialog. The failure is recorded and
    // construction still completes.
    if (!m_janela)
        ADD_FAILURE() << "not a dialog";
}

void PesquisaDriver::digita(const QString &texto)
{
    auto *e = filho<QLineEdit>(m_janela, "Word_Search");
    e->setFocus();
    // Selecting all and then pressing Delete clears the old text through key events, so the
    // characters that follow replace it instead of being appended.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (const QChar c : texto) {
        // ASCII characters go as ordinary key clicks. Any other character is sent as Key_unknown
        // carrying only its text.
        if (c.unicode() < 128)
            QTest::keyClick(e, char(c.unicode()));
        else   // a letter of no key of its own, as an input method sends it
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void PesquisaDriver::cola(const QString &texto)
{
    auto *e = filho<QLineEdit>(m_janela, "Word_Search");
    e->setFocus();
    e->setText(texto);
}

void PesquisaDriver::coluna(const QString &nome)
{
    auto *c = filho<QComboBox>(m_janela, "ComboBox1");
    const int i = c->findText(nome);
    if (i < 0)
        ADD_FAILURE() << "no column " << nome.toStdString();
    c->setCurrentIndex(i);
}

void PesquisaDriver::operador(const QString &operador)
{
    auto *c = filho<QComboBox>(m_janela, "ComboBox2");
    const int i = c->findText(operador);
    if (i < 0)
        ADD_FAILURE() << "no operator " << operador.toStdString();
    c->setCurrentIndex(i);
}

void PesquisaDriver::caixa(const QString &modo)
{
    // Two modes map to button names: "Maiusculas" gives "RadioMaiuscula" and "Minusculas" gives
    // "RadioMinuscula". Any other mode is appended as given, so "Identico" gives "RadioIdentico".
    const QString nome = QStringLiteral("Radio") + (modo == QLatin1String("Maiusculas") ? QStringLiteral("Maiuscula")
                                                    : modo == QLatin1String("Minusculas") ? QStringLiteral("Minuscula")
                                                                                           : modo);
    auto *r = m_janela->findChild<QRadioButton *>(nome);
    if (!r) {
        ADD_FAILURE() << "no case button " << nome.toStdString();
        return;
    }
    // On its circle: the button may be wider than what it draws.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
    // The check confirms the click landed on the circle and actually selected the button.
    if (!r->isChecked())
        ADD_FAILURE() << "case button not checked: " << nome.toStdString();
}

void PesquisaDriver::pesquisa()
{
    auto *e = filho<QLineEdit>(m_janela, "Word_Search");
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
}

int PesquisaDriver::colunaDoTitulo(const QString &titulo) const
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    // Scans the horizontal header captions in model order, and the first match wins.
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->model()->headerData(c, Qt::Horizontal).toString() == titulo)
            return c;
    ADD_FAILURE() << "no title " << titulo.toStdString();
    return -1;
}

void PesquisaDriver::clicaTitulo(const QString &titulo)
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    QHeaderView *h = g->horizontalHeader();
    const int c = colunaDoTitulo(titulo);
    // Clicks the middle of the section in viewport coordinates, so scrolling is accounted for. A
    // section at 120 with width 80 is clicked at x = 160.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
}

int PesquisaDriver::linhas() const
{
    return filho<QTableView>(m_janela, "DBGrid1")->model()->rowCount();
}

QString PesquisaDriver::texto(int linha, const QString &titulo) const
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    return g->model()->index(linha, colunaDoTitulo(titulo)).data().toString();
}

QStringList PesquisaDriver::valores(const QString &titulo) const
{
    QStringList l;
    // linhas() is evaluated again on each pass, and each texto() call looks up the column by
    // caption again.
    for (int r = 0; r < linhas(); ++r)
        l << texto(r, titulo);
    return l;
}

QStringList PesquisaDriver::titulosVisiveis() const
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    QStringList l;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            l << g->model()->headerData(c, Qt::Horizontal).toString();
    return l;
}

QStringList PesquisaDriver::colunasPesquisaveis() const
{
    auto *c = filho<QComboBox>(m_janela, "ComboBox1");
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

QString PesquisaDriver::operadorAtual() const { return filho<QComboBox>(m_janela, "ComboBox2")->currentText(); }
QString PesquisaDriver::colunaAtual() const { return filho<QComboBox>(m_janela, "ComboBox1")->currentText(); }
QString PesquisaDriver::textoPesquisa() const { return filho<QLineEdit>(m_janela, "Word_Search")->text(); }

void PesquisaDriver::escolhe(int linha)
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    g->setFocus();
    int coluna = 0;
    // Chooses the first visible column but stops at the last one. With three columns where 0 and 1
    // are hidden, column 2 is used, and with every column hidden, the last column is used.
    while (coluna < g->model()->columnCount() - 1 && g->isColumnHidden(coluna))
        ++coluna;
    g->setCurrentIndex(g->model()->index(linha, coluna));
}

void PesquisaDriver::marca(int linha)
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    g->setFocus();
    // Space is sent with the current index on column 0 of the row, where the tick is expected.
    g->setCurrentIndex(g->model()->index(linha, 0));
    QTest::keyClick(g, Qt::Key_Space);
}

void PesquisaDriver::clicaBotao(const QString &nome)
{
    auto *b = m_janela->findChild<QAbstractButton *>(nome);
    if (!b) {
        ADD_FAILURE() << "no button " << nome.toStdString();
        return;
    }
    // click() fires the button's clicked signal without any mouse position, so a button wider than
    // what it draws is not a concern here.
    b->click();
}

void PesquisaDriver::enterNaGrade()
{
    auto *g = filho<QTableView>(m_janela, "DBGrid1");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
}

void PesquisaDriver::esc()
{
    QWidget *foco = QApplication::focusWidget();
    // Escape goes to the focused widget only when that widget belongs to this dialog. Otherwise it
    // goes to the dialog itself, so a widget focused in another window never receives it.
    QTest::keyClick(foco && foco->window() == m_janela ? foco : m_janela, Qt::Key_Escape);
}

void PesquisaDriver::ok()
{
    clicaBotao(QStringLiteral("B_OK"));
}

bool PesquisaDriver::aberta() const
{
    // Becomes false once the dialog has been accepted, rejected or otherwise hidden.
    return m_janela->isVisible();
}

} // namespace korva::test

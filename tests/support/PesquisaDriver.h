#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace korva::test {

// Works a lookup dialog as the operator does: types into its search text, picks the column, the
// operator and the case, presses Enter or its buttons, moves in the grid, ticks rows, clicks
// titles. Lives for one showing (see ScriptedOperator::onPesquisa).
class PesquisaDriver {
public:
    explicit PesquisaDriver(QWidget *janela);

    QDialog &janela() const { return *m_janela; }

    // Key by key into the search text (its old text selected first, so replaced).
    void digita(const QString &texto);
    // As pasted: the whole text at once (control characters and long texts included).
    void cola(const QString &texto);
    void coluna(const QString &nome);
    void operador(const QString &operador);
    // "Maiusculas", "Minusculas", "Identico"; dialog 1: "Conteudo", "Iniciado", "Finalizado".
    void caixa(const QString &modo);
    // Enter in the search text.
    void pesquisa();
    // A click on a column title (by its caption).
    void clicaTitulo(const QString &titulo);

    int linhas() const;
    // The grid's text of a row (display order) and column caption.
    QString texto(int linha, const QString &titulo) const;
    QStringList valores(const QString &titulo) const;   // the whole column, grid order
    QStringList titulosVisiveis() const;
    QStringList colunasPesquisaveis() const;
    QString operadorAtual() const;
    QString colunaAtual() const;
    QString textoPesquisa() const;

    void escolhe(int linha);
    // Space on the tick of a row (multiple dialog).
    void marca(int linha);
    void clicaBotao(const QString &nome);
    // Enter in the grid (OK), Esc (Cancel), or the toolbar's "&OK".
    void enterNaGrade();
    void esc();
    void ok();

    bool aberta() const;

private:
    int colunaDoTitulo(const QString &titulo) const;
    QDialog *m_janela;
};

} // namespace korva::test

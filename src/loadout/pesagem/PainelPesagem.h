#pragma once

#include "CamposPesagem.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korva::db {
class Connection;
}

namespace korva::loadout::pesagem {

// The weighing panel's fields: lot, production date, product, pieces, tare with its factor and
// "Fixar", the tare figure, "Imprimir Etiqueta", the tendal line and the scale. Its routines
// (RotinaPainelPesagem) work on it through CamposPesagem; the scale read-out sits beside it.
class PainelPesagem : public QWidget, public CamposPesagem {
    Q_OBJECT
public:
    PainelPesagem(db::Connection &db, int empresa, QWidget *parent = nullptr);

    // A number of one of the panel's fields in the plant's form ("1,5", "1.234,5"; "0.8" too).
    static double numero(const QLineEdit *campo);

    double lote() const override;
    void defineLote(double lote) override;
    void focaLote() override;
    double produto() const override;
    void focaProduto() override;
    double pecas() const override;
    void definePecas(double pecas) override;
    double tara() const override;
    void defineTara(double tara) override;
    double fator() const override;
    void defineFator(double fator) override;
    void focaFator() override;
    bool taraFixa() const override;
    bool taraEditavel() const override;
    void defineFiguraTara(const QString &texto) override;
    QDate dataProducao() const override;
    void defineDataProducao(const QDate &data) override;
    bool dataProducaoVisivel() const override;
    void focaDataProducao() override;
    bool impressaoAutomatica() const override;
    void defineImpressaoAutomatica(bool habilitada, bool marcada, bool visivel) override;
    void habilitaImpressaoAutomatica(bool habilitada) override;
    void habilitaCampos(bool habilitados) override;

    // The lookups of the lot (SpeedButton2, F3 in the lot field) and the product (SpeedButton3,
    // F3 in the product field): plain lists; a choice goes into the field and leaves it.
    void SpeedButton2Click();
    void SpeedButton3Click();

    QLineEdit *NumEdit1, *NumEdit3, *NumEdit4, *NumEdit2, *nedtFatorPesagem;
    QDateEdit *AdrockDateTimeEdit1;
    QToolButton *SpeedButton2, *SpeedButton3;
    QLabel *Label18, *Label23, *lblLinhaProducao, *lblBalanca;
    QCheckBox *chktarafixa, *cbImprimeEtqAut;
    QComboBox *DBLookupLinhaProducao, *cmbBalanca;

signals:
    // A field was left (Enter, Tab, a click elsewhere) or a lookup filled it.
    void loteSaiu();
    void produtoSaiu();
    void pecasSaiu();
    void taraSaiu();
    void fatorSaiu();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    db::Connection &m_db;
    int m_empresa;
};

} // namespace korva::loadout::pesagem

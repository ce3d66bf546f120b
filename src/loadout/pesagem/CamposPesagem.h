#pragma once

#include <QDate>
#include <QString>

namespace korva::loadout::pesagem {

// The weighing panel's fields as its routines see them: values and what may be done to them,
// no widget. The panel (PainelPesagem) implements it.
class CamposPesagem {
public:
    virtual ~CamposPesagem() = default;
    // Lot ("Lote"), product ("Produto"), pieces ("Peças"): 0 when empty or unreadable.
    virtual double lote() const = 0;
    virtual void defineLote(double lote) = 0;
    virtual void focaLote() = 0;
    virtual double produto() const = 0;
    virtual void focaProduto() = 0;
    virtual double pecas() const = 0;
    virtual void definePecas(double pecas) = 0;
    // Tare per weighing ("Tara") and its factor ("Fator Tara").
    virtual double tara() const = 0;
    virtual void defineTara(double tara) = 0;
    virtual double fator() const = 0;
    virtual void defineFator(double fator) = 0;
    virtual void focaFator() = 0;
    virtual bool taraFixa() const = 0;             // "Fixar" checked
    virtual bool taraEditavel() const = 0;         // the tare field is enabled and can take the focus
    virtual void defineFiguraTara(const QString &texto) = 0;   // the tare figure under "Tara"
    // Production date ("Produção").
    virtual QDate dataProducao() const = 0;
    virtual void defineDataProducao(const QDate &data) = 0;
    virtual bool dataProducaoVisivel() const = 0;
    virtual void focaDataProducao() = 0;
    // "Imprimir Etiqueta".
    virtual bool impressaoAutomatica() const = 0;
    virtual void defineImpressaoAutomatica(bool habilitada, bool marcada, bool visivel) = 0;
    virtual void habilitaImpressaoAutomatica(bool habilitada) = 0;
    // The panel's fields and labels usable (a user with a tendal line) or not.
    virtual void habilitaCampos(bool habilitados) = 0;
};

} // namespace korva::loadout::pesagem

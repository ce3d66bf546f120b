#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace korva::test {

// Builds a small plant in the test database, one line per thing: a company, a customer, a
// product, a load, an order, an item, a box read into an item. Everything is committed through
// a connection of its own; numbers are drawn from a counter so builders never collide.
class Planta {
public:
    // A company with its shipping parameters.
    int empresa(const QString &razaoSocial = QStringLiteral("Frigorífico Teste"));
    int cliente();
    double produto();
    double romaneio(int empresa, const QDateTime &data, bool liberado = true);
    double pedido(double romaneio, int empresa, const QString &situacao = QStringLiteral("A"), int expedido = 0,
                  const QVariant &sintegra = {});
    double item(double pedido, int expedido = 0);
    // A box read into an item (a number of another plant: no stock record).
    void caixa(double item);

    // A warehouse of the company.
    int almoxarifado(int empresa);
    // A product of its own (not the shared one); its code in *codigo when asked.
    double novoProduto(int *codigo = nullptr, double pesoBruto = 0);
    // An item of a given product and quantity.
    double itemDe(double pedido, double produto, double quantidade);
    // A box in stock: printed (production) date and expiry date; returns its ID_LOTE_ENTRADA.
    double caixaEstoque(double produto, int almoxarifado, const QDateTime &impressa, const QDateTime &validade);

    // Runs SQL as the superuser with values bound ($1, $2 ...); the first value of the first row.
    QVariant sql(const QString &text, const QVariantList &values = {});

    // A number not used before in this test program (codes, ids, box numbers).
    int proximo();

private:
    int m_cliente = 0;
    double m_produto = 0;
};

} // namespace korva::test

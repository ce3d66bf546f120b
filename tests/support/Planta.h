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

    // Runs SQL as the superuser with values bound ($1, $2 ...); the first value of the first row.
    QVariant sql(const QString &text, const QVariantList &values = {});

private:
    int proximo();
    int m_cliente = 0;
    double m_produto = 0;
};

} // namespace korva::test

#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace korva::db {
class Connection;
class DataSet;
}

// The billing closure of a load and its reversal, without widgets.
namespace korva::loads {

// The 37 columns the closure writes to the load row (the rest of the row is read only).
const QStringList &colunasCabecalhoRomaneio();

// The number of the first order of the load with an item not shipped (items labelled
// 'CANCELADO' aside); empty when every order's shipping is closed.
QString PedidoNaoEncerrado(db::Connection &db, double romaneio);

// Reads the load row fresh by its number into `dados`, with its display names and delivery
// sector code, ready to be edited: a save writes only the columns that changed, and only while
// they still hold what was read (another dock's change to them refuses the save); a "delete"
// writes the seal it was read with back and removes nothing.
void AbreRomaneioCabecalho(db::DataSet &dados, double romaneio);

// The load's live orders (not cancelled), by number.
QList<double> PedidosRomaneio(db::Connection &db, double romaneio);

// After the header screen, saved or not: the shipped similar products of every live order move
// to items of their own and the load log records the end, in one unit of work.
void ConcluiFechamento(db::Connection &db, double romaneio);

// Loads of the company (:CODIGO_EMPRESA) a reversal may pick: sealed, none of their orders
// invoiced, newest first. Columns "Romaneio",
// "Região de Venda", "Placa", "Lacre", "Data".
QString sqlRomaneiosEstornaveis();

// The load's weighing audit is closed.
bool AuditoriaFechada(db::Connection &db, double romaneio);
// The gross weight of the load's truck weighing (0 without one).
double PesoBrutoPesagem(db::Connection &db, double romaneio);

// The reversal's writes as one unit of work: the gross weighing cleared (when asked), the
// shipping webhook's "D" document read (preparaWebhook, which returns its request), the seal
// cleared, every live order's similar products undone, the load log stamped, and last the
// webhook's request. Any failure leaves everything as it was and passes on.
void EstornaFechamento(db::Connection &db, double romaneio, bool limpaPesagem,
                       const std::function<std::function<void()>()> &preparaWebhook);

} // namespace korva::loads

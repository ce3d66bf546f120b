#pragma once

#include <QList>
#include <QString>
#include <exception>

namespace korva::db { class Connection; }

// Closing a load's shipping and undoing it, without widgets.
namespace korva::loads {

// The session user's right to close and re-open loads (PERMITE_ENCERRAR_ROMANEIO_EXP), and to
// reverse a billing closure (PERMITE_ESTORNO_FECH_EXPEDICAO, ALTERAR_NOTA_SAIDA): the employee
// row whose user name is the session's, compared whole (trimmed, any letter case), never as a
// pattern. 0 without a row.
double DireitoFuncionario(db::Connection &db, const QString &coluna);

// A load of the list as the closing sees it: its number and where it ships from.
struct RomaneioSelecionado {
    double numero = 0;
    QString localExpedicao;
};

// What closing the selected loads did: the loads closed, those left as they were ('M' loads and
// those that failed), and the first failure, passed on by the caller once the list is refreshed.
struct ResultadoEncerramento {
    QList<double> encerrados;
    QList<double> ignorados;
    std::exception_ptr primeiroErro;
};

// Closes each load's shipping in a unit of work of its own: a load that fails stays open and
// the others close. Loads shipped from 'M' are never closed from the list.
ResultadoEncerramento EncerraExpedicao(db::Connection &db, const QList<RomaneioSelecionado> &romaneios);

// Re-opens what closing the load's shipping marked shipped, in one unit of work.
void DesfazEncerramento(db::Connection &db, double romaneio);

} // namespace korva::loads

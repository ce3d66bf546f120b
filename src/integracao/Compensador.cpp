#include "Compensador.h"

#include "Pendencias.h"
#include "host/DataModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace korva::integracao {

namespace {

QPointer<QTimer> &relogio()
{
    static QPointer<QTimer> t;
    return t;
}

bool emRodada = false;

void rodada()
{
    // A request waits in a local event loop: a tick meanwhile must not start a second round.
    if (emRodada)
        return;
    emRodada = true;
    try {
        db::Connection &db = host::Database1();
        if (db.isConnected())
            CompensaPendentes(db, kCarenciaCompensacao);
    } catch (...) {
        // The next round tries again; the rows keep their last error.
    }
    emRodada = false;
}

} // namespace

void IniciaCompensador()
{
    if (relogio() || !QCoreApplication::instance())
        return;
    auto *t = new QTimer(QCoreApplication::instance());
    t->setInterval(60 * 1000);
    QObject::connect(t, &QTimer::timeout, t, rodada);
    t->start();
    relogio() = t;
    AgendaRodadaCompensacao();
}

void ParaCompensador()
{
    delete relogio().data();
}

void AgendaRodadaCompensacao()
{
    if (QTimer *t = relogio())
        QTimer::singleShot(0, t, rodada);
}

} // namespace korva::integracao

#include "Library.h"

#include "host/DataModule.h"
#include "host/Seams.h"
#include "host/TF_Erro.h"
#include "host/U_KORVA.h"
#include "integracao/Compensador.h"
#include "db/Query.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "forms/PesquisasGlobais.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include <QApplication>

namespace korva::host {

Library &Library::instance()
{
    static Library library;
    return library;
}

void Library::startup()
{
    if (isStarted())
        return;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "expedicao";
        static char *argv[] = {name, nullptr};
        m_ownApp = std::make_unique<QApplication>(argc, argv);
    }
    // In the start-up's order: the lookups, the error box, the data module.
    forms::CriaPesquisasGlobais();
    forms::DefineConexaoPesquisas([]() -> db::Connection & { return Database1(); });
    m_erro = new TF_Erro;
    m_dataModule = std::make_unique<TDataModule_Library>();
    setDataModule(m_dataModule.get());
}

void Library::DBSync(PGconn *connection)
{
    startup();
    forms::ErrorHandler::install(m_erro);

    db::Connection &db = m_dataModule->Database1;
    db.close();
    db.attach(connection);

    // The host's hand-over rows: "*BDE*NAME" = value, consumed by this call.
    QStringList params;
    {
        db::Query q(db, QStringLiteral("SELECT NAME, C_VALUE FROM KORVA.KORVA_SESSION "
                                       "WHERE NAME LIKE '*BDE*%' ORDER BY N_VALUE"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            params << q.text(QStringLiteral("NAME")).remove(QStringLiteral("*BDE*")) + u'=' + q.text(QStringLiteral("C_VALUE"));
        q.setSql(QStringLiteral("DELETE FROM KORVA.KORVA_SESSION WHERE NAME LIKE '*BDE*%'"));
        q.exec();
    }
    db.close();
    db.setParams(params);
    db.attach(connection);
    // The library's settings on the shared session, redone whenever a lost link is reset.
    db.preparaSessao(db::Connection::Origem::Anexo);

    m_dataModule->siLangDispatcher_Main->setActiveLanguage(paramAsInt(db, QStringLiteral("LANGUAGE"), 1));
}

void Library::Ex_F_ExpedicaoNovo(bool modal)
{
    startup();
    integracao::IniciaCompensador();   // posts a dead process left are compensated from here on
    auto &op = forms::Operator::current();
    if (modal) {
        auto screen = std::make_unique<loads::TF_ExpedicaoNovo>();
        screen->setCriaDetalhe(&loadout::criaDetalhe);
        m_expedicao = screen.get();
        const QDateTime servidor = DataHoraServidor();
        const QDateTime local = Workstation::current().now();
        const qint64 diferenca = local.msecsTo(servidor);
        if (diferenca > toleranciaRelogioMs || diferenca < -toleranciaRelogioMs) {
            op.message(forms::Operator::Icon::Warning, QStringLiteral("Aviso"),
                       QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            return;
        }
        op.execModal(screen.get());
        return;   // the screen goes with its owner; m_expedicao empties itself
    }
    auto *screen = new loads::TF_ExpedicaoNovo;
    screen->setCriaDetalhe(&loadout::criaDetalhe);
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    m_expedicao = screen;
    m_windows.append(screen);
    screen->show();
}

loads::TF_ExpedicaoNovo *Library::F_ExpedicaoNovo() const
{
    return m_expedicao.data();
}

int Library::ownedWindowCount() const
{
    int n = 0;
    for (const auto &w : m_windows)
        n += w ? 1 : 0;
    return n;
}

void Library::LibExit()
{
    // Screens first: they hold queries on the connection the data module is about to free.
    for (const auto &w : std::as_const(m_windows)) {
        if (w) {
            w->close();
            delete w.data();
        }
    }
    m_windows.clear();
    integracao::ParaCompensador();
    forms::ErrorHandler::install(nullptr);
    // Freed in the order they were made.
    forms::LiberaPesquisasGlobais();
    forms::DefineConexaoPesquisas({});
    delete m_erro;
    m_erro = nullptr;
    setDataModule(nullptr);
    m_dataModule.reset();
    m_ownApp.reset();
}

} // namespace korva::host

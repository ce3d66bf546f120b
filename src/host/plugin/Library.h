#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

struct pg_conn;
typedef struct pg_conn PGconn;
class QApplication;

namespace korva::loads { class TF_ExpedicaoNovo; }

namespace korva::host {

class TF_Erro;
class TDataModule_Library;

// What lives between the host loading the library and LibExit: the error box, the data
// module, and the shipping screens the library still owns. Everything runs on the host's
// user-interface thread.
class Library {
public:
    static Library &instance();

    // The start-up objects, created on first use (widgets need the application object, which
    // the host may create after loading us). Uses the host's QApplication, or one of our own.
    void startup();
    bool isStarted() const { return m_dataModule != nullptr; }

    void DBSync(PGconn *connection);
    void Ex_F_ExpedicaoNovo(bool modal);
    void LibExit();

    TF_Erro *F_Erro() const { return m_erro; }
    TDataModule_Library *dataModule() const { return m_dataModule.get(); }
    // The shipping screen most recently opened; empty once that screen is gone.
    loads::TF_ExpedicaoNovo *F_ExpedicaoNovo() const;
    int ownedWindowCount() const;

    // Clock tolerance between the server and the workstation for the modal screen.
    static constexpr qint64 toleranciaRelogioMs = 3LL * 60 * 60 * 1000;

private:
    Library() = default;
    std::unique_ptr<QApplication> m_ownApp;
    TF_Erro *m_erro = nullptr;
    std::unique_ptr<TDataModule_Library> m_dataModule;
    QPointer<loads::TF_ExpedicaoNovo> m_expedicao;
    QList<QPointer<QWidget>> m_windows;   // non-modal screens: hidden on close, freed by LibExit
};

} // namespace korva::host

#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QTranslator;

namespace korva::host {

// Switches the interface language: 1 Portuguese, 2 Spanish, 3 English. Qt's own texts
// (dialog buttons, context menus) follow through Qt's translations.
class LangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LangDispatcher(QObject *parent = nullptr);
    ~LangDispatcher() override;
    static QStringList languages() { return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}; }
    int activeLanguage() const { return m_active; }
    void setActiveLanguage(int language);
signals:
    void languageChanged(int language);
private:
    int m_active = 0;
    std::unique_ptr<QTranslator> m_qt;
};

// The data module: the library's connection "Data_Base" and the language dispatcher.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *parent = nullptr);
    ~TDataModule_Library() override;

    db::Connection Database1;
    LangDispatcher *siLangDispatcher_Main;

    // Sets the session's current company.
    void SetEmpresa(int empresa);

    // Parameter list used when the library connects by itself before the host hands over
    // its connection: the fixed access settings plus the deployment's server and user.
    static QStringList designTimeParams();

    // The session's set-up that every reset of a lost link redoes (see db::Connection): the
    // company and program the session had, the national-language settings, and the time-outs
    // of the deployment (lock time-out for reads and their registration, statement time-out for
    // interactive work).
    void PreparaSessao(db::Connection &db, db::Connection::Origem origem);
    int lockTimeoutMs() const { return m_lockTimeoutMs; }
    int statementTimeoutMs() const { return m_statementTimeoutMs; }

private:
    void Database1AfterConnect(db::Connection &db);
    QString m_empresa, m_programa;   // the session's, as last set or seen
    int m_lockTimeoutMs = 3000;
    int m_statementTimeoutMs = 30000;
};

// The data module of the running library (throws when the library is not started).
TDataModule_Library &DataModule();
db::Connection &Database1();
void setDataModule(TDataModule_Library *dm);

// Integer value of a parameter-list entry, or fallback when missing or not a whole number.
int paramAsInt(const db::Connection &db, const QString &name, int fallback);

} // namespace korva::host

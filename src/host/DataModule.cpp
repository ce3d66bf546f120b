/*
 * Holds the process's data module: the Database1 connection, its parameters taken from the
 * deployment settings, and the session setup run when it connects. The constructor sets the
 * parameters, registers Database1AfterConnect and PreparaSessao with the connection, and reads the
 * lock and statement timeouts. PreparaSessao either records a session's company and program or,
 * after a reconnection, restores them with the timeouts; SetEmpresa keeps the stored company in
 * step. One global pointer, set by setDataModule, serves DataModule() and Database1(), which throw
 * DbError until it is set. LangDispatcher switches the forms' language and Qt's own translation.
 */
#include "DataModule.h"

#include "Seams.h"
#include "db/DbError.h"
#include "db/DeploymentSettings.h"
#include "db/Query.h"
#include "forms/Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korva::host {

namespace {
TDataModule_Library *g_dataModule = nullptr;
}

LangDispatcher::LangDispatcher(QObject *parent) : QObject(parent)
{
    // Starts in language 1, loading its Qt translation when an application object exists.
    setActiveLanguage(1);
}

LangDispatcher::~LangDispatcher()
{
    // Removes the translator only while the application object still exists.
    if (m_qt && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_qt.get());
}

void LangDispatcher::setActiveLanguage(int language)
{
    // Values outside 1..3, such as 0 or 4, become 1.
    if (language < 1 || language > 3)
        language = 1;
    // Asking for the same language again does nothing and emits no signal.
    if (language == m_active)
        return;
    m_active = language;
    forms::defineIdioma(language);
    if (QCoreApplication::instance()) {
        if (m_qt)
            QCoreApplication::removeTranslator(m_qt.get());
        // Indexed by language - 1: 1 is pt_BR, 2 is es and 3 is en.
        static const char *const files[] = {"qtbase_pt_BR", "qtbase_es", "qtbase_en"};
        m_qt = std::make_unique<QTranslator>();
        // If the load fails, no translator is kept, instead of an empty one being installed.
        if (m_qt->load(QString::fromLatin1(files[language - 1]), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(m_qt.get());
        else
            m_qt.reset();
    }
    // The signal is emitted even when there is no application object.
    emit languageChanged(language);
}

TDataModule_Library::TDataModule_Library(QObject *parent)
    : QObject(parent), siLangDispatcher_Main(new LangDispatcher(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.setParams(designTimeParams());
    Database1.setAfterConnect([this](db::Connection &db) { Database1AfterConnect(db); });
    Database1.setSessionSetup([this](db::Connection &db, db::Connection::Origem origem) { PreparaSessao(db, origem); });
    const db::DeploymentSettings settings = db::DeploymentSettings::load();
    // Converts seconds to milliseconds; the defaults of 3 and 30 become 3000 and 30000.
    m_lockTimeoutMs = int(settings.seconds(QStringLiteral("KORVA_LOCK_TIMEOUT"), 3) * 1000);
    m_statementTimeoutMs = int(settings.seconds(QStringLiteral("KORVA_STATEMENT_TIMEOUT"), 30) * 1000);
}

void TDataModule_Library::PreparaSessao(db::Connection &db, db::Connection::Origem origem)
{
    db::Query q(db);
    if (origem == db::Connection::Origem::Reconexao) {
        // The new server session starts blank: it gets back what the lost one had.
        q.setSql(QStringLiteral(
            "SELECT KORVA.SET_NLS_PARAMETERS(), set_config('korva.empresa', coalesce(:EMPRESA, ''), false), "
            "       set_config('korva.programa', coalesce(:PROGRAMA, ''), false), "
            "       set_config('lock_timeout', :LOCK, false), set_config('statement_timeout', :STATEMENT, false)"));
        // Restores the company and the program saved from the earlier session; coalesce turns a
        // null into an empty text.
        q.bind(QStringLiteral("EMPRESA"), m_empresa).bind(QStringLiteral("PROGRAMA"), m_programa);
    } else {
        // A session opened or handed over: its company and program are what the reset restores.
        q.setSql(QStringLiteral(
            "SELECT current_setting('korva.empresa', true) AS EMPRESA, current_setting('korva.programa', true) AS PROGRAMA, "
            "       set_config('lock_timeout', :LOCK, false), set_config('statement_timeout', :STATEMENT, false)"));
    }
    // Both branches pass the timeouts to set_config as text in milliseconds, for example "3000".
    q.bind(QStringLiteral("LOCK"), QString::number(m_lockTimeoutMs))
        .bind(QStringLiteral("STATEMENT"), QString::number(m_statementTimeoutMs)).open();
    // The values are read back only for a new or handed-over session; after a reconnection the
    // stored ones stay.
    if (origem != db::Connection::Origem::Reconexao) {
        m_empresa = q.text(QStringLiteral("EMPRESA"));
        m_programa = q.text(QStringLiteral("PROGRAMA"));
    }
}

TDataModule_Library::~TDataModule_Library()
{
    // Closes the connection before the members are destroyed.
    Database1.close();
}

QStringList TDataModule_Library::designTimeParams()
{
    const db::DeploymentSettings settings = db::DeploymentSettings::load();
    QStringList params = {
        QStringLiteral("OPEN MODE=READ/WRITE"), QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("MAX ROWS=-1"), QStringLiteral("ROWSET SIZE=20"), QStringLiteral("BLOB SIZE=8192"),
    };
    const QString company = settings.value(QStringLiteral("KORVA_DEFAULT_COMPANY"));
    // DEFAULT COMPANY falls back to "1" when the setting is empty.
    params << QStringLiteral("DEFAULT COMPANY=%1").arg(company.isEmpty() ? QStringLiteral("1") : company);
    // The server, user and password are added only when set, so an unset one is left out of the
    // parameters entirely.
    if (const QString v = settings.value(QStringLiteral("KORVA_DB_SERVER")); !v.isEmpty())
        params << QStringLiteral("SERVER NAME=") + v;
    if (const QString v = settings.value(QStringLiteral("KORVA_DB_USER")); !v.isEmpty())
        params << QStringLiteral("USER NAME=") + v;
    if (const QString v = settings.value(QStringLiteral("KORVA_DB_PASSWORD")); !v.isEmpty())
        params << QStringLiteral("PASSWORD=") + v;
    return params;
}

void TDataModule_Library::Database1AfterConnect(db::Connection &db)
{
    // The role's password is a deployment setting, never part of the program text.
    const QString rolePassword = db::DeploymentSettings::load().value(QStringLiteral("KORVA_ROLE_PASSWORD"));
    // Runs in order: enable the role, take it, set the NLS parameters, then set the company under
    // that role.
    db::Query q(db, QStringLiteral("SELECT KORVA.HABILITA_PAPEL('KORVA_USER', :SENHA)"));
    q.bind(QStringLiteral("SENHA"), rolePassword).exec();
    q.setSql(QStringLiteral("SET ROLE KORVA_USER"));
    q.exec();
    q.setSql(QStringLiteral("SELECT KORVA.SET_NLS_PARAMETERS()"));
    q.exec();
    q.setSql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(:EMPRESA)"));
    // Uses DEFAULT COMPANY from the parameters, or 1 when it is missing or not a number.
    q.bind(QStringLiteral("EMPRESA"), paramAsInt(db, QStringLiteral("DEFAULT COMPANY"), 1)).exec();
}

void TDataModule_Library::SetEmpresa(int empresa)
{
    db::Query q(Database1, QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(:EMPRESA)"));
    q.bind(QStringLiteral("EMPRESA"), empresa).exec();
    // Stored so that a later reconnection restores this company.
    m_empresa = QString::number(empresa);
}

int paramAsInt(const db::Connection &db, const QString &name, int fallback)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12, while "abc" or an empty value gives the
    // fallback.
    const int v = db.param(name).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

TDataModule_Library &DataModule()
{
    // Throws until setDataModule has stored a non-null pointer.
    if (!g_dataModule)
        throw db::DbError(QStringLiteral("A biblioteca de expedição não foi iniciada."));
    return *g_dataModule;
}

db::Connection &Database1()
{
    return DataModule().Database1;
}

void setDataModule(TDataModule_Library *dm)
{
    // Stores the pointer without taking ownership; storing null makes DataModule() throw again.
    g_dataModule = dm;
}

} // namespace korva::host

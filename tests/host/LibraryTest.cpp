// The library's lifecycle: hand-over rows, language, the clock check and the screens it owns.
#include "HostFixture.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "host/U_KORVA.h"
#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "loads/TF_ExpedicaoNovo.h"

#include <QApplication>
#include <QPointer>
#include <QTranslator>

using namespace korva;
using korva::test::PgHandle;
using korva::test::TestDatabase;

namespace {

class DBSyncTest : public korva::test::HostFixture {
protected:
    // Writes hand-over rows on the library's session, then hands the session over again.
    void syncWith(const QList<std::tuple<QString, QString, int>> &rows)
    {
        for (const auto &[name, value, order] : rows) {
            const QByteArray n = name.toUtf8(), v = value.toUtf8(), o = QByteArray::number(order);
            const char *vals[] = {n.constData(), v.constData(), o.constData()};
            PQclear(PQexecParams(session->get(), "INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ($1, $2, $3)",
                                 3, nullptr, vals, nullptr, nullptr, 0));
        }
        host::Library::instance().DBSync(session->get());
    }
    QStringList params() { return host::Database1().params(); }
    int language() { return host::DataModule().siLangDispatcher_Main->activeLanguage(); }
};

TEST_F(DBSyncTest, NoRowsLeavesAnEmptyListAndPortuguese)
{
    syncWith({});
    EXPECT_TRUE(params().isEmpty());
    EXPECT_EQ(language(), 1);
}

TEST_F(DBSyncTest, LanguageComesFromTheRows)
{
    const QList<std::pair<QString, int>> cases = {{QStringLiteral("3"), 3}, {QStringLiteral("2"), 2},
                                                  {QStringLiteral("abc"), 1}, {QStringLiteral("2.5"), 1},
                                                  {QStringLiteral("9"), 1}};
    for (const auto &[value, expected] : cases) {
        syncWith({{QStringLiteral("*BDE*LANGUAGE"), value, 1}});
        EXPECT_EQ(language(), expected) << value.toStdString();
    }
    // English drops Qt's Portuguese texts; Portuguese brings them back.
    syncWith({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1"), 1}});
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    syncWith({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(DBSyncTest, BuildsTheListInOrderWithoutTheMarkerAndConsumesTheRows)
{
    // Rows of another session stay where they are.
    PgHandle other(TestDatabase::instance().connectAdmin());
    PQclear(PQexec(other, "INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*USER NAME', 'outro', 1)"));

    syncWith({{QStringLiteral("*BDE*USER NAME"), QStringLiteral("expedicao"), 3},
              {QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("/run/korva/korva"), 1},
              {QStringLiteral("*BDE*DEFAULT*BDE* COMPANY"), QStringLiteral("7"), 2},
              {QStringLiteral("OUTRO"), QStringLiteral("x"), 0}});
    EXPECT_EQ(params(), (QStringList{QStringLiteral("SERVER NAME=/run/korva/korva"), QStringLiteral("DEFAULT COMPANY=7"),
                                     QStringLiteral("USER NAME=expedicao")}));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA.KORVA_SESSION WHERE NAME LIKE '*BDE*%'")).toInt(), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA.KORVA_SESSION WHERE NAME = 'OUTRO'")).toInt(), 1);

    PGresult *r = PQexec(other, "SELECT C_VALUE FROM KORVA.KORVA_SESSION");
    ASSERT_EQ(PQntuples(r), 1);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "outro");
    PQclear(r);

    // A second call finds no rows: the host must write them again.
    host::Library::instance().DBSync(session->get());
    EXPECT_TRUE(params().isEmpty());
}

class ShippingScreenTest : public korva::test::HostFixture {
protected:
    // The workstation's clock, `offset` behind the server's (read after it, as the check does).
    void localClockBehindServerBy(qint64 msecs)
    {
        host::Workstation::current().now = [msecs] { return host::DataHoraServidor().addMSecs(-msecs); };
    }
    static constexpr qint64 hour = 3600 * 1000;
};

TEST_F(ShippingScreenTest, ModalScreenOpensOnlyWithinThreeHoursOfTheServer)
{
    struct Case { qint64 behind; bool opens; };
    const Case cases[] = {{3 * hour, true}, {3 * hour + 1000, false}, {-3 * hour - 1000, false}, {-2 * hour, true}};
    for (const Case &c : cases) {
        op.calls.clear();
        localClockBehindServerBy(c.behind);
        host::Library::instance().Ex_F_ExpedicaoNovo(true);
        ASSERT_EQ(op.calls.size(), 1u);
        if (c.opens) {
            EXPECT_EQ(op.calls[0].kind, korva::test::ScriptedOperator::Kind::Modal) << c.behind;
            EXPECT_EQ(op.calls[0].windowTitle, QStringLiteral("Expedição"));
        } else {
            EXPECT_EQ(op.calls[0].kind, korva::test::ScriptedOperator::Kind::Message) << c.behind;
            EXPECT_EQ(op.calls[0].text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        }
        // Either way the screen is gone, and so is the reference to it.
        EXPECT_EQ(host::Library::instance().F_ExpedicaoNovo(), nullptr);
    }
}

TEST_F(ShippingScreenTest, NonModalScreenIgnoresTheClockHidesOnCloseAndGoesWithLibExit)
{
    localClockBehindServerBy(10 * hour);
    host::Library::instance().Ex_F_ExpedicaoNovo(false);
    EXPECT_TRUE(op.calls.empty());
    QPointer<loads::TF_ExpedicaoNovo> screen = host::Library::instance().F_ExpedicaoNovo();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isVisible());
    screen->close();
    ASSERT_TRUE(screen);   // hidden, not destroyed
    EXPECT_FALSE(screen->isVisible());
    host::Library::instance().LibExit();
    EXPECT_FALSE(screen);
    EXPECT_FALSE(host::Library::instance().isStarted());
}

// The long-lived lookups come with the start-up, before the error box and the data module, and
// go with LibExit, each reference cleared before its dialog: a dialog still referenced after
// LibExit, or freed twice, is caught here (and by the sanitizer build).
TEST(LibExitTest, StartUpMakesTheLookupsAndLibExitFreesThem)
{
    host::Library::instance().startup();
    QPointer<QWidget> dialogos[] = {forms::F_PesquisaGlobal(), forms::F_PesquisaGlobal2(), forms::F_PesquisaGlobal5(),
                                    forms::F_PesquisaGlobal5Report()};
    for (const auto &d : dialogos)
        EXPECT_TRUE(d);
    EXPECT_EQ(dialogos[3]->objectName(), QStringLiteral("F_PesquisaGlobal5Report"));
    host::Library::instance().LibExit();
    for (const auto &d : dialogos)
        EXPECT_FALSE(d);
    EXPECT_EQ(forms::F_PesquisaGlobal(), nullptr);
    EXPECT_EQ(forms::F_PesquisaGlobal5Report(), nullptr);
    EXPECT_THROW(forms::ConexaoPesquisas(), db::DbError);
}

TEST(LibExitTest, RightAfterLoadFreesNothingAndFails)
{
    // Nothing was started: LibExit must not trip over missing objects.
    host::Library::instance().LibExit();
    host::Library::instance().LibExit();
    EXPECT_FALSE(host::Library::instance().isStarted());
}

} // namespace

namespace {

// Before the host hands over its connection the library connects by itself: as the deployment's
// user, with the KORVA_USER role enabled and the default company of its parameter list.
TEST(OwnConnectionTest, SetsTheRoleAndTheDefaultCompany)
{
    auto &tdb = TestDatabase::instance();
    const QString password = tdb.ensureUser(QStringLiteral("lib_own_conn"));
    host::TDataModule_Library dm;
    const QStringList base = {QStringLiteral("SERVER NAME=") + tdb.serverName(), QStringLiteral("USER NAME=lib_own_conn"),
                              QStringLiteral("PASSWORD=") + password};
    const std::pair<QString, int> cases[] = {{QString(), 1}, {QStringLiteral("DEFAULT COMPANY=7"), 7},
                                             {QStringLiteral("DEFAULT COMPANY=sete"), 1}};
    for (const auto &[entry, expected] : cases) {
        dm.Database1.close();
        dm.Database1.setParams(entry.isEmpty() ? base : base + QStringList{entry});
        db::Query q(dm.Database1, QStringLiteral("SELECT KORVA.PKG_KORVA_GET_EMPRESA() AS EMPRESA, "
                                                 "CURRENT_USER::text AS PAPEL, SESSION_USER::text AS USUARIO"));
        q.open();
        EXPECT_EQ(q.value(QStringLiteral("EMPRESA")).toInt(), expected) << entry.toStdString();
        EXPECT_EQ(q.text(QStringLiteral("PAPEL")), QStringLiteral("korva_user"));
        EXPECT_EQ(q.text(QStringLiteral("USUARIO")), QStringLiteral("lib_own_conn"));
    }
}

TEST(OwnConnectionTest, AWrongRolePasswordRefusesTheConnection)
{
    auto &tdb = TestDatabase::instance();
    const QString password = tdb.ensureUser(QStringLiteral("lib_own_conn"));
    const QByteArray saved = qgetenv("KORVA_ROLE_PASSWORD");
    qputenv("KORVA_ROLE_PASSWORD", "ERRADA");
    host::TDataModule_Library dm;
    dm.Database1.setParams({QStringLiteral("SERVER NAME=") + tdb.serverName(), QStringLiteral("USER NAME=lib_own_conn"),
                            QStringLiteral("PASSWORD=") + password});
    db::Query q(dm.Database1, QStringLiteral("SELECT 1"));
    EXPECT_THROW(q.open(), db::DbError);
    EXPECT_FALSE(dm.Database1.isConnected());
    qputenv("KORVA_ROLE_PASSWORD", saved);
}

} // namespace

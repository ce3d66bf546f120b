// The sign-in check against the test cluster, whose server checks every password itself.
#include "TestDatabase.h"
#include "loads/DatabaseLogin.h"

#include <gtest/gtest.h>

using namespace korva;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

TEST(DatabaseLogin, APasswordHoldingANulIsRefusedNotCut)
{
    auto &tdb = TestDatabase::instance();
    const QString password = tdb.ensureUser(u"login_t_nul"_s);
    test::PgHandle session(tdb.connect(u"login_t_nul"_s, password));
    ASSERT_NE(session.get(), nullptr);
    EXPECT_TRUE(loads::databaseLoginSucceeds(session, u"LOGIN_T_NUL"_s, password));
    // The client library would stop at the NUL and check the right password alone.
    EXPECT_FALSE(loads::databaseLoginSucceeds(session, u"LOGIN_T_NUL"_s, password + QChar(0) + u"OUTRA"_s));
    EXPECT_FALSE(loads::databaseLoginSucceeds(session, u"LOGIN_T_NUL"_s, QChar(0) + password));
}

} // namespace

#pragma once

#include "QtPrinters.h"
#include "ScriptedOperator.h"
#include "TestDatabase.h"
#include "host/DataModule.h"
#include "host/Seams.h"
#include "host/plugin/Library.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>

namespace korva::test {

// The library started and attached to a session of the test database, as the host leaves it
// after DBSync, with a scripted operator at the dock.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<PgHandle>(TestDatabase::instance().connectAdmin());
        host::Library::instance().DBSync(session->get());
    }
    void TearDown() override
    {
        host::Library::instance().LibExit();
        host::Workstation::reset();
        session.reset();
    }
    // Runs SQL on the library's session (as the host would), returns the first value.
    QVariant sql(const QString &text) { return executaNoTeste(session->get(), text); }

    ScriptedOperator op;
    std::unique_ptr<PgHandle> session;
};

} // namespace korva::test

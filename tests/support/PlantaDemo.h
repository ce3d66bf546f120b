#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace korva::test {

// Makes this test program's database a copy of the demo plant. Called by a namespace-scope
// initialiser, before the first test creates its database.
inline bool usaPlantaDemo()
{
    const QByteArray demo = qgetenv("KORVA_TEST_DEMO_TEMPLATE");
    if (!demo.isEmpty())
        qputenv("KORVA_TEST_TEMPLATE", demo);
    return true;
}

} // namespace korva::test

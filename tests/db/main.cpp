#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The layer itself needs no GUI; an application object is there for Qt's own setup.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

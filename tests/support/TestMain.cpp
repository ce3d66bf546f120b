#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);   // the host's application object, as the library finds it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

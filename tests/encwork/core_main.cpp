#include <QCoreApplication>

#include <gtest/gtest.h>

// These tests need no window: a core application is enough for QProcess.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

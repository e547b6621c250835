#include <QApplication>

#include <gtest/gtest.h>

#include "support/testsupport.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        testsupport::waitForDisplay();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

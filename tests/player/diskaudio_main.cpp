// The main of the tests that play through SDL's disk driver, which writes what the
// device receives into a file the test reads back.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/testsupport.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // SDL reads its audio driver when the window starts it; the write delay keeps
    // the file's pace near real time.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIODELAY", "21");
    qputenv("QT_QPA_PLATFORM", "xcb");
    testsupport::waitForDisplay();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

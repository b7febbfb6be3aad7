#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>

#include "ui/widgets/theme.h"

// One application object for the whole test program, with the light theme.
int main(int argc, char** argv) {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    QApplication app(argc, argv);
    lumbrisk::applyTheme(app, true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

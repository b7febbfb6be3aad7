#include <gtest/gtest.h>

#include <QApplication>

#include "ui/widgets/theme.h"

// One application object for the whole test program, in the light theme.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lumbrisk::applyTheme(app, true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

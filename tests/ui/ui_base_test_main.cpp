#include <gtest/gtest.h>

#include <QCoreApplication>

// Controllers need an event loop, never a display.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <QCoreApplication>

// QProcess and the image reader want a Qt application; a core one needs no display.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

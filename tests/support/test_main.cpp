#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never open a window on the user's screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

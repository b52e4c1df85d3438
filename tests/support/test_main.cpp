#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never open a window on the user's screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One UTF-8 locale whatever the machine's, set before Qt reads it, so that the tests and the
    // programs they start and read (gsettings, ...) agree on how text is written.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

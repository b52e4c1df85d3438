/*
 * Runs QtStart::arguments over a table of command lines and environments and compares the list it
 * returns. With DISPLAY set, "-platform xcb" is expected directly after the program name, ahead of
 * other arguments. The list is expected back as given when DISPLAY is missing, or when
 * QT_QPA_PLATFORM or a platform option with one or two dashes already names a platform.
 */
#include "platform/qt_start.h"

#include <gtest/gtest.h>

namespace {

TEST(QtStartTest, X11IsAskedForWhereAnXDisplayExistsAndNoPlatformWasChosen) {
    const QString program = QStringLiteral("halvea");
    const QStringList x11{program, QStringLiteral("-platform"), QStringLiteral("xcb")};
    const struct {
        const char* name;
        QStringList given;
        QString display, platform; // the environment's DISPLAY and QT_QPA_PLATFORM
        QStringList expected;
    } cases[] = {
        {"an X display", {program}, QStringLiteral(":0"), {}, x11},
        {"Xwayland on a Wayland session", {program}, QStringLiteral(":1"), {}, x11},
        {"arguments of its own",
         {program, QStringLiteral("--verbose")},
         QStringLiteral(":0"),
         {},
         {program, QStringLiteral("-platform"), QStringLiteral("xcb"),
          QStringLiteral("--verbose")}},
        {"no X display", {program}, {}, {}, {program}},
        {"the user's variable",
         {program},
         QStringLiteral(":0"),
         QStringLiteral("wayland"),
         {program}},
        {"the user's option",
         {program, QStringLiteral("-platform"), QStringLiteral("wayland")},
         QStringLiteral(":0"),
         {},
         {program, QStringLiteral("-platform"), QStringLiteral("wayland")}},
        {"the user's long option",
         {program, QStringLiteral("--platform"), QStringLiteral("offscreen")},
         QStringLiteral(":0"),
         {},
         {program, QStringLiteral("--platform"), QStringLiteral("offscreen")}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        // An empty string in the table stands for a variable that is not set at all, not for one
        // set to an empty value.
        if (!c.display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), c.display);
        if (!c.platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        // Display :1 marks the Xwayland row, so another row with :1 would get WAYLAND_DISPLAY too.
        if (c.display == QLatin1String(":1"))
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
        EXPECT_EQ(QtStart::arguments(c.given, environment), c.expected) << c.name;
    }
}

} // namespace

/*
 * Checks how a desktop kind is chosen from gathered facts, how the session type is worked out from
 * the environment, and how a list of target screens is served by one desktop object. The first two
 * tests are tables in which a row fills the facts or the variables and names the one expected
 * result. The setting test uses RecordingDesktop, which notes calls instead of changing a
 * wallpaper, so the order and number of calls can be compared. The last test asks for the
 * application's real screens and therefore needs a running QGuiApplication.
 */
#include "model/errors.h"
#include "platform/desktop_backends.h"
#include "platform_test_support.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TEST(DesktopChoice, FromTheDesktopNameThenTheBusThenTheSession) {
    // Rows are filled by position, and many stop after kind. The defaults then describe the usual
    // case: a setter program is there and no compositor has left a trace. A new field belongs at
    // the end with a default, or the existing rows change meaning.
    struct Case {
        const char* desktop;
        bool plasma;
        bool gnomeShell;
        const char* session;
        DesktopKind kind;
        bool setterFound = true; // swww/swaybg or feh/xwallpaper on PATH
        bool swaySocket = false;
        bool hyprlandInstance = false;
    };
    // The rows fix the order of precedence. A known name wins, matched without regard to case or
    // surrounding spaces. "sway" and "wlroots" are looser: "sway" gives wlroots until the socket
    // is seen, and "wlroots" with a Hyprland instance gives hyprland. With an empty name the
    // socket beats Plasma on the bus, and Plasma beats GNOME Shell. The session type comes last:
    // "Lumina" on wayland gives wlroots with a setter and portal without one.
    const QList<Case> cases = {
        {"GNOME", false, false, "wayland", DesktopKind::gnome},
        {"ubuntu:GNOME", false, false, "wayland", DesktopKind::gnome},
        {"Unity", false, false, "x11", DesktopKind::gnome},
        {"Budgie:GNOME", false, false, "x11", DesktopKind::gnome},
        {"Pantheon", false, false, "x11", DesktopKind::gnome},
        {"X-Cinnamon", false, false, "x11", DesktopKind::cinnamon},
        {"MATE", false, false, "x11", DesktopKind::mate},
        {"KDE", false, false, "wayland", DesktopKind::plasma},
        {"kde", false, false, "x11", DesktopKind::plasma},
        {"XFCE", false, false, "x11", DesktopKind::xfce},
        {"LXQt", false, false, "x11", DesktopKind::lxqt},
        {"LXQt", false, false, "wayland", DesktopKind::lxqt},
        {"LXDE", false, false, "x11", DesktopKind::lxde},
        {"sway", false, false, "wayland", DesktopKind::wlroots},
        {"sway", false, false, "wayland", DesktopKind::sway, true, true},
        {"", false, false, "wayland", DesktopKind::sway, false, true},
        {"Hyprland", false, false, "wayland", DesktopKind::hyprland},
        {"", false, false, "wayland", DesktopKind::hyprland, false, false, true},
        {"wlroots", false, false, "wayland", DesktopKind::hyprland, true, false, true},
        {"GNOME", false, false, "wayland", DesktopKind::gnome, true, true}, // a stray variable
        {"", true, false, "wayland", DesktopKind::sway, true, true},
        {"Deepin:KDE", false, false, "x11", DesktopKind::plasma}, // the first known entry
        {" gnome :KDE", false, false, "x11", DesktopKind::gnome},
        {"GNOME", true, false, "x11", DesktopKind::gnome}, // the name outweighs the bus
        {"", true, true, "x11", DesktopKind::plasma},
        {"Lumina", false, true, "wayland", DesktopKind::gnome},
        {"Lumina", false, false, "wayland", DesktopKind::wlroots},
        {"", false, false, "x11", DesktopKind::x11},
        {"", false, false, "", DesktopKind::portal},
        {"Deepin", false, false, "tty", DesktopKind::portal},
        {"Lumina", false, false, "wayland", DesktopKind::portal, false},
        {"", false, false, "x11", DesktopKind::portal, false},
        {"sway", false, false, "wayland", DesktopKind::wlroots, false}, // it says what is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " / " + c.session);
        DesktopFacts facts;
        facts.currentDesktop = QString::fromUtf8(c.desktop);
        facts.plasmaShellOnBus = c.plasma;
        facts.gnomeShellOnBus = c.gnomeShell;
        facts.sessionType = QString::fromUtf8(c.session);
        // One flag fills both setter facts, so a row says whether a setter exists but not which of
        // the two facts was consulted.
        facts.waylandSetterFound = c.setterFound;
        facts.x11SetterFound = c.setterFound;
        facts.swaySocket = c.swaySocket;
        facts.hyprlandInstance = c.hyprlandInstance;
        EXPECT_EQ(chooseDesktopKind(facts), c.kind);
    }
}

TEST(DesktopChoice, TheSessionTypeFallsBackOnTheDisplayVariables) {
    struct Case {
        const char* type;
        const char* wayland;
        const char* display;
        const char* expected;
    };
    // XDG_SESSION_TYPE decides when it says wayland or x11, in either case: "X11" stays x11
    // although WAYLAND_DISPLAY is set. Another value such as "tty", or an empty one, leaves it to
    // the display variables, with WAYLAND_DISPLAY before DISPLAY. With none of them the type stays
    // empty.
    const QList<Case> cases = {
        {"wayland", "", ":0", "wayland"},
        {"X11", "wayland-0", "", "x11"},
        {"tty", "wayland-0", ":0", "wayland"},
        {"", "", ":0", "x11"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "|" + c.wayland + "|" + c.display);
        ScopedEnv type("XDG_SESSION_TYPE", c.type);
        // An empty value stands for an unset variable.
        ScopedEnv waylandVar("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv displayVar("DISPLAY", c.display);
        // Unsetting has to follow the ScopedEnv objects above, which would otherwise put the empty
        // value back. Only the two display variables get this step.
        if (!*c.wayland)
            qunsetenv("WAYLAND_DISPLAY");
        if (!*c.display)
            qunsetenv("DISPLAY");
        // current() has to read the environment anew on each call: a result kept from the first
        // row, wayland, would fail the second, which expects x11.
        EXPECT_EQ(DesktopFacts::current().sessionType, QString::fromUtf8(c.expected));
    }
}

// Records what it is asked to set; refuses the screen named "kaputt".
class RecordingDesktop : public ScreenListDesktop {
public:
    explicit RecordingDesktop(bool single) : single_(single) {}
    // The parameters are taken by value so that the coroutine owns them for as long as it runs. An
    // exception thrown in the body is kept in the task and comes out where the task is awaited.
    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override {
        if (screen.name == QStringLiteral("kaputt"))
            throw SystemError(QStringLiteral("abgelehnt"));
        // Reached only when the screen was not refused, so the list holds successes alone, in call
        // order, as "name=file".
        set << screen.name + u'=' + file;
        co_return;
    }
    using Desktop::setWallpaper;
    // No test here reads a picture back, so there is none to report.
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen) const override {
        co_return std::nullopt;
    }
    // False means that one call covers all screens, so a list of several targets must lead to a
    // single setWallpaper call.
    bool setsSingleScreens() const override { return single_; }

    QStringList set;

private:
    bool single_;
};

TEST(Desktop, SetsTheTargetsInOrderUntilOneRefuses) {
    // RecordingDesktop looks at the name alone; the size and index only complete the struct.
    const auto screen = [](const char* name, int index) {
        return DesktopScreen{QString::fromUtf8(name), {}, {100, 100}, index};
    };
    struct Case {
        const char* name;
        bool single;
        QList<DesktopScreen> targets;
        QStringList set;
        bool fails;
    };
    // With single screens, a and b give two entries. Without them, the same two targets give only
    // "a=/p.jpg", as the first target stands for all. In the refusal row a is set, "kaputt" throws
    // and c is never tried, or "c=/p.jpg" would be in the list.
    const QList<Case> cases = {
        {"one by one",
         true,
         {screen("a", 0), screen("b", 1)},
         {QStringLiteral("a=/p.jpg"), QStringLiteral("b=/p.jpg")},
         false},
        {"all at once",
         false,
         {screen("a", 0), screen("b", 1)},
         {QStringLiteral("a=/p.jpg")},
         false},
        {"refusal keeps what is set",
         true,
         {screen("a", 0), screen("kaputt", 1), screen("c", 2)},
         {QStringLiteral("a=/p.jpg")},
         true},
        {"no targets", true, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDesktop desktop(c.single);
        if (c.fails)
            EXPECT_THROW(setOn(desktop, QStringLiteral("/p.jpg"), c.targets), SystemError);
        else
            setOn(desktop, QStringLiteral("/p.jpg"), c.targets);
        // Compared after a refusal as well: what was set before it is not taken back.
        EXPECT_EQ(desktop.set, c.set);
    }
}

TEST(Desktop, ListsTheApplicationsScreensPrimaryFirst) {
    // The list is held by value, so it outlives the temporary desktop that made it.
    const QList<DesktopScreen> screens = RecordingDesktop(true).screens();
    // Fatal on purpose, because first() must not be called on an empty list.
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(screens.first().name, QGuiApplication::primaryScreen()->name());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // The index counts places in this list, with the primary screen at 0.
        EXPECT_EQ(screens.at(i).index, i);
        EXPECT_GT(screens.at(i).aspect(), 0.0);
    }
}

} // namespace

/*
 * Picks and builds the wallpaper layer that fits the running session. DesktopFacts::current
 * gathers the evidence from the environment, the session bus and the installed programs;
 * chooseDesktopKind turns it into a kind from those facts alone, so a session can be played
 * through with made-up ones; makeDesktop builds the matching class. makeSystemDesktop runs the
 * three in that order. The screen list at the end serves the backends derived from
 * ScreenListDesktop.
 */
#include "platform/desktop_backends.h"

#include "platform/external_program.h"

#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>

DesktopFacts DesktopFacts::current() {
    DesktopFacts facts;
    facts.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // Without a session bus the interface is null and both shells count as absent; a failed query
    // yields false as well.
    if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface()) {
        facts.plasmaShellOnBus =
            bus->isServiceRegistered(QStringLiteral("org.kde.plasmashell")).value();
        facts.gnomeShellOnBus = bus->isServiceRegistered(QStringLiteral("org.gnome.Shell")).value();
    }
    facts.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    // Other values, such as "tty", are replaced too. WAYLAND_DISPLAY is checked first because a
    // Wayland session running Xwayland sets DISPLAY as well.
    if (facts.sessionType != QStringLiteral("wayland") &&
        facts.sessionType != QStringLiteral("x11")) {
        // Sessions started by hand often set no type; the display variables still tell.
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            facts.sessionType = QStringLiteral("wayland");
        else if (qEnvironmentVariableIsSet("DISPLAY"))
            facts.sessionType = QStringLiteral("x11");
        else
            facts.sessionType.clear();
    }
    facts.swaySocket = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    facts.hyprlandInstance = !qEnvironmentVariableIsEmpty("HYPRLAND_INSTANCE_SIGNATURE");
    const auto found = [](const char* program) {
        return !ExternalProgram::find(QString::fromLatin1(program)).isEmpty();
    };
    // chooseDesktopKind looks at the setters last, once names, compositor variables and bus owners
    // have settled nothing.
    facts.waylandSetterFound = found("swww") || found("swaybg");
    facts.x11SetterFound = found("feh") || found("xwallpaper");
    return facts;
}

namespace {

// Matches without regard to case or surrounding blanks. The entry "sway" maps to wlroots, not to
// its own kind: chooseDesktopKind picks sway only when its socket is known too.
std::optional<DesktopKind> kindOfEntry(const QString& entry) {
    static const QHash<QString, DesktopKind> known = {
        {QStringLiteral("gnome"), DesktopKind::gnome},
        {QStringLiteral("gnome-classic"), DesktopKind::gnome},
        {QStringLiteral("gnome-flashback"), DesktopKind::gnome},
        {QStringLiteral("unity"), DesktopKind::gnome},
        {QStringLiteral("budgie"), DesktopKind::gnome},
        {QStringLiteral("budgie-desktop"), DesktopKind::gnome},
        {QStringLiteral("pantheon"), DesktopKind::gnome},
        {QStringLiteral("x-cinnamon"), DesktopKind::cinnamon},
        {QStringLiteral("cinnamon"), DesktopKind::cinnamon},
        {QStringLiteral("mate"), DesktopKind::mate},
        {QStringLiteral("kde"), DesktopKind::plasma},
        {QStringLiteral("xfce"), DesktopKind::xfce},
        {QStringLiteral("lxqt"), DesktopKind::lxqt},
        {QStringLiteral("lxde"), DesktopKind::lxde},
        {QStringLiteral("sway"), DesktopKind::wlroots},
        {QStringLiteral("hyprland"), DesktopKind::hyprland},
        {QStringLiteral("river"), DesktopKind::wlroots},
        {QStringLiteral("wayfire"), DesktopKind::wlroots},
        {QStringLiteral("labwc"), DesktopKind::wlroots},
        {QStringLiteral("wlroots"), DesktopKind::wlroots},
    };
    const auto found = known.constFind(entry.trimmed().toLower());
    if (found == known.cend())
        return std::nullopt;
    return *found;
}

} // namespace

DesktopKind chooseDesktopKind(const DesktopFacts& facts) {
    std::optional<DesktopKind> named;
    const QStringList entries = facts.currentDesktop.split(u':', Qt::SkipEmptyParts);
    // Unknown entries are passed over: "ubuntu:GNOME" skips "ubuntu" and settles on gnome.
    for (const QString& entry : entries) {
        if ((named = kindOfEntry(entry)))
            break;
    }
    // The compositors that take commands of their own say so in their variables.
    if (!named || named == DesktopKind::wlroots) {
        // A known desktop outside the wlroots family never gets here, so a leftover compositor
        // variable can't override its name.
        if (facts.swaySocket)
            return DesktopKind::sway;
        if (facts.hyprlandInstance)
            return DesktopKind::hyprland;
    }
    if (named)
        return *named;
    // Reached only when no entry is known and no compositor variable is set; Plasma wins if both
    // shells are on the bus.
    if (facts.plasmaShellOnBus)
        return DesktopKind::plasma;
    if (facts.gnomeShellOnBus)
        return DesktopKind::gnome;
    // Session type and setter must fit together: an X11 session with only swaybg installed ends at
    // the portal.
    if (facts.sessionType == QStringLiteral("wayland") && facts.waylandSetterFound)
        return DesktopKind::wlroots;
    if (facts.sessionType == QStringLiteral("x11") && facts.x11SetterFound)
        return DesktopKind::x11;
    return DesktopKind::portal;
}

std::unique_ptr<Desktop> makeDesktop(DesktopKind kind, const QString& sessionType,
                                     const QString& noteFile) {
    switch (kind) {
    case DesktopKind::gnome:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::gnome);
    case DesktopKind::cinnamon:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::cinnamon);
    case DesktopKind::mate:
        return std::make_unique<GSettingsDesktop>(GSettingsDesktop::mate);
    case DesktopKind::plasma:
        return std::make_unique<PlasmaDesktop>();
    case DesktopKind::xfce:
        return std::make_unique<XfceDesktop>();
    case DesktopKind::lxqt:
        return std::make_unique<FileManagerDesktop>(FileManagerDesktop::lxqt, noteFile);
    case DesktopKind::lxde:
        return std::make_unique<FileManagerDesktop>(FileManagerDesktop::lxde, noteFile);
    case DesktopKind::sway:
        return std::make_unique<SwayDesktop>();
    case DesktopKind::hyprland:
        return std::make_unique<HyprlandDesktop>();
    case DesktopKind::wlroots:
        return std::make_unique<WlrootsDesktop>();
    case DesktopKind::x11:
        return std::make_unique<X11Desktop>(noteFile);
    // Leaves the switch for the shared ending, which needs the session type to tell what the user
    // lacks.
    case DesktopKind::portal:
        break;
    }
    // Wayland and unknown session types both count as lacking a portal.
    const auto lacking = sessionType == QStringLiteral("x11") ? PortalDesktop::Lacking::x11Setter
                                                              : PortalDesktop::Lacking::portal;
    return std::make_unique<PortalDesktop>(QDBusConnection::sessionBus(), std::chrono::seconds(30),
                                           lacking, noteFile);
}

std::unique_ptr<Desktop> makeSystemDesktop(const QString& noteFile) {
    // One snapshot serves both calls, so the kind and the session type come from the same reading.
    const DesktopFacts facts = DesktopFacts::current();
    return makeDesktop(chooseDesktopKind(facts), facts.sessionType, noteFile);
}

QList<DesktopScreen> ScreenListDesktop::screens() const {
    QList<QScreen*> all = QGuiApplication::screens();
    // The primary moves to the front before indexes are given out; the others keep Qt's order.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        if (all.removeOne(primary))
            all.prepend(primary);
    }
    QList<DesktopScreen> list;
    for (QScreen* screen : std::as_const(all)) {
        DesktopScreen item;
        item.name = screen->name();
        item.geometry = screen->geometry();
        // Qt reports logical sizes: 1280 × 720 at a ratio of 1.5 becomes 1920 × 1080, rounded to
        // whole pixels.
        item.pixels = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
        item.index = int(list.size());
        list << item;
    }
    return list;
}

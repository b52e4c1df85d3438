/*
 * Checks that a wallpaper set through GSettings arrives in the keys of three desktop families, and
 * that an absent schema is reported. The first test writes through GSettingsDesktop and reads the
 * keys with the gsettings program, so a value that never left the writing process would be
 * noticed. It then reads the picture back through the desktop object itself. The settings home
 * must be valid before anything is written.
 */
#include "model/errors.h"
#include "platform/desktop_backends.h"
#include "platform_test_support.h"
#include "settings_home.h"

#include <QProcess>

namespace {

// Reads a key the way the desktop does, from another process. It inherits the tests' UTF-8
// locale: in a plain one gsettings escapes every non-ASCII character of a path.
QString gsettingsGet(const char* schema, const char* key) {
    QProcess process;
    process.start(QStringLiteral("gsettings"),
                  {QStringLiteral("get"), QString::fromLatin1(schema), QString::fromLatin1(key)});
    // waitForFinished is also false when the program could not be started. The marker has no
    // quotes around it, so it can't match an expected value.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<gsettings failed>");
    // Only the line end is trimmed away. The single quotes gsettings prints around a string stay,
    // and the expected values carry them too.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool schemaInstalled(const char* schema) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return false;
    // Whole lines are compared, so a schema "a.b" is not taken as installed because "a.b.c" is.
    return process.readAllStandardOutput().split('\n').contains(QByteArray(schema));
}

struct Family {
    const char* name;
    GSettingsDesktop::Keys keys;
    QList<std::pair<const char*, bool>> pictureKeys; // key, holds a file URI (else a path)
};

TEST(GSettingsDesktop, SetsThePictureAndZoomAndReadsItBack) {
    ASSERT_TRUE(settingsHome().isValid());
    // GNOME keeps a second picture for its dark style, and both keys must get the file. MATE
    // stores a plain path where the other two store a URI.
    const QList<Family> families = {
        {"GNOME", GSettingsDesktop::gnome, {{"picture-uri", true}, {"picture-uri-dark", true}}},
        {"Cinnamon", GSettingsDesktop::cinnamon, {{"picture-uri", true}}},
        {"MATE", GSettingsDesktop::mate, {{"picture-filename", false}}},
    };
    QTemporaryDir pictures;
    // The space, the umlaut and the # all look different in a URI, so a path written where a URI
    // belongs, or the reverse, is noticed.
    const QString file = pictures.filePath(QStringLiteral("Mein Bild über #1.jpg"));
    writeFile(file, "not decoded here");
    const DesktopScreen screen{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {1920, 1080}, 0};

    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        REQUIRE_COMPONENT(schemaInstalled(family.keys.schema),
                          std::string("GSettings schema ") + family.keys.schema);
        GSettingsDesktop desktop(family.keys);
        EXPECT_FALSE(desktop.setsSingleScreens());
        setOn(desktop, file, screen);

        const QString uri = QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
        // Guards the expectation itself: the space must be %20 and the # must be %23 before the
        // URI is used for comparison.
        EXPECT_TRUE(uri.contains(QStringLiteral("%20")) && uri.contains(QStringLiteral("%23")));
        for (const auto& [key, isUri] : family.pictureKeys) {
            SCOPED_TRACE(key);
            EXPECT_EQ(gsettingsGet(family.keys.schema, key),
                      QString(u'\'' + (isUri ? uri : file) + u'\''));
        }
        EXPECT_EQ(gsettingsGet(family.keys.schema, "picture-options"), QStringLiteral("'zoom'"));

        const std::optional<QUrl> shown = shownOn(desktop, screen);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->toLocalFile(), file);
    }
}

TEST(GSettingsDesktop, AMissingSchemaIsAClearFailure) {
    // GLib's g_settings_new ends the whole process when a schema is not installed, so its absence
    // has to become an ordinary exception before that point.
    const GSettingsDesktop::Keys missing = {"org.example.halvea.missing", "picture-uri", nullptr,
                                            "picture-options", false};
    GSettingsDesktop desktop(missing);
    const DesktopScreen screen{QStringLiteral("DP-1"), {0, 0, 800, 600}, {800, 600}, 0};
    try {
        setOn(desktop, QStringLiteral("/tmp/a.jpg"), screen);
        FAIL() << "no failure";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Zum Setzen des Hintergrundbilds fehlt das "
                                                "GSettings-Schema org.example.halvea.missing."));
    }
    // Reading is milder than setting: with the schema missing it reports no picture instead of
    // throwing.
    EXPECT_EQ(shownOn(desktop, screen), std::nullopt);
}

} // namespace

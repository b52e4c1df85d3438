#pragma once

#include <QTemporaryDir>

// GSettings chooses its storage once per process, before any test runs: every GSettings use of
// this executable goes to a key file in a temporary configuration folder, never to the user's
// settings.
inline QTemporaryDir& settingsHome() {
    static QTemporaryDir dir;
    return dir;
}
[[maybe_unused]] inline const bool settingsIsolated = [] {
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", settingsHome().path().toUtf8());
    return true;
}();

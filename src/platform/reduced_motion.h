#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

// Whether the desktop asks applications to keep movement on screen to a minimum: the setting as
// it is now, and every change of it while the application runs.
class ReducedMotion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduced() const = 0;

    // The desktop's own setting: KDE Plasma's animation speed, else the GNOME interface setting
    // that GTK desktops share; where neither is there, nothing is reduced.
    static std::unique_ptr<ReducedMotion> system();

Q_SIGNALS:
    void changed(bool reduced);
};

// GSettings' `enable-animations` of org.gnome.desktop.interface, followed through GSettings'
// own change signal; nothing when the schema is not installed.
std::unique_ptr<ReducedMotion> gsettingsMotion();

// `AnimationDurationFactor` of the [KDE] group, 0 turning animations off, from the first of the
// kdeglobals files (the user's first, the system's defaults after it) that sets it.
std::unique_ptr<ReducedMotion> kdeGlobalsMotion(const QStringList& files);

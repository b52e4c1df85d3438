#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// What the application asks of Qt itself when it starts.
namespace QtStart {

// The command line, with the X11 platform asked for where an X display exists and the user chose
// no platform (QT_QPA_PLATFORM or -platform): on X11, also through Xwayland, the status window
// and the popover go where they are placed, while a Wayland compositor places them itself.
QStringList arguments(QStringList arguments, const QProcessEnvironment& environment);

// Qt's own texts (dialogs, the text fields' menus, shortcut names) in German, from Qt's
// translation in `folder`; the installed translator, which the application owns, or none where
// the translation is missing, and Qt stays as it was.
QTranslator* germanTexts(QCoreApplication& application, const QString& folder);
// Where Qt's translations are installed.
QString translationsFolder();

} // namespace QtStart

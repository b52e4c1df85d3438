/*
 * Adjusts the command line before Qt sees it and loads Qt's German texts. arguments() only works
 * on the list and environment it is given, so its result has to be used when the application
 * object is created, while germanTexts() needs that object.
 */
#include "platform/qt_start.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QStringList QtStart::arguments(QStringList arguments, const QProcessEnvironment& environment) {
    // An empty variable counts the same as an unset one.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() ||
        environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return arguments;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            return arguments;
    }
    // Qt reads its own options anywhere after the program's name.
    const qsizetype at = arguments.isEmpty() ? 0 : 1;
    // Both go in at the same index, the value first, so the option ends up before it: [app, file]
    // becomes [app, -platform, xcb, file].
    arguments.insert(at, QStringLiteral("xcb"));
    arguments.insert(at, QStringLiteral("-platform"));
    return arguments;
}

QTranslator* QtStart::germanTexts(QCoreApplication& application, const QString& folder) {
    auto* translator = new QTranslator(&application);
    // Loading tries qtbase_de_DE and then shorter names such as qtbase_de. Installation is
    // attempted only after a successful load.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QString QtStart::translationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

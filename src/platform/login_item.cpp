/*
 * Turns the start at login on and off by writing or deleting one desktop entry in the autostart
 * folder, and works out the status from that file at each call, so edits made by other programs
 * count. On the way out, quoteExec first quotes the arguments and then escapes the joined line for
 * the key file. splitExec takes these two layers off in reverse order, and status judges the
 * program it finds in front.
 */
#include "platform/login_item.h"

#include "model/errors.h"
#include "model/file_contents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Characters that make an Exec argument need quotes.
bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Escapes a key-file string value; a leading space would otherwise be trimmed away.
QString escapeValue(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

// One pass from left to right: a backslash and its partner are consumed together, so an escaped
// backslash followed by n gives a backslash and an n, not a line break. A lone backslash at the
// end stays.
QString unescapeValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else {
            // Unknown escapes keep their backslash: \$ must reach the quoting layer of splitExec
            // intact.
            out += c;
            out += next;
        }
    }
    return out;
}

// Gives one argument in Exec form: a$b becomes "a\$b", and 50% becomes 50%% without quotes, since
// a percent sign alone doesn't call for them.
QString quoteArgument(const QString& argument) {
    QString body;
    // An empty argument has to be written as "" or it would vanish between the separating spaces.
    bool quote = argument.isEmpty();
    for (const QChar c : argument) {
        if (isReserved(c))
            quote = true;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            body += u'\\';
        body += c;
        if (c == u'%')
            body += u'%';
    }
    if (!quote) {
        // Without quotes nothing needed escaping but the percent signs.
        QString plain = argument;
        return plain.replace(QStringLiteral("%"), QStringLiteral("%%"));
    }
    return u'"' + body + u'"';
}

// The keys of the [Desktop Entry] group, values unescaped; localised keys are left out.
QHash<QString, QString> readEntry(const QByteArray& bytes) {
    QHash<QString, QString> keys;
    bool inEntry = false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines outside the group, lines without an equals sign and lines with nothing
        // before it.
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of several equal keys wins.
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

} // namespace

// The program should be an absolute path: it is written to the entry as given, and status reports
// notFound for a relative one.
AutostartLoginItem::AutostartLoginItem(QString program, QStringList arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {}

QString AutostartLoginItem::entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/halvea.desktop");
}

// The order matters, as the key-file layer must also cover the backslashes that quoting adds: a$b
// becomes "a\$b" and then "a\\$b".
QString AutostartLoginItem::quoteExec(const QStringList& command) {
    QStringList quoted;
    for (const QString& argument : command)
        quoted << quoteArgument(argument);
    return escapeValue(quoted.join(u' '));
}

// Gives no value for an unclosed quote, a lone percent sign at the end, or a backslash that ends
// the text inside quotes; blank text gives an empty list. Single quotes, and backslashes outside
// double quotes, are taken as plain characters.
std::optional<QStringList> AutostartLoginItem::splitExec(const QString& value) {
    const QString text = unescapeValue(value);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (i + 1 == text.size())
                    return std::nullopt;
                // Inside quotes the character after a backslash is taken literally, so an escaped
                // quote doesn't close the argument.
                current += text.at(++i);
            } else if (c == u'%') {
                if (i + 1 == text.size())
                    return std::nullopt;
                if (text.at(++i) == u'%')
                    current += u'%';
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            // inArgument, not the length of current, decides whether there is an argument, so ""
            // counts as one while a run of spaces adds none.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            // Quotes may begin in the middle of an argument: a"b c"d gives the single argument ab
            // cd.
            quoted = true;
            inArgument = true;
        } else if (c == u'%') {
            // Field codes stand for files and addresses; a login start passes none.
            if (i + 1 == text.size())
                return std::nullopt;
            // A field code such as %U is dropped and starts no argument by itself, so "halvea %U"
            // without its quotes yields just halvea.
            if (text.at(++i) == u'%') {
                current += u'%';
                inArgument = true;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments << current;
    return arguments;
}

LoginItem::Status AutostartLoginItem::status() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    // Reads at most 1 MiB, which bounds the memory a huge file can take; keys beyond that count as
    // absent.
    const QHash<QString, QString> entry = readEntry(file.read(1024 * 1024));
    const auto isTrue = [](const QString& v) { return v == QStringLiteral("true"); };
    // An entry can be present and still switched off, by either of these keys. Only the exact
    // lower-case words count, and a missing key leaves the entry on.
    if (isTrue(entry.value(QStringLiteral("Hidden"))) ||
        entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
        return Status::notRegistered;
    const std::optional<QStringList> command = splitExec(entry.value(QStringLiteral("Exec")));
    // A missing Exec key arrives here as an empty list.
    if (!command || command->isEmpty())
        return Status::notRegistered;
    const QFileInfo program(command->first());
    // PATH isn't searched, so a bare program name is notFound, as is a program that was moved or
    // deleted after the entry was written.
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        return Status::notFound;
    return Status::enabled;
}

void AutostartLoginItem::setEnabled(bool on) {
    const QString path = entryPath();
    if (!on) {
        QFile file(path);
        // Turning off what is already off succeeds; only a file that exists and can't be removed
        // throws.
        if (file.exists() && !file.remove())
            throw SystemError(file.errorString());
        return;
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw SystemError(QStringLiteral("Der Autostart-Ordner konnte nicht angelegt werden."));
    // The text is built from scratch, so a Hidden key or a disabling value from an earlier entry
    // isn't carried over.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Halvea\n"
                                        "Comment=Hintergrundbilder\n"
                                        "Exec=") +
                         quoteExec(QStringList{program_} + arguments_) +
                         QStringLiteral("\n"
                                        "Icon=halvea\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    FileContents::write(path, text.toUtf8());
}

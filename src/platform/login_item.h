#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Starting the application when the user logs in.
class LoginItem {
public:
    enum class Status {
        notRegistered,    // no entry, or the user switched it off
        enabled,          // the application starts at login
        requiresApproval, // waits for the user's approval (never on Linux)
        notFound,         // an entry exists but its program is gone
    };

    virtual ~LoginItem() = default;

    // Reads the registration back from the system. Never throws.
    virtual Status status() const = 0;

    // Registers (on) or removes (off) the entry. Throws SystemError when the system refuses.
    virtual void setEnabled(bool on) = 0;
};

// An XDG autostart entry "halvea.desktop" in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
class AutostartLoginItem : public LoginItem {
public:
    // The command the entry starts: the program's absolute path and its arguments.
    explicit AutostartLoginItem(QString program, QStringList arguments = {});

    Status status() const override;
    void setEnabled(bool on) override;

    // The entry's file.
    static QString entryPath();

    // The Exec value for a command, quoted by the Desktop Entry rules and escaped as a key-file
    // string value; splitExec reads it back (none for a malformed value).
    static QString quoteExec(const QStringList& command);
    static std::optional<QStringList> splitExec(const QString& value);

private:
    QString program_;
    QStringList arguments_;
};

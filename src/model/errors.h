#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>

// A failure the user sees as one finished German sentence.
struct NoteError : std::exception {
    QString message;

    explicit NoteError(QString text) : message(std::move(text)) {}
    QString errorDescription() const { return message; }
    const char* what() const noexcept override { return "NoteError"; }
};

// A file-system fault; `description` is the system's wording of it, never a path or content.
struct SystemError : std::exception {
    QString description;

    explicit SystemError(QString text) : description(std::move(text)) {}
    // The system's wording of an errno value.
    static SystemError fromCode(int code) { return SystemError(qt_error_string(code)); }
    QString errorDescription() const { return description; }
    const char* what() const noexcept override { return "SystemError"; }
};

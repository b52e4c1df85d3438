#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>

// Every failure Halvea throws: it can word itself for the user.
struct HalveaError : std::exception {
    virtual QString errorDescription() const = 0;
};

// A failure the user sees as one finished German sentence.
struct NoteError : HalveaError {
    QString message;

    explicit NoteError(QString text) : message(std::move(text)) {}
    QString errorDescription() const override { return message; }
    const char* what() const noexcept override { return "NoteError"; }
};

// A file-system fault; `description` is the system's wording of it, never a path or content.
struct SystemError : HalveaError {
    QString description;

    explicit SystemError(QString text) : description(std::move(text)) {}
    // The system's wording of an errno value.
    static SystemError fromCode(int code) { return SystemError(qt_error_string(code)); }
    QString errorDescription() const override { return description; }
    const char* what() const noexcept override { return "SystemError"; }
};

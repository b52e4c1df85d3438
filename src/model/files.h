#pragma once

#include "collection_state.h"

#include <QByteArray>
#include <QString>

// The storage locations of one profile and every access to them. Addresses are absolute file
// paths. Failures: SystemError with the system's description (never a path or file content),
// StoreFormatError (a SystemError, see store_json.h) for a broken store document, NoteError for
// the two user-facing faults.
class Files {
public:
    // `root` is the profile's data directory, `assets` the folder of the shipped examples.
    Files(QString root, QString assets, bool isTrial, bool startEmpty);

    // The normal profile ("Brisel") or the test profile ("Brisel-Testprofil") in the user's
    // data location; creates nothing.
    static Files production(bool trial);
    // The data directory of that profile; asks nothing of the application object.
    static QString productionRoot(bool trial);
    // The file behind a path with every symbolic link resolved; the cleaned path when it is gone.
    static QString resolvedPath(const QString& path);

    const QString& root() const { return m_root; }
    const QString& assets() const { return m_assets; }
    bool isTrial() const { return m_isTrial; }
    bool startEmpty() const { return m_startEmpty; }

    QString storeFile() const;
    QString backupFile() const;
    QString picturesFolder() const;
    // What Halvea set on a desktop that can't tell its wallpaper.
    QString desktopNoteFile() const;

    // Creates the pictures folder and every missing folder above it.
    void prepare() const;
    // The stored collection, or a starting state when there is no store file. Only a missing
    // file counts as no store; anything else that keeps the file from being read throws.
    CollectionState read() const;
    // Saves the state atomically; the first save over an existing store without a backup
    // copies it to "Vor-1.9.json" first.
    void write(const CollectionState& state) const;
    // Removes what saves killed halfway left of the store, the backup and the desktop note: the
    // atomic writer's temporary files beside them, and nothing else. For the start, before
    // anything is saved.
    void removeStaleTemporaries() const;
    // Writes new picture bytes under a fresh name and returns that name.
    QString store(const QByteArray& bytes) const;
    // Where a picture's file is; a shipped example until it has been copied in.
    QString url(const Picture& picture) const;
    // A file inside the data directory that the desktop can be given.
    QString forDesktop(const Picture& picture) const;

private:
    QString m_root;
    QString m_assets;
    bool m_isTrial = false;
    bool m_startEmpty = false;
};

// A bare file name the store may hold: not empty, no folder part, no leading dot, no control
// characters.
bool isBareFileName(const QString& name);

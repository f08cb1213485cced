#pragma once

#include "platform/storage/inifile.h"

#include <QString>
#include <optional>
#include <vector>

namespace tockbell {

// Why the store could not do what was asked. The words for the user are the caller's.
struct StoreError {
    enum Kind {
        None,
        FolderNotMade,
        // Another process held the store's lock for longer than a save may wait.
        Busy,
        // The file turned unreadable since it was read, so a save would lose what it holds.
        Unreadable,
        NotAFile,
        // A system call failed with code (an errno).
        System,
    };
    Kind kind = None;
    int code = 0;

    bool isError() const { return kind != None; }
};

// The per-user store: (section, key) -> text in one INI file,
// $XDG_CONFIG_HOME/Tockbell/Tockbell.ini by default.
//
// read() takes a snapshot that get() answers from. save() and remove() are staged and reach
// the file at commit(), which re-reads the file under a lock, applies the staged changes and
// replaces the file atomically, so a crash leaves the old or the new file and two processes
// never lose each other's keys. commit() returns promptly when the file cannot be written.
class SettingsStore {
public:
    enum class ReadResult { Ok, Missing, Unreadable };

    explicit SettingsStore(QString filePath = defaultFilePath());
    static QString defaultFilePath();
    const QString &filePath() const { return m_filePath; }

    ReadResult read();
    // An empty text for a missing key.
    QString get(const QString &section, const QString &key) const;

    void save(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);
    // The next commit starts from an empty file: everything not saved again is dropped.
    void clear();
    // False when the file could not be written; the staged changes are dropped either way.
    bool commit();
    // Why the last commit failed.
    const StoreError &lastError() const { return m_lastError; }

    struct Kept {
        bool ok = false;
        // Where the file's bytes now are; empty when there was nothing to keep (no file, or an
        // empty one).
        QString path;
        StoreError error;
    };
    // Moves the file (the file its links lead to) aside as "<file>.bad-<UTC time>", never over
    // an existing name, so that a new store can take its place with nothing of it lost. Moving
    // needs neither disk space nor the right to read the file. A file byte for byte like the
    // newest earlier one is not kept twice: that one is where its bytes are. Only the newest
    // kKeptBackups are kept; older ones are removed.
    Kept keepAside();
    static constexpr int kKeptBackups = 5;

private:
    struct Change {
        QString section;
        QString key;
        std::optional<QString> value; // empty: remove
    };

    QString m_filePath;
    IniDocument m_snapshot;
    std::vector<Change> m_staged;
    bool m_clearFirst = false;
    StoreError m_lastError;
};

} // namespace tockbell

#pragma once

#include "core/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// A settings file of sections in brackets and key=value lines, read and
// written key by key as the backup program and this program share it.
// Sections and keys match without regard to letter case; values are taken as
// written, trimmed of surrounding blanks, with no escapes and no lists (a
// folder may hold commas or backslashes).
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }
    // Reads the file again as it is on disk.
    void reload();

    // The value of a key; `fallback` when the file, the section or the key is
    // missing.
    QString value(const QString& section, const QString& key,
                  const QString& fallback = QString()) const;
    // A value that is no whole number reads as `fallback`.
    int intValue(const QString& section, const QString& key, int fallback) const;
    bool contains(const QString& section, const QString& key) const;

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // Sets the keys in the file as it is on disk now and writes it whole, all
    // keys at once: written beside, flushed to disk and renamed over the old
    // one, so a failure or a kill leaves the file as it was. Every other line
    // (keys, sections, comments) keeps its place. Throws Failure.
    void write(const QList<Entry>& entries);
    void write(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
    QStringList m_lines; // without line ends
    QString m_lineEnd = QStringLiteral("\n");
};

// Which bank the data folder's programs open: set.ini's [database] Server=
// holds a PostgreSQL connection URI for a department's bank on a server;
// without it, the bank file DB/TiKu.mdb. Never a password.
namespace databaseini {
inline const char kSection[] = "database";
inline const char kServer[] = "Server";
} // namespace databaseini

} // namespace tolvane

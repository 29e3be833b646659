#pragma once

// Every file the lecturer names (a request, an import, a picture, a class
// list) may be a pipe, a device or a FIFO as well as a regular file: its
// size says nothing until it has been read. These read at most a set number
// of bytes, whatever the file is, and refuse a longer one with a message that
// names the file and the limit, so that `--request /dev/zero` ends at once
// instead of filling the memory.

#include "core/Outcome.h"

#include <QByteArray>
#include <QString>

namespace tolvane {

// The limits of the files the programs read, in bytes.
namespace filelimit {
inline constexpr qint64 kRequest = 1024 * 1024;        // a drawing's request
inline constexpr qint64 kImport = 256ll * 1024 * 1024; // a Moodle XML or GIFT file
inline constexpr qint64 kPicture = 64ll * 1024 * 1024; // a picture put into a question
inline constexpr qint64 kTable = 16ll * 1024 * 1024;   // a class list or another CSV file
inline constexpr qint64 kSettings = 4ll * 1024 * 1024; // set.ini and the like
} // namespace filelimit

// "1 MB", "256 MB", "512 KB", "100 bytes": a limit as the lecturer reads it.
QString sizeText(qint64 bytes);

// The whole of `path` when it holds at most `limit` bytes; otherwise a
// Problem naming the file and the limit ("\"x.xml\" is larger than 256 MB:
// ..."), or the system's reason it cannot be read (missing, a folder, no
// rights). `advice`, when given, ends the message of a file too large
// ("split it and import the parts").
Outcome<QByteArray> readBounded(const QString& path, qint64 limit,
                                const QString& advice = QString());

} // namespace tolvane

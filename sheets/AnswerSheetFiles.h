#pragma once

// Answer sheets for a saved paper, from the request to the files: the
// versions the paper keeps (made and kept now when missing), the copies
// (versions in turn, or a class list), the layout, the PDF and the layout
// JSON, and the set stored in the bank so that its scans can be read. The
// command line and the window both call this.

#include "core/Outcome.h"
#include "core/Progress.h"
#include "db/AnswerSheets.h"
#include "db/Database.h"
#include "sheets/SheetLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tolvane::sheets {

// A class list is a few thousand lines at most; anything larger is the
// wrong file.
constexpr qint64 kLargestClassList = 1024 * 1024;

// One student of a class list and the version given (-1: none, the
// versions then go in turn).
struct ClassListEntry {
    db::SheetStudent student;
    int version = -1;
};

// A class list: CSV lines "id,name" or "id,name,version" (a letter), a
// first line "id,name[,version]" taken as a heading, empty lines left out,
// fields in double quotes where they hold a comma. An ID is digits only, at
// most `idDigits` of them. Refused with the file and line: a bad line, an ID
// given twice, a version beyond the `versions` printed; and a file with no
// student, one too large or not UTF-8.
Outcome<QList<ClassListEntry>> parseClassList(const QByteArray& bytes, const QString& fileName,
                                              int versions, int idDigits);
Outcome<QList<ClassListEntry>> readClassList(const QString& path, int versions, int idDigits);

struct SheetsRequest {
    QString paper;
    // 0: the versions the paper keeps (A and those made for it), else 1-26.
    int versions = 0;
    // Whether versions not yet kept shuffle their choices: as the paper's
    // own documents were asked for. Nothing: as the kept versions do, or
    // shuffled. A kept version made the other way is made again, as the
    // paper's documents would make it.
    std::optional<bool> shuffleChoices = std::nullopt;
    // Copies taking the versions in turn; 0: one of each version. Not with
    // a class list.
    int copies = 0;
    // A class list (CSV), or empty.
    QString students;
    QString size = QStringLiteral("a4");
    int idDigits = kDefaultIdDigits;
    // The folder written into, and the start of the file's name (empty:
    // the paper's identifier made a file name, as the paper's files are).
    QString folder;
    QString stem;
    bool overwrite = false;
    // Where to write the layout JSON as well (empty: nowhere).
    QString layoutFile;
    // A row of score boxes per written question (fill-in-blank and types
    // 3-6), 0 up to its mark, in halves with `halfMarks`.
    bool scoreBoxes = false;
    bool halfMarks = false;
};

struct WrittenSheets {
    QString pdf;
    QString layout; // empty when none was asked for
    db::SheetSet set;
};

// The PDF's path for a request.
QString sheetsPdfPath(const SheetsRequest& request);

// What can be refused before the bank is read: bounds, the folder, files
// that exist.
Done checkSheetsRequest(const SheetsRequest& request);

// Writes the sheets and stores the set, all or nothing: a refusal writes no
// file and stores nothing. The bank's own errors are thrown.
// `progress` counts the pages drawn.
Outcome<WrittenSheets> writeAnswerSheets(db::Connection& bank, const SheetsRequest& request);
Outcome<WrittenSheets> writeAnswerSheets(db::Connection& bank, const SheetsRequest& request,
                                         Progress& progress);

} // namespace tolvane::sheets

#pragma once

// Marks of written answers typed in elsewhere (a spreadsheet), brought into a
// paper's marked copies: a CSV of rows "student or copy, question, mark".

#include "core/Outcome.h"
#include "db/AnswerSheets.h"
#include "results/ItemAnalysis.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane::db {
class Store;
}

namespace tolvane::results {

// What an import changes: the copies it writes whole, and how many marks.
struct MarksImport {
    QList<db::CopyResult> copies;
    int marks = 0;
    int newCopies = 0;
};

// Reads the CSV against a paper's questions and stored copies. A first line
// whose first field is "student" or "copy" is a header and says which the
// first column holds; without one, a value that is a stored copy's student
// ID names that copy, else a whole number names a copy. `question` is its
// place in the saved paper (as the statistics number it); multiple choice
// is marked from the scans and refused here. A paper none of whose copies
// came from scanned sheets takes new copies from the file; a paper read from
// scans refuses a student or copy it does not have.
//
// Every bad line is named (line number and why), and then nothing is
// changed: an unknown student or copy, a question the paper does not have,
// a mark that is no number, below 0 or above the question's mark, the same
// copy and question twice, a line without three fields.
Outcome<MarksImport> readMarks(const QString& csv, const QList<Item>& items,
                               const QList<db::CopyResult>& stored);

// Reads the file and stores the marks in one transaction: all or none.
Outcome<MarksImport> importMarks(db::Store& store, const QString& paper, const QString& file);

} // namespace tolvane::results

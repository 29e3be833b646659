/*
 * Turns a CSV of rows "student or copy, question, mark" into updated copy results for one paper,
 * then stores them. readMarks indexes the stored copies by student and by copy number, then walks
 * the lines. It resolves each row to a copy, creating one when no stored copy came from scans,
 * checks the question and the mark, and writes the mark into a working list of copies. A problem
 * on any line rejects the whole file. importMarks loads the paper's items and stored results,
 * reads the file within a size bound, calls readMarks and saves only the copies that readMarks
 * touched.
 */
#include "results/MarksImport.h"

#include "core/BoundedFile.h"
#include "core/Csv.h"

#include "core/MessageText.h"
#include "db/Store.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cmath>

namespace tolvane::results {

// Works on a local copy of stored, so a rejected file leaves the caller's list as it was. An index
// into copies is the identity that byStudent, byCopy, seen and changed all use, so copies is only
// ever appended to.
Outcome<MarksImport> readMarks(const QString& csv, const QList<Item>& items,
                               const QList<db::CopyResult>& stored) {
    QStringList problems;
    QList<db::CopyResult> copies = stored;
    // Becomes true if any stored copy has a nonzero sheetSet. From then on, an unknown student or
    // copy is refused instead of being created.
    bool fromScans = false;
    QHash<QString, int> byStudent;
    QHash<int, QList<int>> byCopy;
    int highestCopy = 0;
    for (int i = 0; i < copies.size(); ++i) {
        if (copies[i].sheetSet != 0)
            fromScans = true;
        if (!copies[i].student.isEmpty())
            byStudent.insert(copies[i].student, i);
        // Keeps every index for a copy number, so a number that several stored copies share can be
        // detected below.
        byCopy[copies[i].copy] << i;
        // Seeds the numbers given to new copies named by student: with stored copies 3 and 7, the
        // first new student copy becomes 8.
        highestCopy = std::max(highestCopy, copies[i].copy);
    }
    // Either tries the student lookup, then the number. A Student header allows only the first
    // lookup and a Copy header only the second.
    enum class Key { Either, Student, Copy } key = Key::Either;
    QSet<QPair<int, int>> seen; // copy index, question
    QSet<int> changed;
    MarksImport result;
    // Splitting on '\n' and chopping a trailing '\r' below handles both LF and CRLF files. l + 1
    // is the 1-based line number used in the messages.
    QStringList lines = csv.split(QLatin1Char('\n'));
    for (int l = 0; l < lines.size(); ++l) {
        QString line = lines[l];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("Line %1: ").arg(l + 1);
        const std::optional<QStringList> fields = csvFields(line);
        if (!fields) {
            problems << where + QStringLiteral("A quote is left open.");
            continue;
        }
        const QStringList& f = *fields;
        // Only the very first line can be a header, and the match ignores case, so "Student" or
        // "COPY" also count.
        if (l == 0 && !f.isEmpty()) {
            const QString first = f[0].toLower();
            if (first == QLatin1String("student") || first == QLatin1String("copy")) {
                key = first == QLatin1String("student") ? Key::Student : Key::Copy;
                continue;
            }
        }
        if (f.size() != 3) {
            problems << where + QStringLiteral("Expected student or copy, question, mark; found "
                                               "%1 fields.")
                                    .arg(f.size());
            continue;
        }
        // The copy.
        int at = -1;
        const QString who = f[0];
        bool isNumber = false;
        const int copyNumber = who.toInt(&isNumber);
        // Without a header, a stored student ID wins over reading the value as a number: if some
        // student's ID is "12", that student's copy is meant, not copy 12.
        if (key != Key::Copy && byStudent.contains(who))
            at = byStudent.value(who);
        else if (key != Key::Student && isNumber && copyNumber > 0) {
            const QList<int> found = byCopy.value(copyNumber);
            // Two or more stored copies with this number make the number ambiguous, so the row is
            // refused and the user must give the student instead.
            if (found.size() > 1) {
                problems << where + QStringLiteral("Copy %1 was printed in more than one set of "
                                                   "sheets: name its student instead.")
                                        .arg(copyNumber);
                continue;
            }
            if (found.size() == 1)
                at = found.first();
        }
        if (at < 0) {
            // An unmatched row is refused when the paper came from scans, when the first field is
            // empty, or when it is not a whole number and no Student header is present. So without
            // a header, a new copy can only be made from a number.
            if (fromScans || who.isEmpty() || (key != Key::Student && !isNumber)) {
                problems
                    << where + (key == Key::Copy || (key == Key::Either && isNumber)
                                    ? QStringLiteral("No marked copy %1.").arg(who)
                                    : QStringLiteral("No marked copy of student \"%1\".").arg(who));
                continue;
            }
            // A paper marked by hand: the file brings its copies.
            db::CopyResult c;
            // A positive number keeps its own copy number. Otherwise the value becomes the student
            // of a new copy numbered one past the highest so far: with a highest of 8, the row
            // "Ann" under a Student header makes copy 9 for Ann.
            if (key != Key::Student && isNumber && copyNumber > 0)
                c.copy = copyNumber;
            else {
                c.copy = ++highestCopy;
                c.student = who;
            }
            // Keeps highestCopy ahead of any number taken from the file: a row for new copy 20
            // followed by a new student gives that student copy 21.
            highestCopy = std::max(highestCopy, c.copy);
            // Registers the new copy in both indexes, so later rows for the same student or number
            // reach it instead of creating another copy.
            at = int(copies.size());
            copies << c;
            if (!c.student.isEmpty())
                byStudent.insert(c.student, at);
            byCopy[c.copy] << at;
            ++result.newCopies;
        }
        // The question.
        bool ok = false;
        const int question = f[1].toInt(&ok);
        // question is a 1-based place in items: with 5 items, "0" and "6" are both refused.
        if (!ok || question < 1 || question > items.size()) {
            problems << where + QStringLiteral("The paper has no question \"%1\" (1 to %2).")
                                    .arg(f[1])
                                    .arg(items.size());
            continue;
        }
        const Item& item = items[question - 1];
        // Types 1 and 7, which the message names multiple choice and matching, are refused because
        // their marks come from the scans.
        if (item.typeId == 1 || item.typeId == 7) {
            problems << where + QStringLiteral("Question %1 is %2: its mark comes from the scans.")
                                    .arg(question)
                                    .arg(item.typeId == 1 ? QStringLiteral("multiple choice")
                                                          : QStringLiteral("matching"));
            continue;
        }
        // The mark.
        const double mark = f[2].toDouble(&ok);
        // isfinite keeps out infinite or NaN values that still parse as numbers.
        if (!ok || !std::isfinite(mark)) {
            problems << where + QStringLiteral("The mark \"%1\" is not a number.").arg(f[2]);
            continue;
        }
        // Both bounds are inclusive: for a question worth 4, the marks 0 and 4 pass and 4.5 fails.
        if (mark < 0 || mark > item.mark) {
            problems << where + QStringLiteral("The mark %1 is not from 0 to %2, the mark of "
                                               "question %3.")
                                    .arg(f[2])
                                    .arg(item.mark)
                                    .arg(question);
            continue;
        }
        // Keyed by copy index, not by text, so "7" on one line and copy 7's student on another
        // count as the same copy given twice.
        if (seen.contains({at, question})) {
            problems
                << where + QStringLiteral("Question %1 of that copy is given twice.").arg(question);
            continue;
        }
        seen.insert({at, question});
        db::CopyResult& c = copies[at];
        bool replaced = false;
        // An existing result is matched by type and number, not by place. Every matching entry
        // takes the new mark and becomes Reviewed.
        for (db::QuestionResult& r : c.questions)
            if (r.typeId == item.typeId && r.number == item.number) {
                r.mark = mark;
                r.state = db::ResultState::Reviewed;
                replaced = true;
            }
        // With no match, a result is appended holding the place, type, number, two empty strings
        // and the mark, already Reviewed.
        if (!replaced)
            c.questions << db::QuestionResult{question,
                                              item.typeId,
                                              item.number,
                                              QString(),
                                              QString(),
                                              mark,
                                              db::ResultState::Reviewed};
        // A copy is returned once however many rows touched it.
        changed.insert(at);
        ++result.marks;
    }
    // All or nothing: any problem discards every parsed mark, and the messages are joined one per
    // line.
    if (!problems.isEmpty())
        return Problem(problems.join(QLatin1Char('\n')) + QStringLiteral("\nNo mark was stored."));
    // Returns copies in index order: stored copies first, then new copies in the order the file
    // created them.
    for (int i = 0; i < copies.size(); ++i)
        if (changed.contains(i))
            result.copies << copies[i];
    return result;
}

// Returns early for an unknown paper and for a file that readBounded refuses under the table
// limit. Problems from readMarks are prefixed with the file name.
Outcome<MarksImport> importMarks(db::Store& store, const QString& paper, const QString& file) {
    const std::optional<QList<Item>> items = itemsOfPaper(store, paper);
    if (!items)
        return Problem(QStringLiteral("No saved paper is called \"%1\".").arg(paper));
    const Outcome<QByteArray> bytes = readBounded(file, filelimit::kTable);
    if (!bytes)
        return bytes.problem();
    Outcome<MarksImport> read =
        readMarks(QString::fromUtf8(bytes.value()), *items, store.copyResults(paper));
    if (!read)
        return Problem(QStringLiteral("%1:\n%2").arg(file, read.message()));
    // A file with no mark at all, for example only a header or blank lines, is reported instead of
    // being saved with no effect.
    if (read->marks == 0)
        return Problem(QStringLiteral("\"%1\" holds no mark.").arg(file));
    // Passes only the copies that readMarks changed, each written whole. The returned list is
    // checked for success only.
    const Outcome<QList<int>> saved = store.saveCopyResults(paper, read->copies, true);
    if (!saved)
        return saved.problem();
    return read;
}

} // namespace tolvane::results

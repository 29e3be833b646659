#pragma once

// Answer sheets and what is read back from them: the model the sheet
// writer, the scan reader, the marking and the statistics share. A set of
// sheets is printed for a saved paper at once; the position of every box of
// every page is stored with it in the bank, so that reading needs only the
// scans and the bank. Read and written through the store (Store.h).

#include <QChar>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace tolvane::db {

enum class SheetBoxKind { Choice, Id, Score };

// One box of a printed page, in PDF points from the page's top-left corner.
struct SheetBox {
    SheetBoxKind kind = SheetBoxKind::Choice;
    // Choice and score boxes: the number of the question as printed on this
    // version's sheet (1 for the first).
    int question = 0;
    // Choice boxes: the letter printed over the box, in the version's
    // lettering.
    QChar choice;
    // Id boxes: the column (1 for the first) and the digit 0-9.
    int column = 0;
    int digit = 0;
    // Score boxes: the mark ticking this box gives.
    double value = 0;
    // Choice boxes of a matching question: the item whose row they make (1
    // for the first; the row is labelled "7.2" for item 2 of question 7);
    // 0 for a question answered in one row.
    int item = 0;
    QRectF rect;
};

// One printed page: which copy, which version, which page of that copy's
// sheet, and its boxes.
struct SheetPage {
    // The page of the PDF, 1 for the first.
    int page = 0;
    // The copy, 1 for the first; copies take the versions in turn unless a
    // class list assigns them.
    int copy = 0;
    // The version: 0 = A (the paper as saved).
    int version = 0;
    // The page of this copy's sheet, 1 for the first.
    int sheetPage = 0;
    QList<SheetBox> boxes;
};

// A student a copy was printed for, from a class list.
struct SheetStudent {
    QString id;
    QString name;
};

// The sheets printed for a paper at once.
struct SheetSet {
    // Its number in the bank (0 before it is stored).
    qint64 number = 0;
    // A random key printed in every page's code: a page whose key no set of
    // this bank holds is a page of another bank, or of sheets never stored.
    quint64 key = 0;
    // The paper's identifier.
    QString paper;
    // "a4" or "letter".
    QString size;
    double pageWidthPt = 0;
    double pageHeightPt = 0;
    int idDigits = 8;
    QList<SheetPage> pages;
    // By copy (index copy - 1); empty without a class list.
    QList<SheetStudent> students;
};

// What every page's machine-readable code says, with a check against
// misreading.
struct SheetCode {
    quint64 key = 0;
    int copy = 0;
    int version = 0;
    int sheetPage = 0;
};
// The text of a page's code, and back: nothing for a text that is not a
// sheet's code or whose check does not hold.
QString sheetCodeText(const SheetCode& code);
std::optional<SheetCode> sheetCodeFromText(const QString& text);
// A new random key for a set (never 0), from the system's random source.
quint64 newSheetKey();

// ---- Results

enum class ResultState { Read, Uncertain, Reviewed };

// One question of a copy as marked, in the saved paper's terms whatever the
// version: `question` its place in the saved paper (version A, 1 for the
// first), `marked` and `correct` letters in the saved paper's lettering
// (alphabetical, empty for none). Written answers carry a mark and no
// letters.
struct QuestionResult {
    int question = 0;
    int typeId = 0;
    qint64 number = 0;
    QString marked;
    QString correct;
    double mark = 0;
    ResultState state = ResultState::Read;
};

// One marked copy.
struct CopyResult {
    qint64 sheetSet = 0;
    int copy = 0;
    int version = 0;
    QString student;
    QString name;
    QList<QuestionResult> questions;
    ResultState state = ResultState::Read;
    double total() const {
        double sum = 0;
        for (const QuestionResult& q : questions)
            sum += q.mark;
        return sum;
    }
};

} // namespace tolvane::db

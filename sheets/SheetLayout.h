#pragma once

// Where every box of an answer sheet stands: the student ID grid and the
// "Name" line on a copy's first page, then a row of boxes per
// multiple-choice question of the copy's version, over as many pages as
// the questions need. Plain arithmetic in points from the page's top-left
// corner; what is printed around the boxes (headers, numbers, letters,
// instructions) is placed by the drawing from the same figures.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace tolvane::sheets {

// Bounds of what a sheet holds.
constexpr int kMinIdDigits = 1;
constexpr int kMaxIdDigits = 12;
constexpr int kDefaultIdDigits = 8;
constexpr int kMinChoices = 2;
constexpr int kMaxChoices = 10;
// A matching question's answer column: ten items' answers and ten more.
constexpr int kMaxMatchAnswers = 20;
constexpr int kMaxSheetQuestions = 200;
constexpr int kMaxCopies = 5000;

// One version's sheet: the number of choices of each of its
// multiple-choice questions, in the order that version prints them (the
// first is question 1 on its sheet).
struct VersionSheet {
    int version = 0; // 0 = A
    QList<int> choiceCounts;
    // Score boxes: the full mark of each written question, in the order the
    // version prints them (empty: no score boxes). They follow the
    // multiple-choice and matching rows, numbered on from them, a row of
    // boxes from 0 to the mark, in halves with `halfMarks`, for the marker
    // to tick.
    QList<int> scoreMarks = {};
    bool halfMarks = false;
    // By question, as choiceCounts: the items of a matching question, each
    // a row of as many boxes as its answer column has (its choice count);
    // 0 (or none given) for a multiple-choice question.
    QList<int> matchItems = {};
};

// One copy to print: its version and, from a class list, its student.
struct SheetCopy {
    int version = 0;
    db::SheetStudent student = {};
};

// "a4" or "letter": the page's size in points; nothing for another name.
std::optional<QSizeF> pageSizeOf(const QString& size);

// The set of sheets: every page of every copy with its boxes, copies in the
// order given (copy 1 first). Refused: an unknown size, ID digits out of
// 1..12, a version not among `versions`, a version with no question or more
// than 200, a question with choices out of 2..10 (a matching question's
// column out of 2..20), no copy or more than 5000, a score row too long for
// a page. A version with score rows needs no multiple-choice question. The
// key is the one given.
Outcome<db::SheetSet> layoutSheets(const QString& paper, const QString& size, int idDigits,
                                   const QList<VersionSheet>& versions,
                                   const QList<SheetCopy>& copies, quint64 key);

// The fixed places the drawing prints around the boxes.
struct PageFrame {
    double left = 0;  // the content's left edge
    double right = 0; // its right edge
    double headerTop = 0;
    double nameLineY = 0; // the "Name" line (first page)
    double idTop = 0;     // the ID grid's write-in squares (first page)
    double instructionsLeft = 0;
    double instructionsTop = 0;
    double questionsTop = 0; // where question rows begin on this page
    double bottom = 0;       // no row below this
};
PageFrame pageFrame(double width, double height, bool firstPage, int idDigits);

// The sizes of boxes and rows, shared with the drawing.
constexpr double kBoxWidth = 12.0;
constexpr double kBoxHeight = 10.0;
constexpr double kChoicePitch = 19.0;   // from one choice box to the next
constexpr double kRowPitch = 21.0;      // from one question row to the next
constexpr double kNumberWidth = 26.0;   // the question's number before its boxes
constexpr double kColumnGap = 14.0;     // between columns of questions
constexpr double kIdColumnPitch = 17.0; // ID grid
constexpr double kIdRowPitch = 13.0;
constexpr double kIdLabelWidth = 14.0;    // the digits 0-9 left of the grid
constexpr double kIdWriteInHeight = 14.0; // the square a digit is written in
constexpr double kScoreHeading = 16.0;    // above the score rows of a page

} // namespace tolvane::sheets

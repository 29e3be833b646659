#pragma once

// Marks a copy from the boxes read on its pages: each question of the
// copy's version is taken back through the version's order of questions and
// choices to the saved paper's question and letters, and scored against its
// stored answer. Plain code: the readings, the versions and the questions
// are handed in.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"
#include "db/Paper.h"
#include "db/Question.h"
#include "db/SheetReadings.h"
#include "sheets/PageReader.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tolvane::sheets {

using Scoring = db::Scoring;

// What marking a paper's copies needs of the bank: the versions the sheets
// were printed for (index 0 the saved paper) and the multiple-choice
// questions by number.
struct PaperKey {
    QHash<int, db::PaperVersion> versions;
    QHash<qint64, db::Question> choiceQuestions;
    // The matching questions by number: each item is a row of the sheet.
    QHash<qint64, db::Question> matchingQuestions = {};
};

// A box as marking takes it: its reading, or a person's decision.
struct MarkedBox {
    BoxState state = BoxState::Empty;
    bool reviewed = false;
};

// The boxes of a copy's pages that were read, by the page of the set's PDF.
using CopyBoxes = QHash<int, QList<MarkedBox>>;

// The mark a question earns: `marked` and `correct` are letters in one
// lettering. Exact: the whole mark when exactly the correct boxes are
// marked. Partial: a question of k > 1 correct letters gives mark/k per
// correct box marked, less mark/k per wrong one, never below 0.
double questionMark(const QString& marked, const QString& correct, qint64 mark, Scoring scoring);

// The ID marked in a copy's grid: a digit per column, columns left empty
// at the end ignored; nothing when a column holds no, several or an
// uncertain digit before the last marked one, or no column is marked.
std::optional<QString> markedId(const db::SheetSet& set, int copy, const CopyBoxes& boxes);

// The copy marked. A matching question's items are marked each as a
// one-answer question, its mark shared equally among them; its result's
// letters are one per item, in the saved paper's lettering ('-' for an item
// with no box or several marked). Its student comes from the set's class list, else from
// `typedId` (an ID a person typed in), else from the grid; `names` gives a
// name by ID. A copy whose ID is not known is uncertain, as is one with an
// uncertain box. A version the key lacks is a problem.
// A written question with score boxes gets the value of its one box ticked;
// with none ticked, or a box still uncertain, it is not marked here.
Outcome<db::CopyResult> markCopy(const db::SheetSet& set, int copy, const CopyBoxes& boxes,
                                 const PaperKey& key, Scoring scoring,
                                 const QHash<QString, QString>& names, const QString& typedId);

// The written marks of `stored` (the copy as stored before: marks typed
// in, imported or read from its score boxes) that `marked` does not give,
// put into it: marking a copy again from its sheet never loses them.
void keepWrittenMarks(db::CopyResult& marked, const db::CopyResult& stored);

} // namespace tolvane::sheets

#pragma once

// Each question's difficulty learned from its results: across every paper it
// was marked in, how many copies answered it, how well (facility) and how
// well it told the strong from the weak (discrimination); and the difficulty
// those results propose in place of the one guessed when it was typed in.

#include "core/Outcome.h"
#include "db/QuestionRecords.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tolvane::db {
class Store;
}

namespace tolvane::results {

// What a question's results across papers say, and every question's.
using QuestionRecord = db::QuestionRecord;
using db::questionRecords;

// When results change a difficulty: a facility of `easyFrom` or more is
// Easy, below `hardBelow` Hard, Medium between; only a question with at
// least `minCopies` copies is judged.
struct DifficultyRules {
    double easyFrom = 0.80;
    double hardBelow = 0.30;
    int minCopies = 30;
};
// The rules in `settingsFile` (set.ini): [difficulty] easy = 0.80,
// hard = 0.30, min-copies = 30; a key left out keeps its default. A value
// that is no number, out of 0..1, or a hard threshold above the easy one is
// refused with the key named.
Outcome<DifficultyRules> difficultyRules(const QString& settingsFile);

// A difficulty the results propose to change.
struct DifficultyChange {
    QuestionRecord record;
    int from = 0; // NY: 12 Easy, 13 Medium, 14 Hard
    int to = 0;
};
// The difficulty code a facility is given.
int difficultyOfFacility(double facility, const DifficultyRules& rules);
// The changes the results propose, by type and number; a question the bank
// no longer holds is left out.
QList<DifficultyChange> proposeDifficulties(db::Store& store, const DifficultyRules& rules);
// Applies them in one transaction.
Done applyDifficulties(db::Store& store, const QList<DifficultyChange>& changes);

// "Easy", "Medium", "Hard" (or the code itself).
QString difficultyName(int code);

} // namespace tolvane::results

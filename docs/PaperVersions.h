#pragma once

// Versions of a saved paper, A to Z: the same questions and marks, the
// questions of each section in another order and the choices of each
// multiple-choice question shuffled. Version A is the saved paper as it
// stands: the order the lecturer saved (and has previewed) stays one of the
// versions, and a paper printed before versions existed is its version A.
// Versions B to Z are kept with the paper in SJBB once made, each question's
// place and choice order written out, so that printing them again (after a
// restart, an upgrade, a change of the random generator) gives the same
// papers and keys.

#include "core/Outcome.h"
#include "db/Database.h"
#include "db/Paper.h"

#include <QList>
#include <QString>

#include <optional>
#include <random>

namespace tolvane::docs {

// The most versions of one paper: one a letter.
constexpr int kMaxVersions = 26;

// The versions are the bank's model (db/Paper.h).
using VersionQuestion = db::VersionQuestion;
using PaperVersion = db::PaperVersion;

// The saved paper's questions, sections in the paper's order and each
// section in the order its rows were stored: version A. A paper that does
// not exist or holds no question is a problem.
Outcome<QList<VersionQuestion>> savedQuestions(db::Connection& bank, const QString& paperId);

// Version `index` (1 to 25) of `saved`: each section's questions shuffled,
// and, with `shuffleChoices`, each multiple-choice question's choices
// (texts by question number in `choices`; a choice that refers to the
// others keeps its place) and each matching question's answer column (its
// size by question number in `answerColumns`). Index 0 gives the saved
// paper unchanged.
PaperVersion makeVersion(const QList<VersionQuestion>& saved, int index, bool shuffleChoices,
                         const QHash<qint64, QStringList>& choices, std::mt19937_64& random,
                         const QHash<qint64, int>& answerColumns = {});

// Versions A to the `count`-th of the paper: those kept in the bank as they
// were kept, the others made now and kept, in one transaction. A kept
// version made with the other choice setting, or no longer matching the
// paper's questions, is made again. `count` out of 1 to 26 is a problem,
// as is a paper savedQuestions refuses; the bank's own errors are thrown.
Outcome<QList<PaperVersion>> paperVersions(db::Connection& bank, const QString& paperId, int count,
                                           bool shuffleChoices);
// The same with the random source given (tests).
Outcome<QList<PaperVersion>> paperVersions(db::Connection& bank, const QString& paperId, int count,
                                           bool shuffleChoices, std::mt19937_64& random);

// The problem of a version count out of range, if it is.
std::optional<Problem> versionCountProblem(int count);

} // namespace tolvane::docs

#pragma once

#include "db/Paper.h"
#include "db/Query.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace tolvane::papers {

// A paper's difficulty text from its weight: the easy marks, twice the
// medium marks and three times the hard marks. The scale is fixed, whatever
// the paper's total mark: up to 109 is "Easy", from 191 "Hard".
QString paperDifficultyText(qint64 weight);
// A sum made wide, held at the limits of 64 bits rather than wrapped.
qint64 clampTo64(__int128 weight);

// A paper's identifier and the model of a paper are the bank's (db/Paper.h).
using db::longTimeFormatWithoutZone;
using db::paperIdentifier;
using PaperQuestion = db::PaperQuestion;
using PaperRecord = db::Paper;

// A new paper of `creator` with the identifier of `when` and the difficulty
// text of `weight`, its questions still to be added.
PaperRecord newPaper(const QString& creator, qint64 weight,
                     const QDateTime& when = QDateTime::currentDateTime());

// Writes the rows of papers that belong together (a paper, or a pair drawn
// to one request) to SJ and SJT through `query`, all in one transaction, so
// that a failure or a crash at any moment leaves either all of them or
// nothing. A refused row takes back only this call's rows: a paper another
// lecturer saved under the same identifier stays. Returns whether they were
// stored; tells no one.
//
// Papers with a time (madeAt) whose identifier another paper holds already
// (two lecturers saving in the same second) are stored under the next free
// second instead, all papers of the call moved alike, so a pair keeps its
// paper B beside its paper A. Saves running at once on a server each take
// a second of their own without waiting for one another. While papers are
// saved faster than one a second, a second left free inside the run of
// taken ones may be passed over. The identifiers stored are written into
// `stored` when given, in the order of `papers`.
bool storePapers(db::Query& query, const QList<PaperRecord>& papers, QStringList* stored = nullptr);

using db::identifiersMovedBy;

// The same for the windows: on a refusal the lecturer is told
// `failureText` (captioned "Submission failure").
bool savePaper(db::Query& query, const PaperRecord& paper, const QString& failureText);
bool savePapers(db::Query& query, const QList<PaperRecord>& papers, const QString& failureText);

} // namespace tolvane::papers

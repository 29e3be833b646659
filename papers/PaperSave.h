#pragma once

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

// A paper's identifier: the local date and time of saving as the lecturer's
// desktop writes them, the short date, a blank and the long time without a
// time zone; at exactly midnight the date alone. Its resolution is a second.
QString paperIdentifier(const QDateTime& when, const QLocale& locale = QLocale::system());

// The locale's long time format without its time-zone part.
QString longTimeFormatWithoutZone(const QLocale& locale);

// One question row of a saved paper.
struct PaperQuestion {
    int typeId = 0;
    int number = 0;
    int mark = 0;
};

// What is stored of one paper.
struct PaperRecord {
    QString identifier;
    QString creator;
    QString difficulty;
    QList<PaperQuestion> questions;
    // When the paper was made, its identifier being this time's text (and,
    // for paper B, its mark after it). A paper with a time takes the next
    // free second when another paper holds its identifier; one without is
    // refused then.
    QDateTime madeAt = {};
};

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

// The identifiers `papers` take when their time is moved on by `seconds`:
// a paper without a time, or whose identifier is not its time's text, keeps
// its own.
QStringList identifiersMovedBy(const QList<PaperRecord>& papers, qint64 seconds);

// The same for the windows: on a refusal the lecturer is told
// `failureText` (captioned "Submission failure").
bool savePaper(db::Query& query, const PaperRecord& paper, const QString& failureText);
bool savePapers(db::Query& query, const QList<PaperRecord>& papers, const QString& failureText);

} // namespace tolvane::papers

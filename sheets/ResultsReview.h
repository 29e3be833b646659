#pragma once

// What the results window works on, without the window: a paper's marked
// copies, the boxes still to decide one after another, a person's decision
// on each and an ID typed in, each stored at once (the lecturer can stop
// halfway and come back), and the marks exported.

#include "core/Outcome.h"
#include "db/Store.h"
#include "sheets/Marking.h"
#include "sheets/ScanBatch.h"

#include <QList>
#include <QString>

namespace tolvane::sheets {

class ResultsReview {
public:
    // A problem when the paper does not exist. Copies are marked again by
    // the rule stored with the paper's readings.
    static Outcome<ResultsReview> open(db::Store& store, const QString& paper);

    const QString& paper() const { return m_paper; }
    db::Store& store() const { return *m_store; }
    QList<db::CopyResult> copies() const;
    // The boxes no one has decided yet, the first set's first page first.
    QList<PendingBox> pending() const;
    // Stores the decision and marks the box's copy again.
    Done decide(const PendingBox& box, bool marked);
    // Stores the ID typed in for a copy and marks it again.
    Done typeId(qint64 sheetSet, int copy, const QString& id);
    // Writes the marks (a row per copy) at `path` and the responses beside
    // it ("...-responses.csv").
    Done exportMarks(const QString& path) const;

private:
    ResultsReview(db::Store& store, QString paper, PaperKey key, QList<db::SheetSet> sets);
    Done remark(const db::ReadingChange& change, qint64 sheetSet, int copy);
    db::Store* m_store;
    QString m_paper;
    PaperKey m_key;
    QList<db::SheetSet> m_sets;
};

} // namespace tolvane::sheets

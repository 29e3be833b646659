#pragma once

// Reads a batch of scans of a paper's answer sheets and marks the copies
// they are of: every page read in parallel on every core and streamed (one
// page's picture at a time per thread), each page read once, the readings
// and the copies' results stored in one transaction. What the command line
// and the window both run.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"
#include "db/Store.h"
#include "sheets/Marking.h"
#include "sheets/ScanPages.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace tolvane::sheets {

struct BatchOptions {
    // The rule the copies are marked by; nothing: the one stored with the
    // paper's readings (exact when none is). A rule other than the stored
    // one is refused unless `rescore`.
    std::optional<Scoring> scoring;
    // Mark every copy of the paper read so far again, by `scoring`, which
    // is stored as the paper's rule: its copies are never marked by two
    // rules. No scans are needed for it.
    bool rescore = false;
    // Read again the pages already stored (a new scan of a page read
    // before); otherwise they are kept as read then.
    bool replace = false;
    // Names by student ID (a class list), for the copies of sets printed
    // without one.
    QHash<QString, QString> names;
    // Threads reading pages; 0 for one a core.
    int threads = 0;
    // Told the pages read so far and their number, from the calling thread.
    std::function<void(int done, int total)> progress;
    // Set from elsewhere to stop reading; what was read is not stored then.
    const std::atomic<bool>* cancel = nullptr;
};

struct BatchReport {
    int pages = 0;     // pages found in the files
    int read = 0;      // pages read and stored
    int boxes = 0;     // boxes of the pages read
    int uncertain = 0; // boxes of the marked copies still to decide
    QList<UnreadPage> unread;
    // A line per page read twice or read before, naming both.
    QStringList duplicates;
    // The copies the batch marked, with their results.
    QList<db::CopyResult> copies;
    // The rule they were marked by.
    Scoring scoring = Scoring::Exact;
    bool cancelled = false;
    // Every page read and no box or ID left to a person.
    bool complete() const {
        return unread.isEmpty() && uncertain == 0 &&
               std::all_of(copies.begin(), copies.end(), [](const db::CopyResult& c) {
                   return c.state != db::ResultState::Uncertain;
               });
    }
};

// What marking the paper's copies needs: its versions and questions. A
// paper that does not exist is a problem.
Outcome<PaperKey> paperKey(db::Store& store, const QString& paper);

// The problem of marking `paper`'s copies by the rule `options` give when
// they were marked by another and `rescore` is not set; nothing when the
// rule may be used.
std::optional<Problem> scoringConflict(db::Store& store, const QString& paper,
                                       const BatchOptions& options);

// Reads `paths` (files or folders of scans) as scans of `paper`'s sheets.
// A problem when nothing can be read at all (no such paper, no sheets
// printed for it, the bank refusing the readings); pages that cannot be
// read are listed in the report.
Outcome<BatchReport> readBatch(db::Store& store, const QString& paper, const QStringList& paths,
                               const BatchOptions& options);

// Marks the copies again from what is stored of their pages (after a
// person's decisions), within the caller's transaction when there is one.
Outcome<QList<db::CopyResult>> markStoredCopies(db::Store& store, const QList<db::SheetSet>& sets,
                                                const QSet<QPair<qint64, int>>& copies,
                                                const PaperKey& key, Scoring scoring,
                                                const QHash<QString, QString>& names);

// The boxes still to decide of a copy's pages read so far, for the window.
struct PendingBox {
    qint64 sheetSet = 0;
    int page = 0;
    int copy = 0;
    int box = 0;
    // What the box is, in words ("Question 3, C", "ID digit 2, 7").
    QString label;
    QByteArray picture;
};
QList<PendingBox> pendingBoxes(db::Store& store, const QList<db::SheetSet>& sets);

} // namespace tolvane::sheets

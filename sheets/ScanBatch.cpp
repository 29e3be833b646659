/*
 * Turns a batch of scanned pages into a paper's stored readings and marks the copies they belong
 * to. `readBatch` builds the paper's key, checks the scoring rule, and indexes the printed sheet
 * sets by key. It then reads every page in parallel with `readPage` and goes through the readings
 * in listing order to drop unread and duplicate pages. What is left is stored in a single
 * `saveReadings` call, whose callback marks the affected copies with `markStoredCopies`. That
 * function rebuilds each copy's boxes from the stored pages, applying a person's decisions, and
 * `pendingBoxes` lists the uncertain boxes nobody has decided yet, with a readable label.
 */
#include "sheets/ScanBatch.h"

#include "docs/PaperVersions.h"
#include "sheets/PageReader.h"

#include <QFileInfo>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

namespace tolvane::sheets {

namespace {

// The size pages are read at: about 150 dpi for A4 and Letter, fine enough
// for every box and several times cheaper than the scanner's 300.
constexpr int kWorkingLongSide = 1800;

// Groups a copy's stored boxes by page number, in stored order. A decision of -1 means no person
// has decided: the box stays Uncertain. A decision of 0 makes it Empty and any other value Marked,
// and in both cases the box is flagged as reviewed.
CopyBoxes boxesOfCopy(const QList<db::ScannedPage>& pages, int copy) {
    CopyBoxes boxes;
    for (const db::ScannedPage& page : pages) {
        if (page.copy != copy)
            continue;
        // The first box of a page creates that page's list.
        QList<MarkedBox>& marked = boxes[page.page];
        for (const db::ScannedBox& box : page.boxes) {
            MarkedBox m;
            m.state = box.state;
            if (box.state == BoxState::Uncertain && box.decision >= 0) {
                m.state = box.decision ? BoxState::Marked : BoxState::Empty;
                m.reviewed = true;
            }
            marked.append(m);
        }
    }
    return boxes;
}

// For example "scan.pdf, page 2".
QString whereText(const QString& file, int page) {
    return QStringLiteral("%1, page %2").arg(file).arg(page);
}

} // namespace

// Version 0 always comes from the paper's saved questions. Kept versions are added only above 0,
// so a kept version 0 can never replace it. The questions of type 1 are always looked up, even
// when the list is empty; those of type 7 only when there are any.
Outcome<PaperKey> paperKey(db::Store& store, const QString& paper) {
    const Outcome<QList<db::VersionQuestion>> saved =
        docs::savedQuestions(store.connection(), paper);
    // Failing to read the saved questions fails the whole key.
    if (!saved)
        return saved.problem();
    PaperKey key;
    db::PaperVersion a;
    a.questions = saved.value();
    key.versions.insert(0, a);
    const QHash<int, db::PaperVersion> kept = store.keptVersions(paper);
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it.key() > 0)
            key.versions.insert(it.key(), it.value());
    QList<qint64> numbers;
    for (const db::VersionQuestion& q : saved.value())
        if (q.typeId == 1)
            numbers << q.number;
    key.choiceQuestions = store.questions(1, numbers);
    QList<qint64> matching;
    for (const db::VersionQuestion& q : saved.value())
        if (q.typeId == 7)
            matching << q.number;
    if (!matching.isEmpty())
        key.matchingQuestions = store.questions(7, matching);
    return key;
}

// Goes set by set in the given order, with each set's copies sorted ascending, so the results
// follow set order and then copy order. Each set's stored pages, typed IDs and earlier results are
// read once. The first copy that fails ends the call with its problem, and no partial list is
// returned.
Outcome<QList<db::CopyResult>> markStoredCopies(db::Store& store, const QList<db::SheetSet>& sets,
                                                const QSet<QPair<qint64, int>>& copies,
                                                const PaperKey& key, Scoring scoring,
                                                const QHash<QString, QString>& names) {
    QList<db::CopyResult> results;
    for (const db::SheetSet& set : sets) {
        QList<int> ofSet;
        for (const auto& c : copies)
            if (c.first == set.number)
                ofSet << c.second;
        // A set with none of the asked copies costs no store reads.
        if (ofSet.isEmpty())
            continue;
        std::sort(ofSet.begin(), ofSet.end());
        const QList<db::ScannedPage> pages = store.scannedPages(set.number);
        const QHash<int, QString> typed = store.typedIds(set.number);
        // Written marks typed in or imported stay with a copy marked again.
        QHash<int, db::CopyResult> stored;
        for (const db::CopyResult& c : store.copyResults(set.paper))
            if (c.sheetSet == set.number)
                stored.insert(c.copy, c);
        for (const int copy : ofSet) {
            Outcome<db::CopyResult> result = markCopy(set, copy, boxesOfCopy(pages, copy), key,
                                                      scoring, names, typed.value(copy));
            if (!result)
                return result.problem();
            // A copy never marked before has no earlier result and keeps nothing.
            if (const auto before = stored.constFind(copy); before != stored.constEnd())
                keepWrittenMarks(result.value(), *before);
            results << result.value();
        }
    }
    return results;
}

namespace {

// Names the stored rule and the one asked for, and points to --rescore as the way to change the
// rule.
Problem ruleConflict(const QString& paper, Scoring stored, Scoring asked) {
    return Problem(
        QStringLiteral("The copies of the paper \"%1\" are marked by %2 scoring, not %3: "
                       "one rule marks every copy of a paper. Nothing was read; "
                       "--rescore marks every copy again by %3 scoring.")
            .arg(paper, db::scoringName(stored), db::scoringName(asked)));
}

} // namespace

// There is no conflict when no rule is asked for, when rescoring, when the paper has no stored
// rule yet, or when the two rules are the same. Only a different asked rule without rescoring is
// refused.
std::optional<Problem> scoringConflict(db::Store& store, const QString& paper,
                                       const BatchOptions& options) {
    if (!options.scoring || options.rescore)
        return std::nullopt;
    const std::optional<Scoring> stored = store.scoringOf(paper);
    if (!stored || *stored == *options.scoring)
        return std::nullopt;
    return ruleConflict(paper, *stored, *options.scoring);
}

// A missing paper or a rule conflict fails before any page is read, so nothing is decoded for a
// batch that would be refused.
Outcome<BatchReport> readBatch(db::Store& store, const QString& paper, const QStringList& paths,
                               const BatchOptions& options) {
    const Outcome<PaperKey> key = paperKey(store, paper);
    if (!key)
        return key.problem();
    if (const std::optional<Problem> conflict = scoringConflict(store, paper, options))
        return *conflict;
    // The rule asked for, otherwise the stored one, otherwise Exact.
    const Scoring scoring =
        options.scoring.value_or(store.scoringOf(paper).value_or(Scoring::Exact));
    const QList<db::SheetSet> sets = store.sheetSets(paper);
    if (sets.isEmpty())
        return Problem(
            QStringLiteral("No answer sheets were printed for the paper \"%1\".").arg(paper));
    // Each set is given its own shared copy so that the readings can refer to it after this
    // function returns.
    SetsByKey byKey;
    for (const db::SheetSet& set : sets)
        byKey.insert(set.key, std::make_shared<const db::SheetSet>(set));

    BatchReport report;
    report.scoring = scoring;
    // With no paths the listing is empty, which lets a rescore run without scans. Files refused
    // while listing start the unread list.
    const ScanListing listing = paths.isEmpty() ? ScanListing() : listScanPages(paths);
    report.unread = listing.refused;
    report.pages = int(listing.pages.size());

    // Every page read on its own by whichever thread is free; only its
    // reading (the boxes' fills and the few doubtful boxes' pictures) is
    // kept.
    std::vector<PageReading> readings(size_t(listing.pages.size()));
    // `next` hands out page indexes: each thread takes the next one, so every page is read by
    // exactly one thread and only written into its own slot. `done` counts finished pages for the
    // progress report.
    std::atomic<int> next{0}, done{0};
    const auto work = [&] {
        for (int i = next++; i < int(readings.size()); i = next++) {
            // Cancelling is checked before each page; a page already started is still finished.
            if (options.cancel && options.cancel->load())
                return;
            const Outcome<cv::Mat> picture = decodeScanPage(listing.pages[i], kWorkingLongSide);
            if (!picture) {
                // A page that cannot be decoded keeps `read` false, with the decoding problem as
                // its reason.
                readings[size_t(i)].reason = picture.problem().message;
            } else {
                readings[size_t(i)] = readPage(picture.value(), byKey);
            }
            ++done;
        }
    };
    // Uses the given thread count, or the machine's ideal count if none is given, capped at the
    // number of pages and never below 1. For example, 8 ideal threads for 3 pages gives 3 threads.
    const int threads =
        std::max(1, std::min(options.threads > 0 ? options.threads : QThread::idealThreadCount(),
                             int(readings.size())));
    // With progress to report, the calling thread reports it while
    // `threads` others read; without, it reads too.
    std::vector<std::thread> workers;
    // Starting at 0 makes every thread a worker; starting at 1 leaves the last share of the work
    // to the calling thread below.
    for (int t = options.progress ? 0 : 1; t < threads; ++t)
        workers.emplace_back(work);
    if (options.progress) {
        // Polls every 40 ms until every page is done or the batch is cancelled.
        while (done.load() < int(readings.size()) && !(options.cancel && options.cancel->load())) {
            options.progress(done.load(), int(readings.size()));
            QThread::msleep(40);
        }
    } else {
        work();
    }
    for (std::thread& worker : workers)
        worker.join();
    // A cancelled batch stores nothing; the readings are discarded.
    if (options.cancel && options.cancel->load()) {
        report.cancelled = true;
        return report;
    }
    // A last call so the progress ends at the full count.
    if (options.progress)
        options.progress(int(readings.size()), int(readings.size()));

    // Each page of a set once: a second scan of it in the batch, or a page
    // stored before (unless replaced), is reported and not read again.
    QHash<qint64, QHash<int, QString>> stored;
    // For each set, every page already stored and the file and page it was read from.
    for (const db::SheetSet& set : sets)
        for (const db::ScannedPage& page : store.scannedPages(set.number))
            stored[set.number].insert(page.page, whereText(page.file, page.filePage));
    QHash<QPair<qint64, int>, QString> first;
    db::ReadingChange change;
    QSet<QPair<qint64, int>> copies;
    // Runs in listing order on one thread, so when a page is scanned twice the earlier one in the
    // listing is kept, whatever the timing of the threads.
    for (int i = 0; i < int(readings.size()); ++i) {
        const ScanPageRef& source = listing.pages[i];
        PageReading& reading = readings[size_t(i)];
        if (!reading.read) {
            QString reason = reading.reason;
            // A code whose set is unknown is looked up in the store to name the paper it belongs
            // to, or is reported as not printed here at all.
            if (reason == unknownSetReason() && reading.code) {
                if (const std::optional<db::SheetSet> other =
                        store.sheetSetOfKey(reading.code->key))
                    reason = QStringLiteral("a page of the answer sheets of another paper (\"%1\")")
                                 .arg(other->paper);
                else
                    reason = QStringLiteral(
                        "a page of answer sheets this bank did not print (another bank's)");
            }
            report.unread.append({source.file, source.page, reason});
            continue;
        }
        const QPair<qint64, int> at(reading.set->number, reading.page);
        const QString where = whereText(source.file, source.page);
        if (const auto seen = first.constFind(at); seen != first.constEnd()) {
            report.duplicates
                << QStringLiteral("%1: the same page as %2, read once").arg(where, *seen);
            continue;
        }
        first.insert(at, where);
        // The page is entered in `first` before this check. A second scan in the same batch is
        // therefore reported as a duplicate of the first even when the first is skipped as already
        // stored. With `replace`, a stored page is read again.
        if (!options.replace && stored.value(at.first).contains(at.second)) {
            report.duplicates << QStringLiteral("%1: read before from %2, kept as read then")
                                     .arg(where, stored.value(at.first).value(at.second));
            continue;
        }
        db::ScannedPage page;
        page.sheetSet = at.first;
        page.page = at.second;
        page.copy = reading.code->copy;
        // Where the scan is, from wherever it is looked for again.
        page.file = QFileInfo(source.file).absoluteFilePath();
        page.filePage = source.page;
        page.upsideDown = reading.upsideDown;
        for (const BoxReading& box : reading.boxes)
            page.boxes.append({box.fill, box.state, box.picture, -1});
        report.boxes += int(page.boxes.size());
        change.pages.append(page);
        copies.insert({at.first, page.copy});
        // The picture bytes are in the change now; the reading is done with.
        reading = PageReading();
    }
    report.read = int(change.pages.size());
    // With nothing new and no rescore, nothing is stored and the report has no copies.
    if (change.pages.isEmpty() && !options.rescore)
        return report;
    change.scoring = scoring;

    QList<db::CopyResult> marked;
    // The callback's failure fails the save. `marked` is set only when the marking succeeds.
    const Done saved = store.saveReadings(paper, change, [&]() -> Outcome<QList<db::CopyResult>> {
        // Another batch may have stored its rule since: checked again where
        // no other can write.
        if (const std::optional<Scoring> now = store.scoringOf(paper);
            !options.rescore && now && *now != scoring)
            return ruleConflict(paper, *now, scoring);
        // Rescoring adds every stored copy of every set, so all of them are marked again under the
        // new rule.
        if (options.rescore)
            for (const db::SheetSet& set : sets)
                for (const db::ScannedPage& page : store.scannedPages(set.number))
                    copies.insert({set.number, page.copy});
        Outcome<QList<db::CopyResult>> results =
            markStoredCopies(store, sets, copies, key.value(), scoring, options.names);
        if (results)
            marked = results.value();
        return results;
    });
    // A failed save returns only its problem; the counts gathered so far are dropped.
    if (!saved)
        return saved.problem();
    // The uncertain count is taken from the store after saving and covers only the copies marked
    // this time: each Uncertain box with no decision adds 1.
    report.copies = marked;
    // The boxes still to decide on the copies marked.
    for (const db::SheetSet& set : sets)
        for (const db::ScannedPage& page : store.scannedPages(set.number))
            if (copies.contains({set.number, page.copy}))
                for (const db::ScannedBox& box : page.boxes)
                    report.uncertain += box.state == BoxState::Uncertain && box.decision < 0;
    return report;
}

// Lists the pending boxes by set, then by stored page, then by box index. A box is matched to its
// printed box by index. Scanned pages that are not printed pages of the set are skipped, and only
// indexes present on both pages are looked at.
QList<PendingBox> pendingBoxes(db::Store& store, const QList<db::SheetSet>& sets) {
    QList<PendingBox> pending;
    for (const db::SheetSet& set : sets) {
        QHash<int, const db::SheetPage*> pages;
        for (const db::SheetPage& page : set.pages)
            pages.insert(page.page, &page);
        for (const db::ScannedPage& scanned : store.scannedPages(set.number)) {
            // A page number the set never printed gives null.
            const db::SheetPage* printed = pages.value(scanned.page);
            if (!printed)
                continue;
            for (int i = 0; i < scanned.boxes.size() && i < printed->boxes.size(); ++i) {
                const db::ScannedBox& box = scanned.boxes[i];
                if (box.state != BoxState::Uncertain || box.decision >= 0)
                    continue;
                const db::SheetBox& b = printed->boxes[i];
                // A matching question's item as its row is labelled: "7.2".
                const QString row = b.item > 0 ? QStringLiteral("%1.%2").arg(b.question).arg(b.item)
                                               : QString::number(b.question);
                // For example, an ID box in column 3 for digit 5 gives "ID digit 3, 5", and a
                // score box of question 4 worth 2 gives "Question 4, score 2".
                const QString label =
                    b.kind == db::SheetBoxKind::Id
                        ? QStringLiteral("ID digit %1, %2").arg(b.column).arg(b.digit)
                    : b.kind == db::SheetBoxKind::Score
                        ? QStringLiteral("Question %1, score %2").arg(b.question).arg(b.value)
                        : QStringLiteral("Question %1, %2").arg(row).arg(b.choice);
                // The box index is kept so a decision can be stored against that exact box of the
                // copy's page.
                pending.append({set.number, scanned.page, scanned.copy, i, label, box.picture});
            }
        }
    }
    return pending;
}

} // namespace tolvane::sheets

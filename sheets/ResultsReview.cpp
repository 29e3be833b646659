#include "sheets/ResultsReview.h"

#include "sheets/MarkExport.h"

#include <QDir>
#include <QFileInfo>

namespace tolvane::sheets {

Outcome<ResultsReview> ResultsReview::open(db::Store& store, const QString& paper) {
    Outcome<PaperKey> key = paperKey(store, paper);
    if (!key)
        return key.problem();
    return ResultsReview(store, paper, key.value(), store.sheetSets(paper));
}

ResultsReview::ResultsReview(db::Store& store, QString paper, PaperKey key,
                             QList<db::SheetSet> sets)
    : m_store(&store), m_paper(std::move(paper)), m_key(std::move(key)), m_sets(std::move(sets)) {}

QList<db::CopyResult> ResultsReview::copies() const {
    return m_store->copyResults(m_paper);
}

QList<PendingBox> ResultsReview::pending() const {
    return pendingBoxes(*m_store, m_sets);
}

Done ResultsReview::remark(const db::ReadingChange& change, qint64 sheetSet, int copy) {
    // The copy's student names come from the results stored before: a
    // class list given when it was read named them.
    QHash<QString, QString> names;
    for (const db::CopyResult& c : copies())
        if (!c.name.isEmpty())
            names.insert(c.student, c.name);
    return m_store->saveReadings(m_paper, change, [&] {
        // The rule as stored now, read where no batch can change it: a
        // copy is marked again as the paper's other copies are.
        const Scoring scoring = m_store->scoringOf(m_paper).value_or(Scoring::Exact);
        return markStoredCopies(*m_store, m_sets, {{sheetSet, copy}}, m_key, scoring, names);
    });
}

Done ResultsReview::decide(const PendingBox& box, bool marked) {
    db::ReadingChange change;
    change.decisions.append({box.sheetSet, box.page, box.box, marked});
    return remark(change, box.sheetSet, box.copy);
}

Done ResultsReview::typeId(qint64 sheetSet, int copy, const QString& id) {
    db::ReadingChange change;
    change.ids.append({sheetSet, copy, id.trimmed()});
    return remark(change, sheetSet, copy);
}

Done ResultsReview::exportMarks(const QString& path) const {
    const QList<db::CopyResult> all = copies();
    if (Done written = writeTextFile(path, marksCsv(all)); !written)
        return written;
    const QFileInfo info(path);
    return writeTextFile(
        info.dir().filePath(info.completeBaseName() + QStringLiteral("-responses.csv")),
        responsesCsv(all));
}

} // namespace tolvane::sheets

/*
 * Pools each paper's stored result sums into one record per question, keyed by type and number.
 * Facility is every mark earned over every full mark possible, and discrimination is each paper's
 * Pearson correlation, scaled to 100, between the question's marks and the r sums. The paper
 * correlations are averaged, weighted by copies. The two text helpers format these for a grid.
 */
#include "db/QuestionRecords.h"

#include "db/Store.h"

#include <cmath>

namespace tolvane::db {

QHash<QPair<int, qint64>, QuestionRecord> questionRecords(Store& store) {
    struct Pooled {
        QuestionRecord record;
        double marks = 0, fullMarks = 0;
        double weighted = 0;
        qint64 weights = 0;
    };
    QHash<QPair<int, qint64>, Pooled> pooled;
    for (const Store::ResultSums& s : store.resultSums()) {
        // Each row that passes counts as one paper toward papers, copies and facility.
        if (s.n <= 0 || s.mark <= 0)
            continue; // a question the paper no longer holds has no full mark
        Pooled& p = pooled[{s.typeId, s.number}];
        p.record.typeId = s.typeId;
        p.record.number = s.number;
        ++p.record.papers;
        p.record.copies += s.n;
        p.marks += s.x;
        p.fullMarks += double(s.mark) * double(s.n);
        const double n = double(s.n);
        const double varX = s.xx / n - (s.x / n) * (s.x / n);
        const double varR = s.rr / n - (s.r / n) * (s.r / n);
        const double cov = s.xr / n - (s.x / n) * (s.r / n);
        // Sums of halves leave only rounding below this: no spread.
        if (s.n >= 2 && varX > 1e-9 && varR > 1e-9) {
            // For example, a correlation of 0.4 over 10 copies and 0.6 over 30 copies pools to
            // (400 + 1800) / 40 = 55.
            p.weighted += n * 100 * cov / std::sqrt(varX * varR);
            p.weights += s.n;
        }
    }
    QHash<QPair<int, qint64>, QuestionRecord> records;
    records.reserve(pooled.size());
    for (auto it = pooled.begin(); it != pooled.end(); ++it) {
        QuestionRecord r = it->record;
        // For example, 12 marks from 10 copies of a 2-mark question and 48 marks from 30 copies
        // give 60 / 80 = 0.75.
        if (it->fullMarks > 0)
            r.facility = it->marks / it->fullMarks;
        if (it->weights > 0)
            r.discrimination = it->weighted / double(it->weights);
        records.insert(it.key(), r);
    }
    return records;
}

QStringList questionRecordTitles() {
    return {QStringLiteral("Copies"), QStringLiteral("Facility"), QStringLiteral("Discrimination")};
}

QStringList questionRecordTexts(const QuestionRecord* record) {
    if (!record)
        return {QString(), QString(), QString()};
    // 0.75 shows as "0.75" and a discrimination of 54.6 as "55"; a missing value leaves its text
    // empty.
    return {QString::number(record->copies),
            record->facility ? QString::number(*record->facility, 'f', 2) : QString(),
            record->discrimination ? QString::number(std::lround(*record->discrimination))
                                   : QString()};
}

} // namespace tolvane::db

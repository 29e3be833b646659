/*
 * Turns a paper's weight into its difficulty text, builds new paper records, and hands a group of
 * papers to the bank's store in a single call.
 */
#include "papers/PaperSave.h"

#include "db/Store.h"

#include <QSet>

#include <algorithm>
#include <vector>

#include <limits>

namespace tolvane::papers {

QString paperDifficultyText(qint64 weight) {
    // Example: a weight of 150 is neither at least 191 nor at most 109, so it is Medium.
    if (weight >= 191)
        return QStringLiteral("Hard");
    if (weight <= 109)
        return QStringLiteral("Easy");
    return QStringLiteral("Medium");
}

qint64 clampTo64(__int128 weight) {
    const __int128 hi = std::numeric_limits<qint64>::max();
    const __int128 lo = std::numeric_limits<qint64>::min();
    return static_cast<qint64>(weight > hi ? hi : (weight < lo ? lo : weight));
}

PaperRecord newPaper(const QString& creator, qint64 weight, const QDateTime& when) {
    PaperRecord paper;
    paper.identifier = paperIdentifier(when);
    paper.creator = creator;
    paper.difficulty = paperDifficultyText(weight);
    paper.madeAt = when;
    return paper;
}

bool storePapers(db::Query& query, const QList<PaperRecord>& papers, QStringList* stored) {
    const Outcome<QStringList> saved = db::Store::of(*query.connection())->savePapers(papers);
    // On failure `stored` is left untouched; the identifiers are copied out only from a successful
    // outcome.
    if (!saved)
        return false;
    if (stored)
        *stored = saved.value();
    return true;
}

} // namespace tolvane::papers

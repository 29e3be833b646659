/*
 * Sums the rows of a generation request: the number of questions asked, the marks they allot, a
 * mark total weighted by difficulty, and the first negative entry put as a sentence. Each sum is
 * accumulated in a type wider than the int fields.
 */
#include "papers/GenerationRequest.h"

#include "db/QuestionTypes.h"
#include "papers/PaperSave.h"

namespace tolvane {

qint64 GenerationRequest::requestedCount() const {
    qint64 n = 0;
    for (const RowRequest& row : rows)
        n += row.requested();
    return n;
}

// Example: a single row with counts {2,1,0} and mark 5 allots (2+1+0)×5 = 15.
__int128 GenerationRequest::allocatedMarks() const {
    __int128 sum = 0;
    for (const RowRequest& row : rows)
        sum += __int128(row.requested()) * row.mark;
    return sum;
}

// For the same row the weight is 1×2×5 + 2×1×5 + 3×0×5 = 20, accumulated in 128 bits before
// clamping.
qint64 GenerationRequest::difficultyWeight() const {
    __int128 weight = 0;
    for (const RowRequest& row : rows)
        for (int d = 0; d < 3; ++d)
            weight += __int128(d + 1) * row.counts[d] * row.mark;
    return papers::clampTo64(weight);
}

// The checks go row by row in kQuestionTypes order, each row's three counts before its mark, and
// the total last. The first negative value found names the sentence.
QString GenerationRequest::negativeValue() const {
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r) {
        const QString type = QString::fromLatin1(db::kQuestionTypes[r].label);
        for (int d = 0; d < 3; ++d)
            if (rows[r].counts[d] < 0)
                return QStringLiteral("The number of %1 %2 questions cannot be negative.")
                    .arg(QLatin1String(db::kDifficultyNames[size_t(d)]), type);
        if (rows[r].mark < 0)
            return QStringLiteral("The mark of a %1 question cannot be negative.").arg(type);
    }
    if (totalMark < 0)
        return QStringLiteral("The total mark cannot be negative.");
    return QString();
}

} // namespace tolvane

#pragma once

#include "db/QuestionTypes.h"

#include <QString>

#include <array>

namespace tolvane {

// The request of an automatic generation, in the order of db::kQuestionTypes
// and of the difficulties: made by the generation page, met by the drawing,
// and printed with its marks into the paper's document.

// What the lecturer asks of one type: how many easy, medium and hard
// questions, and the mark of one question.
struct RowRequest {
    std::array<int, 3> counts{};
    int mark = 0;
    qint64 requested() const { return qint64(counts[0]) + counts[1] + counts[2]; }
};

// The whole request of a generation, as the page's spin edits hold it.
struct GenerationRequest {
    std::array<RowRequest, db::kQuestionTypeCount> rows{};
    int totalMark = 100;

    qint64 requestedCount() const;
    // The sum over the rows of count times mark. Wide enough that no pair
    // of 32-bit values can wrap it: a huge count must never make the marks
    // appear to add up.
    __int128 allocatedMarks() const;
    bool marksAddUp() const { return allocatedMarks() == totalMark; }
    // Easy marks, twice the medium marks and three times the hard marks,
    // held at the limits of 64 bits.
    qint64 difficultyWeight() const;
    // A sentence naming the first negative count or mark, or an empty
    // string when there is none.
    QString negativeValue() const;
};

} // namespace tolvane

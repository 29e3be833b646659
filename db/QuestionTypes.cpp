/*
 * Defines the question types in window order (codes 1, 2, 3, 5, 4, 6, 7) and lookups from a type
 * code to its position and table, and from a difficulty code to its index. Each lookup scans its
 * array in order, so an unknown code gives -1 or an empty text.
 */
#include "db/QuestionTypes.h"

namespace tolvane::db {

// Codes 5 and 4 swap places: code 5 is labelled "Type 4" and code 4 "Type 5", while typeName keeps
// each code's own number.
const std::array<QuestionType, kQuestionTypeCount> kQuestionTypes{{
    {1, "XuanZeTi", "Multi-choice", "Multiple-choice", "Multiple-choice (", "Multiple-Choice",
     "Multi-Choice", "Multiple choice"},
    {2, "TianKong", "Fill-in-Blank", "Fill-in-Blank", "Fill-in-Blank (", "Fill-in-Blank",
     "Fill-in-Blank", "Fill-in-blank"},
    {3, "JianDaTi", "Type 3", "Type 3", "Type 3 (", "Type 3", "Type 3", "Type 3"},
    {5, "YuanLiLunShu", "Type 5", "Type 4", "Type 4 Question(", "Type 4", "Type 4", "Type 4"},
    {4, "XiTongSheJi", "Type 4", "Type 5", "Type 5 Question(", "Type 5", "Type 5", "Type 5"},
    {6, "XiTongCZ", "Type 6", "Type 6", "Type 6 Question(", "Type 6", "Type 6", "Type 6"},
    {7, "PeiDuiTi", "Matching", "Matching", "Matching (", "Matching", "Matching", "Matching"},
}};

// Example: code 5 gives position 3, and code 4 gives 4.
int questionTypePosition(int typeId) {
    for (int r = 0; r < int(kQuestionTypes.size()); ++r)
        if (kQuestionTypes[size_t(r)].typeId == typeId)
            return r;
    return -1;
}

QString questionTable(int typeId) {
    const int r = questionTypePosition(typeId);
    return r < 0 ? QString() : QString::fromLatin1(kQuestionTypes[size_t(r)].table);
}

// Example: code 13 gives 1 (medium), and 15 gives -1.
int difficultyOfCode(qint64 code) {
    for (int d = 0; d < int(kDifficultyCodes.size()); ++d)
        if (kDifficultyCodes[size_t(d)] == code)
            return d;
    return -1;
}

} // namespace tolvane::db

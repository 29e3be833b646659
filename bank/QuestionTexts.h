#pragma once

#include "db/Question.h"

#include <QString>
#include <QStringList>

namespace tolvane::bank {

// A question as the controls of the entry and maintenance windows hold it:
// every field as the text typed or shown. Each window reads its controls
// into these texts and shows them back in one place; the question of the
// model is made from them here.
struct QuestionTexts {
    QString text;
    QString chapter;
    // Multiple choice: the correct letters; "Type 3" to "Type 5": the
    // answer.
    QString answer;
    // The count box: the number of choices, blanks or sub-questions.
    QString count;
    QStringList choices;      // A to J
    QStringList blanks;       // 1 to 10
    QStringList subAnswers;   // 1 to 5
    QStringList subDocuments; // 1 to 5
    QString questionDocument;
    QString answerDocument;
    // Matching: the items and the answer of each, row by row, and the extra
    // answers that match no item.
    QStringList items;
    QStringList itemAnswers;
    QStringList extraAnswers;
};

// The question of a type the texts make, with `count` blanks or
// sub-questions (the count box as a whole number) and a difficulty code.
// Texts are taken as they are, nothing trimmed.
db::Question questionOfTexts(int typeId, const QuestionTexts& texts, int count, int difficulty);

// The texts a question shows: every list at its full length (ten choices
// and blanks, five sub-answers; a matching question's items and extra
// answers as many as it has, at least two items), the count box as decimal text (for a
// multiple-choice question the number of its choices, at least two).
QuestionTexts textsOfQuestion(const db::Question& question);

} // namespace tolvane::bank

#pragma once

// What marking gives to other programs: the responses and marks of a paper's copies written out as
// CSV.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tolvane::sheets {

// A row per copy and multiple-choice question, under the header
// student,copy,version,question,type,number,marked,correct,mark,state.
QString responsesCsv(const QList<db::CopyResult>& copies);
// A row per copy: student, name, version, total, then each question's mark
// (columns q1, q2 ... by the question's place in the saved paper).
QString marksCsv(const QList<db::CopyResult>& copies);

// What a learning-management system's gradebook imports: the header
// "id,mark", then a row per copy with its student ID and total.
struct Gradebook {
    QString csv;
    // Copies without a student ID, which no gradebook row can name, by copy
    // number: left out, for the caller to say so.
    QList<int> withoutId;
    // Copies whose boxes are not all read with certainty: their marks may
    // still change.
    QList<int> uncertain;
};
// Refuses a student ID on two copies: the gradebook would keep one of the
// two marks, and nobody could tell which.
Outcome<Gradebook> gradebookCsv(const QList<db::CopyResult>& copies);

// Writes `text` to `path` whole or not at all.
Done writeTextFile(const QString& path, const QString& text);

} // namespace tolvane::sheets

#pragma once

// A question as it will print, for the windows: its texts written into a
// hidden document of the office (pictures and formulas as in the paper) and
// the first page given back as a picture.

#include "docs/WordApi.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QLabel;

namespace tolvane::db {
struct Question;
}

namespace tolvane::docs {

struct QuestionPreview {
    QImage page;          // the first page
    QStringList problems; // what could not print, as the paper's message says it
};

// Writes each text on a paragraph of its own through the lecturer's office
// (started hidden when none runs) and closes the document again. Raises
// Failure when the office cannot be reached.
QuestionPreview renderQuestionPreview(const QStringList& texts, const QString& docDir);

// The texts of a question that print, in the order they print: the
// question, the choices and the correct letters, the blanks, the answer and
// the sub-answers; blank ones left out.
QStringList printedTexts(const db::Question& question);

// The windows' preview: renders `texts` and shows the written part of the
// page in `label`; what cannot print, or an office that cannot be reached,
// is told in a message.
void showQuestionPreview(QLabel* label, const QStringList& texts, const QString& docDir);

} // namespace tolvane::docs

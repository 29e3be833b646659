#pragma once

// A question as it will print, for the windows: its texts written into a
// hidden document of the office (pictures and formulas as in the paper) and
// the first page given back as a picture.

#include "docs/WordApi.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace tolvane::docs {

struct QuestionPreview {
    QImage page;          // the first page
    QStringList problems; // what could not print, as the paper's message says it
};

// Writes each text on a paragraph of its own through the lecturer's office
// (started hidden when none runs) and closes the document again. Raises
// WordError when the office cannot be reached.
QuestionPreview renderQuestionPreview(const QStringList& texts, const QString& docDir);

} // namespace tolvane::docs

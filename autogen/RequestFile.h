#pragma once

// The request file of a drawing from the command line: an INI text with a
// section per question type and a section "paper". A plain function over
// the file's text (no bank, no office), so every input can be tried on it.
//
//   [multiple-choice]          one of multiple-choice, fill-in-blank,
//   easy = 3                   type-3, type-4, type-5, type-6, matching: the type's
//   medium = 4                 labels in lower case with hyphens
//   hard = 3
//   mark = 2
//   [paper]
//   total = 20                 the total mark (the marks must add up to it)
//   chapters = 1, 2.1          chapter and section codes; absent: all
//   recent = 2                 leave out the last N papers' questions
//   paper-b = yes              also draw paper B ...
//   overlap = 30               ... sharing at most this percentage with A
//   skip-flagged = yes         leave out questions whose latest marked paper
//                              flags them negative or key?
//
// Blank lines and lines starting with ';' or '#' are ignored, as is a ';'
// or '#' after a blank and the rest of its line; names are
// compared without regard to letter case. Counts, marks, totals, recent
// and overlap are whole numbers; a type left out asks for nothing.

#include "autogen/Drawing.h"
#include "core/Outcome.h"

#include <QString>
#include <QStringList>

namespace tolvane::autogen {

struct DrawRequest {
    GenerationRequest request;
    // Chapter and section codes as written; empty: every section.
    QStringList chapters;
    DrawOptions options;
    bool totalGiven = false;
};

// Reads a request file's text. Refuses, by name and line, an unknown
// section or key, a key given twice, a value that is no whole number or out
// of its range (a negative count), and a file without "total": the problem
// names the line.
Outcome<DrawRequest> parseRequestFile(const QString& text);

} // namespace tolvane::autogen

#pragma once

// The documents the lecturer takes away: a saved paper, a freshly drawn
// paper and the answers of the last of them, written into the word
// processor. Plain code over WordApi.h and the bank's store; the windows hand
// in the application, the progress and the store.

#include "core/Outcome.h"
#include "core/Progress.h"
#include "db/Store.h"
#include "docs/PaperVersions.h"
#include "docs/WordApi.h"
#include "papers/GeneratedTest.h"
#include "papers/GenerationRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <stdexcept>

namespace tolvane::docs {

// One line of the answers a preview collects for the answer document. Its
// kind is decided by the code that adds it, never read from its text, so an
// answer prints as it was typed whatever it begins with or contains
// ("#include <stdio.h>", "!x", "*", "notes.DOC").
struct AnswerLine {
    enum class Kind {
        Heading,  // a section heading, as written into the test
        Answer,   // the answer of one question
        Parts,    // a type 6 question begins; its part answers follow
        Part,     // the answer of one part of a type 6 question
        Document, // an answer document, by its name in the document folder
    };
    Kind kind = Kind::Answer;
    QString text;

    static AnswerLine heading(const QString& text) { return {Kind::Heading, text}; }
    static AnswerLine answer(const QString& text) { return {Kind::Answer, text}; }
    static AnswerLine parts() { return {Kind::Parts, QString()}; }
    static AnswerLine part(const QString& text) { return {Kind::Part, text}; }
    static AnswerLine document(const QString& name) { return {Kind::Document, name}; }
};
using AnswerLines = QList<AnswerLine>;

bool operator==(const AnswerLine& a, const AnswerLine& b);
inline bool operator!=(const AnswerLine& a, const AnswerLine& b) {
    return !(a == b);
}
// A readable form for test failure output.
std::ostream& operator<<(std::ostream& out, const AnswerLine& line);

// A section heading: the ordinal ("1. " for 1), the section's name, the
// number of questions, the mark of one and their product. `position` is the
// section's place in a paper, 0 (multiple choice) to 5 (type 6).
QString sectionHeading(int position, int ordinal, qint64 count, qint64 mark);

// The line that stands in the test and in the answers for a question whose
// row has gone from its table.
QString missingQuestionText(int position, qint64 number);

// True when nothing but blanks and control characters is left of `text`.
bool isBlankText(const QString& text);

// A document written and left to the lecturer. What of it could not print
// (each a line "where: what was wrong", in order) is for the caller to tell
// once the document is there to look at (notationProblemsText).
struct RenderedDocument {
    QStringList notationProblems;
};
// Each renderer gives the document written, or the Problem that kept it
// from being begun: the word processor could not be reached (Unreachable,
// the progress still open for the caller to close once it has told the
// lecturer, and `answers` untouched), or there was nothing to
// render (Usage). Any other failure raises an error after the progress has
// been closed and the document written so far has been shown.
using Rendered = Outcome<RenderedDocument>;

// Renders the saved paper `paperId` section by section into a new
// document, and collects its answers in `answers`. `listedQuestions` is the
// number of questions the lecturer sees listed for it (it sizes the
// progress). The paper and its questions are read through `store`; quoted
// documents come from `docDir`.
Rendered renderSavedPaper(WordApplication& word, Progress& progress, db::Store& store,
                          const QString& paperId, int listedQuestions, const QString& docDir,
                          AnswerLines& answers, const QString& paperLabel = QString());

// `paperLabel`, given to each of these, follows the document's caption and
// title: it tells the second paper of a pair from the first.

// Renders a drawn paper in its order, sections as their types first occur;
// each heading counts the questions drawn of its type, at the mark `request`
// gives the type; unfilled places are skipped. An empty `test` is refused
// (Usage: "Test not generated yet, ...").
Rendered renderGeneratedTest(WordApplication& word, Progress& progress, db::Store& store,
                             const GeneratedTestList& test, const GenerationRequest& request,
                             const QString& docDir, AnswerLines& answers,
                             const QString& paperLabel = QString());

// Renders the answers collected by the last preview. Without answers
// (null or empty) it is refused (Usage: "Answers not generated yet, ...").
Rendered renderAnswers(WordApplication& word, Progress& progress, const AnswerLines* answers,
                       const QString& docDir, const QString& paperLabel = QString());

// " - Version B": follows a version's caption and title line.
QString versionLabel(const PaperVersion& version);

// Renders one version of a saved paper: as renderSavedPaper, in the
// version's order of questions and choices (the answer letters follow their
// choices), and collects its answers in `answers`. `paperLabel` follows
// the caption and the title line.
Rendered renderPaperVersion(WordApplication& word, Progress& progress, db::Store& store,
                            const PaperVersion& version, const QString& docDir,
                            AnswerLines& answers, const QString& paperLabel);

// Renders the key of `versions` (the first is version A, the saved order):
// per section a table with a row per question number and a column per
// version, each cell the answer letters of multiple choice and, in
// brackets, which question of the saved paper stands there; the answers of
// the other types follow once under their saved numbers.
Rendered renderVersionKey(WordApplication& word, Progress& progress, db::Store& store,
                          const QList<PaperVersion>& versions, const QString& docDir,
                          const QString& paperId);

} // namespace tolvane::docs

#pragma once

// What a drawing's result becomes when it is saved, and the sections a
// request's chapter codes select: the same for the Auto Generation page and
// the command line.

#include "autogen/Drawing.h"
#include "core/Outcome.h"
#include "papers/PaperSave.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane::autogen {

// The texts of the sections the codes select, in the chapter tree's order
// (as the page's checked sections come): a chapter code selects all its
// sections, a section code itself. No codes: every section. The problem
// names a code the bank does not hold.
Outcome<QStringList> sectionsForCodes(db::Query& table, const QStringList& codes);

// The papers to save from a drawing: paper A, and paper B when one was
// drawn, each holding only the places the bank filled, at the marks of
// `request`, with the difficulty of the questions drawn. `problem` (with
// `caption`) says why there is nothing to save, when there is not.
struct PapersToSave {
    QList<papers::PaperRecord> papers;
    QString problem;
    QString caption;
};
PapersToSave papersOfDraw(db::Query& query, const QString& creator, const GeneratedTestList& test,
                          const GeneratedTestList& testB, const GenerationRequest& request,
                          const QDateTime& when = QDateTime::currentDateTime());

} // namespace tolvane::autogen

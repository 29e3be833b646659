#pragma once

// A marked copy drawn back onto its scans, for a student who asks to see
// it: each scanned page fitted to its sheet again, every box's verdict on
// it (right, wrong, a right answer missed), the mark of each question
// beside its row and the total at the top of the first page, as one PDF a
// copy. Plain code: the command line and the results window call it.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"
#include "db/Store.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane::sheets {

struct AnnotateRequest {
    QString paper;
    // The copies to draw, by copy number and by student ID; all three
    // empty: every copy read from scans.
    QList<int> copies;
    QStringList students;
    // Copies by set and copy number (a window's selection).
    QList<QPair<qint64, int>> setCopies = {};
    // The folder the PDFs are written into; it must exist.
    QString folder;
};

struct AnnotateReport {
    // The PDFs written, one a copy.
    QStringList written;
    // A line per copy that could not be drawn, naming it and why (a scan
    // file that moved or changed is named).
    QStringList problems;
};

// The PDF of a copy: "<paper>-copy-<N>.pdf" in `folder`, or
// "<paper>-<student ID>.pdf" when it was asked for by its student;
// "-set-<S>" before "-copy" when the paper's copies come from several
// printed sets.
QString annotatedCopyPath(const QString& folder, const QString& paper, const db::CopyResult& copy,
                          bool byStudent, bool severalSets);

// Draws the copies asked for, each into its own PDF (whole or not at all;
// a file of the same name is replaced). A problem, and nothing written,
// when there is nothing to draw: no such paper, no copy read from scans, a
// copy or student asked for that no marked copy is, a folder that cannot
// be written into. A copy that cannot be drawn is a line of the report,
// and the others are still written.
Outcome<AnnotateReport> annotateCopies(db::Store& store, const AnnotateRequest& request);

} // namespace tolvane::sheets

#pragma once

// A saved paper, its versions, their answers and their key written as files
// by the word processor (PDF exported, ODT and DOCX stored), never shown.
// Each file is written under a temporary name in its folder and renamed
// once complete, so a file of the final name is always whole.

#include "core/Outcome.h"
#include "core/Progress.h"
#include "db/Database.h"
#include "docs/WordApi.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane::docs {

// "pdf", "odt", "docx".
QString fileExtension(FileFormat format);
// The format of an extension (any letter case), if it is one of the three.
std::optional<FileFormat> formatOfName(const QString& name);

// A file-name stem from a paper's identifier: the characters no file name
// takes on the lecturer's desktops or on the memory sticks they carry files
// on (/ \ : * ? " < > | and control characters) become "-", and blanks and
// dots at its ends go. Never empty ("paper" when nothing is left).
QString fileStem(const QString& paperId);

// What to write.
struct PaperFilesRequest {
    QString paperId;
    int versions = 1;
    bool shuffleChoices = true;
    QList<FileFormat> formats{FileFormat::Pdf};
    bool paper = true;
    bool answers = false;
    bool key = false;
    QString folder;
    // Empty: fileStem(paperId).
    QString stem;
    bool overwrite = false;
};

// One file to write.
struct PlannedFile {
    enum class Kind { Paper, Answers, Key };
    Kind kind = Kind::Paper;
    int version = 0; // 0 = A; unused for the key
    FileFormat format = FileFormat::Pdf;
    QString path;
};

// The files of a request, in the order they are written: for each version
// its paper then its answers, then the key; each in every format. Names:
// <stem>-<V>.<ext> and <stem>-<V>-answers.<ext> with several versions,
// <stem>.<ext> and <stem>-answers.<ext> with one, <stem>-key.<ext>.
QList<PlannedFile> plannedFiles(const PaperFilesRequest& request);

// Writes `doc` to `path` in `format` through a temporary file beside it,
// renamed to `path` only once the word processor has written it whole. An
// existing `path` is refused unless `overwrite`. The temporary file never
// stays behind.
void writeDocumentFile(WordDocument& doc, const QString& path, FileFormat format, bool overwrite);

// The message of a file that could not be written, in words the lecturer
// can act on: by `error` (the system's errno of a write into the file's
// folder, 0 when it took the write) a full disk, no rights, a read-only
// disk, a folder gone or a name too long; otherwise the word processor's
// text without the locations in its own source code it may carry.
QString writeFailureText(const QString& path, const QString& officeText, int error);
QString withoutSourceLocations(QString text);

// Refuses, with its problem, a request that cannot be written: a version
// count out of range, no format, nothing to write, a stem that is no file
// name, a folder that does not exist or cannot be written, a file that
// exists (unless overwrite). Reads nothing of the bank.
Done checkFilesRequest(const PaperFilesRequest& request);

// Writes the files of `request` with `word` (connected by the caller; the
// documents are made hidden, written and closed, never shown). Checks the
// request, the folder and the names before anything is written or kept in
// the bank; a failure part-way removes the files this call had written.
// Returns the paths written, in order, and what of each document could not
// print (it stands in the files as [not printed: ...]); or the problem that
// stopped it: the request's, the word processor's or the bank's.
struct WrittenFiles {
    QStringList paths;
    // One list of lines ("where: what was wrong") per document that has
    // any, in the order written (notationProblemsText makes the message).
    QList<QStringList> notationProblems;
};
Outcome<WrittenFiles> writePaperFiles(WordApplication& word, Progress& progress,
                                      db::Connection& bank, const PaperFilesRequest& request,
                                      const QString& docDir);

} // namespace tolvane::docs

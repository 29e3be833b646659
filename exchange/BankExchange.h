#pragma once

#include "db/ChapterCodes.h"
#include "db/QuestionTypes.h"
#include "exchange/Exchange.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace tolvane {
class Progress;
}
namespace tolvane::db {
class Connection;
class Documents;
struct Question;
} // namespace tolvane::db

namespace tolvane::exchange {

// The type as the windows call it: "Multiple choice", "Fill-in-blank",
// "Type 3" ... "Type 6" (type code 5 is "Type 4", code 4 "Type 5"),
// "Matching".
QString typeLabel(int typeId);
// Type codes in the order the windows list them: 1, 2, 3, 5, 4, 6, 7.
const std::array<int, db::kQuestionTypeCount>& typeOrder();
// The difficulty code of "easy", "medium" or "hard", as a command line
// and the files' tags name them; medium for any other word.
int difficultyCodeOf(const QString& name);

// A question not imported or not exported, and why.
struct LeftOut {
    QString type; // the file's type name on import, the type label on export
    QString name;
    QString reason;
    int line = 0; // where it starts in the imported file; 0 on export
};

struct ImportOptions {
    int defaultDifficulty = 13; // for questions without a difficulty tag
    QString defaultChapter;     // the chapter of questions without a category
    int essayTypeId = 3;        // essays without documents: 3 (Type 3) or 5 (Type 4)
    bool dryRun = false;        // read and report, write nothing
    int lockWaitMs = 10000;     // how long to wait for a bank another program writes to
    std::function<void(const QString&)> onWaiting; // told once when the bank is locked
    Progress* progress = nullptr;
};

using TypeCounts = std::array<int, db::kHighestTypeCode + 1>; // by type code, from 1

struct ImportReport {
    Format format = Format::MoodleXml;
    TypeCounts imported{};
    QMap<QString, TypeCounts> perChapter; // chapter text -> counts
    QList<LeftOut> leftOut;
    QList<LeftOut> changed;  // imported other than the file has them, and how
    QStringList newChapters; // item texts of the chapters made
    QStringList documents;   // files written into Doc/ (on a dry run: would be)
    // What went wrong after the rows were committed (a document that could
    // not be put in place), one sentence each; empty when nothing did.
    QStringList problems;
    QStringList notes; // "line N: type "name": what came in other than it was"
    int total() const;
    // One line per question left out or changed, one per note, then the
    // summary line (the problems are not among them).
    QStringList lines() const;
};

// What an import compares a file with: the texts already in each table (to
// leave out duplicates), the numbers each table has given and its lowest,
// and the chapters.
struct BankSnapshot {
    std::array<QSet<QString>, db::kHighestTypeCode + 1> texts;
    std::array<qint64, db::kHighestTypeCode + 1> sequence{};
    std::array<std::optional<qint64>, db::kHighestTypeCode + 1> lowest;
    QList<db::ChapterRow> chapters;
};
BankSnapshot readSnapshot(db::Connection& connection);

// Imports a file of either format into the bank. The rows go in one
// transaction; embedded documents are added to `documents` with them (a
// server bank's in the same transaction, a bank file's put into Doc/ only
// once the rows are committed). A file that cannot be read (nothing is
// written then) or a bank that cannot be written is the outcome's Problem,
// the bank's with the kind of its error (ConnectionLost for a lost one). The
// overloads with `docDir` take the documents of a bank file from that
// folder.
Outcome<ImportReport> importFile(db::Connection& connection, db::Documents& documents,
                                 const QByteArray& data, const ImportOptions& options);
Outcome<ImportReport> importFile(db::Connection& connection, const QString& docDir,
                                 const QByteArray& data, const ImportOptions& options);
// The same for questions already read from a file of `format`; a bank that
// cannot be written is the outcome's Problem, as above.
Outcome<ImportReport> importQuestions(db::Connection& connection, db::Documents& documents,
                                      const QList<ExchangedQuestion>& questions,
                                      const ImportOptions& options, Format format);
Outcome<ImportReport> importQuestions(db::Connection& connection, const QString& docDir,
                                      const QList<ExchangedQuestion>& questions,
                                      const ImportOptions& options, Format format);
// A dry run against a snapshot read before: a window shows it again for
// other options without reading the bank again.
ImportReport previewImport(const BankSnapshot& bank, db::Documents& documents,
                           const QList<ExchangedQuestion>& questions, const ImportOptions& options,
                           Format format);
ImportReport previewImport(const BankSnapshot& bank, const QString& docDir,
                           const QList<ExchangedQuestion>& questions, const ImportOptions& options,
                           Format format);

struct ExportOptions {
    Format format = Format::MoodleXml;
    QStringList chapters; // the chapter texts to export; empty: every question
    bool embedDocuments = true;
};

struct ExportReport {
    TypeCounts exported{};
    QList<LeftOut> leftOut;
    QStringList missingDocuments; // quoted but not among the documents: linked, not embedded
    QByteArray data;
    int total() const;
    QStringList lines() const;
};

ExportReport exportBank(db::Connection& connection, db::Documents& documents,
                        const ExportOptions& options);
ExportReport exportBank(db::Connection& connection, const QString& docDir,
                        const ExportOptions& options);

// The chapter texts chapter codes select: a chapter's own text and those of all its
// sections, or a section's text; a code the bank does not hold is a Usage
// problem naming it.
Outcome<QStringList> chapterTextsForCodes(db::Connection& connection, const QStringList& codes);
// The item text of the chapter or section with this code, or nothing.
QString chapterTextForCode(db::Connection& connection, const QString& code);

// Each question as the format carries it, or why it cannot be; documents are
// read from the bank's documents (or a bank file's docDir) when embedded.
struct ExportItem {
    bool ok = false;
    ExchangedQuestion question;
    QString reason;
};
ExportItem toExchanged(const db::Question& q, Format format, db::Documents& documents, bool embed,
                       QStringList* missingDocuments = nullptr);
ExportItem toExchanged(const db::Question& q, Format format, const QString& docDir, bool embed,
                       QStringList* missingDocuments = nullptr);

} // namespace tolvane::exchange

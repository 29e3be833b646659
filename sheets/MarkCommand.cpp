/*
 * Runs the mark command from its arguments: it reads and checks the options, opens the bank in the
 * data folder, reads the scans into it, prints a summary and writes the optional CSV exports.
 * Command lines it cannot use return 2, all before the bank is opened except a scoring conflict,
 * which needs the bank. Failures of the batch or the bank return 1. After a finished batch the
 * status is 0 only when the report is complete, and a failed export raises it to 1 without
 * skipping the other export.
 */
#include "sheets/MarkCommand.h"

#include "core/AppPaths.h"
#include "core/CommandLine.h"
#include "core/MessageText.h"
#include "db/BankFolder.h"
#include "db/Database.h"
#include "db/Store.h"
#include "docs/PaperVersions.h"
#include "sheets/AnswerSheetFiles.h"
#include "sheets/MarkExport.h"
#include "sheets/ScanBatch.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace tolvane::sheets {

namespace {

const char* const kMe = "tolvane-paper";

// Built once. The options given a second word (DIR, FILE, RULE) are read below with value() or
// folder(); the rest are flags read with isSet().
const QList<CommandOption>& markOptions() {
    static const QList<CommandOption> options{
        {{"help", "h"}}, {{"dir"}, "DIR"}, {{"students"}, "FILE"},  {{"scoring"}, "RULE"},
        {{"replace"}},   {{"rescore"}},    {{"responses"}, "FILE"}, {{"marks"}, "FILE"}};
    return options;
}

// Exit code 2 marks a command line it cannot use. err is flushed so the message is out before the
// caller exits.
int usageError(const QString& message, QTextStream& err) {
    err << kMe << ": " << message << "\nTry \"" << kMe << " --help\".\n";
    err.flush();
    return 2;
}

} // namespace

bool isMarkCommand(const QStringList& arguments) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The folder after --dir is skipped so it is not taken as the command's word. With "--dir
        // /x mark p s1", "/x" is passed over and "mark" is found. Only --dir and -dir have their
        // value skipped this way.
        if (a == QLatin1String("--dir") || a == QLatin1String("-dir")) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1Char('-')))
            continue;
        // The first word that is not an option decides the answer, whether or not it is "mark";
        // later words are never looked at.
        return a == QLatin1String("mark");
    }
    return false;
}

int runMarkCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    CommandLine line(markOptions());
    if (const std::optional<CommandLineError> error = line.read(arguments))
        return usageError(error->message(), err);
    QStringList positional = line.positional();
    // The word is taken to be the first positional, since the arguments must hold "mark" as the
    // first argument that is no option or option value.
    positional.removeFirst(); // "mark"
    if (positional.isEmpty())
        return usageError(QStringLiteral("mark needs the paper and at least one scan."), err);
    const QString paper = positional.takeFirst();
    BatchOptions options;
    options.rescore = line.isSet(QStringLiteral("rescore"));
    // With --rescore the copies read before are marked again; scans are
    // then optional.
    if (positional.isEmpty() && !options.rescore)
        return usageError(QStringLiteral("mark needs at least one scan."), err);
    // An empty value leaves options.scoring unset, which the --rescore check below relies on.
    const QString scoring = line.value(QStringLiteral("scoring"));
    if (scoring == QLatin1String("partial"))
        options.scoring = Scoring::Partial;
    else if (scoring == QLatin1String("exact"))
        options.scoring = Scoring::Exact;
    else if (!scoring.isEmpty())
        return usageError(QStringLiteral("--scoring is exact or partial, not \"%1\".").arg(scoring),
                          err);
    if (options.rescore && !options.scoring)
        return usageError(QStringLiteral("--rescore needs the rule to mark by (--scoring)."), err);
    options.replace = line.isSet(QStringLiteral("replace"));
    QString dir;
    try {
        // folder() reports a bad value by throwing Failure, turned here into a usage error with
        // code 2.
        dir = line.folder(QStringLiteral("dir"));
    } catch (const Failure& e) {
        return usageError(QString::fromUtf8(e.what()), err);
    }
    // An empty dir means none was given; dataDirOrGiven then picks the data folder.
    if (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        err << kMe << ": The folder \"" << dir << "\" does not exist.\n";
        err.flush();
        return 2;
    }
    if (line.isSet(QStringLiteral("students"))) {
        // The class list the sheets are printed from, read by the same
        // rules; its versions and IDs are checked against the sheets'
        // largest, since the sets it names are not known yet.
        const Outcome<QList<ClassListEntry>> list =
            readClassList(line.value(QStringLiteral("students")), docs::kMaxVersions, kMaxIdDigits);
        if (!list) {
            err << kMe << ": " << list.problem().message << '\n';
            err.flush();
            return 2;
        }
        // readClassList has already refused an ID given twice, so each insert adds a new student.
        for (const ClassListEntry& entry : list.value())
            options.names.insert(entry.student.id, entry.student.name);
    }
    const QString dataDir = AppPaths::dataDirOrGiven(dir);
    int status = 0;
    // Everything from opening the bank to the exports is inside this try. Any std::exception ends
    // the command with 1.
    try {
        db::Connection bank;
        db::openFolderBank(bank, dataDir);
        const std::unique_ptr<db::Store> store = db::Store::of(bank);
        // A rule other than the one the paper's copies were marked by is a
        // command line this bank cannot take: said before any scan is read.
        if (const std::optional<Problem> conflict = scoringConflict(*store, paper, options))
            return usageError(conflict->message, err);
        // positional now holds only the scans, with the word and the paper removed. It may be
        // empty under --rescore.
        const Outcome<BatchReport> report = readBatch(*store, paper, positional, options);
        if (!report) {
            err << kMe << ": " << sentence(report.problem().message) << '\n';
            err.flush();
            return 1;
        }
        const BatchReport& r = report.value();
        for (const UnreadPage& page : r.unread)
            out << unreadLine(page) << '\n';
        for (const QString& duplicate : r.duplicates)
            out << duplicate << '\n';
        out << QStringLiteral("Read %1 of %2: %3 marked by %4 scoring, %5, %6 uncertain.\n")
                   .arg(r.read)
                   .arg(counted(r.pages, "page", "pages"),
                        counted(r.copies.size(), "copy", "copies"), db::scoringName(r.scoring),
                        counted(r.boxes, "box", "boxes"))
                   .arg(r.uncertain);
        // The status comes from the batch alone; the exports below can only raise it to 1.
        status = r.complete() ? 0 : 1;
        // The exports use the copy results the store gives for the paper after the batch, not the
        // report.
        const QList<db::CopyResult> all = store->copyResults(paper);
        for (const auto& [option, text] :
             {std::pair{QStringLiteral("responses"), responsesCsv(all)},
              std::pair{QStringLiteral("marks"), marksCsv(all)}}) {
            if (!line.isSet(option))
                continue;
            if (const Done written = writeTextFile(line.value(option), text); !written) {
                err << kMe << ": " << written.problem().message << '\n';
                status = 1;
            }
        }
    } catch (const std::exception& e) {
        // out is flushed before the error so earlier output lines come first.
        out.flush();
        err << kMe << ": " << sentence(QString::fromUtf8(e.what())) << '\n';
        err.flush();
        return 1;
    }
    out.flush();
    err.flush();
    return status;
}

} // namespace tolvane::sheets

/*
 * Carries out the tolvane-exchange command: it imports questions from a Moodle XML or GIFT file
 * into a folder's bank, or exports bank questions to such a file. runExchange has parse turn the
 * arguments into a Command; parse throws Failure for a command line that cannot be used, which
 * becomes status 2. It then checks --dir, opens the bank and its documents folder, and takes the
 * import or the export branch. A std::exception thrown inside that work is caught in one place,
 * printed after kMe, and gives status 1; an import that reports problems also returns 1, after
 * printing its report.
 */
#include "tools/exchange/ExchangeTool.h"

#include "core/AppPaths.h"
#include "core/BoundedFile.h"
#include "core/CommandLine.h"
#include "core/MessageText.h"
#include "core/WholeFile.h"
#include "db/BankFolder.h"
#include "db/Database.h"
#include "db/Documents.h"
#include "db/QuestionRules.h"
#include "db/Schema.h"
#include "exchange/BankExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tolvane::tools {

namespace {

// Program name put before every message written to err.
const char* const kMe = "tolvane-exchange";

// Filled by parse; difficulty and format are lowercased there.
struct Command {
    QString action; // "import" or "export"
    QString dir;
    QStringList chapters;
    QString difficulty;
    bool dryRun = false;
    QString format;
    bool noDocuments = false;
    QString output;
    QString file;
    bool help = false;
};

// The first positional argument is the action and the second is the file. A third argument, an
// unknown action or any rule broken below throws a Failure of kind Usage.
Command parse(const QStringList& arguments) {
    CommandLine line({{{"help", "h"}},
                      {{"dir"}, "DIR"},
                      {{"chapter"}, "CODE", true},
                      {{"difficulty"}, "D"},
                      {{"dry-run"}},
                      {{"format"}, "F"},
                      {{"no-documents"}},
                      {{"output", "o"}, "FILE"}});
    if (const std::optional<CommandLineError> error = line.read(arguments))
        throw Failure(error->message(), Problem::Kind::Usage);
    Command c;
    QStringList positional = line.positional();
    if (!positional.isEmpty()) {
        c.action = positional.takeFirst();
        if (c.action != QLatin1String("import") && c.action != QLatin1String("export"))
            throw Failure(
                QStringLiteral("Unknown command \"%1\": use import or export.").arg(c.action),
                Problem::Kind::Usage);
    }
    if (!positional.isEmpty())
        c.file = positional.takeFirst();
    if (!positional.isEmpty())
        throw Failure(QStringLiteral("Unexpected argument \"%1\".").arg(positional.first()),
                      Problem::Kind::Usage);
    // Help is read only after the positional checks, so "frobnicate --help" still fails, while
    // "import --help" returns before the rules that need a file.
    c.help = line.isSet(QStringLiteral("help"));
    c.dir = line.folder(QStringLiteral("dir"));
    c.chapters = line.values(QStringLiteral("chapter"));
    c.difficulty = line.value(QStringLiteral("difficulty")).toLower();
    c.dryRun = line.isSet(QStringLiteral("dry-run"));
    c.format = line.value(QStringLiteral("format")).toLower();
    c.noDocuments = line.isSet(QStringLiteral("no-documents"));
    c.output = line.value(QStringLiteral("output"));
    // Whether these options were given is kept apart from their values, so the checks against the
    // other action below refuse an option even when its value is empty.
    const bool difficultyGiven = line.isSet(QStringLiteral("difficulty"));
    const bool formatGiven = line.isSet(QStringLiteral("format"));
    const bool outputGiven = line.isSet(QStringLiteral("output"));
    if (c.help)
        return c;
    if (c.action.isEmpty())
        throw Failure(QStringLiteral("Say import or export."), Problem::Kind::Usage);
    if (c.action == QLatin1String("import")) {
        if (c.file.isEmpty())
            throw Failure(QStringLiteral("Name the file to import."), Problem::Kind::Usage);
        // An import files questions under at most one default chapter; an export may take several.
        if (c.chapters.size() > 1)
            throw Failure(QStringLiteral("An import takes one --chapter."), Problem::Kind::Usage);
        // The comparison comes after lowercasing, so "Hard" passes; an empty difficulty is passed
        // on as it is.
        if (!c.difficulty.isEmpty() && c.difficulty != QLatin1String("easy") &&
            c.difficulty != QLatin1String("medium") && c.difficulty != QLatin1String("hard"))
            throw Failure(QStringLiteral("--difficulty is easy, medium or hard."),
                          Problem::Kind::Usage);
        if (formatGiven || outputGiven || c.noDocuments)
            throw Failure(QStringLiteral("--format, -o and --no-documents belong to an export."),
                          Problem::Kind::Usage);
    } else {
        if (!c.file.isEmpty())
            throw Failure(QStringLiteral("Unexpected argument \"%1\": an export writes the "
                                         "file named by -o.")
                              .arg(c.file),
                          Problem::Kind::Usage);
        // Any other value is refused, the empty one included.
        if (c.format != QLatin1String("moodle") && c.format != QLatin1String("gift"))
            throw Failure(QStringLiteral("An export needs --format moodle or --format gift."),
                          Problem::Kind::Usage);
        if (c.output.isEmpty())
            throw Failure(QStringLiteral("An export needs -o FILE."), Problem::Kind::Usage);
        if (c.dryRun || difficultyGiven)
            throw Failure(QStringLiteral("--dry-run and --difficulty belong to an import."),
                          Problem::Kind::Usage);
    }
    return c;
}

} // namespace

QString exchangeUsage() {
    return QStringLiteral(
        "Usage: tolvane-exchange import [--dir DIR] [--chapter CODE]\n"
        "                               [--difficulty easy|medium|hard] [--dry-run] FILE\n"
        "       tolvane-exchange export [--dir DIR] --format moodle|gift [--chapter CODE]...\n"
        "                               [--no-documents] -o FILE\n"
        "\n"
        "Imports questions from a Moodle XML or GIFT file into the question bank, or\n"
        "exports questions of the bank to one. The format of an imported file is told\n"
        "from its content: a <quiz> root is Moodle XML, anything else GIFT.\n"
        "\n"
        "  --dir DIR          the folder that holds DB/TiKu.mdb and Doc/ (default: the\n"
        "                     folder Zenlo keeps them in)\n"
        "  --chapter CODE     import: the chapter or section for questions the file\n"
        "                     files under no category; export: a chapter (with its\n"
        "                     sections) or a section to export, and may be given again\n"
        "                     (default: every question)\n"
        "  --difficulty D     import: the difficulty of questions without a\n"
        "                     difficulty:easy|medium|hard tag (default: medium)\n"
        "  --dry-run          import: read and report, write nothing\n"
        "  --format F         export: moodle (Moodle XML) or gift\n"
        "  --no-documents     export: name the quoted documents without embedding them\n"
        "  -o FILE            export: the file to write\n"
        "  -h, --help         show this text\n"
        "\n"
        "An import prints a line for each question it leaves out and why, then the\n"
        "counts. Exit status: 0 done (even with questions left out), 1 nothing could be\n"
        "imported or exported, 2 a command line that cannot be used.\n");
}

// lockWaitMs reaches the import options only; the export branch does not use it.
int runExchange(const QStringList& arguments, QTextStream& out, QTextStream& err, int lockWaitMs) {
    Command c;
    try {
        c = parse(arguments);
    } catch (const Failure& e) {
        err << kMe << ": " << e.what() << "\nTry \"" << kMe << " --help\".\n";
        err.flush();
        return 2;
    }
    if (c.help) {
        out << exchangeUsage();
        out.flush();
        return 0;
    }
    // Only a folder named by --dir is checked. A missing one is a usage error, status 2, before
    // any bank is opened.
    if (!c.dir.isEmpty()) {
        if (!QFileInfo(c.dir).isDir()) {
            err << kMe << ": The folder \"" << c.dir << "\" does not exist.\n";
            err.flush();
            return 2;
        }
    }
    // The folder --dir names, or the one Zenlo keeps its data in (beside the
    // program in a portable copy, the user's data folder when installed).
    const QString dataDir = AppPaths::dataDirOrGiven(c.dir);
    const QString docDir = AppPaths::docDirIn(dataDir);

    // The bank and the documents live inside this try, so a failure thrown below ends in the
    // single catch with status 1.
    try {
        db::Connection bank;
        db::openFolderBank(bank, dataDir);
        db::Documents documents(bank, docDir);
        // A bank made by an earlier copy gets the columns an import may
        // fill; a dry run writes nothing, and an export reads what is there.
        if (c.action == QLatin1String("import") && !c.dryRun) {
            // ensureQuestionColumns has no guard of its own, so its failure ends the run with
            // status 1, unlike ensureAddedTables below.
            db::ensureQuestionColumns(bank);
            // And the tables, the matching questions' among them; a bank
            // that cannot be written takes what it can hold.
            try {
                db::ensureAddedTables(bank);
            } catch (const db::DbError&) {
            }
        }
        if (c.action == QLatin1String("import")) {
            exchange::ImportOptions options;
            options.dryRun = c.dryRun;
            options.defaultDifficulty = exchange::difficultyCodeOf(c.difficulty);
            options.lockWaitMs = lockWaitMs;
            options.onWaiting = [&err](const QString& text) {
                err << kMe << ": " << text << "\n";
                err.flush();
            };
            // parse allows an import only one --chapter, so only the first is looked up. An empty
            // chapter text means that no chapter has that code, and the run stops with status 2.
            if (!c.chapters.isEmpty()) {
                options.defaultChapter = exchange::chapterTextForCode(bank, c.chapters.first());
                if (options.defaultChapter.isEmpty()) {
                    err << kMe << ": The bank holds no chapter with the code \""
                        << c.chapters.first() << "\".\n";
                    err.flush();
                    return 2;
                }
            }
            // The file is read whole but with a size bound; when reading fails, its message
            // becomes a Failure and the status is 1.
            const Outcome<QByteArray> bytes = readBounded(
                c.file, filelimit::kImport, QStringLiteral("split it and import the parts"));
            if (!bytes)
                throw Failure(bytes.message());
            const Outcome<exchange::ImportReport> imported =
                exchange::importFile(bank, documents, bytes.value(), options);
            if (!imported)
                throw Failure(imported.problem());
            const exchange::ImportReport& report = imported.value();
            // This gives status 1 only when the file yields nothing at all; a file whose every
            // question was left out still prints its report.
            if (report.total() == 0 && report.leftOut.isEmpty())
                throw Failure(QStringLiteral("\"%1\" holds no questions.").arg(c.file));
            for (const QString& line : report.lines())
                out << line << "\n";
            if (!report.newChapters.isEmpty())
                out << "Chapters made: " << report.newChapters.join(QStringLiteral(", ")) << "\n";
            if (c.dryRun)
                out << "Dry run: nothing was written.\n";
            // The report has already gone to out. out is flushed before the problems are written,
            // so they follow the report when both streams reach the same terminal.
            if (!report.problems.isEmpty()) {
                out.flush();
                for (const QString& problem : report.problems)
                    err << kMe << ": " << sentence(problem) << "\n";
                err.flush();
                return 1;
            }
        } else {
            exchange::ExportOptions options;
            // parse admitted only moodle or gift, so anything other than gift here is Moodle XML.
            options.format = c.format == QLatin1String("gift") ? exchange::Format::Gift
                                                               : exchange::Format::MoodleXml;
            options.embedDocuments = !c.noDocuments;
            if (!c.chapters.isEmpty()) {
                const Outcome<QStringList> chapters =
                    exchange::chapterTextsForCodes(bank, c.chapters);
                // An unknown chapter code is treated like a command line that cannot be used:
                // status 2, and nothing is written.
                if (!chapters) {
                    err << kMe << ": " << sentence(chapters.message()) << "\n";
                    err.flush();
                    return 2;
                }
                options.chapters = chapters.value();
            }
            const exchange::ExportReport report = exchange::exportBank(bank, documents, options);
            // The export succeeds only if the file opens, every byte of report.data is written and
            // commit() succeeds; otherwise the file's error text goes into the Failure.
            WholeFile file(c.output);
            if (!file.open(QIODevice::WriteOnly) || file.write(report.data) != report.data.size() ||
                !file.commit())
                throw Failure(QStringLiteral("Cannot write \"%1\": %2")
                                  .arg(c.output, sentence(file.errorString())));
            for (const QString& line : report.lines())
                out << line << "\n";
            out << "Written: " << c.output << "\n";
        }
    } catch (const std::exception& e) {
        // out is flushed first, so the lines already printed come before the error message.
        out.flush();
        err << kMe << ": " << sentence(e.what()) << "\n";
        err.flush();
        return 1;
    }
    out.flush();
    return 0;
}

} // namespace tolvane::tools

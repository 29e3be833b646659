/*
 * Runs the result commands of tolvane-paper (stats, marks import, marks export, difficulty and
 * annotate) against the bank in a data folder. runResultCommand first uses commandOf to see
 * whether the arguments name one of these commands, and returns -1 when they don't. parse then
 * turns the arguments into a Command and rejects options that belong to another command. After
 * that, the bank is opened and exactly one handler runs on its Store. Problems are thrown as
 * Failure. Command-line failures exit with 2, and any other exception exits with 1.
 * withResultCommands splices these commands' synopsis, help and options into the usage text of the
 * other commands.
 */
#include "tools/paper/ResultCommands.h"

#include "core/AppPaths.h"
#include "core/CommandLine.h"
#include "core/MessageText.h"
#include "core/WholeFile.h"
#include "db/BankFolder.h"
#include "db/Database.h"
#include "db/QuestionTypes.h"
#include "db/Store.h"
#include "results/Difficulty.h"
#include "results/ItemAnalysis.h"
#include "results/MarksImport.h"
#include "sheets/AnnotatedCopy.h"
#include "sheets/MarkExport.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace tolvane::tools {

namespace {

// Prefix of every error line written to err.
const char* const kMe = "tolvane-paper";

// One parsed command line. Only the fields that belong to the parsed action are filled.
struct Command {
    QString action;         // stats, marks, difficulty
    // True only for "marks export". It is decided from the first positional after "marks".
    bool exporting = false; // marks export rather than marks import
    bool gradebook = false;
    QString dir;
    QString paper;
    QString file;
    QString csv;
    // -1 means --min-copies was not given. updateDifficulty overrides the settings value only when
    // this is above 0.
    int minCopies = -1;
    bool apply = false;
    // annotate
    QList<int> copies;
    QStringList students;
    QString output;
};

// The command an argument list names: the first argument after any --dir.
QString commandOf(const QStringList& arguments) {
    // Skips "--dir" together with the value after it, and also "--dir=X". For example, ["--dir",
    // "x", "stats", "P"] gives "stats". A "--dir" at the end moves i past the end, so the result
    // is empty.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--dir")) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--dir=")))
            continue;
        return a;
    }
    return QString();
}

// Throws a usage Failure for any command line it cannot use. This relies on the command name being
// the first positional, because runResultCommand calls parse only after commandOf found one of the
// four names.
Command parse(const QStringList& arguments) {
    CommandLine line({{{"dir"}, "DIR"},
                      {{"csv"}, "FILE"},
                      {{"min-copies"}, "N"},
                      {{"apply"}},
                      {{"gradebook"}},
                      {{"copy"}, "N", true},
                      {{"student"}, "ID", true},
                      {{"output", "o"}, "FOLDER"}});
    if (const std::optional<CommandLineError> error = line.read(arguments))
        throw Failure(error->message(), Problem::Kind::Usage);
    Command c;
    QStringList positional = line.positional();
    // takeFirst needs a non-empty list. Here it removes the command name, so the checks below see
    // only its operands.
    c.action = positional.takeFirst();
    c.dir = line.folder(QStringLiteral("dir"));
    // Throws when any of `names` was given to a command they don't belong to, and names the first
    // one given. For example, "difficulty --csv f" fails because --csv is refused for every action
    // but stats.
    const auto refuse = [&](const QStringList& names, const char* belongs) {
        if (const QString given = line.firstGiven(names); !given.isEmpty())
            throw Failure(QStringLiteral("%1 belongs to %2.").arg(given, QLatin1String(belongs)),
                          Problem::Kind::Usage);
    };
    // These refusals run before any operand is checked, so an option on the wrong command is
    // reported first.
    if (c.action != QLatin1String("stats"))
        refuse({QStringLiteral("csv")}, "stats");
    if (c.action != QLatin1String("difficulty"))
        refuse({QStringLiteral("min-copies"), QStringLiteral("apply")}, "difficulty");
    c.exporting = c.action == QLatin1String("marks") && !positional.isEmpty() &&
                  positional.first() == QLatin1String("export");
    if (!c.exporting)
        refuse({QStringLiteral("gradebook")}, "marks export");
    if (c.action != QLatin1String("annotate"))
        refuse({QStringLiteral("copy"), QStringLiteral("student"), QStringLiteral("output")},
               "annotate");
    if (c.action == QLatin1String("stats")) {
        if (positional.isEmpty())
            throw Failure(QStringLiteral("Name the paper (its identifier, as \"tolvane-paper "
                                         "list\" prints it)."),
                          Problem::Kind::Usage);
        c.paper = positional.takeFirst();
        c.csv = line.value(QStringLiteral("csv"));
        // Catches "--csv" given with an empty value, which would otherwise mean no CSV at all.
        if (line.isSet(QStringLiteral("csv")) && c.csv.isEmpty())
            throw Failure(QStringLiteral("--csv needs a file."), Problem::Kind::Usage);
    } else if (c.action == QLatin1String("annotate")) {
        if (positional.isEmpty())
            throw Failure(QStringLiteral("Name the paper whose copies to annotate (its "
                                         "identifier, as \"tolvane-paper list\" prints it)."),
                          Problem::Kind::Usage);
        c.paper = positional.takeFirst();
        c.output = line.value(QStringLiteral("output"));
        if (c.output.isEmpty())
            throw Failure(QStringLiteral("annotate needs -o FOLDER."), Problem::Kind::Usage);
        // Each --copy must be a whole number of at least 1. "0", "-2" and "3a" are all refused.
        // Repeats are kept as given.
        for (const QString& value : line.values(QStringLiteral("copy"))) {
            bool ok = false;
            const int copy = value.toInt(&ok);
            if (!ok || copy < 1)
                throw Failure(QStringLiteral("--copy takes a copy number of 1 or more, not \"%1\".")
                                  .arg(value),
                              Problem::Kind::Usage);
            c.copies << copy;
        }
        // IDs are stored trimmed, so " 123 " matches "123". An ID that is only blanks is refused
        // rather than dropped.
        for (const QString& value : line.values(QStringLiteral("student"))) {
            if (value.trimmed().isEmpty())
                throw Failure(QStringLiteral("--student needs a student ID."),
                              Problem::Kind::Usage);
            c.students << value.trimmed();
        }
    } else if (c.action == QLatin1String("marks")) {
        // The verb must come straight after "marks". Both verbs then take exactly PAPER and FILE,
        // and any extra operand is caught at the end.
        if (positional.isEmpty() || (positional.first() != QLatin1String("import") &&
                                     positional.first() != QLatin1String("export")))
            throw Failure(QStringLiteral("Say marks import PAPER FILE.csv or marks export PAPER "
                                         "FILE.csv."),
                          Problem::Kind::Usage);
        // The verb is taken off here so that PAPER and FILE are the next two positionals.
        const QString verb = positional.takeFirst();
        if (positional.size() < 2)
            throw Failure(QStringLiteral("marks %1 needs PAPER and FILE.csv.").arg(verb),
                          Problem::Kind::Usage);
        c.paper = positional.takeFirst();
        c.file = positional.takeFirst();
        c.gradebook = line.isSet(QStringLiteral("gradebook"));
    } else {
        c.apply = line.isSet(QStringLiteral("apply"));
        if (line.isSet(QStringLiteral("min-copies"))) {
            const QString value = line.value(QStringLiteral("min-copies"));
            bool ok = false;
            c.minCopies = value.toInt(&ok);
            // toInt fails on text such as "ten", and values below 1 are refused as well. So a
            // value that parse accepts always overrides the settings.
            if (!ok || c.minCopies < 1)
                throw Failure(QStringLiteral("--min-copies takes a whole number of 1 or more, not "
                                             "\"%1\".")
                                  .arg(value),
                              Problem::Kind::Usage);
        }
    }
    // Any operand left over fails, for example "stats P extra" or "difficulty P".
    if (!positional.isEmpty())
        throw Failure(QStringLiteral("Unexpected argument \"%1\".").arg(positional.first()),
                      Problem::Kind::Usage);
    return c;
}

// The type's label from db::kQuestionTypes. When questionTypePosition finds no row, the bare
// number is used instead.
QString typeLabel(int typeId) {
    const int row = db::questionTypePosition(typeId);
    return row >= 0 ? QString::fromLatin1(db::kQuestionTypes[size_t(row)].label)
                    : QString::number(typeId);
}

// Prints a tab-separated table with one row per question. It then prints the paper's summary, the
// mean for each version and the notes. With --csv it also writes the statistics as a whole file.
int showStatistics(const Command& c, db::Store& store, QTextStream& out, QTextStream& err) {
    const Outcome<results::PaperStatistics> read = results::paperStatistics(store, c.paper);
    if (!read)
        throw Failure(read.problem());
    const results::PaperStatistics& s = read.value();
    // A paper with no marked copy is a failure (exit 1) rather than an empty table.
    if (s.copies == 0)
        throw Failure(QStringLiteral("No copy of paper \"%1\" is marked: there are no "
                                     "statistics.")
                          .arg(c.paper));
    out << "question\ttype\tnumber\tn\tfacility\tdiscrimination\tupper_lower\tflags\n";
    for (const results::QuestionStatistics& q : s.questions)
        out << q.question << '\t' << typeLabel(q.item.typeId) << '\t' << q.item.number << '\t'
            << q.n << '\t' << results::ratioText(q.facility) << '\t'
            << results::percentText(q.discrimination) << '\t' << results::ratioText(q.upperLower)
            << '\t' << q.flags.join(QLatin1Char(' ')) << '\n';
    out << "copies " << s.copies << ", mean " << results::ratioText(s.mean) << " of " << s.fullMark
        << ", median " << results::ratioText(s.median) << ", sd " << results::ratioText(s.sd)
        << ", " << (s.kr20 ? "KR-20 " : "alpha ") << results::ratioText(s.alpha) << ", SEM "
        << results::ratioText(s.sem) << '\n';
    for (const results::VersionMean& v : s.versions)
        out << "version " << QChar('A' + v.version) << ": " << v.copies << " copies, mean "
            << results::ratioText(v.mean) << '\n';
    for (const QString& note : s.notes)
        out << "Note: " << note << '\n';
    for (const results::QuestionStatistics& q : s.questions)
        if (!q.note.isEmpty())
            out << "Note: question " << q.question << ": " << q.note << '\n';
    if (!c.csv.isEmpty()) {
        // WholeFile is written completely and then committed. If open, write or commit fails, the
        // whole command fails with the file's error.
        WholeFile file(c.csv);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(results::statisticsCsv(s).toUtf8()) < 0 || !file.commit())
            throw Failure(
                QStringLiteral("Cannot write \"%1\": %2").arg(c.csv, sentence(file.errorString())));
        err.flush();
    }
    return 0;
}

// Prints a count line such as "Stored 40 marks of 20 copies (3 new)." The "(3 new)" part appears
// only when the import added copies.
int importMarks(const Command& c, db::Store& store, QTextStream& out) {
    const Outcome<results::MarksImport> imported = results::importMarks(store, c.paper, c.file);
    if (!imported)
        throw Failure(imported.problem());
    out << "Stored " << imported->marks << " marks of " << imported->copies.size() << " copies";
    if (imported->newCopies > 0)
        out << " (" << imported->newCopies << " new)";
    out << ".\n";
    return 0;
}

// Copy numbers as a sentence names them: "copy 3", "copies 3, 5 and 8".
QString copiesText(const QList<int>& copies) {
    // The list must not be empty, because takeLast on an empty list is undefined. Both callers
    // check isEmpty first. For example, [3, 5, 8] gives "copies 3, 5 and 8".
    QStringList numbers;
    for (int copy : copies)
        numbers << QString::number(copy);
    const QString last = numbers.takeLast();
    return numbers.isEmpty()
               ? QStringLiteral("copy ") + last
               : QStringLiteral("copies %1 and %2").arg(numbers.join(QStringLiteral(", ")), last);
}

// The marks of a paper's copies as the mark command's --marks writes them,
// or, for a gradebook, a student ID and total per copy.
int exportMarks(const Command& c, db::Store& store, QTextStream& out, QTextStream& err) {
    // A paper that doesn't exist and a paper with no marked copy are both failures, so no empty
    // file is written.
    if (!store.paper(c.paper))
        throw Failure(QStringLiteral("No saved paper is called \"%1\".").arg(c.paper));
    const QList<db::CopyResult> copies = store.copyResults(c.paper);
    if (copies.isEmpty())
        throw Failure(QStringLiteral("No copy of paper \"%1\" is marked: there are no marks to "
                                     "export.")
                          .arg(c.paper));
    QString text;
    // The reported count leaves out copies dropped from the gradebook. For example, 25 copies with
    // 2 lacking an ID report "23 copies".
    int rows = int(copies.size());
    if (c.gradebook) {
        const Outcome<sheets::Gradebook> book = sheets::gradebookCsv(copies);
        if (!book)
            throw Failure(book.problem());
        text = book->csv;
        rows -= int(book->withoutId.size());
        // These are warnings only. The file is still written and the exit code stays 0.
        if (!book->withoutId.isEmpty())
            err << "Left out " << copiesText(book->withoutId)
                << ", without a student ID: no gradebook row can name "
                << (book->withoutId.size() == 1 ? "it" : "them") << ".\n";
        if (!book->uncertain.isEmpty())
            err << "The marks of " << copiesText(book->uncertain)
                << " may still change: some boxes are uncertain until reviewed.\n";
    } else {
        text = sheets::marksCsv(copies);
    }
    // The file is written only after the whole text is built, so a failure in gradebookCsv leaves
    // no file.
    if (Done written = sheets::writeTextFile(c.file, text); !written)
        throw Failure(written.problem());
    out << "Wrote the marks of " << rows << (rows == 1 ? " copy" : " copies") << " to \"" << c.file
        << "\".\n";
    return 0;
}

// Each copy's scans with their verdicts, a PDF a copy; a line per copy that
// could not be drawn, and a failure when any could not.
int annotate(const Command& c, db::Store& store, QTextStream& out, QTextStream& err) {
    // The copies and students lists may both be empty, and annotateCopies is left to decide which
    // copies that means.
    sheets::AnnotateRequest request;
    request.paper = c.paper;
    request.copies = c.copies;
    request.students = c.students;
    request.folder = c.output;
    const Outcome<sheets::AnnotateReport> report = sheets::annotateCopies(store, request);
    if (!report)
        throw Failure(report.problem());
    for (const QString& path : report->written)
        out << path << '\n';
    // The written paths are flushed to out before any problem line goes to err.
    out.flush();
    for (const QString& problem : report->problems)
        err << kMe << ": " << problem << '\n';
    // Returns 1 when any copy could not be drawn, even though the other PDFs were written.
    return report->problems.isEmpty() ? 0 : 1;
}

// Proposes difficulty changes using the rules from the settings file in the data folder.
// --min-copies replaces the rules' copy threshold. The changes are written to the store only with
// --apply.
int updateDifficulty(const Command& c, db::Store& store, const QString& dataDir, QTextStream& out) {
    const Outcome<results::DifficultyRules> read =
        results::difficultyRules(AppPaths::settingsFileIn(dataDir));
    if (!read)
        throw Failure(read.problem());
    results::DifficultyRules rules = read.value();
    if (c.minCopies > 0)
        rules.minCopies = c.minCopies;
    const QList<results::DifficultyChange> changes = results::proposeDifficulties(store, rules);
    for (const results::DifficultyChange& change : changes) {
        const results::QuestionRecord& r = change.record;
        // Prints one tab-separated line per change. When r.discrimination tests false, "-" is
        // printed for it.
        out << typeLabel(r.typeId) << '\t' << r.number << '\t'
            << results::difficultyName(change.from) << " -> " << results::difficultyName(change.to)
            << "\tfacility " << results::ratioText(r.facility) << ", discrimination "
            << (r.discrimination ? results::percentText(r.discrimination) : QStringLiteral("-"))
            << ", " << r.copies << " copies in " << r.papers
            << (r.papers == 1 ? " paper\n" : " papers\n");
    }
    // With no change to propose, it prints the thresholds that were used, so the user can see why
    // nothing qualified.
    if (changes.isEmpty()) {
        out << "No difficulty to change (Easy from " << rules.easyFrom << ", Hard below "
            << rules.hardBelow << ", at least " << rules.minCopies << " copies).\n";
        return 0;
    }
    // Without --apply the changes are only listed, and the exit code is still 0.
    if (!c.apply) {
        out << changes.size() << (changes.size() == 1 ? " change" : " changes")
            << " proposed; --apply makes them.\n";
        return 0;
    }
    if (Done applied = results::applyDifficulties(store, changes); !applied)
        throw Failure(applied.problem());
    out << "Changed " << changes.size()
        << (changes.size() == 1 ? " difficulty.\n" : " difficulties.\n");
    return 0;
}

} // namespace

// Each splice needs its landmark. With no empty line, both texts are appended at the end. With no
// second empty line, the help is appended. The options are added only before a "  -h, --help"
// line.
QString withResultCommands(QString usage) {
    const QString synopsis =
        QStringLiteral("       tolvane-paper stats [--dir DIR] PAPER [--csv FILE]\n"
                       "       tolvane-paper marks import [--dir DIR] PAPER FILE.csv\n"
                       "       tolvane-paper marks export [--dir DIR] PAPER [--gradebook] "
                       "FILE.csv\n"
                       "       tolvane-paper difficulty [--dir DIR] [--min-copies N] [--apply]\n"
                       "       tolvane-paper annotate [--dir DIR] PAPER [--copy N]... [--student "
                       "ID]...\n"
                       "                              -o FOLDER\n");
    const QString help = QStringLiteral(
        "stats   prints the statistics of the marked copies of PAPER: per question\n"
        "        n, facility, discrimination, upper_lower and flags (key?, dead,\n"
        "        negative, easy, hard), then the paper's copies, mean, median, sd,\n"
        "        alpha (KR-20), SEM and mean per version; --csv FILE also writes\n"
        "        them as CSV.\n"
        "marks import  stores marks of written answers from FILE.csv, lines of\n"
        "        student or copy, question (its place in the paper), mark; a bad\n"
        "        line is named and then nothing is stored.\n"
        "marks export  writes the marks of PAPER's copies to FILE.csv, as mark's\n"
        "        --marks does; --gradebook writes \"id,mark\" (student ID, total) for\n"
        "        a learning-management system's gradebook instead.\n"
        "difficulty  proposes each question's difficulty from its results across\n"
        "        papers: Easy for a facility of 0.80 and above, Hard below 0.30,\n"
        "        Medium between ([difficulty] easy, hard and min-copies in set.ini),\n"
        "        for questions with at least N copies (default 30); --apply makes\n"
        "        the changes listed, all in one transaction.\n"
        "annotate  writes each marked copy of PAPER read from scans (or those\n"
        "        --copy and --student name) as PAPER-copy-N.pdf in FOLDER (PAPER-ID.pdf\n"
        "        by --student), replacing a file of that name, and prints each path:\n"
        "        its scanned pages with every box's verdict (right: ringed green;\n"
        "        wrong: crossed red; a right answer missed: outlined orange; a score\n"
        "        box read: ringed blue), each question's mark beside its row and the\n"
        "        total at the top. The scans are read again from where they were\n"
        "        read: a scan moved or changed is named and that copy left out; the\n"
        "        others are still written, and the exit status is 1.\n");
    // The synopsis ends at the first empty line; the commands' texts at the
    // next one.
    const qsizetype synopsisEnd = usage.indexOf(QLatin1String("\n\n"));
    if (synopsisEnd < 0)
        return usage + synopsis + help;
    // Inserting after the first newline of "\n\n" puts the synopsis after the last synopsis line
    // and before the empty line.
    usage.insert(synopsisEnd + 1, synopsis);
    const qsizetype textsEnd =
        usage.indexOf(QLatin1String("\n\n"), synopsisEnd + synopsis.size() + 2);
    if (textsEnd < 0)
        return usage + help;
    usage.insert(textsEnd + 1, help);
    const QString options = QStringLiteral(
        "  --csv FILE           stats: also write the statistics as CSV\n"
        "  --min-copies N       difficulty: judge questions with N copies or more\n"
        "  --apply              difficulty: make the changes listed\n"
        "  --gradebook          marks export: a student ID and total per copy\n"
        "  --copy N             annotate: copy N (may be repeated)\n"
        "  --student ID         annotate: the copy of student ID (may be repeated)\n");
    const qsizetype helpOption = usage.indexOf(QLatin1String("  -h, --help"));
    if (helpOption >= 0)
        usage.insert(helpOption, options);
    return usage;
}

// Returns -1 without writing anything when the arguments name none of the four commands.
int runResultCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString action = commandOf(arguments);
    if (action != QLatin1String("stats") && action != QLatin1String("marks") &&
        action != QLatin1String("difficulty") && action != QLatin1String("annotate"))
        return -1;
    Command c;
    try {
        c = parse(arguments);
    } catch (const Failure& e) {
        // Parse failures get a pointer to --help and exit 2 before any folder or bank is touched.
        err << kMe << ": " << e.what() << "\nTry \"" << kMe << " --help\".\n";
        err.flush();
        return 2;
    }
    // A --dir that is not an existing folder is treated as a command-line error (2), not a failure
    // (1).
    if (!c.dir.isEmpty() && !QFileInfo(c.dir).isDir()) {
        err << kMe << ": The folder \"" << c.dir << "\" does not exist.\n";
        err.flush();
        return 2;
    }
    // AppPaths chooses the data folder from c.dir, or picks one when c.dir is empty.
    const QString dataDir = AppPaths::dataDirOrGiven(c.dir);
    int status = 0;
    try {
        // The bank stays open only for this block, and the store is built on it.
        db::Connection bank;
        db::openFolderBank(bank, dataDir);
        const std::unique_ptr<db::Store> store = db::Store::of(bank);
        // Only the four accepted names reach this point, so the final else is difficulty.
        if (c.action == QLatin1String("stats"))
            status = showStatistics(c, *store, out, err);
        else if (c.action == QLatin1String("marks") && c.exporting)
            status = exportMarks(c, *store, out, err);
        else if (c.action == QLatin1String("marks"))
            status = importMarks(c, *store, out);
        else if (c.action == QLatin1String("annotate"))
            status = annotate(c, *store, out, err);
        else
            status = updateDifficulty(c, *store, dataDir, out);
    } catch (const std::exception& e) {
        // out is flushed before the error line, so everything printed before the failure comes
        // ahead of it.
        out.flush();
        err << kMe << ": " << sentence(e.what()) << '\n';
        err.flush();
        return 1;
    }
    out.flush();
    err.flush();
    // The handler's status is returned as it is; annotate can return 1 without throwing.
    return status;
}

} // namespace tolvane::tools

/*
 * Runs the tolvane-paper command line: it lists saved papers, renders a saved paper to document
 * files through a private headless office, writes answer sheets, and draws papers from a request
 * file, saving them if asked. runPaper first hands mark and the result commands to their own
 * readers. Otherwise parse turns the arguments into a Command, refusing any option that belongs to
 * another action, and runPaper opens the bank of the data folder and calls one action function
 * with it. Problems travel as thrown Failures: an unusable command line ends with status 2, and an
 * exception while an action runs ends with status 1. The office that render starts lives in a
 * PrivateOffice whose destructor ends it, so it is stopped on every way out of renderPaper.
 */
#include "tools/paper/PaperTool.h"

#include "autogen/Drawing.h"
#include "autogen/DrawnPaper.h"
#include "autogen/RequestFile.h"
#include "core/AppPaths.h"
#include "core/BoundedFile.h"
#include "core/CommandLine.h"
#include "core/ControlCharacters.h"
#include "core/MessageText.h"
#include "core/Progress.h"
#include "db/BankFolder.h"
#include "db/Database.h"
#include "db/Documents.h"
#include "db/Query.h"
#include "db/Store.h"
#include "docs/LibreOffice.h"
#include "docs/NotatedDocument.h"
#include "docs/PaperFiles.h"
#include "docs/PaperVersions.h"
#include "sheets/AnswerSheetFiles.h"
#include "sheets/MarkCommand.h"
#include "tools/paper/ResultCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace tolvane::tools {

namespace {

// The program name put before every message written to err, and in the hint printed after a
// command line that cannot be used.
const char* const kMe = "tolvane-paper";
// A request file is a few lines; anything this large is the wrong file.
// How long the office may take to end once asked before it is killed.
constexpr int kOfficeExitMs = 10000;

// The command line once read. Fields of an action that was not chosen keep their defaults, because
// parse refuses options that belong to another action.
struct Command {
    QString action; // list, render, draw
    QString dir;
    bool help = false;
    // render
    QString paper;
    // Default 1. versionsGiven tells an unset --versions apart from "--versions 1", so writeSheets
    // can ask for every kept version (0) when none was given.
    int versions = 1;
    bool versionsGiven = false;
    QList<docs::FileFormat> formats;
    bool answers = false;
    bool key = false;
    QString stem;
    bool force = false;
    // Both fields come from --no-choice-shuffle. render passes shuffleChoices on as it is, while
    // sheets uses noChoiceShuffle only to turn shuffling off, and otherwise leaves the sheets
    // request's own setting alone.
    bool shuffleChoices = true;
    bool noChoiceShuffle = false;
    QString output;
    // draw
    QString request;
    bool save = false;
    bool allowShort = false;
    QString creator;
    // sheets
    int copies = 0;
    QString students;
    // parse accepts only "a4" or "letter" here.
    QString size = QStringLiteral("a4");
    int idDigits = sheets::kDefaultIdDigits;
    QString layout;
    bool scoreBoxes = false;
    bool halves = false;
};

// A whole number option within bounds; a Usage failure naming them.
int numberOption(const CommandLine& line, const QString& name, int lowest, int highest) {
    const QString value = line.value(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < lowest || n > highest)
        throw Failure(QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\".")
                          .arg(name)
                          .arg(lowest)
                          .arg(highest)
                          .arg(value),
                      Problem::Kind::Usage);
    return n;
}

// Works in stages: reading, then the action and paper, then option values, then an early return
// for --help, then refusing options that belong to other actions, and last what each action
// requires. The --help return comes after the value checks, so "--help --copies 0" still fails.
Command parse(const QStringList& arguments) {
    // Each entry holds the option's names, its value placeholder if it takes one, and for format
    // alone a third field, true. Format's values are read through values(), so it may be given
    // more than once.
    CommandLine line({{{"help", "h"}},
                      {{"dir"}, "DIR"},
                      {{"versions"}, "N"},
                      {{"format"}, "F", true},
                      {{"answers"}},
                      {{"key"}},
                      {{"force"}},
                      {{"no-choice-shuffle"}},
                      {{"stem"}, "STEM"},
                      {{"output", "o"}, "FOLDER"},
                      {{"request"}, "FILE"},
                      {{"creator"}, "NAME"},
                      {{"save"}},
                      {{"allow-short"}},
                      {{"copies"}, "K"},
                      {{"students"}, "FILE"},
                      {{"size"}, "SIZE"},
                      {{"id-digits"}, "D"},
                      {{"layout"}, "FILE"},
                      {{"score-boxes"}},
                      {{"halves"}}});
    // A command line the reader cannot take becomes a Usage failure, which runPaper turns into
    // status 2.
    if (const std::optional<CommandLineError> error = line.read(arguments))
        throw Failure(error->message(), Problem::Kind::Usage);
    Command c;
    QStringList positional = line.positional();
    if (!positional.isEmpty()) {
        // Only four actions are accepted here. mark and the commands that runResultCommand takes
        // are dispatched in runPaper before parse is reached.
        c.action = positional.takeFirst();
        if (c.action != QLatin1String("list") && c.action != QLatin1String("render") &&
            c.action != QLatin1String("draw") && c.action != QLatin1String("sheets"))
            throw Failure(
                QStringLiteral("Unknown command \"%1\": use list, render, draw, sheets, mark, "
                               "stats, marks, difficulty or annotate.")
                    .arg(c.action),
                Problem::Kind::Usage);
    }
    const bool sheets = c.action == QLatin1String("sheets");
    // Only render and sheets take a second positional, the paper. Anything left over is refused;
    // for example, "list extra" fails with Unexpected argument "extra".
    if ((c.action == QLatin1String("render") || sheets) && !positional.isEmpty())
        c.paper = positional.takeFirst();
    if (!positional.isEmpty())
        throw Failure(QStringLiteral("Unexpected argument \"%1\".").arg(positional.first()),
                      Problem::Kind::Usage);
    c.help = line.isSet(QStringLiteral("help"));
    c.versionsGiven = line.isSet(QStringLiteral("versions"));
    c.dir = line.folder(QStringLiteral("dir"));
    // sheets bounds --versions with numberOption, from 1 to docs::kMaxVersions. The other actions
    // convert the value with toInt and leave the range to versionCountProblem.
    if (line.isSet(QStringLiteral("versions")) && sheets)
        c.versions = numberOption(line, QStringLiteral("versions"), 1, docs::kMaxVersions);
    else if (line.isSet(QStringLiteral("versions"))) {
        const QString value = line.value(QStringLiteral("versions"));
        bool ok = false;
        c.versions = value.toInt(&ok);
        if (!ok)
            throw Failure(
                QStringLiteral("--versions takes a number from 1 to 26, not \"%1\".").arg(value),
                Problem::Kind::Usage);
        // Text that converts to a number but lies outside what versionCountProblem allows is
        // refused with that function's own message.
        if (const std::optional<Problem> problem = docs::versionCountProblem(c.versions))
            throw Failure(problem->message, Problem::Kind::Usage);
    }
    // Repeated or a list: "--format pdf --format docx" or "--format pdf,docx".
    for (const QString& given : line.values(QStringLiteral("format")))
        for (const QString& name : given.split(QLatin1Char(','))) {
            // Each name is trimmed, so "pdf, docx" works. A format given twice is kept once, so
            // "--format pdf,pdf" writes one PDF.
            const std::optional<docs::FileFormat> format = docs::formatOfName(name.trimmed());
            if (!format)
                throw Failure(QStringLiteral("--format is pdf, odt or docx, not \"%1\".").arg(name),
                              Problem::Kind::Usage);
            if (!c.formats.contains(*format))
                c.formats << *format;
        }
    c.answers = line.isSet(QStringLiteral("answers"));
    c.key = line.isSet(QStringLiteral("key"));
    c.force = line.isSet(QStringLiteral("force"));
    c.shuffleChoices = !line.isSet(QStringLiteral("no-choice-shuffle"));
    c.noChoiceShuffle = line.isSet(QStringLiteral("no-choice-shuffle"));
    c.stem = line.value(QStringLiteral("stem"));
    c.output = line.value(QStringLiteral("output"));
    c.request = line.value(QStringLiteral("request"));
    c.creator = line.value(QStringLiteral("creator"));
    c.save = line.isSet(QStringLiteral("save"));
    c.allowShort = line.isSet(QStringLiteral("allow-short"));
    if (line.isSet(QStringLiteral("copies")))
        c.copies = numberOption(line, QStringLiteral("copies"), 1, sheets::kMaxCopies);
    c.students = line.value(QStringLiteral("students"));
    if (line.isSet(QStringLiteral("size"))) {
        c.size = line.value(QStringLiteral("size"));
        if (c.size != QLatin1String("a4") && c.size != QLatin1String("letter"))
            throw Failure(QStringLiteral("--size is a4 or letter, not \"%1\".").arg(c.size),
                          Problem::Kind::Usage);
    }
    if (line.isSet(QStringLiteral("id-digits")))
        c.idDigits = numberOption(line, QStringLiteral("id-digits"), sheets::kMinIdDigits,
                                  sheets::kMaxIdDigits);
    c.layout = line.value(QStringLiteral("layout"));
    c.scoreBoxes = line.isSet(QStringLiteral("score-boxes"));
    c.halves = line.isSet(QStringLiteral("halves"));
    // --help on its own, with no action, returns here before an action is required.
    if (c.help)
        return c;
    if (c.action.isEmpty())
        throw Failure(QStringLiteral("Say list, render, draw or sheets."), Problem::Kind::Usage);
    // The first option of another command, as it was given.
    const auto refuseOptions = [&](const QStringList& names, const char* belongs) {
        if (const QString given = line.firstGiven(names); !given.isEmpty())
            throw Failure(QStringLiteral("%1 belongs to %2.").arg(given, QLatin1String(belongs)),
                          Problem::Kind::Usage);
    };
    // versions, force, stem, output and no-choice-shuffle are shared by render and sheets, so they
    // are refused only for list and draw.
    if (c.action != QLatin1String("render") && !sheets)
        refuseOptions({QStringLiteral("versions"), QStringLiteral("force"), QStringLiteral("stem"),
                       QStringLiteral("output"), QStringLiteral("no-choice-shuffle")},
                      "render and sheets");
    if (c.action != QLatin1String("render"))
        refuseOptions({QStringLiteral("format"), QStringLiteral("answers"), QStringLiteral("key")},
                      "render");
    if (!sheets)
        refuseOptions({QStringLiteral("copies"), QStringLiteral("students"), QStringLiteral("size"),
                       QStringLiteral("id-digits"), QStringLiteral("layout"),
                       QStringLiteral("score-boxes"), QStringLiteral("halves")},
                      "sheets");
    if (c.action != QLatin1String("draw"))
        refuseOptions({QStringLiteral("request"), QStringLiteral("creator"), QStringLiteral("save"),
                       QStringLiteral("allow-short")},
                      "draw");
    // render needs a paper and -o. It writes PDF only when no --format was given.
    if (c.action == QLatin1String("render")) {
        if (c.paper.isEmpty())
            throw Failure(QStringLiteral("Name the paper to render (its identifier, as "
                                         "\"tolvane-paper list\" prints it)."),
                          Problem::Kind::Usage);
        if (c.output.isEmpty())
            throw Failure(QStringLiteral("render needs -o FOLDER."), Problem::Kind::Usage);
        if (c.formats.isEmpty())
            c.formats << docs::FileFormat::Pdf;
    } else if (sheets) {
        if (c.paper.isEmpty())
            throw Failure(QStringLiteral("Name the paper to print answer sheets for (its "
                                         "identifier, as \"tolvane-paper list\" prints it)."),
                          Problem::Kind::Usage);
        if (c.output.isEmpty())
            throw Failure(QStringLiteral("sheets needs -o FOLDER."), Problem::Kind::Usage);
        // --halves only has a meaning with score boxes. --copies and --students exclude each other
        // because a class list fixes the number of sheets.
        if (c.halves && !c.scoreBoxes)
            throw Failure(QStringLiteral("--halves belongs to --score-boxes."),
                          Problem::Kind::Usage);
        if (line.isSet(QStringLiteral("copies")) && line.isSet(QStringLiteral("students")))
            throw Failure(QStringLiteral("--copies and --students do not go together: a class "
                                         "list prints one sheet per student."),
                          Problem::Kind::Usage);
    } else if (c.action == QLatin1String("draw")) {
        if (c.request.isEmpty())
            throw Failure(QStringLiteral("draw needs --request FILE."), Problem::Kind::Usage);
        // The creator is stored only with a saved paper, so --creator without --save is refused.
        if (line.isSet(QStringLiteral("creator")) && !c.save)
            throw Failure(QStringLiteral("--creator belongs to --save."), Problem::Kind::Usage);
    }
    return c;
}

// A headless office of this run only: its own pipe, its own profile (the
// kept one when no other run holds it), ended when the run ends.
class PrivateOffice {
public:
    // The pipe name carries this process's id, so two runs at once never share a pipe. The profile
    // is settings.profileDir when that is set. Otherwise it is the kept profile in the cache
    // folder, used only while this object holds its lock, and failing that a temporary folder.
    explicit PrivateOffice(const PaperToolOffice& settings) {
        docs::OfficeOptions options;
        options.pipeName =
            QStringLiteral("tolvane_paper_%1").arg(QCoreApplication::applicationPid());
        options.headless = true;
        options.program = settings.program;
        options.startTimeoutMs = settings.startTimeoutMs;
        QString profile = settings.profileDir;
        if (profile.isEmpty()) {
            const QString cache =
                QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
            if (!cache.isEmpty() && QDir().mkpath(cache + QStringLiteral("/tolvane"))) {
                const QString kept = cache + QStringLiteral("/tolvane/paper-office-profile");
                auto lock = std::make_unique<QLockFile>(kept + QStringLiteral(".lock"));
                // With a stale time of 0, a held lock is not taken over because of its age, so a
                // long render keeps the profile. tryLock(0) returns at once instead of waiting for
                // the other run.
                lock->setStaleLockTime(0);
                // A second run at the same time takes a profile of its own.
                if (lock->tryLock(0)) {
                    // The lock stays held in m_lock until this object is destroyed, which keeps
                    // other runs out of the profile for the whole render.
                    m_lock = std::move(lock);
                    profile = kept;
                }
            }
        }
        if (profile.isEmpty()) {
            // The temporary profile is removed when m_temporary is destroyed. That happens after
            // the destructor body has already stopped the office.
            m_temporary = std::make_unique<QTemporaryDir>();
            if (!m_temporary->isValid())
                throw Failure(QStringLiteral("Cannot make a temporary folder for the office."));
            profile = m_temporary->path();
        }
        options.profileDir = profile;
        m_options = options;
        m_word = std::make_unique<docs::LibreOfficeApplication>(options);
        // A throwing constructor never runs the destructor, so stop() must be called here before
        // the failure is thrown again, or the office would be left running.
        try {
            m_word->connect();
        } catch (const Failure& e) {
            stop();
            throw Failure(QStringLiteral("The word processor could not be started: %1")
                              .arg(sentence(e.text())));
        }
        try {
            // A failure to record the office version is ignored, and rendering goes on.
            m_word->recordVersionSeen();
        } catch (const Failure&) {
        }
    }
    ~PrivateOffice() { stop(); }

    docs::LibreOfficeApplication& word() { return *m_word; }

private:
    // noexcept because it runs in the destructor. It resets m_word at the end, so a second call
    // returns at once. The process handle is taken before disconnecting. After the office is asked
    // to terminate, the process gets kOfficeExitMs to exit; it is killed if it has not, and killed
    // again if members of its process group are still alive.
    void stop() noexcept {
        if (!m_word)
            return;
        std::shared_ptr<docs::OfficeProcess> process = m_word->startedOffice();
        try {
            m_word->disconnect();
            docs::LibreOfficeApplication::terminateOffice(m_options);
        } catch (...) {
        }
        if (process) {
            if (!process->waitForExit(kOfficeExitMs))
                process->kill();
            if (!process->livingGroupMembers().isEmpty())
                process->kill();
        }
        m_word.reset();
    }

    // Kept from construction because terminateOffice needs the same options the office was started
    // with.
    docs::OfficeOptions m_options;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<docs::LibreOfficeApplication> m_word;
};

// Writes one tab-separated line per paper. papers() gives papers without questions, so each one is
// fetched again; a paper that cannot be fetched shows 0 questions and a mark of 0. For example,
// marks 2, 2 and 5 give "…\t3\t9".
int listPapers(db::Store& store, QTextStream& out) {
    for (const db::Paper& listed : store.papers()) {
        // The list holds no questions; the paper itself has them.
        const std::optional<db::Paper> paper = store.paper(listed.identifier);
        const QList<db::PaperQuestion> questions =
            paper ? paper->questions : QList<db::PaperQuestion>();
        qint64 marks = 0;
        for (const db::PaperQuestion& q : questions)
            marks += q.mark;
        out << listed.identifier << '\t' << listed.creator << '\t' << listed.difficulty << '\t'
            << questions.size() << '\t' << marks << '\n';
    }
    return 0;
}

// Builds the files request from the Command. It runs the request check and the saved-questions
// check before anything starts the office, so a refused request never pays for an office start.
int renderPaper(const Command& c, db::Connection& bank, db::Documents& documents, QTextStream& out,
                QTextStream& err, const PaperToolOffice& office) {
    docs::PaperFilesRequest request;
    request.paperId = c.paper;
    request.versions = c.versions;
    request.shuffleChoices = c.shuffleChoices;
    request.formats = c.formats;
    request.answers = c.answers;
    request.key = c.key;
    request.folder = c.output;
    request.stem = c.stem;
    request.overwrite = c.force;
    // Everything that can be refused is refused before the office starts.
    if (Done checked = docs::checkFilesRequest(request); !checked)
        throw Failure(checked.problem());
    if (const auto saved = docs::savedQuestions(bank, c.paper); !saved)
        throw Failure(saved.problem());
    const QString docDir = documents.folder();
    // The office starts here and is ended by PrivateOffice's destructor, whether writePaperFiles
    // returns or throws.
    PrivateOffice word(office);
    NullProgress progress;
    const Outcome<docs::WrittenFiles> wrote =
        docs::writePaperFiles(word.word(), progress, bank, request, docDir);
    if (!wrote)
        throw Failure(wrote.problem());
    const docs::WrittenFiles& files = wrote.value();
    // Prints each written path on out. Notation problems go to err as warnings, and the status
    // stays 0.
    for (const QString& path : files.paths)
        out << path << '\n';
    // The files are whole and stand as written, marks and all: a warning,
    // not a failure.
    for (const QStringList& problems : files.notationProblems)
        err << kMe << ": " << docs::notationProblemsText(problems) << '\n';
    return 0;
}

// Copies the Command into a sheets request and prints the path of the one PDF written.
int writeSheets(const Command& c, db::Connection& bank, QTextStream& out) {
    sheets::SheetsRequest request;
    request.paper = c.paper;
    // Without --versions: every version the paper keeps.
    request.versions = c.versionsGiven ? c.versions : 0;
    request.copies = c.copies;
    request.students = c.students;
    request.size = c.size;
    request.idDigits = c.idDigits;
    request.folder = c.output;
    request.stem = c.stem;
    request.overwrite = c.force;
    request.layoutFile = c.layout;
    request.scoreBoxes = c.scoreBoxes;
    request.halfMarks = c.halves;
    if (c.noChoiceShuffle)
        request.shuffleChoices = false;
    const Outcome<sheets::WrittenSheets> written = sheets::writeAnswerSheets(bank, request);
    if (!written)
        throw Failure(written.problem());
    out << written.value().pdf << '\n';
    return 0;
}

// A question's text on one line of a terminal, its control characters by
// name.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return terminalSafe(text.simplified());
}

// Reads the request file with a size limit, parses it, turns its chapter codes into sections, and
// draws paper A and possibly paper B into test and testB. It prints a line for each filled
// question. Only with --save does it store the papers, and it prints the identifiers the store
// returns.
int drawPaper(const Command& c, db::Connection& bank, db::Store& store, QTextStream& out,
              QTextStream& err) {
    const Outcome<QByteArray> bytes = readBounded(c.request, filelimit::kRequest,
                                                  QStringLiteral("no request file is that large"));
    if (!bytes)
        throw Failure(bytes.message());
    const Outcome<autogen::DrawRequest> read =
        autogen::parseRequestFile(QString::fromUtf8(bytes.value()));
    // The request file's path is put before the parse message, so the user sees which file was
    // refused.
    if (!read)
        throw Failure(QStringLiteral("%1: %2").arg(c.request, read.message()));
    const autogen::DrawRequest& request = read.value();
    // Each role, the section lookup, the range, the draw and the save, gets a Query of its own on
    // the same connection.
    db::Query table(&bank);
    const Outcome<QStringList> chosen = autogen::sectionsForCodes(table, request.chapters);
    if (!chosen)
        throw Failure(chosen.problem());
    const QStringList& sections = chosen.value();
    db::Query range(&bank);
    db::Query draw(&bank);
    autogen::ClockRandom random;
    NullProgress progress;
    GeneratedTestList test, testB;
    const autogen::DrawOutcome outcome = autogen::drawPapers(
        request.request, sections, range, draw, random, progress, test, request.options, testB);
    // When nothing was generated, every notice is printed, whatever its kind, before the run
    // fails.
    if (!outcome.generated) {
        for (const autogen::DrawNotice& n : outcome.notices)
            err << kMe << ": " << n.text << '\n';
        throw Failure(QStringLiteral("Nothing was drawn."));
    }
    // The shortfall and the reuse of recent questions, as the page tells them.
    for (const autogen::DrawNotice& n : outcome.notices)
        if (n.kind == autogen::DrawNotice::Kind::Plain)
            err << kMe << ": " << n.text << '\n';
    // The shortfall check comes after the notices are printed and before anything is listed or
    // saved. Without --allow-short, a short draw therefore saves nothing.
    if (outcome.fellShort() && !c.allowShort)
        throw Failure(QStringLiteral("The bank cannot fill the request; nothing was saved. "
                                     "--allow-short takes what there is."));

    // Lists paper A's rows first, then paper B's. Entries that are not filled are skipped.
    for (const auto& [label, drawn] :
         {std::pair<const char*, const GeneratedTestList*>{"A", &test}, {"B", &testB}}) {
        for (const GeneratedEntry& e : *drawn) {
            if (!e.isFilled())
                continue;
            // The type's position picks both the label printed and the request row whose mark is
            // printed. The mark is the request's mark per question of that type, not one read from
            // the bank.
            const int row = db::questionTypePosition(e.TypeID);
            // A question the store cannot find still gets a row, with an empty text column.
            const std::optional<db::Question> question = store.question(e.TypeID, e.BH);
            out << label << '\t' << db::kQuestionTypes[size_t(row)].label << '\t' << e.BH << '\t'
                << request.request.rows[size_t(row)].mark << '\t'
                << (question ? oneLine(question->text) : QString()) << '\n';
        }
    }
    if (!c.save)
        return 0;
    QString creator = c.creator;
    if (creator.isEmpty())
        creator = qEnvironmentVariable("USER", QStringLiteral("tolvane-paper"));
    db::Query saving(&bank);
    const autogen::PapersToSave toSave =
        autogen::papersOfDraw(saving, creator, test, testB, request.request);
    // papersOfDraw reports a problem as non-empty text, and that stops the run before anything is
    // stored.
    if (!toSave.problem.isEmpty())
        throw Failure(toSave.problem);
    const Outcome<QStringList> saved = store.savePapers(toSave.papers);
    if (!saved)
        throw Failure(QStringLiteral("The paper could not be saved (the bank is not writable); "
                                     "nothing was saved."));
    // Another paper saved in the same second moves this one to the next
    // free one: the identifier printed is the one stored.
    for (const QString& identifier : saved.value())
        out << "Saved: " << identifier << '\n';
    return 0;
}

} // namespace

// Looks at the raw arguments, before Qt starts. Any argument equal to "sheets" or "annotate", in
// any position, counts.
bool paperNeedsFonts(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "sheets") == 0 || qstrcmp(argv[i], "annotate") == 0)
            return true;
    return false;
}

// The help text shown for --help, both by this program and by mark. It is passed through
// withResultCommands before it is returned.
QString paperUsage() {
    return withResultCommands(QStringLiteral(
        "Usage: tolvane-paper list [--dir DIR]\n"
        "       tolvane-paper render [--dir DIR] PAPER [--versions N] [--format pdf|odt|docx]\n"
        "                            [--answers] [--key] [--no-choice-shuffle] [--stem STEM]\n"
        "                            [--force] -o FOLDER\n"
        "       tolvane-paper draw [--dir DIR] --request FILE [--save] [--creator NAME]\n"
        "                          [--allow-short]\n"
        "       tolvane-paper sheets [--dir DIR] PAPER [--versions N] [--copies K |\n"
        "                            --students FILE] [--size a4|letter] [--id-digits D]\n"
        "                            [--layout FILE] [--score-boxes [--halves]]\n"
        "                            [--no-choice-shuffle] [--stem STEM] [--force] -o FOLDER\n"
        "       tolvane-paper mark [--dir DIR] PAPER SCAN... [--students FILE]\n"
        "                          [--scoring exact|partial] [--replace]\n"
        "                          [--responses FILE] [--marks FILE]\n"
        "       tolvane-paper mark [--dir DIR] PAPER [SCAN...] --scoring exact|partial\n"
        "                          --rescore\n"
        "\n"
        "list    prints one line per saved paper: identifier, creator, difficulty,\n"
        "        number of questions and total mark, separated by tabs.\n"
        "render  writes the saved paper PAPER (its identifier, as list prints it) as\n"
        "        files in FOLDER and prints each path written. It starts a private\n"
        "        headless office of its own and ends it; no display is needed.\n"
        "draw    draws a paper as the Auto Generation page does, from the request\n"
        "        file FILE, and prints the questions drawn: paper (A or B), type,\n"
        "        number, mark and text, separated by tabs.\n"
        "sheets  writes answer sheets for the saved paper PAPER as STEM-sheets.pdf in\n"
        "        FOLDER and prints its path: one sheet (one or more pages) per copy,\n"
        "        a row of lettered boxes per multiple-choice question as that copy's\n"
        "        version numbers it, a student ID grid, a Name line and a code on\n"
        "        every page. The position of every box is stored in the bank, so\n"
        "        that the scans of the sheets can be read with the bank alone.\n"
        "\n"
        "  --dir DIR            the folder that holds DB/TiKu.mdb and Doc/ (default: the\n"
        "                       folder Zenlo keeps them in)\n"
        "  --versions N         render: N versions, A to Z (1 to 26; default 1). Version\n"
        "                       A is the saved order; B onwards shuffle the questions of\n"
        "                       each section and the choices of multiple choice, and are\n"
        "                       kept with the paper, so they print the same every time.\n"
        "                       sheets: sheets for versions A to the N-th (default: every\n"
        "                       version kept with the paper, or A alone)\n"
        "  --format F           render: pdf (default), odt or docx; may be repeated or\n"
        "                       given as a list (pdf,docx)\n"
        "  --answers            render: also each version's answers\n"
        "  --key                render: also the key: every version's answers in a table\n"
        "  --no-choice-shuffle  render, sheets: versions keep the stored order of choices\n"
        "                       (sheets without it: as the versions kept with the paper)\n"
        "  --stem STEM          render, sheets: the start of the file names (default:\n"
        "                       the paper's identifier, characters no file name takes\n"
        "                       as -)\n"
        "  --force              render, sheets: replace files that exist (refused\n"
        "                       otherwise)\n"
        "  -o FOLDER            render, sheets: the folder to write into (it must exist)\n"
        "  --copies K           sheets: K copies taking the versions in turn (copy 1 A,\n"
        "                       copy 2 B ...; default: one of each version)\n"
        "  --students FILE      sheets: a class list, CSV lines id,name or\n"
        "                       id,name,version: one sheet per student, the name printed\n"
        "                       and the ID marked; a student without a version takes\n"
        "                       them in turn\n"
        "  --size a4|letter     sheets: the paper size (default a4)\n"
        "  --id-digits D        sheets: the digits of the student ID grid (1 to 12;\n"
        "                       default 8)\n"
        "  --layout FILE        sheets: also write the position of every box as JSON\n"
        "  --score-boxes        sheets: a row of score boxes per written question (fill-in-\n"
        "                       blank and types 3-6), 0 up to its mark, for the marker to\n"
        "                       tick; mark reads the one ticked as the question's mark\n"
        "  --halves             sheets: score boxes in half marks (0, 0.5, 1 ...)\n"
        "  --request FILE       draw: the request file (below)\n"
        "  --save               draw: save the paper (and paper B) and print its identifier\n"
        "  --creator NAME       draw: the creator saved with it (default: the login name)\n"
        "  --allow-short        draw: take what the bank has when it cannot fill the\n"
        "                       request (refused otherwise, and nothing is saved)\n"
        "  -h, --help           show this text\n"
        "\n"
        "Files: STEM.EXT and STEM-answers.EXT with one version; STEM-A.EXT,\n"
        "STEM-A-answers.EXT, STEM-B.EXT ... with several; STEM-key.EXT; STEM-sheets.pdf.\n"
        "Each is written under a temporary name and renamed when complete; a failure\n"
        "removes the files of the run. Answer sheets are stored in the bank only when\n"
        "their files are written, and their files are written only when they are stored.\n"
        "\n"
        "The request file:\n"
        "  [multiple-choice]     also [fill-in-blank], [type-3], [type-4], [type-5],\n"
        "  easy = 3              [type-6], [matching]: the counts per difficulty and\n"
        "  medium = 4            the mark of one question; a type left out asks for\n"
        "  hard = 3              nothing\n"
        "  mark = 2\n"
        "  [paper]\n"
        "  total = 20            the total mark: the marks must add up to it\n"
        "  chapters = 1, 2.1     chapter and section codes to draw from (default: all)\n"
        "  recent = 2            leave out the questions of the last 2 saved papers\n"
        "  paper-b = yes         also draw paper B ...\n"
        "  overlap = 30          ... sharing at most 30 % of paper A's questions\n"
        "  skip-flagged = yes    leave out questions their latest marks flag negative or key?\n"
        "\n"
        "mark    reads the scans SCAN... (a scanner's PDF files, TIFF, PNG or JPEG\n"
        "        files, or folders of them) of the answer sheets printed for PAPER,\n"
        "        marks every copy through its version's key and stores the results\n"
        "        in the bank. It prints a line per page not read and per page read\n"
        "        twice or before, then a summary: pages read, copies and the rule\n"
        "        that marked them, boxes and boxes left uncertain. A page read before\n"
        "        is kept unless --replace.\n"
        "  --students FILE      mark: the class list (CSV id,name[,version]) naming\n"
        "                       the students of sheets printed without one\n"
        "  --scoring RULE       mark: exact (a question earns its mark when exactly\n"
        "                       its correct boxes are marked) or partial (a question\n"
        "                       of k answers gives mark/k per correct box marked,\n"
        "                       less mark/k per wrong one, never below 0). The rule\n"
        "                       is kept with the paper and marks its later batches\n"
        "                       and reviews; without --scoring, the kept rule (exact\n"
        "                       for a paper not marked yet). Another rule than the\n"
        "                       kept one is refused unless --rescore\n"
        "  --rescore            mark: mark every copy read so far again by --scoring,\n"
        "                       which becomes the paper's rule (no scan needed)\n"
        "  --replace            mark: read again pages read before (a new scan)\n"
        "  --responses FILE     mark: write every copy's answers as CSV\n"
        "  --marks FILE         mark: write every copy's marks as CSV\n"
        "mark exits 0 when every page was read and no box is uncertain, 1 otherwise\n"
        "(what was read is stored), 2 for a command line it cannot use.\n"
        "\n"
        "Exit status: 0 done, 1 failed (a message says why; no file is left half\n"
        "written and nothing is saved), 2 a command line that cannot be used.\n"));
}

// The order of checks matters: mark first, then the result commands, then parse. Only the four
// actions that parse accepts reach the bank.
int runPaper(const QStringList& arguments, QTextStream& out, QTextStream& err,
             const PaperToolOffice& office) {
    // mark has a parser of its own; its help is this program's.
    if (sheets::isMarkCommand(arguments)) {
        // mark's own --help or -h prints this program's usage instead of running mark.
        if (!arguments.contains(QLatin1String("--help")) &&
            !arguments.contains(QLatin1String("-h")))
            return sheets::runMarkCommand(arguments, out, err);
        out << paperUsage();
        out.flush();
        return 0;
    }
    // The commands about marked copies read their own options.
    if (const int status = runResultCommand(arguments, out, err); status >= 0)
        return status;
    Command c;
    try {
        c = parse(arguments);
    } catch (const Failure& e) {
        // A command line that cannot be used gives a message, a hint to use --help, and status 2.
        // Nothing has been opened at that point.
        err << kMe << ": " << e.what() << "\nTry \"" << kMe << " --help\".\n";
        err.flush();
        return 2;
    }
    if (c.help) {
        out << paperUsage();
        out.flush();
        return 0;
    }
    // A --dir that names no folder also ends with status 2, and it is checked before the bank is
    // opened.
    if (!c.dir.isEmpty() && !QFileInfo(c.dir).isDir()) {
        err << kMe << ": The folder \"" << c.dir << "\" does not exist.\n";
        err.flush();
        return 2;
    }
    // With no --dir given, AppPaths decides the data folder. Otherwise the given folder is used.
    const QString dataDir = AppPaths::dataDirOrGiven(c.dir);
    int status = 0;
    try {
        db::Connection bank;
        db::openFolderBank(bank, dataDir);
        const std::unique_ptr<db::Store> store = db::Store::of(bank);
        if (c.action == QLatin1String("list"))
            status = listPapers(*store, out);
        else if (c.action == QLatin1String("render")) {
            // Only render needs the document folder, so the Documents object is made only for it.
            db::Documents documents(bank, AppPaths::docDirIn(dataDir));
            status = renderPaper(c, bank, documents, out, err, office);
        } else if (c.action == QLatin1String("sheets"))
            status = writeSheets(c, bank, out);
        else
            status = drawPaper(c, bank, *store, out, err);
    } catch (const std::exception& e) {
        // out is flushed first, so the lines printed before the failure appear before its message.
        out.flush();
        err << kMe << ": " << sentence(e.what()) << '\n';
        err.flush();
        return 1;
    } catch (...) {
        // Whatever it was, the office of the run has been ended on the way
        // out, and the run has failed.
        out.flush();
        err << kMe << ": An unexpected error ended the run.\n";
        err.flush();
        return 1;
    }
    out.flush();
    err.flush();
    return status;
}

} // namespace tolvane::tools

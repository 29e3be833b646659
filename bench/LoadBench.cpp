// A department's bank under load: many lecturers at once, each on a
// connection of their own, drawing papers, saving them and editing
// questions, some of them the same questions. It reports how many papers
// were saved per second and how long a draw, a save and an edit took, then
// reads the bank back to check that every save a lecturer was told of is
// there whole and once, that no edit was lost, and that nothing failed but
// the stale edits it provoked.
//
//   bench_load [--seconds N] [--clients N] [--questions N] [--recent N]
//              [--file] [--keep]
//
// A server bank is made in a database of its own on the server of
// TOLVANE_TEST_PG_URI (scripts/pg-test-server.sh), dropped at the end unless
// --keep; without that variable the run is skipped. --file runs the same load
// on a bank file instead, for comparison.
#include "autogen/Drawing.h"
#include "autogen/DrawnPaper.h"
#include "core/Progress.h"
#include "db/Query.h"
#include "db/QuestionTypes.h"
#include "db/Schema.h"
#include "papers/PaperSave.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace tolvane;

namespace {

// The run's settings: defaults here, overridden by main from the command line.
struct Options {
    int seconds = 30;
    int clients = 16;
    int questionsPerType = 700;
    int recentPapers = 0;
    bool file = false;
    bool keep = false;
    // Each save is given a second of its own instead of the clock's.
    bool spreadIdentifiers = false;
};

// 10 chapters × 5 sections give the 50 sections that questions are spread over.
constexpr int kChapters = 10;
constexpr int kSectionsPerChapter = 5;
// Questions of the multiple-choice table that every second client edits, so
// that their edits meet and some are refused as stale.
constexpr int kSharedQuestions = 4;
// Questions each of the other clients edits alone: none of their edits may
// ever be refused.
constexpr int kOwnQuestions = 8;

// Printed by --help; the exit statuses it lists are those main returns.
const char kUsage[] =
    "Usage: bench_load [--seconds N] [--clients N] [--questions N] [--recent N] [--file] "
    "[--keep]\n"
    "                  [--spread-identifiers]\n"
    "\n"
    "Runs N clients at once (default 16), each on its own connection to one bank, for N\n"
    "seconds (default 30): each draws a paper of 40 questions, saves it and edits a\n"
    "multiple-choice question. Every second client edits the same few questions, so some of\n"
    "their edits are refused as stale. Then it checks the bank: every paper a client saved is\n"
    "there once with all its questions, every edit that was not refused is kept.\n"
    "\n"
    "  --seconds N    how long the clients run (default 30)\n"
    "  --clients N    how many clients (default 16)\n"
    "  --questions N  questions of each of the six types in the bank (default 700)\n"
    "  --recent N     each draw leaves out the questions of the last N papers (default 0)\n"
    "  --file         a bank file in a temporary folder instead of a server bank\n"
    "  --keep         keep the server's database (its URI is printed)\n"
    "  --spread-identifiers\n"
    "                 save each paper as if at a second of its own, so that no two saves\n"
    "                 ask for the same identifier (a paper's identifier is the second it\n"
    "                 was saved in)\n"
    "\n"
    "The server bank is made on the server of TOLVANE_TEST_PG_URI\n"
    "(scripts/pg-test-server.sh start DIR prints it); without it the run is skipped.\n"
    "Exit status: 0 when every check passed, 1 when one failed, 2 for a bad command line.\n";

// Where the bank is, and how a client opens it.
struct BankPlace {
    // An empty uri means the bank is the file at path.
    QString uri;  // a server bank
    QString path; // a bank file

    // Each client and the final check open their own connection through this, so all of them reach
    // the same bank.
    void open(db::Connection& connection) const {
        if (uri.isEmpty())
            connection.open(path);
        else
            connection.openServer(uri);
    }
};

// Zero-based indices become the one-based code: (0, 4) gives "1.5".
QString sectionCode(int chapter, int section) {
    return QStringLiteral("%1.%2").arg(chapter + 1).arg(section + 1);
}

// The number is padded to at least two digits: 3 gives "lecturer03", 123 gives "lecturer123".
QString clientName(int index) {
    return QStringLiteral("lecturer%1").arg(index, 2, 10, QLatin1Char('0'));
}

// The clients' users, chapters with their sections, and questions of every
// type spread over the sections and the three difficulties.
void fillBank(db::Connection& connection, int perType, int clients) {
    // Schema and required rows come first; everything after them is inserted inside one
    // transaction, committed at the end.
    db::createBank(connection);
    db::insertRequiredRows(connection);
    db::Transaction transaction(connection);
    db::Query q(&connection);
    // One user per client, with the client's name as its password; run() later sets that name as
    // the session user.
    q.setSql(QStringLiteral("INSERT INTO YH (UserName, Password, QXID) VALUES (:Name, :Pw, 0)"));
    for (int i = 0; i < clients; ++i) {
        q.bindText(QStringLiteral("Name"), clientName(i));
        q.bindText(QStringLiteral("Pw"), clientName(i));
        q.execSql();
    }
    q.setSql(QStringLiteral("INSERT INTO ZhangJie (ZJ, ZJName) VALUES (:ZJ, :Name)"));
    QStringList sections;
    for (int c = 0; c < kChapters; ++c) {
        q.bindText(QStringLiteral("ZJ"), QString::number(c + 1));
        q.bindText(QStringLiteral("Name"), QStringLiteral("Chapter %1").arg(c + 1));
        q.execSql();
        for (int s = 0; s < kSectionsPerChapter; ++s) {
            const QString code = sectionCode(c, s);
            q.bindText(QStringLiteral("ZJ"), code);
            q.bindText(QStringLiteral("Name"), QStringLiteral("Section ") + code);
            q.execSql();
            // The list holds each section's text as db::chapterItemText builds it; questions take
            // their CZ values from it.
            sections << db::chapterItemText(code, QStringLiteral("Section ") + code);
        }
    }
    // A leading space and 200 characters of padding follow each question's text.
    const QString text = QStringLiteral(" ") + QString(200, QLatin1Char('x'));
    // Multiple-choice questions get four choices and answer B, since the clients edit that table;
    // the other types get only text, section and difficulty.
    for (const db::QuestionType& type : db::kQuestionTypes) {
        q.setSql(type.typeId == 1
                     ? QStringLiteral("INSERT INTO XuanZeTi (TypeID, TM, CZ, NY, A, B, C, D, DA) "
                                      "VALUES (1, :TM, :CZ, :NY, 'one', 'two', 'three', 'four', "
                                      "'B')")
                     : QStringLiteral("INSERT INTO %1 (TypeID, TM, CZ, NY) VALUES (%2, :TM, :CZ, "
                                      ":NY)")
                           .arg(QLatin1String(type.table))
                           .arg(type.typeId));
        for (int i = 0; i < perType; ++i) {
            // Each text starts "Question i edit 0 by none;", so editCount reads 0 before any edit
            // and withEditCount finds the ';' that ends the edit part.
            q.bindText(QStringLiteral("TM"),
                       QStringLiteral("Question %1 edit 0 by none;").arg(i) + text);
            // 7 and 50 share no factor, so any 50 consecutive questions cover all 50 sections: i =
            // 8 gives 56 % 50 = 6.
            q.bindText(QStringLiteral("CZ"), sections[(i * 7) % sections.size()]);
            // Difficulty codes are taken in turn, so a type's questions are spread evenly over the
            // three difficulties.
            q.bindInt(QStringLiteral("NY"), db::kDifficultyCodes[size_t(i % 3)]);
            q.execSql();
        }
    }
    transaction.commit();
}

// A paper of 40 questions of all six types and difficulties, 100 marks.
GenerationRequest paperRequest() {
    // Rows 0 and 1 hold 4 + 4 + 2 = 10 questions at 2 marks (20 marks each); rows 2 to 5 hold 5 at
    // 3 marks (15 each). That makes 40 questions and 40 + 60 = 100 marks, matching totalMark.
    GenerationRequest request;
    request.totalMark = 100;
    for (int r = 0; r < 6; ++r) {
        request.rows[size_t(r)].counts =
            r < 2 ? std::array<int, 3>{4, 4, 2} : std::array<int, 3>{2, 2, 1};
        request.rows[size_t(r)].mark = r < 2 ? 2 : 3;
    }
    return request;
}

// An edited question's text says how many edits it has had: each edit that
// is kept counts one up from the text it read, so a lost edit shows in the
// count.
int editCount(const QString& text) {
    // " edit " is six characters long; the count runs from there to the next space. "Question 5
    // edit 3 by lecturer02;…" gives 3. A text without " edit " gives -1.
    const int at = text.indexOf(QLatin1String(" edit "));
    if (at < 0)
        return -1;
    const int end = text.indexOf(QLatin1Char(' '), at + 6);
    return text.mid(at + 6, end - at - 6).toInt();
}

// Replaces everything from " edit " up to, but not including, the ';', so the rest of the text is
// kept. Count 4 by lecturer01 turns "Question 5 edit 3 by lecturer02; x" into "Question 5 edit 4
// by lecturer01; x".
QString withEditCount(const QString& text, int count, const QString& client) {
    const int at = text.indexOf(QLatin1String(" edit "));
    const int end = text.indexOf(QLatin1Char(';'), at);
    return text.left(at) + QStringLiteral(" edit %1 by %2").arg(count).arg(client) + text.mid(end);
}

// A paper as its client was told it was stored; checkBank compares these with the rows.
struct SavedPaper {
    QString identifier;
    QString creator;
    QList<papers::PaperQuestion> questions;
};

// Owned by one client and written only by its thread; main reads it after every thread has been
// joined.
struct ClientResult {
    // A save is timed as the page's Save runs it (the papers' difficulty
    // read, then stored), and the storing alone; refused saves apart.
    std::vector<double> drawMs, saveMs, storeMs, refusedSaveMs, editMs;
    QList<SavedPaper> saved;
    // Saves refused because another paper held the identifier of the same
    // second.
    int identifierClashes = 0;
    // Counts only stale refusals on shared questions. A stale refusal on a client's own question
    // is recorded as an error instead.
    int staleEdits = 0;
    // Summed over clients by checkBank, which compares the total with each question's edit count.
    QHash<int, int> keptEdits; // question number -> edits kept
    QStringList errors;
};

// One lecturer, run on a thread of its own until the shared stop flag is set.
class Client {
public:
    // Place, options and stop are kept as references, so they must outlive the client; main's
    // locals do. The edit chooser is seeded from std::random_device, so runs differ.
    Client(int index, const BankPlace& place, const Options& options, const std::atomic<bool>& stop)
        : m_index(index), m_name(clientName(index)), m_place(place), m_options(options),
          m_stop(stop), m_random(std::random_device{}()) {}

    // Editing clients of the shared questions are the even ones.
    static bool sharesQuestions(int index) { return index % 2 == 0; }
    // Only odd clients use this: index 1 gets numbers 5 to 12, index 3 gets 13 to 20, and so on.
    // The ranges never overlap each other or the shared 1 to 4.
    static int ownQuestionsStart(int index) {
        return 1 + kSharedQuestions + (index / 2) * kOwnQuestions;
    }

    // Each client opens its own connection and sets its own session user, whose name the
    // refused-save check compares with CJLS. The sections are read once and reused for every draw.
    void run() {
        try {
            db::Connection connection;
            m_place.open(connection);
            connection.setSessionUser(m_name);
            db::Query chapters(&connection);
            chapters.setSql(QStringLiteral("SELECT * FROM ZhangJie"));
            chapters.open();
            const QStringList sections = autogen::sectionsForCodes(chapters, {}).value();
            // The four queries are reused on every pass rather than made anew.
            db::Query range(&connection), draw(&connection), save(&connection), edit(&connection);
            // The flag is checked again after the save, so no new edit starts once it is set.
            while (!m_stop.load()) {
                // A failure is counted and the lecturer goes on, as they
                // would after a message.
                try {
                    drawAndSave(sections, range, draw, save);
                    if (m_stop.load())
                        break;
                    editQuestion(edit);
                } catch (const std::exception& e) {
                    // Messages carry the client's name and fixed wording; main counts failed saves
                    // and edits by that wording.
                    m_result.errors << m_name + QStringLiteral(": ") + QString::fromUtf8(e.what());
                }
            }
        } catch (const std::exception& e) {
            // A failure outside the loop, such as opening the connection, ends this client; the
            // others go on.
            m_result.errors << QStringLiteral("%1 stopped: %2").arg(m_name, e.what());
        }
    }

    ClientResult& result() { return m_result; }

private:
    // nsecsElapsed converted to milliseconds, kept as a fraction.
    static double msSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

    // Draws a paper, then saves it as the page's Save does. Each outcome is recorded: a timing for
    // a stored save, a clash for a refused one, an error for anything else.
    void drawAndSave(const QStringList& sections, db::Query& range, db::Query& draw,
                     db::Query& save) {
        const GenerationRequest request = paperRequest();
        autogen::DrawOptions drawOptions;
        drawOptions.recentPapers = m_options.recentPapers;
        GeneratedTestList test, testB;
        NullProgress progress;
        QElapsedTimer timer;
        timer.start();
        const autogen::DrawOutcome outcome = autogen::drawPapers(
            request, sections, range, draw, m_drawRandom, progress, test, drawOptions, testB);
        m_result.drawMs.push_back(msSince(timer));
        // A failed or short draw is recorded as an error, and nothing is saved.
        if (!outcome.generated || outcome.fellShort()) {
            m_result.errors << m_name + QStringLiteral(": the draw failed: ") +
                                   (outcome.notices.isEmpty() ? QStringLiteral("(no notice)")
                                                              : outcome.notices.first().text);
            return;
        }

        // As the page's Save does: the papers with their difficulty, then
        // stored in one transaction.
        timer.restart();
        // With spreadIdentifiers each client starts 10,000,000 seconds from the others and adds
        // its save count, so no two saves share a second. With the clock, two clients saving in
        // the same second ask for the same identifier.
        const QDateTime when = m_options.spreadIdentifiers
                                   ? QDateTime(QDate(2001, 1, 1), QTime(8, 0))
                                         .addSecs(qint64(m_index) * 10000000 + m_saves)
                                   : QDateTime::currentDateTime();
        // The count goes up even if the save later fails, so the next spread save gets a new
        // second.
        ++m_saves;
        // The save query is used first for reading the difficulty, and then for storing.
        const autogen::PapersToSave toSave =
            autogen::papersOfDraw(save, m_name, test, testB, request, when);
        if (!toSave.problem.isEmpty()) {
            m_result.errors << m_name + QStringLiteral(": nothing to save: ") + toSave.problem;
            return;
        }
        QElapsedTimer store;
        store.start();
        QStringList identifiers;
        // storePapers reports the identifiers it stored under, which may differ from the one asked
        // for.
        const bool stored = papers::storePapers(save, toSave.papers, &identifiers);
        const double storeMs = msSince(store);
        const double saveMs = msSince(timer);
        // The clash check and the saved record use the first paper's identifier.
        const papers::PaperRecord& paper = toSave.papers.first();
        if (stored) {
            m_result.storeMs.push_back(storeMs);
            m_result.saveMs.push_back(saveMs);
            // Stored under the identifier the save found free.
            m_result.saved << SavedPaper{identifiers.value(0, paper.identifier), paper.creator,
                                         paper.questions};
            return;
        }
        m_result.refusedSaveMs.push_back(saveMs);
        // A refused save: the identifier taken by a paper saved in the same
        // second, or a fault.
        save.close();
        // After a refused save, the same query is reused to find who, if anyone, holds the
        // identifier.
        save.setSql(QStringLiteral("SELECT CJLS FROM SJ WHERE SJDH=:SJDH"));
        save.bindText(QStringLiteral("SJDH"), paper.identifier);
        save.open();
        const bool taken = !save.isEmpty();
        // Whether this client was already told it stored a paper under this identifier.
        const bool ours =
            std::any_of(m_result.saved.cbegin(), m_result.saved.cend(),
                        [&](const SavedPaper& p) { return p.identifier == paper.identifier; });
        // A row held by another creator, or by an earlier save of ours, is a clash. A row of ours
        // from no earlier save means the refused save was stored after all, which is an error. No
        // row at all is a plain failure.
        if (taken && (save.fieldText(QStringLiteral("CJLS")) != m_name || ours))
            ++m_result.identifierClashes;
        else if (taken)
            m_result.errors << m_name + QStringLiteral(": a save reported as failed is stored: ") +
                                   paper.identifier;
        else
            m_result.errors << m_name + QStringLiteral(": a save failed: ") + paper.identifier;
        save.close();
    }

    // Reads a multiple-choice question, takes a moment as a lecturer would,
    // and saves it with its edit count one up.
    void editQuestion(db::Query& edit) {
        // Even clients pick one of questions 1 to 4, shared with each other; odd clients pick one
        // of their own eight.
        const bool shared = sharesQuestions(m_index);
        const int number = shared ? 1 + int(m_random() % kSharedQuestions)
                                  : ownQuestionsStart(m_index) + int(m_random() % kOwnQuestions);
        // The query is closed before its SQL is replaced, because it is reused for every edit.
        edit.close();
        edit.setSql(QStringLiteral("SELECT * FROM XuanZeTi WHERE BH=:BH"));
        // Marks the result as updatable in XuanZeTi, which edit() and post() below rely on.
        edit.setUpdatable(QStringLiteral("XuanZeTi"));
        edit.bindInt(QStringLiteral("BH"), number);
        edit.open();
        // A missing row is an error: the load never deletes questions.
        if (edit.isEmpty()) {
            m_result.errors << m_name + QStringLiteral(": question %1 is gone").arg(number);
            return;
        }
        const QString text = edit.fieldText(QStringLiteral("TM"));
        const int count = editCount(text);
        // Waits 5 to 24 ms between reading and writing, so another shared client can change the
        // row in between and make this write stale.
        QThread::msleep(5 + m_random() % 20);
        QElapsedTimer timer;
        timer.start();
        try {
            // Only a post that succeeds counts as a kept edit; the new count is one up from the
            // text read above.
            edit.edit();
            edit.setFieldText(QStringLiteral("TM"), withEditCount(text, count + 1, m_name));
            edit.post();
            m_result.editMs.push_back(msSince(timer));
            ++m_result.keptEdits[number];
        } catch (const db::DbError& e) {
            // The edit is cancelled so the query can be used for the next edit.
            edit.cancel();
            m_result.editMs.push_back(msSince(timer));
            // Only a stale refusal on a shared question is expected; any other failure, including
            // staleness on an own question, is an error.
            if (e.reason() == db::DbError::Reason::StaleRow && shared)
                ++m_result.staleEdits;
            else
                m_result.errors
                    << m_name +
                           QStringLiteral(": editing question %1: %2").arg(number).arg(e.text());
        }
    }

    // Index and name are fixed for the client's life; the name is the user its saves are stored
    // under.
    int m_index;
    QString m_name;
    const BankPlace& m_place;
    const Options& m_options;
    const std::atomic<bool>& m_stop;
    // Chooses which question to edit and how long to wait before writing.
    std::mt19937 m_random;
    // Draws use their own generator, separate from the edit chooser.
    autogen::ClockRandom m_drawRandom;
    // Counts save attempts, which give the spread identifier's second.
    qint64 m_saves = 0;
    ClientResult m_result;
};

// The value below which `share` of the values lie (nearest rank).
double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t rank = size_t(std::ceil(share * double(values.size())));
    // Share 0 would give rank 0; the clamp makes it 1, the smallest value.
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}

// Reads the first three fields of /proc/loadavg (1, 5 and 15 minutes); gives "unknown" where that
// file cannot be opened.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Count, median, 95th percentile and maximum of one kind of timing; an empty list prints zeros.
void printTimes(const char* what, const std::vector<double>& ms) {
    std::printf("%-8s %6zu   median %7.1f ms   95th percentile %7.1f ms   max %7.1f ms\n", what,
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.95),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

// Reads the bank back and compares it with what the clients were told.
// Returns the faults found.
QStringList checkBank(const BankPlace& place, const std::vector<ClientResult*>& results) {
    // Runs after every client thread has been joined, on a fresh connection, so it sees only what
    // was committed.
    QStringList faults;
    db::Connection connection;
    place.open(connection);
    db::Query q(&connection);
    q.setSql(QStringLiteral("SELECT SJDH, CJLS FROM SJ"));
    q.open();
    // Number of SJ rows per identifier: 1 for a paper stored once.
    QHash<QString, int> paperRows;
    for (; !q.eof(); q.next())
        ++paperRows[q.fieldText(QStringLiteral("SJDH"))];
    q.setSql(QStringLiteral("SELECT SJDH, TypeID, BH, FZ FROM SJT"));
    q.open();
    // Each paper's question rows as "type/number/mark" strings, so they can be compared with what
    // the client stored.
    QHash<QString, QList<QString>> questionRows;
    for (; !q.eof(); q.next())
        questionRows[q.fieldText(QStringLiteral("SJDH"))]
            << QStringLiteral("%1/%2/%3")
                   .arg(q.fieldInt(QStringLiteral("TypeID")))
                   .arg(q.fieldInt(QStringLiteral("BH")))
                   .arg(q.fieldInt(QStringLiteral("FZ")));

    int savedCount = 0;
    QHash<QString, int> counted;
    for (const ClientResult* r : results)
        for (const SavedPaper& paper : r->saved) {
            ++savedCount;
            ++counted[paper.identifier];
            // A paper with no row is lost, and its question rows are not compared.
            const int rows = paperRows.value(paper.identifier);
            if (rows == 0) {
                faults << QStringLiteral("lost: the paper %1 of %2")
                              .arg(paper.identifier, paper.creator);
                continue;
            }
            QList<QString> expected;
            for (const papers::PaperQuestion& question : paper.questions)
                expected << QStringLiteral("%1/%2/%3")
                                .arg(question.typeId)
                                .arg(question.number)
                                .arg(question.mark);
            QList<QString> stored = questionRows.value(paper.identifier);
            // Both lists are sorted, so row order does not matter but duplicate or missing rows
            // still make them differ.
            std::sort(expected.begin(), expected.end());
            std::sort(stored.begin(), stored.end());
            if (stored != expected)
                faults << QStringLiteral("the paper %1 of %2 holds %3 question rows, not its %4")
                              .arg(paper.identifier, paper.creator)
                              .arg(stored.size())
                              .arg(expected.size());
        }
    // Two saves told they stored the same identifier means one overwrote or shared the other's
    // paper.
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        if (it.value() > 1)
            faults << QStringLiteral("duplicated: %1 saves were told they stored %2")
                          .arg(it.value())
                          .arg(it.key());
    // Every SJ row must belong to a save some client was told of, and only once.
    for (auto it = paperRows.cbegin(); it != paperRows.cend(); ++it) {
        if (it.value() > 1)
            faults << QStringLiteral("duplicated: %1 rows of the paper %2")
                          .arg(it.value())
                          .arg(it.key());
        if (!counted.contains(it.key()))
            faults << QStringLiteral("stored though no client was told so: the paper %1")
                          .arg(it.key());
    }
    // Question rows whose identifier has no SJ row.
    for (auto it = questionRows.cbegin(); it != questionRows.cend(); ++it)
        if (!paperRows.contains(it.key()))
            faults << QStringLiteral("question rows of no paper: %1").arg(it.key());
    // The totals are compared only when nothing else was found, since any fault above already
    // explains a difference.
    if (paperRows.size() != savedCount && faults.isEmpty())
        faults << QStringLiteral("%1 papers stored, %2 saves counted")
                      .arg(paperRows.size())
                      .arg(savedCount);

    // Every kept edit counted one up: a question's count is the number of
    // edits kept on it.
    QHash<int, int> kept;
    // Adds up, per question, the edits every client kept.
    for (const ClientResult* r : results)
        for (auto it = r->keptEdits.cbegin(); it != r->keptEdits.cend(); ++it)
            kept[it.key()] += it.value();
    q.setSql(QStringLiteral("SELECT BH, TM FROM XuanZeTi WHERE BH <= :Last"));
    // For 16 clients the bound is ownQuestionsStart(17) + 8 = 1 + 4 + 64 + 8 = 77, beyond client
    // 15's last own number, 68. Unedited questions show 0 and have 0 kept.
    q.bindInt(QStringLiteral("Last"),
              Client::ownQuestionsStart(int(results.size()) + 1) + kOwnQuestions);
    q.open();
    for (; !q.eof(); q.next()) {
        const int number = int(q.fieldInt(QStringLiteral("BH")));
        // A lost edit leaves the count below the number of kept edits.
        const int count = editCount(q.fieldText(QStringLiteral("TM")));
        if (count != kept.value(number))
            faults << QStringLiteral("question %1 shows %2 edits; %3 were kept")
                          .arg(number)
                          .arg(count)
                          .arg(kept.value(number));
    }
    return faults;
}

// Rejects text that is not a whole number or is below low; out is changed only on success.
bool parseInt(const QString& text, int low, int& out) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low)
        return false;
    out = v;
    return true;
}

} // namespace

// Parses the options, builds the bank, runs the clients for the set time, prints timings and
// checks the bank. Exits 0 when all checks passed, 1 when any failed, 2 for a bad command line.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Consumes the next argument as the option's value and exits with status 2 when it is
        // missing, not a number or below low.
        const auto number = [&](int low, int& out) {
            if (i + 1 >= args.size() || !parseInt(args[++i], low, out)) {
                std::fprintf(stderr, "bench_load: %s needs a whole number of at least %d\n",
                             qPrintable(a), low);
                std::exit(2);
            }
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--seconds")) {
            number(1, options.seconds);
        } else if (a == QLatin1String("--clients")) {
            number(1, options.clients);
        } else if (a == QLatin1String("--questions")) {
            number(100, options.questionsPerType);
        } else if (a == QLatin1String("--recent")) {
            number(0, options.recentPapers);
        } else if (a == QLatin1String("--file")) {
            options.file = true;
        } else if (a == QLatin1String("--keep")) {
            options.keep = true;
        } else if (a == QLatin1String("--spread-identifiers")) {
            options.spreadIdentifiers = true;
        } else {
            std::fprintf(stderr, "bench_load: unknown argument %s (see --help)\n", qPrintable(a));
            return 2;
        }
    }
    // Uses the same bound as checkBank: 16 clients need 77 multiple-choice questions, so fewer per
    // type is refused with status 2.
    const int editedNeeded = Client::ownQuestionsStart(options.clients + 1) + kOwnQuestions;
    if (editedNeeded > options.questionsPerType) {
        std::fprintf(stderr, "bench_load: %d clients need at least %d questions of each type\n",
                     options.clients, editedNeeded);
        return 2;
    }

    BankPlace place;
    QTemporaryDir folder;
    QString adminUri, databaseName;
    try {
        // The bank file lives in the temporary folder, which is removed when main ends.
        if (options.file) {
            place.path = folder.path() + QStringLiteral("/TiKu.mdb");
            db::Connection connection;
            connection.create(place.path);
            fillBank(connection, options.questionsPerType, options.clients);
        } else {
            // With no server given, the run is skipped and still exits 0.
            adminUri = qEnvironmentVariable("TOLVANE_TEST_PG_URI");
            if (adminUri.isEmpty()) {
                std::printf("bench_load: skipped: no server (TOLVANE_TEST_PG_URI is not set; "
                            "scripts/pg-test-server.sh start DIR prints one)\n");
                return 0;
            }
            // The process id in the name keeps simultaneous runs on one server apart.
            databaseName =
                QStringLiteral("tolvane_load_%1").arg(QCoreApplication::applicationPid());
            db::Connection admin;
            admin.connectServer(adminUri);
            // A leftover database of the same name is dropped first, so the bank always starts
            // empty.
            admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(databaseName));
            admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(databaseName));
            // Only the URI's path is replaced with the new database's name; host, user and the
            // rest are kept.
            QUrl url(adminUri);
            url.setPath(QLatin1Char('/') + databaseName);
            place.uri = url.toString();
            db::Connection connection;
            connection.connectServer(place.uri);
            fillBank(connection, options.questionsPerType, options.clients);
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "bench_load: cannot make the bank: %s\n", e.what());
        return 1;
    }

    std::printf("bank: %s, %d questions (%d of each type) over %d sections\n",
                options.file ? "a bank file" : qPrintable(place.uri), 6 * options.questionsPerType,
                options.questionsPerType, kChapters * kSectionsPerChapter);
    std::printf("load: %d clients for %d s, papers of 40 questions%s; %d cores, load average "
                "before %s\n",
                options.clients, options.seconds,
                options.recentPapers > 0
                    ? qPrintable(QStringLiteral(" leaving out the last %1 papers' questions")
                                     .arg(options.recentPapers))
                    : "",
                QThread::idealThreadCount(), qPrintable(loadAverage()));
    std::printf("identifiers: %s\n", options.spreadIdentifiers ? "each save at a second of its own"
                                                               : "the clock's second of the save");
    std::fflush(stdout);

    // Read by every client and set only by main, once the time is up.
    std::atomic<bool> stop{false};
    // All clients are made before any thread starts, so the vector does not change while threads
    // refer to its elements.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < options.clients; ++i)
        clients.push_back(std::make_unique<Client>(i, place, options, stop));
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    for (auto& c : clients)
        threads.emplace_back([&c] { c->run(); });
    // Clients finish their current step after the flag is set, so the measured time is a little
    // longer than the requested seconds.
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    stop = true;
    for (std::thread& t : threads)
        t.join();
    // This measured time, not options.seconds, gives the papers-per-second rate.
    const double seconds = wall.nsecsElapsed() / 1e9;
    const QString loadAfter = loadAverage();

    // Results are merged only after join, so no locking is needed.
    std::vector<ClientResult*> results;
    std::vector<double> drawMs, saveMs, storeMs, refusedSaveMs, editMs;
    int saved = 0, clashes = 0, stale = 0, edits = 0;
    QStringList errors;
    for (auto& c : clients) {
        ClientResult& r = c->result();
        results.push_back(&r);
        drawMs.insert(drawMs.end(), r.drawMs.begin(), r.drawMs.end());
        saveMs.insert(saveMs.end(), r.saveMs.begin(), r.saveMs.end());
        storeMs.insert(storeMs.end(), r.storeMs.begin(), r.storeMs.end());
        refusedSaveMs.insert(refusedSaveMs.end(), r.refusedSaveMs.begin(), r.refusedSaveMs.end());
        editMs.insert(editMs.end(), r.editMs.begin(), r.editMs.end());
        saved += r.saved.size();
        clashes += r.identifierClashes;
        stale += r.staleEdits;
        // Iterating a QHash gives its values, here the kept edits per question.
        for (int n : r.keptEdits)
            edits += n;
        errors += r.errors;
    }

    std::printf("\nran %.1f s; load average after %s\n", seconds, qPrintable(loadAfter));
    std::printf("papers saved: %d (%.1f per second)\n", saved, saved / seconds);
    std::printf("times: draw a paper; save (as the page's Save: its difficulty read, then "
                "stored) and store (the storing alone) of the papers stored; refused saves\n");
    printTimes("draw", drawMs);
    printTimes("save", saveMs);
    printTimes("store", storeMs);
    printTimes("refused", refusedSaveMs);
    printTimes("edit", editMs);
    std::printf("edits kept: %d; refused as stale (provoked): %d\n", edits, stale);
    std::printf("saves refused because a paper of the same second held the identifier: %d\n",
                clashes);

    QStringList faults;
    try {
        // A failure while reading the bank back becomes a fault, so the run still reports and
        // exits 1.
        faults = checkBank(place, results);
    } catch (const db::DbError& e) {
        faults << QStringLiteral("the check could not read the bank: ") + e.text();
    }
    // Counts errors by the fixed wording the clients put in their messages.
    const auto kind = [&errors](const char* what) {
        return std::count_if(errors.cbegin(), errors.cend(),
                             [what](const QString& e) { return e.contains(QLatin1String(what)); });
    };
    const long long failedSaves = kind(": a save failed: ");
    const long long failedEdits = kind(": editing question ");
    std::printf("other errors: %lld (failed saves %lld, failed edits %lld, others %lld)\n",
                static_cast<long long>(errors.size()), failedSaves, failedEdits,
                static_cast<long long>(errors.size()) - failedSaves - failedEdits);
    // At most 10 errors and 20 faults are printed; the totals are given above.
    for (int i = 0; i < errors.size() && i < 10; ++i)
        std::printf("  %s\n", qPrintable(errors[i]));
    std::printf("check of the bank: %s\n",
                faults.isEmpty() ? "every save there once and whole, every kept edit there"
                                 : "FAILED");
    for (int i = 0; i < faults.size() && i < 20; ++i)
        std::printf("  %s\n", qPrintable(faults[i]));
    // The goal is judged only on saves that were stored; refused saves are timed apart.
    const double p95 = percentile(saveMs, 0.95);
    std::printf("goal (95th percentile of a save under 250 ms): %s (%.1f ms)\n",
                p95 < 250 ? "met" : "NOT met", p95);

    // A server database is dropped unless --keep; WITH (FORCE) ends any connections still open on
    // it. A failed drop is reported but does not change the exit status.
    if (!options.file) {
        if (options.keep) {
            std::printf("kept: %s\n", qPrintable(place.uri));
        } else {
            try {
                db::Connection admin;
                admin.connectServer(adminUri);
                admin.execScript(
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName));
            } catch (const db::DbError& e) {
                std::fprintf(stderr, "bench_load: could not drop %s: %s\n",
                             qPrintable(databaseName), e.what());
            }
        }
    }
    // Stale edits on shared questions and identifier clashes are provoked and not errors; any
    // other error or any fault gives 1.
    return faults.isEmpty() && errors.isEmpty() ? 0 : 1;
}

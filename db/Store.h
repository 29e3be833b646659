#pragma once

// The one way into a bank for questions and papers: a store per kind of bank
// behind one interface. A bank file and a department's bank on a server hold
// the same tables; where their dialects differ (the order of rows a server
// gives without ORDER BY, counting, a new row's number, comparing a null),
// each store writes its own statements out, and the file's are the ones the
// windows have always issued. Every place that loads a question, saves or
// reads a paper goes through here; none reads a question's columns itself.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"
#include "db/ChapterCodes.h"
#include "db/Database.h"
#include "db/Paper.h"
#include "db/Question.h"
#include "db/SheetReadings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tolvane::db {

class Query;

class Store {
public:
    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The store of the connection's kind of bank. The connection outlives it.
    static std::unique_ptr<Store> of(Connection& connection);

    Connection& connection() const { return m_connection; }
    virtual bool isServer() const = 0;

    // ---- Questions

    // The question (typeId, number), or nothing when no row has it. Only
    // the first row is looked at.
    std::optional<Question> question(int typeId, qint64 number);
    // The questions of one type among `numbers`, by number; numbers no row
    // has are left out.
    QHash<qint64, Question> questions(int typeId, const QList<qint64>& numbers);
    // Every question of a type, in the order of their numbers.
    QList<Question> questionsOfType(int typeId);
    // The questions of a type and difficulty code, in the order the bank
    // file gives them (their numbers).
    QList<Question> questionsOfDifficulty(int typeId, int difficulty);
    // How many questions of a type have a difficulty code.
    virtual qint64 countOfDifficulty(int typeId, int difficulty) = 0;
    // The smallest and largest number of a type's questions; nothing for an
    // empty table.
    std::optional<std::pair<qint64, qint64>> numberRange(int typeId);

    // Writes a new question, its number given by the bank (question.number
    // is not read); returns that number. Within the caller's transaction
    // when one is open.
    qint64 addQuestion(const Question& question);
    // Writes `changed` over the stored question it was read as (`asRead`,
    // the same type and number): refused with DbError reason StaleRow when
    // the row is no longer as read (another user changed or deleted it).
    void updateQuestion(const Question& changed, const Question& asRead);
    // Deletes the question, only while it is as read (else StaleRow).
    void deleteQuestion(const Question& asRead);

    // ---- Question entry and maintenance

    // Whether a stored question of the type has exactly this text: letter
    // case, spaces and line breaks all count, nothing is trimmed; a question
    // without a text reads as empty text.
    bool holdsQuestionText(int typeId, const QString& text);
    // Writes a question the lecturer entered, its number given by the bank.
    // Its unused choices E to J hold no value; every other column is
    // written, an empty one as empty text. Within the caller's transaction.
    void enterQuestion(const Question& question);
    // How many questions of a type the bank holds.
    virtual qint64 questionCount(int typeId) = 0;

    // ---- Chapters

    // Every chapter and section in the order they were stored.
    QList<ChapterRow> chapters();

    // ---- Questions and chapters as an import brings them in

    // The texts of a type's questions, as a duplicate is told by (a null
    // reads as empty text).
    QSet<QString> questionTexts(int typeId);
    // The highest number a question of the type has ever had: stored now,
    // or given before to one deleted since (never to be given again); 0 for
    // none.
    qint64 highestNumberGiven(int typeId);
    // Writes new questions within the caller's transaction, in the order
    // given: one whose number is set (> 0, a number no row has had) under
    // that number, the others numbered by the bank after every number
    // stored. `written` is told after each.
    void addQuestions(const QList<Question>& questions, const std::function<void()>& written = {});
    // Writes new chapters and sections within the caller's transaction.
    void addChapters(const QList<ChapterRow>& chapters);

    // ---- Papers

    // Every saved paper, without its questions, in the order they were
    // saved.
    QList<Paper> papers();
    // The paper with its questions (in the order they were stored) and its
    // kept versions, or nothing when no paper has the identifier.
    std::optional<Paper> paper(const QString& identifier);
    // One section of a paper: its questions of one type, in stored order.
    QList<PaperQuestion> paperSection(const QString& identifier, int typeId);
    // The paper's questions as its version A: sections in the paper's order
    // (types 1, 2, 3, 5, 4, 6), each in stored order, numbered within it.
    QList<VersionQuestion> paperInSections(const QString& identifier);

    // Writes papers that belong together (a paper, or a pair drawn to one
    // request) in one transaction: all of them or none. A paper with a time
    // (madeAt) whose identifier another paper holds is stored under the next
    // free second, all papers of the call moved alike. Returns the
    // identifiers stored, in the order of `papers`; a refusal (a paper
    // without a time whose identifier is taken, a refused row) writes nothing
    // and says nothing beyond that. A lost connection throws DbError.
    Outcome<QStringList> savePapers(const QList<Paper>& papers);
    // Deletes the paper, its questions, its versions, its answer sheets and
    // its marked copies
    // in one transaction.
    // The problem says which part failed with the message the lecturer
    // reads; a lost connection throws DbError.
    Done deletePaper(const QString& identifier);

    // The versions kept with a paper, by index.
    QHash<int, PaperVersion> keptVersions(const QString& identifier);
    // Keeps the versions (replacing those of the same index) in one
    // transaction.
    void keepVersions(const QString& identifier, const QList<PaperVersion>& versions);

    // ---- What a draw reads of the questions
    //
    // The drawing looks up thousands of numbers and weighs only two fields
    // of each: these read those fields of the rows the question reads above
    // would, without making whole questions of them.

    // A question's difficulty code and chapter; a chapter the row leaves
    // without a value is none, and matches no section.
    struct Filing {
        int difficulty = 0;
        std::optional<QString> chapter;
    };
    // The filing of question (typeId, number), or nothing when no row has
    // it: the lookup of question(), only the first row looked at. Its
    // statement is kept from one call to the next.
    std::optional<Filing> filingOf(int typeId, qint64 number);
    // The filings of the questions of a type among `numbers`, by number.
    QHash<qint64, Filing> filingsOf(int typeId, const QList<qint64>& numbers);
    // The numbers of the questions of a type and difficulty code, in the
    // order questionsOfDifficulty() gives the questions.
    QList<qint64> numbersOfDifficulty(int typeId, int difficulty);

    // ---- What the saved papers tell of their questions

    // A paper's questions in the order they were stored, without its
    // versions; none for a paper that does not exist.
    QList<PaperQuestion> paperQuestions(const QString& identifier);
    // The questions of the `count` papers saved last (of every paper when
    // the bank holds fewer; none for 0 or less): the oldest of them first,
    // each paper's questions in stored order.
    QList<QList<PaperQuestion>> questionsOfLastPapers(int count);
    // The identifiers of the saved papers that hold question (typeId,
    // number), each once, the paper saved last first.
    QStringList papersHolding(int typeId, qint64 number);

    // ---- Answer sheets (SheetStore.cpp)

    // Stores a printed set of sheets with every page's boxes, in one
    // transaction; the set's number. The set keeps the key it was printed
    // with (a new random one when it has none). Refused: a paper that does
    // not exist, a key another set holds, copies of one version whose pages
    // differ.
    Outcome<qint64> saveSheetSet(const SheetSet& set);
    // The set whose code key is `key`, whole; nothing when no set has it.
    std::optional<SheetSet> sheetSetOfKey(quint64 key);
    // The sets printed for a paper, whole, the first printed first.
    QList<SheetSet> sheetSets(const QString& paper);

    // ---- Results of marked copies (ResultStore.cpp)

    // Stores marked copies of a paper in one transaction. A copy already
    // stored is kept unless `replace`; the copies kept are listed.
    Outcome<QList<int>> saveCopyResults(const QString& paper, const QList<CopyResult>& copies,
                                        bool replace);
    // The marked copies of a paper, by set and copy.
    QList<CopyResult> copyResults(const QString& paper);

    // ---- Readings of scanned sheet pages (ReadingStore.cpp)

    // The pages of a set read so far, each with its boxes and the decisions
    // made on them, by page of the set's PDF.
    QList<ScannedPage> scannedPages(qint64 sheetSet);
    // The IDs typed in for a set's copies, by copy.
    QHash<int, QString> typedIds(qint64 sheetSet);
    // Writes a batch of readings, decisions and typed IDs, then the copies
    // `mark` gives once they are written (it reads them through this
    // store), as results of `paper`, all in one transaction: all of it or
    // none. A stored page of the same set and page is replaced, its
    // decisions with it. The change's rule is stored after `mark` ran, so
    // that it reads the rule stored before.
    Done saveReadings(const QString& paper, const ReadingChange& change,
                      const std::function<Outcome<QList<CopyResult>>()>& mark);

    // ---- The rule a paper's copies are marked by (ReadingStore.cpp)

    // The rule stored with the paper's readings (written by saveReadings);
    // Exact for a paper whose scans were read before the rule was kept;
    // nothing when none of its scans was read (copies marked by hand only
    // follow no rule).
    std::optional<Scoring> scoringOf(const QString& paper);

    // ---- What the results tell of each question (ResultStore.cpp)

    // The sums of one question's marks in one paper, over the copies with a
    // result for it: x its mark, r the rest of the copy's total.
    struct ResultSums {
        QString paper;
        int typeId = 0;
        qint64 number = 0;
        // Its full mark in the paper; 0 when the paper no longer has it.
        int mark = 0;
        qint64 n = 0;
        double x = 0, xx = 0, r = 0, rr = 0, xr = 0;
    };
    // Those sums for every question of every paper with marked copies.
    QList<ResultSums> resultSums();
    // A question's new difficulty code.
    struct DifficultyCode {
        int typeId = 0;
        qint64 number = 0;
        int difficulty = 0;
    };
    // Writes the difficulties in one transaction: all or none.
    Done setDifficulties(const QList<DifficultyCode>& codes);

    // A question read other than through this store (a grid's row) given
    // its stored variables and numbered blanks (VariableStore.cpp).
    void fillInNumbers(Question& question);

    // ---- The numbers each version of a paper drew (VariableStore.cpp)

    // The values kept for a paper's versions: by version index (0 = A), by
    // question (typeId, number), by variable name.
    using KeptValues = QHash<int, QHash<QPair<int, qint64>, QMap<QString, double>>>;
    KeptValues keptValues(const QString& identifier);
    // Keeps the values of the versions' questions that have any, replacing
    // what is kept for those versions; within the caller's transaction.
    void keepValues(const QString& identifier, const QList<PaperVersion>& versions);

protected:
    explicit Store(Connection& connection);

    // ---- A question type whose table a bank made earlier lacks
    //
    // A bank opened where it cannot be written is not upgraded: it holds no
    // question of a type added since (PeiDuiTi), and the reads above give
    // none rather than fail. Asked of the bank once per store and type.
    bool lacksTypeTable(int typeId);
    QHash<int, bool> m_lacksTable;

    // The statements that differ between the two kinds of bank.

    // A statement whose rows come in stored order: the bank file gives
    // rows of a plain select in that order; a server needs it said.
    virtual QString inStoredOrder(const QString& select) const = 0;
    // Writes a new question row through `insert` (its statement and values
    // set) and returns its number.
    virtual qint64 insertNumbered(Query& insert, const QString& table) = 0;
    // "column equals :param, nulls equal" in the dialect.
    virtual QString sameValue(const QString& column, const QString& param) const = 0;

    // The rows whose text holdsQuestionText() compares: every question's
    // text, or at least those that may equal `:TM`.
    virtual QString questionTextScan(const QString& table) const = 0;

private:
    // ---- A question's numbers: its variables and numbered blanks
    // (VariableStore.cpp), read and written with the question.

    // Fills in the variables and blank numbers of questions of one type.
    void readNumbers(QList<Question>& questions, int typeId);
    // Writes those of question (typeId, number), after deleting any stored
    // unless the question is new (`replace` false).
    void writeNumbers(const Question& question, qint64 number, bool replace = true);
    // writeNumbers()'s statements, made once per store.
    std::unique_ptr<Query> m_variableInsert, m_blankNumberInsert;
    void deleteNumbers(int typeId, qint64 number);
    // Whether the stored numbers of the question are still those it was
    // read with.
    bool numbersUnchanged(const Question& asRead);
    // Whether the bank holds the tables (one that could not be upgraded
    // does not: its questions have no numbers). Asked once.
    bool holdsNumbers();
    std::optional<bool> m_holdsNumbers;
    qint64 addQuestionRow(const Question& question);

    QList<Question> readQuestions(Query& query, int typeId);
    // Opens a query of a table added to banks after they were first made
    // (versions, sheets, readings, results): false, with nothing read, when
    // this bank does not have it yet. Any other failure is thrown, as is
    // one inside a transaction, which a failed statement spoils on a server.
    bool openAddedTable(Query& query);
    // The kept versions, each question's saved number (by type and number)
    // given, which the kept rows do not repeat.
    QHash<int, PaperVersion> keptVersions(const QString& identifier,
                                          const QHash<QPair<int, qint64>, int>& savedNumbers);
    Connection& m_connection;
    // filingOf()'s lookup, compiled once per type in a row, and its type.
    std::unique_ptr<Query> m_filingLookup;
    int m_filingType = 0;
    int m_filingDifficulty = -1; // the columns of its rows
    int m_filingChapter = -1;
};

// The question in the current row of a result of its type's table (a
// "SELECT *" of it); columns the result lacks read as empty.
Question questionAt(const Query& rows, int typeId);

// The statements that delete the answer sheets of paper ":DH" (deleted
// with the paper).
QStringList sheetSetDeletions();
// The statements that delete the readings of the scans of paper ":DH"'s
// answer sheets, to run before its sets are deleted; and the making of
// their tables in a bank that lacks them (DbError when it cannot be
// written).
QStringList scanReadingDeletions();
void ensureReadingTables(Connection& connection);

// The failure messages of a paper's deletion.
QString deletePaperFailure();
QString deletePaperQuestionsFailure();

} // namespace tolvane::db

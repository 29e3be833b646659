#pragma once

// The one way into a bank for questions and papers: a store per kind of bank
// behind one interface. A bank file and a department's bank on a server hold
// the same tables; where their dialects differ (the order of rows a server
// gives without ORDER BY, counting, a new row's number, comparing a null),
// each store writes its own statements out, and the file's are the ones the
// windows have always issued. Every place that loads a question, saves or
// reads a paper goes through here; none reads a question's columns itself.

#include "core/Outcome.h"
#include "db/ChapterCodes.h"
#include "db/Database.h"
#include "db/Paper.h"
#include "db/Question.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    // Deletes the paper, its questions and its versions in one transaction.
    // The problem says which part failed with the message the lecturer
    // reads; a lost connection throws DbError.
    Done deletePaper(const QString& identifier);

    // The versions kept with a paper, by index.
    QHash<int, PaperVersion> keptVersions(const QString& identifier);
    // Keeps the versions (replacing those of the same index) in one
    // transaction.
    void keepVersions(const QString& identifier, const QList<PaperVersion>& versions);

protected:
    explicit Store(Connection& connection) : m_connection(connection) {}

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
    QList<Question> readQuestions(Query& query, int typeId);
    Connection& m_connection;
};

// The question in the current row of a result of its type's table (a
// "SELECT *" of it); columns the result lacks read as empty.
Question questionAt(const Query& rows, int typeId);

// The failure messages of a paper's deletion.
QString deletePaperFailure();
QString deletePaperQuestionsFailure();

} // namespace tolvane::db

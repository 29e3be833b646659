/*
 * Keeps a question's numbers in three tables beside the question rows: BL holds its variables,
 * TKSZ the numeric settings of a fill-in-blank question's blanks, and SJBL the values each version
 * of a paper drew. holdsNumbers decides once per Store whether BL and TKSZ exist, and every read,
 * write and delete of them checks it first. readNumbers fills already-loaded questions by matching
 * each row's BH to a question's number. writeNumbers uses two insert statements prepared on first
 * use and then reused, and calls deleteNumbers first when a question is replaced. keptValues and
 * keepValues read and rewrite the SJBL rows of one paper identifier.
 */
#include "db/Query.h"
#include "db/Schema.h"
#include "db/Store.h"

namespace tolvane::db {

namespace {

// The shortest text that reads back as the same double.
QString numberText(double value) {
    // Seventeen significant digits, so numberOf reads back the same double; 0.1 is written as
    // 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

double numberOf(const QString& text) {
    return text.toDouble();
}

// {1.5, 2} becomes "1.5;2", and an empty list becomes an empty text.
QString valuesText(const QList<double>& values) {
    QStringList texts;
    texts.reserve(values.size());
    for (double v : values)
        texts << numberText(v);
    return texts.join(QLatin1Char(';'));
}

QList<double> valuesOf(const QString& text) {
    QList<double> values;
    // An empty text means no values: split would give one empty part and so a single 0.
    if (text.isEmpty())
        return values;
    const QStringList parts = text.split(QLatin1Char(';'));
    values.reserve(parts.size());
    for (const QString& part : parts)
        values << numberOf(part);
    return values;
}

// True when the question has something BL or TKSZ would have to hold: variables, or the numbers of
// a fill-in-blank question's blanks.
bool hasNumbers(const Question& q) {
    const FillInBlank* blank = q.as<FillInBlank>();
    return !q.variables.isEmpty() || (blank && !blank->numbers.isEmpty());
}

// Questions read in bulk: past this many, every row of the type is read at
// once rather than the numbers asked in batches.
constexpr int kWholeType = 500;

} // namespace

bool Store::holdsNumbers() {
    // Both tables must have columns; the answer is kept in m_holdsNumbers and later calls reuse it
    // without looking at the schema.
    if (!m_holdsNumbers)
        m_holdsNumbers = !tableColumns(m_connection, QStringLiteral("BL")).isEmpty() &&
                         !tableColumns(m_connection, QStringLiteral("TKSZ")).isEmpty();
    return *m_holdsNumbers;
}

void Store::readNumbers(QList<Question>& questions, int typeId) {
    if (questions.isEmpty() || !holdsNumbers())
        return;
    // Question number (BH) to its index in questions; a number given twice keeps its last index,
    // and rows for numbers not here are skipped.
    QHash<qint64, int> at;
    for (int i = 0; i < questions.size(); ++i)
        at.insert(questions[i].number, i);
    // Fills the %1 of select with a filter and passes each row to each. Over kWholeType questions
    // the filter is 1=1; otherwise the sorted numbers are bound as :N0, :N1, ... in chunks of 500,
    // each chunk a fresh IN list.
    const auto read = [&](const QString& select, const auto& each) {
        Query query(&m_connection);
        if (questions.size() > kWholeType) {
            query.setSql(select.arg(QStringLiteral("1=1")));
            query.open();
            for (; !query.eof(); query.next())
                each(query);
            return;
        }
        QList<qint64> numbers = at.keys();
        std::sort(numbers.begin(), numbers.end());
        for (int from = 0; from < numbers.size(); from += 500) {
            QStringList params;
            const QList<qint64> part = numbers.mid(from, 500);
            for (int i = 0; i < part.size(); ++i)
                params << QStringLiteral(":N%1").arg(i);
            // Closing and clearing before each chunk keeps the parameters of a longer previous
            // chunk from staying bound.
            query.close();
            query.clearParams();
            query.setSql(select.arg(QStringLiteral("BH IN (") + params.join(QLatin1Char(',')) +
                                    QLatin1Char(')')));
            for (int i = 0; i < part.size(); ++i)
                query.bindInt(QStringLiteral("N%1").arg(i), part[i]);
            query.open();
            for (; !query.eof(); query.next())
                each(query);
        }
    };
    // typeId is filled by its own arg before "%1" is appended, so that %1 survives for read to
    // fill with the filter.
    read(QStringLiteral("SELECT BH,XH,MC,ZX,ZD,XS,FB,ZZ FROM BL WHERE TypeID=%1 AND ").arg(typeId) +
             QStringLiteral("%1"),
         [&](const Query& row) {
             const auto found = at.constFind(row.fieldInt(QStringLiteral("BH")));
             if (found == at.constEnd())
                 return;
             Variable v;
             v.name = row.fieldText(QStringLiteral("MC"));
             v.minimum = numberOf(row.fieldText(QStringLiteral("ZX")));
             v.maximum = numberOf(row.fieldText(QStringLiteral("ZD")));
             v.decimals = int(row.fieldInt(QStringLiteral("XS")));
             v.spread = row.fieldInt(QStringLiteral("FB")) == 1 ? Variable::Spread::LogUniform
                                                                : Variable::Spread::Uniform;
             v.values = valuesOf(row.fieldText(QStringLiteral("ZZ")));
             QList<Variable>& variables = questions[*found].variables;
             // XH is the index writeNumbers gave the variable.
             const int place = int(row.fieldInt(QStringLiteral("XH")));
             // Written in their order; kept in it whatever order rows come in.
             while (variables.size() <= place && place < 1000)
                 variables << Variable{};
             // Rows at places 2 then 0 grow the list to three and fill place 2, then place 0;
             // place 1 stays a default Variable. A negative place, or one of 1000 or more, is
             // dropped.
             if (place >= 0 && place < variables.size())
                 variables[place] = v;
         });
    // TKSZ rows are only read for type 2, the fill-in-blank questions.
    if (typeId != 2)
        return;
    // This query filters TKSZ on BH alone; rows whose question is not a FillInBlank are skipped.
    read(QStringLiteral("SELECT BH,K,RC,RL,DW FROM TKSZ WHERE %1"), [&](const Query& row) {
        const auto found = at.constFind(row.fieldInt(QStringLiteral("BH")));
        if (found == at.constEnd())
            return;
        FillInBlank* blank = questions[*found].as<FillInBlank>();
        if (!blank)
            return;
        BlankNumber n;
        n.tolerance = numberOf(row.fieldText(QStringLiteral("RC")));
        const qint64 kind = row.fieldInt(QStringLiteral("RL"));
        n.kind = kind == 1   ? BlankNumber::Tolerance::Relative
                 : kind == 2 ? BlankNumber::Tolerance::Geometric
                             : BlankNumber::Tolerance::Absolute;
        n.unit = row.fieldText(QStringLiteral("DW"));
        // Keyed by K; a later row with the same K replaces the earlier one.
        blank->numbers.insert(int(row.fieldInt(QStringLiteral("K"))), n);
    });
}

// TKSZ rows are removed by number alone and only for type 2. The same statement is reused, so BH
// is bound again after the new SQL.
void Store::deleteNumbers(int typeId, qint64 number) {
    if (!holdsNumbers())
        return;
    Query remove(&m_connection);
    remove.setSql(QStringLiteral("DELETE FROM BL WHERE TypeID=:T AND BH=:BH"));
    remove.bindInt(QStringLiteral("T"), typeId);
    remove.bindInt(QStringLiteral("BH"), number);
    remove.execSql();
    if (typeId == 2) {
        remove.setSql(QStringLiteral("DELETE FROM TKSZ WHERE BH=:BH"));
        remove.bindInt(QStringLiteral("BH"), number);
        remove.execSql();
    }
}

// Without the tables, a question with no numbers writes nothing, and one that has numbers throws
// rather than dropping them.
void Store::writeNumbers(const Question& question, qint64 number, bool replace) {
    if (!holdsNumbers()) {
        if (hasNumbers(question))
            throw DbError(QStringLiteral("This bank cannot keep a question's variables: it was "
                                         "made by an earlier copy and could not be upgraded."));
        return;
    }
    // Clearing first means a question that now has fewer variables or blanks leaves none of its
    // old rows behind.
    if (replace)
        deleteNumbers(question.typeId, number);
    // Prepared once per Store and reused for every question written.
    if (!m_variableInsert) {
        m_variableInsert = std::make_unique<Query>(&m_connection);
        m_variableInsert->setSql(
            QStringLiteral("INSERT INTO BL (TypeID,BH,XH,MC,ZX,ZD,XS,FB,ZZ) VALUES "
                           "(:T,:BH,:XH,:MC,:ZX,:ZD,:XS,:FB,:ZZ)"));
    }
    Query& insert = *m_variableInsert;
    for (int i = 0; i < question.variables.size(); ++i) {
        const Variable& v = question.variables[i];
        insert.bindInt(QStringLiteral("T"), question.typeId);
        insert.bindInt(QStringLiteral("BH"), number);
        // The list index becomes XH, which readNumbers uses to put each variable back in its
        // place.
        insert.bindInt(QStringLiteral("XH"), i);
        insert.bindText(QStringLiteral("MC"), v.name);
        insert.bindText(QStringLiteral("ZX"), numberText(v.minimum));
        insert.bindText(QStringLiteral("ZD"), numberText(v.maximum));
        insert.bindInt(QStringLiteral("XS"), v.decimals);
        insert.bindInt(QStringLiteral("FB"), v.spread == Variable::Spread::LogUniform ? 1 : 0);
        insert.bindText(QStringLiteral("ZZ"), valuesText(v.values));
        insert.execSql();
    }
    const FillInBlank* blank = question.as<FillInBlank>();
    if (!blank || blank->numbers.isEmpty())
        return;
    if (!m_blankNumberInsert) {
        m_blankNumberInsert = std::make_unique<Query>(&m_connection);
        m_blankNumberInsert->setSql(
            QStringLiteral("INSERT INTO TKSZ (BH,K,RC,RL,DW) VALUES (:BH,:K,:RC,:RL,:DW)"));
    }
    Query& numbers = *m_blankNumberInsert;
    for (auto it = blank->numbers.begin(); it != blank->numbers.end(); ++it) {
        numbers.bindInt(QStringLiteral("BH"), number);
        numbers.bindInt(QStringLiteral("K"), it.key());
        numbers.bindText(QStringLiteral("RC"), numberText(it->tolerance));
        // The enum's integer is stored; readNumbers maps 1 and 2 back and treats any other value
        // as absolute.
        numbers.bindInt(QStringLiteral("RL"), int(it->kind));
        numbers.bindText(QStringLiteral("DW"), it->unit);
        numbers.execSql();
    }
}

// A copy has its variables and blank numbers cleared before the read, so the result holds only
// stored values; it is then assigned back.
void Store::fillInNumbers(Question& question) {
    QList<Question> one{question};
    one.first().variables.clear();
    if (FillInBlank* blank = one.first().as<FillInBlank>())
        blank->numbers.clear();
    readNumbers(one, question.typeId);
    question = one.first();
}

// Reads the stored numbers into an empty question of the same type and number and compares them
// with asRead. Blank numbers count only when both sides are FillInBlank; without the tables the
// result is true.
bool Store::numbersUnchanged(const Question& asRead) {
    if (!holdsNumbers())
        return true;
    Question stored = Question::ofType(asRead.typeId);
    stored.number = asRead.number;
    QList<Question> one{stored};
    readNumbers(one, asRead.typeId);
    const FillInBlank* a = one.first().as<FillInBlank>();
    const FillInBlank* b = asRead.as<FillInBlank>();
    return one.first().variables == asRead.variables && (!a || !b || a->numbers == b->numbers);
}

// Version index (BB) to question (TypeID, BH) to variable name to value; empty when SJBL is
// absent. A repeated name keeps the last row read.
Store::KeptValues Store::keptValues(const QString& identifier) {
    KeptValues kept;
    if (tableColumns(m_connection, QStringLiteral("SJBL")).isEmpty())
        return kept;
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT BB,TypeID,BH,MC,Z FROM SJBL WHERE SJDH=:DH"));
    query.bindText(QStringLiteral("DH"), identifier);
    query.open();
    for (; !query.eof(); query.next())
        kept[int(query.fieldInt(QStringLiteral("BB")))]
            [{int(query.fieldInt(QStringLiteral("TypeID"))), query.fieldInt(QStringLiteral("BH"))}]
                .insert(query.fieldText(QStringLiteral("MC")),
                        numberOf(query.fieldText(QStringLiteral("Z"))));
    return kept;
}

void Store::keepValues(const QString& identifier, const QList<PaperVersion>& versions) {
    ensureAddedTables(m_connection);
    std::optional<Transaction> transaction;
    // A transaction is opened only when none is running, so a caller's transaction covers these
    // writes and stays the caller's to commit.
    if (!m_connection.inTransaction())
        transaction.emplace(m_connection);
    Query remove(&m_connection);
    remove.setSql(QStringLiteral("DELETE FROM SJBL WHERE SJDH=:DH AND BB=:BB"));
    Query insert(&m_connection);
    insert.setSql(QStringLiteral("INSERT INTO SJBL (SJDH,BB,TypeID,BH,MC,Z) VALUES "
                                 "(:DH,:BB,:T,:BH,:MC,:Z)"));
    // Each listed version's old rows are deleted before its values go in; versions not listed keep
    // their rows.
    for (const PaperVersion& v : versions) {
        remove.bindText(QStringLiteral("DH"), identifier);
        remove.bindInt(QStringLiteral("BB"), v.index);
        remove.execSql();
        for (const VersionQuestion& q : v.questions)
            for (auto it = q.values.begin(); it != q.values.end(); ++it) {
                insert.bindText(QStringLiteral("DH"), identifier);
                insert.bindInt(QStringLiteral("BB"), v.index);
                insert.bindInt(QStringLiteral("T"), q.typeId);
                insert.bindInt(QStringLiteral("BH"), q.number);
                insert.bindText(QStringLiteral("MC"), it.key());
                insert.bindText(QStringLiteral("Z"), numberText(it.value()));
                insert.execSql();
            }
    }
    if (transaction)
        transaction->commit();
}

} // namespace tolvane::db

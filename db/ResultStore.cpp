// The results of marked copies: a row per copy (SJJG) and a row per question
// of a copy (SJJGT), kept with the saved paper and deleted with it.
#include "core/MessageText.h"
#include "db/Query.h"
#include "db/QuestionTypes.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "db/Store.h"

#include <QVariant>

#include <algorithm>
#include <optional>

namespace tolvane::db {

namespace {

// Stores a ResultState as the integer kept in the ZT columns: Read 0, Uncertain 1, Reviewed 2. The
// return after the switch gives 0 for a value outside the enum.
int stateCode(ResultState state) {
    switch (state) {
    case ResultState::Read:
        return 0;
    case ResultState::Uncertain:
        return 1;
    case ResultState::Reviewed:
        return 2;
    }
    return 0;
}

// The inverse of stateCode. Any code other than 1 or 2, including 0 or an unknown 7, reads back as
// Read, so a stored row never fails to load over its state.
ResultState stateOfCode(qint64 code) {
    return code == 1   ? ResultState::Uncertain
           : code == 2 ? ResultState::Reviewed
                       : ResultState::Read;
}

// Puts the fixed opening before the database's own text and passes the whole through sentence(),
// for the Problem returned by saveCopyResults.
QString storeFailure(const QString& detail) {
    return sentence(QStringLiteral("The marked copies could not be stored: ") + detail);
}

} // namespace

// Writes one batch of copies of a paper in one transaction and returns the copy numbers it left
// untouched. A copy already stored (same paper, TZ and FH) is kept when replace is false, or else
// replaced with its question rows. The paper's SJTJ sums are then rebuilt from every stored row.
// Any DbError except a lost connection becomes a Problem, and the transaction's destructor rolls
// back everything written.
Outcome<QList<int>> Store::saveCopyResults(const QString& paper, const QList<CopyResult>& copies,
                                           bool replace) {
    QList<int> kept;
    try {
        // Runs the added-table statements before the transaction opens, so the transaction begins
        // on tables that already exist.
        ensureAddedTables(m_connection);
        // Writers of results wait for each other, so that two batches of one
        // paper read at once never both take the same copy.
        SaveTransaction transaction(m_connection, {QStringLiteral("SJJG")});
        // All five statements are prepared once and only rebound for each copy and question.
        Query find(&m_connection);
        find.setSql(QStringLiteral("SELECT 1 FROM SJJG WHERE SJDH=:DH AND TZ=:TZ AND FH=:FH"));
        Query removeCopy(&m_connection);
        removeCopy.setSql(QStringLiteral("DELETE FROM SJJG WHERE SJDH=:DH AND TZ=:TZ AND FH=:FH"));
        Query removeQuestions(&m_connection);
        removeQuestions.setSql(
            QStringLiteral("DELETE FROM SJJGT WHERE SJDH=:DH AND TZ=:TZ AND FH=:FH"));
        Query insertCopy(&m_connection);
        insertCopy.setSql(QStringLiteral("INSERT INTO SJJG (SJDH, TZ, FH, BB, XSH, XM, ZT) VALUES "
                                         "(:DH, :TZ, :FH, :BB, :XSH, :XM, :ZT)"));
        Query insertQuestion(&m_connection);
        insertQuestion.setSql(
            QStringLiteral("INSERT INTO SJJGT (SJDH, TZ, FH, XH, TypeID, BH, XD, DA, DF, ZT) "
                           "VALUES (:DH, :TZ, :FH, :XH, :TypeID, :BH, :XD, :DA, :DF, :ZT)"));
        const auto bindCopy = [&](Query& q, const CopyResult& c) {
            q.bindText(QStringLiteral("DH"), paper);
            q.bindInt(QStringLiteral("TZ"), c.sheetSet);
            q.bindInt(QStringLiteral("FH"), c.copy);
        };
        for (const CopyResult& c : copies) {
            // Closed before rebinding so the previous copy's result set is dropped; after open,
            // eof means no row has this key.
            find.close();
            bindCopy(find, c);
            find.open();
            if (!find.eof()) {
                if (!replace) {
                    // Only the copy number is reported, not its sheet set, so copy 5 of two
                    // different sets shows as 5 twice.
                    kept << c.copy;
                    continue;
                }
                // The question rows go with the copy row, so a replaced copy never keeps questions
                // from its earlier marking.
                bindCopy(removeCopy, c);
                removeCopy.execSql();
                bindCopy(removeQuestions, c);
                removeQuestions.execSql();
            }
            bindCopy(insertCopy, c);
            insertCopy.bindInt(QStringLiteral("BB"), c.version);
            insertCopy.bindText(QStringLiteral("XSH"), c.student);
            insertCopy.bindText(QStringLiteral("XM"), c.name);
            insertCopy.bindInt(QStringLiteral("ZT"), stateCode(c.state));
            insertCopy.execSql();
            // The copy key is bound again for each question, with the question's own columns after
            // it.
            for (const QuestionResult& q : c.questions) {
                bindCopy(insertQuestion, c);
                insertQuestion.bindInt(QStringLiteral("XH"), q.question);
                insertQuestion.bindInt(QStringLiteral("TypeID"), q.typeId);
                insertQuestion.bindInt(QStringLiteral("BH"), q.number);
                insertQuestion.bindText(QStringLiteral("XD"), q.marked);
                insertQuestion.bindText(QStringLiteral("DA"), q.correct);
                // The mark is bound as a double, so half marks such as 1.5 are kept.
                insertQuestion.bindValue(QStringLiteral("DF"), QVariant(q.mark));
                insertQuestion.bindInt(QStringLiteral("ZT"), stateCode(q.state));
                insertQuestion.execSql();
            }
        }
        // The sums of each question's marks, with the copies they sum.
        Query sums(&m_connection);
        // The sums are rebuilt for the whole paper, not just this batch, so they always cover
        // every stored copy, including those kept above.
        sums.setSql(QStringLiteral("DELETE FROM SJTJ WHERE SJDH=:DH"));
        sums.bindText(QStringLiteral("DH"), paper);
        sums.execSql();
        // One row per question of the paper: N copies, SX sum of marks, SXX sum of squared marks,
        // and SR, SRR, SXR the same for the rest of the copy (its total minus this mark) and the
        // product of the two. A copy scoring 2 and 3 on two questions adds x=2, r=3 to the first
        // and x=3, r=2 to the second.
        sums.setSql(QStringLiteral(
            "INSERT INTO SJTJ (SJDH, TypeID, BH, N, SX, SXX, SR, SRR, SXR) SELECT r.SJDH, "
            "r.TypeID, r.BH, COUNT(*), SUM(r.DF), SUM(r.DF * r.DF), SUM(c.S - r.DF), "
            "SUM((c.S - r.DF) * (c.S - r.DF)), SUM(r.DF * (c.S - r.DF)) FROM SJJGT r JOIN (SELECT "
            "TZ, FH, SUM(DF) AS S FROM SJJGT WHERE SJDH=:DH GROUP BY TZ, FH) c ON c.TZ = r.TZ AND "
            "c.FH = r.FH WHERE r.SJDH=:DH GROUP BY r.SJDH, r.TypeID, r.BH"));
        sums.bindText(QStringLiteral("DH"), paper);
        sums.execSql();
        // Without this commit the destructor rolls the whole batch back.
        transaction.commit();
    } catch (const DbError& e) {
        // A lost connection is said as such, not as a refused row.
        if (e.reason() == DbError::Reason::ConnectionLost)
            throw;
        return Problem(storeFailure(e.text()));
    }
    // Empty when every copy was written; otherwise the copy numbers found stored and kept because
    // replace was false.
    return kept;
}

// Reads a paper's copies in TZ, FH order, then attaches each question row to its copy through a
// hash from (TZ, FH) to the copy's position in the list.
QList<CopyResult> Store::copyResults(const QString& paper) {
    QList<CopyResult> copies;
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT TZ, FH, BB, XSH, XM, ZT FROM SJJG WHERE SJDH=:DH ORDER "
                                "BY TZ, FH"));
    query.bindText(QStringLiteral("DH"), paper);
    // A bank made before results has no table for them: nothing marked.
    if (!openAddedTable(query))
        return copies;
    // Maps (sheet set, copy) to the index in copies, filled in step with the list.
    QHash<QPair<qint64, int>, int> at;
    for (; !query.eof(); query.next()) {
        CopyResult c;
        c.sheetSet = query.fieldInt(QStringLiteral("TZ"));
        c.copy = int(query.fieldInt(QStringLiteral("FH")));
        c.version = int(query.fieldInt(QStringLiteral("BB")));
        c.student = query.fieldText(QStringLiteral("XSH"));
        c.name = query.fieldText(QStringLiteral("XM"));
        c.state = stateOfCode(query.fieldInt(QStringLiteral("ZT")));
        at.insert({c.sheetSet, c.copy}, int(copies.size()));
        copies << c;
    }
    query.close();
    // In the order of the index on the paper's copies: ordering by the place
    // too would sort all of them again in a temporary tree, which costs
    // more than putting each copy's few questions in order below.
    query.setSql(QStringLiteral("SELECT TZ, FH, XH, TypeID, BH, XD, DA, DF, ZT FROM SJJGT WHERE "
                                "SJDH=:DH ORDER BY TZ, FH"));
    query.bindText(QStringLiteral("DH"), paper);
    query.open();
    // A paper of 2,000 copies has 200,000 of these rows: each column is
    // found once, not by its name in every row.
    const int set = query.columnIndex(QStringLiteral("TZ"));
    const int copy = query.columnIndex(QStringLiteral("FH"));
    const int place = query.columnIndex(QStringLiteral("XH"));
    const int type = query.columnIndex(QStringLiteral("TypeID"));
    const int number = query.columnIndex(QStringLiteral("BH"));
    const int marked = query.columnIndex(QStringLiteral("XD"));
    const int correct = query.columnIndex(QStringLiteral("DA"));
    const int mark = query.columnIndex(QStringLiteral("DF"));
    const int state = query.columnIndex(QStringLiteral("ZT"));
    // Rows are read by position with value(row, column) rather than by stepping the cursor.
    const int rows = query.recordCount();
    // -1 means no matching copy. The key {-1, -1} makes the first row always do a lookup.
    int current = -1;
    QPair<qint64, int> currentKey{-1, -1};
    // The questions a copy has, as the copies before it had.
    int previousCount = 0;
    for (int row = 0; row < rows; ++row) {
        const QPair<qint64, int> key{query.value(row, set).toLongLong(),
                                     query.value(row, copy).toInt()};
        // Rows come grouped by TZ, FH, so the hash is searched once per copy, not once per
        // question.
        if (key != currentKey) {
            currentKey = key;
            const auto found = at.constFind(key);
            current = found == at.constEnd() ? -1 : *found;
        }
        // Question rows whose copy has no SJJG row are skipped.
        if (current < 0)
            continue;
        QuestionResult q;
        q.question = query.value(row, place).toInt();
        q.typeId = query.value(row, type).toInt();
        q.number = query.value(row, number).toLongLong();
        q.marked = query.value(row, marked).toString();
        q.correct = query.value(row, correct).toString();
        q.mark = query.value(row, mark).toDouble();
        q.state = stateOfCode(query.value(row, state).toLongLong());
        QList<QuestionResult>& questions = copies[current].questions;
        // Reserves room for as many questions as the largest copy so far. After a copy of 100
        // questions, the next one reserves 100 at its first row.
        if (questions.isEmpty())
            questions.reserve(previousCount);
        questions << q;
        // The largest count seen, so one short copy does not shrink later reservations.
        previousCount = std::max(previousCount, int(questions.size()));
    }
    // Stored in order, each copy's questions are read in order; sorted
    // only where they are not.
    const auto byPlace = [](const QuestionResult& a, const QuestionResult& b) {
        // Orders by place in the paper. stable_sort keeps rows with equal places in the order
        // read.
        return a.question < b.question;
    };
    // The is_sorted pass is linear, so copies already in order are not sorted again.
    for (CopyResult& c : copies)
        if (!std::is_sorted(c.questions.cbegin(), c.questions.cend(), byPlace))
            std::stable_sort(c.questions.begin(), c.questions.end(), byPlace);
    return copies;
}

// Full marks from SJT are loaded first, keyed by paper, type and number. Then every SJTJ row of
// every paper becomes one ResultSums, given the full mark of its question, or 0 where SJT has
// none.
QList<Store::ResultSums> Store::resultSums() {
    QList<ResultSums> sums;
    // Each question's full mark in each paper.
    QHash<QString, int> marks;
    // The paper is lowercased because SJDH compares without regard to case: "P1" with type 1 and
    // number 42 gives "p1|1|42".
    const auto key = [](const QString& paper, qint64 typeId, qint64 number) {
        return paper.toLower() + QLatin1Char('|') + QString::number(typeId) + QLatin1Char('|') +
               QString::number(number);
    };
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT SJDH, TypeID, BH, FZ FROM SJT"));
    query.open();
    for (; !query.eof(); query.next())
        marks.insert(key(query.fieldText(QStringLiteral("SJDH")),
                         query.fieldInt(QStringLiteral("TypeID")),
                         query.fieldInt(QStringLiteral("BH"))),
                     int(query.fieldInt(QStringLiteral("FZ"))));
    query.close();
    // The sums kept with each paper's copies: a row per question and paper.
    query.setSql(QStringLiteral("SELECT SJDH, TypeID, BH, N, SX, SXX, SR, SRR, SXR FROM SJTJ"));
    // A bank made before results has none.
    if (!openAddedTable(query))
        return sums;
    sums.reserve(query.recordCount());
    // Indexes in the same order as names and the SELECT's columns, so column[3] is N.
    int column[9];
    const char* names[9] = {"SJDH", "TypeID", "BH", "N", "SX", "SXX", "SR", "SRR", "SXR"};
    for (int c = 0; c < 9; ++c)
        column[c] = query.columnIndex(QString::fromLatin1(names[c]));
    const int rows = query.recordCount();
    for (int row = 0; row < rows; ++row) {
        ResultSums r;
        r.paper = query.value(row, column[0]).toString();
        r.typeId = query.value(row, column[1]).toInt();
        r.number = query.value(row, column[2]).toLongLong();
        r.mark = marks.value(key(r.paper, r.typeId, r.number));
        r.n = query.value(row, column[3]).toLongLong();
        r.x = query.value(row, column[4]).toDouble();
        r.xx = query.value(row, column[5]).toDouble();
        r.r = query.value(row, column[6]).toDouble();
        r.rr = query.value(row, column[7]).toDouble();
        r.xr = query.value(row, column[8]).toDouble();
        sums << r;
    }
    return sums;
}

// Sets NY for each code's question in its type's table, all in one transaction. The UPDATE is
// rebuilt only when a code's type differs from the one before, so codes grouped by type build it
// once per group.
Done Store::setDifficulties(const QList<DifficultyCode>& codes) {
    try {
        SaveTransaction transaction(m_connection);
        Query update(&m_connection);
        int type = 0;
        for (const DifficultyCode& c : codes) {
            if (c.typeId != type) {
                const QString table = questionTable(c.typeId);
                // Returning here skips the commit, so updates made for earlier codes are rolled
                // back by the transaction's destructor.
                if (table.isEmpty())
                    return Problem(QStringLiteral("There is no question type %1.").arg(c.typeId));
                update.setSql(QStringLiteral("UPDATE %1 SET NY=:NY WHERE BH=:BH").arg(table));
                type = c.typeId;
            }
            update.bindInt(QStringLiteral("NY"), c.difficulty);
            update.bindInt(QStringLiteral("BH"), c.number);
            update.execSql();
        }
        transaction.commit();
    } catch (const DbError& e) {
        // As when storing results, a lost connection is thrown on. Other failures come back as a
        // Problem, with nothing changed.
        if (e.reason() == DbError::Reason::ConnectionLost)
            throw;
        return Problem(
            sentence(QStringLiteral("The difficulties could not be changed: ") + e.text()));
    }
    return Done::done();
}

} // namespace tolvane::db

// The results of marked copies: a row per copy (SJJG) and a row per question
// of a copy (SJJGT), kept with the saved paper and deleted with it.
#include "core/MessageText.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "db/Store.h"

#include <QVariant>

#include <optional>

namespace tolvane::db {

namespace {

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

ResultState stateOfCode(qint64 code) {
    return code == 1   ? ResultState::Uncertain
           : code == 2 ? ResultState::Reviewed
                       : ResultState::Read;
}

QString storeFailure(const QString& detail) {
    return sentence(QStringLiteral("The marked copies could not be stored: ") + detail);
}

} // namespace

Outcome<QList<int>> Store::saveCopyResults(const QString& paper, const QList<CopyResult>& copies,
                                           bool replace) {
    QList<int> kept;
    try {
        ensureAddedTables(m_connection);
        // Writers of results wait for each other, so that two batches of one
        // paper read at once never both take the same copy.
        SaveTransaction transaction(m_connection, {QStringLiteral("SJJG")});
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
            find.close();
            bindCopy(find, c);
            find.open();
            if (!find.eof()) {
                if (!replace) {
                    kept << c.copy;
                    continue;
                }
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
            for (const QuestionResult& q : c.questions) {
                bindCopy(insertQuestion, c);
                insertQuestion.bindInt(QStringLiteral("XH"), q.question);
                insertQuestion.bindInt(QStringLiteral("TypeID"), q.typeId);
                insertQuestion.bindInt(QStringLiteral("BH"), q.number);
                insertQuestion.bindText(QStringLiteral("XD"), q.marked);
                insertQuestion.bindText(QStringLiteral("DA"), q.correct);
                insertQuestion.bindValue(QStringLiteral("DF"), QVariant(q.mark));
                insertQuestion.bindInt(QStringLiteral("ZT"), stateCode(q.state));
                insertQuestion.execSql();
            }
        }
        transaction.commit();
    } catch (const DbError& e) {
        // A lost connection is said as such, not as a refused row.
        if (e.reason() == DbError::Reason::ConnectionLost)
            throw;
        return Problem(storeFailure(e.text()));
    }
    return kept;
}

QList<CopyResult> Store::copyResults(const QString& paper) {
    QList<CopyResult> copies;
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT TZ, FH, BB, XSH, XM, ZT FROM SJJG WHERE SJDH=:DH ORDER "
                                "BY TZ, FH"));
    query.bindText(QStringLiteral("DH"), paper);
    try {
        query.open();
    } catch (const DbError& e) {
        // A bank made before results has no table for them: nothing marked.
        if (e.reason() != DbError::Reason::Other || m_connection.inTransaction())
            throw;
        return copies;
    }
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
    query.setSql(QStringLiteral("SELECT TZ, FH, XH, TypeID, BH, XD, DA, DF, ZT FROM SJJGT WHERE "
                                "SJDH=:DH ORDER BY TZ, FH, XH"));
    query.bindText(QStringLiteral("DH"), paper);
    query.open();
    for (; !query.eof(); query.next()) {
        const auto found = at.constFind(
            {query.fieldInt(QStringLiteral("TZ")), int(query.fieldInt(QStringLiteral("FH")))});
        if (found == at.constEnd())
            continue;
        QuestionResult q;
        q.question = int(query.fieldInt(QStringLiteral("XH")));
        q.typeId = int(query.fieldInt(QStringLiteral("TypeID")));
        q.number = query.fieldInt(QStringLiteral("BH"));
        q.marked = query.fieldText(QStringLiteral("XD"));
        q.correct = query.fieldText(QStringLiteral("DA"));
        q.mark = query.field(QStringLiteral("DF")).toDouble();
        q.state = stateOfCode(query.fieldInt(QStringLiteral("ZT")));
        copies[*found].questions << q;
    }
    return copies;
}

} // namespace tolvane::db

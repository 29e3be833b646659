// The readings of scanned answer-sheet pages. DTKSM, a row per page read:
// DTK the set, YM the page of its PDF, FS the copy, WJ and WJY the file and
// its page it was read from, DD 1 when it was upside down, ZT a letter per
// box in the page's order (E empty, M marked, U uncertain), TC a byte per
// box, its fill in 255ths. DTKSMK, a row per uncertain box: XH its place,
// TP its picture cut from the scan (PNG), JD a person's decision (null none
// yet, 0 empty, 1 marked). DTKSMX, the IDs typed in: FS the copy, XSH the
// ID. SJPF, the rule paper SJDH's copies are marked by: PF 0 exact, 1
// partial (no row for a paper whose pages were read: exact, as they were
// marked before the rule was kept).
#include "core/MessageText.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "db/Store.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tolvane::db {

namespace {

QChar stateLetter(BoxState state) {
    switch (state) {
    case BoxState::Empty:
        return u'E';
    case BoxState::Marked:
        return u'M';
    case BoxState::Uncertain:
        return u'U';
    }
    return u'E';
}

BoxState stateOfLetter(QChar letter) {
    return letter == u'M'   ? BoxState::Marked
           : letter == u'U' ? BoxState::Uncertain
                            : BoxState::Empty;
}

QString saveFailure(const QString& detail) {
    return sentence(QStringLiteral("The readings of the scans could not be stored: ") + detail);
}

} // namespace

void ensureReadingTables(Connection& connection) {
    const bool server = connection.isServer();
    const QString integer = server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    const QString bytes = server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS DTKSM (DTK %1, YM %1, FS %1, WJ TEXT, WJY %1, "
                       "DD %1, ZT TEXT, TC %2)")
            .arg(integer, bytes),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS DTKSM_YM ON DTKSM (DTK, YM)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS DTKSMK (DTK %1, YM %1, XH %1, TP %2, JD %1)")
            .arg(integer, bytes),
        QStringLiteral("CREATE INDEX IF NOT EXISTS DTKSMK_YM ON DTKSMK (DTK, YM)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS DTKSMX (DTK %1, FS %1, XSH TEXT)").arg(integer),
        QStringLiteral("CREATE INDEX IF NOT EXISTS DTKSMX_FS ON DTKSMX (DTK, FS)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SJPF (SJDH TEXT, PF %1)").arg(integer),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS SJPF_SJDH ON SJPF (SJDH)")};
    for (const QString& statement : statements)
        connection.execLiteral(statement);
}

QStringList scanReadingDeletions() {
    const QString ofPaper = QStringLiteral("(SELECT ID FROM DTK WHERE SJDH=:DH)");
    return {QStringLiteral("DELETE FROM DTKSMK WHERE DTK IN ") + ofPaper,
            QStringLiteral("DELETE FROM DTKSMX WHERE DTK IN ") + ofPaper,
            QStringLiteral("DELETE FROM DTKSM WHERE DTK IN ") + ofPaper,
            QStringLiteral("DELETE FROM SJPF WHERE SJDH=:DH")};
}

QList<ScannedPage> Store::scannedPages(qint64 sheetSet) {
    QList<ScannedPage> pages;
    Query query(&m_connection);
    query.setSql(
        QStringLiteral("SELECT YM, FS, WJ, WJY, DD, ZT, TC FROM DTKSM WHERE DTK=:DTK ORDER BY YM"));
    query.bindInt(QStringLiteral("DTK"), sheetSet);
    // A bank that never read a scan has no table for them.
    if (!openAddedTable(query))
        return pages;
    QHash<int, int> at;
    for (; !query.eof(); query.next()) {
        ScannedPage page;
        page.sheetSet = sheetSet;
        page.page = int(query.fieldInt(QStringLiteral("YM")));
        page.copy = int(query.fieldInt(QStringLiteral("FS")));
        page.file = query.fieldText(QStringLiteral("WJ"));
        page.filePage = int(query.fieldInt(QStringLiteral("WJY")));
        page.upsideDown = query.fieldInt(QStringLiteral("DD")) != 0;
        const QString states = query.fieldText(QStringLiteral("ZT"));
        const QByteArray fills = query.field(QStringLiteral("TC")).toByteArray();
        for (int i = 0; i < states.size(); ++i) {
            ScannedBox box;
            box.state = stateOfLetter(states[i]);
            box.fill = i < fills.size() ? quint8(fills[i]) / 255.0 : 0.0;
            page.boxes.append(box);
        }
        at.insert(page.page, int(pages.size()));
        pages.append(page);
    }
    query.close();
    query.setSql(QStringLiteral("SELECT YM, XH, TP, JD FROM DTKSMK WHERE DTK=:DTK"));
    query.open();
    for (; !query.eof(); query.next()) {
        const auto page = at.constFind(int(query.fieldInt(QStringLiteral("YM"))));
        const int box = int(query.fieldInt(QStringLiteral("XH")));
        if (page == at.constEnd() || box < 0 || box >= pages[*page].boxes.size())
            continue;
        ScannedBox& b = pages[*page].boxes[box];
        b.picture = query.field(QStringLiteral("TP")).toByteArray();
        b.decision = query.isNull(QStringLiteral("JD"))
                         ? -1
                         : int(query.fieldInt(QStringLiteral("JD")) != 0);
    }
    return pages;
}

QHash<int, QString> Store::typedIds(qint64 sheetSet) {
    QHash<int, QString> ids;
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT FS, XSH FROM DTKSMX WHERE DTK=:DTK"));
    query.bindInt(QStringLiteral("DTK"), sheetSet);
    if (!openAddedTable(query))
        return ids;
    for (; !query.eof(); query.next())
        ids.insert(int(query.fieldInt(QStringLiteral("FS"))),
                   query.fieldText(QStringLiteral("XSH")));
    return ids;
}

std::optional<Scoring> Store::scoringOf(const QString& paper) {
    // A bank that never read a scan has neither table: nothing marked.
    const auto rows = [&](Query& query) {
        query.bindText(QStringLiteral("DH"), paper);
        if (!openAddedTable(query))
            return false;
        return !query.eof();
    };
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT PF FROM SJPF WHERE SJDH=:DH"));
    if (rows(query))
        return query.fieldInt(QStringLiteral("PF")) == 1 ? Scoring::Partial : Scoring::Exact;
    query.close();
    // Pages read before the rule was kept were marked exact. Copies marked
    // by hand only (their marks imported) follow no rule.
    query.setSql(
        QStringLiteral("SELECT 1 FROM DTKSM WHERE DTK IN (SELECT ID FROM DTK WHERE SJDH=:DH)"));
    if (rows(query))
        return Scoring::Exact;
    return std::nullopt;
}

Done Store::saveReadings(const QString& paper, const ReadingChange& change,
                         const std::function<Outcome<QList<CopyResult>>()>& mark) {
    try {
        ensureAddedTables(m_connection);
        ensureReadingTables(m_connection);
        // Writers of readings and results wait for each other: two batches
        // of one paper read at once each mark their copies from everything
        // stored before them.
        SaveTransaction transaction(m_connection,
                                    {QStringLiteral("DTKSM"), QStringLiteral("DTKSMK"),
                                     QStringLiteral("DTKSMX"), QStringLiteral("SJJG"),
                                     QStringLiteral("SJPF")});
        Query remove(&m_connection);
        Query insert(&m_connection);
        Query insertBox(&m_connection);
        insert.setSql(QStringLiteral("INSERT INTO DTKSM (DTK, YM, FS, WJ, WJY, DD, ZT, TC) VALUES "
                                     "(:DTK, :YM, :FS, :WJ, :WJY, :DD, :ZT, :TC)"));
        insertBox.setSql(QStringLiteral(
            "INSERT INTO DTKSMK (DTK, YM, XH, TP, JD) VALUES (:DTK, :YM, :XH, :TP, NULL)"));
        for (const ScannedPage& page : change.pages) {
            for (const char* sql : {"DELETE FROM DTKSM WHERE DTK=:DTK AND YM=:YM",
                                    "DELETE FROM DTKSMK WHERE DTK=:DTK AND YM=:YM"}) {
                remove.setSql(QString::fromLatin1(sql));
                remove.clearParams();
                remove.bindInt(QStringLiteral("DTK"), page.sheetSet);
                remove.bindInt(QStringLiteral("YM"), page.page);
                remove.execSql();
            }
            QString states;
            QByteArray fills;
            for (const ScannedBox& box : page.boxes) {
                states += stateLetter(box.state);
                fills += char(quint8(std::clamp(std::lround(box.fill * 255), 0L, 255L)));
            }
            insert.bindInt(QStringLiteral("DTK"), page.sheetSet);
            insert.bindInt(QStringLiteral("YM"), page.page);
            insert.bindInt(QStringLiteral("FS"), page.copy);
            insert.bindText(QStringLiteral("WJ"), page.file);
            insert.bindInt(QStringLiteral("WJY"), page.filePage);
            insert.bindInt(QStringLiteral("DD"), page.upsideDown ? 1 : 0);
            insert.bindText(QStringLiteral("ZT"), states);
            insert.bindBlob(QStringLiteral("TC"), fills);
            insert.execSql();
            for (int i = 0; i < page.boxes.size(); ++i) {
                if (page.boxes[i].state != BoxState::Uncertain)
                    continue;
                insertBox.bindInt(QStringLiteral("DTK"), page.sheetSet);
                insertBox.bindInt(QStringLiteral("YM"), page.page);
                insertBox.bindInt(QStringLiteral("XH"), i);
                insertBox.bindBlob(QStringLiteral("TP"), page.boxes[i].picture);
                insertBox.execSql();
            }
        }
        Query decide(&m_connection);
        decide.setSql(
            QStringLiteral("UPDATE DTKSMK SET JD=:JD WHERE DTK=:DTK AND YM=:YM AND XH=:XH"));
        for (const BoxDecision& d : change.decisions) {
            decide.bindInt(QStringLiteral("JD"), d.marked ? 1 : 0);
            decide.bindInt(QStringLiteral("DTK"), d.sheetSet);
            decide.bindInt(QStringLiteral("YM"), d.page);
            decide.bindInt(QStringLiteral("XH"), d.box);
            if (decide.execSql() == 0)
                return Problem(saveFailure(QStringLiteral("a box decided on is no uncertain box")));
        }
        Query typed(&m_connection);
        for (const TypedId& id : change.ids) {
            typed.setSql(QStringLiteral("DELETE FROM DTKSMX WHERE DTK=:DTK AND FS=:FS"));
            typed.clearParams();
            typed.bindInt(QStringLiteral("DTK"), id.sheetSet);
            typed.bindInt(QStringLiteral("FS"), id.copy);
            typed.execSql();
            if (id.id.isEmpty())
                continue;
            typed.setSql(
                QStringLiteral("INSERT INTO DTKSMX (DTK, FS, XSH) VALUES (:DTK, :FS, :XSH)"));
            typed.bindText(QStringLiteral("XSH"), id.id);
            typed.execSql();
        }
        QList<CopyResult> marked;
        if (mark) {
            const Outcome<QList<CopyResult>> copies = mark();
            if (!copies)
                return copies.problem();
            marked = copies.value();
        }
        // After marking, which may compare the rule stored before.
        if (change.scoring) {
            Query rule(&m_connection);
            rule.setSql(QStringLiteral("DELETE FROM SJPF WHERE SJDH=:DH"));
            rule.bindText(QStringLiteral("DH"), paper);
            rule.execSql();
            rule.setSql(QStringLiteral("INSERT INTO SJPF (SJDH, PF) VALUES (:DH, :PF)"));
            rule.bindInt(QStringLiteral("PF"), *change.scoring == Scoring::Partial ? 1 : 0);
            rule.execSql();
        }
        if (mark) {
            const Outcome<QList<int>> saved = saveCopyResults(paper, marked, true);
            if (!saved)
                return saved.problem();
        }
        transaction.commit();
    } catch (const DbError& e) {
        if (e.reason() == DbError::Reason::ConnectionLost)
            throw;
        return Problem(saveFailure(e.text()));
    }
    return Done::done();
}

} // namespace tolvane::db

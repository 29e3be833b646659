#include "db/Paper.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "db/Store.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace tolvane::db {

QString longTimeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop every run of 't' outside quoted text, with the blanks that
    // separate it from the rest.
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (!quoted && c == QLatin1Char('t')) {
            while (i < format.size() && format[i] == QLatin1Char('t'))
                ++i;
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            if (out.isEmpty())
                while (i < format.size() && format[i].isSpace())
                    ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out.trimmed();
}

QString paperIdentifier(const QDateTime& when, const QLocale& locale) {
    const QDate date = when.date();
    const QTime raw = when.time();
    const QTime time(raw.hour(), raw.minute(), raw.second());
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    if (time == QTime(0, 0))
        return dateText;
    return dateText + QLatin1Char(' ') + locale.toString(time, longTimeFormatWithoutZone(locale));
}

namespace {

// How far the search for a free second goes: a day of papers saved one a
// second is far beyond any department.
constexpr qint64 kMaxSecondsAhead = 24 * 60 * 60;
// The seconds the first look for a free one covers, and the most one look
// covers: the looks grow, so that identifiers far ahead of the clock (many
// saves a second) take a few queries, not one per second.
constexpr qint64 kFirstLook = 16;
constexpr qint64 kLongestLook = 256;
// Parameters of one statement, below what any bank takes.
constexpr int kMaxParameters = 900;

// The identifiers `papers` take at each of `count` seconds from `from` on.
QList<QStringList> candidatesFrom(const QList<Paper>& papers, qint64 from, qint64 count) {
    QList<QStringList> candidates;
    for (qint64 s = from; s < from + count; ++s)
        candidates << identifiersMovedBy(papers, s);
    return candidates;
}

// Which of `identifiers` a paper holds already, in one query per few hundred.
QSet<QString> takenAmong(Query& query, const QStringList& identifiers) {
    QSet<QString> taken;
    for (int at = 0; at < identifiers.size(); at += kMaxParameters) {
        const QStringList part = identifiers.mid(at, kMaxParameters);
        QStringList names;
        for (int i = 0; i < part.size(); ++i)
            names << QStringLiteral(":C%1").arg(i);
        query.close();
        query.clearParams();
        query.setSql(QStringLiteral("SELECT SJDH FROM SJ WHERE SJDH IN (%1)")
                         .arg(names.join(QLatin1Char(','))));
        for (int i = 0; i < part.size(); ++i)
            query.bindText(QStringLiteral("C%1").arg(i), part[i]);
        query.open();
        for (; !query.eof(); query.next())
            // Compared as the bank compares them: without regard to case.
            taken << query.fieldText(QStringLiteral("SJDH")).toCaseFolded();
        query.close();
    }
    query.clearParams();
    return taken;
}

bool anyIn(const QSet<QString>& taken, const QStringList& identifiers) {
    return std::any_of(identifiers.begin(), identifiers.end(),
                       [&](const QString& id) { return taken.contains(id.toCaseFolded()); });
}

// Writes the paper row of `paper` under `identifier`; false, with nothing
// written, when the identifier is taken or another save is claiming it.
bool claim(Query& query, const QString& identifier, const Paper& paper) {
    query.close();
    return insertUnlessTaken(*query.connection(), QStringLiteral("SJ"), QStringLiteral("SJDH"),
                             {{QStringLiteral("SJDH"), identifier},
                              {QStringLiteral("CJLS"), paper.creator},
                              {QStringLiteral("ND"), paper.difficulty}});
}

// Takes back paper rows this transaction claimed (the identifiers are
// unique, so the rows are this save's own, not yet seen by anyone).
void unclaim(Query& query, const QStringList& identifiers) {
    for (const QString& identifier : identifiers) {
        query.close();
        query.clearParams();
        query.setSql(QStringLiteral("DELETE FROM SJ WHERE SJDH=:SJDH"));
        query.bindText(QStringLiteral("SJDH"), identifier);
        query.execSql();
    }
    query.clearParams();
}

// Claims every paper's identifier of one second, or none of them.
bool claimAll(Query& query, const QList<Paper>& papers, const QStringList& identifiers) {
    QStringList claimed;
    for (int p = 0; p < papers.size(); ++p) {
        if (!claim(query, identifiers[p], papers[p])) {
            unclaim(query, claimed);
            return false;
        }
        claimed << identifiers[p];
    }
    return true;
}

// The question rows of the papers, several to a statement.
void writeQuestions(Query& query, const QList<Paper>& papers, const QStringList& identifiers) {
    struct Row {
        const QString* identifier;
        const PaperQuestion* question;
    };
    std::vector<Row> rows;
    for (int p = 0; p < papers.size(); ++p)
        for (const PaperQuestion& q : papers[p].questions)
            rows.push_back({&identifiers[p], &q});
    constexpr int kRowsPerStatement = kMaxParameters / 4;
    for (size_t at = 0; at < rows.size(); at += kRowsPerStatement) {
        const size_t end = std::min(rows.size(), at + kRowsPerStatement);
        QStringList values;
        for (size_t i = at; i < end; ++i)
            values << QStringLiteral("(:S%1,:T%1,:B%1,:F%1)").arg(i - at);
        query.close();
        query.clearParams();
        query.setSql(QStringLiteral("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ") +
                     values.join(QLatin1Char(',')));
        for (size_t i = at; i < end; ++i) {
            const QString n = QString::number(i - at);
            query.bindText(QStringLiteral("S") + n, *rows[i].identifier);
            query.bindInt(QStringLiteral("T") + n, rows[i].question->typeId);
            query.bindInt(QStringLiteral("B") + n, rows[i].question->number);
            query.bindInt(QStringLiteral("F") + n, rows[i].question->mark);
        }
        query.execSql();
    }
    query.clearParams();
}

} // namespace

QStringList identifiersMovedBy(const QList<Paper>& papers, qint64 seconds) {
    QStringList identifiers;
    for (const Paper& paper : papers) {
        const QString own = paper.madeAt.isValid() ? paperIdentifier(paper.madeAt) : QString();
        if (seconds == 0 || own.isEmpty() || !paper.identifier.startsWith(own)) {
            identifiers << paper.identifier;
            continue;
        }
        // What follows the time's text (paper B's mark) follows the new time.
        identifiers << paperIdentifier(paper.madeAt.addSecs(seconds)) +
                           paper.identifier.mid(own.size());
    }
    return identifiers;
}

namespace {

// Which of the seconds `offsets` (from the papers' own) are free for all
// the papers, in one query.
QList<bool> freeAt(Query& query, const QList<Paper>& papers, const QList<qint64>& offsets) {
    QList<QStringList> candidates;
    QStringList all;
    for (qint64 offset : offsets) {
        candidates << identifiersMovedBy(papers, offset);
        all += candidates.last();
    }
    const QSet<QString> taken = takenAmong(query, all);
    QList<bool> free;
    for (const QStringList& c : candidates)
        free << !anyIn(taken, c);
    return free;
}

// How many seconds on from their own the papers find their first free one;
// -1 when none is free within a day. While papers are saved faster than one
// a second their identifiers run ahead of the clock, the seconds taken
// making one run from the papers' own: its end is found by looking at
// seconds ever further apart, then between the last taken and the first
// free of them, a few seconds a query. Seconds left free inside the run (a
// paper deleted since) may be passed over there; the first seconds are all
// looked at, so a paper of a quiet second always takes the next free one.
qint64 firstFreeAhead(Query& query, const QList<Paper>& papers) {
    QList<qint64> offsets;
    for (qint64 s = 0; s < kFirstLook; ++s)
        offsets << s;
    for (qint64 s = kFirstLook; s < kMaxSecondsAhead; s *= 2)
        offsets << s;
    offsets << kMaxSecondsAhead - 1;
    QList<bool> free = freeAt(query, papers, offsets);
    const auto firstFree = std::find(free.begin(), free.end(), true);
    if (firstFree == free.end())
        return -1;
    const qsizetype at = firstFree - free.begin();
    if (at < kFirstLook)
        return offsets[at];
    // Taken at `low`, free at `high`: narrowed down to neighbours.
    qint64 low = offsets[at - 1];
    qint64 high = offsets[at];
    constexpr qint64 kProbes = 16;
    while (high - low > 1) {
        const qint64 step = std::max<qint64>(1, (high - low) / (kProbes + 1));
        QList<qint64> between;
        for (qint64 s = low + step; s < high && between.size() < kProbes; s += step)
            between << s;
        free = freeAt(query, papers, between);
        const auto found = std::find(free.begin(), free.end(), true);
        const qsizetype i = found - free.begin();
        if (found != free.end())
            high = between[i];
        if (i > 0)
            low = between[i - 1];
    }
    return high;
}

// The identifiers the papers are written under, their paper rows claimed
// already; empty when none could be (a paper without a time whose
// identifier is taken, or a day of seconds taken).
QStringList claimFreeSecond(Query& query, const QList<Paper>& papers) {
    const QStringList own = identifiersMovedBy(papers, 0);
    const bool movable = std::any_of(papers.begin(), papers.end(),
                                     [](const Paper& p) { return p.madeAt.isValid(); });
    if (!movable)
        return claimAll(query, papers, own) ? own : QStringList();
    // An identifier no move changes (a paper without a time) that is taken
    // stays taken whatever second the others move to.
    const QStringList moved = identifiersMovedBy(papers, 1);
    QStringList fixed;
    for (int p = 0; p < papers.size(); ++p)
        if (own[p] == moved[p])
            fixed << own[p];
    if (!fixed.isEmpty() && anyIn(takenAmong(query, fixed), fixed))
        return {};

    qint64 from = firstFreeAhead(query, papers);
    if (from < 0)
        return {};
    qint64 look = kFirstLook;
    while (from < kMaxSecondsAhead) {
        const qint64 count = std::min(look, kMaxSecondsAhead - from);
        const QList<QStringList> candidates = candidatesFrom(papers, from, count);
        QStringList all;
        for (const QStringList& c : candidates)
            all += c;
        const QSet<QString> taken = takenAmong(query, all);
        // The first second found free may be claimed by another save in
        // the meantime: then the next one.
        for (const QStringList& c : candidates)
            if (!anyIn(taken, c) && claimAll(query, papers, c))
                return c;
        from += count;
        look = std::min(look * 2, kLongestLook);
    }
    return {};
}

} // namespace

Outcome<QStringList> Store::savePapers(const QList<Paper>& papers) {
    Query query(&m_connection);
    // No table is locked: on a server the unique index on SJDH keeps two
    // saves of the same second apart (claim()), so saves of different
    // lecturers run side by side.
    SaveTransaction transaction(m_connection);
    QStringList identifiers;
    try {
        identifiers = claimFreeSecond(query, papers);
        if (identifiers.isEmpty()) {
            transaction.rollback();
            return Problem(QStringLiteral("The paper could not be stored."));
        }
        // A refused question row takes back everything of these papers
        // with the rollback. Nothing is deleted after it: another lecturer
        // may have saved under the same identifiers since.
        writeQuestions(query, papers, identifiers);
        transaction.commit();
    } catch (const DbError& e) {
        transaction.rollback();
        // A lost connection is said as such, not as a refused row.
        if (e.reason() == DbError::Reason::ConnectionLost)
            throw;
        return Problem(e.text());
    }
    return identifiers;
}

} // namespace tolvane::db

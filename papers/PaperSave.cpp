#include "papers/PaperSave.h"

#include "db/Saving.h"

#include <algorithm>

#include <limits>

namespace tolvane::papers {

QString paperDifficultyText(qint64 weight) {
    if (weight >= 191)
        return QStringLiteral("Hard");
    if (weight <= 109)
        return QStringLiteral("Easy");
    return QStringLiteral("Medium");
}

qint64 clampTo64(__int128 weight) {
    const __int128 hi = std::numeric_limits<qint64>::max();
    const __int128 lo = std::numeric_limits<qint64>::min();
    return static_cast<qint64>(weight > hi ? hi : (weight < lo ? lo : weight));
}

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

PaperRecord newPaper(const QString& creator, qint64 weight, const QDateTime& when) {
    PaperRecord paper;
    paper.identifier = paperIdentifier(when);
    paper.creator = creator;
    paper.difficulty = paperDifficultyText(weight);
    paper.madeAt = when;
    return paper;
}

namespace {

// Whether SJ holds a paper under any of `identifiers`.
bool anyTaken(db::Query& query, const QStringList& identifiers) {
    for (const QString& identifier : identifiers) {
        query.close();
        query.setSql(QStringLiteral("SELECT SJDH FROM SJ WHERE SJDH=:SJDH"));
        query.bindText(QStringLiteral("SJDH"), identifier);
        query.open();
        const bool taken = !query.eof();
        query.close();
        if (taken)
            return true;
    }
    return false;
}

// How far the search for a free second goes: a day of papers saved one a
// second is far beyond any department.
constexpr qint64 kMaxSecondsAhead = 24 * 60 * 60;

} // namespace

QStringList identifiersMovedBy(const QList<PaperRecord>& papers, qint64 seconds) {
    QStringList identifiers;
    for (const PaperRecord& paper : papers) {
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

bool storePapers(db::Query& query, const QList<PaperRecord>& papers, QStringList* stored) {
    // The papers' table is held from the look for a free identifier to the
    // commit, so that another lecturer's save cannot take it in between.
    db::SaveTransaction transaction(*query.connection(), {QStringLiteral("SJ")});

    const bool movable = std::any_of(papers.begin(), papers.end(),
                                     [](const PaperRecord& p) { return p.madeAt.isValid(); });
    QStringList identifiers = identifiersMovedBy(papers, 0);
    if (movable) {
        qint64 seconds = 0;
        while (anyTaken(query, identifiers) && seconds < kMaxSecondsAhead)
            identifiers = identifiersMovedBy(papers, ++seconds);
    }
    // Posts the pending row; a refusal takes back everything of these
    // papers.
    const auto post = [&] {
        try {
            query.post();
            return true;
        } catch (const db::DbError& e) {
            transaction.rollback();
            query.cancel();
            // A lost connection is said as such, not as a refused row.
            if (e.reason() == db::DbError::Reason::ConnectionLost)
                throw;
            return false;
        }
    };

    // The rows are only appended: the result sets are opened empty, since
    // reading every saved paper's rows first would make each save slower
    // than the last (on a server they are all read on opening).
    query.close();
    query.setSql(QStringLiteral("SELECT * FROM SJ WHERE 1=0"));
    query.open();
    for (int p = 0; p < papers.size(); ++p) {
        const PaperRecord& paper = papers[p];
        query.append();
        query.setFieldText(QStringLiteral("SJDH"), identifiers[p]);
        query.setFieldText(QStringLiteral("CJLS"), paper.creator);
        query.setFieldText(QStringLiteral("ND"), paper.difficulty);
        // A refused paper row clears nothing: it may be refused because a
        // paper saved earlier holds the same identifier, and that one must
        // stay.
        if (!post())
            return false;
    }

    query.close();
    query.setSql(QStringLiteral("SELECT * FROM SJT WHERE 1=0"));
    query.open();
    for (int p = 0; p < papers.size(); ++p) {
        for (const PaperQuestion& q : papers[p].questions) {
            query.append();
            query.setFieldText(QStringLiteral("SJDH"), identifiers[p]);
            query.setFieldInt(QStringLiteral("TypeID"), q.typeId);
            query.setFieldInt(QStringLiteral("BH"), q.number);
            query.setFieldInt(QStringLiteral("FZ"), q.mark);
            // The rollback has taken back every row of these papers. Nothing
            // is deleted after it: another lecturer may have saved under the
            // same identifiers since.
            if (!post())
                return false;
        }
    }
    try {
        transaction.commit();
    } catch (const db::DbError& e) {
        transaction.rollback();
        if (e.reason() == db::DbError::Reason::ConnectionLost)
            throw;
        return false;
    }
    query.close();
    if (stored)
        *stored = identifiers;
    return true;
}

} // namespace tolvane::papers

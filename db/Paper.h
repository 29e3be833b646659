#pragma once

// A saved paper as the rest of the program sees it: its identifier, creator
// and difficulty, its questions with their marks, and its versions. Read and
// written through the store of its bank (Store.h); nothing above db/ reads
// the paper tables itself.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace tolvane::db {

// One question of a paper: which question, and its mark.
struct PaperQuestion {
    int typeId = 0;
    int number = 0;
    int mark = 0;
    friend bool operator==(const PaperQuestion& a, const PaperQuestion& b) {
        return a.typeId == b.typeId && a.number == b.number && a.mark == b.mark;
    }
};

// One question of a version, in the version's order.
struct VersionQuestion {
    int typeId = 0;
    qint64 number = 0;
    qint64 mark = 0;
    // Its number within its section in the saved paper (1 for the first).
    int savedNumber = 0;
    // Multiple choice: the stored index of the choice printed at each place
    // (empty: the stored order).
    QList<int> choiceOrder;
    // A question with numbers of its own: the values the version drew for
    // its variables, by name (kept with the version, so that it prints
    // again with the same numbers).
    QMap<QString, double> values = {};
};

// A version of a paper: A (index 0) is the paper as saved; B to Z are kept
// with the paper once made, so that printing them again gives the same
// papers and keys.
struct PaperVersion {
    int index = 0; // 0 = A
    bool shuffledChoices = false;
    // Sections in the paper's order (types 1, 2, 3, 5, 4, 6).
    QList<VersionQuestion> questions;
    QChar letter() const { return QChar(u'A' + index); }
};

struct Paper {
    // The identifier: the local date and time it was saved, as text.
    QString identifier;
    // The user name of whoever saved it.
    QString creator;
    // "Easy", "Medium" or "Hard".
    QString difficulty;
    // Its questions in the order they were stored.
    QList<PaperQuestion> questions;
    // Versions B to Z as kept with it (read with the paper; a new paper has
    // none).
    QList<PaperVersion> versions = {};
    // When a new paper was made, its identifier being this time's text (and,
    // for paper B, its mark after it). A paper with a time takes the next
    // free second when another paper holds its identifier; one without is
    // refused then. Not stored.
    QDateTime madeAt = {};

    qint64 totalMark() const {
        qint64 total = 0;
        for (const PaperQuestion& q : questions)
            total += q.mark;
        return total;
    }
};

} // namespace tolvane::db

#include <QLocale>
#include <QStringList>

namespace tolvane::db {

// A paper's identifier: the local date and time of saving as the lecturer's
// desktop writes them, the short date, a blank and the long time without a
// time zone; at exactly midnight the date alone. Its resolution is a second.
QString paperIdentifier(const QDateTime& when, const QLocale& locale = QLocale::system());
// The locale's long time format without its time-zone part.
QString longTimeFormatWithoutZone(const QLocale& locale);
// The identifiers `papers` take when their time is moved on by `seconds`:
// a paper without a time, or whose identifier is not its time's text, keeps
// its own.
QStringList identifiersMovedBy(const QList<Paper>& papers, qint64 seconds);

} // namespace tolvane::db

namespace tolvane::db {

// A multiple-choice question's choice order as a version keeps it: the
// letter of the stored choice printed at each place ("CADB"), and back; a
// text that is no order of the choices reads as none (the stored order).
QString choiceOrderText(const QList<int>& order);
QList<int> choiceOrderFromText(const QString& text);

} // namespace tolvane::db

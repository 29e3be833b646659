// The store's answer sheets: a printed set, its pages, the boxes of each
// version's sheet pages and the students a class list assigned.

#include "db/Query.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "db/Store.h"

#include <QHash>
#include <QPair>

#include <cmath>

namespace tolvane::db {

namespace {

// Sizes are kept in hundredths of a point, as whole numbers both kinds of
// bank store alike.
qint64 hundredths(double points) {
    // Rounds half away from zero, so a width of 841.89 points is stored as 84189 and readSet's
    // division by 100 gives 841.89 back.
    return qint64(std::llround(points * 100));
}

// Each letter is the one boxesFromText reads back; the return after the switch only answers a
// value outside the enum's three, as a choice box.
QChar kindLetter(SheetBoxKind kind) {
    switch (kind) {
    case SheetBoxKind::Choice:
        return u'c';
    case SheetBoxKind::Id:
        return u'i';
    case SheetBoxKind::Score:
        return u's';
    }
    return u'c';
}

// Twelve significant digits in the shortest form: 72.5 is written "72.5" and 100.0 is written
// "100", so a line holds no trailing zeros.
QString number(double value) {
    return QString::number(value, 'g', 12);
}

// One line per box: kind (c, i, s), question, choice letter ('-' for
// none), column, digit, value, then x, y, width and height in points, and
// for a matching question's item the item (a box of any other question has
// ten fields, as it always had).
QString boxesText(const QList<SheetBox>& boxes) {
    // Fields are joined with single spaces, so boxesFromText can split them back only because no
    // field holds a space. The item is appended only when it is above zero, which makes the
    // eleventh field.
    QStringList lines;
    lines.reserve(boxes.size());
    for (const SheetBox& b : boxes)
        lines << QStringList{QString(kindLetter(b.kind)),
                             QString::number(b.question),
                             b.choice.isNull() ? QStringLiteral("-") : QString(b.choice),
                             QString::number(b.column),
                             QString::number(b.digit),
                             number(b.value),
                             number(b.rect.x()),
                             number(b.rect.y()),
                             number(b.rect.width()),
                             number(b.rect.height())}
                         .join(QLatin1Char(' ')) +
                     (b.item > 0 ? QStringLiteral(" %1").arg(b.item) : QString());
    return lines.join(QLatin1Char('\n'));
}

QList<SheetBox> boxesFromText(const QString& text) {
    QList<SheetBox> boxes;
    // Empty lines are skipped, so an empty text gives a set page with no boxes. Any line with a
    // field count other than 10 or 11 throws instead of being passed over.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() != 10 && f.size() != 11)
            throw DbError(QStringLiteral("A stored answer sheet is damaged."));
        SheetBox b;
        // A letter other than "i" or "s" is read as a choice box, the same fallback kindLetter
        // uses.
        b.kind = f[0] == QLatin1String("i")   ? SheetBoxKind::Id
                 : f[0] == QLatin1String("s") ? SheetBoxKind::Score
                                              : SheetBoxKind::Choice;
        b.question = f[1].toInt();
        if (f[2] != QLatin1String("-"))
            b.choice = f[2].at(0);
        b.column = f[3].toInt();
        b.digit = f[4].toInt();
        b.value = f[5].toDouble();
        b.rect = QRectF(f[6].toDouble(), f[7].toDouble(), f[8].toDouble(), f[9].toDouble());
        if (f.size() == 11)
            b.item = f[10].toInt();
        boxes << b;
    }
    return boxes;
}

// Compares box by box in order, so the same boxes in another order count as different. Sizes and
// places are compared as exact doubles.
bool sameBoxes(const QList<SheetBox>& a, const QList<SheetBox>& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].question != b[i].question ||
            a[i].choice != b[i].choice || a[i].column != b[i].column || a[i].digit != b[i].digit ||
            a[i].value != b[i].value || a[i].rect != b[i].rect || a[i].item != b[i].item)
            return false;
    return true;
}

// The whole set of the DTK row `query` stands on.
SheetSet readSet(Connection& connection, const Query& row) {
    SheetSet set;
    // MY is read as a signed integer and cast back to the unsigned key, mirroring the qint64 cast
    // it was bound with when saved.
    set.number = row.fieldInt(QStringLiteral("ID"));
    set.key = quint64(row.fieldInt(QStringLiteral("MY")));
    set.paper = row.fieldText(QStringLiteral("SJDH"));
    set.size = row.fieldText(QStringLiteral("ZZ"));
    set.pageWidthPt = double(row.fieldInt(QStringLiteral("KD"))) / 100;
    set.pageHeightPt = double(row.fieldInt(QStringLiteral("GD"))) / 100;
    set.idDigits = int(row.fieldInt(QStringLiteral("XHWS")));

    Query q(&connection);
    q.setSql(QStringLiteral("SELECT BB, KY, FK FROM DTKB WHERE DTK=:ID"));
    q.bindInt(QStringLiteral("ID"), set.number);
    q.open();
    // One box list per (version, sheet page), as saveSheetSet stores it once for all copies of
    // that version.
    QHash<QPair<int, int>, QList<SheetBox>> layouts;
    for (; !q.eof(); q.next())
        layouts.insert(
            {int(q.fieldInt(QStringLiteral("BB"))), int(q.fieldInt(QStringLiteral("KY")))},
            boxesFromText(q.fieldText(QStringLiteral("FK"))));

    // No new binding: this statement and the next name the same :ID that was bound for the first.
    q.setSql(QStringLiteral("SELECT YM, FS, BB, KY FROM DTKY WHERE DTK=:ID ORDER BY YM"));
    q.open();
    for (; !q.eof(); q.next()) {
        SheetPage page;
        page.page = int(q.fieldInt(QStringLiteral("YM")));
        page.copy = int(q.fieldInt(QStringLiteral("FS")));
        page.version = int(q.fieldInt(QStringLiteral("BB")));
        page.sheetPage = int(q.fieldInt(QStringLiteral("KY")));
        // A page whose layout row is missing gets an empty box list instead of an error.
        page.boxes = layouts.value({page.version, page.sheetPage});
        set.pages << page;
    }

    q.setSql(QStringLiteral("SELECT FS, XH, XM FROM DTKS WHERE DTK=:ID ORDER BY FS"));
    q.open();
    for (; !q.eof(); q.next()) {
        const int copy = int(q.fieldInt(QStringLiteral("FS")));
        // A copy number outside 1 to the number of pages is dropped. Students are padded with
        // empty entries so that students[copy - 1] always exists, and copies saved without a
        // student stay empty.
        if (copy < 1 || copy > set.pages.size())
            continue;
        while (set.students.size() < copy)
            set.students << SheetStudent();
        set.students[copy - 1] = {q.fieldText(QStringLiteral("XH")),
                                  q.fieldText(QStringLiteral("XM"))};
    }
    return set;
}

} // namespace

// Checks the pages and the paper before anything is written. Inside one transaction it then checks
// that the key is unused, takes the next set number and writes the set, its distinct layouts, its
// pages and its students. It returns the new set's number.
Outcome<qint64> Store::saveSheetSet(const SheetSet& set) {
    if (set.pages.isEmpty())
        return Problem(QStringLiteral("A set of answer sheets needs at least one page."));
    if (!paper(set.paper))
        return Problem(QStringLiteral("There is no saved paper \"%1\".").arg(set.paper));
    // Every copy of a version has the same boxes on the same sheet page:
    // they are stored once.
    QHash<QPair<int, int>, const SheetPage*> layouts;
    // QHash's order is unspecified; this list keeps the layouts in the order their pages first
    // appear, which is the order they are written.
    QList<QPair<int, int>> layoutOrder;
    for (const SheetPage& page : set.pages) {
        const QPair<int, int> at{page.version, page.sheetPage};
        if (const SheetPage* first = layouts.value(at)) {
            if (!sameBoxes(first->boxes, page.boxes))
                return Problem(QStringLiteral("Two copies of version %1 differ on page %2.")
                                   .arg(QChar(u'A' + page.version))
                                   .arg(page.sheetPage));
        } else {
            layouts.insert(at, &page);
            layoutOrder << at;
        }
    }
    // A key of 0 means none was given, and a new one is made.
    const quint64 key = set.key != 0 ? set.key : newSheetKey();

    // A role that may write rows but make no table finds them made.
    try {
        ensureAddedTables(m_connection);
    } catch (const DbError& e) {
        // Any failure other than a lost connection is swallowed, so saving goes on and relies on
        // the tables already being there.
        if (e.reason() == DbError::Reason::ConnectionLost)
            throw;
    }
    // Writers of sets wait for each other, so that two sets never take one
    // number.
    SaveTransaction transaction(m_connection, {QStringLiteral("DTK")});
    Query q(&m_connection);
    q.setSql(QStringLiteral("SELECT ID FROM DTK WHERE MY=:MY"));
    q.bindInt(QStringLiteral("MY"), qint64(key));
    q.open();
    // Leaving here returns before commit(), so nothing of this set is committed.
    if (!q.eof())
        return Problem(QStringLiteral("Another set of answer sheets has the same key."));
    q.setSql(QStringLiteral("SELECT MAX(ID) AS N FROM DTK"));
    q.open();
    // The number follows the highest one stored. Because the transaction above is taken for DTK
    // first, no other writer can read the same highest number in between.
    const qint64 number = q.fieldInt(QStringLiteral("N")) + 1;

    q.setSql(QStringLiteral("INSERT INTO DTK (ID, SJDH, MY, ZZ, KD, GD, XHWS) VALUES (:ID, :DH, "
                            ":MY, :ZZ, :KD, :GD, :XHWS)"));
    q.bindInt(QStringLiteral("ID"), number);
    q.bindText(QStringLiteral("DH"), set.paper);
    q.bindInt(QStringLiteral("MY"), qint64(key));
    q.bindText(QStringLiteral("ZZ"), set.size);
    q.bindInt(QStringLiteral("KD"), hundredths(set.pageWidthPt));
    q.bindInt(QStringLiteral("GD"), hundredths(set.pageHeightPt));
    q.bindInt(QStringLiteral("XHWS"), set.idDigits);
    q.execSql();
    // Parameters are cleared between statements, so one statement's bindings never reach the next.
    // Within a loop each round binds every name again.
    q.clearParams();

    q.setSql(QStringLiteral("INSERT INTO DTKB (DTK, BB, KY, FK) VALUES (:ID, :BB, :KY, :FK)"));
    for (const QPair<int, int>& at : std::as_const(layoutOrder)) {
        q.bindInt(QStringLiteral("ID"), number);
        q.bindInt(QStringLiteral("BB"), at.first);
        q.bindInt(QStringLiteral("KY"), at.second);
        q.bindText(QStringLiteral("FK"), boxesText(layouts.value(at)->boxes));
        q.execSql();
    }
    q.clearParams();
    q.setSql(
        QStringLiteral("INSERT INTO DTKY (DTK, YM, FS, BB, KY) VALUES (:ID, :YM, :FS, :BB, :KY)"));
    for (const SheetPage& page : set.pages) {
        q.bindInt(QStringLiteral("ID"), number);
        q.bindInt(QStringLiteral("YM"), page.page);
        q.bindInt(QStringLiteral("FS"), page.copy);
        q.bindInt(QStringLiteral("BB"), page.version);
        q.bindInt(QStringLiteral("KY"), page.sheetPage);
        q.execSql();
    }
    q.clearParams();
    q.setSql(QStringLiteral("INSERT INTO DTKS (DTK, FS, XH, XM) VALUES (:ID, :FS, :XH, :XM)"));
    // Copies are numbered from 1, as readSet expects. A student with neither an ID nor a name gets
    // no row and reads back as an empty entry.
    for (int copy = 1; copy <= set.students.size(); ++copy) {
        const SheetStudent& s = set.students[copy - 1];
        if (s.id.isEmpty() && s.name.isEmpty())
            continue;
        q.bindInt(QStringLiteral("ID"), number);
        q.bindInt(QStringLiteral("FS"), copy);
        q.bindText(QStringLiteral("XH"), s.id);
        q.bindText(QStringLiteral("XM"), s.name);
        q.execSql();
    }
    transaction.commit();
    return number;
}

std::optional<SheetSet> Store::sheetSetOfKey(quint64 key) {
    Query q(&m_connection);
    q.setSql(QStringLiteral("SELECT * FROM DTK WHERE MY=:MY"));
    q.bindInt(QStringLiteral("MY"), qint64(key));
    // A false result from openAddedTable, like an empty result, is answered as no set with that
    // key.
    if (!openAddedTable(q) || q.eof())
        return std::nullopt;
    return readSet(m_connection, q);
}

QList<SheetSet> Store::sheetSets(const QString& paper) {
    Query q(&m_connection);
    // Sets come in the order of their numbers, which is the order they were saved.
    q.setSql(QStringLiteral("SELECT * FROM DTK WHERE SJDH=:DH ORDER BY ID"));
    q.bindText(QStringLiteral("DH"), paper);
    QList<SheetSet> sets;
    if (!openAddedTable(q))
        return sets;
    for (; !q.eof(); q.next())
        sets << readSet(m_connection, q);
    return sets;
}

QStringList sheetSetDeletions() {
    const QString ofPaper = QStringLiteral("(SELECT ID FROM DTK WHERE SJDH=:DH)");
    // The rows of DTKS, DTKB and DTKY are deleted before DTK, because their subqueries find the
    // sets through DTK. Deleting DTK first would leave those rows behind. Every statement takes
    // the paper as :DH.
    return {QStringLiteral("DELETE FROM DTKS WHERE DTK IN ") + ofPaper,
            QStringLiteral("DELETE FROM DTKB WHERE DTK IN ") + ofPaper,
            QStringLiteral("DELETE FROM DTKY WHERE DTK IN ") + ofPaper,
            QStringLiteral("DELETE FROM DTK WHERE SJDH=:DH")};
}

} // namespace tolvane::db

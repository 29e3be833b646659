/*
 * Turns a paper's copy results into text: a CSV of box-marked responses, a CSV of marks per
 * question, and a gradebook CSV of ID and total. It also writes such text to a file. Each CSV
 * builder writes its heading first and then walks the copies in the order given, so an empty list
 * yields the heading alone. Versions are written as letters from their index, with 0 as A and 2 as
 * C.
 */
#include "sheets/MarkExport.h"

#include "core/Csv.h"
#include "core/WholeFile.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <map>

namespace tolvane::sheets {

namespace {

// Up to 10 significant digits without trailing zeros: 2.5 gives "2.5", 3.0 gives "3".
QString number(double value) {
    return QString::number(value, 'g', 10);
}

QString stateText(db::ResultState state) {
    switch (state) {
    case db::ResultState::Read:
        return QStringLiteral("read");
    case db::ResultState::Uncertain:
        return QStringLiteral("uncertain");
    case db::ResultState::Reviewed:
        return QStringLiteral("reviewed");
    }
    // Reached only by a value outside the three named states; it is written as "read".
    return QStringLiteral("read");
}

} // namespace

QString responsesCsv(const QList<db::CopyResult>& copies) {
    QString out =
        QStringLiteral("student,copy,version,question,type,number,marked,correct,mark,state\n");
    for (const db::CopyResult& copy : copies)
        for (const db::QuestionResult& q : copy.questions) {
            // The questions marked from their boxes; a matching question's
            // letters are one per item.
            if (q.typeId != 1 && q.typeId != 7)
                continue;
            out += QStringList{csvField(copy.student),
                               QString::number(copy.copy),
                               QString(QChar(u'A' + copy.version)),
                               QString::number(q.question),
                               QString::number(q.typeId),
                               QString::number(q.number),
                               q.marked,
                               q.correct,
                               number(q.mark),
                               stateText(q.state)}
                       .join(QLatin1Char(','));
            out += QLatin1Char('\n');
        }
    return out;
}

QString marksCsv(const QList<db::CopyResult>& copies) {
    // The questions of every copy, by their place in the saved paper.
    std::map<int, bool> places;
    for (const db::CopyResult& copy : copies)
        for (const db::QuestionResult& q : copy.questions)
            places[q.question] = true;
    QStringList header{QStringLiteral("student"), QStringLiteral("name"), QStringLiteral("version"),
                       QStringLiteral("total")};
    for (const auto& place : places)
        header << QStringLiteral("q%1").arg(place.first);
    QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const db::CopyResult& copy : copies) {
        QHash<int, double> marks;
        for (const db::QuestionResult& q : copy.questions)
            marks.insert(q.question, q.mark);
        QStringList row{csvField(copy.student), csvField(copy.name),
                        QString(QChar(u'A' + copy.version)), number(copy.total())};
        for (const auto& place : places)
            row << (marks.contains(place.first) ? number(marks.value(place.first)) : QString());
        out += row.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

Outcome<Gradebook> gradebookCsv(const QList<db::CopyResult>& copies) {
    Gradebook book;
    book.csv = QStringLiteral("id,mark\n");
    QHash<QString, int> copyOf;
    for (const db::CopyResult& copy : copies) {
        // An ID that is blank after trimming goes to withoutId and gets no line in the CSV.
        const QString id = copy.student.trimmed();
        if (id.isEmpty()) {
            book.withoutId << copy.copy;
            continue;
        }
        // An ID on two copies refuses the whole gradebook and drops the lines built so far. For ID
        // 42 on copies 3 and 7, the message names 42, 3 and 7.
        if (const auto seen = copyOf.constFind(id); seen != copyOf.constEnd())
            return Problem(QStringLiteral("The student ID %1 is on copies %2 and %3: keep one of "
                                          "them before the marks go to a gradebook.")
                               .arg(id)
                               .arg(seen.value())
                               .arg(copy.copy));
        copyOf.insert(id, copy.copy);
        // Uncertain copies are still written with their total; they are only listed apart.
        if (copy.state == db::ResultState::Uncertain)
            book.uncertain << copy.copy;
        book.csv += csvField(id) + QLatin1Char(',') + number(copy.total()) + QLatin1Char('\n');
    }
    return book;
}

Done writeTextFile(const QString& path, const QString& text) {
    WholeFile file(path);
    // The steps short-circuit, so the first failure stops the rest, and the problem names only the
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return Problem(QStringLiteral("The file \"%1\" could not be written.").arg(path));
    return Done::done();
}

} // namespace tolvane::sheets

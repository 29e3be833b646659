/*
 * Parses a request file's text into a DrawRequest: a generation request, chapter codes and draw
 * options. Lines are read one by one, and the current section carries from line to line. Each key
 * is checked against that section and written into the request, with a type's row found by the
 * section's position in the type list. Any problem throws a Failure naming the line, and
 * parseRequestFile turns the throw into an Outcome. The total and at least one requested question
 * are checked only after the whole text is read.
 */
#include "autogen/RequestFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <array>

namespace tolvane::autogen {

namespace {

// The sections of the types, in the order of db::kQuestionTypes (1, 2, 3, 5, 4,
// 6, 7): the page's labels of those rows.
const std::array<const char*, db::kQuestionTypeCount> kTypeSections{
    "multiple-choice", "fill-in-blank", "type-3", "type-4", "type-5", "type-6", "matching"};
// Sanity limits: far beyond any paper, well inside the drawing's arithmetic.
constexpr qint64 kLargestNumber = 1000000;

[[noreturn]] void refuse(int line, const QString& text) {
    throw Failure(QStringLiteral("Line %1: %2").arg(line).arg(text));
}

// The value is parsed as 64 bits, so an entry beyond int's range is still caught by the range
// check rather than wrapping: "3000000000" for overlap is reported as outside 0 to 100.
int wholeNumber(int line, const QString& key, const QString& value, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        refuse(line, QStringLiteral("\"%1\" must be a whole number, not \"%2\".").arg(key, value));
    if (n < low || n > high)
        refuse(line, QStringLiteral("\"%1\" must be from %2 to %3; it is %4.")
                         .arg(key)
                         .arg(low)
                         .arg(high)
                         .arg(n));
    // Every high bound passed in is at most kLargestNumber, so this narrowing keeps the value.
    return int(n);
}

bool yesNo(int line, const QString& key, const QString& value) {
    // Lowering the case lets "Yes", "TRUE" and "On" count; anything outside the two word sets is
    // refused rather than read as no.
    const QString v = value.toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1") ||
        v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0") ||
        v == QLatin1String("off"))
        return false;
    // refuse never returns, so nothing is needed after this call.
    refuse(line, QStringLiteral("\"%1\" must be yes or no, not \"%2\".").arg(key, value));
}

} // namespace

namespace {

DrawRequest readRequest(const QString& text) {
    DrawRequest result;
    result.request = GenerationRequest{};
    QString section;
    QSet<QString> seen; // "section/key"
    QSet<QString> sectionsSeen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        // A byte order mark is dropped only from the first line, where an editor may put it before
        // a section or a comment.
        if (i == 0 && line.startsWith(QChar(0xfeff)))
            line.remove(0, 1);
        // A comment may follow a section or a value after a blank:
        // "total = 20  ; all".
        static const QRegularExpression comment(QStringLiteral("\\s[;#].*$"));
        // The pattern needs a blank before ';' or '#', so "key = a;b" keeps its value whole, while
        // "total = 20  ; all" becomes "total = 20".
        line.remove(comment);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                refuse(lineNo, QStringLiteral("A section name must end with \"]\"."));
            // The name between the brackets is trimmed and lowered, so "[ Paper ]" and "[paper]"
            // are the same section.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            const bool known =
                section == QLatin1String("paper") ||
                std::find_if(kTypeSections.begin(), kTypeSections.end(), [&](const char* s) {
                    return section == QLatin1String(s);
                }) != kTypeSections.end();
            if (!known)
                refuse(lineNo,
                       QStringLiteral("Unknown section [%1]: the sections are [paper], "
                                      "[multiple-choice], [fill-in-blank], [type-3], [type-4], "
                                      "[type-5], [type-6] and [matching].")
                           .arg(line.mid(1, line.size() - 2).trimmed()));
            if (sectionsSeen.contains(section))
                refuse(lineNo, QStringLiteral("The section [%1] is given twice.").arg(section));
            sectionsSeen.insert(section);
            continue;
        }
        const int equals = int(line.indexOf(QLatin1Char('=')));
        // equals <= 0 refuses a line with no '=' (-1) and a line starting with '=' (0), which
        // would leave an empty key.
        if (equals <= 0)
            refuse(
                lineNo,
                QStringLiteral("Expected \"key = value\" or \"[section]\", not \"%1\".").arg(line));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // section stays empty until the first header, so a key before it belongs to no section.
        if (section.isEmpty())
            refuse(lineNo, QStringLiteral("The key \"%1\" stands before any section.").arg(key));
        if (seen.contains(section + QLatin1Char('/') + key))
            refuse(lineNo,
                   QStringLiteral("The key \"%1\" is given twice in [%2].").arg(key, section));
        // Keys are tracked as "section/key", so "mark" may appear once in each type section but
        // never twice in one.
        seen.insert(section + QLatin1Char('/') + key);

        if (section == QLatin1String("paper")) {
            if (key == QLatin1String("total")) {
                result.request.totalMark = wholeNumber(lineNo, key, value, 0, kLargestNumber);
                result.totalGiven = true;
            } else if (key == QLatin1String("chapters")) {
                // Splitting on ',' keeps empty pieces, so "1,,2" or a trailing comma is refused
                // rather than skipped.
                for (const QString& code : value.split(QLatin1Char(','))) {
                    const QString c = code.trimmed();
                    if (c.isEmpty())
                        refuse(lineNo, QStringLiteral("\"chapters\" holds an empty code."));
                    result.chapters << c;
                }
            } else if (key == QLatin1String("recent")) {
                result.options.recentPapers = wholeNumber(lineNo, key, value, 0, kLargestNumber);
            } else if (key == QLatin1String("paper-b")) {
                result.options.paperB = yesNo(lineNo, key, value);
            } else if (key == QLatin1String("overlap")) {
                result.options.overlapPercent = wholeNumber(lineNo, key, value, 0, 100);
            } else if (key == QLatin1String("skip-flagged")) {
                result.options.skipFlagged = yesNo(lineNo, key, value);
            } else {
                refuse(lineNo,
                       QStringLiteral("Unknown key \"%1\" in [paper]: the keys are total, "
                                      "chapters, recent, paper-b, overlap and skip-flagged.")
                           .arg(key));
            }
            continue;
        }
        // Here section is a known name other than "paper", so find_if always finds it and row is a
        // valid index into rows.
        const int row =
            int(std::find_if(kTypeSections.begin(), kTypeSections.end(),
                             [&](const char* s) { return section == QLatin1String(s); }) -
                kTypeSections.begin());
        RowRequest& r = result.request.rows[size_t(row)];
        if (key == QLatin1String("easy"))
            r.counts[Easy] = wholeNumber(lineNo, key, value, 0, kLargestNumber);
        else if (key == QLatin1String("medium"))
            r.counts[Medium] = wholeNumber(lineNo, key, value, 0, kLargestNumber);
        else if (key == QLatin1String("hard"))
            r.counts[Hard] = wholeNumber(lineNo, key, value, 0, kLargestNumber);
        else if (key == QLatin1String("mark"))
            r.mark = wholeNumber(lineNo, key, value, 0, kLargestNumber);
        else
            refuse(lineNo, QStringLiteral("Unknown key \"%1\" in [%2]: the keys are easy, medium, "
                                          "hard and mark.")
                               .arg(key, section));
    }
    // totalGiven separates a missing total from an explicit "total = 0", which is accepted here.
    if (!result.totalGiven)
        throw Failure(
            QStringLiteral("The request names no total mark: add \"total = N\" to [paper]."));
    if (result.request.requestedCount() == 0)
        throw Failure(QStringLiteral("The request asks for no question."));
    return result;
}

} // namespace

Outcome<DrawRequest> parseRequestFile(const QString& text) {
    return outcomeOf([&] { return readRequest(text); });
}

} // namespace tolvane::autogen

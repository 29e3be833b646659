#include "db/ChapterCodes.h"

#include "db/Query.h"
#include "db/Schema.h"

#include "core/Outcome.h"
#include <cmath>
#include <utility>

namespace tolvane::db {

double chapterNumber(const QString& code, const QLocale& locale) {
    QLocale strict(locale);
    // A group separator would let "1,234" pass as a chapter code.
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = strict.toDouble(code, &ok);
    if (!ok || !std::isfinite(number)) {
        const QString example = QStringLiteral("3") + locale.decimalPoint() + QStringLiteral("1");
        throw Failure(
            QStringLiteral("'%1' is not a valid chapter code: a chapter code is a decimal number "
                           "such as 3 or %2.")
                .arg(code, example));
    }
    return number == 0.0 ? 0.0 : number; // no "-0"
}

QString chapterNumberText(double number, const QLocale& locale) {
    // The digits are the plain ones the codes are stored with (a locale's own
    // digits would make a node text that no question's CZ equals); only the
    // decimal separator is the locale's.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    QString text =
        plain.toString(number == 0.0 ? 0.0 : number, 'f', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

QList<ChapterNode> chapterNodes(const QList<ChapterRow>& rows, const QLocale& locale) {
    QList<std::pair<double, QString>> pairs;
    pairs.reserve(rows.size());
    for (const ChapterRow& row : rows)
        pairs.append({chapterNumber(row.code, locale), row.name});

    // Selection sort: on equal numbers the first one found stays the smallest,
    // so rows with equal numbers may change their relative order.
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        qsizetype smallest = i;
        for (qsizetype j = i + 1; j < pairs.size(); ++j) {
            if (pairs[j].first < pairs[smallest].first)
                smallest = j;
        }
        if (smallest != i)
            pairs.swapItemsAt(i, smallest);
    }

    // The section test looks for the separator the number is written with, so
    // that sections stay sections where the separator is a comma.
    const QString separator = locale.decimalPoint();
    QList<ChapterNode> nodes;
    nodes.reserve(pairs.size());
    for (const auto& [number, name] : pairs) {
        const QString numberText = chapterNumberText(number, locale);
        nodes.append({chapterItemText(numberText, name), numberText.contains(separator)});
    }
    return nodes;
}

QList<ChapterRow> readChapterRows(db::Query& table) {
    table.openTable(QStringLiteral("ZhangJie"));
    QList<ChapterRow> rows;
    rows.reserve(table.recordCount());
    for (table.first(); !table.eof(); table.next())
        rows.append(
            {table.fieldText(QStringLiteral("ZJ")), table.fieldText(QStringLiteral("ZJName"))});
    return rows;
}

} // namespace tolvane::db

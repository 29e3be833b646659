// A stand-in for the code text of a sheet page until the sheet writer's own
// lands on this branch; removed then.
#include "db/AnswerSheets.h"

#include <QStringList>

namespace tolvane::db {

QString sheetCodeText(const SheetCode& code) {
    const QString body = QStringLiteral("TLV1:%1:%2:%3:%4")
                             .arg(code.key, 16, 16, QLatin1Char('0'))
                             .arg(code.copy)
                             .arg(code.version)
                             .arg(code.sheetPage);
    return body + QLatin1Char(':') + QString::number(qHash(body, 7) % 9973);
}

std::optional<SheetCode> sheetCodeFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6 || parts[0] != QLatin1String("TLV1"))
        return std::nullopt;
    SheetCode code;
    bool ok = false;
    code.key = parts[1].toULongLong(&ok, 16);
    code.copy = parts[2].toInt();
    code.version = parts[3].toInt();
    code.sheetPage = parts[4].toInt();
    if (!ok || sheetCodeText(code) != text)
        return std::nullopt;
    return code;
}

} // namespace tolvane::db

#include "db/AnswerSheets.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace tolvane::db {

namespace {

// CRC-16/CCITT-FALSE: a misread character anywhere in the code, or two
// characters swapped, changes it.
quint16 crc16(const QByteArray& bytes) {
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// Everything but the check. Upper-case letters, digits and '-' only: a QR
// code holds them in its dense alphanumeric mode.
QString codeBody(const SheetCode& code) {
    return QStringLiteral("TLV1-%1-%2-%3-%4")
        .arg(code.key, 16, 16, QLatin1Char('0'))
        .arg(code.copy)
        .arg(QChar(u'A' + code.version))
        .arg(code.sheetPage)
        .toUpper();
}

QString checkText(const QString& body) {
    return QStringLiteral("%1").arg(crc16(body.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString sheetCodeText(const SheetCode& code) {
    const QString body = codeBody(code);
    return body + QLatin1Char('-') + checkText(body);
}

std::optional<SheetCode> sheetCodeFromText(const QString& text) {
    // Copies up to 999,999 and sheet pages up to 999; no leading zeros, so
    // that one code has one text.
    static const QRegularExpression shape(QStringLiteral(
        "^TLV1-([0-9A-F]{16})-([1-9][0-9]{0,5})-([A-Z])-([1-9][0-9]{0,2})-([0-9A-F]{4})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString body = text.left(text.size() - 5);
    if (checkText(body) != m.captured(5))
        return std::nullopt;
    SheetCode code;
    bool ok = false;
    code.key = m.captured(1).toULongLong(&ok, 16);
    if (!ok || code.key == 0)
        return std::nullopt;
    code.copy = m.captured(2).toInt();
    code.version = m.captured(3).at(0).unicode() - u'A';
    code.sheetPage = m.captured(4).toInt();
    return code;
}

quint64 newSheetKey() {
    quint64 key = 0;
    while (key == 0)
        key = QRandomGenerator::system()->generate64();
    return key;
}

} // namespace tolvane::db

#pragma once

// A question's text is text: tab and newline are the only control characters
// it holds (a carriage return only before a newline, as a Windows line end
// writes it). The others (ESC, NUL, BEL, the C1 range) are refused where text
// comes in, and shown by name, never as themselves, where it goes out to a
// terminal: an ESC there is a command to the terminal, not a character.

#include <QString>

#include <optional>

namespace tolvane {

inline bool isControlCharacter(char32_t c) {
    return (c < 0x20 && c != U'\t' && c != U'\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

// "U+001B".
inline QString controlCharacterName(char32_t c) {
    return QStringLiteral("U+") +
           QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Where in a text a character stands, from 1.
struct TextPlace {
    int line = 1;
    int column = 1;
    char32_t character = 0;
};

// The first control character of a text that a question may not hold.
inline std::optional<TextPlace> firstControlCharacter(const QString& text) {
    TextPlace at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n') {
            ++at.line;
            at.column = 1;
            continue;
        }
        const bool lineEnd = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if (isControlCharacter(c) && !lineEnd) {
            at.character = c;
            return at;
        }
        ++at.column;
    }
    return std::nullopt;
}

// The text as a terminal may be given it: each control character but tab
// and newline written as its name in angle brackets ("<U+001B>").
inline QString terminalSafe(const QString& text) {
    if (!firstControlCharacter(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool lineEnd = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if (isControlCharacter(c) && !lineEnd)
            out += QLatin1Char('<') + controlCharacterName(c) + QLatin1Char('>');
        else
            out += text.at(i);
    }
    return out;
}

} // namespace tolvane

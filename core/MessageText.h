#pragma once

// The messages the lecturer reads are sentences, and many are made of
// another's text: an error from the system, a library or the server, which
// may or may not end with a full stop of its own. Writing "." after such a
// text doubles the stop of one that has it; writing nothing leaves the next
// sentence run on after one that has none. A text put into a message where
// a sentence ends goes through sentence() instead.

#include <QString>

namespace tolvane {

// The text ended as a sentence: with one full stop, unless it already ends
// with one, or with the question or exclamation mark it was written with.
// Space at its end is dropped; an empty text stays empty.
inline QString sentence(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) ||
        text.endsWith(QLatin1Char('?')))
        return text;
    return text + QLatin1Char('.');
}

inline QString sentence(const char* text) {
    return sentence(QString::fromUtf8(text));
}

// A count with its noun, singular for one: "1 copy", "3 copies".
inline QString counted(qint64 count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? one : many);
}

} // namespace tolvane

#pragma once

// The one reading and writing of CSV lines: class lists, marks files and
// the exports all go through here, so that a quoted comma or a doubled
// quote means the same everywhere.

#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane {

// The fields of one CSV line: commas between fields, a field in double
// quotes with "" for a quote; an unquoted field is trimmed. Nothing when a
// quote is left open or text follows a closing quote.
std::optional<QStringList> csvFields(const QString& line);

// A field as a CSV line writes it: in double quotes, its quotes doubled,
// when it holds a comma, a quote or a line break.
QString csvField(const QString& text);

} // namespace tolvane

#pragma once

// Answer sheets drawn at exact positions: into a PDF for printing, or onto
// a picture at a resolution (the same drawing; tests make scans of it).

#include "core/Outcome.h"
#include "db/AnswerSheets.h"

#include <QFont>
#include <QImage>
#include <QString>

class QIODevice;

namespace tolvane {
class Progress;
}
class QPainter;

namespace tolvane::sheets {

// The words printed on every first page: how to mark a box, how to correct
// a mark.
QString markingInstructions();

// The font every drawing on a sheet page uses (the sheet itself, an
// annotated copy), `pixels` high in the painter's units.
QFont sheetFont(int pixels, bool bold = false);

// Draws page `index` (0 for the set's first page) of the set with the
// painter's units in points from the page's top-left corner.
void drawSheetPage(QPainter& painter, const db::SheetSet& set, int index);

// Writes every page of the set as one PDF at `path` (complete or not at
// all), or onto `device` (`name` the file it is, for messages; `progress`
// told of each page drawn). A problem names the file.
Done writeSheetsPdf(const db::SheetSet& set, const QString& path);
Done writeSheetsPdf(const db::SheetSet& set, QIODevice& device, const QString& name,
                    Progress* progress = nullptr);

// Page `index` as a white picture `dpi` dots per inch, grey-scale.
QImage renderSheetPage(const db::SheetSet& set, int index, double dpi);

// The position of every box of every page as JSON, for other tools:
// {"paper": ..., "size": ..., "page_width_pt": ..., "page_height_pt": ...,
// "pages": [{"page", "copy", "version", "sheet_page", "boxes": [...]}]}.
QByteArray layoutJson(const db::SheetSet& set);

} // namespace tolvane::sheets

/*
 * Draws a set of answer sheets from the pages, boxes and students stored in a db::SheetSet, and
 * writes the same set's layout as JSON. drawSheetPage paints one page in points. writeSheetsPdf
 * calls it for every page after scaling its 1200-dpi painter to points, and renderSheetPage calls
 * it once on a white raster at any resolution, so the PDF and a picture of a page come from the
 * same drawing. Each page carries corner marks and a QR code naming the set key, copy, version and
 * sheet page. The boxes are drawn at the rectangles the set stores, and layoutJson writes those
 * rectangles out unchanged, so the drawn and listed positions agree. A code that cannot be made is
 * thrown as Failure and turned into a problem by the PDF writer.
 */
#include "sheets/SheetDrawing.h"

#include "core/MessageText.h"
#include "core/Progress.h"
#include "core/WholeFile.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetLayout.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tolvane::sheets {

namespace {

// The PDF's own resolution: fine enough that every position is drawn to a
// fraction of a point.
constexpr int kPdfDpi = 1200;

// The code's modules, one rectangle per run of dark modules in a row (no
// seams between neighbours when a viewer smooths edges).
void drawCode(QPainter& painter, const QString& text, double left, double top, double side) {
    // libqrencode is given version 0, so it picks the smallest symbol that fits, with error
    // correction level Q, 8-bit mode and case kept. A null result is thrown as Failure.
    const QByteArray bytes = text.toLatin1();
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_Q, QR_MODE_8, 1), QRcode_free);
    if (!code)
        throw Failure(QStringLiteral("The code of an answer sheet could not be made."));
    // width is the number of modules a side, so each module is side/width points: a 60 pt code of
    // width 25 has modules of 2.4 pt. Bit 0 of each byte marks a dark module.
    const int width = code->width;
    const double module = side / width;
    for (int y = 0; y < width; ++y) {
        int x = 0;
        // Each row is scanned for runs of dark modules. A row 0110111 yields two rectangles, 2 and
        // 3 modules wide, starting at modules 1 and 4.
        while (x < width) {
            if (!(code->data[y * width + x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && (code->data[y * width + x] & 1))
                ++x;
            painter.drawRect(
                QRectF(left + start * module, top + y * module, (x - start) * module, module));
        }
    }
}

struct PageInfo {
    int pagesOfCopy = 0;
    db::SheetStudent student;
};

// The page count is the number of the set's pages with this page's copy number, used for "Page 2
// of 3". The student is the copy'th entry, so copy 1 is students[0]. A copy outside the list gets
// an empty student, whose blank name and ID print nothing.
PageInfo infoOf(const db::SheetSet& set, const db::SheetPage& page) {
    PageInfo info;
    for (const db::SheetPage& p : set.pages)
        if (p.copy == page.copy)
            ++info.pagesOfCopy;
    if (page.copy >= 1 && page.copy <= set.students.size())
        info.student = set.students[page.copy - 1];
    return info;
}

QString elided(const QString& text, const QFont& f, double width) {
    return QFontMetricsF(f).elidedText(text, Qt::ElideRight, width);
}

// A score box's value above it and, before the first box of its row, the
// question's number; above the page's first score row, what the rows are
// for.
void drawScoreLabels(QPainter& painter, const db::SheetPage& page, const db::SheetBox& b,
                     const QFont& numberFont) {
    // A value with a fraction, such as 2.5, gets the 6-pixel font so it fits above the box. 'g'
    // with 6 digits prints 2 and 2.5 without trailing zeros.
    const bool half = b.value != std::floor(b.value);
    painter.setFont(sheetFont(half ? 6 : 7));
    painter.drawText(QRectF(b.rect.left() - 4, b.rect.top() - 8.5, b.rect.width() + 8, 8),
                     Qt::AlignHCenter | Qt::AlignBottom, QString::number(b.value, 'g', 6));
    // The question's number is drawn only before the box of value 0, which is taken as the start
    // of its row.
    if (b.value != 0)
        return;
    painter.setFont(numberFont);
    painter.drawText(QRectF(b.rect.left() - kNumberWidth, b.rect.top() - 2, kNumberWidth - 5,
                            b.rect.height() + 4),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(b.question));
    // The heading goes above the score row with the lowest question on this page, meaning no other
    // score box here has a smaller question number.
    const bool firstRow =
        std::none_of(page.boxes.begin(), page.boxes.end(), [&](const db::SheetBox& other) {
            return other.kind == db::SheetBoxKind::Score && other.question < b.question;
        });
    if (firstRow) {
        painter.setFont(sheetFont(8, true));
        painter.drawText(QRectF(b.rect.left() - kNumberWidth, b.rect.top() - 8.5 - kScoreHeading,
                                400, kScoreHeading - 2),
                         Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("For the marker: tick the mark each written question "
                                        "earns (one box a question)"));
    }
}

} // namespace

// Sizes are in painter units, and both callers scale those to points, so 9 means 9 pt on paper.
// The SansSerif hint chooses the fallback where DejaVu Sans is missing.
QFont sheetFont(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QString markingInstructions() {
    return QStringLiteral(
        "Use a dark pen or pencil. Mark each answer you choose in its box with a cross, "
        "a tick or by filling the box in: all three count. Keep your marks inside the boxes "
        "and leave the other boxes empty; a question may have more than one correct answer.\n"
        "To correct a mark, erase it completely. If you cannot erase it, fill the wrong box in "
        "wholly and write the letters of your answer clearly beside the question: it is then "
        "checked by hand.\n"
        "Write your name on the line and your student ID in the squares at the top of the "
        "grid, one digit a square, then mark the box of each digit below it.");
}

void drawSheetPage(QPainter& painter, const db::SheetSet& set, int index) {
    const db::SheetPage& page = set.pages.at(index);
    const PageInfo info = infoOf(set, page);
    const double width = set.pageWidthPt;
    const double height = set.pageHeightPt;
    const bool first = page.sheetPage == 1;
    const PageFrame f = pageFrame(width, height, first, set.idDigits);
    // Version 0 is letter A, version 1 is B, and so on.
    const QChar letter(u'A' + page.version);

    // In this first pass, the corner marks and the code are filled solid black without
    // antialiasing, so their edges stay hard. The restore keeps these settings away from the
    // outlines drawn next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The corner marks.
    for (const double x : {cornerMarkInset, width - cornerMarkInset - cornerMarkSide})
        for (const double y : {cornerMarkInset, height - cornerMarkInset - cornerMarkSide})
            painter.drawRect(QRectF(x, y, cornerMarkSide, cornerMarkSide));
    // The code.
    db::SheetCode code;
    code.key = set.key;
    code.copy = page.copy;
    code.version = page.version;
    code.sheetPage = page.sheetPage;
    // The code's text is what sheetCodeText makes of the set key, copy, version and sheet page.
    drawCode(painter, db::sheetCodeText(code), codeLeft(width), codeTop, codeSide);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QPen(Qt::black, 0.7));
    painter.setBrush(Qt::NoBrush);

    // For people: the version letter large beside the code, and the
    // version, copy and page in words.
    const double letterBoxLeft = codeLeft(width) - 58;
    painter.drawRect(QRectF(letterBoxLeft, codeTop, 44, 44));
    painter.setFont(sheetFont(30, true));
    painter.drawText(QRectF(letterBoxLeft, codeTop, 44, 44), Qt::AlignCenter, QString(letter));
    const double headerWidth = letterBoxLeft - 12 - f.left;
    painter.setFont(sheetFont(15, true));
    painter.drawText(QRectF(f.left, f.headerTop, headerWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Answer Sheet"));
    QFont small = sheetFont(9);
    painter.setFont(small);
    // A paper name wider than the header is cut with an ellipsis, so it never runs under the
    // letter box.
    painter.drawText(QRectF(f.left, f.headerTop + 22, headerWidth, 13),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     elided(QStringLiteral("Paper %1").arg(set.paper), small, headerWidth));
    painter.setFont(sheetFont(11, true));
    painter.drawText(QRectF(f.left, f.headerTop + 38, headerWidth, 16),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Version %1    Copy %2    Page %3 of %4")
                         .arg(letter)
                         .arg(page.copy)
                         .arg(page.sheetPage)
                         .arg(info.pagesOfCopy));
    // On later pages a known student's name goes under the header; on the first page it goes on
    // the name line instead.
    if (!first && !info.student.name.isEmpty()) {
        painter.setFont(small);
        painter.drawText(QRectF(f.left, f.headerTop + 58, headerWidth, 13),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         elided(info.student.name, small, headerWidth));
    }

    if (first) {
        // The name line.
        painter.setFont(sheetFont(11, true));
        painter.drawText(QRectF(f.left, f.nameLineY - 16, 40, 16), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("Name"));
        const double lineLeft = f.left + 42;
        const double lineRight = letterBoxLeft - 14;
        painter.drawLine(QPointF(lineLeft, f.nameLineY), QPointF(lineRight, f.nameLineY));
        if (!info.student.name.isEmpty()) {
            const QFont nameFont = sheetFont(12);
            painter.setFont(nameFont);
            painter.drawText(QRectF(lineLeft + 4, f.nameLineY - 17, lineRight - lineLeft - 8, 16),
                             Qt::AlignLeft | Qt::AlignBottom,
                             elided(info.student.name, nameFont, lineRight - lineLeft - 8));
        }

        // The ID grid: a square to write each digit in, the digits' boxes
        // below it, their digits to the left.
        painter.setFont(sheetFont(9, true));
        painter.drawText(QRectF(f.left, f.instructionsTop, 120, 12), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Student ID"));
        const QString id = info.student.id;
        // There is one write-in square per ID digit, 1 pt wider on each side than a box. A known
        // ID's digits are printed in their squares, and a shorter ID leaves the remaining squares
        // blank.
        for (int column = 1; column <= set.idDigits; ++column) {
            const QRectF square(f.left + kIdLabelWidth + (column - 1) * kIdColumnPitch - 1, f.idTop,
                                kBoxWidth + 2, kIdWriteInHeight);
            painter.drawRect(square);
            if (column <= id.size()) {
                painter.setFont(sheetFont(10));
                painter.drawText(square, Qt::AlignCenter, QString(id.at(column - 1)));
            }
        }
        painter.setFont(sheetFont(7));
        for (const db::SheetBox& b : page.boxes) {
            if (b.kind != db::SheetBoxKind::Id)
                continue;
            // A digit's label is drawn only beside its column-1 box, at that box's height.
            if (b.column == 1)
                painter.drawText(QRectF(f.left, b.rect.top(), kIdLabelWidth - 3, b.rect.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, QString::number(b.digit));
        }

        // The instructions.
        const double instructionsWidth = f.right - f.instructionsLeft;
        painter.setFont(sheetFont(9, true));
        painter.drawText(QRectF(f.instructionsLeft, f.instructionsTop, instructionsWidth, 12),
                         Qt::AlignLeft | Qt::AlignTop, QStringLiteral("How to mark"));
        painter.setFont(sheetFont(8));
        // The instructions wrap at word breaks and fill the space down to 22 pt above the first
        // question.
        painter.drawText(QRectF(f.instructionsLeft, f.instructionsTop + 15, instructionsWidth,
                                f.questionsTop - f.instructionsTop - 22),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, markingInstructions());
    }

    // Every box; a choice's letter above it, a question's number before its
    // first box. An ID digit already known is filled in.
    const QFont letterFont = sheetFont(7);
    const QFont numberFont = sheetFont(9, true);
    for (const db::SheetBox& b : page.boxes) {
        // The brush is reset for each box because a known ID digit sets it to black. For ID
        // "40721", the column-3 box of digit 7 is filled and the other boxes are drawn hollow.
        painter.setBrush(Qt::NoBrush);
        if (b.kind == db::SheetBoxKind::Id && b.column <= info.student.id.size() &&
            info.student.id.at(b.column - 1) == QChar(u'0' + b.digit))
            painter.setBrush(Qt::black);
        painter.drawRect(b.rect);
        // Score boxes get their value labels from drawScoreLabels and no letter. ID boxes get
        // nothing more in this loop.
        if (b.kind == db::SheetBoxKind::Score) {
            drawScoreLabels(painter, page, b, numberFont);
            continue;
        }
        if (b.kind != db::SheetBoxKind::Choice)
            continue;
        painter.setFont(letterFont);
        painter.drawText(QRectF(b.rect.left() - 3, b.rect.top() - 8.5, b.rect.width() + 6, 8),
                         Qt::AlignHCenter | Qt::AlignBottom, QString(b.choice));
        // The row's number is drawn beside its A box.
        if (b.choice == QLatin1Char('A')) {
            painter.setFont(numberFont);
            // A matching question's item: its row is labelled "7.2".
            const QString label = b.item > 0 ? QStringLiteral("%1.%2").arg(b.question).arg(b.item)
                                             : QString::number(b.question);
            painter.drawText(QRectF(b.rect.left() - kNumberWidth, b.rect.top() - 2,
                                    kNumberWidth - 5, b.rect.height() + 4),
                             Qt::AlignRight | Qt::AlignVCenter, label);
        }
    }
    painter.restore();
}

Done writeSheetsPdf(const db::SheetSet& set, QIODevice& device, const QString& name,
                    Progress* progress) {
    // This one problem is returned for every step of the writer or painter that fails.
    const Problem cannot(QStringLiteral("Cannot write \"%1\".").arg(name));
    try {
        QPdfWriter writer(&device);
        // "letter" and "a4" use Qt's named page sizes; any other size uses the set's own width and
        // height in points.
        const QPageSize size =
            set.size == QLatin1String("letter") ? QPageSize(QPageSize::Letter)
            : set.size == QLatin1String("a4")
                ? QPageSize(QPageSize::A4)
                : QPageSize(QSizeF(set.pageWidthPt, set.pageHeightPt), QPageSize::Point);
        writer.setPageSize(size);
        // Zero margins put the painter's origin at the page corner, which is where the corner
        // marks are measured from.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kPdfDpi);
        writer.setCreator(QStringLiteral("Tolvane"));
        writer.setTitle(QStringLiteral("Answer sheets of %1").arg(set.paper));
        QPainter painter;
        if (!painter.begin(&writer))
            return cannot;
        // At 1200 dpi one point is 1200/72 ≈ 16.67 device units. After this scale every drawing
        // call works in points, the same units renderSheetPage uses.
        painter.scale(kPdfDpi / 72.0, kPdfDpi / 72.0);
        for (int i = 0; i < set.pages.size(); ++i) {
            // The writer starts with one page, so each later page needs newPage first.
            if (i > 0 && !writer.newPage())
                return cannot;
            drawSheetPage(painter, set, i);
            if (progress)
                progress->advance(1);
        }
        if (!painter.end())
            return cannot;
    } catch (const Failure& e) {
        return Problem(QStringLiteral("%1: %2").arg(name, sentence(e.text())));
    }
    return Done::done();
}

Done writeSheetsPdf(const db::SheetSet& set, const QString& path) {
    // WholeFile is committed only after every page was written; any earlier failure returns before
    // the commit.
    WholeFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Problem(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, sentence(file.errorString())));
    if (Done d = writeSheetsPdf(set, file, path); !d)
        return d;
    if (!file.commit())
        return Problem(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, sentence(file.errorString())));
    return Done::done();
}

QImage renderSheetPage(const db::SheetSet& set, int index, double dpi) {
    // Example: an A4 page of 595x842 pt at 150 dpi gives scale 2.083 and an image of ceil(1239.6)
    // x ceil(1754.2) = 1240x1755 pixels. Dots per meter are 150/0.0254 ≈ 5906.
    const double scale = dpi / 72.0;
    QImage image(int(std::ceil(set.pageWidthPt * scale)), int(std::ceil(set.pageHeightPt * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        drawSheetPage(painter, set, index);
    }
    // The image is returned as 8-bit grey, the same form decodeScanPage gives for scans.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

namespace {

QString jsonText(const QString& text) {
    // Qt's JSON writer does the escaping. The text goes into a one-element array and the brackets
    // are cut off, leaving the quoted, escaped string: a"b becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString jsonNumber(double value) {
    // Numbers get 12 significant digits with trailing zeros dropped, so 612 stays 612 and 0.5
    // stays 0.5.
    return QString::number(value, 'g', 12);
}

} // namespace

QByteArray layoutJson(const db::SheetSet& set) {
    // Written out by hand: its keys stand in the order documented.
    QString out;
    out += QStringLiteral("{\"paper\": %1, \"size\": %2, \"page_width_pt\": %3, "
                          "\"page_height_pt\": %4, \"pages\": [")
               .arg(jsonText(set.paper), jsonText(set.size), jsonNumber(set.pageWidthPt),
                    jsonNumber(set.pageHeightPt));
    for (int i = 0; i < set.pages.size(); ++i) {
        const db::SheetPage& page = set.pages[i];
        // Each page starts on its own line, indented two spaces, with a comma before every page
        // after the first.
        out += i ? QStringLiteral(",\n  ") : QStringLiteral("\n  ");
        out +=
            QStringLiteral("{\"page\": %1, \"copy\": %2, \"version\": \"%3\", \"sheet_page\": %4, "
                           "\"boxes\": [")
                .arg(page.page)
                .arg(page.copy)
                .arg(QChar(u'A' + page.version))
                .arg(page.sheetPage);
        for (int b = 0; b < page.boxes.size(); ++b) {
            const db::SheetBox& box = page.boxes[b];
            if (b)
                out += QStringLiteral(", ");
            switch (box.kind) {
            case db::SheetBoxKind::Choice:
                out += QStringLiteral("{\"kind\": \"choice\", \"question\": %1, \"choice\": %2")
                           .arg(box.question)
                           .arg(jsonText(QString(box.choice)));
                // The item key appears only for a matching question's items.
                if (box.item > 0)
                    out += QStringLiteral(", \"item\": %1").arg(box.item);
                break;
            case db::SheetBoxKind::Id:
                out += QStringLiteral("{\"kind\": \"id\", \"column\": %1, \"digit\": %2")
                           .arg(box.column)
                           .arg(box.digit);
                break;
            case db::SheetBoxKind::Score:
                out += QStringLiteral("{\"kind\": \"score\", \"question\": %1, \"value\": %2")
                           .arg(box.question)
                           .arg(jsonNumber(box.value));
                break;
            }
            // Every box ends with its rectangle in points, measured from the page's top-left
            // corner, where the drawing's origin is.
            out += QStringLiteral(", \"x\": %1, \"y\": %2, \"w\": %3, \"h\": %4}")
                       .arg(jsonNumber(box.rect.x()), jsonNumber(box.rect.y()),
                            jsonNumber(box.rect.width()), jsonNumber(box.rect.height()));
        }
        out += QStringLiteral("]}");
    }
    out += QStringLiteral("\n]}\n");
    return out.toUtf8();
}

} // namespace tolvane::sheets

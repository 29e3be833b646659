/*
 * Produces fake answer-sheet layouts and scanned images for the sheet-reading tests.
 * `syntheticSet` builds a `SheetSet` in which each copy is one page holding an ID digit grid and
 * choice boxes. `drawnPage` renders one page at a given dpi, with corner marks, a QR code, labels,
 * box outlines and the pen marks chosen per box index. `scanned` then turns that image into a
 * greyscale `cv::Mat` with scanner effects applied. A single `std::mt19937` from the caller drives
 * all the random choices, so a fixed seed repeats the same marks.
 */
#include "tests/sheets/SyntheticScans.h"

#include "sheets/SheetGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace tolvane::test {

// Copy n becomes page n, with version (n-1) % versions; for example, 5 copies and 2 versions give
// 0, 1, 0, 1, 0. `versions` must be at least 1.
db::SheetSet syntheticSet(int copies, int versions, int questions, int choices, int idDigits,
                          const QString& size, quint64 key) {
    db::SheetSet set;
    set.number = 1;
    set.key = key;
    set.paper = QStringLiteral("2026/3/1 9:00:00");
    set.size = size;
    // Any size other than "a4" gets the letter dimensions.
    const bool a4 = size == QLatin1String("a4");
    set.pageWidthPt = a4 ? sheets::a4WidthPt : sheets::letterWidthPt;
    set.pageHeightPt = a4 ? sheets::a4HeightPt : sheets::letterHeightPt;
    set.idDigits = idDigits;
    const double box = 11;
    for (int copy = 1; copy <= copies; ++copy) {
        db::SheetPage page;
        page.page = copy;
        page.copy = copy;
        page.version = (copy - 1) % versions;
        page.sheetPage = 1;
        // ID boxes are appended column by column, so box index = (column-1)*10 + digit. Column 3,
        // digit 4 is index 24, drawn at (104, 150).
        for (int column = 1; column <= idDigits; ++column)
            for (int digit = 0; digit <= 9; ++digit) {
                db::SheetBox b;
                b.kind = db::SheetBoxKind::Id;
                b.column = column;
                b.digit = digit;
                b.rect = QRectF(70 + (column - 1) * 17, 90 + digit * 15, box, box);
                page.boxes.append(b);
            }
        // Questions in two columns of rows below the grid.
        const int perColumn = (questions + 1) / 2;
        for (int q = 1; q <= questions; ++q) {
            const int col = (q - 1) / perColumn, row = (q - 1) % perColumn;
            for (int c = 0; c < choices; ++c) {
                db::SheetBox b;
                b.kind = db::SheetBoxKind::Choice;
                b.question = q;
                b.choice = QChar(u'A' + c);
                b.rect = QRectF(90 + col * 250 + c * 20, 280 + row * 22, box, box);
                page.boxes.append(b);
            }
        }
        set.pages.append(page);
    }
    return set;
}

void drawPen(QPainter& p, const QRectF& r, Pen pen, std::mt19937& random) {
    std::uniform_real_distribution<double> wobble(-1.2, 1.2);
    std::uniform_real_distribution<double> width(1.0, 2.2);
    const double w = r.width();
    // `width(random)` runs before the switch, so every call, including `Pen::None`, advances the
    // generator once.
    QPen stroke(Qt::black, width(random), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (pen) {
    case Pen::None:
        return;
    case Pen::Cross:
        p.setPen(stroke);
        p.drawLine(QPointF(r.left() + wobble(random), r.top() + wobble(random)),
                   QPointF(r.right() + wobble(random), r.bottom() + wobble(random)));
        p.drawLine(QPointF(r.right() + wobble(random), r.top() + wobble(random)),
                   QPointF(r.left() + wobble(random), r.bottom() + wobble(random)));
        return;
    case Pen::Tick: {
        p.setPen(stroke);
        QPainterPath path(QPointF(r.left() + w * 0.1, r.top() + w * 0.5));
        path.lineTo(QPointF(r.left() + w * 0.4 + wobble(random) * 0.5, r.bottom() - w * 0.05));
        // The tick's last stroke ends above and to the right of the box, by 0.3 of its width.
        path.lineTo(QPointF(r.right() + w * 0.3, r.top() - w * 0.3 + wobble(random)));
        p.drawPath(path);
        return;
    }
    case Pen::Fill: {
        // Pens and pencils of different darkness.
        std::uniform_int_distribution<int> grey(0, 70);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(grey(random), grey(random), grey(random)));
        p.drawRect(r.adjusted(0.5 + wobble(random) * 0.3, 0.5, -0.5, -0.5 + wobble(random) * 0.3));
        return;
    }
    case Pen::Scribble: {
        stroke.setWidthF(1.6);
        p.setPen(stroke);
        QPainterPath path(r.topLeft() + QPointF(1, 2));
        // A zigzag of six points that alternate between the left and right edges, stepping down by
        // w/6 each time.
        for (int i = 0; i < 6; ++i)
            path.lineTo(QPointF(i % 2 ? r.right() - 1 : r.left() + 1, r.top() + 2 + i * w / 6));
        p.drawPath(path);
        return;
    }
    case Pen::Erased: {
        // What a rubber leaves of a filled box: a light grey smear.
        std::uniform_int_distribution<int> grey(185, 215);
        const int g = grey(random);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(g, g, g));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    }
}

QImage drawnPage(const db::SheetSet& set, const db::SheetPage& page, const QHash<int, Pen>& pens,
                 double dpi, std::mt19937& random, const QString& code) {
    // k converts points to pixels; at 144 dpi, k = 2, so a 100 pt width becomes 200 px. The
    // `int()` truncates any fraction.
    const double k = dpi / 72.0;
    QImage image(int(set.pageWidthPt * k), int(set.pageHeightPt * k), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(k, k);
    using namespace sheets;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QPointF& corner :
         {QPointF(cornerMarkInset, cornerMarkInset),
          QPointF(set.pageWidthPt - cornerMarkInset - cornerMarkSide, cornerMarkInset),
          QPointF(cornerMarkInset, set.pageHeightPt - cornerMarkInset - cornerMarkSide),
          QPointF(set.pageWidthPt - cornerMarkInset - cornerMarkSide,
                  set.pageHeightPt - cornerMarkInset - cornerMarkSide)})
        p.drawRect(QRectF(corner, QSizeF(cornerMarkSide, cornerMarkSide)));
    // A null `code` prints the set's real code text; any other string is printed instead, which
    // lets callers put a different code on the page.
    const QString text = code.isNull()
                             ? db::sheetCodeText({set.key, page.copy, page.version, page.sheetPage})
                             : code;
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(0)
                                        .encode(text.toStdString(), 0, 0);
    // With margin 0 and requested size 0×0, the matrix holds one cell per QR module. These are
    // scaled to `codeSide`: a 25-module code gives modules `codeSide/25` wide.
    const double module = codeSide / matrix.width();
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                p.drawRect(QRectF(codeLeft(set.pageWidthPt) + x * module, codeTop + y * module,
                                  module, module));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    p.setPen(Qt::black);
    p.drawText(QPointF(70, 70), QStringLiteral("Name ______________________   Copy %1   Version %2")
                                    .arg(page.copy)
                                    .arg(QChar(u'A' + page.version)));
    for (int i = 0; i < page.boxes.size(); ++i) {
        const db::SheetBox& box = page.boxes[i];
        p.setPen(QPen(Qt::black, 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.rect);
        const QString label =
            box.kind == db::SheetBoxKind::Id ? QString::number(box.digit) : QString(box.choice);
        p.drawText(QRectF(box.rect.x(), box.rect.y() - 8, box.rect.width(), 8), Qt::AlignCenter,
                   label);
        // The question number is written once, to the left of its 'A' box.
        if (box.kind == db::SheetBoxKind::Choice && box.choice == u'A')
            p.drawText(QPointF(box.rect.x() - 20, box.rect.bottom() - 2),
                       QString::number(box.question));
    }
    // Pen keys are indices into `page.boxes` (see the layout in `syntheticSet`). Marks are drawn
    // after all the outlines, so they cover them.
    for (auto it = pens.begin(); it != pens.end(); ++it)
        drawPen(p, page.boxes[it.key()].rect, it.value(), random);
    return image;
}

cv::Mat scanned(const QImage& page, const ScanOptions& o, std::mt19937& random) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat image(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                  size_t(grey.bytesPerLine()));
    // The `cv::Mat` only borrows the buffer of the local `grey` image; cloning gives it its own
    // copy.
    image = image.clone();
    // Paper and ink as the scanner sees them.
    image.convertTo(image, CV_8UC1, (o.paper - o.ink) / 255.0, o.ink);
    // The scanner's bed is a little larger than the page.
    const int margin = image.cols / 25;
    const cv::Size bed(image.cols + 2 * margin, image.rows + 2 * margin);
    const cv::Point2f centre(image.cols / 2.0f, image.rows / 2.0f);
    // Rotates about the page centre by `degrees`, plus 180 when upside down, and scales. The shift
    // and the margin then move the page inside the bed, whose uncovered parts are filled with the
    // paper tone.
    cv::Mat turn = cv::getRotationMatrix2D(centre, o.degrees + (o.upsideDown ? 180 : 0), o.scale);
    turn.at<double>(0, 2) += o.shiftX + margin;
    turn.at<double>(1, 2) += o.shiftY + margin;
    cv::Mat out;
    cv::warpAffine(image, out, turn, bed, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(o.paper));
    if (o.blur > 0)
        cv::GaussianBlur(out, out, cv::Size(0, 0), o.blur);
    if (o.noise > 0) {
        // Signed 16-bit values let the noise go below zero; converting back to 8 bits clamps each
        // pixel to 0–255.
        cv::Mat noise(out.size(), CV_16SC1);
        cv::randn(noise, 0, o.noise);
        cv::Mat wide;
        out.convertTo(wide, CV_16SC1);
        wide += noise;
        wide.convertTo(out, CV_8UC1);
    }
    if (o.jpegQuality > 0) {
        // A JPEG encode and decode at the given quality adds compression artefacts; a quality of 0
        // or less skips this step.
        std::vector<uchar> bytes;
        cv::imencode(".jpg", out, bytes, {cv::IMWRITE_JPEG_QUALITY, o.jpegQuality});
        out = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
    }
    (void)random;
    return out;
}

} // namespace tolvane::test

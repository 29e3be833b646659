/*
 * Tests that readPage turns a scanned answer-sheet page into one reading per box. Sheets are
 * drawn, given random marks by marksOfAClass, and degraded by test::scanned with skew, scale,
 * blur, noise, JPEG loss and sometimes a half turn. They are then shrunk to the reader's working
 * size before being read. A box must read Marked when inked and Empty when blank or erased; an
 * Uncertain box is allowed, but such boxes may total at most 3% of the touched boxes. Further
 * tests check that three corner marks are enough, and that pages that are not sheets of the given
 * set come back unread with an exact reason.
 */
#include "sheets/PageReader.h"

#include "sheets/SheetDrawing.h"
#include "sheets/SheetLayout.h"

#include "tests/sheets/SyntheticScans.h"

#include <QPainter>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using namespace tolvane;
using namespace tolvane::sheets;
using test::Pen;

namespace {

// The reader's working size, as the scan files are decoded to.
cv::Mat atWorkingSize(const cv::Mat& scan) {
    // The picture is shrunk so that its longer side is 1800 px; for example, A4 at 300 dpi (about
    // 2480 by 3508) gets k ≈ 0.513 and comes out about 1273 by 1800.
    const int longer = std::max(scan.cols, scan.rows);
    // A picture already at or under the limit is returned as it is, not resized.
    if (longer <= 1800)
        return scan;
    cv::Mat out;
    const double k = 1800.0 / longer;
    // INTER_AREA averages the source pixels under each output pixel, which keeps thin pen strokes
    // from vanishing when shrinking.
    cv::resize(scan, out, cv::Size(), k, k, cv::INTER_AREA);
    return out;
}

// Wraps the one set in a map under its own key, so readPage has only this set to match a page
// against.
SetsByKey setsOf(const db::SheetSet& set) {
    return {{set.key, std::make_shared<const db::SheetSet>(set)}};
}

// Marks as a class makes them: one or two boxes of most questions, in every
// pen, an erased mark here and there, and an ID filled in.
QHash<int, Pen> marksOfAClass(const db::SheetPage& page, std::mt19937& random) {
    QHash<int, Pen> pens;
    std::uniform_int_distribution<int> pen(0, 3), chance(0, 9);
    const Pen marking[] = {Pen::Cross, Pen::Tick, Pen::Fill, Pen::Scribble};
    int digitsLeft = 0;
    for (int i = 0; i < page.boxes.size(); ++i) {
        const db::SheetBox& box = page.boxes[i];
        if (box.kind == db::SheetBoxKind::Id) {
            // A new digit is drawn each time a digit-0 box is met, and the box whose digit equals
            // it is marked, 70% of the time with Fill and otherwise with Cross.
            if (box.digit == 0)
                digitsLeft = std::uniform_int_distribution<int>(0, 9)(random);
            if (box.digit == digitsLeft)
                pens.insert(i, chance(random) < 7 ? Pen::Fill : Pen::Cross);
            continue;
        }
        // Rolls 0 to 2 (30%) ink the box with one of the four pens, roll 3 (10%) leaves an erased
        // mark, and the other 60% stay blank.
        const int roll = chance(random);
        if (roll < 3)
            pens.insert(i, marking[pen(random)]);
        else if (roll == 3)
            pens.insert(i, Pen::Erased);
    }
    return pens;
}

// name seeds the random generator and also names the test instance; size defaults to A4.
struct ScanCase {
    const char* name;
    double dpi;
    test::ScanOptions options;
    const char* size = "a4";
};

class ReadingScans : public ::testing::TestWithParam<ScanCase> {};

// Every box of a page marked as people mark, scanned as scanners and cameras
// scan, reads as marked or empty with none wrong, an erased mark never
// marked, and few enough left to a person.
TEST_P(ReadingScans, EveryBoxReadsAsItWasMarked) {
    const ScanCase& scan = GetParam();
    // Seeding from the case name gives each case the same marks and noise on every run with a
    // given standard library.
    std::mt19937 random(std::hash<std::string>()(scan.name));
    const db::SheetSet set = test::syntheticSet(4, 2, 40, 5, 8, QString::fromLatin1(scan.size));
    int marks = 0, uncertain = 0;
    for (const db::SheetPage& page : set.pages) {
        const QHash<int, Pen> pens = marksOfAClass(page, random);
        const cv::Mat picture = atWorkingSize(test::scanned(
            test::drawnPage(set, page, pens, scan.dpi, random), scan.options, random));
        const PageReading reading = readPage(picture, setsOf(set));
        ASSERT_TRUE(reading.read) << reading.reason.toStdString();
        EXPECT_EQ(reading.page, page.page);
        EXPECT_EQ(reading.upsideDown, scan.options.upsideDown);
        ASSERT_EQ(reading.boxes.size(), page.boxes.size());
        for (int i = 0; i < page.boxes.size(); ++i) {
            const Pen pen = pens.value(i, Pen::None);
            // An erased mark still counts as a touched box but must read as Empty.
            const bool inked = pen != Pen::None && pen != Pen::Erased;
            const BoxState state = reading.boxes[i].state;
            // Every pen, erased included, adds to marks, so the 3% allowance below is measured
            // against all touched boxes.
            marks += pen != Pen::None;
            if (state == BoxState::Uncertain) {
                ++uncertain;
                // An uncertain box must carry its cut-out picture so that a person can decide it.
                EXPECT_FALSE(reading.boxes[i].picture.isEmpty());
                continue;
            }
            EXPECT_EQ(state, inked ? BoxState::Marked : BoxState::Empty)
                << "page " << page.page << " box " << i << " pen " << int(pen) << " fill "
                << reading.boxes[i].fill;
        }
    }
    EXPECT_LE(uncertain, marks * 0.03) << uncertain << " of " << marks << " marks to review";
}

// The shift follows the angle: 3 degrees gives shiftX 21 and shiftY -15, and 0 degrees gives no
// shift; paper and ink are the grey levels of background and strokes.
test::ScanOptions options(double degrees, double scale, double blur, double noise, int jpeg,
                          bool upsideDown = false, double paper = 245, double ink = 30) {
    test::ScanOptions o;
    o.degrees = degrees;
    o.scale = scale;
    o.shiftX = degrees * 7;
    o.shiftY = -degrees * 5;
    o.blur = blur;
    o.noise = noise;
    o.jpegQuality = jpeg;
    o.upsideDown = upsideDown;
    o.paper = paper;
    o.ink = ink;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ReadingScans,
    ::testing::Values(ScanCase{"Clean300", 300, options(0, 1, 0, 0, 0)},
                      ScanCase{"Skewed200", 200, options(3, 1.03, 0.6, 4, 85)},
                      ScanCase{"SkewedBack150", 150, options(-3, 0.97, 0.8, 6, 70)},
                      ScanCase{"UpsideDown200", 200, options(1.5, 1.0, 0.5, 4, 80, true)},
                      ScanCase{"GreyPaper300", 300, options(-1, 1.02, 1.5, 10, 75, true, 200, 70)},
                      ScanCase{"Letter150", 150, options(2, 0.98, 0.7, 5, 75), "letter"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sheets as the program prints them: a long paper over several pages,
// two to ten choices, Letter, the widest ID grid, marked and scanned.
TEST(ReadingPrintedSheets, EveryBoxOfEveryPageReadsAsItWasMarked) {
    QList<int> choices;
    // Choice counts cycle through 2 to 10 (2 + q % 9) over 120 questions; the second version takes
    // them reversed, so the two versions lay out differently.
    for (int q = 0; q < 120; ++q)
        choices << 2 + q % 9;
    QList<int> reversed(choices.rbegin(), choices.rend());
    const Outcome<db::SheetSet> laid =
        layoutSheets(QStringLiteral("P"), QStringLiteral("letter"), 12,
                     {{0, choices}, {1, reversed}}, {{0}, {1}}, 0x1234567890abcdefULL);
    ASSERT_TRUE(laid) << laid.problem().message.toStdString();
    const db::SheetSet& set = laid.value();
    ASSERT_GT(set.pages.size(), 2);
    std::mt19937 random(11);
    int marks = 0, uncertain = 0;
    for (int index = 0; index < set.pages.size(); ++index) {
        const db::SheetPage& page = set.pages[index];
        // Odd pages are rendered at 150 dpi and even pages at 300.
        const double dpi = index % 2 ? 150 : 300;
        QImage image = renderSheetPage(set, index, dpi).convertToFormat(QImage::Format_RGB32);
        const QHash<int, Pen> pens = marksOfAClass(page, random);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Box rects are in units of 1/72 inch, so the painter is scaled to the image's dpi
            // before the pens are drawn on them.
            p.scale(dpi / 72, dpi / 72);
            for (auto it = pens.begin(); it != pens.end(); ++it)
                test::drawPen(p, page.boxes[it.key()].rect, it.value(), random);
        }
        // index % 3 - 1 cycles the skew through -1, 0 and 1 degrees with scale 0.98, 1 and 1.02,
        // and every odd page is scanned upside down.
        const test::ScanOptions scan =
            options(index % 3 - 1.0, 1 + (index % 3 - 1) * 0.02, 0.7, 5, 80, index % 2 == 1);
        const PageReading reading =
            readPage(atWorkingSize(test::scanned(image, scan, random)), setsOf(set));
        ASSERT_TRUE(reading.read) << index << ": " << reading.reason.toStdString();
        EXPECT_EQ(reading.page, page.page);
        for (int i = 0; i < page.boxes.size(); ++i) {
            const Pen pen = pens.value(i, Pen::None);
            marks += pen != Pen::None;
            if (reading.boxes[i].state == BoxState::Uncertain) {
                ++uncertain;
                continue;
            }
            EXPECT_EQ(reading.boxes[i].state,
                      pen != Pen::None && pen != Pen::Erased ? BoxState::Marked : BoxState::Empty)
                << "page " << index << " box " << i << " pen " << int(pen) << " fill "
                << reading.boxes[i].fill;
        }
    }
    EXPECT_LE(uncertain, marks * 0.03) << uncertain << " of " << marks << " marks to review";
}

// Draws the set's first page unmarked at 200 dpi, lets draw paint over it, and scans it with
// default options; code, when given, is handed to drawnPage for the page's printed code.
cv::Mat pageWith(const db::SheetSet& set, const std::function<void(QPainter&)>& draw,
                 const QString& code = QString()) {
    std::mt19937 random(3);
    QImage image = test::drawnPage(set, set.pages.first(), {}, 200, random, code);
    if (draw) {
        QPainter p(&image);
        draw(p);
    }
    return test::scanned(image, {}, random);
}

TEST(ReadingAPage, ThreeCornerMarksAreEnough) {
    const db::SheetSet set = test::syntheticSet(1, 1, 10, 4);
    // The bottom-left mark covered by a thumb.
    const cv::Mat picture =
        pageWith(set, [](QPainter& p) { p.fillRect(QRectF(0, 2050, 300, 300), Qt::white); });
    const PageReading reading = readPage(picture, setsOf(set));
    ASSERT_TRUE(reading.read) << reading.reason.toStdString();
    for (const BoxReading& box : reading.boxes)
        EXPECT_EQ(box.state, BoxState::Empty);
}

TEST(ReadingAPage, PagesThatAreNoSheetOfTheBankAreUnreadWithTheirReason) {
    const db::SheetSet set = test::syntheticSet(1, 1, 10, 4);
    const db::SheetSet other = test::syntheticSet(1, 1, 10, 4, 8, QStringLiteral("a4"), 77);
    // 1240 by 1754 is A4 at 150 dpi; the two grey levels differ so that one page is plain and the
    // other carries text and a frame.
    cv::Mat blank(1754, 1240, CV_8UC1, cv::Scalar(243));
    cv::Mat something(1754, 1240, CV_8UC1, cv::Scalar(240));
    cv::putText(something, "Minutes of the meeting", {100, 300}, cv::FONT_HERSHEY_SIMPLEX, 2,
                cv::Scalar(20), 3);
    cv::rectangle(something, {100, 400, 900, 600}, cv::Scalar(30), 4);
    struct Case {
        const char* what;
        cv::Mat picture;
        QString reason;
    };
    // Each kind of non-sheet page must give its own exact reason, not just fail.
    const Case cases[] = {
        {"blank", blank, QStringLiteral("a blank page")},
        {"something else", something,
         QStringLiteral("not an answer sheet (no corner marks or code found)")},
        {"other code", pageWith(set, {}, QStringLiteral("https://example.org/")),
         QStringLiteral("not an answer sheet (its code is no sheet's code)")},
        {"another bank", pageWith(other, {}), unknownSetReason()},
        {"two marks",
         pageWith(set,
                  [](QPainter& p) {
                      // Blanking the bottom-left and top-left corners leaves only two corner
                      // marks, one short of what reading needs.
                      p.fillRect(QRectF(0, 2050, 300, 300), Qt::white);
                      p.fillRect(QRectF(0, 0, 150, 150), Qt::white);
                  }),
         QStringLiteral("fewer than three of its corner marks were found")},
    };
    for (const Case& c : cases) {
        const PageReading reading = readPage(c.picture, setsOf(set));
        EXPECT_FALSE(reading.read) << c.what;
        EXPECT_EQ(reading.reason, c.reason) << c.what;
    }
}

} // namespace

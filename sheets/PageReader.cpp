#include "sheets/PageReader.h"

#include "sheets/SheetGeometry.h"

// Texts as UTF-8, the way the library is going.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvane::sheets {

namespace {

// The fitted page's pixels per point: about 144 dpi, fine enough for boxes
// of a few millimetres and cheap to measure.
constexpr double kPixelsPerPoint = kFittedPixelsPerPoint;

struct Marks {
    // The marks found nearest each corner of the picture: top-left,
    // top-right, bottom-right, bottom-left.
    std::array<std::optional<cv::Point2f>, 4> atCorner;
    int count() const {
        return int(std::count_if(atCorner.begin(), atCorner.end(),
                                 [](const auto& m) { return m.has_value(); }));
    }
};

// Solid, roughly square blobs of ink of about a corner mark's size, the one
// nearest each corner of the picture. The size is judged from the picture:
// a scan fills it with the page; a photo may show the page smaller.
Marks findMarks(const cv::Mat& gray) {
    cv::Mat ink;
    cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(ink, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    const double longer = std::max(gray.cols, gray.rows);
    const double expected = cornerMarkSide / a4HeightPt * longer;
    const double smallest = expected * 0.35, largest = expected * 2.2;
    Marks marks;
    std::array<double, 4> best{};
    best.fill(1e18);
    const std::array<cv::Point2f, 4> corners{cv::Point2f(0, 0), cv::Point2f(gray.cols, 0),
                                             cv::Point2f(gray.cols, gray.rows),
                                             cv::Point2f(0, gray.rows)};
    for (const auto& contour : contours) {
        const cv::Rect box = cv::boundingRect(contour);
        if (box.width < smallest || box.height < smallest || box.width > largest ||
            box.height > largest)
            continue;
        const double aspect = double(box.width) / box.height;
        if (aspect < 0.6 || aspect > 1.66)
            continue;
        const double area = cv::contourArea(contour);
        if (area < 0.6 * box.area())
            continue;
        if (cv::countNonZero(ink(box)) < 0.8 * box.area())
            continue;
        const cv::Moments m = cv::moments(contour);
        if (m.m00 <= 0)
            continue;
        const cv::Point2f centre(float(m.m10 / m.m00), float(m.m01 / m.m00));
        const int corner =
            (centre.x < gray.cols / 2.0 ? 0 : 1) + (centre.y < gray.rows / 2.0 ? 0 : 2);
        static constexpr int kCornerOf[4] = {0, 1, 3, 2};
        const int at = kCornerOf[corner];
        const cv::Point2f d = centre - corners[size_t(at)];
        if (std::abs(d.x) > 0.3 * gray.cols || std::abs(d.y) > 0.3 * gray.rows)
            continue;
        const double distance = double(d.x) * d.x + double(d.y) * d.y;
        if (distance < best[size_t(at)]) {
            best[size_t(at)] = distance;
            marks.atCorner[size_t(at)] = centre;
        }
    }
    return marks;
}

struct FoundCode {
    QString text;
    cv::Point2f centre;
};

std::optional<FoundCode> readCodeIn(const cv::Mat& gray, const cv::Rect& region) {
    const cv::Rect inside = region & cv::Rect(0, 0, gray.cols, gray.rows);
    if (inside.empty())
        return std::nullopt;
    const cv::Mat part = gray(inside).clone();
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryRotate(true);
    hints.setTryHarder(true);
    const ZXing::ImageView view(part.data, part.cols, part.rows, ZXing::ImageFormat::Lum,
                                int(part.step));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const auto& p = result.position();
    cv::Point2f centre(0, 0);
    for (int i = 0; i < 4; ++i)
        centre += cv::Point2f(float(p[i].x), float(p[i].y));
    centre *= 0.25f;
    centre += cv::Point2f(float(inside.x), float(inside.y));
    return FoundCode{QString::fromStdString(result.text()), centre};
}

// The page's code: looked for where an upright or an upside-down page has
// it, then anywhere (a photo may show the page anywhere in the picture).
std::optional<FoundCode> readCode(const cv::Mat& gray) {
    const int w = gray.cols, h = gray.rows;
    if (auto code = readCodeIn(gray, cv::Rect(int(w * 0.55), 0, w - int(w * 0.55), int(h * 0.32))))
        return code;
    if (auto code = readCodeIn(gray, cv::Rect(0, int(h * 0.68), int(w * 0.45), h - int(h * 0.68))))
        return code;
    return readCodeIn(gray, cv::Rect(0, 0, w, h));
}

// The grey level below which the share `share` of the pixels lie.
int percentile(const cv::Mat& gray, double share) {
    int histogram[256] = {};
    for (int y = 0; y < gray.rows; ++y) {
        const uchar* row = gray.ptr<uchar>(y);
        for (int x = 0; x < gray.cols; ++x)
            ++histogram[row[x]];
    }
    const double wanted = share * double(gray.total());
    double seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen >= wanted)
            return level;
    }
    return 255;
}

cv::Rect pixelsOf(const QRectF& rect) {
    return cv::Rect(int(std::lround(rect.x() * kPixelsPerPoint)),
                    int(std::lround(rect.y() * kPixelsPerPoint)),
                    std::max(1, int(std::lround(rect.width() * kPixelsPerPoint))),
                    std::max(1, int(std::lround(rect.height() * kPixelsPerPoint))));
}

// The inside of a box, clear of its printed outline even when the fit is a
// pixel or two out.
cv::Rect insideOf(const QRectF& rect) {
    const double inset = std::max(rect.width(), rect.height()) * 0.2;
    return pixelsOf(rect.adjusted(inset, inset, -inset, -inset));
}

double inkShare(const cv::Mat& page, const cv::Rect& rect, int threshold) {
    const cv::Rect r = rect & cv::Rect(0, 0, page.cols, page.rows);
    if (r.empty())
        return 0;
    int dark = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uchar* row = page.ptr<uchar>(y);
        for (int x = r.x; x < r.x + r.width; ++x)
            dark += row[x] < threshold;
    }
    return double(dark) / r.area();
}

double meanOf(const cv::Mat& page, const cv::Rect& rect) {
    const cv::Rect r = rect & cv::Rect(0, 0, page.cols, page.rows);
    return r.empty() ? 255.0 : cv::mean(page(r))[0];
}

QByteArray pictureOf(const cv::Mat& page, const QRectF& rect) {
    const double margin = std::max(rect.width(), rect.height());
    const cv::Rect r = pixelsOf(rect.adjusted(-margin, -margin * 0.5, margin, margin * 0.5)) &
                       cv::Rect(0, 0, page.cols, page.rows);
    std::vector<uchar> png;
    if (r.empty() || !cv::imencode(".png", page(r), png))
        return {};
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

// A written question's mark is the one score box ticked: with two or more
// ticked, which one the marker meant is for a person to say. Its ticked
// boxes become uncertain, each shown with the question's whole row.
void leaveSeveralScoresToAPerson(PageReading& reading, const db::SheetPage& page,
                                 const cv::Mat& fitted) {
    QHash<int, QList<int>> ticked; // question -> its boxes read marked
    QHash<int, QRectF> row;
    for (int i = 0; i < page.boxes.size(); ++i) {
        const db::SheetBox& box = page.boxes[i];
        if (box.kind != db::SheetBoxKind::Score)
            continue;
        row[box.question] = row.value(box.question, box.rect).united(box.rect);
        if (reading.boxes[i].state == BoxState::Marked)
            ticked[box.question] << i;
    }
    for (auto it = ticked.cbegin(); it != ticked.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QByteArray picture = pictureOf(fitted, row.value(it.key()));
        for (const int i : it.value()) {
            reading.boxes[i].state = BoxState::Uncertain;
            reading.boxes[i].picture = picture;
        }
    }
}

PageReading unread(QString reason) {
    PageReading reading;
    reading.reason = std::move(reason);
    return reading;
}

} // namespace

QString unknownSetReason() {
    return QStringLiteral("its code names sheets this bank does not hold");
}

PageReading readPage(const cv::Mat& input, const SetsByKey& sets, cv::Mat* keptFit) {
    if (input.empty() || input.type() != CV_8UC1 || input.cols < 200 || input.rows < 200)
        return unread(QStringLiteral("the picture is too small to be a page"));
    cv::Mat gray;
    cv::GaussianBlur(input, gray, cv::Size(3, 3), 0);

    cv::Scalar mean, deviation;
    cv::meanStdDev(gray, mean, deviation);
    if (deviation[0] < 6)
        return unread(QStringLiteral("a blank page"));

    const Marks marks = findMarks(gray);
    const std::optional<FoundCode> found = readCode(gray);
    if (!found) {
        if (marks.count() >= 3)
            return unread(QStringLiteral("its code cannot be read"));
        return unread(QStringLiteral("not an answer sheet (no corner marks or code found)"));
    }
    const std::optional<db::SheetCode> code = db::sheetCodeFromText(found->text);
    if (!code)
        return unread(QStringLiteral("not an answer sheet (its code is no sheet's code)"));
    PageReading reading;
    reading.code = code;
    const auto set = sets.value(code->key);
    if (!set) {
        reading.reason = unknownSetReason();
        return reading;
    }
    const auto page =
        std::find_if(set->pages.begin(), set->pages.end(), [&](const db::SheetPage& p) {
            return p.copy == code->copy && p.version == code->version &&
                   p.sheetPage == code->sheetPage;
        });
    if (page == set->pages.end()) {
        reading.reason = QStringLiteral("its code names a page its sheets do not have");
        return reading;
    }
    if (marks.count() < 3) {
        reading.reason = QStringLiteral("fewer than three of its corner marks were found");
        return reading;
    }
    // The code stands at the page's top right: found in the lower half of
    // the picture, the page is upside down.
    reading.upsideDown = found->centre.y > gray.rows / 2.0 && found->centre.x < gray.cols / 2.0;

    const double width = set->pageWidthPt, height = set->pageHeightPt;
    const double c = cornerMarkCentre;
    const std::array<cv::Point2f, 4> pageCorners{
        cv::Point2f(float(c), float(c)), cv::Point2f(float(width - c), float(c)),
        cv::Point2f(float(width - c), float(height - c)), cv::Point2f(float(c), float(height - c))};
    std::vector<cv::Point2f> from, to;
    for (size_t i = 0; i < 4; ++i)
        if (marks.atCorner[i]) {
            from.push_back(*marks.atCorner[i]);
            to.push_back(pageCorners[reading.upsideDown ? (i + 2) % 4 : i] *
                         float(kPixelsPerPoint));
        }
    const cv::Size size(int(std::ceil(width * kPixelsPerPoint)),
                        int(std::ceil(height * kPixelsPerPoint)));
    cv::Mat fitted;
    if (from.size() == 4) {
        const cv::Mat fit = cv::getPerspectiveTransform(from, to);
        cv::warpPerspective(gray, fitted, fit, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 255);
    } else {
        const cv::Mat fit = cv::getAffineTransform(from.data(), to.data());
        cv::warpAffine(gray, fitted, fit, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 255);
    }

    // The page's own ink and paper: the corner marks are solid ink, and
    // most of the page is paper.
    const double half = cornerMarkSide * 0.3;
    double ink = 0;
    int inked = 0;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f p = pageCorners[i];
        const double level =
            meanOf(fitted, pixelsOf(QRectF(p.x - half, p.y - half, 2 * half, 2 * half)));
        const bool found = marks.atCorner[reading.upsideDown ? (i + 2) % 4 : i].has_value();
        if (found) {
            ink += level;
            ++inked;
        }
    }
    ink /= std::max(1, inked);
    const double paper = percentile(fitted, 0.6);
    if (paper - ink < 40) {
        reading.reason = QStringLiteral("the page shows too little contrast to be read");
        return reading;
    }
    // A mark where one is printed is ink again, else the page does not fit.
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f p = pageCorners[i];
        const double level =
            meanOf(fitted, pixelsOf(QRectF(p.x - half, p.y - half, 2 * half, 2 * half)));
        if (marks.atCorner[reading.upsideDown ? (i + 2) % 4 : i] &&
            level > ink + (paper - ink) * 0.5) {
            reading.reason = QStringLiteral("the page cannot be fitted to its sheet");
            return reading;
        }
    }
    const int threshold = int(std::lround((paper + ink) / 2));

    // What an empty box shows (its printed letter or lines, the scan's
    // dirt): the middle of the page's boxes, most of which are empty.
    std::vector<double> shares;
    shares.reserve(size_t(page->boxes.size()));
    for (const db::SheetBox& box : page->boxes)
        shares.push_back(inkShare(fitted, insideOf(box.rect), threshold));
    std::vector<double> sorted = shares;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double empty = sorted.empty() ? 0 : std::min(0.1, sorted[sorted.size() / 2]);

    reading.boxes.reserve(page->boxes.size());
    for (int i = 0; i < page->boxes.size(); ++i) {
        BoxReading box;
        box.box = i;
        box.fill = std::max(0.0, shares[size_t(i)] - empty);
        box.state = box.fill >= kMarkedFill  ? BoxState::Marked
                    : box.fill <= kEmptyFill ? BoxState::Empty
                                             : BoxState::Uncertain;
        if (box.state == BoxState::Uncertain)
            box.picture = pictureOf(fitted, page->boxes[i].rect);
        reading.boxes.append(box);
    }
    leaveSeveralScoresToAPerson(reading, *page, fitted);
    if (keptFit)
        *keptFit = fitted;
    reading.set = set;
    reading.page = page->page;
    reading.read = true;
    return reading;
}

} // namespace tolvane::sheets

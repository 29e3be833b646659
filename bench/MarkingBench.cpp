// How fast a batch of scans is read and marked, and in how much memory: a
// paper of 40 multiple-choice questions in four versions, its answer sheets
// printed, each page marked as a student marks it, "scanned" at 300 dpi
// with a little skew and stored as JPEG pages of one PDF, as a sheet
// feeder's scanner writes them. Then the whole PDF is read and marked as
// tolvane-paper mark does.
//
//   bench_marking [--pages N] [--threads T]     (default 200 pages)

#include "db/Schema.h"
#include "db/Store.h"
#include "docs/PaperVersions.h"
#include "sheets/PageReader.h"
#include "sheets/ScanBatch.h"
#include "sheets/SheetDrawing.h"
#include "sheets/SheetLayout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sys/resource.h>

using namespace tolvane;

namespace {

// The peak memory of this process so far, in MB; cleared by resetPeak().
long peakMb() {
    // The kernel reports VmHWM in kB. std::stol skips the leading blanks and stops at " kB", so
    // "VmHWM:   524288 kB" gives 524288 / 1024 = 512 MB. Returns -1 when the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// The CPU time of this process so far (every thread), in seconds.
double cpuSeconds() {
    // RUSAGE_SELF sums all threads. The microseconds of user and system time are added before
    // dividing, so they may exceed a million without harm.
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The CPU time of this thread so far, in milliseconds.
double threadMs() {
    // This counts only the calling thread, so the sampling loop in main measures its own work and
    // not any worker threads.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Writing "5" to this Linux proc file resets the process's peak resident size (VmHWM) to its
// current size, so a later peakMb() covers only what ran after the reset.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A PDF whose every page is one JPEG picture, as scanners write them.
class JpegPdf {
public:
    explicit JpegPdf(const QString& path) : m_file(path) {
        m_file.open(QIODevice::WriteOnly);
        // The second line of high bytes is the usual marker that the file holds binary data.
        write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    }
    void addPage(const std::vector<uchar>& jpeg, int width, int height, double widthPt,
                 double heightPt) {
        // Each page takes three consecutive object numbers: with m_next at 3, the first page gets
        // image 3, content 4 and page 5, and the next page starts at 6.
        const int image = object(), content = object(), page = object();
        m_pages << page;
        // The byte position of each object is recorded just before it is written; finish() lists
        // these positions in the xref table.
        offset(image);
        write(QStringLiteral("%1 0 obj\n<< /Type /XObject /Subtype /Image /Width %2 /Height %3 "
                             "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode "
                             "/Length %4 >>\nstream\n")
                  .arg(image)
                  .arg(width)
                  .arg(height)
                  .arg(jpeg.size())
                  .toLatin1());
        // The JPEG bytes go in unchanged as a DCTDecode stream, and /Length matches jpeg.size().
        m_file.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size()));
        write("\nendstream\nendobj\n");
        // The image is drawn in a unit square, so this cm matrix stretches it to the page's width
        // and height in points, whatever its pixel size.
        const QByteArray draw =
            QStringLiteral("q %1 0 0 %2 0 0 cm /I Do Q").arg(widthPt).arg(heightPt).toLatin1();
        offset(content);
        write(QStringLiteral("%1 0 obj\n<< /Length %2 >>\nstream\n")
                  .arg(content)
                  .arg(draw.size())
                  .toLatin1() +
              draw + "\nendstream\nendobj\n");
        offset(page);
        write(QStringLiteral("%1 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %2 %3] "
                             "/Resources << /XObject << /I %4 0 R >> >> /Contents %5 0 R >>\n"
                             "endobj\n")
                  .arg(page)
                  .arg(widthPt)
                  .arg(heightPt)
                  .arg(image)
                  .arg(content)
                  .toLatin1());
    }
    // Call this once, after the last addPage. The catalog (1) and page tree (2) are written last
    // because only then are all the page numbers in m_pages known.
    void finish() {
        offset(1);
        write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        offset(2);
        QByteArray kids;
        for (const int page : m_pages)
            kids += QByteArray::number(page) + " 0 R ";
        write("2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " +
              QByteArray::number(m_pages.size()) + " >>\nendobj\n");
        // startxref must give the byte position where the xref table begins.
        const qint64 xref = m_file.pos();
        // The table covers objects 0 to m_next - 1, with entry 0 free. With one page, m_next is 6,
        // so there are six entries. Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit
        // generation, "n" and a newline.
        write("xref\n0 " + QByteArray::number(m_next) + "\n0000000000 65535 f \n");
        for (int i = 1; i < m_next; ++i)
            write(QStringLiteral("%1 00000 n \n")
                      .arg(m_offsets.value(i), 10, 10, QLatin1Char('0'))
                      .toLatin1());
        write("trailer\n<< /Size " + QByteArray::number(m_next) + " /Root 1 0 R >>\nstartxref\n" +
              QByteArray::number(xref) + "\n%%EOF\n");
        m_file.close();
    }

private:
    int object() { return m_next++; }
    void offset(int object) { m_offsets.insert(object, m_file.pos()); }
    void write(const QByteArray& bytes) { m_file.write(bytes); }
    QFile m_file;
    // Numbering starts at 3 because 1 and 2 are reserved for the catalog and page tree.
    int m_next = 3;
    QList<int> m_pages;
    QHash<int, qint64> m_offsets;
};

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QGuiApplication and QPainter render pages with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 200, threads = 0;
    // Options are read in pairs. A flag given without a value is ignored, and an unknown flag
    // skips its value too.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--pages")
            pages = std::atoi(argv[i + 1]);
        else if (QByteArray(argv[i]) == "--threads")
            threads = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    db::Connection bank;
    bank.create(dir.filePath(QStringLiteral("bank.mdb")));
    db::createBank(bank);
    const auto store = db::Store::of(bank);
    // Fixed seeds make the versions, the layout and the marks the same on every run.
    std::mt19937_64 random(1);
    db::Paper paper;
    paper.identifier = QStringLiteral("P");
    paper.creator = QStringLiteral("bench");
    paper.difficulty = QStringLiteral("Medium");
    QHash<qint64, int> choicesOf;
    for (int q = 0; q < 40; ++q) {
        db::Question question = db::Question::ofType(1);
        question.text = QStringLiteral("Question %1").arg(q);
        question.difficulty = 13;
        // Questions 0, 5, …, 35 have six choices and the rest four. choicesOf records this count
        // by stored question number, for the sheets below.
        const int choices = q % 5 == 0 ? 6 : 4;
        QStringList texts;
        for (int c = 0; c < choices; ++c)
            texts << QStringLiteral("choice %1").arg(c);
        question.body =
            db::MultipleChoice{texts, q % 7 == 0 ? QStringLiteral("AC") : QStringLiteral("B")};
        const qint64 number = store->addQuestion(question);
        choicesOf.insert(number, choices);
        paper.questions.append({1, int(number), 2});
    }
    // If the paper cannot be saved, the program exits with 1.
    if (!store->savePapers({paper}))
        return 1;
    const QList<db::PaperVersion> versions =
        docs::paperVersions(bank, QStringLiteral("P"), 4, true, random).value();
    QList<sheets::VersionSheet> sheetsOf;
    for (const db::PaperVersion& v : versions) {
        sheets::VersionSheet s{v.index, {}};
        // The choice counts follow the order of this version's questions, looked up by question
        // number.
        for (const db::VersionQuestion& q : v.questions)
            s.choiceCounts << choicesOf.value(q.number);
        sheetsOf << s;
    }
    QList<sheets::SheetCopy> copies;
    for (int c = 0; c < pages; ++c)
        copies.append(sheets::SheetCopy{c % 4, {}});
    db::SheetSet set = sheets::layoutSheets(QStringLiteral("P"), QStringLiteral("a4"), 8, sheetsOf,
                                            copies, 0xbe7c4ULL)
                           .value();
    set.number = store->saveSheetSet(set).value();

    // The scans: each page drawn at 300 dpi, boxes filled in, turned a
    // little, as JPEG.
    QElapsedTimer timer;
    timer.start();
    const QString pdf = dir.filePath(QStringLiteral("scans.pdf"));
    JpegPdf scans(pdf);
    std::mt19937 pick(2);
    for (int index = 0; index < set.pages.size(); ++index) {
        QImage image =
            sheets::renderSheetPage(set, index, 300).convertToFormat(QImage::Format_Grayscale8);
        {
            QPainter p(&image);
            // Box rectangles are in points, so scaling by 300/72 maps them to 300-dpi pixels.
            // Shrinking each box by 1 point keeps the fill inside its border.
            p.scale(300 / 72.0, 300 / 72.0);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 40, 40));
            // Each Choice box has a 1-in-4 chance of being filled, and only the first filled box
            // of a question counts. So a question gets at most one mark and may get none.
            QHash<int, bool> done;
            for (const db::SheetBox& box : set.pages[index].boxes)
                if (box.kind == db::SheetBoxKind::Choice && !done.value(box.question) &&
                    pick() % 4 == 0) {
                    p.drawRect(box.rect.adjusted(1, 1, -1, -1));
                    done.insert(box.question, true);
                }
        }
        // The Mat wraps the QImage's pixels without copying. It uses bytesPerLine as the row step,
        // because rows may be padded.
        cv::Mat page(image.height(), image.width(), CV_8UC1, image.bits(),
                     size_t(image.bytesPerLine()));
        cv::Mat turned;
        // The angle cycles through -1, -0.5, 0, 0.5 and 1 degrees. For example, index 7 gives 7 %
        // 5 = 2, so 0 degrees.
        const cv::Mat turn = cv::getRotationMatrix2D(
            cv::Point2f(page.cols / 2.0f, page.rows / 2.0f), (index % 5 - 2) * 0.5, 1.0);
        // Corners uncovered by the rotation are filled with white (255), as paper would be.
        cv::warpAffine(page, turned, turn, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 255);
        std::vector<uchar> jpeg;
        cv::imencode(".jpg", turned, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
        scans.addPage(jpeg, turned.cols, turned.rows, set.pageWidthPt, set.pageHeightPt);
    }
    scans.finish();
    std::printf("made %lld pages at 300 dpi (%.1f MB of PDF) in %.1f s\n",
                static_cast<long long>(set.pages.size()), QFile(pdf).size() / 1e6,
                timer.elapsed() / 1000.0);

    // The peak is reset here so the reported memory reflects reading only, not making the scans.
    resetPeak();
    sheets::BatchOptions options;
    options.threads = threads;
    timer.restart();
    const double cpuBefore = cpuSeconds();
    const Outcome<sheets::BatchReport> report =
        sheets::readBatch(*store, QStringLiteral("P"), {pdf}, options);
    const double seconds = timer.elapsed() / 1000.0;
    // This is CPU time across all threads, while seconds is wall time.
    const double cpu = cpuSeconds() - cpuBefore;
    if (!report) {
        std::printf("failed: %s\n", qPrintable(report.problem().message));
        return 1;
    }
    // CPU per page is cpu * 1000 / pages, and two cores give 2 * pages / cpu. For example, 50 s of
    // CPU for 200 pages is 250 ms a page, or 8 pages a second.
    std::printf(
        "read and marked %d of %d pages (%lld copies, %d boxes, %d uncertain, %lld unread)\n"
        "in %.2f s: %.1f pages a second; %.0f ms of CPU a page (%.1f pages a second on two\n"
        "idle cores); peak memory while reading %ld MB\n",
        report.value().read, report.value().pages,
        static_cast<long long>(report.value().copies.size()), report.value().boxes,
        report.value().uncertain, static_cast<long long>(report.value().unread.size()), seconds,
        report.value().pages / seconds, cpu * 1000 / report.value().pages,
        2 * report.value().pages / cpu, peakMb());
    // Where a page's time goes: decoding it from the PDF, reading it.
    const sheets::ScanListing listing = sheets::listScanPages({pdf});
    // readPage finds the sheet set through this map, keyed by the set's key.
    sheets::SetsByKey byKey{{set.key, std::make_shared<const db::SheetSet>(set)}};
    double decoding = 0, reading = 0;
    // At most 20 pages are sampled.
    const int sample = std::min(20, int(listing.pages.size()));
    for (int i = 0; i < sample; ++i) {
        const double start = threadMs();
        const Outcome<cv::Mat> picture = sheets::decodeScanPage(listing.pages[i], 1800);
        const double decoded = threadMs();
        // A page that fails to decode adds no reading time. The result of readPage is discarded,
        // because only the time is wanted.
        if (picture)
            (void)sheets::readPage(picture.value(), byKey);
        decoding += decoded - start;
        reading += threadMs() - decoded;
    }
    std::printf("a page: %.0f ms of CPU to decode from the PDF, %.0f ms to read\n",
                decoding / sample, reading / sample);
    // The program exits with 0 only when every requested page was read.
    return report.value().read == pages ? 0 : 1;
}

#include "sheets/PageReader.h"
#include "sheets/ScanPages.h"
#include "sheets/SheetGeometry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <memory>

#include <unistd.h>

using namespace tolvane;

namespace {

// A set of one page whose boxes the reader measures when a code names it.
const sheets::SetsByKey& sets() {
    static const sheets::SetsByKey byKey = [] {
        auto set = std::make_shared<db::SheetSet>();
        set->number = 1;
        set->key = 0x1234;
        set->size = QStringLiteral("a4");
        set->pageWidthPt = sheets::a4WidthPt;
        set->pageHeightPt = sheets::a4HeightPt;
        db::SheetPage page;
        page.page = page.copy = page.sheetPage = 1;
        for (int i = 0; i < 20; ++i) {
            db::SheetBox box;
            box.question = 1 + i / 4;
            box.choice = QChar(u'A' + i % 4);
            box.rect = QRectF(80 + (i % 4) * 19, 300 + (i / 4) * 21, 12, 10);
            page.boxes.append(box);
        }
        set->pages.append(page);
        return sheets::SetsByKey{{set->key, set}};
    }();
    return byKey;
}

} // namespace

// A scan file as the reader takes it: listed (PDF, TIFF, PNG or JPEG told
// by its bytes), each of its first pages decoded within the bounds and read
// as an answer-sheet page. Nothing may crash, hang or take memory beyond
// the bounds, whatever the bytes declare.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_scanpage";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QString path =
        QDir::temp().filePath(QStringLiteral("tolvane-fuzz-%1-scan").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const sheets::ScanListing listing = sheets::listScanPages({path});
    for (int i = 0; i < listing.pages.size() && i < 3; ++i) {
        const Outcome<cv::Mat> picture = sheets::decodeScanPage(listing.pages[i], 600);
        if (!picture)
            continue;
        const sheets::PageReading reading = sheets::readPage(picture.value(), sets());
        if (reading.read && reading.boxes.size() != 20)
            __builtin_trap(); // a page read must give every box of its sheet
    }
    return 0;
}

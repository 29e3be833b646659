#include "sheets/AnswerSheetFiles.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace tolvane::sheets;

// A class list comes from a spreadsheet or a student system: whatever it
// holds, it is refused with a message or read into students a sheet can
// print, each ID digits only, fitting the grid, given once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int versions = 3;
    const int idDigits = 8;
    const tolvane::Outcome<QList<ClassListEntry>> read =
        parseClassList(bytes, QStringLiteral("class.csv"), versions, idDigits);
    if (!read) {
        if (read.message().isEmpty())
            __builtin_trap(); // refused without saying why
        return 0;
    }
    if (read.value().isEmpty() || read.value().size() > kMaxCopies)
        __builtin_trap();
    QSet<QString> ids;
    for (const ClassListEntry& e : read.value()) {
        if (e.student.id.isEmpty() || e.student.id.size() > idDigits || e.student.name.isEmpty() ||
            e.version < -1 || e.version >= versions || ids.contains(e.student.id))
            __builtin_trap();
        for (const QChar c : e.student.id)
            if (c < u'0' || c > u'9')
                __builtin_trap();
        ids.insert(e.student.id);
    }
    return 0;
}

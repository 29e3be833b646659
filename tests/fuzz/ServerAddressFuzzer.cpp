#include "db/ServerAddress.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace tolvane;

// The address of a department's bank as set.ini, the first-start window or
// a command line gives it. What is accepted holds no password, names a
// database, and reads the same again; nothing crashes on the way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString uri =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Outcome<db::ServerAddress> read = db::readServerAddress(uri);
    if (!read) {
        if (read.message().isEmpty())
            __builtin_trap(); // a refusal that says nothing
        return 0;
    }
    for (const auto& [key, value] : read->parameters)
        if (key == "password")
            __builtin_trap(); // a password taken into the address
    if (read->value("dbname").isEmpty())
        __builtin_trap(); // accepted without a database
    const Outcome<db::ServerAddress> again = db::readServerAddress(read->uri);
    if (!again || again->parameters != read->parameters || again->target() != read->target())
        __builtin_trap(); // one address read two ways
    return 0;
}

#pragma once

#include "exchange/BankExchange.h"

#include <cstddef>
#include <cstdint>

namespace tolvane::fuzz {

// What an import does with a file before it writes: read it, map every
// question to the bank's tables against an empty bank (the dry run the
// import window shows), and write what was read in both formats again.
inline void exerciseImport(const uint8_t* bytes, size_t size, exchange::Format format) {
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const Outcome<QList<exchange::ExchangedQuestion>> read =
        format == exchange::Format::Gift ? exchange::readGift(data) : exchange::readMoodleXml(data);
    if (!read)
        return; // refused with a message: what a bad file should get
    const QList<exchange::ExchangedQuestion>& questions = read.value();
    exchange::ImportOptions options;
    options.dryRun = true;
    const exchange::ImportReport report = exchange::previewImport(
        {}, QStringLiteral("/nonexistent/tolvane-fuzz/Doc/"), questions, options, format);
    (void)report.lines();
    (void)exchange::writeMoodleXml(questions);
    (void)exchange::writeGift(questions);
}

} // namespace tolvane::fuzz

#pragma once

// The bank maker and the exchange program run in this process, for the
// suites that call both on the same banks.

#include "tests/support/ToolRun.h"
#include "tools/exchange/ExchangeTool.h"
#include "tools/makebank/MakeBankCommand.h"

#include <QDir>

namespace tolvane::test {

// tolvane-makebank; told neither --dir nor --server, it would make its bank
// in the temporary folder, never beside the build's programs.
inline ToolRun makebank(const QStringList& arguments) {
    return runInProcess([&](QTextStream& out, QTextStream& err) {
        return tools::runMakeBank(arguments, QDir::tempPath(), out, err);
    });
}

// tolvane-exchange, which does not wait for a bank another program holds.
inline ToolRun exchange(const QStringList& arguments) {
    return runInProcess([&](QTextStream& out, QTextStream& err) {
        return tools::runExchange(arguments, out, err, 0);
    });
}

} // namespace tolvane::test

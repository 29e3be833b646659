/*
 * Runs event handlers behind a catch-all. An exception that reaches runHandler goes first to the
 * hook that setHandlerFailureHook stored, and then its text is shown through errorMessage.
 */
#include "core/Handler.h"

#include "core/Messages.h"

#include <exception>

namespace tolvane {

namespace {
std::function<void(const std::exception&)>& failureHook() {
    static std::function<void(const std::exception&)> hook;
    return hook;
}
} // namespace

void setHandlerFailureHook(std::function<void(const std::exception&)> hook) {
    failureHook() = std::move(hook);
}

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        if (failureHook()) {
            // A hook that throws is ignored, so the handler's own error is still shown.
            try {
                failureHook()(e);
            } catch (...) {
            }
        }
        errorMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        errorMessage(QStringLiteral("An unknown error occurred."));
    }
}

} // namespace tolvane

#include "docs/uno/UnoSession.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/bootstrap.hxx>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace tolvane::docs::uno {

namespace {

// The local side of the bridge, made once for the whole process. It reads
// the office's own type libraries (URE_BOOTSTRAP brings in offapi besides
// the basic types), which the bridge needs to carry calls. Deliberately never
// destroyed: tearing UNO down during static destruction is not safe.
Ref<css::uno::XComponentContext> localContext() {
    static css::uno::XComponentContext* context = [] {
        const rtl::OUString program = toOU(QStringLiteral(TOLVANE_OFFICE_PROGRAM_DIR));
        rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" + program + "/fundamentalrc");
        Ref<css::uno::XComponentContext> c =
            cppu::defaultBootstrap_InitialComponentContext("file://" + program + "/unorc");
        c->acquire();
        return c.get();
    }();
    return context;
}

} // namespace

QString caughtMessage(const css::uno::Exception& e) {
    QString text = fromOU(e.Message);
    if (text.trimmed().isEmpty())
        text = fromOU(cppu::getCaughtException().getValueTypeName());
    return text;
}

QString lostConnectionMessage(const QString& officeMessage) {
    return QStringLiteral("The connection to the word processor was lost: it was closed or has "
                          "ended while Tolvane was using it (%1).")
        .arg(officeMessage);
}

Session attach(const QString& pipeName) {
    return call([&]() -> Session {
        const Ref<css::uno::XComponentContext> local = localContext();
        Ref<css::connection::XConnection> connection;
        try {
            connection =
                css::connection::Connector::create(local)->connect("pipe,name=" + toOU(pipeName));
        } catch (const css::connection::NoConnectException&) {
            return {};
        }
        // An anonymous bridge of its own, so that it can be closed on its
        // own (see terminate).
        Session session;
        session.bridge = css::bridge::BridgeFactory::create(local)->createBridge(
            rtl::OUString(), "urp", connection, nullptr);
        session.office.set(session.bridge->getInstance("StarOffice.ComponentContext"),
                           css::uno::UNO_QUERY_THROW);
        return session;
    });
}

bool terminate(const Session& session) {
    const bool ended = call([&] {
        try {
            return bool(css::frame::Desktop::create(session.office)->terminate());
        } catch (const css::lang::DisposedException&) {
            return true;
        }
    });
    try {
        Ref<css::lang::XComponent>(session.bridge, css::uno::UNO_QUERY_THROW)->dispose();
    } catch (const css::uno::Exception&) {
        // Disposed already: the office closed its end first.
    }
    return ended;
}

namespace {

// One thread for the whole process watches the calls in progress.
class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    static Watchdog& instance() {
        // Never destroyed: its thread runs as long as the process.
        static Watchdog* dog = new Watchdog;
        return *dog;
    }

    int begin(const CallLimit& limit) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int id = ++m_next;
        m_watches.emplace(id,
                          Watch{Ref<css::lang::XComponent>(limit.bridge, css::uno::UNO_QUERY),
                                Clock::now() + std::chrono::milliseconds(limit.timeoutMs), false});
        m_wake.notify_one();
        return id;
    }

    bool expired(int id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_watches.find(id);
        return it != m_watches.end() && it->second.fired;
    }

    void end(int id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_watches.erase(id);
    }

private:
    struct Watch {
        Ref<css::lang::XComponent> bridge;
        Clock::time_point deadline;
        bool fired;
    };

    Watchdog() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            auto next = Clock::time_point::max();
            std::vector<Ref<css::lang::XComponent>> overdue;
            for (auto& [id, w] : m_watches) {
                if (w.fired)
                    continue;
                if (w.deadline <= Clock::now()) {
                    w.fired = true;
                    overdue.push_back(w.bridge);
                } else {
                    next = std::min(next, w.deadline);
                }
            }
            if (!overdue.empty()) {
                // Closing the bridge wakes the call waiting in it with a
                // DisposedException; the lock is not held meanwhile.
                lock.unlock();
                for (const auto& bridge : overdue) {
                    try {
                        if (bridge.is())
                            bridge->dispose();
                    } catch (const css::uno::Exception&) {
                    }
                }
                lock.lock();
                continue;
            }
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, Watch> m_watches;
    int m_next = 0;
};

// Calls within a call are watched by the outermost one.
thread_local int t_depth = 0;

} // namespace

WatchedCall::WatchedCall(const CallLimit& limit) {
    if (t_depth++ == 0 && limit.timeoutMs > 0 && limit.bridge.is())
        m_id = Watchdog::instance().begin(limit);
}

WatchedCall::~WatchedCall() {
    --t_depth;
    if (m_id >= 0)
        Watchdog::instance().end(m_id);
}

bool WatchedCall::expired() const {
    return m_id >= 0 && Watchdog::instance().expired(m_id);
}

QString callTimedOutMessage(int timeoutMs) {
    return QStringLiteral("The word processor did not answer within %1 seconds; Tolvane gave up "
                          "waiting and closed its connection to it.")
        .arg(timeoutMs / 1000.0);
}

} // namespace tolvane::docs::uno

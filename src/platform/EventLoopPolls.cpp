/*
 * Swaps the poll call of GLib's default main context for one that skips a non-waiting poll when
 * the last real poll ended less than BusyPollIntervalUs ago; it then reports no descriptor ready.
 * The GLib functions are looked up at run time, and a flag makes later calls return early once the
 * hook is in place.
 */
#include "platform/EventLoopPolls.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <ctime>

#include <dlfcn.h>
#include <poll.h>

namespace EventLoopPolls {

namespace {

// GLib's poll hook, reached through the symbols the toolkit's own GLib event loop has loaded. GLib's
// descriptor record has the layout of struct pollfd on every Unix, and its default hook is poll itself.
struct MainContext;
using PollHook = int (*)(pollfd *descriptors, unsigned count, int timeoutMs);
using DefaultContext = MainContext *(*)();
using SetPollHook = void (*)(MainContext *, PollHook);

std::atomic<long long> lastAskedNs{0};
std::atomic<bool> limited{false};

long long monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int busyLimitedPoll(pollfd *descriptors, unsigned count, int timeoutMs)
{
    if (timeoutMs == 0) {
        const long long now = monotonicNs();
        // Example: with the 1000 µs interval, a zero-timeout pass 400 µs after the last real poll
        // returns 0 without any system call.
        if (now - lastAskedNs.load(std::memory_order_relaxed) < static_cast<long long>(BusyPollIntervalUs) * 1000) {
            // Cleared so that GLib reads no descriptor as ready.
            for (unsigned i = 0; i < count; ++i)
                descriptors[i].revents = 0;
            return 0;
        }
    }
    const int ready = ::poll(descriptors, count, timeoutMs);
    // Stamped after the call, so a long wait also restarts the interval.
    lastAskedNs.store(monotonicNs(), std::memory_order_relaxed);
    return ready;
}

} // namespace

void limitBusyPolls()
{
    if (limited.load())
        return;
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // Only the GLib dispatcher of the application's own thread is hooked.
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib") || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    const auto defaultContext = reinterpret_cast<DefaultContext>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    const auto setPollHook = reinterpret_cast<SetPollHook>(dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
    // If either symbol is absent, nothing is hooked and the flag stays false.
    if (!defaultContext || !setPollHook)
        return;
    setPollHook(defaultContext(), busyLimitedPoll);
    limited.store(true);
}

bool busyPollsLimited()
{
    return limited.load();
}

} // namespace EventLoopPolls

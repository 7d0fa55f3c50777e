#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler: only lock-free atomics and plain memory it reads after an atomic flag.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_arrived{false}; // a signal arrived since install()
std::atomic<int> g_pending{0}; // the signal that arrived and was not yet handled, or 0
std::atomic<bool> g_temporaryHeld{false};
char g_temporary[PATH_MAX + 1];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct Handler {
    QPointer<QObject> context;
    std::function<void(int)> function;
};

Handler &handler()
{
    static Handler h;
    return h;
}

extern "C" void onSignal(int signal)
{
    const int savedErrno = errno;
    if (g_arrived.exchange(true)) {
        // The program is already ending (or has not got round to it): this signal ends it now, as it
        // would have without a handler, leaving no temporary file behind.
        if (g_temporaryHeld.load())
            ::unlink(g_temporary);
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_pending.store(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void drainPipe()
{
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) { }
}

} // namespace

void install(QObject *context, std::function<void(int)> function)
{
    handler().context = context;
    handler().function = std::move(function);
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    // Owned by the application, so it goes before the event dispatcher it is registered with.
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { deliverPending(); });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; the program acts on the signal at its next turn of the event loop.
    action.sa_flags = SA_RESTART;
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

void deliverPending()
{
    if (g_pending.load(std::memory_order_relaxed) == 0)
        return;
    drainPipe();
    const int signal = g_pending.exchange(0);
    if (handler().context && handler().function) {
        handler().function(signal);
        return;
    }
    // Nobody left to end the program gently: the signal does what it does without a handler.
    endAsSignalled(signal);
}

void endAsSignalled(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Not reached for the signals handled here, whose default is to end the program.
    ::_exit(128 + signal);
}

void holdTemporary(const QByteArray &path)
{
    g_temporaryHeld.store(false);
    if (path.size() > PATH_MAX)
        return;
    std::memcpy(g_temporary, path.constData(), std::size_t(path.size()));
    g_temporary[path.size()] = '\0';
    g_temporaryHeld.store(true);
}

void releaseTemporary()
{
    g_temporaryHeld.store(false);
}

} // namespace TerminationSignals

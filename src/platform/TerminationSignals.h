#pragma once

#include <QByteArray>

#include <functional>

class QObject;

// SIGTERM (log-out, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal went away) turned into an ordinary
// event of the event loop, so that the program can end the way it ends when its window is closed: a run
// stops before its next file and every temporary file is gone.
//
// The signal handler only notes the signal and wakes the event loop through a pipe. A second signal ends
// the program at once, as the signal would without a handler, after removing the named temporary file of
// a copy in progress (see holdTemporary()): a program that does not end when asked can still be ended.
namespace TerminationSignals {

// Installs the handlers; `handler` then runs on the thread that called install(), from its event loop, for
// the signal that arrives, as long as `context` lives. Needs a QCoreApplication; a second call replaces
// the handler and its context.
void install(QObject *context, std::function<void(int signal)> handler);

// Runs the handler now for a signal that has arrived but not yet been handled, so a long command that
// yields to the event loop can act on the signal before its next step. Does nothing when none is waiting.
void deliverPending();

// Ends the program as `signal` would have ended it without a handler, once the program has done what it
// does when asked to end: whoever started it sees it ended by that signal (a shell reports 128 + the
// signal's number), as with any program that does not handle it.
[[noreturn]] void endAsSignalled(int signal);

// The named temporary file that a copy is writing, removed by the signal handler when a signal ends the
// program at once. Only one at a time; the path must stay valid until released. Safe to call whether or
// not install() was called.
void holdTemporary(const QByteArray &path);
void releaseTemporary();

} // namespace TerminationSignals

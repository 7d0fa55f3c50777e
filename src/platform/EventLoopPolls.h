#pragma once

// The window hands control to the event loop between every two files of a run and many times per folder of
// a scan: tens of thousands of passes that each find nothing to do. Most of such a pass is the system call
// that asks the program's descriptors (sockets, pipes, wake-ups) whether anything arrived, with no wait.
//
// The events that make up the window's life do not need that call to be seen: events posted by the program
// or by other threads, timers and the window system's input (read by the toolkit's own thread) are found
// by the event sources themselves on every pass. Only data arriving on a descriptor waits for the call.
namespace EventLoopPolls {

// How long a descriptor's data can wait during a busy stretch of passes, in microseconds.
inline constexpr int BusyPollIntervalUs = 1000;

// From now on, a pass of the main thread's event loop that must not wait asks the descriptors at most once
// every BusyPollIntervalUs; the passes in between see every other kind of event as before. A wait for
// events (the idle loop, a dialog's loop) always asks. Does nothing where the event loop is not the GLib
// one the toolkit uses on Linux desktops. Safe to call more than once; call from the main thread.
void limitBusyPolls();

// Whether limitBusyPolls() took effect, for tests and benchmarks.
bool busyPollsLimited();

} // namespace EventLoopPolls

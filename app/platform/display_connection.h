// The toolkit's connection to the X server. A log-out on an X11 or XWayland
// desktop ends the server before any signal reaches the program; the
// toolkit then says so in one warning and ends the process at once, with
// nothing of the program's own shut-down.
#ifndef DOMORA2_PLATFORM_DISPLAY_CONNECTION_H
#define DOMORA2_PLATFORM_DISPLAY_CONNECTION_H

namespace Plt {

// True when the toolkit's connection to the X server has broken (the server
// ended, or the connection was cut): no window can be shown or asked about
// any more. False while it holds, and off X11. Only looks at the
// connection's state: no request goes to the server.
bool DisplayConnectionBroken();

// Xlib ends the process through exit, whichever thread meets the broken
// connection. On a thread other than the main one (the engine loads the GL
// driver on the toolkit's connection while the program starts, before
// anything can be changed) that exit would wait for the very thread it runs
// on: such a thread ends the process at once instead, with one line on
// standard error. The main thread's break goes to the toolkit as before.
// Called once the toolkit is connected; nothing off X11.
void EndAtOnceOnOtherThreads();

// From a handler of a crash signal (SIGSEGV, SIGBUS...): a thread other
// than the main one that fails while the toolkit's connection is broken is
// the GL driver meeting the X server gone (it is loaded on that connection
// while the program starts, and fails inside itself rather than through
// Xlib's handler): the process ends at once as for a broken connection, with
// the same line on standard error. Returns otherwise. Async-signal-safe
// once EndAtOnceOnOtherThreads has run.
void EndIfDisplayGoneOnOtherThread();

}  // namespace Plt

#endif

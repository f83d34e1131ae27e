// Whether the outside render process runs.
//
// The renderer announces itself with a lock file: while it runs it holds an
// exclusive flock(2) lock on
//     $XDG_RUNTIME_DIR/TarvellaRender.lock
// or, without an absolute XDG_RUNTIME_DIR, on
//     ${TMPDIR:-/tmp}/TarvellaRender-<uid>/TarvellaRender.lock
// in a folder of the user's own (mode 0700): a folder of that name that is
// not a real folder owned by the user, or that others may enter, is not
// trusted and the renderer counts as not running. The lock goes with the
// process, so a renderer that crashes never leaves a stale "running" state
// behind. The engine only tests the lock: it never creates the file or the
// folder and never holds the lock beyond the test.
#ifndef VX_PLATFORM_RENDER_PROCESS_H
#define VX_PLATFORM_RENDER_PROCESS_H

#include <string>

namespace vx {

// The lock file's path for the current user.
std::string RenderLockPath();
// True while another process holds the exclusive lock on the file.
bool RenderProcessRunning();

}  // namespace vx

#endif

// Message boxes of the engine: handed to the host's handler when one is
// installed (Vxi_SetMessageHandler), else written to standard error.
#ifndef VX_PLATFORM_MESSAGE_H
#define VX_PLATFORM_MESSAGE_H

namespace vx {
void PlatformMessageBox(const char* caption, const char* text);
}

#endif

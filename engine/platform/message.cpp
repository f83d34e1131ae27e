/*
 * Routes engine messages through one process-wide handler, which a later Vxi_SetMessageHandler
 * call replaces together with its user pointer; a null handler brings back the output on standard
 * error.
 */
#include "platform/message.h"

#include <cstdio>

#include "vxeng_api.h"

namespace {
VxMessageHandler g_handler = nullptr;
void* g_handlerUser = nullptr;
}  // namespace

namespace vx {

void PlatformMessageBox(const char* caption, const char* text) {
    if (!caption) caption = "";
    if (!text) text = "";
    if (g_handler) {
        g_handler(caption, text, g_handlerUser);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", caption, text);
}

}  // namespace vx

extern "C" VXEXPORT void Vxi_SetMessageHandler(VxMessageHandler handler, void* user) {
    g_handler = handler;
    g_handlerUser = user;
}

// Until the engine draws frames itself (Vxi_Draw), an area's frame is only
// cleared to its background colour. The engine makes the area's context
// current for a read of its picture; the clear is made in that context and
// the engine's own clear colour is put back afterwards. Everything GL of the
// main program stays in this file and goes with the stand-in.
#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdint>

#include "vxeng_api.h"

namespace vxb {

int32_t ClearFrameStandIn(int32_t area, uint32_t colour) {
    uint8_t probe[4] = {0, 0, 0, 0};
    VxArray one{4, 1, probe};
    int32_t r = Vxi_ReadPixels(area, 0, 0, 1, 1, &one);
    if (r < 0) return r;
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 24) & 0xFF) / 255.0f);
    glClear(area == 3 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    // A window shows its back buffer; offscreen pictures keep theirs.
    if (glXGetCurrentContext() && glXGetCurrentDrawable())
        glXSwapBuffers(glXGetCurrentDisplay(), glXGetCurrentDrawable());
    else
        glFlush();
    return 0;
}

}  // namespace vxb

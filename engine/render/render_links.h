// Connects the light and colour tables to the drawing windows' contexts.
#ifndef VX_RENDER_RENDER_LINKS_H
#define VX_RENDER_RENDER_LINKS_H

namespace vx {
// Installs the hooks between the GL context layer and the light and colour
// tables, and the parts nodes' hooks for their own views and selection
// handles; called by the engine's start-up.
void LinkRenderTables();
}

#endif

/*
 * Resets the engine state together with the background picture, and reads the picture's name only
 * while the state's flag has it switched on.
 */
#include "render/state_reset.h"

#include "base/boundary.h"
#include "base/state.h"
#include "render/bitmap.h"

namespace vx {

void ResetEngineState() {
    ResetEngineStateBlock();
    g_backImage.clear();
}

void GetActiveBackImageName(char* text) {
    if (EngineState.backImageOn == 1 && g_backImage.fileName()[0] != '\0')
        StrCopyBounded(text, g_backImage.fileName(), Vxc_Bitmap::kNameSize);
    else
        text[0] = '\0';
}

}  // namespace vx

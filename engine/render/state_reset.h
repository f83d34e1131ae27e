// The engine state's reset together with the drawing state that hangs on it
// (the background picture).
#ifndef VX_RENDER_STATE_RESET_H
#define VX_RENDER_STATE_RESET_H

namespace vx {

// Stores every default of the engine state except the kept fields, sets
// initialised and empties the background picture.
void ResetEngineState();

// Copies the background picture's file name into `text` (256 bytes) when
// the picture is on and named, else stores an empty text.
void GetActiveBackImageName(char* text);

}  // namespace vx

#endif

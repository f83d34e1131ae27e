// Paste offsets: a pasted copy lands one step away from the object it was
// copied from, and a move of a pasted copy becomes the step of the next
// paste, so that copy, paste, move, paste, paste gives a row of evenly
// spaced copies. The main window's cut, copy and paste and the hierarchy
// window's share these operations.
#ifndef DOMORA2_CORE_SEL_PASTE_H
#define DOMORA2_CORE_SEL_PASTE_H

#include <cstdint>

// An offset record: location, rotation in degrees, size.
struct SelOffset {
    float location[3] = {};
    float rotation[3] = {};
    float size[3] = {1, 1, 1};
};

struct SelPasteGlobals {
    int16_t g_pasteInPlace = 0;  // 2 after a cut that did not follow a paste
    SelOffset g_pasteBase;       // the object the step was measured from
    SelOffset g_pasteLast;       // the object the next paste steps from
    // Location and rotation differences; the size part holds ratios.
    SelOffset g_pasteStep;
};
extern SelPasteGlobals g_selPaste;

// At copy and at a cut that does not follow a paste: the base is the shape
// (model, shape) when parts is -1, else the parts item; the first step is
// one grid interval in X and Y, or the object's width and depth when both
// are not above the interval.
void Sel_BeginPasteOffset(int32_t parts, int32_t model, int32_t shape);
// The selected object's offsets become the last paste and the step is
// measured again from the base (while a paste offset is set).
void Sel_UpdatePasteOffset();
// At a paste that is not in place: the selected (just pasted) object goes
// one step beyond the last paste.
void Sel_ApplyPasteOffset();
// At a cut that follows a paste: the base steps back by one step.
void Sel_RewindPasteOffset();

// The offsets of a shape (parts -1) or a parts item.
SelOffset Sel_ReadOffset(int32_t parts, int32_t model, int32_t shape);

#endif

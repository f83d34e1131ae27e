#include "render/draw_info.h"

#include <string>

#include "base/boundary.h"
#include "base/file.h"
#include "base/unread_files.h"
#include "render/bitmap.h"
#include "render/image_index.h"
#include "base/state.h"

using vx::EngineState;
using vx::EngineStateBlock;
using vx::g_backImage;

namespace {

// The stored fields in their order, in runs around the picture's record and
// gridMode (which the version-8 stream cuts to its low three bits). `S` is
// the state, const for writing.
template <class S, class F>
void beforePicture(S& s, F&& f) {
    f(s.shadingMode);
    f(s.textureMode);
    f(s.baseExtent);
    f(s.orthoScale);
    f(s.clippingMode);
    f(s.eyeHeight);
    f(s.collision);
    f(s.gravity);
    f(s.backImageOn);
    f(s.perspBackColour);
}
template <class S, class F>
void beforeGridMode(S& s, F&& f) {
    f(s.zoomX);
    f(s.zoomY);
    f(s.gridInterval);
}
template <class S, class F>
void afterGridMode(S& s, F&& f) {
    f(s.angleSnap);
    f(s.fogMode);
    f(s.fogDensity);
    f(s.fogParamA);
    f(s.fogParamB);
}

struct FieldWriter {
    Vxc_File& f;
    void operator()(int32_t v) { f.writeInt32(v); }
    void operator()(uint32_t v) { f.writeInt32(static_cast<int32_t>(v)); }
    void operator()(float v) { f.writeFloat(v); }
};

// Reads one required field while nothing has failed yet.
struct FieldReader {
    Vxc_File& f;
    int32_t rc = 0;
    void operator()(int32_t& v) {
        if (rc == 0) rc = f.readInt32(v);
    }
    void operator()(float& v) {
        if (rc == 0) rc = f.readFloat(v);
    }
    void operator()(uint32_t& v) {
        int32_t w = static_cast<int32_t>(v);
        operator()(w);
        v = static_cast<uint32_t>(w);
    }
    // A value that older writers left out: read only when the record still
    // holds it.
    void optional(float& v) {
        if (rc == 0 && f.recordRemaining() >= 4) {
            float w = v;
            if (f.readFloat(w) == 0) v = w;
        }
    }
};

void writeSettings(Vxc_File& f, bool v8) {
    const EngineStateBlock& s = EngineState;
    FieldWriter write{f};
    beforePicture(s, write);
    if (v8)
        g_backImage.saveFileV8(f);
    else
        g_backImage.saveFile(f);
    beforeGridMode(s, write);
    write(v8 ? (s.gridMode & 7) : s.gridMode);
    afterGridMode(s, write);
    write(s.baseSize);
    write(s.fixedNear);
    write(s.fixedFar);
    write(int32_t{-1});  // reserved
}

}  // namespace

int32_t Vxc_DrawInfo::saveFile(Vxc_File& f) {
    f.beginRecord(10);
    f.writeInt32(EngineState.baseSizeMode);
    f.endRecord(10);
    f.trace("Vxc_DrawInfo::saveFile1");
    f.beginRecord(9);
    writeSettings(f, false);
    f.endRecord(9);
    f.trace("Vxc_DrawInfo::saveFile2");
    return f.status();
}

int32_t Vxc_DrawInfo::saveFileV8(Vxc_File& f) {
    writeSettings(f, true);
    return f.status();
}

int32_t Vxc_DrawInfo::loadFile(Vxc_File& f) {
    // Read into a copy, so a damaged record changes nothing.
    EngineStateBlock s = EngineState;
    std::string picture;
    int32_t pictureMode = 0;
    FieldReader read{f};

    f.trace("Vxc_DrawInfo::loadFile1");
    f.syncRecord(1);
    if (f.version() >= 10) read(s.baseSizeMode);
    f.syncRecord(1);
    beforePicture(s, read);
    if (read.rc == 0) read.rc = Vxc_Bitmap::readRecord(f, picture, pictureMode);
    beforeGridMode(s, read);
    s.baseSize = 5.0f * s.gridInterval;
    read(s.gridMode);
    afterGridMode(s, read);
    if (f.version() >= 4) read.optional(s.baseSize);
    if (f.version() >= 8) {
        read.optional(s.fixedNear);
        read.optional(s.fixedFar);
    }
    // The reserved word is left to the closing synchronisation.
    f.syncRecord(1);
    f.trace("Vxc_DrawInfo::loadFile2");
    if (read.rc != 0) return read.rc;

    EngineState = s;
    if (int32_t rc = g_backImage.takeRecord(picture); rc != 0) {
        // A picture that cannot be read keeps its name and its switch (so
        // that the scene is saved as it was read) and draws nothing; one in
        // use is named after the load. Without a name there is nothing to
        // show. One the file carries and that was not taken out is named
        // after the load as a carried picture (it took another name).
        if (picture.empty()) EngineState.backImageOn = 0;
        else if (const std::string carried = vx::NotTakenOutFile(vx::UnreadImage::Carried, picture);
                 !carried.empty() && carried == g_backImage.fileName())
            return 0;
        else if (EngineState.backImageOn != 0 && rc == vx::VXE_NONE)
            vx::NoteUnfoundFile(vx::UnreadImage::Background, picture);
        else if (EngineState.backImageOn != 0)
            vx::NoteUnreadImage(vx::UnreadImage::Background, g_backImage.fileName(), rc);
    }
    return 0;
}

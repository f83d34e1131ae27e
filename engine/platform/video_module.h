// The video module: libvxeng_video.so.2, installed beside the engine and
// loaded only when a recording starts or its encoders are listed. It holds
// every use of libavformat, libavcodec and libswscale (some hundred shared
// libraries with theirs), so that the engine starts without them and works
// on a machine that lacks them.
//
// The module's calls are plain C: the engine hands it a sink to write the
// file through and pictures to encode; the module hands back the encoders
// this machine offers and an opaque muxer per video.
#ifndef VX_PLATFORM_VIDEO_MODULE_H
#define VX_PLATFORM_VIDEO_MODULE_H

#include <cstdint>

#include "vxeng_api.h"

extern "C" {

// Where a video's bytes go: `write` takes `size` bytes (the count written,
// or negative), `seek` moves as fseek's whence says (the new position, or
// negative).
typedef struct VxVideoSink {
    void* opaque;
    int32_t (*write)(void* opaque, const uint8_t* data, int32_t size);
    int64_t (*seek)(void* opaque, int64_t offset, int32_t whence);
} VxVideoSink;

typedef struct VxVideoMuxer VxVideoMuxer;

typedef struct VxVideoModule {
    // sizeof(VxVideoModule) as the module was built: a module of another
    // build is refused.
    uint32_t size;
    // The encoders offered for recordings on this machine, full frames first
    // (worked out once): up to `capacity` written to `out`; the number
    // offered.
    int32_t (*listCodecs)(VxVideoCodec* out, int32_t capacity);
    // A video of width x height pictures at `rate` frames a second with the
    // encoder the options name (an empty codec: full frames, 24-bit DIB rows
    // bottom to top), its header written to the sink; null when the encoder
    // is not offered or cannot be opened, or the header cannot be written.
    VxVideoMuxer* (*open)(const VxVideoSink* sink, int32_t width, int32_t height, int32_t rate,
                          const VxVideoOptions* options);
    // Appends picture number `frame` (width x height x 3 bytes red, green,
    // blue, top row first): 0, or negative when it cannot be encoded or
    // written.
    int32_t (*addFrame)(VxVideoMuxer* muxer, const uint8_t* rgb, int32_t frame);
    // Writes what the encoder still holds and the index: 0 or negative.
    int32_t (*finish)(VxVideoMuxer* muxer);
    void (*close)(VxVideoMuxer* muxer);
} VxVideoModule;

// The one symbol the module exports: its calls.
#define VX_VIDEO_MODULE_ENTRY "VxVideoModuleCalls"
typedef const VxVideoModule* (*VxVideoModuleEntry)(void);

}  // extern "C"

namespace vx {

// The module's file name (its SONAME).
inline constexpr const char* kVideoModuleName = "libvxeng_video.so.2";

// The module's calls, loaded at the first call: the file
// $VXENG_VIDEO_MODULE names when it is set, else the module in the folder
// of the module that holds the engine, else (an engine that is not
// installed) the build's, else the one the system's library path finds by
// name. Null when it cannot be loaded; VideoModuleError() then says why, in
// ASCII, with file names but no folders ("libvxeng_video.so.2:
// libavcodec.so.59: cannot open shared object file: ..."). The file is
// worked out on every call; the same file is not tried twice. A loaded
// module stays loaded.
const VxVideoModule* VideoModule();
const char* VideoModuleError();

}  // namespace vx

#endif

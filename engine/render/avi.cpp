/*
 * Records pictures of a drawing area into an AVI file. An AviWriter owns the output file and the
 * video module's muxer handle, and the exported calls drive one shared writer. Starting a
 * recording creates the file, lets the optional handler choose the compression and only then opens
 * the muxer; each later call reads a picture through g_aviFrameSource and appends it, and
 * terminating completes the file. The muxer writes through a raw pointer to the file, so the muxer
 * has to be closed before the file is released.
 */
#include "render/avi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/file.h"
#include "base/gl_context.h"
#include "platform/video_module.h"
#include "render/bmp.h"
#include "base/boundary.h"
#include "platform/never_destroyed.h"

namespace vx {

namespace {

// The module writes the recording's file through these.
int32_t WriteToFile(void* opaque, const uint8_t* data, int32_t size) {
    auto* f = static_cast<Vxc_File*>(opaque);
    if (size <= 0) return 0;
    // A partial write is reported as -1, so the module sees either the full size or a failure.
    return f->write(data, 1, size) == size ? size : -1;
}

int64_t SeekInFile(void* opaque, int64_t offset, int32_t whence) {
    auto* f = static_cast<Vxc_File*>(opaque);
    f->seek(offset, whence);
    if (f->status() != 0) return -1;
    // The module gets the resulting absolute position, whichever whence it used.
    const int64_t at = f->tell();
    return at < 0 ? -1 : at;
}

}  // namespace

const std::vector<VxVideoCodec>& OfferedVideoCodecs() {
    static std::vector<VxVideoCodec> offered;
    static bool listed = false;
    if (listed) return offered;
    const VxVideoModule* video = VideoModule();
    // The listed flag stays false here, so a later call tries the module again instead of keeping
    // an empty list for good.
    if (!video) return offered;
    // The first call only asks for the number of encoders; the second fills the array. If the
    // first gives 5 and the second 7, 5 entries stay; if the second gives -1, none do.
    const int32_t count = video->listCodecs(nullptr, 0);
    offered.resize(static_cast<std::size_t>(std::max(count, 0)));
    offered.resize(static_cast<std::size_t>(
        std::clamp(video->listCodecs(offered.data(), static_cast<int32_t>(offered.size())), 0, count)));
    listed = true;
    return offered;
}

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() { discard(); }

int32_t AviWriter::create(const char* path, int32_t width, int32_t height, int32_t rate) {
    if (file_ || width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide || rate <= 0)
        return VXE_AVI_START;
    // Held in a local until it proves open, so a failed create leaves the writer unchanged and
    // create can be tried again.
    auto f = std::make_unique<Vxc_File>(path, "wb");
    if (!f->isOpen()) return VXE_AVI_START;
    file_ = std::move(f);
    width_ = width;
    height_ = height;
    rate_ = rate;
    frames_ = 0;
    broken_ = false;
    return 0;
}

int32_t AviWriter::start(const VxVideoOptions& options) {
    // Needs a successful create() first, and works once per file.
    if (!file_ || muxer_) return VXE_AVI_START;
    const VxVideoModule* video = VideoModule();
    if (!video) return VXE_AVI_START;
    const VxVideoSink sink{file_.get(), WriteToFile, SeekInFile};
    muxer_ = video->open(&sink, width_, height_, rate_, &options);
    return muxer_ ? 0 : VXE_AVI_START;
}

int32_t AviWriter::open(const char* path, int32_t width, int32_t height, int32_t rate,
                        const VxVideoOptions& options) {
    // Checked before create(), because the discard() below would otherwise throw away a recording
    // already in progress.
    if (file_) return VXE_AVI_START;
    int32_t rc = create(path, width, height, rate);
    if (rc == 0) rc = start(options);
    if (rc != 0) discard();
    return rc;
}

int32_t AviWriter::fail() {
    broken_ = true;
    return VXE_AVI_FRAME;
}

int32_t AviWriter::addFrame(const uint8_t* rgb, int32_t width, int32_t height) {
    // Refusals here leave broken_ alone, so the caller can go on with a correct frame; only a
    // module failure goes through fail().
    if (!muxer_ || broken_ || !rgb || width != width_ || height != height_) return VXE_AVI_FRAME;
    // The number of frames already accepted serves as this frame's index: 0 for the first, and it
    // does not advance on failure.
    if (VideoModule()->addFrame(muxer_, rgb, frames_) != 0) return fail();
    ++frames_;
    return 0;
}

int32_t AviWriter::finish() {
    if (!file_) return VXE_AVI_FRAME;
    // The module completes its output before the file is closed. A broken or never started video
    // skips both steps, and discard() then drops the file.
    bool ok = muxer_ && !broken_ && VideoModule()->finish(muxer_) == 0;
    if (ok) ok = file_->close() == 0;
    discard();
    return ok ? 0 : VXE_AVI_FRAME;
}

void AviWriter::discard() {
    // The muxer goes first, while the file its callbacks use still exists. Both members end up
    // null, so calling this again does nothing.
    if (muxer_) VideoModule()->close(muxer_);
    muxer_ = nullptr;
    file_.reset();
    frames_ = 0;
    broken_ = false;
}

AreaPixelSource g_aviFrameSource = ReadAreaPixels;

}  // namespace vx

using namespace vx;

namespace {

// The one recording of the engine, and the handler that chooses its
// compression. Never destroyed; a recording still unfinished when the process
// ends is discarded by the handler the first recording registers.
AviWriter& Recording() {
    static NeverDestroyed<AviWriter> recording;
    return *recording;
}
// The area whose window keeps its frames for the recording, or -1.
int32_t g_recordedArea = -1;
VxVideoOptionsHandler g_optionsHandler = nullptr;
void* g_optionsUser = nullptr;

// Reads a frame of the area; false when it could not be read whole.
bool readFrame(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb) {
    if (!g_aviFrameSource) return false;
    width = height = 0;
    if (g_aviFrameSource(area, width, height, rgb) != 0 || width <= 0 || height <= 0) return false;
    // A 64 x 48 picture needs at least 9216 bytes; a shorter buffer would be read past its end by
    // the encoder.
    return rgb.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace

// ---- exports -------------------------------------------------------------------

void Vxi_SetVideoOptionsHandler(VxVideoOptionsHandler handler, void* user) {
    g_optionsHandler = handler;
    g_optionsUser = user;
}

int32_t Vxi_InitAVIRecording(const char* fileName, int32_t area, int32_t rate) {
    if (Recording().isOpen() || rate <= 0) return ReturnError(VXE_AVI_START);
    if (!VideoModule()) {
        // The message names what is missing, on its own line.
        ErrorFileScope missing(VideoModuleError());
        return ReturnError(VXE_AVI_START);
    }
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readFrame(area, w, h, rgb)) {
        // A window keeps its frames for the recording from now on; the one
        // it showed before was not kept: the video takes its size.
        if (GlGetAreaKind(area) != GlAreaKind::OnWindow) return ReturnError(VXE_AVI_START);
        w = GlAreaWidth(area);
        h = GlAreaHeight(area);
    }
    if (Recording().create(fileName, w, h, rate) != 0) return ReturnError(VXE_AVI_START);
    // A static initialiser runs once, so the exit handler is registered a single time however many
    // recordings follow.
    [[maybe_unused]] static const bool discardAtExit = std::atexit([] { Recording().discard(); }) == 0;
    VxVideoOptions options{};
    if (g_optionsHandler) {
        const std::vector<VxVideoCodec>& offered = OfferedVideoCodecs();
        // The handler answers 1 to go on and 0 to cancel, which returns 1 to the caller without an
        // error; other answers are errors. The file already exists by now, so both ways out
        // discard it.
        const int32_t answer =
            g_optionsHandler(offered.data(), static_cast<int32_t>(offered.size()), &options, g_optionsUser);
        if (answer == 0) {
            Recording().discard();
            return ReturnOk(1);
        }
        if (answer != 1) {
            Recording().discard();
            return ReturnError(VXE_AVI_START);
        }
        // A handler may fill the whole array, so the last byte is forced to end the text.
        options.codec[sizeof options.codec - 1] = '\0';
    }
    if (Recording().start(options) != 0) {
        Recording().discard();
        return ReturnError(VXE_AVI_START);
    }
    // Set only once the recording runs, so none of the failures above has to release the area.
    g_recordedArea = area;
    GlKeepPictures(area, KeepFor::Recording, true);
    return ReturnOk();
}

int32_t Vxi_WriteAVIFrame(int32_t area, int32_t frame) {
    // Frames must arrive in sequence: after frames 0 and 1 only 2 is accepted, and a repeated or
    // skipped number is refused.
    if (!Recording().isStarted() || frame != Recording().frameCount()) return ReturnError(VXE_AVI_FRAME);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readFrame(area, w, h, rgb)) return ReturnError(VXE_AVI_FRAME);
    if (Recording().addFrame(rgb.data(), w, h) != 0) return ReturnError(VXE_AVI_FRAME);
    return ReturnOk();
}

int32_t Vxi_TerminateAVIRecording(void) {
    // The area stops keeping its pictures even if finishing the file fails below. Without an open
    // recording the call succeeds.
    if (g_recordedArea >= 0) GlKeepPictures(g_recordedArea, KeepFor::Recording, false);
    g_recordedArea = -1;
    if (Recording().isOpen() && Recording().finish() != 0) return ReturnError(VXE_AVI_FRAME);
    return ReturnOk();
}

#include "render/avi.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "base/file.h"
#include "base/gl_context.h"
#include "render/bmp.h"
#include "base/boundary.h"

namespace vx {

namespace {

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const uint8_t*;
#else
using WriteBuffer = uint8_t*;
#endif

constexpr const char* kFullFrames = "rawvideo";
constexpr int32_t kDefaultQuality = 7500;
constexpr int kIoBufferBytes = 64 * 1024;

// The codecs offered beside full frames, in the order of the list: common
// in AVI files and played by most players. Motion JPEG takes full-range
// pictures.
struct Candidate {
    AVCodecID id;
    int32_t features;
    bool lossless;
    bool fullRange;
};
constexpr Candidate kCandidates[] = {
    {AV_CODEC_ID_MJPEG, VX_VIDEO_QUALITY | VX_VIDEO_DATARATE, false, true},
    {AV_CODEC_ID_MPEG4, VX_VIDEO_QUALITY | VX_VIDEO_DATARATE | VX_VIDEO_KEYFRAMES, false, false},
    {AV_CODEC_ID_H264, VX_VIDEO_QUALITY | VX_VIDEO_DATARATE | VX_VIDEO_KEYFRAMES, false, false},
    {AV_CODEC_ID_HUFFYUV, 0, true, false},
    {AV_CODEC_ID_FFV1, VX_VIDEO_KEYFRAMES, true, false},
};

const Candidate* CandidateOf(AVCodecID id) {
    for (const Candidate& c : kCandidates)
        if (c.id == id) return &c;
    return nullptr;
}

void CopyName(char* dest, std::size_t size, const char* text) { StrCopyBounded(dest, text ? text : "", size); }

// libavformat and libavcodec report only errors (the encoders' progress
// lines would fill standard error).
void QuietLibraries() {
    static const bool once = [] {
        if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

// Silences the libraries while encoders are tried out.
class MutedLog {
public:
    MutedLog() : level_(av_log_get_level()) { av_log_set_level(AV_LOG_QUIET); }
    ~MutedLog() { av_log_set_level(level_); }
    MutedLog(const MutedLog&) = delete;
    MutedLog& operator=(const MutedLog&) = delete;

private:
    int level_;
};

bool Supports(const AVCodec* encoder, AVPixelFormat format) {
    if (!encoder->pix_fmts) return false;
    for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format) return true;
    return false;
}

// The pixel formats to try, best first: red, green and blue kept exactly
// for the lossless codecs; for the lossy ones 4:2:0, which every player
// takes (4:4:4 only where no 4:2:0 picture is possible).
std::vector<AVPixelFormat> PixelFormats(const AVCodec* encoder, const Candidate& kind, bool subsampled) {
    static constexpr AVPixelFormat kExact[] = {AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR0,
                                               AV_PIX_FMT_RGB0,  AV_PIX_FMT_0RGB,  AV_PIX_FMT_0BGR,
                                               AV_PIX_FMT_GBRP,  AV_PIX_FMT_BGRA,  AV_PIX_FMT_RGBA};
    std::vector<AVPixelFormat> wanted;
    if (kind.lossless) {
        wanted.assign(std::begin(kExact), std::end(kExact));
    } else {
        const AVPixelFormat sub = kind.fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        const AVPixelFormat whole = kind.fullRange ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P;
        wanted = subsampled ? std::vector<AVPixelFormat>{sub, whole} : std::vector<AVPixelFormat>{whole, sub};
    }
    std::vector<AVPixelFormat> out;
    for (AVPixelFormat f : wanted)
        if (Supports(encoder, f)) out.push_back(f);
    return out;
}

// The size a lossy codec encodes a width x height picture at: 4:2:0 wants
// even sides, so an odd last column and row are left out (the video never
// shows pixels that were not drawn, and stays within the size chosen). A
// side of 1 pixel stays (and the picture is not subsampled).
void EncodedSize(const Candidate& kind, int32_t& width, int32_t& height) {
    if (kind.lossless || width < 2 || height < 2) return;
    width &= ~1;
    height &= ~1;
}

bool FullRange(AVPixelFormat f) { return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ444P; }

// Opens `encoder` for width x height frames at `rate` with the options'
// choices the encoder takes; null when it cannot be opened.
AVCodecContext* OpenEncoder(const AVCodec* encoder, const Candidate& kind, int32_t width, int32_t height,
                            int32_t rate, const VxVideoOptions& options, bool globalHeader) {
    const bool subsampled = !kind.lossless && !((width | height) & 1);
    for (AVPixelFormat format : PixelFormats(encoder, kind, subsampled)) {
        AVCodecContext* ctx = avcodec_alloc_context3(encoder);
        if (!ctx) return nullptr;
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = format;
        ctx->time_base = AVRational{1, rate};
        ctx->framerate = AVRational{rate, 1};
        ctx->sample_aspect_ratio = AVRational{1, 1};
        ctx->max_b_frames = 0;  // AVI keeps no presentation times
        if (!kind.lossless) {
            ctx->color_range = FullRange(format) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
            ctx->colorspace = AVCOL_SPC_SMPTE170M;
        }
        if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int32_t chosen = options.flags & kind.features;
        if ((chosen & VX_VIDEO_KEYFRAMES) && options.keyFrameEvery >= 1) ctx->gop_size = options.keyFrameEvery;
        if ((chosen & VX_VIDEO_DATARATE) && options.bytesPerSecond > 0) {
            ctx->bit_rate = int64_t{options.bytesPerSecond} * 8;
        } else if (kind.features & VX_VIDEO_QUALITY) {
            const double q =
                std::clamp((chosen & VX_VIDEO_QUALITY) ? options.quality : kDefaultQuality, 0, 10000) / 10000.0;
            if (kind.id == AV_CODEC_ID_H264) {
                // Constant rate factor: 45 at the lowest quality to 10 at the best.
                av_opt_set_double(ctx->priv_data, "crf", 45.0 - 35.0 * q, 0);
            } else {
                // A fixed quantiser from 31 (lowest) to 2 (best).
                ctx->flags |= AV_CODEC_FLAG_QSCALE;
                ctx->global_quality = static_cast<int>(std::lround(FF_QP2LAMBDA * (31.0 - 29.0 * q)));
            }
        }
        if (avcodec_open2(ctx, encoder, nullptr) == 0) return ctx;
        avcodec_free_context(&ctx);
    }
    return nullptr;
}

// The AVI muxer writes into the recording's file.
int WriteToFile(void* opaque, WriteBuffer buffer, int size) {
    auto* f = static_cast<Vxc_File*>(opaque);
    if (size <= 0) return 0;
    return f->write(buffer, 1, size) == size ? size : AVERROR(EIO);
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<Vxc_File*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return AVERROR(ENOSYS);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    f->seek(offset, whence);
    if (f->status() != 0) return AVERROR(EIO);
    const int64_t at = f->tell();
    return at < 0 ? AVERROR(EIO) : at;
}

}  // namespace

const std::vector<VxVideoCodec>& OfferedVideoCodecs() {
    static const std::vector<VxVideoCodec> offered = [] {
        QuietLibraries();
        std::vector<VxVideoCodec> list;
        VxVideoCodec full{};
        CopyName(full.name, sizeof full.name, kFullFrames);
        CopyName(full.codec, sizeof full.codec, kFullFrames);
        CopyName(full.description, sizeof full.description, "uncompressed 24-bit frames");
        list.push_back(full);
        const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
        if (!avi) return list;
        MutedLog muted;
        VxVideoOptions trial{};
        trial.flags = VX_VIDEO_QUALITY | VX_VIDEO_KEYFRAMES;
        trial.quality = kDefaultQuality;
        trial.keyFrameEvery = 12;
        for (const Candidate& c : kCandidates) {
            const AVCodec* encoder = avcodec_find_encoder(c.id);
            if (!encoder || (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) continue;
            if (avformat_query_codec(avi, c.id, FF_COMPLIANCE_NORMAL) != 1) continue;
            AVCodecContext* ctx = OpenEncoder(encoder, c, 64, 48, 10, trial, false);
            if (!ctx) continue;
            avcodec_free_context(&ctx);
            VxVideoCodec v{};
            CopyName(v.name, sizeof v.name, encoder->name);
            CopyName(v.codec, sizeof v.codec, avcodec_get_name(c.id));
            CopyName(v.description, sizeof v.description, encoder->long_name);
            v.features = c.features;
            list.push_back(v);
        }
        return list;
    }();
    return offered;
}

// The muxer, and the encoder with its picture conversion for a compressed
// video.
struct AviWriter::Muxer {
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int32_t rowBytes = 0;  // a full frame's padded row

    ~Muxer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&encoder);
        if (format) {
            if (format->pb) {
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Hands the encoder's finished packets to the muxer: 0, or negative.
    int drain() {
        for (;;) {
            int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
            if (rc < 0) return rc;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_write_frame(format, packet);
            av_packet_unref(packet);
            if (rc < 0) return rc;
        }
    }
};

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() = default;

int32_t AviWriter::create(const char* path, int32_t width, int32_t height, int32_t rate) {
    if (file_ || width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide || rate <= 0)
        return VXE_AVI_START;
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
    if (!file_ || muxer_) return VXE_AVI_START;
    QuietLibraries();
    const char* name = options.codec[0] ? options.codec : kFullFrames;
    const bool full = std::strcmp(name, kFullFrames) == 0;
    const AVCodec* encoder = nullptr;
    const Candidate* kind = nullptr;
    if (!full) {
        const auto& offered = OfferedVideoCodecs();
        const bool listed = std::any_of(offered.begin(), offered.end(), [&](const VxVideoCodec& c) {
            return std::strncmp(c.name, name, sizeof c.name) == 0;
        });
        if (!listed) return VXE_AVI_START;
        encoder = avcodec_find_encoder_by_name(name);
        if (!encoder || !(kind = CandidateOf(encoder->id))) return VXE_AVI_START;
    }

    auto m = std::make_unique<Muxer>();
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi || avformat_alloc_output_context2(&m->format, avi, nullptr, nullptr) < 0 || !m->format)
        return VXE_AVI_START;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) return VXE_AVI_START;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 1, file_.get(), nullptr, WriteToFile, SeekInFile);
    if (!io) {
        av_free(buffer);
        return VXE_AVI_START;
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    m->format->pb = io;
    m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m->stream = avformat_new_stream(m->format, nullptr);
    m->packet = av_packet_alloc();
    if (!m->stream || !m->packet) return VXE_AVI_START;
    m->stream->time_base = AVRational{1, rate_};
    m->stream->avg_frame_rate = AVRational{rate_, 1};
    AVCodecParameters* par = m->stream->codecpar;

    AVDictionary* muxerOptions = nullptr;
    if (full) {
        // Bottom-up BGR rows as a DIB holds them.
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;
        par->format = AV_PIX_FMT_BGR24;
        par->bits_per_coded_sample = 24;
        par->width = width_;
        par->height = height_;
        par->sample_aspect_ratio = AVRational{1, 1};
        m->rowBytes = static_cast<int32_t>(BmpRowBytes(width_, 24));
        av_dict_set(&muxerOptions, "flipped_raw_rgb", "1", 0);
    } else {
        const bool globalHeader = (m->format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
        int32_t w = width_, h = height_;
        EncodedSize(*kind, w, h);
        m->encoder = OpenEncoder(encoder, *kind, w, h, rate_, options, globalHeader);
        if (!m->encoder || avcodec_parameters_from_context(par, m->encoder) < 0) return VXE_AVI_START;
        m->frame = av_frame_alloc();
        if (!m->frame) return VXE_AVI_START;
        m->frame->format = m->encoder->pix_fmt;
        m->frame->width = w;
        m->frame->height = h;
        if (av_frame_get_buffer(m->frame, 0) < 0) return VXE_AVI_START;
        m->scaler = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, m->encoder->pix_fmt,
                                   SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        if (!m->scaler) return VXE_AVI_START;
    }
    const int rc = avformat_write_header(m->format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (rc < 0) return VXE_AVI_START;
    muxer_ = std::move(m);
    return 0;
}

int32_t AviWriter::open(const char* path, int32_t width, int32_t height, int32_t rate,
                        const VxVideoOptions& options) {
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
    if (!muxer_ || broken_ || !rgb || width != width_ || height != height_) return VXE_AVI_FRAME;
    Muxer& m = *muxer_;
    const int64_t w = width_, h = height_;
    if (!m.encoder) {
        if (av_new_packet(m.packet, static_cast<int>(m.rowBytes * h)) < 0) return fail();
        uint8_t* out = m.packet->data;
        for (int64_t y = h - 1; y >= 0; --y, out += m.rowBytes) {
            const uint8_t* p = rgb + y * w * 3;
            for (int64_t x = 0; x < w; ++x) {
                out[x * 3] = p[x * 3 + 2];
                out[x * 3 + 1] = p[x * 3 + 1];
                out[x * 3 + 2] = p[x * 3];
            }
            std::fill(out + w * 3, out + m.rowBytes, uint8_t{0});
        }
        m.packet->pts = m.packet->dts = frames_;
        m.packet->duration = 1;
        m.packet->flags |= AV_PKT_FLAG_KEY;
        m.packet->stream_index = m.stream->index;
        av_packet_rescale_ts(m.packet, AVRational{1, rate_}, m.stream->time_base);
        const int rc = av_write_frame(m.format, m.packet);
        av_packet_unref(m.packet);
        if (rc < 0) return fail();
    } else {
        if (av_frame_make_writable(m.frame) < 0) return fail();
        // Rows of the whole picture; a cut picture leaves the last column
        // and row out.
        const uint8_t* planes[1] = {rgb};
        const int strides[1] = {static_cast<int>(w * 3)};
        if (sws_scale(m.scaler, planes, strides, 0, m.frame->height, m.frame->data, m.frame->linesize) !=
            m.frame->height)
            return fail();
        m.frame->pts = frames_;
        // A fixed quantiser is read from each picture.
        if (m.encoder->flags & AV_CODEC_FLAG_QSCALE) m.frame->quality = m.encoder->global_quality;
        if (avcodec_send_frame(m.encoder, m.frame) < 0 || m.drain() < 0) return fail();
    }
    ++frames_;
    return 0;
}

int32_t AviWriter::finish() {
    if (!file_) return VXE_AVI_FRAME;
    bool ok = muxer_ && !broken_;
    if (ok && muxer_->encoder)
        ok = avcodec_send_frame(muxer_->encoder, nullptr) == 0 && muxer_->drain() == 0;
    if (ok) ok = av_write_trailer(muxer_->format) == 0 && muxer_->format->pb->error == 0;
    if (ok) ok = file_->close() == 0;
    discard();
    return ok ? 0 : VXE_AVI_FRAME;
}

void AviWriter::discard() {
    muxer_.reset();
    file_.reset();
    frames_ = 0;
    broken_ = false;
}

AreaPixelSource g_aviFrameSource = ReadAreaPixels;

}  // namespace vx

using namespace vx;

namespace {

// The one recording of the engine, and the handler that chooses its
// compression.
AviWriter g_recording;
// The area whose window keeps its frames for the recording, or -1.
int32_t g_recordedArea = -1;
VxVideoOptionsHandler g_optionsHandler = nullptr;
void* g_optionsUser = nullptr;

// Reads a frame of the area; false when it could not be read whole.
bool readFrame(int32_t area, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb) {
    if (!g_aviFrameSource) return false;
    width = height = 0;
    if (g_aviFrameSource(area, width, height, rgb) != 0 || width <= 0 || height <= 0) return false;
    return rgb.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace

// ---- exports -------------------------------------------------------------------

void Vxi_SetVideoOptionsHandler(VxVideoOptionsHandler handler, void* user) {
    g_optionsHandler = handler;
    g_optionsUser = user;
}

int32_t Vxi_InitAVIRecording(const char* fileName, int32_t area, int32_t rate) {
    if (g_recording.isOpen() || rate <= 0) return ReturnError(VXE_AVI_START);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readFrame(area, w, h, rgb)) {
        // A window keeps its frames for the recording from now on; the one
        // it showed before was not kept: the video takes its size.
        if (GlGetAreaKind(area) != GlAreaKind::OnWindow) return ReturnError(VXE_AVI_START);
        w = GlAreaWidth(area);
        h = GlAreaHeight(area);
    }
    if (g_recording.create(fileName, w, h, rate) != 0) return ReturnError(VXE_AVI_START);
    VxVideoOptions options{};
    if (g_optionsHandler) {
        const std::vector<VxVideoCodec>& offered = OfferedVideoCodecs();
        const int32_t answer =
            g_optionsHandler(offered.data(), static_cast<int32_t>(offered.size()), &options, g_optionsUser);
        if (answer == 0) {
            g_recording.discard();
            return ReturnOk(1);
        }
        if (answer != 1) {
            g_recording.discard();
            return ReturnError(VXE_AVI_START);
        }
        options.codec[sizeof options.codec - 1] = '\0';
    }
    if (g_recording.start(options) != 0) {
        g_recording.discard();
        return ReturnError(VXE_AVI_START);
    }
    g_recordedArea = area;
    GlKeepPictures(area, KeepFor::Recording, true);
    return ReturnOk();
}

int32_t Vxi_WriteAVIFrame(int32_t area, int32_t frame) {
    if (!g_recording.isStarted() || frame != g_recording.frameCount()) return ReturnError(VXE_AVI_FRAME);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readFrame(area, w, h, rgb)) return ReturnError(VXE_AVI_FRAME);
    if (g_recording.addFrame(rgb.data(), w, h) != 0) return ReturnError(VXE_AVI_FRAME);
    return ReturnOk();
}

int32_t Vxi_TerminateAVIRecording(void) {
    if (g_recordedArea >= 0) GlKeepPictures(g_recordedArea, KeepFor::Recording, false);
    g_recordedArea = -1;
    if (g_recording.isOpen() && g_recording.finish() != 0) return ReturnError(VXE_AVI_FRAME);
    return ReturnOk();
}

// The video module (libvxeng_video.so.2): AVI files written by libavformat
// with one video stream, either full 24-bit frames (DIB rows bottom to top,
// blue, green, red, each row padded to a multiple of 4 bytes, every frame a
// key frame) or frames compressed by an encoder of libavcodec (converted by
// libswscale to the pixel format the encoder takes). The engine loads it
// when a recording starts (platform/video_module.h).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/video_module.h"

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

void CopyName(char* dest, std::size_t size, const char* text) { std::snprintf(dest, size, "%s", text ? text : ""); }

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
// takes (4:4:4 first only where no 4:2:0 picture is possible).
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

bool FullRange(AVPixelFormat f) { return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ444P; }

// The size a lossy codec encodes a width x height picture at: 4:2:0 wants
// even sides, so an odd last column and row are left out (the video never
// shows pixels that were not drawn and stays within the size chosen). A
// side of 1 pixel stays, and that picture is not subsampled.
void EncodedSize(const Candidate& kind, int32_t& width, int32_t& height) {
    if (kind.lossless || width < 2 || height < 2) return;
    width &= ~1;
    height &= ~1;
}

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

// The AVI muxer writes into the engine's sink.
int WriteToSink(void* opaque, WriteBuffer buffer, int size) {
    auto* sink = static_cast<const VxVideoSink*>(opaque);
    if (size <= 0) return 0;
    return sink->write(sink->opaque, buffer, size) == size ? size : AVERROR(EIO);
}

int64_t SeekInSink(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<const VxVideoSink*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return AVERROR(ENOSYS);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    const int64_t at = sink->seek(sink->opaque, offset, whence);
    return at < 0 ? AVERROR(EIO) : at;
}

const std::vector<VxVideoCodec>& Offered() {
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

int64_t DibRowBytes(int64_t width) { return (width * 24 + 31) / 32 * 4; }

}  // namespace

// The muxer, and the encoder with its picture conversion for a compressed
// video.
struct VxVideoMuxer {
    VxVideoSink sink{};
    int32_t width = 0, height = 0, rate = 0;  // of the pictures handed in
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int32_t rowBytes = 0;  // a full frame's padded row

    ~VxVideoMuxer() {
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

    bool start(const VxVideoOptions& options);
    int32_t add(const uint8_t* rgb, int32_t number);
    int32_t finish();
};

bool VxVideoMuxer::start(const VxVideoOptions& options) {
    QuietLibraries();
    const char* name = options.codec[0] ? options.codec : kFullFrames;
    const bool full = std::strcmp(name, kFullFrames) == 0;
    const AVCodec* codec = nullptr;
    const Candidate* kind = nullptr;
    if (!full) {
        const auto& offered = Offered();
        const bool listed = std::any_of(offered.begin(), offered.end(), [&](const VxVideoCodec& c) {
            return std::strncmp(c.name, name, sizeof c.name) == 0;
        });
        if (!listed) return false;
        codec = avcodec_find_encoder_by_name(name);
        if (!codec || !(kind = CandidateOf(codec->id))) return false;
    }

    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi || avformat_alloc_output_context2(&format, avi, nullptr, nullptr) < 0 || !format) return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) return false;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 1, &sink, nullptr, WriteToSink, SeekInSink);
    if (!io) {
        av_free(buffer);
        return false;
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    stream = avformat_new_stream(format, nullptr);
    packet = av_packet_alloc();
    if (!stream || !packet) return false;
    stream->time_base = AVRational{1, rate};
    stream->avg_frame_rate = AVRational{rate, 1};
    AVCodecParameters* par = stream->codecpar;

    AVDictionary* muxerOptions = nullptr;
    if (full) {
        // Bottom-up BGR rows as a DIB holds them.
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;
        par->format = AV_PIX_FMT_BGR24;
        par->bits_per_coded_sample = 24;
        par->width = width;
        par->height = height;
        par->sample_aspect_ratio = AVRational{1, 1};
        rowBytes = static_cast<int32_t>(DibRowBytes(width));
        av_dict_set(&muxerOptions, "flipped_raw_rgb", "1", 0);
    } else {
        const bool globalHeader = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;
        int32_t w = width, h = height;
        EncodedSize(*kind, w, h);
        encoder = OpenEncoder(codec, *kind, w, h, rate, options, globalHeader);
        if (!encoder || avcodec_parameters_from_context(par, encoder) < 0) return false;
        frame = av_frame_alloc();
        if (!frame) return false;
        frame->format = encoder->pix_fmt;
        frame->width = w;
        frame->height = h;
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        scaler = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, encoder->pix_fmt,
                                SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        if (!scaler) return false;
    }
    const int rc = avformat_write_header(format, &muxerOptions);
    av_dict_free(&muxerOptions);
    return rc >= 0;
}

int32_t VxVideoMuxer::add(const uint8_t* rgb, int32_t number) {
    const int64_t w = width, h = height;
    if (!encoder) {
        if (av_new_packet(packet, static_cast<int>(rowBytes * h)) < 0) return -1;
        uint8_t* out = packet->data;
        for (int64_t y = h - 1; y >= 0; --y, out += rowBytes) {
            const uint8_t* p = rgb + y * w * 3;
            for (int64_t x = 0; x < w; ++x) {
                out[x * 3] = p[x * 3 + 2];
                out[x * 3 + 1] = p[x * 3 + 1];
                out[x * 3 + 2] = p[x * 3];
            }
            std::fill(out + w * 3, out + rowBytes, uint8_t{0});
        }
        packet->pts = packet->dts = number;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, AVRational{1, rate}, stream->time_base);
        const int rc = av_write_frame(format, packet);
        av_packet_unref(packet);
        return rc < 0 ? -1 : 0;
    }
    if (av_frame_make_writable(frame) < 0) return -1;
    // Rows of the whole picture; a cut picture leaves the last column and
    // row out.
    const uint8_t* planes[1] = {rgb};
    const int strides[1] = {static_cast<int>(w * 3)};
    if (sws_scale(scaler, planes, strides, 0, frame->height, frame->data, frame->linesize) != frame->height)
        return -1;
    frame->pts = number;
    // A fixed quantiser is read from each picture.
    if (encoder->flags & AV_CODEC_FLAG_QSCALE) frame->quality = encoder->global_quality;
    if (avcodec_send_frame(encoder, frame) < 0 || drain() < 0) return -1;
    return 0;
}

int32_t VxVideoMuxer::finish() {
    bool ok = true;
    if (encoder) ok = avcodec_send_frame(encoder, nullptr) == 0 && drain() == 0;
    if (ok) ok = av_write_trailer(format) == 0 && format->pb->error == 0;
    return ok ? 0 : -1;
}

namespace {

int32_t ListCodecs(VxVideoCodec* out, int32_t capacity) {
    const std::vector<VxVideoCodec>& offered = Offered();
    for (int32_t i = 0; out && i < capacity && i < static_cast<int32_t>(offered.size()); ++i) out[i] = offered[i];
    return static_cast<int32_t>(offered.size());
}

VxVideoMuxer* Open(const VxVideoSink* sink, int32_t width, int32_t height, int32_t rate,
                   const VxVideoOptions* options) {
    if (!sink || !sink->write || !sink->seek || !options || width <= 0 || height <= 0 || rate <= 0) return nullptr;
    auto* m = new (std::nothrow) VxVideoMuxer;
    if (!m) return nullptr;
    m->sink = *sink;
    m->width = width;
    m->height = height;
    m->rate = rate;
    if (!m->start(*options)) {
        delete m;
        return nullptr;
    }
    return m;
}

int32_t AddFrame(VxVideoMuxer* m, const uint8_t* rgb, int32_t frame) { return m && rgb ? m->add(rgb, frame) : -1; }

int32_t Finish(VxVideoMuxer* m) { return m ? m->finish() : -1; }

void Close(VxVideoMuxer* m) { delete m; }

constexpr VxVideoModule kCalls = {sizeof(VxVideoModule), ListCodecs, Open, AddFrame, Finish, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VxVideoModule* VxVideoModuleCalls(void) { return &kCalls; }

#include "core/vx_binding.h"

#include <QGuiApplication>
#include <QHash>

#include <dlfcn.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace vxb {

// ---- text ---------------------------------------------------------------

namespace {

// Converts with iconv; false when a character cannot be converted (when
// `lenient`, such a sequence becomes `replacement` and conversion goes on).
bool Convert(const char* to, const char* from, const QByteArray& in, QByteArray& out, bool lenient,
             const QByteArray& replacement) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Four bytes of output per input byte plus 16, so even a one-byte input leaves room for a
    // whole character and each pass can make progress.
    std::string buffer(static_cast<std::size_t>(in.size()) * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.constData());
    std::size_t inLeft = static_cast<std::size_t>(in.size());
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Appended before the result is looked at: iconv may have converted a good part of the
        // input before it stopped at an error.
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (r != static_cast<std::size_t>(-1)) continue;
        // Only the buffer was full. Its content is already in `out`, and the next pass starts
        // again at the front of the buffer from where the input stopped.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end).
        if (!lenient) {
            ok = false;
            break;
        }
        out.append(replacement);
        // Skips one byte, not a whole character, so reading picks up again at the earliest place.
        // A lone lead byte at the end of the input becomes one replacement, and inLeft reaches 0.
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

std::optional<QByteArray> ToCp932(const QString& text) {
    QByteArray out;
    if (!Convert("CP932", "UTF-8", text.toUtf8(), out, false, {})) return std::nullopt;
    return out;
}

QString FromCp932(const QByteArray& bytes) {
    QByteArray out;
    // The result is not needed: lenient conversion fails only when iconv_open does, and `out` is
    // then empty.
    Convert("UTF-8", "CP932", bytes, out, true, QByteArray("\xEF\xBF\xBD"));
    return QString::fromUtf8(out);
}

QString FromCp932(const char* bytes) { return bytes ? FromCp932(QByteArray(bytes)) : QString(); }

bool FitsCp932(const QString& text) { return ToCp932(text).has_value(); }

EngineText::EngineText(const QString& text) {
    // Text with even one character outside CP932 leaves the bytes unset and ok_ untouched; no part
    // of it is kept.
    if (auto bytes = ToCp932(text)) {
        bytes_ = *bytes;
        ok_ = true;
    }
}

EngineString::~EngineString() { reset(); }

EngineString& EngineString::operator=(EngineString&& other) noexcept {
    if (this != &other) {
        // The string held so far is freed first, then the other's pointer is taken and cleared
        // there, so that only one of the two frees it.
        reset();
        str_ = other.str_;
        other.str_ = nullptr;
    }
    return *this;
}

QByteArray EngineString::bytes() const {
    if (!str_) return {};
    return QByteArray(str_, Vxi_StringLength(str_));
}

QString EngineString::text() const { return FromCp932(bytes()); }

void EngineString::reset() {
    if (str_) Vxi_FreeString(str_);
    str_ = nullptr;
}

// ---- export lookup ----------------------------------------------------------

namespace {

QHash<QByteArray, void*>& Overrides() {
    static QHash<QByteArray, void*> table;
    return table;
}

}  // namespace

void* EngineProc(const char* name) {
    auto it = Overrides().constFind(QByteArray(name));
    if (it != Overrides().constEnd()) return it.value();
    // Looked up anew on each call, so an override set or removed later counts from the next call.
    // Null when no loaded library exports the name.
    return dlsym(RTLD_DEFAULT, name);
}

void SetEngineProcOverride(const char* name, void* function) {
    // A null function removes the override, so the name goes back to dlsym; an override cannot be
    // used to make an export look absent.
    if (function)
        Overrides().insert(QByteArray(name), function);
    else
        Overrides().remove(QByteArray(name));
}

void ClearEngineProcOverrides() { Overrides().clear(); }

namespace {

template <typename F>
F Proc(const char* name) {
    // The cast checks nothing: the type a caller gives as F must match the engine function's real
    // signature.
    return reinterpret_cast<F>(EngineProc(name));
}

}  // namespace

// Defined in vx_frame_standin.cpp: one frame that only clears the area.
int32_t ClearFrameStandIn(int32_t area, uint32_t colour);

int32_t Draw(int32_t area) {
    if (auto f = Proc<int32_t (*)(int32_t)>("Vxi_Draw")) return f(area);
    // Area 3 is cleared in back colour 3 and any other area in back colour 4.
    return ClearFrameStandIn(area, GetBackColor(area == 3 ? 3 : 4));
}

int32_t GetGridMode() {
    auto f = Proc<int32_t (*)()>("Vxi_GetGridMode");
    return f ? f() : kNotInEngine;
}

int32_t GetPathNum() {
    auto f = Proc<int32_t (*)()>("Vxi_GetPathNum");
    return f ? f() : 0;
}

int32_t GetViewNameTop(int32_t row, QString* name) {
    auto f = Proc<int32_t (*)(int32_t, char**)>("Vxi_GetViewNameTop");
    if (!f) return -1;
    EngineString s;
    int32_t r = f(row, s.out());
    // `name` is written only on success, so the caller's old text survives a negative result. `s`
    // frees what the engine handed out either way.
    if (name && r >= 0) *name = s.text();
    return r;
}

int32_t CheckPartsBuffer() {
    auto f = Proc<int32_t (*)()>("Vxi_CheckPartsBuffer");
    return f ? f() : 0;
}

int32_t CheckShapeBuffer() {
    auto f = Proc<int32_t (*)()>("Vxi_CheckShapeBuffer");
    return f ? f() : 0;
}

int32_t GetPartsLayerDispSW(int32_t parts, int32_t* sw) {
    auto f = Proc<int32_t (*)(int32_t, int32_t*)>("Vxi_GetPartsLayerDispSW");
    return f ? f(parts, sw) : kNotInEngine;
}

int32_t GetPartsName(int32_t parts, QString* name) {
    auto f = Proc<int32_t (*)(int32_t, char**)>("Vxi_GetPartsName");
    if (!f) return kNotInEngine;
    EngineString s;
    int32_t r = f(parts, s.out());
    if (name && r >= 0) *name = s.text();
    return r;
}

int32_t GetShapeName(int32_t model, int32_t shape, QString* name) {
    auto f = Proc<int32_t (*)(int32_t, int32_t, char**)>("Vxi_GetShapeName");
    if (!f) return kNotInEngine;
    EngineString s;
    int32_t r = f(model, shape, s.out());
    if (name && r >= 0) *name = s.text();
    return r;
}

namespace {

int32_t CallIntSetter(const char* name, int32_t value) {
    auto f = Proc<int32_t (*)(int32_t)>(name);
    return f ? f(value) : kNotInEngine;
}

}  // namespace

int32_t SetPartsDispMode(int32_t mode) { return CallIntSetter("Vxi_SetPartsDispMode", mode); }
int32_t SetForceModulation(int32_t on) { return CallIntSetter("Vxi_SetForceModulation", on); }
int32_t UseDrawFactor(int32_t on) { return CallIntSetter("Vxi_UseDrawFactor", on); }
int32_t SetForceTrueColor(int32_t on) { return CallIntSetter("Vxi_SetForceTrueColor", on); }

int32_t ViewInitialize() {
    auto f = Proc<int32_t (*)()>("Vxi_ViewInitialize");
    return f ? f() : kNotInEngine;
}

int32_t GetChildPartsNum(int32_t parts) {
    auto f = Proc<int32_t (*)(int32_t)>("Vxi_GetChildPartsNum");
    return f ? f(parts) : 0;
}

int32_t GetPartsModelIndex(int32_t parts) {
    auto f = Proc<int32_t (*)(int32_t)>("Vxi_GetPartsModelIndex");
    return f ? f(parts) : -1;
}

int32_t LoadFile(int32_t parts, const QString& file, QString* comment, int32_t offset, int32_t* flags) {
    auto f = Proc<int32_t (*)(int32_t, const char*, char**, int32_t, int32_t*)>("Vxi_LoadFile");
    if (!f) return kNotInEngine;
    EngineText name(file);
    // Checked after the lookup, so a missing export gives kNotInEngine even for a name that does
    // not fit. Both early returns leave `comment` and `flags` as they were.
    if (!name.ok()) return -11;  // a name the engine cannot hold cannot be opened
    EngineString text;
    int32_t word = 0;
    const int32_t r = f(parts, name.c_str(), text.out(), offset, &word);
    // Unlike the name getters, this hands over the text and the flag word even when `r` reports a
    // failure.
    if (comment) *comment = text.text();
    if (flags) *flags = word;
    return r;
}

int32_t PlaySound(const QString& file, int32_t wait) {
    auto f = Proc<int32_t (*)(const char*, int32_t)>("Vxi_PlaySound");
    EngineText name(file);
    // A missing export and a name CP932 cannot hold give the same answer, 1.
    if (!f || !name.ok()) return 1;
    return f(name.c_str(), wait);
}

uint32_t GetBackColor(int32_t kind) {
    if (auto f = Proc<int32_t (*)(int32_t, uint32_t*)>("Vxi_GetBackColor")) {
        uint32_t colour = 0;
        // A negative result falls through to the start colours just as a missing export does: kind
        // 4 then gives 0xFFA0A0A0, and any other kind 0x00FF8080.
        if (f(kind, &colour) >= 0) return colour;
    }
    // The engine's start colours, until it reports them itself.
    return kind == 4 ? 0xFFA0A0A0u : 0x00FF8080u;
}

bool HandQtDisplayToEngine() {
    static bool handed = false;
    if (handed) return true;
    // On any other platform there is no X display to hand over, which counts as success. The
    // QGuiApplication must already exist, as the platform name is not known before.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return false;
    // Only success is remembered; after a failure the next call tries again.
    handed = Vxi_SetXDisplay(x11->display()) == 0;
#endif
    return handed;
}

}  // namespace vxb

/*
 * Carries the program's calls into the engine's Vxi_ exports and brings results back as Qt types.
 * Paths go in as an EnginePath that is checked before the call; strings come out through an
 * EngineString, are decoded from CP932 into a QString and are then freed. Most exports are called
 * directly, while LoadFile, AdjustToGrid and Complete find theirs by name at each call, so an
 * override or a missing export takes effect there. The override table, the draw slot, the two
 * scope counters and the display flag are state shared by the whole process.
 */
#include "platform/vx_binding.h"

#include "platform/engine_path.h"

#include <QGuiApplication>
#include <QHash>

#include <dlfcn.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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
    // With no converter, `out` stays empty: ToCp932 then answers nothing, FromCp932 an empty text.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buffer(static_cast<std::size_t>(in.size()) * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.constData());
    std::size_t inLeft = static_cast<std::size_t>(in.size());
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // iconv stops at a bad sequence after writing what came before it, so that part is kept
        // before the error is looked at.
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (r != static_cast<std::size_t>(-1)) continue;
        // A full buffer is no failure: inPtr has moved past what was converted, and the next round
        // goes on from there with the buffer empty again.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end).
        if (!lenient) {
            ok = false;
            break;
        }
        // One input byte is skipped for each replacement, so decoding can pick up again at the
        // very next byte. The CP932 bytes 41 82, cut off after a lead byte, give "A" and one
        // U+FFFD.
        out.append(replacement);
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
    Convert("UTF-8", "CP932", bytes, out, true, QByteArray("\xEF\xBF\xBD"));
    return QString::fromUtf8(out);
}

QString FromCp932(const char* bytes) { return bytes ? FromCp932(QByteArray(bytes)) : QString(); }

bool FitsCp932(const QString& text) { return ToCp932(text).has_value(); }

EngineText::EngineText(const QString& text) {
    if (auto bytes = ToCp932(text)) {
        bytes_ = *bytes;
        ok_ = true;
    }
}

EngineString::~EngineString() { reset(); }

EngineString& EngineString::operator=(EngineString&& other) noexcept {
    // Without this test, reset() would free the very string that is about to be taken over.
    if (this != &other) {
        reset();
        str_ = other.str_;
        other.str_ = nullptr;
    }
    return *this;
}

QByteArray EngineString::bytes() const {
    if (!str_) return {};
    // Copies the bytes, so the result outlives the engine's string.
    return QByteArray(str_, Vxi_StringLength(str_));
}

QString EngineString::text() const { return FromCp932(bytes()); }

void EngineString::reset() {
    if (str_) Vxi_FreeString(str_);
    // Cleared so that a later reset() or the destructor does not free the string a second time.
    str_ = nullptr;
}

// ---- export lookup ----------------------------------------------------------

namespace {

QHash<QByteArray, void*>& Overrides() {
    static QHash<QByteArray, void*> table;
    return table;
}

}  // namespace

// Overrides win over the real export. They reach only callers that look up by name; functions here
// that call a Vxi_ export directly do not see them.
void* EngineProc(const char* name) {
    auto it = Overrides().constFind(QByteArray(name));
    if (it != Overrides().constEnd()) return it.value();
    return dlsym(RTLD_DEFAULT, name);
}

void SetEngineProcOverride(const char* name, void* function) {
    // Removing an override uncovers the real export again, so null cannot make an export look
    // absent.
    if (function)
        Overrides().insert(QByteArray(name), function);
    else
        Overrides().remove(QByteArray(name));
}

void ClearEngineProcOverrides() { Overrides().clear(); }

namespace {

// F must match the export's real signature, as the cast checks nothing.
template <typename F>
F Proc(const char* name) {
    return reinterpret_cast<F>(EngineProc(name));
}

}  // namespace

int32_t GetViewNameTop(int32_t kind, QString* name) {
    EngineString s;
    const int32_t r = Vxi_GetViewNameTop(kind, s.out());
    if (name && r >= 0) *name = s.text();
    return r;
}

int32_t GetPartsName(int32_t parts, QString* name) {
    EngineString s;
    const int32_t r = Vxi_GetPartsName(parts, s.out());
    if (name && r >= 0) *name = s.text();
    return r;
}

int32_t GetShapeName(int32_t model, int32_t shape, QString* name) {
    EngineString s;
    const int32_t r = Vxi_GetShapeName(model, shape, s.out());
    if (name && r >= 0) *name = s.text();
    return r;
}

int32_t PlaySound(const QString& file, int32_t wait) {
    const EnginePath name(file);
    // A path that cannot be passed on counts as not played, and the engine is not called.
    if (!name.ok()) return 1;
    return Vxi_PlaySound(name.c_str(), wait);
}

namespace {

// The slot is never null: it starts at Vxi_Draw, and SetDrawFunction puts that back when given
// null. Draw can therefore call it unchecked.
DrawFunction& DrawSlot() {
    static DrawFunction slot = &Vxi_Draw;
    return slot;
}

}  // namespace

DrawFunction SetDrawFunction(DrawFunction function) {
    DrawFunction previous = DrawSlot();
    DrawSlot() = function ? function : &Vxi_Draw;
    return previous;
}

int32_t Draw(int32_t area) { return DrawSlot()(area); }

namespace {
// Counts rather than flags, so that an inner scope's end does not end the outer one: two nested
// scopes give 2, then 1, and SceneLoading() still holds.
int g_sceneLoads = 0;
int g_quietReads = 0;
}  // namespace

SceneLoadScope::SceneLoadScope() { ++g_sceneLoads; }
SceneLoadScope::~SceneLoadScope() { --g_sceneLoads; }
bool SceneLoading() { return g_sceneLoads > 0; }

QuietScope::QuietScope() { ++g_quietReads; }
QuietScope::~QuietScope() { --g_quietReads; }
bool EngineQuiet() { return g_quietReads > 0; }

int32_t ShownFileComment(const QString& file, int32_t offset, QString* comment) {
    // Cleared first, so that each early return below leaves the comment empty.
    if (comment) comment->clear();
    const EnginePath name(file);
    if (!name.ok()) return -11;
    EngineString header, text;
    int32_t r = 0;
    {
        // The inner block ends the quiet as soon as the read is over.
        const QuietScope quiet;
        r = Vxi_GetFileComment(name.c_str(), offset, header.out(), text.out());
    }
    // -2300 goes on to the header check, because noise can also look like a newer version; if the
    // header is good, the comment is still handed out with that code.
    if (r < 0 && r != -2300) return r;
    // The program's files begin with "<product> Version <number>" in
    // 64 characters of text.
    const QByteArray head = header.bytes();
    // The cast matters where char is signed: a byte such as 0x83 would be negative there and be
    // taken for a control character.
    const bool text64 = head.size() == 64 && std::none_of(head.begin(), head.end(), [](char c) {
                            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                        });
    if (!text64 || !head.contains(" Version ")) return kDamagedFile;
    if (comment) *comment = text.text();
    return r;
}

int32_t ViewInitialize() { return Vxi_ViewInitialize(); }

int32_t LoadFile(int32_t parts, const QString& file, QString* comment, int32_t offset, int32_t* flags) {
    // Looked up by name so that tests can put a stand-in reader in its place.
    auto f = Proc<int32_t (*)(int32_t, const char*, char**, int32_t, int32_t*)>("Vxi_LoadFile");
    if (!f) return kNotInEngine;
    const EnginePath name(file);
    if (!name.ok()) return -11;
    EngineString text;
    int32_t word = 0;
    // Opened only after the early returns; it lasts until the function returns, so SceneLoading()
    // is true throughout the engine's read.
    SceneLoadScope loading;
    const int32_t r = f(parts, name.c_str(), text.out(), offset, &word);
    // Set whatever the result code, unlike the names above, so callers must look at the code
    // first.
    if (comment) *comment = text.text();
    if (flags) *flags = word;
    return r;
}

int32_t AdjustToGrid(const float* point, float interval, float* out) {
    if (auto f = Proc<int32_t (*)(const float*, float, float*)>("Vxi_AdjustToGrid")) return f(point, interval, out);
    for (int i = 0; i < 3; ++i) {
        const float c = point[i];
        // Adding half a step towards the sign of c and then cutting off rounds to the nearest
        // multiple. With interval 0.5, 1.3 gives trunc(2.6 + 0.5) = 3 and so 1.5; -1.25 gives
        // trunc(-2.5 - 0.5) = -3 and so -1.5.
        out[i] = interval == 0.0f ? c : interval * std::trunc(c / interval + (c > 0.0f ? 0.5f : -0.5f));
    }
    return 0;
}

int32_t Complete(const float* p0, const float* p1, const float* p2, const float* p3, float t, float* out) {
    auto f = Proc<int32_t (*)(const float*, const float*, const float*, const float*, float, float*)>("Vxi_Complete");
    return f ? f(p0, p1, p2, p3, t, out) : kNotInEngine;
}

// Needs a living QGuiApplication. Only success is remembered, so after a failure the next call
// tries again.
bool HandQtDisplayToEngine() {
    static bool handed = false;
    if (handed) return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return false;
    handed = Vxi_SetXDisplay(x11->display()) == 0;
#endif
    return handed;
}

}  // namespace vxb

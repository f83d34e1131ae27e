// The main program's thin layer over the engine's exports: text crosses as
// CP932 (converted with iconv, characters CP932 cannot hold are refused),
// strings the engine hands back are owned and freed here, and exports that a
// newer engine adds are reached through one lookup so that each call lives in
// one place.
#ifndef DOMORA2_PLATFORM_VX_BINDING_H
#define DOMORA2_PLATFORM_VX_BINDING_H

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "vxeng_api.h"

namespace vxb {

// ---- text ---------------------------------------------------------------
// CP932 bytes of `text`, or nothing when a character has no CP932 form.
std::optional<QByteArray> ToCp932(const QString& text);
// The text of CP932 bytes; a byte sequence that is not CP932 becomes U+FFFD.
QString FromCp932(const QByteArray& bytes);
QString FromCp932(const char* bytes);
// True when every character of `text` has a CP932 form.
bool FitsCp932(const QString& text);

// Text going into the engine: holds the CP932 bytes for the duration of a
// call. ok() is false when the text cannot be converted; c_str() then gives
// the empty text, so callers must check ok() before acting.
class EngineText {
public:
    explicit EngineText(const QString& text);
    bool ok() const { return ok_; }
    const char* c_str() const { return bytes_.constData(); }

private:
    QByteArray bytes_;
    bool ok_ = false;
};

// A string the engine hands back through a char**: freed with
// Vxi_FreeString when this goes away (or before the engine replaces it,
// which the engine does itself).
class EngineString {
public:
    EngineString() = default;
    ~EngineString();
    EngineString(const EngineString&) = delete;
    EngineString& operator=(const EngineString&) = delete;
    EngineString(EngineString&& other) noexcept : str_(other.str_) { other.str_ = nullptr; }
    EngineString& operator=(EngineString&& other) noexcept;

    char** out() { return &str_; }  // for the engine's char** argument
    const char* data() const { return str_; }
    QByteArray bytes() const;       // the CP932 bytes (empty when none)
    QString text() const;           // converted
    void reset();

private:
    char* str_ = nullptr;
};

// ---- texts of the engine's exports ----------------------------------------------
// The name-returning exports with the engine's string owned here; the
// engine's result code is returned and the name is set only on success.
int32_t GetViewNameTop(int32_t kind, QString* name);   // Vxi_GetViewNameTop (-1 none)
int32_t GetPartsName(int32_t parts, QString* name);    // Vxi_GetPartsName
int32_t GetShapeName(int32_t model, int32_t shape, QString* name);  // Vxi_GetShapeName
// Plays a wave file (wait 1: until it ends); 0 played, 1 not.
int32_t PlaySound(const QString& file, int32_t wait);

// ---- the frame of an area ----------------------------------------------------------
// Every frame the main program asks for goes through Draw: Vxi_Draw, or the
// function a test puts in its place (null puts Vxi_Draw back). Returns the
// function that was in place.
using DrawFunction = int32_t (*)(int32_t area);
DrawFunction SetDrawFunction(DrawFunction function);
int32_t Draw(int32_t area);

// ---- reading a scene ------------------------------------------------------
// While one lives, a file is being read into the scene (a scene or parts
// file, a DXF drawing, a script): the scene is half built, so no area draws
// meanwhile, not even when a message box of the reader lets the areas
// repaint behind it. Scopes nest.
class SceneLoadScope {
public:
    SceneLoadScope();
    ~SceneLoadScope();
    SceneLoadScope(const SceneLoadScope&) = delete;
    SceneLoadScope& operator=(const SceneLoadScope&) = delete;
};
bool SceneLoading();

// ---- quiet reads -------------------------------------------------------------
// While one lives, the engine's message boxes are not shown: a file read
// only to preview it (its picture, its comment) tells a failure by showing
// nothing. The program's handler of the engine's messages asks
// EngineQuiet(). Scopes nest.
class QuietScope {
public:
    QuietScope();
    ~QuietScope();
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;
};
bool EngineQuiet();
// The comment of a scene or parts file read only to show it: quietly, and
// `comment` empty unless the file could be read. A file whose leading text
// is no file header of the program (noise, another kind of file) answers
// kDamagedFile, whatever its version word holds; else the engine's code
// (the version, or -2300 for a file of a newer version).
inline constexpr int32_t kDamagedFile = -2000;
int32_t ShownFileComment(const QString& file, int32_t offset, QString* comment);

// ---- exports that later engines add ----------------------------------------
// Each answers a negative code (kNotInEngine) when the running engine lacks
// the export, which callers treat as the export's own failure.
inline constexpr int32_t kNotInEngine = -1;

int32_t ViewInitialize();                       // Vxi_ViewInitialize
// Reads a scene (parts -1) or parts file starting at `offset`, the size of
// its leading bitmap; the comment and flags word come back.
int32_t LoadFile(int32_t parts, const QString& file, QString* comment, int32_t offset, int32_t* flags);
// The point with every coordinate at the nearest multiple of `interval`,
// halves away from zero; an interval of 0 copies the point
// (Vxi_AdjustToGrid; without the export the same rule is applied here).
int32_t AdjustToGrid(const float* point, float interval, float* out);
// The point at t of the smooth segment from p1 (t 0) to p2 (t 1) shaped by
// p0 and p3 (Vxi_Complete); kNotInEngine without the export (out untouched).
int32_t Complete(const float* p0, const float* p1, const float* p2, const float* p3, float t, float* out);

// Looks an export up in the running engine (null when absent). Tests may
// put their own function in place of an export (null removes it again).
void* EngineProc(const char* name);
void SetEngineProcOverride(const char* name, void* function);
void ClearEngineProcOverrides();

// The X display of the Qt application is handed to the engine once, before
// the first drawing area is bound to a window. True when the engine has it
// (or when the platform is not X11).
bool HandQtDisplayToEngine();

}  // namespace vxb

#endif

// Vxc_VrmlFile - the writer of VRML 2.0 worlds: an indenting line printer
// over the engine's file stream, the node-writing helpers that the scene
// classes share, the texture, sound and action-script nodes, and the ROUTE
// lines built on them.
//
// One export writes a main file and, for inlines that export their object,
// further files beside it. Each output file is one document (VrmlDocument)
// of the export (VrmlExport); a file opened again later in the same export
// (the next pass, another parts showing the same inline) appends to it and
// shares its document: the DEF names already written there, so that no name
// is defined twice in one file and every ROUTE names nodes of its own file.
//
// Text: the header promises UTF-8, so every string literal written (urls,
// descriptions) is converted from the engine's CP932 and escaped (quotes
// and backslashes); the urls the world makes of file names are
// percent-encoded as well (UrlPath). Numbers are written in the "C" locale.
#ifndef VX_FILES_VRML_FILE_H
#define VX_FILES_VRML_FILE_H

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/copy_names.h"
#include "base/file.h"
#include "scene/vrml_settings.h"

class Vxc_VrmlFile;

namespace vx {

// Bits of the VRML option word (the word and the bits its settings
// exports read are scene/vrml_settings.h).
enum : int32_t {
    kVrmlLights = 0x0002,
    kVrmlViews = 0x0004,
    kVrmlActions = 0x0008,
    kVrmlShapeTextures = 0x0020,
    kVrmlScriptNodes = 0x0400,
    kVrmlTextureFolder = 0x0800,
    kVrmlSoundFolder = 0x1000,
    kVrmlScriptFolder = 0x2000,
    kVrmlRenameTextures = 0x8000,
};

// The indentation switch (Vxi_SetIndentMode; the option setter turns it on
// with bit 0x200 and off without).
extern int32_t g_vrmlIndentOn;

// Fills the seams of the VRML settings exports (url conversions, the
// indentation switch); part of the start-up.
void InstallVrmlSeams();

// ---- file names and urls (CP932 text; never split a double-byte character) ----
// A name holding "http://" or "file:///", or starting with a url scheme
// ("https:", "mailto:"), is kept (0). A name holding a colon or a backslash
// becomes "file:///" + the name with '\' as '/' and each later colon as '|'
// (1); any other name gets its backslashes turned into '/' (1).
int32_t FileNameToUrl(std::string_view name, std::string& url);
// The url form of a path: every byte but RFC 3986's unreserved characters
// (letters, digits, "-._~") and the '/' separators percent-encoded, a
// character beyond ASCII as the bytes of its UTF-8 form ("木 #2.bmp" gives
// "%E6%9C%A8%20%232.bmp"), so that browsers find the file of that name.
std::string UrlPath(std::string_view cp932);
// The url a world writes for a name: as FileNameToUrl, the path of a name
// made into a url escaped (UrlPath); a url given as one stays as it is.
std::string WorldUrl(std::string_view name);
// "http://" urls are kept (0); "file:///" urls lose the prefix and get ':'
// and '\' back (1); other urls are put behind the first folder of search row
// 0 with '/' as '\' (1).
int32_t UrlToFileName(std::string_view url, std::string& name);
// As UrlToFileName for "http://" and "file:///" urls; others by their last
// component behind `folder`.
int32_t UrlToFileNameInFolder(std::string_view url, std::string_view folder, std::string& name);
// The url prefix that leads from folder `from` to folder `to` (stored
// forms): "" for the same folder, else the escaped steps with '/'
// separators and a trailing '/' ("tex/", "../tex/"); a "file://" url of
// `to` where no relative path exists. A folder that is not absolute counts
// from the process's current folder.
std::string FolderUrl(std::string_view from, std::string_view to);
// The url of the file's last component in `folder` as seen from folder
// `from`: FolderUrl(from, folder) + the escaped component.
std::string RelativeResourceUrl(std::string_view fileName, std::string_view folder, std::string_view from);
// 1 when no byte has its high bit set.
int32_t IsAsciiName(std::string_view name);
// The last component of a name or url ('\' or '/' separated).
std::string LastComponent(std::string_view name);
// The text of a VRML string literal, without the quotes: CP932 converted to
// UTF-8 (bytes that do not convert become '?'), '"' and '\' escaped.
std::string VrmlString(std::string_view cp932);

// ---- the pictures a world's folder receives ---------------------------------------

// The names the copies of a world's pictures (texture images and the
// background picture) have in its texture folder, which its urls name. A
// picture file gets the name of its last component made quotable
// (QuotableName: the used-file list and the other outputs hold it in
// quotes), or a generated one ("qvtex_<image>.bmp", "qvtex_bk.bmp") for a
// name beyond ASCII when asked for; a name that another file already has
// gets "_2", "_3"... before its extension. Names are compared without their
// extensions (every copy gets the world's picture extension) and without
// the case of ASCII letters. A file shown by several images keeps one name,
// the first it got.
class VrmlPictureNames {
public:
    // The background picture's name (stored file name).
    const std::string& background(const std::string& stored, bool rename);
    // The name of image `image` (stored file name).
    const std::string& image(int32_t image, const std::string& stored, bool rename);
    // The name image `image` got, or null.
    const std::string* known(int32_t image) const;

private:
    const std::string& claim(const std::string& stored, const std::string& wanted);
    CopyNames m_names{CopyNames::kWithoutExtensions};
    std::map<int32_t, std::string, CopyKeyOrder> m_byImage;
};

// Names the pictures a world of the numbered subtree shows (its parts were
// numbered for a save, as the used-file lists number them): the background
// picture first when it is shown, then every used image in image-table
// order. The used-file list of a VRML output and the world's urls name the
// same copies this way.
void NameWorldPictures(VrmlPictureNames& names, bool rename);

// ---- the sounds a world's folder receives -----------------------------------------

// The names the copies of a world's sound files have in its sound folder,
// which its AudioClip urls name. A sound file gets the last component of
// its stored name; a name that another file already has gets "_2", "_3"...
// before its last period. Names are compared with their extensions and
// without the case of ASCII letters. One file reached by several names
// (judged by the file its resolved path leads to) has one copy, under the
// name it got first.
class VrmlSoundNames {
public:
    // The name of the copy of the sound file stored as `stored`.
    const std::string& sound(const std::string& stored);

private:
    CopyNames m_names{CopyNames::kWholeNames};
};

// One file to copy for a world's sounds: its resolved path (stored form)
// and the name of its copy.
struct VrmlSoundCopy {
    std::string file;
    std::string copy;
};

// Names the sounds of the actions of the numbered subtree (numbered as
// NameWorldPictures says): first those the used-file lists name (set,
// switched on and found; in model-table order, the four events in order),
// then the other set ones in the same order. With `listed`, the files of
// the first kind are appended to it in that order, each file once. With
// `missing`, the stored names of the sounds that are set and switched on
// but found nowhere (which the world names all the same) are appended to
// it, each name once. The sound list of a VRML output and the world's
// AudioClip urls name the same copies this way.
void NameWorldSounds(VrmlSoundNames& names, std::vector<VrmlSoundCopy>* listed = nullptr,
                     std::vector<std::string>* missing = nullptr);

// ---- the export -----------------------------------------------------------------

// A DEF name's node type (a type of our own keeps the map's code private).
struct VrmlDef {
    std::string type;
};

// One output file of an export. Its stream stays open for the whole
// export (later passes append to it) and is committed at the end only when
// the whole export succeeded.
struct VrmlDocument {
    VrmlDocument();
    ~VrmlDocument();
    std::string path;    // stored form
    std::string folder;  // where the file lies for its urls (stored form)
    int32_t serial = 0;  // 0 the main file, 1, 2... inline files
    std::map<std::string, VrmlDef> defs;  // DEF name -> node type
    // Colours and textures (by index) known to be among the DEF names: a
    // name once defined stays, so a hit here spares the lookup.
    std::vector<bool> colourKnown, textureKnown;
    bool protoWritten[3] = {false, false, false};
    bool busy = false;    // written into now (a file never includes itself)
    bool failed = false;  // could not be created
    std::unique_ptr<Vxc_VrmlFile> stream;
};

// The state of one export, shared by all of its files.
struct VrmlExport {
    int32_t top = 0;          // the parts written
    std::string mainPath;     // stored form
    // The world's folder, which its urls are relative to and where inline
    // files without a script folder go: the main file's folder. Stored
    // form, no trailing separator.
    std::string worldFolder;
    // Resource folders ("" none: the resources lie in the world's folder).
    std::string textureFolder, soundFolder, scriptFolder;
    std::string imageExtension = ".bmp";
    VrmlPictureNames pictures;  // the copies the texture urls name
    VrmlSoundNames sounds;      // the copies the AudioClip urls name
    int32_t nextSerial = 1;
    int32_t error = 0;  // first failure of the export
    // Per action script: -1 not decided, 1 the Script node names a class
    // file that exists, 0 the PROTO form is written instead.
    int32_t scriptClass[3] = {-1, -1, -1};
    bool scriptTextMissing = false;  // told once per export
    std::map<std::string, std::unique_ptr<VrmlDocument>> documents;

    // The document of a stored path, made when new (created is then set).
    VrmlDocument& document(const std::string& path, bool& created);
    // Keeps the first failure.
    void noteError(int32_t code) {
        if (error == 0 && code < 0) error = code;
    }
};

// Names of the three action-script prototypes.
inline constexpr const char* kVrmlScriptNames[3] = {"KLS_Action1", "KLS_Action2", "KLS_Action3"};

// An export failed because an action script's text is missing from the
// installation folder.
inline constexpr int32_t VXE_VRML_SCRIPT = -2900;

}  // namespace vx

class Vxc_VrmlFile : public Vxc_File {
public:
    // Opens `path` ("w" a new file, "a" to append) as a file of the export.
    Vxc_VrmlFile(const char* path, const char* mode, vx::VrmlExport& ex, vx::VrmlDocument& doc);
    ~Vxc_VrmlFile() override;

    vx::VrmlExport& exportState() { return *m_export; }
    vx::VrmlDocument& document() { return *m_doc; }
    int32_t serial() const { return m_doc->serial; }
    // Closes the file and commits it; a failure is kept as the export's
    // error. 0 or a code. A stream destroyed without it leaves no file.
    int32_t finish();

    // ---- the printer ------------------------------------------------------------
    // The indent text once per level (when indentation is on), then the text.
    void print(const char* text);
    // delta >= 0: the level changes by delta (not below 0) and the indent is
    // written; delta < 0: no indent and no change. Then the text.
    void printIndented(int32_t delta, const char* text);
    void setIndentString(const char* text) {
        m_indentText = text ? text : "";
        m_indentRun.clear();
    }
    int32_t indentLevel() const { return m_indentLevel; }
    // Formatted print at the current level.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints, then one level deeper.
    void open(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One level up, then prints.
    void close(const char* format, ...) __attribute__((format(printf, 2, 3)));
    using Vxc_File::close;
    void deeper() { ++m_indentLevel; }
    void shallower() {
        if (--m_indentLevel < 0) m_indentLevel = 0;
    }

    // ---- DEF names of this file -----------------------------------------------------
    // Records a DEF name with its node type: true when it is new in this file.
    bool define(const std::string& name, const char* type);
    bool defined(const std::string& name) const { return m_doc->defs.count(name) != 0; }
    // Writes "ROUTE from.out TO to.in\n" when both nodes are defined in this
    // file (and, for the action scripts, have those events); else nothing.
    void route(const std::string& from, const char* out, const std::string& to, const char* in);

    // ---- colour and texture DEF flags (kept with the file's DEF names, so a
    // file opened again in the same export still knows them) ----
    void setColorDefined(int32_t index);
    void setTextureDefined(int32_t index);
    bool colorDefined(int32_t index) const;
    bool textureDefined(int32_t index) const;

    // ---- document --------------------------------------------------------------------
    void writeHeader();

    // ---- node helpers ----------------------------------------------------------------
    void beginModel(int32_t n);
    void endModel();
    void writeBox(float x, float y, float z);
    void writeSphere(float r);
    void writeCylinderOrCone(int32_t kind, int32_t closed);
    void beginShape();
    void endShape();
    void beginTransformShape();
    void endTransformShape();
    void beginFaceSet(int32_t solid, int32_t convex, int32_t ccw);
    void endFaceSet();
    void beginCoordinates();
    void endCoordinates();
    void beginCoordIndex();
    void endCoordIndex();
    // A point line: each coordinate as it is ("%.4g", with as many digits
    // as its whole part has from 10,000 on); one that is not finite is 0.
    void writePoint(float x, float y, float z);
    void beginTexCoords();
    void endTexCoords();
    // A texture coordinate line ("%g %g"); a value that is not finite is 0.
    void writeTexCoord(float u, float v);
    void beginAppearance();
    void endAppearance();
    void beginTransform();
    void endTransform();
    void beginChildren();
    void endChildren();
    // The white default material, numbered by the colour-table size.
    void writeDefaultMaterial();

    // ---- resources ---------------------------------------------------------------------
    // The texture node of an image (index, name relative to its library
    // folder); its url names the image's copy (VrmlPictureNames).
    void writeTexture(int32_t image, const std::string& fileName);
    // The url fields of the background picture.
    void writeBackgroundUrls(const std::string& fileName);
    // A Sound node with the AudioClip of sound n of a parts; its url names
    // the sound file's copy (VrmlSoundNames).
    void writeSound(int32_t sound, int32_t parts, const std::string& fileName);

    // ---- action scripts and their routes ------------------------------------------------
    void writeAction1(int32_t parts, int32_t actionType, int32_t repeat);
    void writeAction3(int32_t parts);
    // Display-switch script of sensor n of a parts (owner) for the target
    // (-1: the owner's own switch; the script is then named by the model).
    void writeSwitchScript(int32_t target, int32_t owner, int32_t model, int32_t sensor, int32_t switchType);
    // Routed-action scripts of the parts' route targets.
    void writeRoutedActions(int32_t parts);
    // Routes of route `number` (counted over the routes written) of parts
    // `own` to its target.
    void writeActionRouteRoutes(int32_t target, int32_t own, int32_t model, int32_t number);
    void writeSensorRoutes(int32_t target, int32_t own, int32_t model, int32_t sensor, int32_t kind);

    // ---- DEF names shared by the writers ---------------------------------------------------
    static std::string sensorName(int32_t target, int32_t owner, int32_t sensor);
    static std::string switchName(int32_t target, int32_t owner, int32_t sensor);
    static std::string switchScriptName(int32_t target, int32_t owner, int32_t model, int32_t sensor);

private:
    void vprint(int32_t delta, bool indent, const char* format, va_list args);
    // Writes the indent of the current level (when on and asked for), then
    // the text.
    void writeLine(bool indent, const char* text, std::size_t n);
    void writeIndent(bool indent, int32_t level);
    std::string m_lineText;   // the line being formatted
    std::string m_indentRun;  // the indent text repeated (made again when it changes)
    // The url of the file's last component in a resource folder ("" the
    // world's folder) as this file refers to it.
    std::string resourceUrl(const std::string& fileName, const std::string& folder) const;
    // Whether script s is written as a Script node: asked for, and the class
    // file its url names exists.
    bool scriptNode(int32_t s);
    // The url of a picture's copy (VrmlPictureNames) in the texture
    // folder, with the chosen extension.
    std::string textureUrl(const std::string& copyName) const;
    // The PROTO text of script s, copied once into this file; false when it
    // cannot be (a message was shown).
    bool writeProto(int32_t s);
    // The url line of the Script form of script s.
    void writeScriptUrl(int32_t s);
    // Starts action script `script` named `name`, once per file: the PROTO
    // instance with its fields ("name value " pairs), or the opened Script
    // node whose body the caller writes (true).
    bool startScript(int32_t script, const std::string& name, const std::string& fields);

    vx::VrmlExport* m_export;
    vx::VrmlDocument* m_doc;
};

#endif

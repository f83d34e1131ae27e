/*
 * Builds the text of a VRML world and names what the world points to. Its first half turns stored
 * CP932 file names into urls, UTF-8 strings and unique names for picture and sound copies; the
 * second half is a stream that prints indented nodes, DEF names, scripts and routes. Copy names
 * and the error state belong to the export, while the DEF names belong to a single document, so an
 * inline file defines its nodes anew. The subtree must be numbered and the copies named before
 * nodes are written, and nodes must be written before routes, because a route whose ends are not
 * yet defined is dropped.
 */
#include "exchange/vrml_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <sstream>
#include <vector>

#include "base/file_owners.h"
#include "base/search_path.h"
#include "base/state.h"
#include "base/used_files.h"
#include "render/bitmap.h"
#include "render/image.h"
#include "render/image_index.h"
#include "base/text_format.h"
#include "platform/cp932.h"
#include "platform/open_file.h"
#include "platform/path.h"
#include "render/color_index.h"
#include "scene/action.h"
#include "base/boundary.h"
#include "base/install_dir.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"

namespace vx {

// Holds 0 or 1 and is read for each indented line by writeIndent. Turning it off removes only the
// leading blanks; the nesting level is still counted.
int32_t g_vrmlIndentOn = 1;

namespace {

// Largest action prototype file copied into a world.
constexpr std::size_t kMaxProtoBytes = std::size_t{16} << 20;

// Calls fn(position, byte) for every single-byte character of a CP932 text
// (the bytes of double-byte characters are skipped, so a trail byte 0x5C is
// never taken for a backslash).
template <class Fn>
void ForEachSingle(std::string_view text, Fn fn) {
    // A lead byte that ends the text has no trail byte to skip, so it is handed to fn like a
    // single-byte character.
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (Cp932IsLead(c) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        fn(i, text[i]);
    }
}

std::string ReplaceSingles(std::string_view text, char from, char to) {
    // Bytes are exchanged one for one, so a position found in text is the same position in out.
    std::string out(text);
    ForEachSingle(text, [&](std::size_t i, char c) {
        if (c == from) out[i] = to;
    });
    return out;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// This prefix is searched for anywhere in a name, whereas kFile has to stand at the very start
// when a url is turned back into a file name.
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kFile = "file:///";

// A stored folder as an absolute, lexically normal path of this system.
std::filesystem::path NativeFolder(std::string_view stored) {
    // A relative folder counts from the current directory of the process. The error code keeps a
    // failure from throwing. Normalising works on the text alone and does not look at the disk,
    // and FolderUrl needs both of its paths in this form to compare them.
    std::filesystem::path p(NativePath(stored));
    std::error_code ec;
    if (!p.is_absolute()) p = std::filesystem::absolute(p, ec);
    return p.lexically_normal();
}

// Bytes of a url path percent-encoded: all but RFC 3986's unreserved
// characters and the '/' separators.
void AppendEscaped(std::string& out, std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    // The byte is made unsigned before it is shifted, since a negative char would give an index
    // outside kHex. A blank (0x20) becomes "%20", and the UTF-8 byte 0xE3 becomes "%E3" (14 and
    // 3).
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

std::string EscapedUtf8(std::string_view utf8) {
    std::string out;
    AppendEscaped(out, utf8);
    return out;
}

// A url scheme at the start ("https:", "mailto:"): two characters at least,
// so that a drive letter is none.
bool StartsWithScheme(std::string_view name) {
    // For "https:" the scan stops at i = 5 on the ':' and the answer is true; for "C:\a" it stops
    // at i = 1, which is too short. Digits, '+', '-' and '.' count only after the first letter.
    std::size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(letter || (i > 0 && other))) break;
        ++i;
    }
    return i >= 2 && i < name.size() && name[i] == ':';
}

}  // namespace

// ---- file names and urls ----------------------------------------------------------

int32_t FileNameToUrl(std::string_view name, std::string& url) {
    // The result tells the two outcomes apart: 0 means the name already was a url and was copied
    // unchanged, 1 means it was converted. WorldUrl relies on this to avoid escaping a finished
    // url a second time.
    if (Contains(name, kHttp) || Contains(name, kFile) || StartsWithScheme(name)) {
        url.assign(name);
        return 0;
    }
    bool colonOrBack = false;
    ForEachSingle(name, [&](std::size_t, char c) {
        if (c == ':' || c == '\\') colonOrBack = true;
    });
    if (colonOrBack) {
        std::string body = ReplaceSingles(ReplaceSingles(name, '\\', '/'), ':', '|');
        url = std::string(kFile) + body;
        return 1;
    }
    url = ReplaceSingles(name, '\\', '/');
    return 1;
}

// The counterpart of FileNameToUrl, with the same 0 for an untouched url and 1 for a converted
// one. Since that function escapes nothing, percent escapes are not decoded here either.
int32_t UrlToFileName(std::string_view url, std::string& name) {
    if (Contains(url, kHttp)) {
        name.assign(url);
        return 0;
    }
    if (url.substr(0, kFile.size()) == kFile) {
        name = ReplaceSingles(ReplaceSingles(url.substr(kFile.size()), '|', ':'), '/', '\\');
        return 1;
    }
    while (!url.empty() && IsPathSeparator(url.front())) url.remove_prefix(1);
    // A relative url, by now without leading separators, is put behind the first search folder. No
    // separator is added between the two, and a null folder counts as empty.
    const char* folder = SearchPathGet(0, 0);
    name = std::string(folder ? folder : "") + ReplaceSingles(url, '/', '\\');
    return 1;
}

int32_t UrlToFileNameInFolder(std::string_view url, std::string_view folder, std::string& name) {
    if (Contains(url, kHttp) || url.substr(0, kFile.size()) == kFile) return UrlToFileName(url, name);
    name.assign(folder);
    if (!name.empty() && !IsPathSeparator(name.back())) name += '\\';
    name += LastComponent(url);
    return 1;
}

std::string LastComponent(std::string_view name) { return std::string(PathBaseName(name)); }

// Gives the url prefix that leads from one folder to another, either empty or ending in '/', so
// that a file name can be appended directly. From "/w" to "/w/tex" it is "tex/", from "/w" to "/t"
// it is "../t/", and for the same folder it is "".
std::string FolderUrl(std::string_view from, std::string_view to) {
    const std::filesystem::path a = NativeFolder(from), b = NativeFolder(to);
    const std::filesystem::path rel = b.lexically_relative(a);
    if (rel.empty() && a != b) {
        std::string path = b.generic_string();
        if (path.empty() || path.back() != '/') path += '/';
        return "file://" + EscapedUtf8(path);
    }
    // Closing slashes are taken off first so that exactly one can be added below. What is left as
    // "." means the same folder, where a bare file name is the right url.
    std::string steps = rel.generic_string();
    while (!steps.empty() && steps.back() == '/') steps.pop_back();
    if (steps.empty() || steps == ".") return {};
    return EscapedUtf8(steps + "/");
}

// Only the last component of fileName counts; folder is where the copy lies and from is the folder
// of the document that names it. "C:\p\a b.bmp" with the folder "/w/tex" seen from "/w" gives
// "tex/a%20b.bmp".
std::string RelativeResourceUrl(std::string_view fileName, std::string_view folder, std::string_view from) {
    return FolderUrl(from, folder) + UrlPath(LastComponent(fileName));
}

// Urls carry UTF-8 bytes, so the name is converted first and escaped afterwards. The whole text is
// tried at once, and only when that fails does the slower loop below run.
std::string UrlPath(std::string_view cp932) {
    std::string utf8;
    if (Cp932ToUtf8(cp932, utf8)) return EscapedUtf8(utf8);
    // Character by character; a byte that is no CP932 character is
    // encoded as it stands.
    std::string out;
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        std::size_t n = Cp932IsLead(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
        std::string part;
        // The condition is evaluated before either branch, so part is already filled when the view
        // of it is taken.
        AppendEscaped(out, Cp932ToUtf8(cp932.substr(i, n), part) ? std::string_view(part) : cp932.substr(i, n));
        // The loop adds one itself, so a double-byte character moves on by 2 in all and a single
        // byte by 1.
        i += n - 1;
    }
    return out;
}

// Escapes a stored name for use in a world while leaving the parts that must stay readable as url
// syntax. A name that is a url already is returned as it stands.
std::string WorldUrl(std::string_view name) {
    std::string url;
    if (FileNameToUrl(name, url) == 0) return url;
    // A name made into a url: its path escaped, behind "file:///" and a
    // drive ("C|") when it has them.
    std::size_t keep = 0;
    if (url.compare(0, kFile.size(), kFile) == 0) {
        keep = kFile.size();
        if (url.size() >= keep + 2 && url[keep + 1] == '|') keep += 2;
    }
    return url.substr(0, keep) + UrlPath(std::string_view(url).substr(keep));
}

// Any byte from 0x80 up makes the answer 0, single-byte katakana included. An empty name counts as
// ASCII.
int32_t IsAsciiName(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) & 0x80) return 0;
    return 1;
}

// Prepares text to stand between double quotes in a VRML file. The surrounding quotes are not
// added; callers print them in their format strings.
std::string VrmlString(std::string_view cp932) {
    std::string utf8;
    if (!Cp932ToUtf8(cp932, utf8)) {
        // Convert character by character; what CP932 does not hold becomes '?'.
        utf8.clear();
        for (std::size_t i = 0; i < cp932.size(); ++i) {
            std::size_t n = Cp932IsLead(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
            std::string part;
            if (Cp932ToUtf8(cp932.substr(i, n), part))
                utf8 += part;
            else
                utf8 += '?';
            i += n - 1;
        }
    }
    // Escaping has to follow the conversion. In CP932 the second byte of a character can be 0x5C
    // and look like a backslash, whereas in UTF-8 each byte of a longer character is 0x80 or
    // above, so testing byte by byte is correct.
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// ---- the pictures a world's folder receives ------------------------------------------

const std::string& VrmlPictureNames::claim(const std::string& stored, const std::string& wanted) {
    // The name is claimed for the source of the copy, not for the stored spelling. The wanted name
    // is only a request, so callers have to use the one that is returned.
    return m_names.claim(CopySource(stored, true), wanted);
}

// With rename on, a single non-ASCII byte anywhere in the stored name, its folder included, is
// enough for the generated name. Nothing is remembered here by index, so each call goes through
// claim again.
const std::string& VrmlPictureNames::background(const std::string& stored, bool rename) {
    return claim(stored,
                 rename && !IsAsciiName(stored) ? std::string("qvtex_bk.bmp") : QuotableName(LastComponent(stored)));
}

// The first call for an image fixes its name; later calls return it whatever stored and rename
// then say. This keeps the used-file list and the world in step as long as both name their
// pictures in the same order.
const std::string& VrmlPictureNames::image(int32_t image, const std::string& stored, bool rename) {
    auto it = m_byImage.find(image);
    if (it != m_byImage.end()) return it->second;
    // What is tested is the name as NameBehindSearchFolder leaves it, not the whole stored name as
    // for the background. If a non-ASCII byte remains, image 12 asks for "qvtex_12.bmp".
    const bool generated = rename && !IsAsciiName(NameBehindSearchFolder(stored, FolderSeparator::Drop));
    const std::string& name =
        claim(stored, generated ? "qvtex_" + std::to_string(image) + ".bmp" : QuotableName(LastComponent(stored)));
    return m_byImage.emplace(image, name).first->second;
}

// Only looks and never claims, so null tells the caller that the image has not been named yet.
const std::string* VrmlPictureNames::known(int32_t image) const {
    auto it = m_byImage.find(image);
    return it == m_byImage.end() ? nullptr : &it->second;
}

// Claims the names of all pictures in a fixed order, the background first and then the used images
// in visiting order. The file list and the export both call it after numbering the subtree; a
// different order or numbering could give the same picture two different names.
void NameWorldPictures(VrmlPictureNames& names, bool rename) {
    if (EngineState.backImageOn == 1 && g_backImage.fileName()[0]) names.background(g_backImage.fileName(), rename);
    if (!g_usedFileSeams.forEachUsedImage) return;
    // The callback is a plain function with a context pointer, so it cannot capture. The struct
    // carries its arguments and lives on the stack until the visit has returned.
    struct Visit {
        VrmlPictureNames* names;
        bool rename;
    } visit{&names, rename};
    g_usedFileSeams.forEachUsedImage(
        [](int32_t image, std::string& fileName, void* c) {
            auto& v = *static_cast<Visit*>(c);
            v.names->image(image, fileName, v.rename);
        },
        &visit);
}

// ---- the sounds a world's folder receives --------------------------------------------

const std::string& VrmlSoundNames::sound(const std::string& stored) {
    // Sounds have no rename option: the file's own name is always the one asked for.
    return m_names.claim(CopySource(stored, false), LastComponent(stored));
}

// Either list may be null, as in the export, which wants only the names. The used-file list passes
// both and so claims names in exactly the same order.
void NameWorldSounds(VrmlSoundNames& names, std::vector<VrmlSoundCopy>* listed, std::vector<std::string>* missing) {
    if (!g_usedFileSeams.forEachUsedActionSound) return;
    struct Visit {
        VrmlSoundNames* names;
        std::vector<VrmlSoundCopy>* listed;
        std::vector<std::string>* missing;
        bool listedPass;
    };
    // The files the used-file lists name first (so that their copies keep
    // their own names wherever they can), then the others.
    for (const bool listedPass : {true, false}) {
        // The same sounds are visited twice, and the callback handles those that belong to the
        // current pass. Each named sound therefore gets its copy name in exactly one of the two
        // passes.
        Visit visit{&names, listed, missing, listedPass};
        g_usedFileSeams.forEachUsedActionSound(
            [](std::string& fileName, int32_t on, void* c) {
                auto& v = *static_cast<Visit*>(c);
                if (fileName.empty()) return;
                std::string found = fileName;
                // A sound that is switched off is not looked up at all and so falls into the
                // second pass.
                bool resolved = on && ResolveFilePath(found);
                // One gone from the disk that its owners have is copied from
                // them, by its own name.
                if (on && !resolved && HasFileOwner(fileName)) {
                    // ResolveFilePath works on found itself, so the stored name is put back after
                    // a failed search.
                    found = fileName;
                    resolved = true;
                }
                if (resolved != v.listedPass) return;
                // The name is claimed before anything is listed, also for sounds that end up in
                // neither list, because the world may still name a copy of them.
                const std::string& copy = v.names->sound(fileName);
                if (!v.listedPass) {
                    // Switched on and found nowhere: the world names a copy
                    // that no file fills.
                    if (on && v.missing &&
                        std::find(v.missing->begin(), v.missing->end(), fileName) == v.missing->end())
                        v.missing->push_back(fileName);
                    return;
                }
                if (!v.listed) return;
                // Two stored names that lead to the same copy are listed once, under the file
                // found first.
                for (const VrmlSoundCopy& l : *v.listed)
                    if (l.copy == copy) return;
                v.listed->push_back({found, copy});
            },
            &visit);
    }
}

// Connects the setting hooks with the functions above. The indent hook takes any value but 0 as
// on, whereas Vxi_SetIndentMode accepts only 1.
void InstallVrmlSeams() {
    g_vrmlSettingSeams.fileNameToUrl = [](const char* name, std::string& url) { return FileNameToUrl(name, url); };
    g_vrmlSettingSeams.urlToFileName = [](const char* url, std::string& name) { return UrlToFileName(url, name); };
    g_vrmlSettingSeams.setIndent = [](int32_t on) { g_vrmlIndentOn = on ? 1 : 0; };
}

VrmlDocument::VrmlDocument() = default;
VrmlDocument::~VrmlDocument() = default;

// Finds or creates the record of one output file, keyed by the exact path text. When created comes
// back true, the record has no folder and no stream yet, and the caller has to supply them.
VrmlDocument& VrmlExport::document(const std::string& path, bool& created) {
    auto it = documents.find(path);
    created = it == documents.end();
    if (!created) return *it->second;
    auto doc = std::make_unique<VrmlDocument>();
    doc->path = path;
    // The main file always has serial 0; the other documents take theirs from the running counter
    // in the order they are created.
    doc->serial = path == mainPath ? 0 : nextSerial++;
    // The reference is taken before the pointer is moved into the map. Moving the pointer leaves
    // the document where it is, so the reference stays valid.
    VrmlDocument& d = *doc;
    documents.emplace(path, std::move(doc));
    return d;
}

}  // namespace vx

using namespace vx;

// ---- the stream ----------------------------------------------------------------------

Vxc_VrmlFile::Vxc_VrmlFile(const char* path, const char* mode, VrmlExport& ex, VrmlDocument& doc)
    : Vxc_File(path, mode), m_export(&ex), m_doc(&doc) {
    // One blank per level, so a line at level 3 starts with three blanks.
    m_indentText = " ";
}

Vxc_VrmlFile::~Vxc_VrmlFile() = default;

// Ends the file and hands its result to the export. The status is read before closing, so that an
// earlier write error is reported rather than the result of close, which counts only when all went
// well until then.
int32_t Vxc_VrmlFile::finish() {
    int32_t rc = status();
    int32_t closed = close();
    if (rc == 0) rc = closed;
    m_export->noteError(rc);
    return rc;
}

// The length is passed along, so text needs no closing zero. With n = 0 only the indent is
// written.
void Vxc_VrmlFile::writeLine(bool indent, const char* text, std::size_t n) {
    writeIndent(indent, m_indentLevel);
    if (n) writeRaw(text, n);
}

void Vxc_VrmlFile::writeIndent(bool indent, int32_t level) {
    if (!indent || !g_vrmlIndentOn || m_indentText.empty() || level <= 0) return;
    // The run of indent text is kept between calls and rebuilt only when it is too short; a run
    // made for level 5 serves level 3 with its first part. Code that changes m_indentText later
    // must also clear m_indentRun, or the old text stays in use.
    const std::size_t want = m_indentText.size() * static_cast<std::size_t>(level);
    if (m_indentRun.size() < want) {
        m_indentRun.clear();
        for (int32_t i = 0; i < level; ++i) m_indentRun += m_indentText;
    }
    writeRaw(m_indentRun.data(), want);
}

// Writes the text literally, so a '%' has no special meaning. writeProto depends on this for text
// that comes from a file.
void Vxc_VrmlFile::print(const char* text) { writeLine(true, text, std::strlen(text)); }

// A negative delta does not lower the level: it writes the text without indent and leaves the
// level alone. Any other delta raises the level for this line and for the lines after it.
void Vxc_VrmlFile::printIndented(int32_t delta, const char* text) {
    if (delta < 0) {
        writeLine(false, text, std::strlen(text));
        return;
    }
    m_indentLevel += delta;
    if (m_indentLevel < 0) m_indentLevel = 0;
    print(text);
}

// Only the sign of delta matters. An opening line is written first and deepens the level
// afterwards, while a closing line steps back before it is written, so both stand in the same
// column: opened at level 2, the contents are at 3 and the close is at 2 again.
void Vxc_VrmlFile::vprint(int32_t delta, bool indent, const char* format, va_list args) {
    // Most lines are fixed text ("Transform {\n"): written as they stand.
    const char* text = format;
    // strchrnul points at the closing zero when there is no '%', so n is then the full length and
    // the arguments are never touched. A format with "%%" takes the formatting path.
    const char* percent = strchrnul(format, '%');
    std::size_t n = static_cast<std::size_t>(percent - format);
    if (*percent) {
        m_lineText.clear();
        vx::AppendFormatV(m_lineText, format, args);
        text = m_lineText.data();
        n = m_lineText.size();
    }
    if (delta < 0) shallower();
    writeLine(indent, text, n);
    if (delta > 0) deeper();
}

void Vxc_VrmlFile::line(const char* format, ...) {
    va_list a;
    va_start(a, format);
    vprint(0, true, format, a);
    va_end(a);
}

// Every open needs its own close, innermost first. A missing one shifts the indent of all that
// follows.
void Vxc_VrmlFile::open(const char* format, ...) {
    va_list a;
    va_start(a, format);
    vprint(1, true, format, a);
    va_end(a);
}

// Prints a closing line. It is distinct from the close without arguments, which finish uses to
// close the file itself.
void Vxc_VrmlFile::close(const char* format, ...) {
    va_list a;
    va_start(a, format);
    vprint(-1, true, format, a);
    va_end(a);
}

// ---- DEF names -------------------------------------------------------------------------

namespace {

// Lists the events that each action script node offers, so that route can leave out connections to
// events the node does not have.
struct ScriptEvents {
    const char* type;
    std::span<const char* const> in, out;
};

// These names, spelling included, must match the eventIn and eventOut lines that writeAction1,
// writeSwitchScript and writeAction3 print. An event missing here would have its routes silently
// dropped.
constexpr const char* kAction1In[] = {"clicked",    "routed",     "startTime",        "enterTime",      "exitTime",
                                      "goStopTime", "reStopTime", "set_timerEnabled", "set_goStopTime", "set_reStopTime"};
constexpr const char* kAction1Out[] = {"goTime", "reTime", "goStopedTime", "reStopedTime", "enabled", "actionRouted"};
constexpr const char* kAction2In[] = {"enterTime", "exitTime"};
constexpr const char* kAction2Out[] = {"switchDisp"};
constexpr const char* kAction3In[] = {"routed", "sensorTime"};
constexpr const char* kAction3Out[] = {"actionRouted", "routedTime"};

constexpr ScriptEvents kScriptEvents[3] = {
    {"KLS_Action1", kAction1In, kAction1Out},
    {"KLS_Action2", kAction2In, kAction2Out},
    {"KLS_Action3", kAction3In, kAction3Out},
};

// False when the node is one of the action scripts and lacks the event.
bool HasEvent(const std::string& type, const char* event, bool out) {
    for (const ScriptEvents& s : kScriptEvents) {
        if (type != s.type) continue;
        for (const char* e : out ? s.out : s.in)
            if (std::strcmp(e, event) == 0) return true;
        // The type is known but the event is not among its names. Searching on would end in true,
        // which is meant for nodes outside the table, such as Transform.
        return false;
    }
    return true;
}

}  // namespace

// Returns false when the name exists already, and the type given first then stays. writeSound uses
// this to write each clip once per document.
bool Vxc_VrmlFile::define(const std::string& name, const char* type) {
    return m_doc->defs.emplace(name, VrmlDef{type}).second;
}

// Callers may offer any route: it is written only if both nodes are defined in this document and
// both events exist. That is why SaveVrmlScene writes nodes and actions before routes; a DEF that
// came later would not be found here.
void Vxc_VrmlFile::route(const std::string& from, const char* out, const std::string& to, const char* in) {
    auto a = m_doc->defs.find(from);
    auto b = m_doc->defs.find(to);
    if (a == m_doc->defs.end() || b == m_doc->defs.end()) return;
    if (!HasEvent(a->second.type, out, true) || !HasEvent(b->second.type, in, false)) return;
    line("ROUTE %s.%s TO %s.%s\n", from.c_str(), out, to.c_str(), in);
}

namespace {

// Whether the DEF name of colour or texture `index` is defined in the
// document, remembered in `known` once it is.
bool KnownDefined(const Vxc_VrmlFile& f, std::vector<bool>& known, const char* prefix, int32_t index) {
    // A negative index becomes a huge number in this cast, so the tests below check index itself
    // before they use i.
    const std::size_t i = static_cast<std::size_t>(index);
    if (index >= 0 && i < known.size() && known[i]) return true;
    // Only a found name is remembered. An absent one has to be looked up again each time, because
    // it may be defined later.
    if (!f.defined(prefix + std::to_string(index))) return false;
    // The limit of 1,048,576 entries keeps the bit vector at about 128 KB even for an odd index.
    // Larger indices are still answered correctly, only through the slower lookup by name.
    if (index >= 0 && index < (1 << 20)) {
        if (i >= known.size()) known.resize(i + 1);
        known[i] = true;
    }
    return true;
}

}  // namespace

// The prefix must be the same here, in the matching query and in the DEF and USE lines, or a node
// would be defined twice or used without a definition.
void Vxc_VrmlFile::setColorDefined(int32_t index) { define("COLOR_" + std::to_string(index), "Material"); }
void Vxc_VrmlFile::setTextureDefined(int32_t index) { define("TEXTURE_" + std::to_string(index), "ImageTexture"); }
bool Vxc_VrmlFile::colorDefined(int32_t index) const {
    return KnownDefined(*this, m_doc->colourKnown, "COLOR_", index);
}
bool Vxc_VrmlFile::textureDefined(int32_t index) const {
    return KnownDefined(*this, m_doc->textureKnown, "TEXTURE_", index);
}

// Sensor 0 of parts 2 with the target 5 is "PSensor_P5_0_2"; with a negative target it is
// "PSensor_M2_0". The node and its routes find each other by this text alone.
std::string Vxc_VrmlFile::sensorName(int32_t target, int32_t owner, int32_t sensor) {
    char t[64];
    if (target >= 0)
        std::snprintf(t, sizeof t, "PSensor_P%d_%d_%d", target, sensor, owner);
    else
        std::snprintf(t, sizeof t, "PSensor_M%d_%d", owner, sensor);
    return t;
}

// The target decides only between the letters P and M; the numbers are owner and sensor, as in
// "PSwitch_P2_0" for owner 2 and sensor 0.
std::string Vxc_VrmlFile::switchName(int32_t target, int32_t owner, int32_t sensor) {
    char t[64];
    std::snprintf(t, sizeof t, target >= 0 ? "PSwitch_P%d_%d" : "PSwitch_M%d_%d", owner, sensor);
    return t;
}

// Target 5, sensor 0 and owner 2 give "PSwitchDisp_P5_0_2"; without a target the model takes the
// first place. writeSwitchScript and writeSensorRoutes must pass the same four values, or the
// routes miss the script.
std::string Vxc_VrmlFile::switchScriptName(int32_t target, int32_t owner, int32_t model, int32_t sensor) {
    char t[80];
    if (target >= 0)
        std::snprintf(t, sizeof t, "PSwitchDisp_P%d_%d_%d", target, sensor, owner);
    else
        std::snprintf(t, sizeof t, "PSwitchDisp_M%d_%d_%d", model, sensor, owner);
    return t;
}

// ---- document ------------------------------------------------------------------------------

void Vxc_VrmlFile::writeHeader() {
    // VRML 2.0 demands this as the first line of a file, so nothing may be printed before it.
    print("#VRML V2.0 utf8\n");
    print("#\n");
    print("# This file was created by 'VRML Output Module V2.0 for Tarvella Products'\n");
    print("# The scene is Z-up; its root Transform turns it into the Y-up frame of VRML.\n");
    print("\n");
}

// ---- node helpers ----------------------------------------------------------------------------

void Vxc_VrmlFile::beginModel(int32_t n) {
    // One line opens two brackets but only one level, and endModel likewise closes both with a
    // single line.
    define("MODEL_" + std::to_string(n), "Transform");
    open("DEF MODEL_%d Transform { children [\n", n);
}
void Vxc_VrmlFile::endModel() { close("] }\n"); }

void Vxc_VrmlFile::writeBox(float x, float y, float z) {
    // As line("geometry Box { size %g %g %g }\n", ...) would write it.
    static constexpr char kHead[] = "geometry Box { size ";
    // Room for the head with its closing zero, three numbers each followed by one separator, and
    // the tail. A longer tail or a fourth number needs a larger buffer.
    char text[sizeof kHead + 3 * (vx::kGeneralBytes + 1) + 4];
    std::memcpy(text, kHead, sizeof kHead - 1);
    // Six significant digits are what a plain "%g" would print.
    char* p = vx::FormatGeneral(text + sizeof kHead - 1, double(x), 6);
    *p++ = ' ';
    p = vx::FormatGeneral(p, double(y), 6);
    *p++ = ' ';
    p = vx::FormatGeneral(p, double(z), 6);
    std::memcpy(p, " }\n", 3);
    writeLine(true, text, static_cast<std::size_t>(p + 3 - text));
}
void Vxc_VrmlFile::writeSphere(float r) { line("geometry Sphere { radius %g }\n", double(r)); }

// Kind 2 is a cylinder and any other value a cone. Ends are kept only when closed is exactly 1;
// VRML draws them by default, so only their absence is written. Both shapes are one unit high and
// one unit across.
void Vxc_VrmlFile::writeCylinderOrCone(int32_t kind, int32_t closed) {
    if (kind == 2)
        print(closed == 1 ? "geometry Cylinder { height 1 radius 0.5 }\n"
                          : "geometry Cylinder { height 1 radius 0.5 bottom FALSE top FALSE }\n");
    else
        print(closed == 1 ? "geometry Cone { height 1 bottomRadius 0.5 }\n"
                          : "geometry Cone { height 1 bottomRadius 0.5 bottom FALSE }\n");
}

void Vxc_VrmlFile::beginShape() { open("Shape {\n"); }
void Vxc_VrmlFile::endShape() { close("}\n"); }

// Opens three levels, which endTransformShape closes in reverse order. The comma it writes last
// separates entries of a children list, and VRML reads it as white space.
void Vxc_VrmlFile::beginTransformShape() {
    open("Transform {\n");
    open("children [\n");
    open("Shape {\n");
}
void Vxc_VrmlFile::endTransformShape() {
    close("}\n");
    close("]\n");
    close("},\n");
}

// All three fields are TRUE by default in VRML, so a line is needed only for a value of 0.
void Vxc_VrmlFile::beginFaceSet(int32_t solid, int32_t convex, int32_t ccw) {
    open("geometry IndexedFaceSet {\n");
    if (solid == 0) print("solid FALSE\n");
    if (convex == 0) print("convex FALSE\n");
    if (ccw == 0) print("ccw FALSE\n");
}
void Vxc_VrmlFile::endFaceSet() {
    // The angle is in radians, about 29 degrees: edges where faces meet at a smaller angle are
    // shaded smoothly, sharper ones stay visible.
    print("creaseAngle 0.5\n");
    close("}\n");
}

void Vxc_VrmlFile::beginCoordinates() {
    open("coord Coordinate {\n");
    open("point [\n");
}
void Vxc_VrmlFile::endCoordinates() {
    close("]\n");
    close("}\n");
}

void Vxc_VrmlFile::beginCoordIndex() { open("coordIndex [\n"); }
void Vxc_VrmlFile::endCoordIndex() { close("]\n"); }

namespace {

// A coordinate as it is; one that is not finite is 0.
double PointValue(float v) { return std::isfinite(v) ? double(v) : 0.0; }

// Significant digits of a point coordinate: four, and beyond 10,000 as many
// as the whole part has (up to the nine a float holds), so that a house
// drawn in millimetres keeps its far corners to the millimetre.
int PointDigits(double v) {
    // 12345.6 passes the 10,000 step only and gets 5 digits, so it can be shown as 12346; 250000
    // passes two steps and gets 6. The sign plays no part, and the count stops at 9.
    const double a = std::fabs(v);
    int digits = 4;
    for (double whole = 1e4; a >= whole && digits < 9; whole *= 10.0) ++digits;
    return digits;
}

// The digits above where they bring the coordinate back as the float the
// scene holds; else the shortest text that does (a wall at 100.123 m is
// written so, not as 100.1, and meets the box whose transform places it
// there).
char* FormatCoordinate(char* out, float v) {
    // Infinity and NaN are replaced by 0 before the digits are counted. The value came from a
    // float, so casting it back loses nothing.
    const double value = PointValue(v);
    return vx::FormatFloatExact(out, float(value), PointDigits(value));
}

}  // namespace

// As line("%.4g %.4g %.4g,\n", ...) for most coordinates below 10,000, the
// most frequent line of a world.
void Vxc_VrmlFile::writePoint(float x, float y, float z) {
    // The 4 extra bytes are two blanks, the comma and the line end. There is no closing zero,
    // since the length is passed on.
    char text[3 * vx::kGeneralBytes + 4];
    char* p = FormatCoordinate(text, x);
    *p++ = ' ';
    p = FormatCoordinate(p, y);
    *p++ = ' ';
    p = FormatCoordinate(p, z);
    *p++ = ',';
    *p++ = '\n';
    writeLine(true, text, static_cast<std::size_t>(p - text));
}

void Vxc_VrmlFile::beginTexCoords() {
    open("texCoord TextureCoordinate {\n");
    open("point [\n");
}
void Vxc_VrmlFile::endTexCoords() {
    close("]\n");
    close("}\n");
}
void Vxc_VrmlFile::writeTexCoord(float u, float v) { line("%g %g,\n", PointValue(u), PointValue(v)); }

void Vxc_VrmlFile::beginAppearance() { open("appearance Appearance {\n"); }
void Vxc_VrmlFile::endAppearance() { close("}\n"); }
void Vxc_VrmlFile::beginTransform() { open("Transform {\n"); }
void Vxc_VrmlFile::endTransform() { close("},\n"); }
void Vxc_VrmlFile::beginChildren() { open("children [\n"); }
void Vxc_VrmlFile::endChildren() { close("]\n"); }

void Vxc_VrmlFile::writeDefaultMaterial() {
    // The capacity of the colour table serves as the number of the white default material, so that
    // it does not share a DEF name with a colour of the table. The first use in a document writes
    // the DEF, later ones refer to it.
    int32_t n = g_colorIndex.capacity();
    if (colorDefined(n)) {
        line("material USE COLOR_%d\n", n);
        return;
    }
    setColorDefined(n);
    line("material DEF COLOR_%d Material {diffuseColor 1 1 1 ambientIntensity 0.2}\n", n);
}

// ---- resources ---------------------------------------------------------------------------------

std::string Vxc_VrmlFile::resourceUrl(const std::string& fileName, const std::string& folder) const {
    // An empty folder stands for the world's own folder. The url is counted from the folder of
    // this document rather than that of the main file, so it also fits an inline file stored
    // elsewhere.
    return RelativeResourceUrl(fileName, folder.empty() ? m_export->worldFolder : folder, m_doc->folder);
}

std::string Vxc_VrmlFile::textureUrl(const std::string& copyName) const {
    // The copy takes the extension chosen for the export: "qvtex_12.bmp" is named "qvtex_12.jpg"
    // in the world when ".jpg" is chosen.
    return resourceUrl(ReplaceExtension(copyName, m_export->imageExtension), m_export->textureFolder);
}

void Vxc_VrmlFile::writeTexture(int32_t image, const std::string& fileName) {
    // The DEF is looked up per document, the copy's name per export. A second document therefore
    // writes its own DEF but points to the same picture.
    if (textureDefined(image)) {
        line("texture USE TEXTURE_%d\n", image);
        return;
    }
    setTextureDefined(image);
    // Named before the export began; an image the numbering did not reach
    // is named now, after the others.
    const std::string* copy = m_export->pictures.known(image);
    if (!copy) {
        // The name in the image table is preferred to the one passed in, which serves only when
        // the table has no entry or no name for the image.
        const Vxc_Image* entry = g_imageIndex.image(image);
        const char* stored = entry ? entry->fileName() : nullptr;
        copy = &m_export->pictures.image(image, stored ? std::string(stored) : fileName,
                                         (VrmlOptionWord & kVrmlRenameTextures) != 0);
    }
    line("texture DEF TEXTURE_%d ImageTexture { url [\"%s\"] }\n", image, VrmlString(textureUrl(*copy)).c_str());
}

void Vxc_VrmlFile::writeBackgroundUrls(const std::string& fileName) {
    // Asks again for the name that NameWorldPictures claimed, so the rename option must be the
    // same as it was there.
    const std::string& copy = m_export->pictures.background(fileName, (VrmlOptionWord & kVrmlRenameTextures) != 0);
    std::string url = VrmlString(textureUrl(copy));
    for (const char* f : {"backUrl", "frontUrl", "leftUrl", "rightUrl"}) line("%s [\"%s\"]\n", f, url.c_str());
}

void Vxc_VrmlFile::writeSound(int32_t sound, int32_t parts, const std::string& fileName) {
    char name[48];
    // The routes address sounds by this text: sound 0 of parts 5 is "Sound0_P5".
    std::snprintf(name, sizeof name, "Sound%d_P%d", sound, parts);
    if (!define(name, "AudioClip")) return;
    // Named before the export began; a sound the numbering did not reach
    // is named now, after the others.
    std::string url = resourceUrl(m_export->sounds.sound(fileName), m_export->soundFolder);
    // The smallest and largest distances are equal, so there is no zone in which the sound fades:
    // it has full loudness within 10000 units and is silent beyond.
    line("Sound { source DEF %s AudioClip { url [\"%s\"] } maxBack 10000 maxFront 10000 minBack 10000 "
         "minFront 10000}\n",
         name, VrmlString(url).c_str());
}

// ---- action scripts -------------------------------------------------------------------------------

bool Vxc_VrmlFile::writeProto(int32_t s) {
    // A PROTO has to stand in every document that uses it, but only once, so this mark belongs to
    // the document and not to the export.
    if (m_doc->protoWritten[s]) return true;
    std::string folder;
    const bool stored = FindInstallFolder(folder);
    std::string path = folder + "\\script\\vs\\" + kVrmlScriptNames[s] + ".wrl";
    // An installed engine whose folder CP932 cannot hold reads its own.
    const std::string native = stored ? NativePath(path)
                                      : InstallFolderNative() + "/script/vs/" + kVrmlScriptNames[s] + ".wrl";
    std::string content;
    if (!ReadRegularFile(native, content, kMaxProtoBytes)) {
        // Without the script the world's actions could never start: the
        // export fails (and writes no file); the first missing text is named.
        if (!m_export->scriptTextMissing)
            DebugMessage(0, Sjis("ファイルオープンできません。%s\n").c_str(), path.c_str());
        // Set after the first message so that further missing scripts stay quiet, while the error
        // is noted every time.
        m_export->scriptTextMissing = true;
        m_export->noteError(VXE_VRML_SCRIPT);
        return false;
    }
    std::istringstream in(content);
    std::string text;
    // Lines that start with '#' are left out, among them the file's own VRML header, which has no
    // place inside a world. The carriage return goes too, so that all lines end in LF.
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty() && text[0] == '#') continue;
        text += '\n';
        print(text.c_str());
    }
    // Marked only after the whole text has been written; a failed read leaves the mark unset and
    // is tried again at the next use.
    m_doc->protoWritten[s] = true;
    return true;
}

namespace {

// The compiled class of script s in a folder ("" the world's folder).
std::string ScriptClassFile(const VrmlExport& ex, int32_t s) {
    const std::string& folder = ex.scriptFolder.empty() ? ex.worldFolder : ex.scriptFolder;
    return folder + "\\" + kVrmlScriptNames[s] + ".class";
}

}  // namespace

bool Vxc_VrmlFile::scriptNode(int32_t s) {
    if (!(VrmlOptionWord & kVrmlScriptNodes)) return false;
    // A Script node whose url names no file would leave the world's actions
    // dead: without the class file the PROTO form is written instead.
    int32_t& known = m_export->scriptClass[s];
    // A negative value means not looked up yet. The answer is kept for the whole export, so all
    // its documents use the same form of this script.
    if (known < 0) known = FileExists(ScriptClassFile(*m_export, s).c_str());
    return known == 1;
}

void Vxc_VrmlFile::writeScriptUrl(int32_t s) {
    // Only the file name of the class path enters the url; its folder is worked out again relative
    // to this document.
    const std::string url = resourceUrl(ScriptClassFile(*m_export, s), m_export->scriptFolder);
    line("url \"%s\"\n", VrmlString(url).c_str());
}

// Returns true only when a Script node has been opened, which the caller must then fill and close.
// False covers three cases: the node exists already, it was written completely in its PROTO form,
// or the PROTO text could not be read. The fields text is used for the PROTO form alone, so
// callers print the same values themselves in the Script form.
bool Vxc_VrmlFile::startScript(int32_t script, const std::string& name, const std::string& fields) {
    if (defined(name)) return false;
    // This text is stored as the node's type and is what HasEvent compares with the names in
    // kScriptEvents.
    const char* type = kVrmlScriptNames[script];
    if (!scriptNode(script)) {
        // On failure the name stays undefined, so the routes to this node are dropped as well.
        if (!writeProto(script)) return false;
        define(name, type);
        line("DEF %s %s { %s}\n", name.c_str(), type, fields.c_str());
        return false;
    }
    define(name, type);
    open("DEF %s Script {\n", name.c_str());
    return true;
}

void Vxc_VrmlFile::writeAction1(int32_t parts, int32_t actionType, int32_t repeat) {
    if (!(VrmlOptionWord & kVrmlActions)) return;
    char fields[64];
    // Two numbers of up to 11 characters and the fixed text come to 45 at most, so the 64 bytes
    // never cut the fields.
    std::snprintf(fields, sizeof fields, "actionType %d repeatNum %d ", actionType, repeat);
    if (!startScript(0, "DoAnim_P" + std::to_string(parts), fields)) return;
    // This declares the Script form by hand and must agree with kAction1In and kAction1Out,
    // against which the routes are checked.
    for (const char* l : {"eventIn  SFBool  clicked\n", "eventIn  SFBool  routed\n", "eventIn  SFTime  startTime\n",
                          "eventIn  SFTime  enterTime\n", "eventIn  SFTime  exitTime\n",
                          "eventIn  SFTime  goStopTime\n", "eventIn  SFTime  reStopTime\n",
                          "eventIn  SFTime  set_timerEnabled\n", "eventIn  SFFloat set_goStopTime\n",
                          "eventIn  SFFloat set_reStopTime\n", "eventOut SFTime  goTime\n",
                          "eventOut SFTime  reTime\n", "eventOut SFTime  goStopedTime\n",
                          "eventOut SFTime  reStopedTime\n", "eventOut SFBool  enabled\n",
                          "eventOut SFBool  actionRouted\n"})
        print(l);
    line("field SFInt32  actionType %d\n", actionType);
    line("field SFInt32  repeatNum %d\n", repeat);
    print("field SFInt32  repeatCnt 0\n");
    writeScriptUrl(0);
    close("}\n");
}

void Vxc_VrmlFile::writeAction3(int32_t parts) {
    if (!(VrmlOptionWord & kVrmlActions)) return;
    // The node shares the name "DoAnim_P" with that of writeAction1, so a parts has one or the
    // other in a document, whichever is written first.
    if (!startScript(2, "DoAnim_P" + std::to_string(parts), "")) return;
    print("eventIn  SFBool  routed\n");
    print("eventIn  SFTime  sensorTime\n");
    print("eventOut SFBool  actionRouted\n");
    print("eventOut SFTime  routedTime\n");
    writeScriptUrl(2);
    close("}\n");
}

void Vxc_VrmlFile::writeSwitchScript(int32_t target, int32_t owner, int32_t model, int32_t sensor,
                                     int32_t switchType) {
    // These scripts depend on the sensor option and not on the action option, and a switch type of
    // 0 needs no script.
    if (!(VrmlOptionWord & kVrmlSensors) || switchType == 0) return;
    if (!startScript(1, switchScriptName(target, owner, model, sensor), "switchType " + std::to_string(switchType) + " "))
        return;
    print("eventIn  SFTime  enterTime\n");
    print("eventIn  SFTime  exitTime\n");
    print("eventOut SFInt32 switchDisp\n");
    line("field SFInt32  switchType %d\n", switchType);
    writeScriptUrl(1);
    close("}\n");
}

// ---- routes ---------------------------------------------------------------------------------------------

namespace {

// The order of the cases is from nothing shown to a running animation; writeSensorRoutes picks the
// event pair by this kind.
enum ActionKind { kNoModel, kNoAction, kStill, kMoving };

// What the action of the model a parts shows does.
ActionKind ActionOf(int32_t parts, const Vxc_Action** action = nullptr) {
    // Without a model the action pointer of the caller is not touched, so callers set it to null
    // first. An action is moving only if its last key lies after time 0; a single key at 0 counts
    // as still.
    Vxc_Parts* p = PartsAt(parts);
    Vxc_Model* m = p ? ModelAt(p->modelIndex()) : nullptr;
    if (!m) return kNoModel;
    const Vxc_Action* a = m->action();
    if (action) *action = a;
    if (!a) return kNoAction;
    return a->keyCount() > 0 && a->keys().back().time > 0.0f ? kMoving : kStill;
}

std::string P(const char* prefix, int32_t n) { return prefix + std::to_string(n); }

// The sensor whose Switch shows or hides the target in the owner's nodes:
// the first sensor of kind 2 or 3 with that target (-1: the owner itself).
int32_t SwitchSensor(int32_t owner, int32_t target) {
    // Sensors of one owner with the same target share the Switch of the first one: if sensors 1
    // and 3 both qualify for target 5, the result is 1 for either.
    Vxc_Parts* p = PartsAt(owner);
    if (!p || !g_partsSeams.sensorKind) return -1;
    for (int32_t s = 0; s < p->sensorCount(); ++s) {
        int32_t kind = g_partsSeams.sensorKind(p->sensorAt(s));
        if ((kind == 2 || kind == 3) && p->sensorTargetAt(s) == target) return s;
    }
    return -1;
}

}  // namespace

void Vxc_VrmlFile::writeRoutedActions(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    if (!p) return;
    for (int32_t r = 0; r < p->routeCount(); ++r) {
        // Targets of 0 or below and unused indices are passed over.
        int32_t t = p->getRouteTarget(r);
        if (t <= 0 || !PartsAt(t)) continue;
        // A moving target is left to writeAction1. Writing the simple script here could take the
        // name "DoAnim_P" first, and the animation script would then be skipped.
        if (ActionOf(t) != kMoving) writeAction3(t);
    }
}

void Vxc_VrmlFile::writeActionRouteRoutes(int32_t target, int32_t own, int32_t model, int32_t number) {
    Vxc_Model* m = ModelAt(model);
    // Written with the first route only, since a click has to start the parts' script once however
    // many routes leave it. It is needed where the parts has no action of its own.
    if (number == 0 && (!m || !m->action())) route(P("Clicker_P", own), "touchTime", P("DoAnim_P", own), "sensorTime");
    // Passes the start along: with own 3 and target 5 this reads "ROUTE DoAnim_P3.actionRouted TO
    // DoAnim_P5.routed".
    route(P("DoAnim_P", own), "actionRouted", P("DoAnim_P", target), "routed");
    const Vxc_Action* a = nullptr;
    // A still target runs no animation that could start its sound, so the script's routedTime
    // starts it. kStill also means that a is not null here.
    if (ActionOf(target, &a) == kStill && a->soundSwitch() == 1 && a->eventSwitch(0) == 1)
        route(P("DoAnim_P", target), "routedTime", P("Sound0_P", target), "startTime");
}

void Vxc_VrmlFile::writeSensorRoutes(int32_t target, int32_t own, int32_t model, int32_t sensor, int32_t kind) {
    if (kind == 0 || !(VrmlOptionWord & kVrmlSensors)) return;
    const std::string node = sensorName(target, own, sensor);
    Vxc_Parts* self = PartsAt(own);
    const bool ownRoutes = self && self->routeCount() > 0;
    // Every kind other than 0 and 1 shows or hides: entering and leaving go to the script, and its
    // switchDisp sets the choice of the Switch. That Switch may bear the number of an earlier
    // sensor with the same target, hence SwitchSensor.
    if (kind != 1) {
        const std::string script = switchScriptName(target, own, model, sensor);
        route(node, "enterTime", script, "enterTime");
        route(node, "exitTime", script, "exitTime");
        route(script, "switchDisp", switchName(target, own, SwitchSensor(own, target)), "set_whichChoice");
        return;
    }
    // The parts whose action the sensor starts.
    const int32_t who = target >= 0 ? target : own;
    const std::string anim = P("DoAnim_P", who);
    // The sensor has to feed an event that the target's node really has. isActive is a truth value
    // like routed, while enterTime and exitTime are times and fit the inputs that take a time.
    switch (ActionOf(who)) {
    case kNoModel:
        if (ownRoutes) {
            route(node, "enterTime", anim, "sensorTime");
            route(node, "exitTime", anim, "sensorTime");
        }
        break;
    case kNoAction:
        route(node, "isActive", anim, "routed");
        break;
    case kStill:
        // With no running animation to start, the sound itself is started, on entering and again
        // on leaving. If no such clip was written, route drops both lines.
        route(node, "enterTime", P("Sound0_P", who), "startTime");
        route(node, "exitTime", P("Sound0_P", who), "startTime");
        break;
    case kMoving:
        route(node, "enterTime", anim, "enterTime");
        route(node, "exitTime", anim, "exitTime");
        break;
    }
}

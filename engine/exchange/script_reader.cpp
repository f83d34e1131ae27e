/*
 * Reads a tagged script, in text or binary form, and builds the scene it describes through the
 * engine's own exports. load() takes the rest of the file into memory, chooses the form from the
 * first byte and hands each top-level tag to its reader until EXIT, the one ending that counts as
 * success. Under SHAP the readers nest, from parts to child parts and shapes, and all draw on
 * token readers that hide which form is in use. They share colour ids, image names, the script's
 * unit and one pending tag, which passes control back up when a higher-level tag turns up. A
 * reader object serves a single load.
 */
#include "exchange/script_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/search_path.h"
#include "exchange/load_guard.h"
#include "geometry/flagged_outline.h"
#include "geometry/outline_kind_params.h"
#include "geometry/polygon.h"
#include "geometry/shape_lookup.h"
#include "platform/cp932.h"
#include "platform/fpflags.h"
#include "platform/path.h"
#include "platform/temp_folder.h"
#include "render/light.h"
#include "render/light_index.h"
#include "base/state.h"
#include "base/boundary.h"
#include "vxeng_api.h"

using vx::ScriptTag;

// Used for external parts files only when no caller's reader is set. With neither in place, the
// files a script names are passed over and the load still succeeds.
vx::ScriptPartsFileLoader vx::g_scriptPartsFileLoader = nullptr;

namespace {

// The caller's reader of the parts files scripts name (Vxi_SetScriptPartsReader).
VxScriptPartsReader g_callerPartsReader = nullptr;
void* g_callerPartsReaderUser = nullptr;

constexpr float kByteFraction = 0.003921569f;  // 1 / 255
constexpr int32_t kScriptFailed = vx::VXE_SHORT_READ;
// The codes from here to kBackMissing travel through m_code, and RunScript and
// Vxi_CheckWizardScript report them in place of the general kScriptFailed.
constexpr int32_t kBadGeometry = -1402;
constexpr int32_t kImageMissing = -1403;
constexpr int32_t kPartsFileMissing = -1405;
constexpr int32_t kBackMissing = -1404;

// The three sets hold the tags resyncTag can stop at. THCK, GINT, GRDW and EXIT are not here, nor
// are COLR and QVMF in kShap, so those are accepted only where a reader meets them directly, not
// after skipped data.
constexpr uint32_t kTop[] = {ScriptTag("LEAD"), ScriptTag("BACK"), ScriptTag("SHAP"),
                             ScriptTag("SENS"), ScriptTag("LIGT"), ScriptTag("VIEW")};
constexpr uint32_t kShap[] = {ScriptTag("TXTR"), ScriptTag("UNIT"), ScriptTag("PART")};
// The order matters: ShapeKindOf pairs each entry with the kind number at the same index of its
// own table.
constexpr uint32_t kShapes[] = {ScriptTag("CUBE"), ScriptTag("SPHE"), ScriptTag("POLE"), ScriptTag("ROOF"),
                                ScriptTag("RING"), ScriptTag("CYLI"), ScriptTag("WALL"), ScriptTag("PULL"),
                                ScriptTag("REVO"), ScriptTag("SWEP"), ScriptTag("POLY")};

template <size_t N>
bool In(const uint32_t (&set)[N], uint32_t tag) {
    for (uint32_t t : set)
        if (t == tag) return true;
    return false;
}

// The level owning a tag (10, 20, 30), 0 for none.
int32_t TagLevel(uint32_t tag) {
    if (In(kTop, tag)) return Vxc_ScriptReader::kLevelTop;
    if (In(kShap, tag)) return Vxc_ScriptReader::kLevelShap;
    if (In(kShapes, tag)) return Vxc_ScriptReader::kLevelShape;
    return 0;
}

// Looks up the kind by position in kShapes, so SPHE at index 1 gives kinds[1], which is 1, and
// ROOF at index 3 gives 10. These numbers go to Vxi_CreateShape and select the case in readShape.
// The result -1 doubles as the test for a tag that is no shape, since 0 is a real kind (POLY).
int32_t ShapeKindOf(uint32_t tag) {
    static constexpr int32_t kinds[] = {2, 1, 4, 10, 5, 3, 9, 7, 6, 8, 0};
    for (size_t i = 0; i < std::size(kShapes); ++i)
        if (kShapes[i] == tag) return kinds[i];
    return -1;
}

// Resolves a copy, so the caller's name stays as the script wrote it. Callers that need the
// resolved path must resolve it again, as FoundPath and loadExternalParts do.
bool Readable(const std::string& name) {
    std::string resolved = name;
    return vx::ResolveFilePath(resolved) == 1 && vx::FileExists(resolved.c_str()) == 1;
}

// A file the outside program names by a name the search paths resolve (a
// file it left in a search folder): the path it was found at; false when
// it cannot be found or read.
bool FoundPath(std::string& name) {
    if (!Readable(name)) return false;
    vx::ResolveFilePath(name);
    return true;
}

// Decides the form of a script from its first byte: a text script opens with a printable digit or
// blank, while a binary one opens with its version as a raw byte. For example '2' (0x32) means
// text and 0x02 means binary.
bool IsTextByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

Vxc_ScriptReader::Vxc_ScriptReader(const char* path) : Vxc_File(path, "rb") {}

Vxc_ScriptReader::~Vxc_ScriptReader() = default;

// ---- tokens ---------------------------------------------------------------------

bool Vxc_ScriptReader::readRaw(void* out, size_t n) {
    if (m_data.size() - m_pos < n) return false;
    std::memcpy(out, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
}

// Returns false when only blanks were left, which lets callers index m_data[m_pos] after a true
// result. The zero byte is excluded by hand because strchr would match it against the terminator
// of the blank list.
bool Vxc_ScriptReader::skipBlank() {
    while (m_pos < m_data.size() && m_data[m_pos] != 0 && std::strchr(" \t\r\n\f\v", m_data[m_pos])) ++m_pos;
    return m_pos < m_data.size();
}

// A tag put back by resyncTag is delivered first, without touching m_pos. Zero marks the slot as
// empty. The bytes are joined lowest first, which must agree with ScriptTag and with the memcmp in
// peekTag.
bool Vxc_ScriptReader::readTag(uint32_t& tag) {
    if (m_pendingTag != 0) {
        tag = m_pendingTag;
        m_pendingTag = 0;
        return true;
    }
    if (!m_binary) skipBlank();
    uint8_t b[4];
    if (!readRaw(b, 4)) return false;
    tag = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// Text numbers may have a leading minus but no plus, and need at least one digit.
bool Vxc_ScriptReader::readInt(int32_t& v) {
    if (m_binary) {
        uint8_t b[4];
        if (!readRaw(b, 4)) return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    if (!skipBlank()) return false;
    bool negative = false;
    if (m_data[m_pos] == '-') {
        negative = true;
        ++m_pos;
    }
    int64_t value = 0;
    size_t digits = 0;
    while (m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
        // Accumulation stops once the value reaches 2^40, which keeps the 64-bit sum from
        // overflowing however long the digit run is. The remaining digits are still consumed, so
        // the next token starts in the right place.
        if (value < (int64_t(1) << 40)) value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
        ++digits;
    }
    if (digits == 0) return false;
    // Keeps the low 32 bits, so a number written as unsigned gives the same bits as its binary
    // form: 4294967295 becomes -1.
    v = int32_t(uint32_t(uint64_t(negative ? -value : value)));
    return true;
}

// Text values are cut to their low 16 bits, so 65535 and -1 both give -1, just as the bytes FF FF
// do in binary. readUShort depends on this: it reads through here and turns the -1 back into
// 65535.
bool Vxc_ScriptReader::readShort(int16_t& v) {
    if (m_binary) {
        uint8_t b[2];
        if (!readRaw(b, 2)) return false;
        v = int16_t(uint16_t(b[0] | b[1] << 8));
        return true;
    }
    int32_t i = 0;
    if (!readInt(i)) return false;
    v = int16_t(uint16_t(uint32_t(i)));
    return true;
}

bool Vxc_ScriptReader::readUShort(uint16_t& v) {
    int16_t s = 0;
    if (!readShort(s)) return false;
    v = uint16_t(s);
    return true;
}

bool Vxc_ScriptReader::readFloatTok(float& v) {
    if (m_binary) {
        uint8_t b[4];
        if (!readRaw(b, 4)) return false;
        uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    if (!skipBlank()) return false;
    const char* first = m_data.data() + m_pos;
    const char* last = m_data.data() + m_data.size();
    // from_chars does not accept a leading plus, so it is stepped over here.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // A number too large or too small for a float reads as 0 and does not fail the script. ptr
    // still points past its digits, so reading goes on with the next token.
    if (ec == std::errc::result_out_of_range) {
        v = 0.0f;
    } else if (ec != std::errc()) {
        return false;
    }
    m_pos = size_t(ptr - m_data.data());
    return true;
}

bool Vxc_ScriptReader::readChar(char& c) {
    if (!m_binary) skipBlank();
    return readRaw(&c, 1);
}

// One byte in binary, a whole number in text. The text value is masked to the byte range, so 256
// reads as 0 and -1 as 255.
bool Vxc_ScriptReader::readSmall(int32_t& v) {
    if (m_binary) {
        uint8_t b = 0;
        if (!readRaw(&b, 1)) return false;
        v = b;
        return true;
    }
    if (!readInt(v)) return false;
    v &= 0xFF;
    return true;
}

// Scales three byte values to the range 0 to 1: 255 gives about 1.0 and 128 about 0.502.
bool Vxc_ScriptReader::readColorValue(float rgb[3]) {
    for (int i = 0; i < 3; ++i) {
        int32_t c = 0;
        if (!readSmall(c)) return false;
        rgb[i] = float(c) * kByteFraction;
    }
    return true;
}

// Packs the first component into the lowest byte: 255, 128, 0 gives 0x000080FF.
bool Vxc_ScriptReader::readColorWord(uint32_t& word) {
    int32_t c[3] = {0, 0, 0};
    for (int32_t& x : c)
        if (!readSmall(x)) return false;
    word = uint32_t(c[0] & 0xFF) | uint32_t(c[1] & 0xFF) << 8 | uint32_t(c[2] & 0xFF) << 16;
    return true;
}

// A string is a byte count followed by exactly that many bytes, so it may contain blanks: in text,
// "5 a b c" yields "a b c". Blanks between the count and the string are skipped in text form, so a
// text string cannot begin with one. The count is in bytes, not characters. A string holding the
// byte 0xFF is refused.
bool Vxc_ScriptReader::readStringTok(std::string& s) {
    size_t length = 0;
    if (m_binary) {
        uint16_t n = 0;
        if (!readUShort(n)) return false;
        length = n;
    } else {
        int32_t n = 0;
        if (!readInt(n) || n < 0) return false;
        length = size_t(n);
        skipBlank();
    }
    if (m_data.size() - m_pos < length) return false;
    s.assign(m_data, m_pos, length);
    m_pos += length;
    return s.find('\xFF') == std::string::npos;
}

// The letters are N for 0 and S for 1. Any other letter fails and leaves v as it was.
bool Vxc_ScriptReader::readSwitch(int32_t& v) {
    char c = 0;
    if (!readChar(c)) return false;
    if (c == 'N') v = 0;
    else if (c == 'S') v = 1;
    else return false;
    return true;
}

// Converts lengths from the script's unit to the engine's by way of centimetres. If the script's
// unit is 100 cm and the engine's is 10 cm, the factor is 10 and a length of 2.5 becomes 25. An
// engine unit out of range counts as unit 0, which keeps the table index valid.
float Vxc_ScriptReader::lengthFactor() const {
    int32_t u = vx::EngineState.unit;
    if (u < 0 || u >= vx::kUnitCount) u = 0;
    return vx::UnitCentimetres[m_scriptUnit] / vx::UnitCentimetres[u];
}

bool Vxc_ScriptReader::readLength(float& v) {
    if (!readFloatTok(v)) return false;
    v *= lengthFactor();
    return true;
}

// ---- framing ----------------------------------------------------------------------

int32_t Vxc_ScriptReader::resyncTag(int32_t level, uint32_t window) {
    for (;;) {
        if (level == kLevelTop && window == ScriptTag("EXIT")) return -1;
        int32_t owner = TagLevel(window);
        if (owner != 0 && owner <= level) {
            m_pendingTag = window;
            return owner;
        }
        if (!m_binary) skipBlank();
        uint8_t b = 0;
        if (!readRaw(&b, 1)) return -1;
        window = (window >> 8) | uint32_t(b) << 24;
    }
}

// Consumes the next tag only if it matches; otherwise m_pos goes back to where it was, before any
// blanks skipped in text. While a tag is pending it reports no match, because the bytes at m_pos
// come after that tag.
bool Vxc_ScriptReader::peekTag(const char* tag) {
    if (m_pendingTag != 0) return false;
    size_t at = m_pos;
    uint32_t t = 0;
    if (readTag(t) && std::memcmp(&t, tag, 4) == 0) return true;
    m_pos = at;
    return false;
}

// ---- loading ----------------------------------------------------------------------

int32_t Vxc_ScriptReader::load(int32_t parts, int64_t offset) {
    // The unit in force until a SHAP section gives a UNIT of its own. The choice then lasts for
    // the rest of the load, including later sections outside SHAP.
    m_scriptUnit = 2;
    m_colorIds.clear();
    m_imageNames.clear();
    m_sensorOwner.clear();
    m_sensorTarget.clear();
    m_sensorCount.clear();
    m_loadParts = parts < 0 ? 0 : parts;
    if (!isOpen()) return kScriptFailed;
    if (offset < 0 || seek(offset, SEEK_SET) < 0) return kScriptFailed;
    // The whole remainder is held in memory, which is what allows peekTag to step back by
    // restoring m_pos.
    std::string chunk(65536, '\0');
    for (;;) {
        int32_t got = plainRead(chunk.data(), 1, int32_t(chunk.size()), 1);
        if (got <= 0) break;
        m_data.append(chunk, 0, size_t(got));
    }
    // A private work folder at the head of search row 0, for the files the
    // outside program hands over by name.
    const std::string temporary = vx::TemporaryFolder();
    std::string tmpl = temporary + "/qvtmp.XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer ending in a zero byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!temporary.empty() && ::mkdtemp(buf.data()) != nullptr) {
        // Kept in stored form, as the search paths hold it.
        if (vx::Utf8ToCp932(buf.data(), m_workFolder)) {
            vx::SearchPathInsert(0, 0, m_workFolder.c_str());
        } else {
            ::rmdir(buf.data());
            m_workFolder.clear();
        }
    }
    int32_t result = kScriptFailed;
    if (!m_data.empty()) {
        // In binary form the version is the first of four bytes and the other three are passed
        // over. In text form it is an ordinary number. Versions from 2 up allow the optional
        // chunks.
        m_binary = !IsTextByte(uint8_t(m_data[0]));
        bool ok = true;
        if (m_binary) {
            uint8_t b[4] = {0, 0, 0, 0};
            ok = readRaw(b, 4);
            m_version = b[0];
        } else {
            ok = readInt(m_version);
        }
        while (ok) {
            uint32_t tag = 0;
            if (!readTag(tag)) break;
            if (tag == ScriptTag("EXIT")) {
                // External parts wait until here because only EXIT shows that the script was read
                // to its end. It must also happen before the work folder leaves the search path
                // below, since the file names are resolved again at this point.
                loadExternalParts();
                result = 0;
                break;
            }
            if (tag == ScriptTag("SHAP")) ok = readShap(parts) >= 0;
            else if (tag == ScriptTag("THCK")) ok = readHouseValues();
            else if (tag == ScriptTag("GINT")) ok = readGridInterval();
            else if (tag == ScriptTag("GRDW")) ok = readGridLines();
            else if (tag == ScriptTag("LIGT")) ok = readLights();
            else if (tag == ScriptTag("SENS")) ok = readSensors();
            else if (tag == ScriptTag("LEAD")) ok = readLeads();
            else if (tag == ScriptTag("VIEW")) ok = readViews();
            else if (tag == ScriptTag("BACK")) ok = readBack();
            else ok = resyncTag(kLevelTop, tag) > 0;
        }
    }
    // The folder is searched for by its text, so it is found wherever it now stands in row 0. This
    // runs on failure as well, so the search path does not keep a temporary entry. rmdir removes
    // the folder only if it is empty.
    if (!m_workFolder.empty()) {
        for (int32_t i = 0; i < vx::SearchPathCount(0); ++i) {
            const char* f = vx::SearchPathGet(0, i);
            if (f && m_workFolder == f) {
                vx::SearchPathDelete(0, i);
                break;
            }
        }
        ::rmdir(vx::NativePath(m_workFolder).c_str());
    }
    return result;
}

// The values are stored only once all three have been read, so a short chunk leaves the engine's
// settings untouched.
bool Vxc_ScriptReader::readHouseValues() {
    float v[3];
    for (float& x : v)
        if (!readLength(x)) return false;
    for (int i = 0; i < 3; ++i) vx::EngineState.houseInfo[i] = v[i];
    return true;
}

bool Vxc_ScriptReader::readGridInterval() {
    float v = 0;
    if (!readLength(v)) return false;
    vx::EngineState.gridInterval = v;
    return true;
}

// Each of the three lists is a count followed by that many lengths, and a count of 0 gives an
// empty list. The lists are local to the caller, so nothing reaches the global grid until all
// three are complete.
bool Vxc_ScriptReader::readGridLists(std::vector<float> lists[3]) {
    for (int l = 0; l < 3; ++l) {
        uint16_t n = 0;
        if (!readUShort(n)) return false;
        for (uint16_t i = 0; i < n; ++i) {
            float v = 0;
            if (!readLength(v)) return false;
            lists[l].push_back(v);
        }
    }
    return true;
}

// Adds to the global grid lists without clearing them, so GRDW and the GRDP chunks of several
// parts accumulate. It stops at the first refusal, and lines already added stay.
bool Vxc_ScriptReader::appendGridLines(const std::vector<float> lists[3]) {
    vx::ScriptGridList* targets[3] = {&vx::g_scriptGridX, &vx::g_scriptGridY, &vx::g_scriptGrid3};
    for (int l = 0; l < 3; ++l)
        for (float v : lists[l])
            if (targets[l]->add(v) < 0) return false;
    return true;
}

bool Vxc_ScriptReader::readGridLines() {
    std::vector<float> lists[3];
    return readGridLists(lists) && appendGridLines(lists);
}

// Replaces the scene's lights with at most 15 from the script. The count is checked before
// anything is deleted, so a bad count leaves the old lights in place.
bool Vxc_ScriptReader::readLights() {
    uint16_t count = 0;
    if (!readUShort(count) || count >= 16) return false;
    // Every light but the default one goes; empty slots are passed over
    // quietly (asking the exports about them would report each one).
    Vxi_OffAllLights();
    for (int32_t i = 1; i < vx::g_lightIndex.capacity(); ++i)
        if (vx::g_lightIndex.light(i)) Vxi_DelLight(i);
    for (uint16_t n = 0; n < count; ++n) {
        int32_t light = Vxi_CreateLight();
        if (light < 0) return false;
        char letter = 0;
        if (!readChar(letter)) return false;
        LightValues lv{};
        if (letter == 'D' || letter == 'I') lv.kind = vx::kLightParallel;
        else if (letter == 'P') lv.kind = vx::kLightPoint;
        else if (letter == 'S') lv.kind = vx::kLightSpot;
        else return false;
        std::string name;
        float ambient[3];
        if (!readStringTok(name) || !readColorValue(lv.colour) || !readColorValue(ambient)) return false;
        for (float& a : lv.attenuation)
            if (!readFloatTok(a)) return false;
        vx::Vec3 dir{0, 0, 0};
        lv.exponent = 0.0f;
        lv.cutOff = vx::kMaxSpotCutOff;
        // The fields present depend on the kind: a parallel light has no location, a point light
        // has no direction, and only a spot light has an exponent and cut-off. Reading one that is
        // absent would shift every token after it.
        if (lv.kind != vx::kLightParallel)
            for (float& c : lv.location)
                if (!readLength(c)) return false;
        if (lv.kind != vx::kLightPoint) {
            if (!readFloatTok(dir.x) || !readFloatTok(dir.y) || !readFloatTok(dir.z)) return false;
        }
        if (lv.kind == vx::kLightSpot && (!readFloatTok(lv.exponent) || !readFloatTok(lv.cutOff))) return false;
        // A direction of almost zero length cannot be normalised, so (-1, -1, -1) takes its place,
        // which comes to about -0.577 on each axis.
        if (std::fabs(dir.x) < 1e-6f && std::fabs(dir.y) < 1e-6f && std::fabs(dir.z) < 1e-6f) dir = {-1, -1, -1};
        float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = {dir.x / len, dir.y / len, dir.z / len};
        vx::LightAnglesOf(dir, lv.elevation, lv.azimuth);
        for (int i = 0; i < 3; ++i) lv.direction[i] = (&dir.x)[i];
        // The script gives ambient light as a colour while the engine takes one intensity, so the
        // strongest component is used: 0.2, 0.5, 0.1 gives 0.5.
        lv.ambientIntensity = vx::Max3(ambient[0], ambient[1], ambient[2]);
        // The slot made for this light is released and its values go to light 0 under a fixed
        // name. The name in the script is read but not used.
        if (letter == 'D') {
            Vxi_DelLight(light);
            light = 0;
            name = vx::Sjis("デフォルト光源");
        }
        if (Vxi_SetLight(light, &lv, name.c_str()) < 0) return false;
        char on = 0;
        if (!readChar(on)) return false;
        if (on == 'Y') {
            vx::EngineState.currentWindow = 3;
            Vxi_OnLight(light);
        } else if (on != 'N') {
            return false;
        }
    }
    return true;
}

bool Vxc_ScriptReader::readViewValues(float eye[3], float dir[3], float& fov, float& roll, float& distance) {
    for (int i = 0; i < 3; ++i)
        if (!readLength(eye[i])) return false;
    for (int i = 0; i < 3; ++i)
        if (!readFloatTok(dir[i])) return false;
    return readFloatTok(fov) && readFloatTok(roll) && readLength(distance);
}

// Each lead becomes a row and each of its keys a column with a time.
bool Vxc_ScriptReader::readLeads() {
    uint16_t paths = 0;
    if (!readUShort(paths)) return false;
    for (uint16_t p = 0; p < paths; ++p) {
        int32_t row = Vxi_CreateLead();
        std::string name;
        uint16_t keys = 0;
        if (row < 0 || !readStringTok(name) || !readUShort(keys)) return false;
        for (uint16_t k = 0; k < keys; ++k) {
            float eye[3], dir[3], fov = 0, roll = 0, distance = 0, time = 0;
            int32_t column = Vxi_CreateView(row);
            if (column < 0 || !readViewValues(eye, dir, fov, roll, distance) || !readFloatTok(time)) return false;
            Vxi_SetViewWithTime(row, column, eye, dir, fov, roll, distance, double(time));
            // The lead's name is set through the first column only; Vxi_SetViewWithTime takes no
            // name.
            if (column == 0) Vxi_SetView(row, column, eye, dir, fov, roll, distance, name.c_str());
        }
    }
    return true;
}

bool Vxc_ScriptReader::readViews() {
    float nearClip = 0, farClip = 0;
    uint16_t count = 0;
    if (!readLength(nearClip) || !readLength(farClip)) return false;
    Vxi_SetFixedNearClip(&nearClip);
    Vxi_SetFixedFarClip(&farClip);
    // Clipping mode 1 needs a near distance smaller than the far one. Equal or reversed distances
    // give mode 0.
    Vxi_SetClippingMode(nearClip < farClip ? 1 : 0);
    if (!readUShort(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        std::string name;
        float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
        if (!readStringTok(name) || !readViewValues(eye, dir, fov, roll, distance)) return false;
        // The first view overwrites row 0, column 0, and the others become new columns of row 1.
        // Three views therefore fill one column of row 0 and add two to row 1.
        int32_t row = i == 0 ? 0 : 1;
        int32_t column = i == 0 ? 0 : Vxi_CreateView(1);
        if (column < 0) return false;
        Vxi_SetView(row, column, eye, dir, fov, roll, distance, name.c_str());
    }
    return true;
}

bool Vxc_ScriptReader::readBack() {
    char c = 0;
    if (!readChar(c)) return false;
    if (c == 'C') {
        uint32_t word = 0;
        if (!readColorWord(word)) return false;
        Vxi_SetBackColor(0, word);
        Vxi_ClearBackImage();
        return true;
    }
    std::string name;
    if (c != 'I' || !readStringTok(name)) return false;
    if (!FoundPath(name)) {
        m_code = kBackMissing;
        return false;
    }
    Vxi_SetBackImage(name.c_str());
    int32_t on = 1, mode = 0;
    Vxi_SetBackInfo(&on, &mode, nullptr);
    return true;
}

// A sensor's id is its position in this list. The parts it belongs to come from the SPRM chunks
// inside SHAP, so sensors take effect only if those parts were read earlier.
bool Vxc_ScriptReader::readSensors() {
    uint16_t count = 0;
    if (!readUShort(count)) return false;
    IdMap added;
    for (int32_t id = 0; id < count; ++id) {
        std::string name;
        float centre[3], size[3];
        int16_t kind = 0;
        if (!readStringTok(name)) return false;
        for (float& c : centre)
            if (!readLength(c)) return false;
        for (float& c : size)
            if (!readLength(c)) return false;
        if (!readShort(kind)) return false;
        auto owner = m_sensorOwner.find(id);
        auto target = m_sensorTarget.find(id);
        // Checked only after the whole record is read, so a sensor lacking an owner or a target is
        // skipped without upsetting the position of the next one.
        if (owner == m_sensorOwner.end() || target == m_sensorTarget.end()) continue;
        // The index counts up separately for each owner: if one parts object owns ids 0 and 2,
        // they become its sensors 0 and 1.
        Vxi_AddSensorForC(owner->second, added[owner->second]++, name.c_str(), centre, size, kind, target->second);
    }
    return true;
}

// ---- SHAP -------------------------------------------------------------------------

int32_t Vxc_ScriptReader::readShap(int32_t parts) {
    int32_t target = parts < 0 ? 0 : parts;
    if (newChildPartsPerShap) {
        target = Vxi_CreateChildParts(target);
        if (target < 0) return -1;
    }
    int32_t result = -1;
    for (;;) {
        uint32_t tag = 0;
        if (!readTag(tag)) break;
        if (tag == ScriptTag("COLR")) {
            if (!readColors()) break;
        } else if (tag == ScriptTag("TXTR")) {
            if (!readImages()) break;
        } else if (tag == ScriptTag("UNIT")) {
            uint16_t u = 0;
            if (!readUShort(u)) break;
            // A unit above 3 is ignored and the previous one stays in force.
            if (u <= 3) m_scriptUnit = u;
        } else if (tag == ScriptTag("PART")) {
            int32_t r = readPart(target);
            if (r >= 0) result = 0;
            break;
        } else if (tag == ScriptTag("QVMF")) {
            if (readExternalParts(target)) result = 0;
            break;
        } else {
            int32_t level = resyncTag(kLevelShap, tag);
            if (level < 0) break;
            if (level == kLevelTop) {
                // The section ended without a part, which is accepted. The top-level tag is
                // pending, so load() reads it next.
                result = 0;
                break;
            }
        }
    }
    if (result < 0 && newChildPartsPerShap) Vxi_DeleteParts(target);
    return result;
}

// Colours are numbered by their position in the chunk, and m_colorIds maps that number to the
// engine's id for readShapeCommon to look up.
bool Vxc_ScriptReader::readColors() {
    uint16_t count = 0;
    if (!readUShort(count)) return false;
    for (int32_t id = 0; id < count; ++id) {
        int32_t colour = Vxi_CreateColor();
        if (colour < 0) return false;
        m_colorIds[id] = colour;
        ColorValues cv{};
        char* old = nullptr;
        // Starts from the engine's defaults for a new colour, so values the script does not carry
        // keep them. The name returned belongs to this caller and is freed at once.
        Vxi_GetColor(colour, &cv, &old);
        Vxi_FreeString(old);
        std::string name;
        int32_t opacity = 0, shininess = 0;
        if (!readStringTok(name) || !readColorValue(cv.diffuse) || !readColorValue(cv.ambient) ||
            !readColorValue(cv.specular) || !readColorValue(cv.emissive) || !readSmall(opacity) ||
            !readSmall(shininess))
            return false;
        cv.opacity = float(opacity) * kByteFraction;
        cv.shininess = float(shininess) * kByteFraction;
        if (Vxi_SetColor(colour, &cv, name.c_str()) < 0) return false;
    }
    return true;
}

// Only the resolved paths are stored here. A texture is made from them each time a shape or face
// refers to one, by its index in m_imageNames.
bool Vxc_ScriptReader::readImages() {
    uint16_t count = 0;
    if (!readUShort(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        std::string name;
        if (!readStringTok(name)) return false;
        if (!FoundPath(name)) {
            m_code = kImageMissing;
            return false;
        }
        m_imageNames.push_back(name);
    }
    return true;
}

// The chunks may be left out but must come in this order, because each is looked for once. An SHWP
// placed after LCKP would not be recognised. Versions below 2 have none of them, and the bytes are
// then left for the next reader.
bool Vxc_ScriptReader::readOptionalPartsChunks(int32_t parts) {
    if (m_version < 2) return true;
    if (peekTag("SHWP")) {
        char c = 0;
        if (!readChar(c)) return false;
        // The defaults differ: here only N switches the display off, whereas for LYRL only Y
        // switches it on.
        Vxi_SetPartsDisp(parts, c == 'N' ? 0 : 1);
    }
    if (peekTag("LCKP")) {
        uint16_t a = 0, b = 0, c = 0;
        if (!readUShort(a) || !readUShort(b) || !readUShort(c)) return false;
        // Only the low three bits of each value are passed on, so 9 becomes 1.
        Vxi_SetPartsHandleControlSW(parts, a & 7, b & 7, c & 7);
    }
    if (peekTag("LYRL")) {
        char c = 0;
        if (!readChar(c)) return false;
        Vxi_SetPartsLayerDispSW(parts, c == 'Y' ? 1 : 0);
    }
    if (peekTag("GRDP")) {
        std::vector<float> lists[3];
        if (!readGridLists(lists) || !appendGridLines(lists)) return false;
    }
    return true;
}

// Two lists follow one another: ids this parts object owns, then ids that target it. If several
// parts claim the same id, the last owner wins but the first target stays, since emplace does not
// overwrite.
bool Vxc_ScriptReader::readSensorIds(int32_t parts) {
    for (int pass = 0; pass < 2; ++pass) {
        uint16_t n = 0;
        if (!readUShort(n)) return false;
        for (uint16_t i = 0; i < n; ++i) {
            uint16_t id = 0;
            if (!readUShort(id)) return false;
            if (pass == 0) {
                m_sensorOwner[id] = parts;
                ++m_sensorCount[parts];
            } else {
                m_sensorTarget.emplace(id, parts);
            }
        }
    }
    return true;
}

// Reads a part and, by recursion, its children. Returns 0 when it is complete, -1 on failure, or
// the level of a pending tag that belongs higher up. Callers pass any non-zero value upward, and
// readShap treats every result that is not negative as success.
int32_t Vxc_ScriptReader::readPart(int32_t parts) {
    std::string name;
    float pos[3], rot[3], size[3];
    if (!readStringTok(name)) return -1;
    for (float& v : pos)
        if (!readLength(v)) return -1;
    for (float& v : rot)
        if (!readFloatTok(v)) return -1;
    // Unlike the position, these three are not scaled by the unit, and neither is the rotation.
    for (float& v : size)
        if (!readFloatTok(v)) return -1;
    if (createModelsAndShapes) Vxi_SetPartsName(parts, name.c_str());
    Vxi_SetPartsOffset(parts, pos, rot, size);
    // For a plug-in script the caller's model is used, and neither a model nor a parts name is
    // set.
    int32_t model = pluginModel;
    if (createModelsAndShapes) {
        model = Vxi_CreateModel();
        if (model < 0 || Vxi_AddModel(parts, model) < 0) return -1;
    }
    if (!readOptionalPartsChunks(parts)) return -1;
    uint16_t shapes = 0;
    if (!readUShort(shapes)) return -1;
    for (uint16_t i = 0; i < shapes; ++i) {
        uint32_t tag = 0;
        if (!readTag(tag)) return -1;
        if (ShapeKindOf(tag) < 0) {
            int32_t level = resyncTag(kLevelShape, tag);
            if (level < 0) return -1;
            if (level != kLevelShape) return level;  // handed up
            // Takes back the shape tag that resyncTag left pending, so readShape starts from the
            // right one.
            readTag(tag);
        }
        int32_t r = readShape(model, tag);
        if (r != 0) return r;
    }
    if (m_version >= 2) {
        if (peekTag("SPRM") && !readSensorIds(parts)) return -1;
        if (peekTag("ACTN") && !readAction(model)) return -1;
    }
    // A plug-in script has no list of children, so reading stops before the count.
    if (!createModelsAndShapes) return 0;
    uint16_t children = 0;
    if (!readUShort(children)) return -1;
    for (uint16_t i = 0; i < children; ++i) {
        uint32_t tag = 0;
        if (!readTag(tag)) return -1;
        if (tag == ScriptTag("PART")) {
            int32_t child = Vxi_CreateChildParts(parts);
            if (child < 0) return -1;
            int32_t r = readPart(child);
            if (r != 0) return r;
        } else if (tag == ScriptTag("QVMF")) {
            if (!readExternalParts(parts)) return -1;
        } else {
            int32_t level = resyncTag(kLevelShap, tag);
            if (level < 0) return -1;
            // Only a PART can stand as a child here. Any other tag of this level, such as UNIT,
            // stays pending and ends the part.
            if (level == kLevelTop || m_pendingTag != ScriptTag("PART")) return level;
            // The step back cancels the loop's ++i. At i = 0 the unsigned value wraps to 65535 and
            // the increment brings it back to 0.
            --i;  // the PART found is this child
        }
    }
    return 0;
}

// Sets a model's keys, then its sounds. The action must exist and have its key count before the
// offsets are filled in by index.
bool Vxc_ScriptReader::readAction(int32_t model) {
    int16_t playType = 0;
    uint16_t repeat = 0, keys = 0;
    if (!readShort(playType) || !readUShort(repeat) || !readUShort(keys)) return false;
    // A repeat of 0 is raised to 1, and play type 3 uses 1 whatever the script says.
    if (repeat == 0 || playType == 3) repeat = 1;
    Vxi_CreateNewAction(model);
    if (keys > 0) Vxi_SetActionNum(model, keys);
    Vxi_SetActionType(model, playType, repeat);
    float time = 0;
    for (uint16_t k = 0; k < keys; ++k) {
        float duration = 0, o[9];
        if (!readFloatTok(duration)) return false;
        for (int i = 0; i < 9; ++i) {
            bool length = i < 3;
            if (!(length ? readLength(o[i]) : readFloatTok(o[i]))) return false;
            // A zero among the last three values is replaced by a tiny number, so no key is stored
            // with an exact zero there.
            if (i >= 6 && o[i] == 0.0f) o[i] = 0.0001f;
        }
        Vxi_SetActionOffset(model, k, &time, o, o + 3, o + 6);
        // The script gives durations but the engine wants start times, so a key starts at the sum
        // of those before it: durations 2, 3, 1 start at 0, 2 and 5.
        time += duration;
    }
    std::string sounds[4];
    int32_t any = 0;
    for (std::string& name : sounds) {
        if (!readStringTok(name)) return false;
        // A sound that cannot be found is dropped rather than failing the load, unlike an image.
        // The switch goes on only if at least one of the four remains.
        if (!name.empty() && Readable(name)) any = 1;
        else name.clear();
    }
    Vxi_SetSoundSwitch(model, any);
    for (int32_t e = 0; e < 4; ++e)
        if (!sounds[e].empty()) Vxi_SetSoundForC(model, e, 1, sounds[e].c_str());
    return true;
}

// Records a parts file for loadExternalParts and does not open it here. A missing file is reported
// at once with kPartsFileMissing. The offset is kept as written because it does not follow the
// script's unit, and the optional chunks apply to the parent parts.
bool Vxc_ScriptReader::readExternalParts(int32_t parts) {
    ExternalParts e{};
    e.parent = parts;
    if (!readStringTok(e.name)) return false;
    for (float& v : e.offset)
        if (!readFloatTok(v)) return false;
    if (!readOptionalPartsChunks(parts) || !readStringTok(e.fileName)) return false;
    if (!Readable(e.fileName)) {
        m_code = kPartsFileMissing;
        return false;
    }
    m_externalParts.push_back(std::move(e));
    return true;
}

// Places each recorded file under its parent. A file that cannot be opened, is shorter than 6
// bytes or is refused by the reader is skipped, and the load still succeeds.
void Vxc_ScriptReader::loadExternalParts() {
    int32_t u = vx::EngineState.unit;
    if (u < 0 || u >= vx::kUnitCount) u = 0;
    // Positions in these records are in unit 0 whatever UNIT the script chose, so m_scriptUnit
    // plays no part in the factor.
    const float mm = vx::UnitCentimetres[0] / vx::UnitCentimetres[u];
    for (ExternalParts& e : m_externalParts) {
        if (!vx::g_scriptPartsFileLoader && !g_callerPartsReader) break;
        // The data follows the file's bitmap thumbnail, whose size field is
        // the 32-bit value at byte 2.
        std::string resolved = e.fileName;
        vx::ResolveFilePath(resolved);
        Vxc_File f(resolved.c_str(), "rb");
        uint8_t b[6];
        if (!f.isOpen() || f.read(b, 1, 6) != 6) continue;
        // The lowest byte comes first: 36 04 00 00 in hexadecimal gives 0x0436, or 1078.
        int32_t dataOffset = int32_t(uint32_t(b[2]) | uint32_t(b[3]) << 8 | uint32_t(b[4]) << 16 | uint32_t(b[5]) << 24);
        // The caller's reader takes precedence over the built-in hook, and either returns the new
        // parts or a negative number.
        int32_t child = g_callerPartsReader
                            ? g_callerPartsReader(e.parent, resolved.c_str(), dataOffset, g_callerPartsReaderUser)
                            : vx::g_scriptPartsFileLoader(e.parent, resolved.c_str(), dataOffset);
        if (child < 0) continue;
        Vxi_SetPartsName(child, e.name.c_str());
        float position[3] = {e.offset[0] * mm, e.offset[1] * mm, e.offset[2] * mm};
        Vxi_SetPartsOffset(child, position, e.offset + 3, e.offset + 6);
    }
    m_externalParts.clear();
}

// ---- shapes -----------------------------------------------------------------------

bool Vxc_ScriptReader::readTextureSpec(TextureSpec& spec) {
    spec = TextureSpec{};
    char c = 0;
    auto pick = [&](const char* letters, int32_t& out) {
        // A zero byte has to be refused first, because strchr would find the list's terminator and
        // give an index one past the last letter.
        if (!readChar(c) || c == 0 || !std::strchr(letters, c)) return false;
        out = int32_t(std::strchr(letters, c) - letters);
        return true;
    };
    if (!readChar(c)) return false;
    if (c == 'D') return true;
    int32_t size = 0, mirror = 0, all = 0;
    if (c == 0 || !std::strchr("PRSC", c)) return false;
    spec.projection = int32_t(std::strchr("PRSC", c) - "PRSC");
    if (!pick("ZYX", spec.axis) || !pick("TS", size) || !readFloatTok(spec.a) || !readFloatTok(spec.b)) return false;
    if (size == 1) {
        // The S form selects the second group of four projections and takes a and b as lengths:
        // projection S (2) becomes 6. With T, a and b are used as they are.
        spec.projection += 4;
        // The script's unit cancels out, leaving unit 0 over the engine's unit, so these sizes do
        // not depend on UNIT.
        float mm = lengthFactor() * vx::UnitCentimetres[0] / vx::UnitCentimetres[m_scriptUnit];
        spec.a *= mm;
        spec.b *= mm;
    }
    if (!pick("DM", mirror) || !pick("NA", all) || !pick("NHVR", spec.flip) || !readFloatTok(spec.rotation))
        return false;
    if (spec.rotation != 0.0f && spec.rotation != 90.0f && spec.rotation != 180.0f && spec.rotation != 270.0f)
        return false;
    // Bit 0 is set by M and bit 1 by A, so both together give 3.
    spec.switches = mirror | all << 1;
    return true;
}

// An index with no image is not an error: the result is true with texture -1, and callers must
// test for that before using it. False means only that the texture could not be created.
bool Vxc_ScriptReader::makeTexture(int32_t image, const TextureSpec& spec, int32_t& texture) {
    texture = -1;
    if (image < 0 || size_t(image) >= m_imageNames.size()) return true;  // no such image: no texture
    texture = Vxi_CreateTexture(m_imageNames[size_t(image)].c_str());
    if (texture < 0) return false;
    Vxi_SetTextureInfo(texture, spec.projection, spec.axis, spec.a, spec.b, spec.switches, spec.flip, spec.rotation);
    return true;
}

bool Vxc_ScriptReader::applyFaceTextures(int32_t model, int32_t shape) {
    std::vector<FaceTexture> list;
    // Swapping empties m_faceTextures on every way out, so entries cannot carry over to the next
    // shape.
    list.swap(m_faceTextures);
    if (list.empty()) return true;
    int32_t faces = Vxi_GetPrimitiveListNum(model, shape);
    std::vector<std::string> names(size_t(faces > 0 ? faces : 0));
    for (int32_t i = 0; i < faces; ++i) {
        char* n = nullptr;
        if (Vxi_GetPrimitiveName(model, shape, i, &n) == 0 && n) names[size_t(i)] = n;
        Vxi_FreeString(n);
    }
    for (const FaceTexture& entry : list) {
        int32_t face = -1;
        // Searches from the last face down, so if a name occurs twice the higher index wins: with
        // "a", "b", "a", the name "a" finds face 2.
        for (int32_t i = faces - 1; i >= 0 && face < 0; --i)
            if (names[size_t(i)] == entry.faceName) face = i;
        if (face < 0) continue;  // no face of that name: the entry is dropped
        int32_t texture = -1;
        if (!makeTexture(entry.image, entry.spec, texture)) return false;
        if (texture < 0) continue;
        if (Vxi_SetPrimitiveTexture(model, shape, face, texture) < 0) {
            // The face did not take the texture, so it is deleted here, as nothing else refers to
            // it.
            Vxi_DeleteTexture(texture);
            return false;
        }
        Vxi_CalcPrimitiveTexture(model, shape, face);
    }
    return true;
}

// Reads what every shape starts with. The offset is only handed back, because readShape applies it
// after the geometry has been set. Face textures are likewise only collected, as they need the
// faces to exist.
bool Vxc_ScriptReader::readShapeCommon(int32_t model, int32_t shape, float offset[9], bool& textured) {
    std::string name;
    if (!readStringTok(name)) return false;
    Vxi_SetShapeName(model, shape, name.c_str());
    for (int i = 0; i < 9; ++i) {
        // Here the last three values are lengths and are scaled, unlike the last three of a part.
        // Only the middle three are read as they stand.
        bool length = i < 3 || i >= 6;
        if (!(length ? readLength(offset[i]) : readFloatTok(offset[i]))) return false;
    }
    int16_t colourId = 0, textureId = 0;
    if (!readShort(colourId) || !readShort(textureId)) return false;
    // An id of -1 leaves the shape's colour alone, while an id missing from the table sets colour
    // -1.
    if (colourId != -1) {
        auto it = m_colorIds.find(colourId);
        Vxi_SetShapeColor(model, shape, it == m_colorIds.end() ? -1 : it->second);
    }
    textured = false;
    m_faceTextures.clear();
    if (textureId >= 0) {
        // Set from the script's field, before it is known whether the image exists, because
        // readPolygon uses it to decide whether five or three numbers are stored per vertex.
        textured = true;
        TextureSpec spec;
        int32_t texture = -1;
        if (!readTextureSpec(spec) || !makeTexture(textureId, spec, texture)) return false;
        if (texture >= 0) {
            Vxi_SetShapeTexture(model, shape, texture);
            Vxi_CalcShapeTexture(model, shape);
        }
    } else if (textureId == -2) {
        uint16_t n = 0;
        if (!readUShort(n)) return false;
        for (uint16_t i = 0; i < n; ++i) {
            FaceTexture entry;
            int16_t image = 0;
            if (!readStringTok(entry.faceName) || !readShort(image) || !readTextureSpec(entry.spec)) return false;
            entry.image = image;
            m_faceTextures.push_back(std::move(entry));
        }
    }
    if (m_version >= 2 && peekTag("LCKS")) {
        uint16_t a = 0, b = 0, c = 0;
        if (!readUShort(a) || !readUShort(b) || !readUShort(c)) return false;
        Vxi_SetShapeHandleControlSW(model, shape, a & 7, b & 7, c & 7);
    }
    return true;
}

// Collects x and y side by side in points and one switch per point in flags, so flags.size() is
// the number of points and points holds twice as many values. Fewer than 2 points is bad geometry.
// The coordinates are not scaled by the unit.
bool Vxc_ScriptReader::readOutline(std::vector<float>& points, std::vector<int32_t>& flags) {
    uint16_t n = 0;
    if (!readUShort(n)) return false;
    if (n < 2) {
        m_code = kBadGeometry;
        return false;
    }
    for (uint16_t i = 0; i < n; ++i) {
        float x = 0, y = 0;
        int32_t s = 0;
        if (!readFloatTok(x) || !readFloatTok(y) || !readSwitch(s)) return false;
        points.push_back(x);
        points.push_back(y);
        flags.push_back(s);
    }
    return true;
}

// Fills a polygon patch with vertices and then faces. It needs at least 3 vertices and 1 face,
// each face having 3 to 8 corners, which also bounds the corners array.
bool Vxc_ScriptReader::readPolygon(int32_t model, int32_t shape, bool textured) {
    int32_t code = 0;
    auto* poly = dynamic_cast<Vxc_Polygon*>(vx::LookupPrimitive(model, shape, &code));
    if (!poly) return false;
    uint16_t n = 0;
    if (!readUShort(n)) return false;
    if (n < 3) {
        m_code = kBadGeometry;
        return false;
    }
    for (uint16_t i = 0; i < n; ++i) {
        float p[5] = {0, 0, 0, 0, 0};
        for (int k = 0; k < (textured ? 5 : 3); ++k)
            if (!readFloatTok(p[k])) return false;
        if ((textured ? poly->addVertexUV(p[0], p[1], p[2], p[3], p[4]) : poly->addVertex(p[0], p[1], p[2])) < 0)
            return false;
    }
    uint16_t m = 0;
    if (!readUShort(m)) return false;
    for (int32_t i = 0; i < 3 * m; ++i) {
        float unused = 0;  // the patch keeps texture coordinates per vertex
        if (!readFloatTok(unused)) return false;
    }
    uint16_t faces = 0;
    if (!readUShort(faces)) return false;
    if (faces < 1) {
        m_code = kBadGeometry;
        return false;
    }
    for (uint16_t f = 0; f < faces; ++f) {
        uint16_t k = 0;
        if (!readUShort(k)) return false;
        if (k < 3 || k > 8) {
            m_code = kBadGeometry;
            return false;
        }
        int32_t corners[8];
        for (uint16_t c = 0; c < k; ++c) {
            uint16_t v = 0;
            if (!readUShort(v)) return false;
            corners[c] = v;
        }
        // These indices are present only when the separate coordinate list was not empty. They are
        // read to keep the position right and then dropped, like the list itself.
        for (uint16_t c = 0; m > 0 && c < k; ++c) {
            uint16_t t = 0;
            if (!readUShort(t)) return false;
        }
        int32_t edges = 0;
        if (!readSmall(edges)) return false;
        for (uint16_t c = 0; c < k; ++c)
            if (corners[c] >= n) {
                m_code = kBadGeometry;
                return false;
            }
        if (poly->addPolygonFace(k, corners, edges) < 0) return false;
    }
    poly->shrinkVertices();
    poly->shrinkFaces();
    vx::MarkShapeRebuild(model, shape);
    return true;
}

// Creates the shape, reads the common fields and then those of its kind. Returns 0 or -1. For a
// plug-in script every shape tag writes to the same given shape.
int32_t Vxc_ScriptReader::readShape(int32_t model, uint32_t tag) {
    int32_t kind = ShapeKindOf(tag);
    int32_t shape = pluginShape;
    if (createModelsAndShapes) {
        shape = Vxi_CreateShape(model, kind);
        if (shape < 0) {
            // Only these two refusals are passed on as the load's error code; other failures
            // appear as kScriptFailed.
            if (shape == -2 || shape == vx::VXE_BAD_KIND) m_code = shape;
            return -1;
        }
    }
    float o[9];
    bool textured = false;
    if (!readShapeCommon(model, shape, o, textured)) return -1;
    // The chains below rely on && evaluating from left to right: their order is the order of the
    // fields in the script, and the first failed read stops the chain. Parameters are set only if
    // all were read.
    auto sw = [&](int32_t& v) { return readSwitch(v); };
    auto fl = [&](float& v) { return readFloatTok(v); };
    auto us = [&](uint16_t& v) { return readUShort(v); };
    bool ok = true;
    switch (kind) {
    case 2:
        break;
    case 1: {
        uint16_t a, b;
        float f[4];
        int32_t s;
        ok = us(a) && us(b) && fl(f[0]) && fl(f[1]) && fl(f[2]) && fl(f[3]) && sw(s);
        if (ok) Vxi_SetSphereParameter(model, shape, a, b, &f[0], &f[1], &f[2], &f[3], s);
        break;
    }
    case 4: {
        float r;
        uint16_t n;
        int32_t s;
        ok = fl(r) && us(n) && sw(s);
        if (ok) Vxi_SetPoleParameter(model, shape, &r, n, s);
        break;
    }
    case 3: {
        float r, a, b;
        uint16_t n;
        int32_t s;
        ok = fl(r) && us(n) && fl(a) && fl(b) && sw(s);
        if (ok) Vxi_SetCylinderParameter(model, shape, &r, n, &a, &b, s);
        break;
    }
    case 5: {
        float r, f[4];
        uint16_t a, b;
        int32_t s;
        ok = fl(r) && us(a) && us(b) && fl(f[0]) && fl(f[1]) && fl(f[2]) && fl(f[3]) && sw(s);
        // The script stores the two counts in the opposite order to the one the export takes, so
        // they are swapped here.
        if (ok) Vxi_SetRingParameter(model, shape, &r, b, a, &f[0], &f[1], &f[2], &f[3], s);
        break;
    }
    case 10: {
        char type = 0, dir = 'X';
        float w = 0, d = 0, t = 0;
        ok = readChar(type) && (type == 'K' || type == 'Y') && fl(w) && fl(d);
        // Type Y ends after the two sizes. Only K carries a third value and a direction; for Y the
        // defaults 0 and X are passed.
        if (ok && type == 'K') ok = fl(t) && readChar(dir) && (dir == 'X' || dir == 'Y');
        if (ok) Vxi_SetRoofParameter(model, shape, type == 'K' ? 1 : 0, &w, &d, &t, dir == 'Y' ? 1 : 0);
        break;
    }
    case 9: {
        char type = 0, inner = 0;
        float f[4] = {0, 0, 0, 0};
        int32_t s = 0;
        ok = readChar(type) && (type == 'N' || type == 'D' || type == 'W');
        // The number of values depends on the type: none for N, three for D and four for W. Those
        // absent stay 0.
        if (ok && type != 'N') ok = fl(f[0]) && fl(f[1]) && fl(f[2]);
        if (ok && type == 'W') ok = fl(f[3]);
        ok = ok && sw(s) && readChar(inner) && (inner == 'N' || inner == 'O');
        if (ok)
            Vxi_SetWallParameter(model, shape, type == 'N' ? 0 : type == 'D' ? 1 : 2, &f[0], &f[1], &f[2], &f[3], s,
                                 inner == 'O' ? 1 : 0);
        break;
    }
    case 7: {
        int32_t s = 0;
        std::vector<float> pts;
        std::vector<int32_t> flags;
        // The flat list of floats is passed on as OutlinePoint, which relies on that type being
        // just an x and y pair of floats. The count comes from flags, not from pts.
        ok = sw(s) && readOutline(pts, flags);
        if (ok)
            vx::SetPullParameterArrays(model, shape, s, int32_t(flags.size()),
                                       reinterpret_cast<const vx::OutlinePoint*>(pts.data()), flags.data());
        break;
    }
    case 6: {
        uint16_t div = 0;
        float a = 0, b = 0;
        int32_t smooth = 0, section = 0;
        std::vector<float> pts;
        std::vector<int32_t> flags;
        ok = us(div) && fl(a) && fl(b) && sw(smooth) && sw(section) && readOutline(pts, flags);
        if (ok)
            vx::SetRevolveParameterArrays(model, shape, div, a, b, smooth, section, int32_t(flags.size()),
                                          reinterpret_cast<const vx::OutlinePoint*>(pts.data()), flags.data());
        break;
    }
    case 8: {
        uint16_t unused = 0, n = 0;
        std::vector<vx::Vec3> route;
        std::vector<int32_t> smooth;
        ok = us(unused) && us(n);
        for (uint16_t i = 0; ok && i < n; ++i) {
            vx::Vec3 p{};
            int32_t s = 0;
            // The route's points are lengths and are scaled to the engine's unit, while the
            // outline read below is not.
            ok = readLength(p.x) && readLength(p.y) && readLength(p.z) && sw(s);
            route.push_back(p);
            smooth.push_back(s);
        }
        int32_t section = 0;
        std::vector<float> pts;
        std::vector<int32_t> flags;
        ok = ok && sw(section) && readOutline(pts, flags);
        if (ok) {
            Vxi_SetShapeOffset(model, shape, o, o + 3, o + 6);
            vx::SetSweepParameterArrays(model, shape, section, n, route.data(), smooth.data(), int32_t(flags.size()),
                                        reinterpret_cast<const vx::OutlinePoint*>(pts.data()), flags.data());
        }
        break;
    }
    case 0:
        ok = readPolygon(model, shape, textured);
        break;
    default:
        ok = false;
    }
    if (!ok) return -1;
    Vxi_SetShapeOffset(model, shape, o, o + 3, o + 6);
    // Named face textures are not applied to polygons, so the list is dropped before the call.
    if (kind == 0) m_faceTextures.clear();
    if (!applyFaceTextures(model, shape)) return -1;
    return 0;
}

// ---- exports ----------------------------------------------------------------------

namespace {

// Turns the result of load() into the engine's return value. A specific code left by a reader
// takes precedence over the general failure.
int32_t RunScript(Vxc_ScriptReader& r, int32_t parts, int32_t offset) {
    vx::g_lastErrorCode = 0;  // cleared, not reported
    if (r.load(parts, offset) == 0) return vx::ReturnOk();
    return vx::ReturnError(r.failureCode() != 0 ? r.failureCode() : kScriptFailed);
}

}  // namespace

VXEXPORT int32_t Vxi_LoadScript(int32_t parts, const char* name, int32_t offset) {
    Vxc_ScriptReader r(name);
    r.newChildPartsPerShap = 1;
    return RunScript(r, parts, offset);
}

VXEXPORT int32_t Vxi_LoadWizardScript(int32_t parts, const char* name, int32_t offset) {
    // The value -1 marks what the script did not give: THCK and GINT overwrite these only when
    // present.
    for (float& v : vx::EngineState.houseInfo) v = -1.0f;
    vx::EngineState.gridInterval = -1.0f;
    Vxc_ScriptReader r(name);
    return RunScript(r, parts, offset);
}

// Runs a full load into a temporary child parts and then undoes it, whether it succeeded or not,
// so only the result code is left. The code is kept outside the inner block so that it is reported
// after the guard has finished.
VXEXPORT int32_t Vxi_CheckWizardScript(const char* name, int32_t offset) {
    // A read that fails reports its fault where it happens, and only that.
    vx::OneReportScope oneReport;
    Vxc_ScriptReader r(name);
    int32_t code = kScriptFailed;
    {
        vx::SceneLoadGuard guard(vx::LoadReach::Script);
        const int32_t parts = Vxi_CreateChildParts(0);
        if (parts < 0) return parts;
        // Tells the guard about the new parts before anything is loaded into it.
        guard.treeRead(parts);
        for (float& v : vx::EngineState.houseInfo) v = -1.0f;
        vx::EngineState.gridInterval = -1.0f;
        vx::g_lastErrorCode = 0;
        if (r.load(parts, offset) == 0) code = 0;
        else if (r.failureCode() != 0) code = r.failureCode();
        guard.undo();
    }
    vx::ClearFpFlags();
    return code == 0 ? vx::ReturnOk() : vx::ReturnError(code);
}

// A null reader returns to the built-in hook, and the user pointer is then cleared too, so no
// stale one is kept.
VXEXPORT void Vxi_SetScriptPartsReader(VxScriptPartsReader reader, void* user) {
    g_callerPartsReader = reader;
    g_callerPartsReaderUser = reader ? user : nullptr;
}

// Applies a script to a model and shape that already exist: with createModelsAndShapes off,
// readPart and readShape use these two and create none of their own.
VXEXPORT int32_t Vxi_LoadPluginScript(int32_t parts, int32_t model, int32_t shape, const char* name,
                                      int32_t offset) {
    Vxc_ScriptReader r(name);
    r.createModelsAndShapes = 0;
    r.pluginModel = model;
    r.pluginShape = shape;
    return RunScript(r, parts, offset);
}

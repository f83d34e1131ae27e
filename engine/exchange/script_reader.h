// Vxc_ScriptReader - reads the script files (.qvs) that outside programs
// (house wizards, modelling plug-ins) write, in text or binary form, and
// builds the scene through the engine's exported routines.
#ifndef VX_FILES_SCRIPT_READER_H
#define VX_FILES_SCRIPT_READER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/file.h"

class Vxc_ScriptReader : public Vxc_File {
public:
    // Chunk levels of the resynchronisation.
    static constexpr int32_t kLevelTop = 10;
    static constexpr int32_t kLevelShap = 20;
    static constexpr int32_t kLevelShape = 30;

    explicit Vxc_ScriptReader(const char* path);
    ~Vxc_ScriptReader() override;

    // Set-up of the three entry points.
    int32_t newChildPartsPerShap = 0;
    int32_t createModelsAndShapes = 1;
    int32_t pluginModel = -1;
    int32_t pluginShape = -1;

    // Reads the script from byte `offset` into parts `parts` (-1: root).
    // 0, or a negative code (the last-error word keeps the first specific
    // code set on the way). Objects made before a failure stay.
    int32_t load(int32_t parts, int64_t offset);

    // ---- tokens (public for tests); false fails the chunk --------------------
    bool readTag(uint32_t& tag);
    bool readInt(int32_t& v);
    bool readShort(int16_t& v);
    bool readUShort(uint16_t& v);
    bool readFloatTok(float& v);
    bool readChar(char& c);
    bool readSmall(int32_t& v);
    bool readColorValue(float rgb[3]);
    bool readColorWord(uint32_t& word);
    bool readStringTok(std::string& s);
    bool readSwitch(int32_t& v);
    bool readLength(float& v);  // a length, converted to the current unit
    bool binary() const { return m_binary; }
    int32_t scriptVersion() const { return m_version; }
    // The specific code of the failure (-1402, -1403, -1405), else 0.
    int32_t failureCode() const { return m_code; }

    // Slides a window over the data until a tag known at `level` appears; it
    // becomes the pending tag and the level owning it is returned; -1 at the
    // end of the data or for EXIT at level 10.
    int32_t resyncTag(int32_t level, uint32_t window);
    // Reads the optional tag `tag`; true when present, else rewinds.
    bool peekTag(const char* tag);

private:
    bool skipBlank();
    bool readRaw(void* out, size_t n);
    float lengthFactor() const;

    bool readSensors();
    bool readLeads();
    bool readViews();
    // eye (L), direction, field of view, roll, distance (L).
    bool readViewValues(float eye[3], float dir[3], float& fov, float& roll, float& distance);
    bool readImages();
    bool readHouseValues();
    bool readGridInterval();
    bool readGridLines();
    bool readGridLists(std::vector<float> lists[3]);
    // Appends three read lists to the engine's script grid-line lists.
    bool appendGridLines(const std::vector<float> lists[3]);
    bool readLights();
    // SHAP: 0 ends normally; a level-10 tag found by the resynchronisation
    // is left pending; -1 fails.
    int32_t readShap(int32_t parts);
    bool readColors();
    // 0, the level of a tag handed up, or -1.
    int32_t readPart(int32_t parts);
    bool readOptionalPartsChunks(int32_t parts);
    bool readSensorIds(int32_t parts);
    bool readAction(int32_t model);
    bool readExternalParts(int32_t parts);
    void loadExternalParts();

    // A parts file queued by QVMF, loaded at EXIT.
    struct ExternalParts {
        int32_t parent;
        std::string fileName;
        std::string name;
        float offset[9];
    };
    std::vector<ExternalParts> m_externalParts;
    // Reads shape chunks; returns the level of a tag handed up (0 none), -1 on
    // failure.
    int32_t readShape(int32_t model, uint32_t tag);
    bool readShapeCommon(int32_t model, int32_t shape, float offset[9], bool& textured);
    // A texture specification as read: projection, axis, sizes, switch
    // bits, flip and rotation.
    struct TextureSpec {
        int32_t projection = 0, axis = 0, switches = 0, flip = 0;
        float a = 1.0f, b = 1.0f, rotation = 0.0f;
    };
    bool readTextureSpec(TextureSpec& spec);
    // A new texture on image id `image` set from `spec`; -1 (and true) when
    // the id names no image; false when the texture could not be made.
    bool makeTexture(int32_t image, const TextureSpec& spec, int32_t& texture);
    // A texture meant for the faces of one name (texture id -2).
    struct FaceTexture {
        std::string faceName;
        int32_t image;
        TextureSpec spec;
    };
    std::vector<FaceTexture> m_faceTextures;  // of the shape being read
    // Gives each listed face name's last face of the shape its texture.
    bool applyFaceTextures(int32_t model, int32_t shape);
    bool readBack();
    bool readOutline(std::vector<float>& points, std::vector<int32_t>& flags);
    bool readPolygon(int32_t model, int32_t shape, bool textured);

    std::string m_data;  // the script from the offset on
    size_t m_pos = 0;
    bool m_binary = false;
    int32_t m_version = 0;
    uint32_t m_pendingTag = 0;
    int32_t m_scriptUnit = 2;
    int32_t m_code = 0;
    int32_t m_loadParts = 0;
    std::string m_workFolder;
    // Ordering of the id maps; a type of our own keeps the map code inside
    // the library.
    struct IdLess {
        bool operator()(int32_t a, int32_t b) const { return a < b; }
    };
    using IdMap = std::map<int32_t, int32_t, IdLess>;
    IdMap m_colorIds;
    std::vector<std::string> m_imageNames;  // TXTR files by image id
    IdMap m_sensorOwner;
    IdMap m_sensorTarget;
    IdMap m_sensorCount;
};

namespace vx {

// Loads a parts file (stored name) from byte `offset` as a new child of
// `parent`; the new parts' index, or a negative code. Filled by the
// scene-file reader; a caller's reader (Vxi_SetScriptPartsReader) goes
// before it; while neither is set the queued parts files of a script are
// skipped.
using ScriptPartsFileLoader = int32_t (*)(int32_t parent, const char* fileName, int64_t offset);
extern ScriptPartsFileLoader g_scriptPartsFileLoader;

// A four-letter tag as the 32-bit word of its bytes in file order.
constexpr uint32_t ScriptTag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

}  // namespace vx

#endif

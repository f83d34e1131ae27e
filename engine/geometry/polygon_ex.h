// Vxc_PolygonEx - the plug-in polygon (shape kind 11): a polygon patch made
// by a modelling plug-in that remembers where it came from: the plug-in's
// number, a name, a text and the plug-in's parameter file, kept whole inside
// the shape and the scene file. The engine stores, copies, saves and hands
// back these items without reading them.
//
// Record (level 9): the patch's record, the kind, then - for every kind but
// -1 (none) - the name, the text and the data, each as a 32-bit length and
// its bytes (length 0: none), then three reserved words -1. The version-8
// form is the patch's alone. Records of older writers carry the items only
// for kinds above 0; a kind-0 record without items reads back as kind -1.
#ifndef VX_GEOMETRY_POLYGON_EX_H
#define VX_GEOMETRY_POLYGON_EX_H

#include <optional>
#include <string>

#include "geometry/polygon.h"

class Vxc_PolygonEx : public Vxc_Polygon {
public:
    static constexpr int32_t kTypeId = 11;

    Vxc_PolygonEx() = default;
    ~Vxc_PolygonEx() override;

    int32_t typeId() const override { return kTypeId; }
    // The patch and its own copies of the kind, name, text and data; null
    // after -16.
    Vxc_ShapeDef* clone() const override;
    int32_t saveFile(Vxc_File& f) override;
    int32_t loadFile(Vxc_File& f) override;

    // Replaces the four items: the name (null: "名称なし"), the text (null:
    // none) and the data, the whole file at `path` (null, a missing or an
    // unreadable file: none). 0, or -16 with no data.
    int32_t setObject(int32_t kind, const char* name, const char* text, const char* path);
    // Hands out the kind, the name and the text (null for none; the object
    // keeps them) and writes the data to `path` (created or emptied even
    // without data; null: nothing written). 0, or the file's error code
    // (-11 cannot open, -13 short write), the old file at `path` then left
    // whole.
    int32_t getObject(int32_t& kind, const char*& name, const char*& text, const char* path) const;
    // Writes the data to `path` through an all-or-nothing write; 0 or a code.
    int32_t writeData(const char* path) const;

    int32_t kind() const { return m_kind; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& text() const { return m_text; }
    const std::string& data() const { return m_data; }

private:
    int32_t m_kind = -1;
    std::optional<std::string> m_name;
    std::optional<std::string> m_text;
    std::string m_data;  // empty: none
};

#endif

/*
 * Stores a plug-in's number, name, text and file bytes beside a polygon patch and carries them
 * through copying, records and the exported calls. Geometry and the patch's own record are left to
 * Vxc_Polygon, which clone, saveFile and loadFile call before handling the items. The exports at
 * the end reach the object through LookupPlugin, which separates a bad model or shape (an error)
 * from a shape that simply has no plug-in polygon (success without effect).
 */
#include "geometry/polygon_ex.h"

#include <climits>
#include <cstdio>

#include "base/file.h"
#include "geometry/primitive_params.h"
#include "platform/cp932.h"
#include "platform/path.h"
#include "base/boundary.h"
#include "vxeng_api.h"

namespace {

// Bytes that follow the kind in a record without plug-in items: the three
// reserved words.
constexpr int64_t kReservedBytes = 12;

}  // namespace

Vxc_PolygonEx::~Vxc_PolygonEx() = default;

Vxc_ShapeDef* Vxc_PolygonEx::clone() const {
    auto* copy = new (std::nothrow) Vxc_PolygonEx();
    if (!copy) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return nullptr;
    }
    // The copy is filled in steps, and the patch and the three strings can each run out of memory.
    // Either failure deletes the half-filled copy, so a caller gets a complete object or null.
    copy->copyFrom(*this);
    copy->hasTransparentTexture = hasTransparentTexture;
    bool ok = copyPatchTo(*copy) == 0 && vx::TryAllocating([&] {
                  copy->m_name = m_name;
                  copy->m_text = m_text;
                  copy->m_data = m_data;
              });
    if (!ok) {
        delete copy;
        return nullptr;
    }
    copy->m_kind = m_kind;
    return copy;
}

// ---- the plug-in items ----------------------------------------------------------------------

int32_t Vxc_PolygonEx::setObject(int32_t kind, const char* name, const char* text, const char* path) {
    // The kind changes and the old data goes before anything that can fail. After -16 or an
    // unreadable file the object therefore has the new kind and no data, never the old file's
    // bytes under a new kind.
    m_kind = kind;
    m_data.clear();
    bool ok = vx::TryAllocating([&] {
        m_name = name ? std::string(name) : vx::Sjis("名称なし");
        m_text.reset();
        if (text) m_text = std::string(text);
        m_data.shrink_to_fit();
    });
    if (!ok) return vx::VXE_NOMEM;
    // No file, or one that cannot be read: the shape holds no data.
    if (!path || !vx::NativeFileExists(path)) return 0;
    Vxc_File in(path, "rb");
    if (!in.isOpen() || in.seek(0, SEEK_END) < 0) return 0;
    const int64_t size = in.tell();
    // The size must fit 32 bits because readBytes takes a 32-bit count, as does the length stored
    // in the record.
    if (size < 0 || size > INT32_MAX || in.seek(0, SEEK_SET) < 0) return 0;
    // The bytes are read into a local string and swapped in only after a full success, so a failed
    // read leaves m_data empty rather than partly filled.
    std::string bytes;
    if (!vx::TryAllocating([&] { bytes.resize(static_cast<std::size_t>(size)); })) return vx::VXE_NOMEM;
    if (in.readBytes(bytes.data(), static_cast<int32_t>(size)) < 0) return 0;
    m_data.swap(bytes);
    return 0;
}

int32_t Vxc_PolygonEx::writeData(const char* path) const {
    if (!path) return 0;
    Vxc_File out(path, "wb");
    if (!out.isOpen()) return vx::SetLastErrorCode(vx::VXE_CANNOT_OPEN);
    // The result of writeBytes is not looked at here; the caller learns the outcome from close().
    // With empty data the file is still opened and closed.
    if (!m_data.empty()) out.writeBytes(m_data.data(), static_cast<int32_t>(m_data.size()));
    return out.close();
}

int32_t Vxc_PolygonEx::getObject(int32_t& kind, const char*& name, const char*& text, const char* path) const {
    kind = m_kind;
    // Both pointers refer to the object's own strings, so they hold only until the next setObject
    // or loadFile, or until the object is destroyed.
    name = m_name ? m_name->c_str() : nullptr;
    text = m_text ? m_text->c_str() : nullptr;
    return writeData(path);
}

// ---- records -----------------------------------------------------------------------------------

int32_t Vxc_PolygonEx::saveFile(Vxc_File& f) {
    f.beginRecord(9);
    f.trace("Vxc_PolygonEx::saveFile1");
    Vxc_Polygon::saveFile(f);
    f.writeInt32(m_kind);
    // Every plug-in number keeps its items, 0 included.
    if (m_kind >= 0) {
        // A missing string and an empty one are both written with length 0, so a name set to ""
        // comes back from loadFile as no name.
        f.writeString(m_name ? std::string_view(*m_name) : std::string_view());
        f.writeString(m_text ? std::string_view(*m_text) : std::string_view());
        f.writeString(std::string_view(m_data));
    }
    for (int k = 0; k < 3; ++k) f.writeInt32(-1);
    f.trace("Vxc_PolygonEx::saveFile2");
    f.endRecord(9);
    return f.status();
}

// The items are gathered in locals and moved into the members only once every read has succeeded.
// The patch is loaded directly by the base class, so a later failure leaves the new patch with the
// old items.
int32_t Vxc_PolygonEx::loadFile(Vxc_File& f) {
    f.syncRecord(1);
    f.trace("Vxc_PolygonEx::loadFile1");
    int32_t rc = Vxc_Polygon::loadFile(f);
    int32_t kind = -1;
    std::optional<std::string> name, text;
    std::string data;
    // Version 8 records hold the patch alone.
    if (rc >= 0 && f.version() > 8) rc = f.readInt32(kind);
    // Kind 0 is ambiguous, so the bytes left decide. Without items only the three reserved words
    // remain, 12 bytes, and the test fails; with items, even three empty ones, their lengths add
    // 12 more, and 24 > 12 passes.
    if (rc >= 0 && (kind > 0 || (kind == 0 && f.recordRemaining() > kReservedBytes))) {
        std::string s;
        rc = f.readString(s, INT32_MAX);
        if (rc >= 0 && !s.empty()) name = std::move(s);
        if (rc >= 0) rc = f.readString(s, INT32_MAX);
        if (rc >= 0 && !s.empty()) text = std::move(s);
        if (rc >= 0) rc = f.readBlock(data, INT32_MAX);
    } else {
        kind = -1;
    }
    if (rc >= 0 && f.version() > 8) {
        int32_t reserved = 0;
        for (int k = 0; k < 3; ++k) f.readInt32(reserved);
    }
    f.trace("Vxc_PolygonEx::loadFile2");
    // Runs on failure too, before the error is returned, to pair with the syncRecord at the start.
    f.syncRecord(1);
    if (rc < 0) return rc;
    m_kind = kind;
    m_name = std::move(name);
    m_text = std::move(text);
    m_data.swap(data);
    return f.status();
}

// ---- exports ---------------------------------------------------------------------------------------

namespace {

// The plug-in polygon of the shape; null with *code 0 for a shape without
// one, or a negative code (reported) for a bad model or shape.
Vxc_PolygonEx* LookupPlugin(int32_t model, int32_t shape, int32_t* code) {
    int32_t c = 0;
    Vxc_ShapeDef* p = vx::LookupPrimitive(model, shape, &c);
    *code = 0;
    if (!p) {
        // Only these two lookup codes count as errors. Any other reason for a null primitive
        // leaves *code at 0, which the exports treat as a shape without a plug-in polygon.
        if (c == vx::VXE_BAD_INDEX || c == vx::VXE_BAD_POSITION) *code = vx::SetLastErrorCode(c);
        return nullptr;
    }
    // The type test is what makes the downcast valid; it compares for exactly kind 11, so a plain
    // polygon patch gives null.
    return p->typeId() == Vxc_PolygonEx::kTypeId ? static_cast<Vxc_PolygonEx*>(p) : nullptr;
}

}  // namespace

extern "C" {

VXEXPORT int32_t Vxi_SetPlugin(int32_t model, int32_t shape, int32_t kind, const char* name, const char* text,
                               const char* path) {
    int32_t code = 0;
    Vxc_PolygonEx* p = LookupPlugin(model, shape, &code);
    if (code < 0) return code;
    // A shape of another kind is left alone and the call still succeeds. No rebuild mark is set,
    // since the items play no part in the geometry.
    if (p) {
        if (int32_t rc = p->setObject(kind, name, text, path); rc < 0) return vx::ReturnError(rc);
    }
    return vx::ReturnOk();
}

VXEXPORT int32_t Vxi_GetPlugin(int32_t model, int32_t shape, int32_t* kind, char** name, char** text,
                               const char* path) {
    int32_t code = 0;
    const Vxc_PolygonEx* p = LookupPlugin(model, shape, &code);
    if (code < 0) return code;
    const char* n = nullptr;
    const char* t = nullptr;
    int32_t written = 0;
    if (p) {
        int32_t k = -1;
        // A failed file write is held back until the strings have been delivered, so the caller
        // still receives kind, name and text along with the error code.
        written = p->getObject(k, n, t, path);
        if (kind) *kind = k;
    }
    // Without a plug-in polygon both strings are handed out empty, while *kind keeps whatever the
    // caller had in it.
    if ((name && !vx::StrToCallerBstr(name, n ? n : "")) || (text && !vx::StrToCallerBstr(text, t ? t : "")))
        return vx::VXE_NOMEM;
    return written < 0 ? vx::ReturnError(written) : vx::ReturnOk();
}

VXEXPORT int32_t Vxi_GetPluginID(int32_t model, int32_t shape) {
    int32_t code = 0;
    const Vxc_PolygonEx* p = LookupPlugin(model, shape, &code);
    if (code < 0) return code;
    // The -1 goes out through ReturnOk as an ordinary result, and it covers both a shape of
    // another kind and a plug-in polygon whose kind is still -1.
    return vx::ReturnOk(p ? p->kind() : -1);
}

}  // extern "C"

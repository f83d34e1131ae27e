/*
 * Holds a model's shapes, attribute link, action, anchor and inline, and moves them to and from
 * scene files. The last four are reached through the g_modelSeams hooks, each tested for null
 * before use. Adding, deleting, copying or restoring shapes calls markChanged(), which marks the
 * bounds stale here and in the parts that use the model; getBoundVector() recomputes them when
 * next asked. A model shared by several parts is written in full once and by number after that.
 * Cut, hidden and backed-up shapes live in g_modelIndex, outside any one model.
 */
#include "scene/model.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/file.h"
#include "platform/cp932.h"
#include "base/state.h"
#include "base/boundary.h"
#include "scene/model_index.h"
#include "scene/none_record.h"
#include "geometry/offset.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "scene/shape_batches.h"

using vx::Vec3;

namespace vx {

// The attribute hooks in here are filled by CreateAttributeTable().
ModelSeams g_modelSeams;

}  // namespace vx

namespace {

const std::string& DefaultNamePrefix() {
    // Built on the first call, so the text is converted only once.
    static const std::string format = vx::Sjis("インスタンスグループ ");
    return format;
}

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------

Vxc_Model::Vxc_Model() { reset(-1); }

// Frees what the model owns itself; the attribute lives in its own table and is let go by reset().
Vxc_Model::~Vxc_Model() { freeOwned(); }

// The count drops to 0 together with the array, because shape() tests only the count before it
// indexes.
void Vxc_Model::freeShapes() {
    m_batches.reset();
    m_shapes.reset();
    m_shapeCount = 0;
    m_shapeCapacity = 0;
}

void Vxc_Model::freeOwned() {
    freeShapes();
    deleteAction();
    deleteAnchor();
    deleteInline();
}

// The constructor runs this too, so m_attribute and the owned pointers need their initial values
// before the constructor body: the release and delete steps test them.
void Vxc_Model::reset(int32_t ownIndex) {
    m_name[0] = 0;
    m_index = ownIndex;
    m_description.clear();
    m_hasDescription = false;
    releaseAttribute();
    freeOwned();
    m_contentFlags = 0;
}

void Vxc_Model::setName(const char* name) {
    if (name) {
        vx::StrCopyBounded(m_name, name, kNameSize - 1);
        return;
    }
    // The default name is built from m_index, so the index must be set before a null name is
    // passed.
    vx::StrCopyNumbered(m_name, DefaultNamePrefix(), m_index, kNameSize - 1);
}

void Vxc_Model::setDescription(const char* text) {
    // The flag keeps a null description apart from an empty one, since both store an empty string.
    m_hasDescription = text != nullptr;
    m_description = text ? text : "";
}

void Vxc_Model::releaseAttribute() {
    if (m_attribute >= 0 && vx::g_modelSeams.attributeRelease) vx::g_modelSeams.attributeRelease(m_attribute);
    m_attribute = -1;
}

// Copies the content of another model but keeps this model's own index. Shapes are built in a
// separate array first, so a failure there leaves the old shapes in place; the name, description,
// attribute and action have already been replaced by then.
int32_t Vxc_Model::copyFrom(const Vxc_Model& src) {
    if (&src == this) return 0;
    const vx::ModelSeams& h = vx::g_modelSeams;
    setName(src.m_name);
    try {
        m_description = src.m_description;
        m_hasDescription = src.m_hasDescription;
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    if (src.m_attribute >= 0 && h.attributeCopy) {
        // The copy is linked to this model's index, not the source's. If it fails the result is -1
        // and the model ends up without an attribute.
        int32_t a = h.attributeCopy(src.m_attribute, m_index);
        releaseAttribute();
        m_attribute = a;
    }
    deleteAction();
    if (src.m_action && h.actionClone) m_action = h.actionClone(src.m_action);

    std::unique_ptr<Vxc_Shape[]> shapes;
    if (src.m_shapeCount > 0) {
        shapes.reset(new (std::nothrow) Vxc_Shape[src.m_shapeCount]);
        if (!shapes) return vx::SetLastErrorCode(vx::VXE_NOMEM);
        for (int32_t i = 0; i < src.m_shapeCount; ++i)
            if (shapes[static_cast<std::size_t>(i)].copyFrom(src.m_shapes[static_cast<std::size_t>(i)]) != 0)
                return vx::VXE_NOMEM;
    }
    m_shapes = std::move(shapes);
    m_shapeCount = src.m_shapeCount;
    // No spare room is kept: after copying 5 shapes, the next add reallocates to 10.
    m_shapeCapacity = src.m_shapeCount;
    // markChanged() below makes the bounds stale anyway, but computeBounds() leaves them as they
    // are for a model without shapes, so an empty copy goes on giving the source's bounds.
    m_bounds[0] = src.m_bounds[0];
    m_bounds[1] = src.m_bounds[1];
    deleteAnchor();
    deleteInline();
    if (src.m_anchor && h.anchorClone) m_anchor = h.anchorClone(src.m_anchor);
    if (src.m_inline && h.inlineClone) m_inline = h.inlineClone(src.m_inline);
    markChanged();
    return 0;
}

// ---- shapes ----------------------------------------------------------------------

Vxc_Shape* Vxc_Model::shape(int32_t n) const {
    // Null for a bad index; the shape slot methods below rely on this as their range check.
    return n >= 0 && n < m_shapeCount ? &m_shapes[static_cast<std::size_t>(n)] : nullptr;
}

// Moves the shapes into a new array of the given capacity, which must not be below m_shapeCount.
// On failure the old array stays in use; report is false where the new size is only an
// optimisation. Pointers obtained from shape() are invalid after success.
bool Vxc_Model::reallocate(int32_t capacity, bool report) {
    std::unique_ptr<Vxc_Shape[]> a;
    if (capacity > 0) {
        a.reset(new (std::nothrow) Vxc_Shape[static_cast<std::size_t>(capacity)]);
        if (!a) {
            if (report) vx::SetLastErrorCode(vx::VXE_NOMEM);
            return false;
        }
    }
    // moveFrom() swaps contents, so the old array is left with the blank shapes and destroys
    // those.
    for (int32_t i = 0; i < m_shapeCount; ++i)
        a[static_cast<std::size_t>(i)].moveFrom(m_shapes[static_cast<std::size_t>(i)]);
    m_shapes = std::move(a);
    m_shapeCapacity = capacity;
    return true;
}

bool Vxc_Model::reserveOneMore() {
    if (m_shapeCount < m_shapeCapacity) return true;
    constexpr int32_t kFirstCapacity = 4;
    // Capacity runs 4, 8, 16 and so on up to kMaxShapes. Callers refuse a full model first, so
    // even the capped size has room for one more.
    int32_t capacity = std::min(std::max(kFirstCapacity, m_shapeCapacity * 2), kMaxShapes);
    return reallocate(capacity, true);
}

// Closes the gap at n, which must be a valid index, and keeps the order of the other shapes.
// Halving the room instead of fitting it leaves space for new shapes: capacity 32 with 8 shapes
// left becomes 16, so adding and deleting in turn does not reallocate each time.
void Vxc_Model::removeAt(int32_t n) {
    // Each move swaps what a shape owns with the next one, so the removed
    // shape's content travels to the last entry.
    for (int32_t i = n; i + 1 < m_shapeCount; ++i)
        m_shapes[static_cast<std::size_t>(i)].moveFrom(m_shapes[static_cast<std::size_t>(i + 1)]);
    // Lowered first, so that m_shapeCount is now the index of the last entry, which holds the
    // removed content.
    --m_shapeCount;
    {
        // The entry takes a fresh shape's fields; the fresh shape takes the
        // removed content and destroys it on leaving.
        Vxc_Shape fresh;
        m_shapes[static_cast<std::size_t>(m_shapeCount)].moveFrom(fresh);
    }
    // A model emptied to a quarter of its room gives half of it back (when
    // there is memory for the smaller array).
    if (m_shapeCapacity > 16 && m_shapeCount <= m_shapeCapacity / 4) reallocate(m_shapeCapacity / 2, false);
}

// Shared body of both addShape() forms; the name reaches createPrimitive() in the type it came in.
// Returns the new shape's index, or -1.
template <class Name>
int32_t Vxc_Model::addShapeNamed(int32_t kind, Name storedName) {
    markChanged();
    if (kind < 0 || kind >= vx::kShapeKindCount) {
        vx::SetLastErrorCode(vx::VXE_BAD_KIND);
        return -1;
    }
    // The count is 16-bit: a full model takes no more shapes.
    if (m_shapeCount >= kMaxShapes) {
        vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        return -1;
    }
    if (!reserveOneMore()) return -1;
    // Counted before it is created, so that removeAt(n) can take back a half-made shape as the
    // last entry.
    int32_t n = m_shapeCount++;
    if (m_shapes[static_cast<std::size_t>(n)].createPrimitive(kind, storedName) != 0) {
        removeAt(n);
        return -1;
    }
    return n;
}

int32_t Vxc_Model::addShape(int32_t kind, const char* storedName) { return addShapeNamed(kind, storedName); }

int32_t Vxc_Model::addShape(int32_t kind, std::string_view storedName) { return addShapeNamed(kind, storedName); }

// The source must not be one of this model's own shapes: reserveOneMore() may replace the array it
// lives in. The slot methods below pass separate clones.
int32_t Vxc_Model::appendCopy(const Vxc_Shape& source) {
    if (m_shapeCount >= kMaxShapes) {
        vx::SetLastErrorCode(vx::VXE_COUNT_LIMIT);
        return -1;
    }
    markChanged();
    if (!reserveOneMore()) return -1;
    int32_t n = m_shapeCount++;
    if (m_shapes[static_cast<std::size_t>(n)].copyFrom(source) != 0) {
        removeAt(n);
        return -1;
    }
    return n;
}

int32_t Vxc_Model::deleteShape(int32_t n) {
    // A bad index changes nothing and returns the count as it is.
    if (n < 0 || n >= m_shapeCount) return m_shapeCount;
    markChanged();
    removeAt(n);
    return m_shapeCount;
}

void Vxc_Model::markChanged() {
    m_boundsDirty = 1;
    // Parts cache bounds as well, so each user of this model is marked; a user index without a
    // live parts is skipped.
    for (int32_t i = 0, n = g_modelIndex.userCount(m_index); i < n; ++i)
        if (Vxc_Parts* p = vx::PartsAt(g_modelIndex.userAt(m_index, i))) p->markBoundsDirty();
}

Vec3 Vxc_Model::getBoundVector(int32_t selector, int32_t flag) {
    // The flag matters only when stale bounds are recomputed; otherwise the stored ones are
    // returned.
    if (m_boundsDirty) computeBounds(flag);
    return m_bounds[selector == 0 ? 0 : 1];
}

int32_t Vxc_Model::computeBounds(int32_t flag) {
    // Without shapes the old bounds stay and remain marked stale.
    if (m_shapeCount == 0) return 0;
    Vxc_Shape& s0 = m_shapes[0];
    // Starting from the first shape instead of zero keeps the origin out of the box: a single
    // shape from 5 to 7 gives 5 to 7, not 0 to 7.
    Vec3 lo = s0.getBoundVector(0, flag), hi = s0.getBoundVector(1, flag);
    for (int32_t i = 1; i < m_shapeCount; ++i) {
        Vxc_Shape& s = m_shapes[static_cast<std::size_t>(i)];
        vx::GrowBounds(lo, hi, s.getBoundVector(0, flag), s.getBoundVector(1, flag));
    }
    m_bounds[0] = lo;
    m_bounds[1] = hi;
    m_boundsDirty = 0;
    return m_shapeCount;
}

int32_t Vxc_Model::contentFlags(int32_t recompute) {
    // Any value but 1 returns the stored word, which is only as fresh as the last recompute.
    if (recompute != 1) return m_contentFlags;
    int32_t w = 0;
    if (m_attribute >= 0) w |= vx::kContentAttribute;
    if (m_attribute >= 0 && vx::g_modelSeams.attributeHasText && vx::g_modelSeams.attributeHasText(m_attribute))
        w |= vx::kContentAttributeText;
    if (m_action) w |= vx::kContentAction;
    if (m_inline) w |= vx::kContentInline;
    if (m_anchor) w |= vx::kContentAnchor;
    for (int32_t i = 0; i < m_shapeCount; ++i) w |= m_shapes[static_cast<std::size_t>(i)].contentFlags();
    m_contentFlags = w;
    return w;
}

// ---- drawing and picking ---------------------------------------------------------------

void Vxc_Model::draw(int32_t translucent) {
    // A single shape gains nothing from batching and is drawn directly.
    if (m_shapeCount > 1 && vx::ShapeBatches::apply(translucent)) {
        // Made at the first batched draw and kept for later ones.
        if (!m_batches) m_batches = std::make_unique<vx::ShapeBatches>();
        m_batches->draw(m_shapes.get(), m_shapeCount);
        return;
    }
    for (int32_t i = 0; i < m_shapeCount; ++i) m_shapes[static_cast<std::size_t>(i)].draw(translucent);
}

void Vxc_Model::drawShapeHandles() {
    // The selection is a bare index in EngineState, so it is checked against this model's shape
    // count.
    if (!shape(vx::EngineState.selectedShape)) return;
    if (vx::g_partsSeams.drawSelectionHandles) vx::g_partsSeams.drawSelectionHandles();
}

// Tests the ray against each shape that qualifies and reports the nearest hit. The output
// arguments are written only on a hit, so they need no starting value. An excludedShape outside
// the range, such as -1, excludes nothing.
int32_t Vxc_Model::pick(const Vec3& origin, const Vec3& direction, int32_t group, int32_t parts,
                        int32_t excludedShape, int32_t& shapeOut, int32_t& face, int32_t& part, int32_t& corner,
                        float& distance) {
    // Filtering applies only when group holds no bits besides inline and anchor. With group 0, or
    // with any other bit set, every shape but the excluded one is tested.
    const bool filter = group != 0 && (group & ~(vx::kContentInline | vx::kContentAnchor)) == 0;
    bool hit = false;
    for (int32_t i = 0; i < m_shapeCount; ++i) {
        Vxc_Shape& s = m_shapes[static_cast<std::size_t>(i)];
        if (filter && (s.contentFlags() & group) == 0) continue;
        if (i == excludedShape) continue;
        int32_t f = 0, p = 0, c = 0;
        float d = 0.0f;
        if (!s.pick(origin, direction, parts, m_index, i, f, p, c, d)) continue;
        // The strict comparison keeps the lower shape index when two distances are equal.
        if (!hit || d < distance) {
            hit = true;
            shapeOut = i;
            face = f;
            part = p;
            corner = c;
            distance = d;
        }
    }
    return hit ? 1 : 0;
}

void Vxc_Model::collectLines(std::vector<Vec3>& points, const vx::Matrix4& world) const {
    for (int32_t i = 0; i < m_shapeCount; ++i) m_shapes[static_cast<std::size_t>(i)].collectLines(points, world);
}

// ---- action, anchor, inline --------------------------------------------------------------

int32_t Vxc_Model::evaluateAction(double startTime, int32_t state, Vxc_Offset& offset) {
    // A 0 stands both for a missing action or hook and for an evaluation that returned 0; in
    // neither case is the offset applied.
    if (!m_action || !vx::g_modelSeams.actionEvaluate) return 0;
    int32_t s = vx::g_modelSeams.actionEvaluate(m_action, startTime, state, offset);
    if (s != 0) offset.applyGL();
    return s;
}

void Vxc_Model::playEventSound(int32_t event) {
    if (m_action && vx::g_modelSeams.actionPlaySound) vx::g_modelSeams.actionPlaySound(m_action, event);
}

Vxc_Action* Vxc_Model::newAction() {
    // The old action goes first, so a model owns at most one. Without a create hook the result is
    // null.
    deleteAction();
    if (vx::g_modelSeams.actionCreate) m_action = vx::g_modelSeams.actionCreate();
    return m_action;
}

void Vxc_Model::deleteAction() {
    if (m_action && vx::g_modelSeams.actionDestroy) vx::g_modelSeams.actionDestroy(m_action);
    // Clearing the pointer makes a repeated call do nothing, which lets freeOwned() follow an
    // earlier delete.
    m_action = nullptr;
}

Vxc_Anchor* Vxc_Model::newAnchor() {
    // Anchors and inlines follow the same replace-then-create order as actions.
    deleteAnchor();
    if (vx::g_modelSeams.anchorCreate) m_anchor = vx::g_modelSeams.anchorCreate();
    return m_anchor;
}

void Vxc_Model::deleteAnchor() {
    if (m_anchor && vx::g_modelSeams.anchorDestroy) vx::g_modelSeams.anchorDestroy(m_anchor);
    m_anchor = nullptr;
}

Vxc_Inline* Vxc_Model::newInline() {
    deleteInline();
    if (vx::g_modelSeams.inlineCreate) m_inline = vx::g_modelSeams.inlineCreate();
    return m_inline;
}

void Vxc_Model::deleteInline() {
    if (m_inline && vx::g_modelSeams.inlineDestroy) vx::g_modelSeams.inlineDestroy(m_inline);
    m_inline = nullptr;
}

// ---- the shape slots ------------------------------------------------------------------------

void Vxc_Model::copyShapeToBuffer(int32_t n) {
    Vxc_Shape* s = shape(n);
    if (!s) return;
    // The old content is freed before cloning, so the two copies never take up memory together.
    g_modelIndex.shapeBuffer.reset();
    g_modelIndex.shapeBuffer.reset(s->clone());
}

int32_t Vxc_Model::cutShapeToBuffer(int32_t n) {
    // A bad index passes through both calls without changing the buffer or the model.
    copyShapeToBuffer(n);
    return deleteShape(n);
}

int32_t Vxc_Model::pasteShape() {
    if (!g_modelIndex.shapeBuffer) return -1;
    // The buffer stays filled, so one cut or copied shape can be pasted repeatedly, also into
    // other models.
    return appendCopy(*g_modelIndex.shapeBuffer);
}

// Hiding takes the shape out of the model and keeps a clone in a single slot; hiding another shape
// replaces it. Returns the count left.
int32_t Vxc_Model::hideShape(int32_t n) {
    Vxc_Shape* s = shape(n);
    if (!s) return m_shapeCount;
    g_modelIndex.hiddenShape.reset();
    g_modelIndex.hiddenShape.reset(s->clone());
    return deleteShape(n);
}

// Mode 1 puts the hidden shape back at the end, not at its old place: shape 1 of 4 returns as
// index 3. Other modes drop the hidden shape. The result is the index of the last shape, or -1 for
// an empty model.
int32_t Vxc_Model::showShape(int32_t mode) {
    if (mode == 1) {
        if (g_modelIndex.hiddenShape) appendCopy(*g_modelIndex.hiddenShape);
    } else {
        g_modelIndex.hiddenShape.reset();
    }
    return m_shapeCount - 1;
}

void Vxc_Model::backupShape(int32_t n) {
    Vxc_Shape* s = shape(n);
    if (!s) return;
    g_modelIndex.backedUpShape.reset();
    // The index is kept with the clone because restoreShape() writes back in place instead of
    // appending.
    g_modelIndex.backedUpShapeIndex = n;
    g_modelIndex.backedUpShape.reset(s->clone());
}

// Only the index is remembered, not the model, so this must be called on the model that was backed
// up. Mode 1 copies the shape back and other modes just discard it; either way the slot is
// emptied, so a backup serves once.
int32_t Vxc_Model::restoreShape(int32_t mode) {
    if (!g_modelIndex.backedUpShape) return m_shapeCount;
    if (mode == 1) {
        if (Vxc_Shape* s = shape(g_modelIndex.backedUpShapeIndex)) {
            s->copyFrom(*g_modelIndex.backedUpShape);
            markChanged();
        }
    }
    g_modelIndex.backedUpShape.reset();
    g_modelIndex.backedUpShapeIndex = -1;
    return m_shapeCount;
}

int32_t Vxc_Model::hasShapeInBuffer() { return g_modelIndex.shapeBuffer ? 1 : 0; }

// ---- scene file ----------------------------------------------------------------------------------

struct Vxc_Model::FileIo {
    // Writes the model's save number, followed by its content the first time the number comes up.
    // The v8 form leaves out the traces and the outer record marks.
    static int32_t save(Vxc_Model& m, Vxc_File& f, bool v8) {
        const vx::ModelSeams& h = vx::g_modelSeams;
        if (!v8) {
            f.trace("Vxc_Model::saveFile1");
            f.beginRecord(9);
        }
        const int32_t number = g_modelIndex.saveNumber(m.m_index);
        f.writeInt32(number);
        // The counter tells whether this number was already written, which works only if models
        // are first met in number order. With the counter at -1, number 0 is written in full and
        // the counter becomes 0; the next parts using that model finds 0 < 0 false and writes the
        // number alone.
        if (g_modelIndex.saveCounter < number) {
            f.writeString(m.m_name);
            f.writeString(m.m_hasDescription ? std::string_view(m.m_description) : std::string_view());
            // An absent item still gets a none record, because the loader reads the items in a
            // fixed order.
            if (m.m_attribute >= 0 && h.attributeSave)
                h.attributeSave(m.m_attribute, f, v8 ? 1 : 0);
            else
                vx::WriteNoneRecord(f, "Vxc_Model::saveFile1_special", "Vxc_Model::saveFile2_special", v8);
            f.writeUInt16(m.m_shapeCount);
            for (int32_t i = 0; i < m.m_shapeCount; ++i) {
                Vxc_Shape& s = m.m_shapes[static_cast<std::size_t>(i)];
                // Looks two shapes ahead: while shape 0 is written, shape 2 is prepared. The test
                // stops this for the last two.
                if (i + 2 < m.m_shapeCount) m.m_shapes[static_cast<std::size_t>(i) + 2].prefetchForWrite();
                if (v8)
                    s.saveFileV8(f);
                else
                    s.saveFile(f);
            }
            if (m.m_action && h.actionSave)
                h.actionSave(m.m_action, f, v8 ? 1 : 0);
            else
                vx::WriteNoneRecord(f, "Vxc_Model::saveFile1_special2", "Vxc_Model::saveFile2_special2", v8);
            if (m.m_anchor && h.anchorSave)
                h.anchorSave(m.m_anchor, f, v8 ? 1 : 0);
            else
                vx::WriteNoneRecord(f, "Vxc_Model::saveFile1_special3", "Vxc_Model::saveFile2_special3", v8);
            if (m.m_inline && h.inlineSave)
                h.inlineSave(m.m_inline, f, v8 ? 1 : 0);
            else
                vx::WriteNoneRecord(f, "Vxc_Model::saveFile1_special4", "Vxc_Model::saveFile2_special4", v8);
            const int32_t reserved[3] = {-1, -1, -1};
            f.writeInt32s(reserved, 3);
            // Raised only after the whole content is out, to match the number just written.
            ++g_modelIndex.saveCounter;
        }
        if (!v8) {
            f.endRecord(9);
            f.trace("Vxc_Model::saveFile2");
        }
        return f.status();
    }

    // Reads the content of a model first met in this file into model `index`.
    static int32_t readContent(Vxc_Model& m, Vxc_File& f) {
        const vx::ModelSeams& h = vx::g_modelSeams;
        std::string text;
        if (f.readString(text, 65535) != 0) return vx::VXE_DAMAGED;
        // The file may hold a name of up to 65535 bytes; setName() cuts it to the model's own
        // limit.
        m.setName(text.c_str());
        int32_t len = 0;
        if (f.readCount(len, 1) != 0) return vx::VXE_DAMAGED;
        if (len > 0) {
            // Read by length as raw bytes, so a zero byte inside a description survives, whereas
            // the name ends at its first one.
            std::string d(static_cast<std::size_t>(len), '\0');
            if (f.readBytes(d.data(), len) != 0) return vx::VXE_DAMAGED;
            m.m_description = std::move(d);
            m.m_hasDescription = true;
        }
        int32_t rc = 0;
        int32_t attribute = -1;
        rc = h.attributeLoad ? h.attributeLoad(f, m.m_index, attribute) : vx::ReadNoneRecord(f);
        if (rc < 0) return rc;
        // Linked only once loading has succeeded; until then the model keeps no attribute index
        // from the file.
        m.m_attribute = attribute;
        uint16_t count = 0;
        if (f.readUInt16(count) != 0) return vx::VXE_DAMAGED;
        // Room for all of them at once, when the file can hold that many
        // shape records (a damaged count costs no huge array); without
        // memory for it the shapes take room one by one as usual.
        constexpr int64_t kLeastShapeRecordBytes = 64;
        const int32_t room = std::min(m.m_shapeCount + count, kMaxShapes);
        // For example, a count of 1000 is believed here only if at least 64000 bytes remain.
        if (count > 0 && count * kLeastShapeRecordBytes <= f.fileRemaining() && room > m.m_shapeCapacity)
            m.reallocate(room, false);
        for (int32_t i = 0; i < count; ++i) {
            // The model is passed by index, so it must already stand in g_modelIndex when its
            // content is read.
            rc = Vxc_Shape::loadFile(f, m.m_index);
            if (rc < 0) return vx::VXE_DAMAGED;
        }
        rc = h.actionLoad ? h.actionLoad(f, m.m_action) : vx::ReadNoneRecord(f);
        if (rc < 0) return rc;
        rc = h.anchorLoad ? h.anchorLoad(f, m.m_anchor) : vx::ReadNoneRecord(f);
        if (rc < 0) return rc;
        rc = h.inlineLoad ? h.inlineLoad(f, m.m_inline) : vx::ReadNoneRecord(f);
        if (rc < 0) return rc;
        int32_t reserved[3];
        if (f.readInt32s(reserved, 3) != 0) return vx::VXE_DAMAGED;
        return 0;
    }

    // Reads a model reference for the given parts and returns the model's index, -1 when the file
    // names no model, or an error code. Content follows only the first appearance of a number;
    // later ones just add a user to the model already loaded.
    static int32_t load(Vxc_File& f, int32_t parts) {
        f.trace("Vxc_Model::loadFile1");
        f.syncRecord(1);
        int32_t number = -1;
        if (f.readInt32(number) != 0) {
            f.syncRecord(1);
            return vx::SetLastErrorCode(vx::VXE_DAMAGED);
        }
        if (number == -1) {
            f.syncRecord(1);
            f.trace("Vxc_Model::loadFile2");
            return -1;
        }
        // The number comes from the file and serves as a table index below, so its range is
        // checked first.
        if (number < 0 || number >= Vxc_ModelIndex::kMaxSize) {
            f.syncRecord(1);
            return vx::SetLastErrorCode(vx::VXE_DAMAGED);
        }
        int32_t index = g_modelIndex.findNumber(number);
        bool made = false;
        if (index < 0) {
            index = g_modelIndex.newModel();
            if (index < 0) return vx::VXE_NOMEM;
            made = true;
            // Later references to the same number find the model through this entry.
            g_modelIndex.setSaveNumber(number, index);
            int32_t rc = readContent(*g_modelIndex.at(index), f);
            // Catches a stream error that readContent() did not return itself.
            if (rc == 0 && f.status() != 0) rc = f.status();
            if (rc != 0) {
                // Nothing of a damaged model stays behind.
                if (g_modelIndex.saveNumber(number) == index) g_modelIndex.setSaveNumber(number, -1);
                g_modelIndex.deleteModel(index);
                f.syncRecord(1);
                return vx::SetLastErrorCode(rc == vx::VXE_NOMEM ? rc : vx::VXE_DAMAGED);
            }
            ++g_modelIndex.saveCounter;
        }
        f.syncRecord(1);
        f.trace("Vxc_Model::loadFile2");
        if (g_modelIndex.addUser(index, parts) != 0) {
            // Only a model made by this call is deleted; one found by number belongs to other
            // parts too.
            if (made) g_modelIndex.deleteModel(index);
            return vx::VXE_NOMEM;
        }
        // Set after addUser() succeeded, so the parts and the model's user list agree.
        if (Vxc_Parts* p = vx::PartsAt(parts)) p->setModelIndex(index);
        return index;
    }
};

int32_t Vxc_Model::saveFile(Vxc_File& f) { return FileIo::save(*this, f, false); }

int32_t Vxc_Model::saveFileV8(Vxc_File& f) { return FileIo::save(*this, f, true); }

int32_t Vxc_Model::loadFile(Vxc_File& f, int32_t parts) { return FileIo::load(f, parts); }

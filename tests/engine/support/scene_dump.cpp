/*
 * Turns the live scene into text by walking the engine's global tables and appending to one
 * string. DumpScene first puts the subtree in depth-first order and numbers its parts, then prints
 * them in that order; a parts prints its model, the model its shapes, and a shape its colour,
 * textures and faces. Models are numbered only as they are first printed. Lights, views, settings
 * and the raw tables follow the parts and are not narrowed to the subtree asked for.
 */
#include "scene_dump.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/search_path.h"
#include "geometry/face_base.h"
#include "geometry/shape_def.h"
#include "render/bitmap.h"
#include "render/color_index.h"
#include "render/image_index.h"
#include "render/light_index.h"
#include "base/state.h"
#include "render/texture_index.h"
#include "render/view_index.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"

using namespace vx;

namespace {

// Text sink whose float and double overloads share one format. A null C string prints as (null),
// since appending it would be undefined.
class Out {
public:
    Out& operator<<(const std::string& s) {
        text += s;
        return *this;
    }
    Out& operator<<(const char* s) {
        text += s ? s : "(null)";
        return *this;
    }
    Out& operator<<(int32_t v) {
        text += std::to_string(v);
        return *this;
    }
    Out& operator<<(uint32_t v) {
        text += std::to_string(v);
        return *this;
    }
    Out& operator<<(float v) { return num(v); }
    Out& operator<<(double v) { return num(v); }
    Out& operator<<(const Vec3& v) { return *this << "(" << v.x << " " << v.y << " " << v.z << ")"; }
    std::string text;

private:
    // Floats arrive widened to double, which loses nothing: 0.1f prints as 0.100000001 and 2.0f as
    // 2.
    Out& num(double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.9g", v);
        text += b;
        return *this;
    }
};

struct Dumper {
    Out out;
    SceneDumpOptions options;
    // Engine index to position in the depth-first order. DumpScene fills it before printing
    // starts, so that a route or sensor can name a parts listed further down.
    std::map<int32_t, int32_t> partsOrdinal;
    // Engine index to ordinal for the models printed so far; a hit in parts() means the model was
    // already written out.
    std::map<int32_t, int32_t> modelOrdinal;

    // The third parts in the order is P2, a negative index is none, and an index the walk did not
    // reach is outside, as for a route leading out of the dumped subtree.
    std::string partsName(int32_t index) const {
        auto it = partsOrdinal.find(index);
        return it == partsOrdinal.end() ? (index < 0 ? std::string("none") : std::string("outside"))
                                        : "P" + std::to_string(it->second);
    }

    // Preorder walk with its own stack. Children are pushed last to first so that the first is
    // popped next: a root with children A and B pushes B, then A, and lists A with all below it
    // before B. Indices without a parts are dropped here, which is why parts() can dereference
    // without a check.
    static std::vector<int32_t> depthFirst(int32_t top) {
        std::vector<int32_t> order, stack{top};
        while (!stack.empty()) {
            int32_t i = stack.back();
            stack.pop_back();
            const Vxc_Parts* p = PartsAt(i);
            if (!p) continue;
            order.push_back(i);
            stack.insert(stack.end(), p->children().rbegin(), p->children().rend());
        }
        return order;
    }

    // Continues the caller's line, so it writes no newline. A missing colour is still marked, so a
    // shape that lost its colour lists differently.
    void colour(int32_t slot) {
        const Vxc_Color* c = g_colorIndex.color(slot);
        if (!c) {
            out << " colour=none";
            return;
        }
        const ColorValues& v = c->values;
        out << " colour=\"" << c->name << "\"";
        for (int i = 0; i < 3; ++i) out << " " << v.ambient[i];
        for (int i = 0; i < 3; ++i) out << " " << v.diffuse[i];
        for (int i = 0; i < 3; ++i) out << " " << v.specular[i];
        for (int i = 0; i < 3; ++i) out << " " << v.emissive[i];
        out << " " << v.opacity << " " << v.refraction << " " << v.reflectance << " " << v.shininess << " "
            << v.kind;
    }

    // Writes a line of its own, or nothing when the slot holds no texture; shape() relies on this
    // and passes its slots unchecked.
    void texture(const char* what, int32_t slot) {
        const Vxc_Texture* t = Vxc_TextureIndex::texture(slot);
        if (!t) return;
        out << "      " << what << " texture";
        const Vxc_Image* image = g_imageIndex.image(t->image);
        if (image && image->fileName())
            out << " image=" << std::string(PathBaseName(image->fileName())) << (image->image() ? " loaded" : " unloaded");
        else
            out << " image=none";
        out << " projection=" << t->projection << " axis=" << t->axis << " scale=" << t->scaleX << "," << t->scaleY
            << " shading=" << t->shading << " black=" << t->blackTransparent << " decal=" << t->decal
            << " flip=" << t->flip << " rotation=" << t->rotation << "\n";
    }

    void shape(const Vxc_Shape& s) {
        const Vxc_ShapeDef* prim = s.primitive();
        out << "    shape \"" << s.name() << "\" kind=" << s.kind();
        if (prim)
            out << " position=" << prim->transform.position << " rotation=" << prim->transform.rotation
                << " size=" << prim->transform.size << " unitScale=" << prim->unitScale;
        colour(s.colour);
        out << " handles=" << s.handleControl << " box=" << s.textureBox[0] << s.textureBox[1]
            << " faces=" << s.faceCount() << "\n";
        texture("shape", s.texture);
        for (int32_t i = 0; i < s.faceCount(); ++i) {
            const Vxc_FaceBase* f = s.face(i);
            if (!f) continue;
            texture(("face " + std::to_string(i)).c_str(), f->texture());
            // The option holds back only the vertex data; the face's texture is already listed by
            // now.
            if (!options.faces) continue;
            out << "      face " << i << " \"" << f->name() << "\" vertices=" << f->vertexCount() << ":";
            for (int32_t k = 0; k < f->vertexCount(); ++k) {
                out << " " << f->vertex(k) << f->normal(k);
                // A face without its own array still lists coordinates when it or its shape has a
                // texture slot; with neither they are left out.
                if (f->texCoordArray() || f->texture() >= 0 || s.texture >= 0) out << f->texCoord(k);
            }
            out << "\n";
        }
    }

    // The caller must have checked that the model exists and entered it in modelOrdinal: m is used
    // without a test, and the lookup would insert a 0 for an unknown index.
    void model(int32_t index) {
        Vxc_Model* m = ModelAt(index);
        out << "  model M" << modelOrdinal[index] << " \"" << m->name() << "\"";
        if (m->hasDescription()) out << " description=\"" << m->description() << "\"";
        out << " attribute=" << m->attributeIndex() << " action=" << (m->action() ? 1 : 0)
            << " anchor=" << (m->anchor() ? 1 : 0) << " inline=" << (m->inlineNode() ? 1 : 0)
            << " shapes=" << m->shapeCount() << "\n";
        for (int32_t i = 0; i < m->shapeCount(); ++i) shape(*m->shape(i));
    }

    void parts(int32_t index) {
        Vxc_Parts& p = *PartsAt(index);
        const Vxc_Offset& o = p.offset();
        out << partsName(index) << " \"" << p.name() << "\" text=\"" << p.text() << "\" display=" << p.display()
            << " position=" << o.position << " rotation=" << o.rotation << " size=" << o.size
            << " handles=" << p.handleControl() << " layer=" << p.layer() << " children=" << p.childCount()
            << " routes=[";
        for (int32_t i = 0; i < p.routeCount(); ++i) out << (i ? " " : "") << partsName(p.getRouteTarget(i));
        out << "]";
        // -1 means there is no wizard. Of its data only the size is listed, not the bytes.
        if (p.wizardId() != -1) {
            int32_t id = 0;
            std::string name, text;
            p.getWizard(id, name, text, nullptr);
            out << " wizard=" << id << " \"" << name << "\" \"" << text << "\" data="
                << static_cast<int32_t>(p.wizardData().size());
        }
        out << "\n";
        for (int32_t i = 0; i < p.sensorCount(); ++i) {
            // Sensors are read only while this hook is set; without it none are listed, whatever
            // the count says.
            if (!g_partsSeams.sensorGet) break;
            std::string name;
            Vec3 centre, size;
            int32_t kind = 0, target = -1;
            p.getSensor(i, name, centre, size, kind, target);
            out << "  sensor \"" << name << "\" " << centre << size << " kind=" << kind << " target=" << partsName(target)
                << "\n";
        }
        int32_t m = p.modelIndex();
        if (!ModelAt(m)) return;
        auto it = modelOrdinal.find(m);
        // Several parts can show one model. The first prints it in full and later ones only refer
        // to its ordinal, so one shared model lists differently from two equal copies.
        if (it != modelOrdinal.end()) {
            out << "  model M" << it->second << " again\n";
            return;
        }
        modelOrdinal[m] = static_cast<int32_t>(modelOrdinal.size());
        model(m);
    }

    void view(const char* what, const Vxc_View& v) {
        out << what << " \"" << v.name << "\" eye=" << v.eye << " direction=" << v.direction << " fov=" << v.fieldOfView
            << " roll=" << v.roll << " distance=" << v.distance << " time=" << v.segmentTime << "\n";
    }

    // Row 1 gives the registered views, row 0 the current ones, and rows from 2 on the walk paths:
    // with 3 lead slots, rows 2, 3 and 4 are tried. Empty columns are skipped without a mark, so
    // gaps do not show but the order does.
    void views() {
        for (int32_t c = 0; c < g_viewIndex.capacity(1); ++c)
            if (const Vxc_View* v = g_viewIndex.view(1, c)) view("registered", *v);
        for (int32_t c = 0; c < g_viewIndex.capacity(0); ++c)
            if (const Vxc_View* v = g_viewIndex.view(0, c)) view("current", *v);
        for (int32_t row = 2; row < 2 + g_viewIndex.leadSlots(); ++row) {
            if (!g_viewIndex.isLead(row)) continue;
            out << "walk path keys=" << g_viewIndex.keyCount(row) << "\n";
            for (int32_t c = 0; c < g_viewIndex.capacity(row); ++c)
                if (const Vxc_View* v = g_viewIndex.view(row, c)) view("  key", *v);
            for (int32_t c = 0; c < g_viewIndex.pathActionCount(row); ++c) {
                const Vxc_ViewIndex::PathAction* a = g_viewIndex.pathAction(row, c);
                if (a && a->parts != -1) out << "  action " << partsName(a->parts) << " time=" << a->time << "\n";
            }
        }
    }

    // Lights come in slot order without the slot number: a gap leaves no trace, while two
    // different lights in swapped slots list differently.
    void lights() {
        for (int32_t s = 0; s < g_lightIndex.capacity(); ++s) {
            const Vxc_Light* l = g_lightIndex.light(s);
            if (!l) continue;
            out << "light \"" << l->name << "\" colour=" << l->colour << " ambient=" << l->ambient
                << " attenuation=" << l->attenuation << " location=" << l->location << " direction=" << l->direction
                << " exponent=" << l->exponent << " cutOff=" << l->cutOff << " on=" << l->on << " kind=" << l->kind
                << "\n";
        }
    }

    // Prints slot numbers and each texture's raw image index, so an entry moved to another slot
    // shows up. It also reaches entries that no dumped shape uses.
    void tables() {
        for (int32_t i = 0; i < g_colorIndex.capacity(); ++i) {
            if (!g_colorIndex.color(i)) continue;
            out << "colour slot " << i;
            colour(i);
            out << "\n";
        }
        for (int32_t i = 0; i < Vxc_TextureIndex::slotCount(); ++i) {
            const Vxc_Texture* t = Vxc_TextureIndex::texture(i);
            if (!t) continue;
            out << "texture slot " << i << " image=" << t->image << " projection=" << t->projection
                << " axis=" << t->axis << " scale=" << t->scaleX << "," << t->scaleY << " shading=" << t->shading
                << " black=" << t->blackTransparent << " decal=" << t->decal << " flip=" << t->flip
                << " rotation=" << t->rotation << "\n";
        }
        for (int32_t i = 0; i < g_imageIndex.capacity(); ++i) {
            const Vxc_Image* image = g_imageIndex.image(i);
            if (!image) continue;
            out << "image slot " << i << " "
                << (image->fileName() ? std::string(PathBaseName(image->fileName())) : std::string("(none)"))
                << " references=" << image->count() << (image->image() ? " loaded" : " unloaded") << "\n";
        }
    }

    // The back picture is given by base name, so the folder it came from makes no difference.
    void settings() {
        const EngineStateBlock& s = EngineState;
        out << "unit=" << s.unit << " shading=" << s.shadingMode << " texture=" << s.textureMode
            << " baseExtent=" << s.baseExtent << " orthoScale=" << s.orthoScale << " clipping=" << s.clippingMode
            << " eye=" << s.eyeHeight << " collision=" << s.collision << " gravity=" << s.gravity
            << " back=" << s.backImageOn << " backColour=" << s.perspBackColour << " zoom=" << s.zoomX << ","
            << s.zoomY << " grid=" << s.gridInterval << "/" << s.gridMode << " angle=" << s.angleSnap
            << " fog=" << s.fogMode << "," << s.fogDensity << "," << s.fogParamA << "," << s.fogParamB
            << " baseSize=" << s.baseSize << "/" << s.baseSizeMode << " fixed=" << s.fixedNear << ","
            << s.fixedFar << " picture=" << std::string(PathBaseName(g_backImage.fileName())) << "\n";
    }
};

}  // namespace

// If top names no parts, the order is empty and only the sections chosen by the options are
// written.
std::string DumpScene(int32_t top, SceneDumpOptions options) {
    Dumper d;
    d.options = options;
    std::vector<int32_t> order = Dumper::depthFirst(top);
    for (std::size_t i = 0; i < order.size(); ++i) d.partsOrdinal[order[i]] = static_cast<int32_t>(i);
    for (int32_t p : order) d.parts(p);
    if (options.whole) {
        d.lights();
        d.views();
        d.settings();
    }
    if (options.tables) d.tables();
    return d.out.text;
}

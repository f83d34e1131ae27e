// The VRML nodes of the scene classes: parts (three passes over a subtree),
// models, shapes with their anchors and inlines, primitives and part
// actions. The writer and its shared helpers are files/vrml_file.h.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "exchange/vrml_file.h"
#include "geometry/face_base.h"
#include "geometry/same_point.h"
#include "geometry/shape_def.h"
#include "geometry/cylinder.h"
#include "geometry/texture_projection.h"
#include "platform/path.h"
#include "render/color.h"
#include "render/color_index.h"
#include "render/image.h"
#include "render/image_index.h"
#include "render/light_index.h"
#include "render/texture.h"
#include "render/texture_index.h"
#include "scene/action.h"
#include "scene/anchor.h"
#include "scene/inline.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"

using namespace vx;

namespace {

// ---- anchors and inlines -----------------------------------------------------------

// Opens the Anchor around an object's nodes: true when one was opened.
bool WriteAnchorBegin(Vxc_VrmlFile& f, const Vxc_Anchor* anchor) {
    // Nothing is written unless the option is on and the anchor counts. The caller keeps the
    // result and calls WriteAnchorEnd only for true, since that writes its two closing brackets
    // without any check.
    if (!anchor || !(VrmlOptionWord & kVrmlAnchors) || !anchor->counts()) return false;
    const std::string description = anchor->description();
    const std::string u = WorldUrl(anchor->url());
    f.open("Anchor {\n");
    f.line("url[\"%s\"]\n", VrmlString(u).c_str());
    if (!description.empty()) f.line("description \"%s\"\n", VrmlString(description).c_str());
    f.open("children [\n");
    return true;
}

void WriteAnchorEnd(Vxc_VrmlFile& f) {
    // The brackets close in the reverse order of WriteAnchorBegin: first the children list, then
    // the node. Both must go into the file the anchor was opened in, not into an inline's file
    // opened in between.
    f.close("]\n");
    f.close("},\n");
}

// An inline that is in force: its url and export flag (0 or 1).
bool InlineInForce(const Vxc_Inline* in, std::string& url, int32_t& flag) {
    // When false is returned, url and flag keep what the caller put there. Any nonzero export flag
    // becomes 1, which lets PartsInlineMode and Vxc_Shape::writeVrml use the flag directly as
    // their mode 0 or 1.
    if (!in || !in->inForce()) return false;
    url = in->url();
    flag = in->exportFlag() != 0 ? 1 : 0;
    return true;
}

// Where the object of an exporting inline is written: the last component of
// the url in the export folder (the script folder when one was given, else
// the world's folder); "" when the url names no file or names the main
// file.
std::string InlineFilePath(const VrmlExport& ex, const std::string& url) {
    // With no script folder and the world in C:\out, a url that ends in room.wrl gives
    // C:\out\room.wrl, whatever folders the url itself names. Names that stand for a folder are
    // refused, as they cannot be opened as a file.
    std::string base = LastComponent(url);
    if (base.empty() || base == "." || base == "..") return {};
    const std::string& folder = ex.scriptFolder.empty() ? ex.worldFolder : ex.scriptFolder;
    std::string path = folder.empty() ? base : folder + "\\" + base;
    // The paths are compared in the form NativePath gives both. The empty result keeps the export
    // from opening its own main file a second time for writing.
    if (NativePath(path) == NativePath(ex.mainPath)) return {};
    return path;
}

// The Inline node.
void WriteInlineNode(Vxc_VrmlFile& f, const std::string& url, int32_t flag) {
    std::string u;
    const VrmlExport& ex = f.exportState();
    // InlineFilePath is asked here just as OpenInline asks it, so the node refers to the export
    // folder only when there is a path to write to. An exporting inline without one gets the same
    // url as an inline that is not exported.
    if (flag != 0 && !InlineFilePath(ex, url).empty()) {
        // Written by this export into the export folder.
        u = RelativeResourceUrl(url, ex.scriptFolder.empty() ? ex.worldFolder : ex.scriptFolder,
                                f.document().folder);
    } else {
        u = WorldUrl(url);
    }
    f.line("Inline { url[\"%s\"] }\n", VrmlString(u).c_str());
}

// The file of an exporting inline: a new file with its header the first
// time in this export, the same stream afterwards (it stays open until the
// export ends). Null when it cannot be (the failure is kept as the export's
// error).
Vxc_VrmlFile* OpenInline(VrmlExport& ex, const std::string& url) {
    // Mode 1 callers write into the returned stream and hand it back with CloseInline. On null
    // they skip the object's nodes, and the export goes on with its error noted.
    std::string path = InlineFilePath(ex, url);
    if (path.empty()) {
        ex.noteError(VXE_CANNOT_OPEN);
        return nullptr;
    }
    bool created = false;
    VrmlDocument& doc = ex.document(path, created);
    // A busy document is being written by an object further out in the walk. A second object with
    // the same url would put its nodes into the middle of that one's open brackets, so it is
    // refused. A document that failed to open once is not tried again.
    if (doc.failed || doc.busy) {
        ex.noteError(VXE_CANNOT_OPEN);
        return nullptr;
    }
    if (created) {
        doc.folder = ex.scriptFolder.empty() ? ex.worldFolder : ex.scriptFolder;
        doc.stream = std::make_unique<Vxc_VrmlFile>(path.c_str(), "w", ex, doc);
        if (!doc.stream->isOpen()) {
            doc.stream.reset();
            // The document stays in the export with this mark, so later objects and later passes
            // that name the same file fail at the test above instead of finding a null stream.
            doc.failed = true;
            ex.noteError(VXE_CANNOT_OPEN);
            return nullptr;
        }
        doc.stream->writeHeader();
    }
    // From here until CloseInline the file belongs to one object. Objects that follow one another
    // may share it, each adding its nodes after the last.
    doc.busy = true;
    return doc.stream.get();
}

// The stream itself stays open for the later passes; only the busy mark goes. The pointer is taken
// by reference and cleared, and null is accepted, so callers can call this whether or not an
// inline was opened.
void CloseInline(Vxc_VrmlFile*& f) {
    if (!f) return;
    f->document().busy = false;
    f = nullptr;
}

// ---- parts helpers -------------------------------------------------------------------

int32_t SensorKindAt(const Vxc_Parts& p, int32_t s) {
    // Without the hook a sensor counts as kind 0, for which no Switch is opened and no switch
    // script written.
    return g_partsSeams.sensorKind ? g_partsSeams.sensorKind(p.sensorAt(s)) : 0;
}

// The sensor whose Switch holds the target (-1: the parts itself).
int32_t SwitchSensorOf(const Vxc_Parts& p, int32_t target) {
    // Only kinds 2 and 3 work through a Switch. If several such sensors aim at the same target,
    // the first one gives the Switch its name and its starting choice, so one target is wrapped
    // once.
    if (!(VrmlOptionWord & kVrmlSensors)) return -1;
    for (int32_t s = 0; s < p.sensorCount(); ++s) {
        int32_t k = SensorKindAt(p, s);
        if ((k == 2 || k == 3) && p.sensorTargetAt(s) == target) return s;
    }
    return -1;
}

// The Switch is left open for its content; the caller notes that in its WalkFrame and closes it
// with "] }". The sensor must be one that SwitchSensorOf returned, as the starting choice is
// worked out from its kind.
void OpenSwitch(Vxc_VrmlFile& f, const Vxc_Parts& p, int32_t target, int32_t sensor) {
    std::string name = Vxc_VrmlFile::switchName(target, p.ownIndex(), sensor);
    f.define(name, "Switch");
    f.open("DEF %s Switch { whichChoice %d choice [\n", name.c_str(), SensorKindAt(p, sensor) - 2);
    // This empty Transform is choice 0 and the content that follows is choice 1. A sensor of kind
    // 2 therefore starts with whichChoice 0, showing nothing, and one of kind 3 with whichChoice
    // 1, showing the target.
    f.line("Transform {},\n");
}

void WriteSensorNode(Vxc_VrmlFile& f, const Vxc_Parts& p, int32_t s) {
    if (!(VrmlOptionWord & kVrmlSensors) || !g_partsSeams.sensorGet) return;
    std::string name;
    Vec3 centre, size;
    int32_t kind = 0, target = -1;
    g_partsSeams.sensorGet(p.sensorAt(s), name, centre, size, kind, target);
    // The kind comes from the hook and not from SensorKindAt, so this test has to follow the call.
    // A sensor of kind 0 leaves neither a name nor a node.
    if (kind == 0) return;
    std::string def = Vxc_VrmlFile::sensorName(target, p.ownIndex(), s);
    f.define(def, "ProximitySensor");
    f.open("DEF %s ProximitySensor {\n", def.c_str());
    f.line("center %g %g %g size %g %g %g\n", double(centre.x), double(centre.y), double(centre.z), double(size.x),
           double(size.y), double(size.z));
    f.close("}\n");
}

void WriteClicker(Vxc_VrmlFile& f, int32_t parts) {
    std::string name = "Clicker_P" + std::to_string(parts);
    // When define turns the name down, the node is left out too, so that one DEF name does not
    // stand twice.
    if (!f.define(name, "TouchSensor")) return;
    f.line("DEF %s TouchSensor { }\n", name.c_str());
}

// Inline mode of a parts: 0 the inline stands for the subtree, 1 the subtree
// goes into the inline's file, 2 written in place.
int32_t PartsInlineMode(int32_t a, int32_t top, std::string& url, int32_t& flag) {
    // Parts without a model cannot have an inline, so they are written in place. url and flag may
    // be filled even when 2 is returned; callers use them for modes 0 and 1 only.
    Vxc_Parts* p = PartsAt(a);
    Vxc_Model* m = p ? ModelAt(p->modelIndex()) : nullptr;
    if (!m || !InlineInForce(m->inlineNode(), url, flag)) return 2;
    // A ROUTE reaches only names defined in its own file. A subtree with a route or sensor link
    // across its edge must therefore stay in the file of its surroundings, whatever its inline
    // asks for.
    if (Vxc_Parts::hasOutsideLinks(a, top)) return 2;
    return flag;
}

// The parts' own index below; the frames of the walks.
struct WalkFrame {
    // The walks keep these frames on a stack of their own instead of recursing, so a deep tree
    // does not use up the call stack. `next` is the position of the child to visit next. `open`
    // tells that the parts' nodes were begun, so that children may follow and brackets must be
    // closed.
    int32_t parts = -1;
    int32_t next = 0;
    Vxc_VrmlFile* outer = nullptr;  // the file the parent writes into
    Vxc_VrmlFile* out = nullptr;    // the file of this parts' nodes
    Vxc_VrmlFile* own = nullptr;    // an inline's file this parts opened
    bool open = false;
    bool anchor = false;
    bool ownSwitch = false;
    bool childSwitch = false;
};

// Decides the inline mode and the file for passes 2 and 3: false when
// nothing of the subtree is written.
bool EnterLaterPass(WalkFrame& w) {
    std::string url;
    int32_t flag = 0;
    VrmlExport& ex = w.outer->exportState();
    // The mode is worked out again with the same top as in writeVrmlNodes. Scripts and routes must
    // land in the file that holds the nodes they name, so the three passes have to come to the
    // same decision for each parts.
    int32_t mode = PartsInlineMode(w.parts, ex.top, url, flag);
    if (mode == 0) return false;
    w.out = w.outer;
    // Reopening gives the stream that the first pass created, so this pass appends to it. If the
    // inline cannot be had, the whole subtree is passed over, as it was when the nodes were
    // written.
    if (mode == 1) {
        w.own = OpenInline(ex, url);
        if (!w.own) return false;
        w.out = w.own;
    }
    return true;
}

// A pre-order walk of passes 2 and 3.
template <class Body>
void LaterPass(int32_t top, Vxc_VrmlFile& file, Body body) {
    std::vector<WalkFrame> stack;
    // The body runs before any child is pushed, which gives the pre-order and keeps the reference
    // `w` good: a later emplace_back may move the frames.
    auto push = [&](int32_t parts, Vxc_VrmlFile* outer) {
        stack.emplace_back();
        WalkFrame& w = stack.back();
        w.parts = parts;
        w.outer = outer;
        Vxc_Parts* p = PartsAt(parts);
        w.open = p && EnterLaterPass(w);
        if (w.open) body(*p, *w.out);
    };
    push(top, &file);
    while (!stack.empty()) {
        WalkFrame& w = stack.back();
        Vxc_Parts* p = PartsAt(w.parts);
        if (w.open && p && w.next < p->childCount()) {
            int32_t c = p->child(w.next++);
            // `w` must not be used after this call, since the push may move the stack's storage;
            // w.out is copied as an argument first.
            push(c, w.out);
            continue;
        }
        // Only now, with all children done, is the inline's file released. Until then it counts as
        // busy, and a descendant that names the same file is refused.
        CloseInline(w.own);
        stack.pop_back();
    }
}

}  // namespace

// ---- parts -----------------------------------------------------------------------------

int32_t Vxc_Parts::isOutsideSubtree(int32_t a, int32_t index) {
    // A negative index names no parts and so counts as outside. That makes a route with target -1
    // an outside link for the parts that owns it.
    if (index < 0) return 1;
    // The walk goes up from index towards the root and ends with 0 on meeting `a`, so `a` belongs
    // to its own subtree. The guard ends it after about as many steps as the index has rows, even
    // if the parent links formed a ring.
    for (int32_t i = index, guard = 0; i >= 0 && guard <= g_partsIndex.size(); i = g_partsIndex.parent(i), ++guard)
        if (i == a) return 0;
    return 1;
}

int32_t Vxc_Parts::hasOutsideLinks(int32_t a, int32_t top) {
    // Walk the whole exported tree once: links from inside the subtree to
    // outside, and from outside into it.
    std::vector<int32_t> stack{top};
    while (!stack.empty()) {
        Vxc_Parts* p = PartsAt(stack.back());
        stack.pop_back();
        if (!p) continue;
        const bool inside = !isOutsideSubtree(a, p->ownIndex());
        for (int32_t r = 0; r < p->routeCount(); ++r) {
            int32_t t = p->getRouteTarget(r);
            // A link crosses the edge when its two ends lie on different sides. For a parts
            // inside, the target must be outside; for a parts outside, the target must be inside.
            // One such link settles the answer.
            if (inside ? isOutsideSubtree(a, t) : !isOutsideSubtree(a, t)) return 1;
        }
        for (int32_t s = 0; s < p->sensorCount(); ++s) {
            int32_t t = p->sensorTargetAt(s);
            // Sensor target -1 stands for the parts that owns the sensor, so it crosses nothing.
            // Without this test isOutsideSubtree would report it as outside.
            if (t < 0) continue;
            if (inside ? isOutsideSubtree(a, t) : !isOutsideSubtree(a, t)) return 1;
        }
        const std::vector<int32_t>& c = p->children();
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    // The subtree may lie outside the exported tree (then only its own links count).
    if (isOutsideSubtree(top, a)) {
        std::vector<int32_t> sub{a};
        while (!sub.empty()) {
            Vxc_Parts* p = PartsAt(sub.back());
            sub.pop_back();
            if (!p) continue;
            for (int32_t r = 0; r < p->routeCount(); ++r)
                if (isOutsideSubtree(a, p->getRouteTarget(r))) return 1;
            for (int32_t s = 0; s < p->sensorCount(); ++s) {
                int32_t t = p->sensorTargetAt(s);
                if (t >= 0 && isOutsideSubtree(a, t)) return 1;
            }
            const std::vector<int32_t>& c = p->children();
            sub.insert(sub.end(), c.begin(), c.end());
        }
    }
    return 0;
}

// First pass. `enter` opens a parts' brackets and writes its own nodes, the loop then visits the
// children inside them, and `leave` closes what `enter` opened. Since this pass decides what is
// defined in which file, writeVrmlActions and writeVrmlRoutes follow the same inline decisions.
void Vxc_Parts::writeVrmlNodes(Vxc_VrmlFile& file) {
    VrmlExport& ex = file.exportState();
    const int32_t top = ex.top;
    std::vector<WalkFrame> stack;

    auto enter = [&](WalkFrame& w) {
        Vxc_Parts* p = PartsAt(w.parts);
        if (!p) return;
        Vxc_VrmlFile& outer = *w.outer;
        Vxc_Model* m = ModelAt(p->modelIndex());
        // The anchor goes into the parent's file, around the Inline node as well, so an inlined
        // subtree stays clickable as a whole.
        w.anchor = m && WriteAnchorBegin(outer, m->anchor());
        std::string url;
        int32_t flag = 0;
        const int32_t mode = PartsInlineMode(w.parts, top, url, flag);
        // The inline replaces the subtree. `open` stays false, so the loop visits no children and
        // `leave` closes nothing but the anchor. The quarter turn is the opposite of the one the
        // top parts gets below, so the two cancel for an inlined world that already has y upwards.
        if (mode == 0) {
            outer.open("Transform { rotation 1 0 0 1.5708 children [\n");
            WriteInlineNode(outer, url, flag);
            outer.close("]}\n");
            return;
        }
        w.out = &outer;
        // The parent's file gets the reference while the nodes go into the inline's own file. If
        // that file cannot be opened the reference stands, and the subtree is left out because
        // `open` is still false.
        if (mode == 1) {
            WriteInlineNode(outer, url, flag);
            w.own = OpenInline(ex, url);
            if (!w.own) return;
            w.out = w.own;
        }
        Vxc_VrmlFile& f = *w.out;
        w.open = true;
        f.open("Transform {\n");
        // The top parts gets a fixed turn in place of its own offset: 90 degrees about -x carries
        // (0, 0, 1) to (0, 1, 0), so the scene's z axis becomes the upward y axis of VRML.
        if (w.parts == top)
            f.line("rotation -1 0 0 1.5708\n");
        else
            p->offset().writeVrml([&f](const char* l) { f.print(l); });
        f.open("children [ # Parts\n");
        // Lights are written with the top parts alone, inside its turn, so that they appear once
        // and in the same axes as the objects.
        if (w.parts == top) g_lightIndex.writeVrml(f);
        // This Switch is for a sensor that aims at its own parts (target -1) and wraps the inner
        // Transform. A Switch for a sensor aimed at a child is opened in the loop below, around
        // that whole child.
        if (int32_t s = SwitchSensorOf(*p, -1); s >= 0) {
            OpenSwitch(f, *p, -1, s);
            w.ownSwitch = true;
        }
        // Each parts has two nested Transforms. The outer one holds its fixed placing; this named
        // one starts without any and receives the animated translation, rotation and scale, so
        // playing an action does not overwrite the placing.
        f.define("PARTS_" + std::to_string(w.parts), "Transform");
        f.open("DEF PARTS_%d Transform { children [\n", w.parts);
        for (int32_t s = 0; s < p->sensorCount(); ++s) WriteSensorNode(f, *p, s);
        if (!m) {
            if (p->routeCount() > 0) WriteClicker(f, w.parts);
        } else {
            m->writeVrml(f);
            // The action writes its own Clicker, so one is added here only when there is no
            // action. Parts with neither action nor routes have nothing to click.
            if (m->action())
                m->action()->writeVrml(f, w.parts);
            else if (p->routeCount() > 0)
                WriteClicker(f, w.parts);
        }
    };
    // The order mirrors `enter`: the named Transform, the own Switch if any, then the outer
    // children list and Transform. The inline is released after its last bracket, and the anchor
    // ends last, in the parent's file.
    auto leave = [&](WalkFrame& w) {
        if (w.open) {
            Vxc_VrmlFile& f = *w.out;
            f.close("] },\n");
            if (w.ownSwitch) f.close("] }\n");
            f.close("]\n");
            f.close("}\n");
        }
        CloseInline(w.own);
        if (w.anchor) WriteAnchorEnd(*w.outer);
    };

    stack.emplace_back();
    stack.back().parts = m_index;
    stack.back().outer = &file;
    enter(stack.back());
    while (!stack.empty()) {
        WalkFrame& w = stack.back();
        Vxc_Parts* p = PartsAt(w.parts);
        if (w.open && p && w.next < p->childCount()) {
            int32_t c = p->child(w.next++);
            // This Switch goes into the parent's file and wraps all the child writes there, its
            // anchor and Inline node included. The flag is kept in the parent's frame because the
            // child's frame is gone when the bracket has to be closed.
            if (int32_t s = SwitchSensorOf(*p, c); s >= 0) {
                OpenSwitch(*w.out, *p, c, s);
                w.childSwitch = true;
            }
            // Copied before emplace_back, which may move the frames and leave `w` dangling.
            Vxc_VrmlFile* out = w.out;
            stack.emplace_back();
            stack.back().parts = c;
            stack.back().outer = out;
            enter(stack.back());
            continue;
        }
        leave(w);
        stack.pop_back();
        // After the pop the back of the stack is the parent, whose childSwitch tells of the child
        // just finished. It is cleared so that the next child does not close a Switch it never
        // had.
        if (!stack.empty() && stack.back().childSwitch) {
            stack.back().out->close("] }\n");
            stack.back().childSwitch = false;
        }
    }
}

// Second pass: the scripts and routes of each parts' sensors, action and links, written after the
// nodes. Parts without an action still get the script for being reached when they own a route or a
// sensor.
void Vxc_Parts::writeVrmlActions(Vxc_VrmlFile& file) {
    LaterPass(m_index, file, [](Vxc_Parts& p, Vxc_VrmlFile& f) {
        const int32_t self = p.ownIndex();
        Vxc_Model* m = ModelAt(p.modelIndex());
        for (int32_t s = 0; s < p.sensorCount(); ++s) {
            int32_t kind = SensorKindAt(p, s);
            if (kind == 2 || kind == 3) f.writeSwitchScript(p.sensorTargetAt(s), self, p.modelIndex(), s, kind);
        }
        const bool linked = p.routeCount() > 0 || p.sensorCount() > 0;
        if (!m || !m->action()) {
            if (m) m->writeVrmlRoutes(f, self);
            if (linked) {
                f.writeRoutedActions(self);
                f.writeAction3(self);
            }
            return;
        }
        m->writeVrmlRoutes(f, self);
        const Vxc_Action& a = *m->action();
        // An action without keys, or with its last key at time 0, has nothing to play. The empty
        // test comes first because back() needs at least one key. An action that does run over
        // time gets its script from Vxc_Action::writeVrmlRoutes, called just above.
        const bool still = a.keyCount() == 0 || a.keys().back().time <= 0.0f;
        if (still && linked) {
            f.writeAction3(self);
            if (VrmlOptionWord & kVrmlActions)
                f.route("Clicker_P" + std::to_string(self), "isActive", "DoAnim_P" + std::to_string(self), "routed");
        }
        f.writeRoutedActions(self);
    });
}

// Third pass: the routes between parts, which may name nodes and scripts of any parts in the same
// file and so come after both other passes.
void Vxc_Parts::writeVrmlRoutes(Vxc_VrmlFile& file) {
    if (!(VrmlOptionWord & kVrmlActions)) return;
    LaterPass(m_index, file, [](Vxc_Parts& p, Vxc_VrmlFile& f) {
        const int32_t self = p.ownIndex();
        int32_t written = 0;
        for (int32_t r = 0; r < p.routeCount(); ++r) {
            int32_t t = p.getRouteTarget(r);
            // Target 0 gets no route and uses up no number. With targets 5, 0, 7 the routes to 5
            // and 7 are numbered 0 and 1, while `r` runs to 2.
            if (t == 0) continue;
            f.writeActionRouteRoutes(t, self, p.modelIndex(), written++);
        }
        for (int32_t s = 0; s < p.sensorCount(); ++s)
            f.writeSensorRoutes(p.sensorTargetAt(s), self, p.modelIndex(), s, SensorKindAt(p, s));
    });
}

// ---- models ----------------------------------------------------------------------------

void Vxc_Model::writeVrml(Vxc_VrmlFile& file) {
    // Several parts can share one model. Its shapes are written at the first use; later ones refer
    // to them with USE, which works only for a name defined earlier in the same file.
    if (file.defined("MODEL_" + std::to_string(m_index))) {
        file.line("USE MODEL_%d\n", m_index);
        return;
    }
    file.beginModel(m_index);
    for (int32_t i = 0; i < m_shapeCount; ++i) {
        // While shape i is written, shape i + 2 is asked to get ready. With five shapes the calls
        // for 2, 3 and 4 come at i = 0, 1 and 2; the test keeps the index within the array, and
        // shapes 0 and 1 get no such call.
        if (i + 2 < m_shapeCount) m_shapes[static_cast<std::size_t>(i) + 2].prefetchForWrite();
        m_shapes[static_cast<std::size_t>(i)].writeVrml(file);
    }
    file.endModel();
}

void Vxc_Model::writeVrmlRoutes(Vxc_VrmlFile& file, int32_t parts) {
    if (m_action) m_action->writeVrmlRoutes(file, parts);
}

// ---- primitives and shapes ------------------------------------------------------------------

void Vxc_ShapeDef::writeVrmlTransform(Vxc_VrmlFile& f) const {
    unitScaledTransform().writeVrml([&f](const char* l) { f.print(l); });
}

namespace {

// A colour number with no live colour falls back to the default material, so the Appearance is not
// left without one.
void WriteColourMaterial(Vxc_VrmlFile& f, int32_t colour) {
    if (const Vxc_Color* c = g_colorIndex.color(colour))
        c->writeVrml(f);
    else
        f.writeDefaultMaterial();
}

// The sign is tested first because -1 means no texture and must not reach the index.
bool TextureExists(int32_t t) { return t >= 0 && Vxc_TextureIndex::texture(t) != nullptr; }

void WriteTextureNode(Vxc_VrmlFile& f, int32_t texture) {
    const Vxc_Texture* t = Vxc_TextureIndex::texture(texture);
    // A texture whose image is gone writes nothing, and the face shows its material alone.
    const Vxc_Image* image = t ? g_imageIndex.image(t->image) : nullptr;
    if (image) image->writeVrmlName(f);
}

// The coordIndex lines of a face: one line per run; consecutive vertices at
// the same place are dropped, runs shorter than four numbers repeat their
// last one, and a run left with fewer than three distinct places is skipped.
void WriteIndexRuns(Vxc_VrmlFile& f, const Vxc_FaceBase& face) {
    // The index array is a series of runs, each a length followed by that many vertex numbers: 4 0
    // 1 2 3, then 3 0 4 1, and so on.
    const int32_t count = face.indexCount();
    const int32_t vertices = face.vertexCount();
    // Kept from face to face: most runs are short and most faces many.
    static std::vector<int32_t> run, kept;
    // The three buffers are shared by all calls and are cleared for each run, so faces must be
    // written one at a time and from one thread.
    static std::string text;
    for (int32_t pos = 0; pos < count;) {
        const int32_t n = face.indexAt(pos++);
        run.clear();
        bool valid = true;
        // The run is read to its end even after a bad vertex number, so that pos stands on the
        // next run's length. The second condition stops at the end of an array that is shorter
        // than its last length says.
        for (int32_t i = 0; i < n && pos < count; ++i) {
            int32_t v = face.indexAt(pos++);
            if (v >= vertices) valid = false;
            run.push_back(v);
        }
        if (run.empty() || !valid) continue;
        // Each vertex is compared with the one before it in the run, not with the last one kept.
        // The first is kept in any case, and a last vertex at the place of the first is not
        // dropped.
        kept.assign(1, run[0]);
        for (std::size_t i = 1; i < run.size(); ++i)
            if (!SamePoint(face.vertex(run[i]), face.vertex(run[i - 1]))) kept.push_back(run[i]);
        // Three distinct places at least.
        Vec3 d[2];
        int32_t distinct = 0;
        for (int32_t v : kept) {
            Vec3 p = face.vertex(v);
            bool seen = false;
            for (int32_t k = 0; k < distinct; ++k) seen = seen || SamePoint(p, d[k]);
            if (seen) continue;
            // Two remembered places are enough: a point that matches neither is the third, and the
            // count can stop. For a run going back and forth between two places the count stays at
            // 2, and the run is skipped.
            if (distinct == 2) {
                distinct = 3;
                break;
            }
            d[distinct++] = p;
        }
        if (distinct < 3) continue;
        // At least three vertices are left here, so one more makes four. The run 0 1 1 2 is kept
        // as 0 1 2 and written as "0, 1, 2, 2, -1,".
        if (kept.size() < 4) kept.push_back(run.back());
        text.clear();
        for (int32_t v : kept) {
            // Twelve characters hold the longest 32-bit number, which takes eleven with its sign.
            char digits[12];
            text.append(digits, vx::FormatInteger(digits, v));
            text += ", ";
        }
        // -1 ends one polygon in a VRML coordIndex list.
        text += "-1,\n";
        f.print(text.c_str());
    }
}

// The face sets of a shape: one Transform/Shape per face.
struct FaceSetShape {
    // These values are the same for all faces of a shape, so they are found once and passed along
    // with each face.
    const Vxc_Shape& shape;
    int32_t kind;
    int32_t geometryKind;
    int32_t texture;  // the texture that chose face sets, -1 none
};

// `face` gives the points and indices in placed coordinates; `kept` gives the texture and its
// coordinates, and is null when the built faces cannot be matched to the kept ones. In that case
// the shape's own texture applies.
void WriteFaceSet(Vxc_VrmlFile& f, const FaceSetShape& s, const Vxc_FaceBase& face, const Vxc_FaceBase* kept) {
    const int32_t ownTexture = kept ? kept->texture() : -1;
    const int32_t faceTexture = ownTexture >= 0 ? ownTexture : s.shape.texture;
    const bool textures = (VrmlOptionWord & kVrmlShapeTextures) != 0;
    f.beginTransformShape();
    f.beginAppearance();
    // One textured face is enough to give every face of the shape the default material, the
    // untextured ones too. The shape's colour is used only when neither the shape nor any face has
    // a texture.
    if (s.texture == -1)
        WriteColourMaterial(f, s.shape.colour);
    else
        f.writeDefaultMaterial();
    if (textures && s.texture != -1 && TextureExists(faceTexture)) WriteTextureNode(f, faceTexture);
    f.endAppearance();
    if (s.kind == kShapePolygon || s.kind == kShapePull)
        f.beginFaceSet(0, 0, 0);
    else
        f.beginFaceSet(s.geometryKind == 0 ? 1 : 0, 1, 1);
    f.beginCoordinates();
    // Every vertex is written, used or not, because the index runs below count positions in this
    // list.
    for (int32_t v = 0; v < face.vertexCount(); ++v) {
        Vec3 p = face.vertex(v);
        f.writePoint(p.x, p.y, p.z);
    }
    f.endCoordinates();
    f.beginCoordIndex();
    WriteIndexRuns(f, face);
    f.endCoordIndex();
    // Texture coordinates only where there are some: an empty list would
    // leave the indices pointing nowhere.
    if (textures && faceTexture >= 0 && kept && kept->texCoordArray() &&
        kept->vertexCount() == face.vertexCount()) {
        TextureMapping m;
        // The mapping is filled for use only when true is returned. The second coordinate is then
        // turned over within the texture's height: with scaleY 2, a value of 0.5 is written as
        // 1.5.
        const bool mirror = TextureMappingOf(faceTexture, m);
        f.beginTexCoords();
        for (int32_t v = 0; v < face.vertexCount(); ++v) {
            Vec3 t = kept->texCoord(v);
            f.writeTexCoord(t.x, mirror ? m.scaleY - t.y : t.y);
        }
        f.endTexCoords();
    }
    f.endFaceSet();
    f.endTransformShape();
}

}  // namespace

// The inline flag decides where the geometry goes: with 0 the Inline node stands in for it, with 1
// it goes into the inline's file, and without an inline it is written in place. Shapes need no
// test for outside links, since routes aim at parts.
void Vxc_Shape::writeVrml(Vxc_VrmlFile& file) {
    const bool anchor = WriteAnchorBegin(file, m_anchor);
    std::string url;
    int32_t flag = 0;
    const bool inForce = InlineInForce(m_inline, url, flag);
    const int32_t mode = inForce ? flag : 2;
    if (inForce) {
        if (mode == 0) file.open("Transform { rotation 1 0 0 1.5708 children [\n");
        WriteInlineNode(file, url, flag);
        if (mode == 0) file.close("]}\n");
    }
    Vxc_VrmlFile* own = nullptr;
    Vxc_VrmlFile* out = &file;
    if (mode == 1) {
        // On failure `out` is null, so the geometry is left out while the Inline node already
        // written stays.
        own = OpenInline(file.exportState(), url);
        out = own;
    }
    if (mode != 0 && out && m_primitive) {
        Vxc_VrmlFile& f = *out;
        // The shape's texture comes first, then that of the first face that has a live one. Any
        // hit forces face sets, because the built-in VRML solids cannot carry the texture
        // coordinates kept with each face.
        int32_t t = TextureExists(texture) ? texture : -1;
        for (int32_t i = 0; t == -1 && i < m_faceCount; ++i)
            if (TextureExists(faceTexture(i))) t = faceTexture(i);
        const int32_t k = m_primitive->vrmlGeometryKind();
        // Without textures a geometry kind above 1 can be written as a built-in solid of unit
        // size, which the primitive's transform scales and places. That is much shorter than a
        // face set.
        if (k > 1 && t == -1) {
            f.beginTransform();
            m_primitive->writeVrmlTransform(f);
            f.beginChildren();
            // VRML cylinders and cones stand along y. This inner turn carries (0, 1, 0) to (0, 0,
            // 1) before the primitive's transform applies, so they stand along z.
            if (kind() == kShapeCylinder) {
                f.beginTransform();
                f.line("rotation 1 0 0 1.5708\n");
                f.beginChildren();
            }
            f.beginShape();
            if (kind() == kShapeSphere)
                f.writeSphere(0.5f);
            else if (kind() == kShapeCylinder)
                f.writeCylinderOrCone(k, static_cast<const Vxc_Cylinder*>(m_primitive)->sectionSwitch);
            else
                f.writeBox(1.0f, 1.0f, 1.0f);
            f.beginAppearance();
            WriteColourMaterial(f, colour);
            f.endAppearance();
            f.endShape();
            if (kind() == kShapeCylinder) {
                f.endChildren();
                f.endShape();  // its "}" closes the inner Transform
            }
            f.endChildren();
            f.endTransform();
        } else {
            FaceSetShape s{*this, kind(), k, t};
            if (m_faceFrame == kFramePlaced && m_faceCount > 0) {
                // Packed faces are read through a view, one at a time.
                for (int32_t i = 0; i < m_faceCount; ++i) {
                    const Vxc_FaceBase& face = faceView(i);
                    WriteFaceSet(f, s, face, &face);
                }
            } else {
                // The kept faces are in the local frame (selected) or were
                // never built: build placed ones, with the kept faces' own
                // textures and coordinates.
                uint16_t count = 0;
                Vxc_FaceBase** faces = nullptr;
                const Vxc_Offset tr = m_primitive->transform;
                m_primitive->buildFaces(count, faces, tr);
                // Without an array there is nothing to walk, whatever count says.
                if (!faces) count = 0;
                for (int32_t i = 0; i < count; ++i) {
                    // The faces were built without the unit scale, so it is applied here about the
                    // primitive's position. These are temporary copies; the shape's kept faces are
                    // not changed.
                    faces[i]->applyUnitScale(tr.position, m_primitive->unitScale);
                    // Built and kept faces are matched by position in the list, which holds only
                    // when their numbers agree. Otherwise null is passed and the faces are written
                    // without texture coordinates.
                    const Vxc_FaceBase* kept = count == m_faceCount ? &faceView(i) : nullptr;
                    WriteFaceSet(f, s, *faces[i], kept);
                }
                DeleteFaces(count, faces);
            }
        }
    }
    // Does nothing unless mode 1 opened a file. The anchor was opened in `file`, so it is closed
    // there and not in the inline's file.
    CloseInline(own);
    if (anchor) WriteAnchorEnd(file);
}

// ---- part actions ------------------------------------------------------------------------------

namespace {

// Fractions of the TimeSensor cycle for the keys of a play type, kept
// within 0..1 and never decreasing.
std::vector<double> ActionFractions(const Vxc_Action& a, double last) {
    // `last` must be above 0 as it divides. With key times 0, 1 and 4, an ordinary action gives 0,
    // 0.25, 1, and a round trip 0, 0.125, 0.5, 0.5, 0.875, 1.
    const std::vector<Vxc_Action::Key>& k = a.keys();
    const std::size_t n = k.size();
    std::vector<double> out;
    if (a.playType() == kPlayReturn) {
        for (std::size_t i = 0; i + 1 < n; ++i) out.push_back(k[i].time / last);
        // The last key is moved forward to leave room for the jump back to the first within the
        // cycle. Times 0, 1, 2 give 0, 0.5, 0.95, 1. If the key before the last is already at
        // 0.98, the halfway point 0.99 is used instead, to stay behind it.
        double mid = 0.95;
        if (n >= 2) {
            double h = k[n - 2].time / last;
            mid = std::max(h + (1.0 - h) * 0.5, 0.95);
        }
        out.push_back(mid);
        out.push_back(1.0);
    } else if (a.playType() == kPlayRoundTrip) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(k[i].time / (2.0 * last));
        for (std::size_t i = n; i-- > 0;) out.push_back((2.0 * last - k[i].time) / (2.0 * last));
    } else {
        for (std::size_t i = 0; i < n; ++i) out.push_back(k[i].time / last);
    }
    double low = 0.0;
    // Interpolators need keys that do not decrease. Each fraction is raised to the one before it
    // where needed, so keys with times out of order still give a valid list.
    for (double& f : out) {
        f = std::clamp(f, low, 1.0);
        low = f;
    }
    return out;
}

// Keys whose offsets the interpolators of TimeSensor t show.
std::vector<int32_t> ActionValues(const Vxc_Action& a, int32_t timer) {
    // The list must be as long as the one from ActionFractions, since key and keyValue are paired
    // by position. For three keys that is 0 1 2 as such, 0 1 2 0 for a return and 0 1 2 2 1 0 for
    // a round trip.
    const int32_t n = a.keyCount();
    std::vector<int32_t> out;
    // The second timer runs from the last key back to the first; it exists only for actions that
    // are neither return nor round trip.
    if (timer == 1) {
        for (int32_t i = n; i-- > 0;) out.push_back(i);
        return out;
    }
    for (int32_t i = 0; i < n; ++i) out.push_back(i);
    if (a.playType() == kPlayReturn) out.push_back(0);
    if (a.playType() == kPlayRoundTrip)
        for (int32_t i = n; i-- > 0;) out.push_back(i);
    return out;
}

// snprintf ignores arguments the format does not use, so names with one, two or three numbers
// share this helper. All names made here fit well within the 64 characters.
std::string Named(const char* format, int32_t a, int32_t b = 0, int32_t c = 0) {
    char t[64];
    std::snprintf(t, sizeof t, format, a, b, c);
    return t;
}

}  // namespace

void Vxc_Action::writeVrml(Vxc_VrmlFile& f, int32_t parts) const {
    if (!(VrmlOptionWord & kVrmlActions) || m_keys.empty()) return;
    // The Clicker is written even when no key lies after time 0, because a click can still start a
    // sound.
    WriteClicker(f, parts);
    const double last = m_keys.back().time;
    if (last > 0.0) {
        // Round trips play the keys forth and back within one cycle.
        const double cycle = m_playType == kPlayRoundTrip ? 2.0 * last : last;
        const std::vector<double> fractions = ActionFractions(*this, last);
        // The fractions are put into one string because the three interpolators of each timer all
        // use the same ones.
        std::string keys = " ";
        for (double k : fractions) {
            char t[32];
            std::snprintf(t, sizeof t, "%g,", k);
            keys += t;
        }
        keys += "\n";
        // The second TimeSensor plays the return of a stopping action.
        const int32_t timers = m_playType == kPlayReturn || m_playType == kPlayRoundTrip ? 1 : 2;
        for (int32_t t = 0; t < timers; ++t) {
            std::string timer = Named("Timer%d_P%d", t, parts);
            f.define(timer, "TimeSensor");
            f.open("DEF %s TimeSensor {\n", timer.c_str());
            // A repeating action's timer starts disabled, as an enabled looping one would run from
            // the moment the world loads. The "enabled" route in writeVrmlRoutes, under the same
            // m_repeat test, switches it on.
            if (m_repeat != 1 && t == 0) f.line("loop TRUE enabled FALSE\n");
            f.line("cycleInterval %g\n", cycle);
            f.close("}\n");
            const std::vector<int32_t> values = ActionValues(*this, t);
            // Index 0 is the position, 1 the rotation and 2 the scale. A scale has three numbers
            // like a position, so both use a PositionInterpolator. For parts 7 the rotation of the
            // first timer is named Anim0-1_P7.
            for (int32_t j = 0; j < 3; ++j) {
                std::string anim = Named("Anim%d-%d_P%d", t, j, parts);
                const char* type = j == 1 ? "OrientationInterpolator" : "PositionInterpolator";
                f.define(anim, type);
                f.open("DEF %s %s {\n", anim.c_str(), type);
                f.open("key   [\n");
                f.print(keys.c_str());
                f.close("]\n");
                f.open("keyValue [\n");
                for (int32_t v : values)
                    m_keys[static_cast<std::size_t>(v)].offset.writeVrmlKey([&f](const char* l) { f.print(l); }, j);
                f.close("]\n");
                f.close("}\n");
            }
        }
    }
    if (m_soundSwitch != 1) return;
    if (m_playType == kPlayStop) {
        for (int32_t k = 0; k < kEventCount; ++k)
            if (!m_soundFile[k].empty()) f.writeSound(k, parts, m_soundFile[k]);
    } else {
        // Outside kPlayStop only the sounds of events 0 and 3 are used, and the file of event 3
        // becomes sound node 1. writeVrmlRoutes relies on this: it tests event 3 but routes to
        // sound 1.
        if (!m_soundFile[0].empty()) f.writeSound(0, parts, m_soundFile[0]);
        if (!m_soundFile[3].empty()) f.writeSound(1, parts, m_soundFile[3]);
    }
}

void Vxc_Action::writeVrmlRoutes(Vxc_VrmlFile& f, int32_t parts) const {
    if (!(VrmlOptionWord & kVrmlActions) || m_keys.empty()) return;
    const std::string clicker = Named("Clicker_P%d", parts);
    const std::string anim = Named("DoAnim_P%d", parts);
    auto sound = [&](int32_t k) { return Named("Sound%d_P%d", k, parts); };
    auto timer = [&](int32_t t) { return Named("Timer%d_P%d", t, parts); };
    // A sound is routed only if it has a file, which is also what writeVrml asks before writing
    // the node, and if its event is switched on.
    auto armed = [&](int32_t e) { return !m_soundFile[e].empty() && m_eventSwitch[e] == 1; };
    // With no time to play there are no timers or interpolators to route, so the click starts the
    // sound directly.
    if (!(m_keys.back().time > 0.0f)) {
        if (m_soundSwitch == 1 && armed(0)) f.route(clicker, "touchTime", sound(0), "startTime");
        return;
    }
    f.writeAction1(parts, m_playType, m_repeat);
    if (VrmlOptionWord & kVrmlScriptNodes) f.route(clicker, "isActive", anim, "clicked");
    f.route(clicker, "touchTime", anim, "startTime");
    // Must agree with the test in writeVrml that wrote the timer disabled; without these routes a
    // repeating timer would not start.
    if (m_repeat != 1) {
        f.route(timer(0), "cycleTime", anim, "set_timerEnabled");
        f.route(anim, "enabled", timer(0), "enabled");
    }
    f.route(anim, "goTime", timer(0), "startTime");
    const int32_t timers = m_playType == kPlayStop ? 2 : 1;
    // The second timer is routed for kPlayStop alone, a type for which writeVrml also wrote its
    // node and interpolators.
    if (timers == 2) f.route(anim, "reTime", timer(1), "startTime");
    const std::string target = Named("PARTS_%d", parts);
    for (int32_t i = 0; i < timers; ++i) {
        for (int32_t j = 0; j < 3; ++j)
            f.route(timer(i), "fraction_changed", Named("Anim%d-%d_P%d", i, j, parts), "set_fraction");
        // The target is the inner Transform named in Vxc_Parts::writeVrmlNodes, so the three
        // values apply within the parts' own placing.
        f.route(Named("Anim%d-0_P%d", i, parts), "value_changed", target, "translation");
        f.route(Named("Anim%d-1_P%d", i, parts), "value_changed", target, "rotation");
        f.route(Named("Anim%d-2_P%d", i, parts), "value_changed", target, "scale");
    }
    if (m_soundSwitch != 1) return;
    if (armed(0)) f.route(anim, "goTime", sound(0), "startTime");
    // This sound marks the end of the forward play. It belongs to event 1 for kPlayStop and to
    // event 3 otherwise, but is sound node 1 in both cases, as writeVrml numbered it.
    if (armed(m_playType == kPlayStop ? 1 : 3)) {
        f.route(timer(0), "fraction_changed", anim, "set_goStopTime");
        f.route(timer(0), "cycleTime", anim, "goStopTime");
        f.route(anim, "goStopedTime", sound(1), "startTime");
    }
    // Only kPlayStop has a return timer. Sound 2 starts along with it, and sound 3 is started
    // through the script at its end, in the same way as the forward play's closing sound.
    if (m_playType == kPlayStop) {
        if (armed(2)) f.route(timer(1), "startTime", sound(2), "startTime");
        if (armed(3)) {
            f.route(timer(1), "fraction_changed", anim, "set_reStopTime");
            f.route(timer(1), "cycleTime", anim, "reStopTime");
            f.route(anim, "reStopedTime", sound(3), "startTime");
        }
    }
}

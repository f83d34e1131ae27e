// Palette and file-browser items dropped on the drawing areas: parts files
// are loaded into the shown level at the drop point, images become the
// texture of the object under the pointer (or of the selection), colours
// its colour.
#include <QFileInfo>

#include <cmath>
#include <cstring>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/cmd_status.h"
#include "core/crt_create.h"
#include "core/drw_coords.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/control_set.h"
#include "core/sel_selection.h"
#include "core/sel_wall.h"
#include "core/utl_readable_file.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/file_select_form.h"
#include "core/form_hooks.h"
#include "core/mai_shared.h"
#include "core/mai_shell.h"
#include "core/mai_file_support.h"
#include "core/mai_menus.h"
#include "core/mai_pick.h"
#include "materials/clr_color_table.h"
#include "materials/pal_palette.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"

namespace {

// The hierarchy window's part in a drop (while it is open).
bool TreeDragging() { return g_treHooks.dragging && g_treHooks.dragging(); }
void MarkTreeNodes() {
    if (g_selHooks.markCurrentNodes) g_selHooks.markCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
}

QString U(const char* s) { return QString::fromUtf8(s); }

constexpr int16_t kWalkEditState = 15;

void DropFailed() {
    Drw_RedrawAll();
    Cmd_ShowMessage(U(fil::kLoadFailed));
}

// Picks the object under the drop point for the object level (0 "全体",
// 1 "要素", ...). A hit in the shown level's own model names the shape. A
// hit inside a child of the level names that child with the hit shape and
// the element (the parts item one level below the child on the way to the
// hit); a hit in the child's own model at a level other than 0 names only
// the shape, which then takes the drop itself. -1 when nothing is hit.
int32_t PickDropTarget(int16_t area, float x, float y, int32_t level) {
    PickHit hit;
    if (Mai_SelectAtPoint(area, x, y, &hit, 0, 0, 0) != 0) return -1;
    auto takeShape = [&hit] {
        g_sel.g_currentModel = hit.model;
        g_sel.g_currentShape = hit.shape;
        g_sel.g_pickedPrimitive = hit.primitive;
    };
    auto takeShapeAlone = [&] {
        g_sel.g_dragOperation = 0;
        takeShape();
        g_sel.g_currentShapeType = Vxi_GetShapeType(hit.model, hit.shape);
        g_sel.g_dropElement = -1;
    };
    if (hit.parts == g_sel.g_levelParts) {
        takeShapeAlone();
        g_sel.g_currentParts = -1;
    } else {
        const int32_t child = Mai_ChildOfLevel(hit.parts);
        if (child < 0) return -1;
        int32_t element = hit.parts;
        for (int32_t p = hit.parts, guard = 0; p >= 0 && p != child && guard < 100000; ++guard) {
            element = p;
            p = Vxi_GetParentPartsIndex(p);
        }
        if (element != child || level == 0) {
            takeShape();
            g_sel.g_dropElement = element;
            g_sel.g_currentParts = child;
        } else {
            takeShapeAlone();
        }
    }
    if (g_mai.g_levWindowOpen) {
        if (g_selHooks.rebuildShapeNodes) g_selHooks.rebuildShapeNodes();
        MarkTreeNodes();
    }
    return 0;
}

bool WallHoleMode() { return Ui()[QStringLiteral("OpenWindowMode")].checked(); }

bool ShapeSet() { return g_sel.g_currentModel >= 0 && g_sel.g_currentShape >= 0; }

// The end of a texture or colour drop.
void FinishApply() {
    if (g_cmd.g_editState == kWalkEditState) Mai_LeaveWalkThrough();
    if (g_sel.g_currentParts >= 0 && ShapeSet()) {
        Vxi_FixShape(g_sel.g_currentModel, g_sel.g_currentShape);
        g_sel.g_currentModel = g_sel.g_currentShape = -1;
    }
    Sel_Deselect();
    Cmd_MarkDocModified();
    const int16_t state = g_cmd.g_editState;
    Cmd_SetEditState(state == 14 || state == 17 ? state : 1);
}

// The new location of a dropped parts item whose offset is `location` and
// bounds m..M, for the drop point (x, y) of the area.
void PlaceDroppedParts(int32_t parts, int16_t area, float x, float y, float* location) {
    float m[3], M[3], point[3], dir[3], origin[3];
    Vxi_GetPartsBoundary(parts, 0, m);
    Vxi_GetPartsBoundary(parts, 1, M);
    Drw_ToVirtual(area, x, y, point, dir, origin);
    const float L[3] = {location[0], location[1], location[2]};
    float t = 0;
    bool hit = false;
    if (g_crt.g_allocateType == 1) {
        int32_t hp, hm, hs, hf, s1, s2;
        hit = Vxi_SelectWithout(parts, origin, dir, 0, &hp, &hm, &hs, &hf, &s1, &s2, &t) == 0;
    }
    if (!hit) {
        float q[3] = {origin[0], origin[1], origin[2]};
        int rest = area == 0 ? 1 : area == 1 ? 0 : 2;
        if (area == 3) Vxi_LinePlaneIntersect(origin, dir, g_crt.g_allocBasePoint, 2, q);
        for (int i = 0; i < 3; ++i) location[i] = L[i] + q[i] - (m[i] + M[i]) / 2;
        const float base = g_crt.g_allocBasePoint[rest];
        location[rest] = g_crt.g_allocBaseDir[rest] < 1 ? L[rest] + base - M[rest] : L[rest] + base - m[rest];
        return;
    }
    // In wall-hole mode the item's origin goes to the hit point across
    // (a door's origin is the middle of its sill), and it is laid against
    // the hit surface only from above.
    const bool wallHole = WallHoleMode();
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    float h[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = origin[i] + (len > 0 ? dir[i] * t / len : 0);
        location[i] = wallHole && i < 2 ? L[i] + h[i] : L[i] + h[i] - (m[i] + M[i]) / 2;
    }
    int axis = area == 0 ? 1 : area == 1 ? 0 : 2;
    if (area == 3) axis = g_sel.g_persMovePlane == 1 ? 1 : g_sel.g_persMovePlane == 2 ? 0 : 2;
    if (wallHole && axis != 2) return;
    location[axis] = dir[axis] > 0 ? h[axis] - (M[axis] - L[axis]) : h[axis] + (L[axis] - m[axis]);
}

// False when the file could not be read (nothing was added).
bool DropPartsFile(int16_t area, float x, float y, const QString& folder, const QString& name, int32_t flen,
                   int16_t format) {
    const QString path = folder + name;
    const vxb::EnginePath file(path);
    if (!file.ok()) {
        DropFailed();
        return false;
    }
    int32_t parts = -1;
    {
        fil::BusyCursor busy;
        Cmd_ShowMessage(U(fil::kLoading));
        if (format == -1) {
            const int32_t* dxf = g_palSettings.dxf;
            vxb::SceneLoadScope loading;
            parts = Vxi_DXFRead(file.c_str(), dxf[0], dxf[1], dxf[2], dxf[3], g_sel.g_levelParts);
            // Named after the file dropped, not the alias the engine read.
            if (parts >= 0 && file.aliased()) Utl_NameAfterFile(parts, path);
        } else {
            QString comment;
            int32_t flags = 0;
            parts = fil::ReadIn(fil::SceneFolderOf(path), path, flen,
                                [&] { return vxb::LoadFile(g_sel.g_levelParts, path, &comment, flen, &flags); });
            // The file may have brought colours.
            g_clr.g_colorCount = 0;
            Clr_LoadColorList();
        }
    }
    if (parts < 0) {
        DropFailed();
        return false;
    }
    Cmd_ShowMessage(U(fil::kLoadDone));

    Sel_Deselect();
    g_sel.g_currentParts = parts;
    Vxi_SelectParts(parts);
    Drw_ApplyPartsHandles(parts);
    float location[3], rotation[3], size[3];
    if (Vxi_GetPartsOffset(parts, location, rotation, size) == 0) {
        PlaceDroppedParts(parts, area, x, y, location);
        Vxi_SetPartsOffset(parts, location, rotation, size);
        // A door or window dropped on a wall opens it and turns along it;
        // the second round cuts with the turned item's bounds.
        if (WallHoleMode()) {
            for (int round = 0; round < 2; ++round) {
                Sel_OpenWallHole(location, rotation, size);
                Vxi_SetPartsOffset(parts, location, rotation, size);
            }
        }
    }
    QString partsName;
    if (vxb::GetPartsName(parts, &partsName) >= 0 && partsName == U("ルート")) {
        const vxb::EngineText stem(vxb::FittingText(name.left(qMax<qsizetype>(0, name.size() - 4))));
        if (stem.ok()) Vxi_SetPartsName(parts, stem.c_str());
    }
    Cmd_MarkDocModified();
    if (g_cmd.g_editState == kWalkEditState) Mai_LeaveWalkThrough();
    if (g_cmd.g_editState != 14) Cmd_SetEditState(2);
    if (g_mai.g_levWindowOpen) {
        if (g_filHooks.addCurrentPartsNodes) g_filHooks.addCurrentPartsNodes();
        MarkTreeNodes();
    }
    Cmd_FillPartsLayerCombo();
    fil::SelectPartsLayer(g_sel.g_levelParts);
    Mai_UpdatePalette();
    Mai_QueryUnloadedTexture();
    g_sel.g_dragOperation = -1;
    return true;
}

bool DropTextureFile(int16_t area, float x, float y, const QString& path) {
    // A picture that cannot be read says why and changes nothing.
    if (!Utl_CheckTextureImage(Mai_Window(), path)) return false;
    if (g_pal.pickAtDrop == -1) {
        Sel_Deselect();
        if (PickDropTarget(area, x, y, g_palSettings.texCfg[0]) == -1) return false;
    }
    int16_t kind = -1;
    const bool parts = g_sel.g_currentParts >= 0;
    switch (g_palSettings.texCfg[0]) {
    case 0: kind = parts ? 0 : ShapeSet() ? 2 : -1; break;
    case 1: kind = g_sel.g_dropElement >= 0 ? 1 : parts ? 0 : ShapeSet() ? 2 : -1; break;
    case 2: kind = ShapeSet() ? 2 : -1; break;
    case 3: kind = ShapeSet() && g_sel.g_pickedPrimitive >= 0 ? 3 : -1; break;
    default: break;
    }
    // The scene keeps the image's name: an image whose name it cannot keep
    // is taken in under one it can.
    const std::optional<QString> stored = Utl_StoredFile(Mai_Window(), path);
    if (!stored) return false;
    if (Mai_DropTexture(kind, *stored) == 0) {
        DropFailed();
        return false;
    }
    FinishApply();
    return true;
}

bool ColorEquals(const ColorValues& a, const ColorValues& b) {
    const float* fa = &a.ambient[0];
    const float* fb = &b.ambient[0];
    const float va[16] = {fa[0], fa[1], fa[2], a.diffuse[0], a.diffuse[1], a.diffuse[2], a.specular[0], a.specular[1],
                          a.specular[2], a.emissive[0], a.emissive[1], a.emissive[2], a.opacity, a.refraction,
                          a.reflectance, a.shininess};
    const float vb[16] = {fb[0], fb[1], fb[2], b.diffuse[0], b.diffuse[1], b.diffuse[2], b.specular[0], b.specular[1],
                          b.specular[2], b.emissive[0], b.emissive[1], b.emissive[2], b.opacity, b.refraction,
                          b.reflectance, b.shininess};
    for (int i = 0; i < 16; ++i)
        if (va[i] != vb[i]) return false;
    return a.kind == b.kind;
}

// The engine colour of a palette colour: a colour in use by its index
// (flen -index), a colour file's colour (`file`) matched by name and values
// in the colour list, else new.
int32_t DropColorIndex(int32_t flen, const ClrFileColor* file) {
    if (!file) return -flen;
    const ColorValues& loaded = file->values;
    const QString& name = file->name;
    if (g_clr.g_colorCount == 0) Clr_LoadColorList();
    for (int32_t i = 0; i < g_clr.g_colorCount && i < int32_t(g_clr.g_colorList.size()); ++i) {
        if (g_clr.g_colorList[i].name != name) continue;
        ColorValues v{};
        vxb::EngineString n;
        if (Vxi_GetColor(g_clr.g_colorList[i].index, &v, n.out()) == 0 && ColorEquals(v, loaded))
            return g_clr.g_colorList[i].index;
    }
    const int32_t index = Vxi_CreateColor();
    if (index < 0) return index;
    const vxb::EngineText engineName(name);
    Vxi_SetColor(index, &loaded, engineName.ok() ? engineName.c_str() : "");
    g_clr.g_colorCount = 0;
    Clr_LoadColorList();
    return index;
}

// `fromFile`: the palette item is a colour file at `path`, else a colour in
// use (flen -index).
bool DropColor(int16_t area, float x, float y, const QString& path, int32_t flen, bool fromFile) {
    // A colour file that cannot be read says why and colours nothing.
    ClrFileColor file;
    if (fromFile && !Clr_ReadColorFile(Mai_Window(), path, file)) return false;
    if (g_pal.pickAtDrop == -1) {
        Sel_Deselect();
        if (PickDropTarget(area, x, y, g_palSettings.colCfg0) == -1) return false;
    }
    const int32_t colour = DropColorIndex(flen, fromFile ? &file : nullptr);
    if (colour < 0) {
        DropFailed();
        return false;
    }
    int32_t target = -1;
    bool shape = false;
    switch (g_palSettings.colCfg0) {
    case 0: target = g_sel.g_currentParts; shape = target < 0; break;
    case 1: target = g_sel.g_dropElement >= 0 ? g_sel.g_dropElement : g_sel.g_currentParts; shape = target < 0; break;
    case 2: shape = true; break;
    default: break;
    }
    if (target >= 0) {
        Vxi_BackupParts(target);
        g_cmd.g_lastUndoKind = 12;
        Vxi_SetPartsColor(target, colour);
        RemovePrimitiveTextureFromParts(target);
        Vxi_RemovePartsTexture(target);
    } else if (shape && ShapeSet()) {
        Vxi_BackupShape(g_sel.g_currentModel, g_sel.g_currentShape);
        g_cmd.g_lastUndoKind = 13;
        Vxi_SetShapeColor(g_sel.g_currentModel, g_sel.g_currentShape, colour);
        RemovePrimitiveTexture();
        Vxi_RemoveShapeTexture(g_sel.g_currentModel, g_sel.g_currentShape);
    }
    FinishApply();
    return true;
}

}  // namespace

void Mai_DragEnterArea(bool fromBrowser) {
    if (TreeDragging()) return;
    if (fromBrowser) {
        g_pal.dragFromBrowser = 1;
        FileSelectForm::Dragstart();
    }
}

void Mai_DropOnArea(int16_t area, float x, float y, bool fromBrowser) {
    if (TreeDragging()) return;
    QString folder, name;
    int32_t width = 0, height = 0, flen = 0;
    int16_t format = 1, kind = 1;
    if (fromBrowser) {
        if (FileSelectForm::DragFileInfo(folder, name, width, height, flen) != 1) return;
        if (name.endsWith(QLatin1String(".vxs"), Qt::CaseInsensitive)) format = 0;
    } else {
        if (DragFileInfo(folder, name, width, height, flen, format) != 1) return;
        kind = g_pal.filetype;
    }
    if (g_crt.g_createKind != -1) Mai_CancelModelCreate(-1);
    switch (kind) {
    case 1:
        // A file from the browser that adds nothing leaves the program as
        // it was before the browser opened.
        if (!DropPartsFile(area, x, y, folder, name, flen, format) && fromBrowser)
            Cmd_SetEditState(FileSelectForm::StateBeforeBrowser());
        break;
    case 2:
        if (!DropTextureFile(area, x, y, folder + name)) return;
        break;
    case 3:
        if (!DropColor(area, x, y, folder + name, flen, format == -2)) return;  // -2: a colour file
        break;
    default: break;
    }
    Drw_RedrawAll();
}

int32_t Mai_CreateDropTexture(const QString& path) {
    const vxb::EnginePath file(path);
    if (!file.ok()) return -11;
    const int32_t texture = Vxi_CreateTexture(file.c_str());
    if (texture < 0) return texture;
    const int32_t p = g_palSettings.texCfg[2];
    const int32_t projection = p == 4 ? 3 : (g_palTex.Pal_method < 4 ? p : p + 4);
    Vxi_SetTextureInfo(texture, projection, g_palSettings.texCfg[1], g_palTex.Pal_HDiv, g_palTex.Pal_VDiv,
                       g_palTex.Pal_modulation, g_palTex.Pal_reverse, float(g_palTex.Pal_rotate));
    return texture;
}

int16_t Mai_ChangePartsTexture(int32_t parts, const QString& path) {
    const vxb::EnginePath file(path);
    if (!file.ok()) return 0;
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Vxi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) {
            const int32_t texture = Vxi_GetShapeTexture(model, s);
            if (texture < 0) {
                const int32_t made = Mai_CreateDropTexture(path);
                if (made < 0) return 0;
                Vxi_SetShapeTexture(model, s, made);
                Vxi_CalcShapeTexture(model, s);
            } else if (Vxi_ChangeTextureImage(texture, file.c_str()) < 0) {
                return 0;
            }
        }
    }
    const int32_t children = Vxi_GetChildPartsNum(parts);
    for (int32_t i = 0; i < children; ++i)
        if (Mai_ChangePartsTexture(Vxi_GetChildPartsIndex(parts, i), path) == 0) return 0;
    return -1;
}

int16_t Mai_DropTexture(int16_t kind, const QString& path) {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    if (kind == 0 || kind == 1) {
        const int32_t target = kind == 0 ? g_sel.g_currentParts : g_sel.g_dropElement;
        Vxi_BackupParts(target);
        RemovePrimitiveTextureFromParts(target);
        if (g_palTex.Pal_UseDefalut == 1) {
            if (Mai_ChangePartsTexture(target, path) == 0) return 0;
        } else {
            const int32_t texture = Mai_CreateDropTexture(path);
            if (texture < 0) return 0;
            Vxi_SetPartsTexture(target, texture);
            Vxi_CalcPartsTexture(target);
        }
        g_cmd.g_lastUndoKind = 8;
    } else if (kind == 2 || kind == 3) {
        Vxi_BackupShape(model, shape);
        const int32_t face = g_sel.g_pickedPrimitive;
        if (kind == 2) RemovePrimitiveTexture();
        const int32_t present =
            kind == 2 ? Vxi_GetShapeTexture(model, shape) : Vxi_GetPrimitiveTexture(model, shape, face);
        if (g_palTex.Pal_UseDefalut != 1 || present < 0) {
            const int32_t texture = Mai_CreateDropTexture(path);
            if (texture < 0) return 0;
            if (kind == 2) {
                Vxi_SetShapeTexture(model, shape, texture);
                Vxi_CalcShapeTexture(model, shape);
            } else {
                Vxi_SetPrimitiveTexture(model, shape, face, texture);
                Vxi_CalcPrimitiveTexture(model, shape, face);
            }
        } else {
            const vxb::EnginePath file(path);
            if (!file.ok() || Vxi_ChangeTextureImage(present, file.c_str()) < 0) return 0;
        }
        g_cmd.g_lastUndoKind = 9;
    }
    return -1;
}

void RemovePrimitiveTexture() {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    if (model < 0 || shape < 0) return;
    const int32_t faces = Vxi_GetPrimitiveListNum(model, shape);
    for (int32_t f = 0; f < faces; ++f) Vxi_RemovePrimitiveTexture(model, shape, f);
}

void RemovePrimitiveTextureFromParts(int32_t parts) {
    if (parts < 0) return;
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Vxi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) {
            const int32_t faces = Vxi_GetPrimitiveListNum(model, s);
            for (int32_t f = 0; f < faces; ++f) Vxi_RemovePrimitiveTexture(model, s, f);
        }
    }
    const int32_t children = Vxi_GetChildPartsNum(parts);
    for (int32_t i = 0; i < children; ++i) RemovePrimitiveTextureFromParts(Vxi_GetChildPartsIndex(parts, i));
}

/*
 * Keeps the tree of the level window in step with the parts, models, shapes, lights, views and
 * paths of the engine. The engine writes a listing into the work folder, Tre_ReadLevelFile copies
 * it into the window's second list, and Tre_BuildTree or Tre_BuildPartsNodes turns those lines
 * into nodes, so the three steps must run in that order. Each node carries a text key whose first
 * letters give its kind and whose numbers give engine indexes; lookups and selection queries work
 * by parsing these keys. Without a level window there is no tree, and the building functions
 * return early.
 */
#include "hierarchy/tre_tree.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/mai_file_support.h"
#include "core/mai_shell.h"
#include "core/mai_work_folder.h"
#include "core/sel_selection.h"
#include "core/utl_helpers.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/vx_binding.h"
#include "hierarchy/lev_window_form.h"
#include "core/mai_levels.h"
#include "vxeng_api.h"

TreGlobals g_tre;

namespace {

// Both roles sit on column 0. The image number is stored beside the icon because it cannot be read
// back from a QIcon.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// Null while the level window does not exist, so callers test the result before they touch nodes.
QTreeWidget* Tv() {
    Lev_WindowForm* w = Lev_WindowForm::instance();
    return w ? w->tree() : nullptr;
}

QString U(const char* s) { return QString::fromUtf8(s); }

// The kinds as used below: 0 placement, 1 sensors, 2 routes, 3 attribute, 4 actions, 5 anchor, 6
// inline, 7 link files, 8 textures, 9 colour.
bool Shown(int kind) { return g_tre.g_levItemVisible[kind] != 0; }

// The decimal number at `from` (an optional minus sign, then digits); 0
// when there is none.
int32_t NumberAt(const QString& text, qsizetype from) {
    // Stops at the first character that is no digit: "M3_7" read from 1 yields 3 and leaves the
    // serial after the underscore.
    qsizetype end = from;
    if (end < text.size() && text[end] == u'-') ++end;
    while (end < text.size() && text[end].isDigit()) ++end;
    return text.mid(from, end - from).toInt();
}

// Parents come before their children and siblings in order. Lookups that return the first match
// and the link test in AddListingNode depend on this order.
void Collect(QTreeWidgetItem* node, QList<QTreeWidgetItem*>& out) {
    out.append(node);
    for (int i = 0; i < node->childCount(); ++i) Collect(node->child(i), out);
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text, int16_t image) {
    // A null parent makes a top-level node; a null result means there is no tree.
    QTreeWidget* tv = Tv();
    if (!tv) return nullptr;
    auto* node = new QTreeWidgetItem(QStringList(text));
    node->setData(0, kKeyRole, key);
    if (parent)
        parent->addChild(node);
    else
        tv->addTopLevelItem(node);
    Tre_SetNodeImage(node, image);
    return node;
}

QTreeWidgetItem* Selected() {
    Lev_WindowForm* w = Lev_WindowForm::instance();
    return w ? w->selectedNode() : nullptr;
}

QString SelectedKey() { return Tre_NodeKey(Selected()); }

// The model number of a model or link key ("M3_7", "&3_8").
int32_t ModelOfModelKey(const QString& key) { return NumberAt(key, 1); }

bool IsModelNodeOf(const QTreeWidgetItem* node, int32_t model) {
    // Link nodes start with '&' and therefore do not count as nodes of the model.
    const QString key = Tre_NodeKey(node);
    return key.startsWith(u'M') && ModelOfModelKey(key) == model;
}

// One line of the listing: parent key, object key, name, flag. Keys and
// flags hold no bars, so a name keeps any bar it contains.
struct ListingLine {
    QString parentKey, key, name;
    int flag = 0;
    bool ok = false;
};

ListingLine SplitLine(const QString& line) {
    ListingLine out;
    const QStringList f = line.split(u'|');
    if (f.size() < 4) return out;
    out.parentKey = f.first().trimmed();
    out.key = f[1].trimmed();
    // The name is what lies between the first two fields and the last one. "P0|P5|a|b|1" splits
    // into five pieces, of which mid(2, 2) rejoins as "a|b", and the flag is 1.
    out.name = f.mid(2, f.size() - 3).join(u'|').trimmed();
    out.flag = f.last().trimmed().toInt();
    out.ok = true;
    return out;
}

// The fields of one line of the engine's file. The engine writes fixed
// columns (11 | 11 | 30 | flag), which are taken as such, so that a bar or
// a second byte equal to a bar inside the name cannot shift the fields.
QList<QByteArray> ListingFields(const QByteArray& line) {
    // Bars at 11, 23 and 54 prove the fixed layout: the name fills bytes 24 to 53 and the flag
    // starts at 55, so a line needs at least 56 bytes.
    if (line.size() >= 56 && line[11] == '|' && line[23] == '|' && line[54] == '|')
        return {line.left(11), line.mid(12, 11), line.mid(24, 30), line.mid(55)};
    // Lines of another shape are split at their bars.
    return line.split('|');
}

// The second list of the window is the store for the listing; its item texts are read back as
// data.
QStringList ListingLines() {
    QStringList lines;
    if (Lev_WindowForm* w = Lev_WindowForm::instance())
        for (int i = 0; i < w->list2()->count(); ++i) lines.append(w->list2()->item(i)->text());
    return lines;
}

// Works with engine getters that share this signature. A failing getter yields an empty string.
QString EngineName(int32_t (*get)(int32_t, char**), int32_t index) {
    vxb::EngineString s;
    return get(index, s.out()) >= 0 ? s.text() : QString();
}

// Information nodes of a part (placement, sensors, routes).
void AddPartsInfo(QTreeWidgetItem* node, int32_t parts) {
    // The information keys put one letter before the part's key, so "P5" gives "DP5", "FP5" and
    // "RP5". Tre_SelectedModelIndex relies on this when it reads the number from position 2.
    const QString key = Tre_NodeKey(node);
    if (Shown(0)) AddNode(node, U("D") + key, U("配置位置"), kImgPlacement);
    if (Shown(1)) {
        // Groups with a count of zero get no node.
        const int32_t n = Vxi_GetSensorNum(parts);
        if (n > 0) AddNode(node, U("F") + key, U("ｾﾝｻｰ(%1)").arg(n), kImgSensors);
    }
    if (Shown(2)) {
        const int32_t n = Vxi_GetActionRouteNum(parts);
        if (n > 0) AddNode(node, U("R") + key, U("ﾙｰﾄ(%1)").arg(n), kImgRoutes);
    }
}

// The attribute node's text: its record's name field.
QString AttributeText(int32_t attribute) {
    vxb::EngineString text;
    int32_t flag = 0;
    Vxi_GetAttribute(attribute, text.out(), &flag);
    return U("属性:") + text.text().left(48).trimmed();
}

// Information nodes of a model and its expand placeholder.
void AddModelInfo(QTreeWidgetItem* node, int32_t model) {
    const QString key = Tre_NodeKey(node);
    const int32_t attribute = Vxi_GetAttributeIndex(model);
    if (Shown(3) && attribute >= 0) AddNode(node, U("T") + key, AttributeText(attribute), kImgAttribute);
    if (Shown(4) && Vxi_CheckAction(model) != 1) {
        const int32_t n = Vxi_GetActionNum(model);
        if (n > 0) AddNode(node, U("C") + key, U("動作(%1)").arg(n), kImgAction);
    }
    // Anchor and inline belong to a part, not to a model, so they are read from the first part
    // that uses the model.
    const int32_t user = Vxi_GetModelParentPartsIndex(model, 0);
    if (Shown(5)) {
        vxb::EngineString description, url;
        if (Vxi_GetPartsAnchor(user, description.out(), url.out()) != -1)
            AddNode(node, U("A") + key, U("ｱﾝｶｰ(") + url.text() + u')', kImgAnchor);
    }
    if (Shown(6)) {
        vxb::EngineString url;
        int32_t flag = 0;
        if (Vxi_GetPartsInline(user, url.out(), &flag) != -1)
            AddNode(node, U("I") + key, U("ｲﾝﾗｲﾝ(") + url.text() + u')', kImgInline);
    }
    if (Shown(7) && attribute >= 0) {
        const int32_t n = Vxi_GetObjectNum(attribute);
        if (n > 0) AddNode(node, U("O") + key, U("リンクファイル(%1)").arg(n), kImgLinkFiles);
    }
    // An empty child makes the node expandable before its shapes are listed. For model 3 its key
    // is "SH0_3": the leading S lets Tre_RebuildModelNode delete it, and the missing M after the
    // underscore keeps Tre_FindShapeNode from taking it for shape 0.
    if (node->childCount() == 0 && Vxi_GetShapeNum(model) > 0)
        AddNode(node, U("SH0_%1").arg(model), QString(), 0);
}

QString TextureFile(int32_t texture) {
    if (texture < 0) return QString();
    vxb::EngineString file;
    if (Vxi_GetTextureFilename(texture, file.out()) < 0) return QString();
    QString shortened;
    Utl_ShortPath(file.text(), 18, shortened);
    // An empty result means no texture to the callers, so a texture whose shortened name is empty
    // returns a space instead. The callers trim it for display.
    return shortened.isEmpty() ? QStringLiteral(" ") : shortened;
}

// The sub-nodes of a shape node: anchor, inline, textures, colour.
void AddShapeSubNodes(QTreeWidgetItem* node, int32_t model, int32_t shape) {
    const QString key = Tre_NodeKey(node);
    // For "SH2_M3_7" the tail is "2_M3_7", so the anchor's key becomes "SA2_M3_7" and still yields
    // shape 2 and model 3.
    const QString tail = key.mid(2);  // shape index, "_" and the model key
    if (Shown(5)) {
        vxb::EngineString description, url;
        if (Vxi_GetShapeAnchor(model, shape, description.out(), url.out()) >= 0)
            AddNode(node, U("SA") + tail, U("ｱﾝｶｰ(") + url.text() + u')', kImgAnchor);
    }
    if (Shown(6)) {
        vxb::EngineString url;
        int32_t flag = 0;
        if (Vxi_GetShapeInline(model, shape, url.out(), &flag) >= 0)
            AddNode(node, U("SI") + tail, U("ｲﾝﾗｲﾝ(") + url.text() + u')', kImgInline);
    }
    if (Shown(8)) {
        // The group is made on demand: by the shape's own texture, which then names it, or else by
        // the first face that has a texture.
        QTreeWidgetItem* group = nullptr;
        const QString own = TextureFile(Vxi_GetShapeTexture(model, shape));
        if (!own.isEmpty()) group = AddNode(node, U("ST0") + key, U("ﾃｸｽﾁｬ - ") + own.trimmed(), kImgTexture);
        const int32_t faces = Vxi_GetPrimitiveListNum(model, shape);
        for (int32_t j = 0; j < faces; ++j) {
            vxb::EngineString name;
            if (Vxi_GetPrimitiveName(model, shape, j, name.out()) < 0) continue;
            const QString file = TextureFile(Vxi_GetPrimitiveTexture(model, shape, j));
            if (file.isEmpty()) continue;
            if (!group) group = AddNode(node, U("ST0") + key, U("ﾃｸｽﾁｬ"), kImgTexture);
            // Face numbers start at 1 in the key because "ST0" is taken by the group. Face 0 of
            // "SH2_M3_7" becomes "ST1SH2_M3_7".
            AddNode(group, U("ST%1").arg(j + 1) + key, U("ﾃｸｽﾁｬ[") + name.text() + U("]-") + file.trimmed(),
                    kImgTexture);
        }
    }
    if (Shown(9)) {
        const int32_t colour = Vxi_GetShapeColor(model, shape);
        if (colour >= 0) {
            ColorValues values{};
            vxb::EngineString name;
            Vxi_GetColor(colour, &values, name.out());
            AddNode(node, U("SC") + key, U("色 - ") + name.text(), kImgColour);
        }
    }
}

QTreeWidgetItem* AddShape(QTreeWidgetItem* modelNode, int32_t model, int32_t shape) {
    vxb::EngineString name;
    Vxi_GetShapeName(model, shape, name.out());
    const int32_t type = Vxi_GetShapeType(model, shape);
    // The current shape takes its picture from a separate run of images. The shape type is the
    // offset within either run, and a negative type counts as 0.
    const bool current = g_sel.g_currentModel == model && g_sel.g_currentShape == shape;
    QTreeWidgetItem* node =
        AddNode(modelNode, U("SH%1_").arg(shape) + Tre_NodeKey(modelNode), U("%1(%2)").arg(name.text()).arg(shape),
                int16_t((current ? kImgCurrentShape : kImgShape) + qMax(type, 0)));
    AddShapeSubNodes(node, model, shape);
    return node;
}

// The node of one listing line; `full` for the full and subtree builds.
QTreeWidgetItem* AddListingNode(const ListingLine& l, QTreeWidgetItem* parentOverride, bool full) {
    QTreeWidget* tv = Tv();
    // The parent is looked up by key, so the listing must name a part before its contents. An
    // override is passed for the first line of a subtree, whose place the caller decides.
    QTreeWidgetItem* parent = parentOverride ? parentOverride : Tre_FindNode(l.parentKey);
    // The root part becomes a top-level node and is handled before the parent test, which it would
    // fail.
    if (l.key == QLatin1String("P0") && !parentOverride) {
        QTreeWidgetItem* root = AddNode(nullptr, l.key, l.name, kImgRoot);
        if (full && Shown(1) && Vxi_GetSensorNum(0) > 0)
            AddNode(root, U("FP0"), U("ｾﾝｻｰ(%1)").arg(Vxi_GetSensorNum(0)), kImgSensors);
        return root;
    }
    // A line whose parent is not in the tree is dropped, and so are the lines below it.
    if (!parent || !tv) return nullptr;
    if (l.key.startsWith(u'P')) {
        QTreeWidgetItem* node = AddNode(parent, l.key, l.name, l.flag != 0 ? kImgParts : kImgPartsLeaf);
        if (full) AddPartsInfo(node, NumberAt(l.key, 1));
        return node;
    }
    if (!l.key.startsWith(u'M')) return nullptr;
    const int32_t model = NumberAt(l.key, 1);
    // One model can stand under several parts, so a running serial keeps the keys apart: the
    // listing's "M3" becomes "M3_7" here and "M3_8" at its next place.
    const QString key = U("M%1_%2").arg(model).arg(g_tre.g_modelNodeSerial++);
    QTreeWidgetItem* node = AddNode(parent, key, l.name, kImgModel);
    if (!full) return node;
    if (Vxi_GetParentPartsNum(model) > 1) {
        int seen = 0;
        // Finds the second full node of this model in tree order. If that is the new node, it
        // becomes a link: "M3_8" turns into "&3_8" and gets no information nodes. Links no longer
        // count as full nodes, so a third occurrence after the first is again the second match and
        // becomes a link too.
        for (QTreeWidgetItem* n : Tre_AllNodes()) {
            if (!IsModelNodeOf(n, model) || ++seen < 2) continue;
            if (n == node) {
                node->setText(0, U("リンク[%1]").arg(model));
                node->setData(0, kKeyRole, u'&' + key.mid(1));
                return node;
            }
            break;
        }
    }
    // Reached by the full nodes only; links have returned above with their own text.
    node->setText(0, U("%1[%2]").arg(l.name).arg(model));
    AddModelInfo(node, model);
    return node;
}

void ExpandParts(bool modelsToo) {
    QTreeWidget* tv = Tv();
    if (!tv) return;
    const QSignalBlocker block(tv);
    // Folds the tree up first, so what is open afterwards depends on the keys alone and not on
    // what was open before.
    for (QTreeWidgetItem* n : Tre_AllNodes()) n->setExpanded(false);
    for (QTreeWidgetItem* n : Tre_AllNodes()) {
        const QString key = Tre_NodeKey(n);
        // Opens the ancestors and not the node itself, so the parts come into view while their own
        // details stay folded.
        if (key.startsWith(u'P') || (modelsToo && key.startsWith(u'M')))
            for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
    }
}

void AddGroups() {
    // The group keys carry no number. Their members append the engine's index, as in "LT4", which
    // is how the remove functions find them.
    QTreeWidgetItem* lights = AddNode(nullptr, U("LT"), U("光源"), kImgLight);
    vxb::EngineString name;
    for (int32_t light = Vxi_GetTopLightIndex(name.out()); light >= 0; light = Vxi_GetNextLightIndex(name.out())) {
        LightValues values{};
        vxb::EngineString lightName;
        Vxi_GetLight(light, &values, lightName.out());
        const QString state = Vxi_GetLightSwitch(light) == 1 ? U("(ON)") : U("(OFF)");
        // The kind is clamped to 0 to 2 because it is added to the first light image; other values
        // would pick an unrelated picture.
        AddNode(lights, U("LT%1").arg(light), lightName.text() + state, int16_t(kImgLight + qBound(0, values.kind, 2)));
    }
    QTreeWidgetItem* views = AddNode(nullptr, U("LP"), U("視点"), kImgView);
    vxb::EngineString viewName;
    // The single entry of table 0 gets -1, a number the columns of table 1 cannot have, since
    // their loop ends at a negative index.
    if (Vxi_GetViewNameTop(0, viewName.out()) >= 0) AddNode(views, U("LP-1"), viewName.text(), kImgView);
    for (int32_t column = Vxi_GetViewNameTop(1, viewName.out()); column >= 0;
         column = Vxi_GetViewNameNext(1, viewName.out()))
        AddNode(views, U("LP%1").arg(column), viewName.text(), kImgView);
    QTreeWidgetItem* paths = AddNode(nullptr, U("WP"), U("導線"), kImgWalkPath);
    for (int32_t row = Vxi_GetViewNameTop(2, viewName.out()); row >= 0; row = Vxi_GetViewNameNext(2, viewName.out()))
        AddNode(paths, U("WP%1").arg(row), viewName.text(), kImgWalkPath);
}

bool PartsNodeHasChildren(QTreeWidgetItem* node) { return node->childCount() > 0; }

void RemoveFirst(const QString& key) {
    if (QTreeWidgetItem* node = Tre_FindNode(key)) {
        // Deleting an item also takes it out of the tree together with its children. The menus
        // follow because the selected node may have been among them.
        delete node;
        Tre_UpdateNodeMenus(0);
    }
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------

QString Tre_NodeKey(const QTreeWidgetItem* node) { return node ? node->data(0, kKeyRole).toString() : QString(); }

int16_t Tre_NodeImage(const QTreeWidgetItem* node) { return node ? int16_t(node->data(0, kImageRole).toInt()) : 0; }

void Tre_SetNodeImage(QTreeWidgetItem* node, int16_t image) {
    if (!node) return;
    node->setData(0, kImageRole, image);
    // Images of 0 or below show no icon; the shape placeholder uses this.
    node->setIcon(0, image > 0 ? Lev_WindowForm::picture(image) : QIcon());
}

QList<QTreeWidgetItem*> Tre_AllNodes() {
    QList<QTreeWidgetItem*> out;
    if (QTreeWidget* tv = Tv())
        for (int i = 0; i < tv->topLevelItemCount(); ++i) Collect(tv->topLevelItem(i), out);
    return out;
}

QTreeWidgetItem* Tre_FindNode(const QString& key) {
    // Cleared marks are empty strings, so looking one up finds nothing instead of a node without a
    // key.
    if (key.isEmpty()) return nullptr;
    // A linear walk that returns the first match in tree order. It gathers the nodes anew on each
    // call, so no pointer outlives a change to the tree.
    for (QTreeWidgetItem* n : Tre_AllNodes())
        if (Tre_NodeKey(n) == key) return n;
    return nullptr;
}

void Tre_RemoveNodeAndTidyParent(QTreeWidgetItem* node) {
    if (!node) return;
    // The parent has to be fetched before the delete. The root keeps its own picture even when it
    // becomes empty.
    QTreeWidgetItem* parent = node->parent();
    delete node;
    if (parent && Tre_NodeKey(parent) != QLatin1String("P0") && parent->childCount() == 0)
        Tre_SetNodeImage(parent, kImgPartsLeaf);
}

QString Tre_ListingPath() { return g_mai.g_workDir + QStringLiteral("PLEVEL.DAT"); }

bool Tre_WriteListing(int32_t parts) {
    // Into the work folder, made anew when a cleaner took it away; without
    // one the box says why there is no listing.
    QWidget* owner = Lev_WindowForm::instance();
    if (!owner) owner = Mai_Window();
    const QString failed = QStringLiteral("パーツ階層の一覧を作れませんでした。");
    if (!fil::WorkFolderAt(owner, failed)) return false;
    const vxb::EnginePath path(Tre_ListingPath());
    if (!path.ok()) return false;
    const int32_t written = Vxi_PartsDirInfFileOut(parts, path.c_str());
    // 0 is the engine's success value. Of the failures only the two codes below bring up a box;
    // others just return false.
    if (written == 0) return true;
    // The work folder stands but took no listing (a full disk, a folder
    // closed to writing): the box says why as well.
    constexpr int32_t kCannotOpen = -11, kShortWrite = -13;
    if (written == kCannotOpen || written == kShortWrite)
        Plt::ShowMessage(owner, U("確認"),
                         failed + u'\n' +
                             Utl_WriteFailureCause(QDir::cleanPath(g_mai.g_workDir), true, Vxi_GetLastWriteError()),
                         Plt::MsgIcon::Critical);
    return false;
}

int32_t Tre_KeyModelIndex(const QString& key) {
    if (key.startsWith(u'M') || key.startsWith(u'&')) return NumberAt(key, 1);
    // For shape keys the model follows the underscore: "SH2_M3_7" yields 3. Keys without an M
    // right after the first underscore, such as "DP5" or "TM3_7", yield -1.
    const qsizetype bar = key.indexOf(u'_');
    if (bar < 0 || bar + 1 >= key.size() || key[bar + 1] != u'M') return -1;
    return NumberAt(key, bar + 2);
}

int32_t Tre_KeyShapeIndex(const QString& key) {
    if (!key.startsWith(u'S') || key.size() < 3) return -1;
    if (key.startsWith(QLatin1String("SH")) || key.startsWith(QLatin1String("SA")) ||
        key.startsWith(QLatin1String("SI")))
        return NumberAt(key, 2);
    // "SC" and "ST" nodes carry the shape key after their own code.
    const qsizetype sh = key.indexOf(QLatin1String("SH"), 2);
    // "SCSH2_M3_7" and "ST1SH2_M3_7" both yield 2. The search starts at 2 to step over the node's
    // own code.
    return sh < 0 ? -1 : NumberAt(key, sh + 2);
}

int32_t Tre_NodePartsIndex(QTreeWidgetItem* node) {
    // Starts with the node itself, so a part yields its own index and other nodes that of the
    // nearest part above. Lights, views and paths have none and yield 0, the root's index.
    for (QTreeWidgetItem* n = node; n; n = n->parent()) {
        const QString key = Tre_NodeKey(n);
        if (key.startsWith(u'P')) return NumberAt(key, 1);
    }
    return 0;
}

// ---- building ---------------------------------------------------------------------

void Tre_ReadLevelFile() {
    Lev_WindowForm* w = Lev_WindowForm::instance();
    if (!w) return;
    // Cleared before the file is opened, so a missing listing leaves an empty list and not the
    // lines of the previous one.
    w->list2()->clear();
    QFile file(Tre_ListingPath());
    if (g_mai.g_workDir.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        QStringList fields;
        for (const QByteArray& field : ListingFields(line)) {
            QString text = vxb::FromCp932(field);
            // A name cut inside a double-byte character loses the half.
            while (text.endsWith(QChar(QChar::ReplacementCharacter))) text.chop(1);
            fields << text;
        }
        // Joined with bars again, in the form SplitLine takes apart.
        const QString text = fields.join(u'|');
        w->list2()->addItem(text);
    }
}

void Tre_BuildTree(int16_t clear, int16_t underSelected) {
    QTreeWidget* tv = Tv();
    if (!tv) return;
    // Keeps the tree's signals from reaching their handlers while nodes are half built.
    const QSignalBlocker block(tv);
    const QStringList lines = ListingLines();
    // -1 rebuilds the whole tree with its light, view and path groups. Other values add the
    // listing as a subtree and leave the existing nodes in place.
    if (clear == -1) {
        tv->clear();
        for (const QString& line : lines) {
            const ListingLine l = SplitLine(line);
            if (l.ok) AddListingNode(l, nullptr, true);
        }
        AddGroups();
        ExpandParts(false);
        return;
    }
    bool first = true;
    for (const QString& line : lines) {
        const ListingLine l = SplitLine(line);
        if (!l.ok) continue;
        // The first usable line is the top of the subtree. It goes under the selected node or
        // under the shown level, whatever parent the listing names; the lines after it find their
        // parents by key.
        if (first) {
            QTreeWidgetItem* under =
                underSelected == 1 ? Selected() : Tre_FindNode(QStringLiteral("P%1").arg(g_sel.g_levelParts));
            if (!under) return;
            AddListingNode(l, under, true);
            // The part now has contents, so it loses the leaf picture. The root keeps its own.
            if (Tre_NodeKey(under) != QLatin1String("P0")) Tre_SetNodeImage(under, kImgParts);
            first = false;
        } else {
            AddListingNode(l, nullptr, true);
        }
    }
    ExpandParts(false);
}

bool Tre_IsNodeAbsent(const QString& parentKey, const QString& key) {
    const QList<QTreeWidgetItem*> nodes = Tre_AllNodes();
    // Starts at 1 to pass over the first node of the tree.
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        const QString k = Tre_NodeKey(nodes[i]);
        if (!k.startsWith(u'M') && !k.startsWith(u'P')) continue;
        // Listing keys have no serial, so "M3_7" is cut to "M3" before the comparison. The
        // parent's key must match too, as the same model may stand under another part.
        const QString compared = k.startsWith(u'M') ? k.left(k.indexOf(u'_')) : k;
        if (compared == key && Tre_NodeKey(nodes[i]->parent()) == parentKey) return false;
    }
    return true;
}

void Tre_BuildPartsNodes() {
    QTreeWidget* tv = Tv();
    if (!tv) return;
    const QStringList lines = ListingLines();
    {
        const QSignalBlocker block(tv);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const ListingLine l = SplitLine(lines[i]);
            if (!l.ok || !Tre_IsNodeAbsent(l.parentKey, l.key)) continue;
            // false leaves out the information nodes and the link test: the nodes carry just the
            // listing's name.
            QTreeWidgetItem* node = AddListingNode(l, nullptr, false);
            if (node && i == 1 && node->parent() && Tre_NodeKey(node->parent()) != QLatin1String("P0"))
                Tre_SetNodeImage(node->parent(), kImgParts);
        }
        ExpandParts(true);
    }
    // The signal blocker ended with the block above, so the tree can report this selection change.
    if (tv->topLevelItemCount() > 0)
        if (Lev_WindowForm* w = Lev_WindowForm::instance()) w->selectNode(tv->topLevelItem(0));
}

void Tre_AddShapeNode(int32_t levelParts) {
    QTreeWidget* tv = Tv();
    if (!tv) return;
    const QSignalBlocker block(tv);
    const int32_t model = g_sel.g_currentModel;
    // 0 means the model was made together with the shape, so its node has to exist before the
    // shape can go under it.
    if (g_crt.g_modelPreexisted == 0) {
        if (QTreeWidgetItem* parent = Tre_FindNode(QStringLiteral("P%1").arg(levelParts))) {
            AddNode(parent, U("M%1_%2").arg(model).arg(g_tre.g_modelNodeSerial++), EngineName(&Vxi_GetModelName, model),
                    kImgModel);
            if (Tre_NodeKey(parent) != QLatin1String("P0")) Tre_SetNodeImage(parent, kImgParts);
        }
    }
    // Searched by model number because the serial is not known here. This yields the first full
    // node, so the shape does not appear under links.
    QTreeWidgetItem* modelNode = Tre_FindPartsNode(1, model);
    if (!modelNode) return;
    AddShape(modelNode, model, g_sel.g_currentShape);
}

void Tre_RebuildShapeNodes() {
    QTreeWidgetItem* node = Selected();
    const QString key = Tre_NodeKey(node);
    // A selected shape stands for its model node. Other kinds of node leave the tree alone.
    if (key.startsWith(QLatin1String("SH"))) node = node->parent();
    else if (!key.startsWith(u'M')) return;
    Tre_RebuildModelNode(node);
}

void Tre_RebuildModelNode(QTreeWidgetItem* node) {
    QTreeWidget* tv = Tv();
    if (!node || !tv) return;
    const QSignalBlocker block(tv);
    const int32_t model = ModelOfModelKey(Tre_NodeKey(node));
    // Runs backwards because deleting shifts the later children down. The S keys cover shapes and
    // the placeholder; attribute, action and similar nodes stay. Pointers to the old shape nodes
    // are invalid afterwards.
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (Tre_NodeKey(node->child(i)).startsWith(u'S')) delete node->child(i);
    const int32_t count = Vxi_GetShapeNum(model);
    for (int32_t i = 0; i < count; ++i) AddShape(node, model, i);
}

void Tre_UpdateAttributeNodes(int32_t parts) {
    Lev_WindowForm* w = Lev_WindowForm::instance();
    QTreeWidget* tv = Tv();
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (!w || !tv || model < 0) return;
    // A function rather than a list, because the nodes must be gathered again once new ones have
    // been added.
    const auto modelNodesNow = [model] {
        QList<QTreeWidgetItem*> nodes;
        for (QTreeWidgetItem* n : Tre_AllNodes())
            if (IsModelNodeOf(n, model)) nodes.append(n);
        return nodes;
    };
    QList<QTreeWidgetItem*> modelNodes = modelNodesNow();
    // Kept as a key, since the selected node itself may be deleted below.
    const QString selectedKey = SelectedKey();
    QTreeWidgetItem* reselect = nullptr;
    if (modelNodes.isEmpty()) {
        // The model was made for the attribute: the part's new nodes.
        w->Vxb_AddDir(parts);
        modelNodes = modelNodesNow();
        reselect = Tre_FindNode(selectedKey);
    }
    const int32_t attribute = Vxi_GetAttributeIndex(model);
    {
        const QSignalBlocker block(tv);
        for (QTreeWidgetItem* modelNode : modelNodes) {
            const QString key = U("T") + Tre_NodeKey(modelNode);
            int at = 0;
            bool wasSelected = false;
            for (int i = 0; i < modelNode->childCount(); ++i)
                if (Tre_NodeKey(modelNode->child(i)) == key) {
                    // Remembers place and selection before the delete. The loop must stop here
                    // because the child count has changed.
                    at = i;
                    wasSelected = Tre_NodeKey(modelNode->child(i)) == selectedKey;
                    delete modelNode->child(i);
                    break;
                }
            QTreeWidgetItem* node = nullptr;
            if (Shown(3) && attribute >= 0) {
                node = AddNode(modelNode, key, AttributeText(attribute), kImgAttribute);
                // AddNode appends at the end, so the node is moved to where the old one stood, or
                // to the front when there was none.
                modelNode->insertChild(at, modelNode->takeChild(modelNode->indexOfChild(node)));
            }
            // When the attribute is gone the selection moves up to the model node instead of being
            // lost.
            if (wasSelected) reselect = node ? node : modelNode;
        }
    }
    // Done after the blocker has ended, so the selection change can be signalled.
    if (reselect) {
        w->selectNode(reselect);
        Tre_UpdateNodeMenus(0);
    }
}

// The keys as the listing has them: models appear as "M3", without the serial used in the tree.
QStringList Tre_ListingKeys() {
    QStringList keys;
    for (const QString& line : ListingLines()) {
        const ListingLine l = SplitLine(line);
        if (l.ok) keys.append(l.key);
    }
    return keys;
}

// ---- keeping in step ----------------------------------------------------------

void Tre_AddCurrentPartsNodes() {
    if (!Tv()) return;
    // Write, read, build and mark must keep this order, as each step uses the result of the one
    // before.
    Tre_WriteListing(g_sel.g_currentParts);
    Tre_ReadLevelFile();
    Tre_BuildTree(0, 0);
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
}

void Tre_AddPartsSubtree(int32_t parentParts) {
    if (!Tv()) return;
    Tre_WriteListing(g_sel.g_currentParts);
    Tre_ReadLevelFile();
    const int32_t level = g_sel.g_levelParts;
    // Tre_BuildTree(0, 0) hangs the subtree under g_levelParts, so the global is borrowed for the
    // call and put back. Code reached from the build sees the borrowed level.
    g_sel.g_levelParts = parentParts;
    Tre_BuildTree(0, 0);
    g_sel.g_levelParts = level;
}

void Tre_AddNewPartsNode(int32_t parentParts, int32_t parts, const QString& name) {
    QTreeWidgetItem* parent = Tre_FindNode(QStringLiteral("P%1").arg(parentParts));
    if (!parent) return;
    AddNode(parent, QStringLiteral("P%1").arg(parts), name, kImgPartsLeaf);
    // The parent was a leaf until now at the latest, so its picture is set whether or not it had
    // children.
    if (Tre_NodeKey(parent) != QLatin1String("P0")) Tre_SetNodeImage(parent, kImgParts);
}

void Tre_AddCurrentShapeNode() {
    if (!Tv()) return;
    // Adds both the model node and the shape when the model is new. For an existing model the
    // branches below decide whether its shapes need listing again.
    if (g_crt.g_modelPreexisted == 0) Tre_AddShapeNode(g_sel.g_levelParts);
    Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
    QTreeWidgetItem* sel = Selected();
    const QString key = Tre_NodeKey(sel);
    // Holds when the selected node is the current model directly under the shown level; its shape
    // nodes are then built anew.
    if (key.startsWith(u'M') && sel->parent() &&
        Tre_NodeKey(sel->parent()) == QStringLiteral("P%1").arg(g_sel.g_levelParts) &&
        ModelOfModelKey(key) == g_sel.g_currentModel)
        Tre_RebuildShapeNodes();
    else if (QTreeWidgetItem* shown = Tre_FindPartsNode(1, g_sel.g_currentModel))
        // The model's shapes already listed under its node take the new one in.
        for (int i = 0; i < shown->childCount(); ++i)
            if (Tre_NodeKey(shown->child(i)).startsWith(QLatin1String("SH")) &&
                !Tre_FindShapeNode(g_sel.g_currentModel, g_sel.g_currentShape)) {
                // The rebuild deletes the children this loop is walking over, so the loop has to
                // end at once.
                Tre_RebuildModelNode(shown);
                break;
            }
    // The flag serves one creation; an existing model has to set it again before the next call.
    g_crt.g_modelPreexisted = 0;
}

void Tre_SyncCurrentShape() {
    if (g_sel.g_currentModel == -1 && g_sel.g_currentShape == -1) return;
    Tre_AddCurrentShapeNode();
}

void Tre_RefreshModelShapes() {
    QTreeWidgetItem* sel = Selected();
    const QString key = Tre_NodeKey(sel);
    // Works on a selected node of the current model in the shown level; with another selection the
    // tree is left as it is.
    if (key.startsWith(u'M') && ModelOfModelKey(key) == g_sel.g_currentModel && sel->parent() &&
        Tre_NodeKey(sel->parent()) == QStringLiteral("P%1").arg(g_sel.g_levelParts))
        Tre_RebuildShapeNodes();
}

void Tre_RemoveCurrentPartsNode() {
    QTreeWidgetItem* node = Tre_FindPartsNode(0, g_sel.g_currentParts);
    if (!node) return;
    // The marks hold keys, so they are cleared while the marked node can still be found and given
    // its plain picture.
    Tre_MarkCurrentNodes(-1, -1);
    Tre_RemoveNodeAndTidyParent(node);
    Tre_UpdateNodeMenus(0);
}

void Tre_RemoveLightNode(int32_t light) { RemoveFirst(QStringLiteral("LT%1").arg(light)); }
void Tre_RemoveViewNode(int32_t column) { RemoveFirst(QStringLiteral("LP%1").arg(column)); }
void Tre_RemovePathNode(int32_t row) { RemoveFirst(QStringLiteral("WP%1").arg(row)); }

void Tre_RenamePartsNode() {
    if (g_sel.g_currentParts == -1) return;
    QTreeWidgetItem* node = Tre_FindPartsNode(0, g_sel.g_currentParts);
    // If the engine gives no name, the node's text becomes empty.
    if (node) node->setText(0, EngineName(&Vxi_GetPartsName, g_sel.g_currentParts));
}

void Tre_MarkCurrentNodes(int32_t levelParts, int32_t currentParts) {
    if (!Tv()) return;
    // The old level mark is found by its stored key, not by a pointer, so a rebuild in between
    // does no harm.
    if (QTreeWidgetItem* marked = Tre_FindNode(g_tre.g_markedLevelNode))
        Tre_SetNodeImage(marked, PartsNodeHasChildren(marked) ? kImgParts : kImgPartsLeaf);
    g_tre.g_markedLevelNode.clear();
    g_tre.g_markedCurrentNode.clear();
    // Passing -1 for both just clears the marks.
    if (levelParts == -1 && currentParts == -1) return;
    if (QTreeWidgetItem* level = levelParts == -1 ? nullptr : Tre_FindPartsNode(0, levelParts)) {
        // The root takes the picture of a part with contents even when it has none.
        const bool big = PartsNodeHasChildren(level) || levelParts == 0;
        Tre_SetNodeImage(level, big ? kImgLevel : kImgLevelLeaf);
        g_tre.g_markedLevelNode = Tre_NodeKey(level);
    }
    // Comes after the level, so when both are the same part the current picture replaces the
    // level's.
    if (QTreeWidgetItem* current = currentParts == -1 ? nullptr : Tre_FindPartsNode(0, currentParts)) {
        const bool big = PartsNodeHasChildren(current) || currentParts == 0;
        Tre_SetNodeImage(current, big ? kImgCurrent : kImgCurrentLeaf);
        g_tre.g_markedCurrentNode = Tre_NodeKey(current);
    }
}

void Tre_UnmarkSelection() {
    if (!Tv()) return;
    // Gives the current shape and part their plain pictures back; the selection in g_sel and the
    // stored mark keys stay unchanged.
    if (g_sel.g_currentModel != -1 && g_sel.g_currentShape != -1)
        if (QTreeWidgetItem* n = Tre_FindShapeNode(g_sel.g_currentModel, g_sel.g_currentShape))
            Tre_SetNodeImage(n, int16_t(kImgShape + qMax(0, Vxi_GetShapeType(g_sel.g_currentModel, g_sel.g_currentShape))));
    if (g_sel.g_currentParts != -1)
        if (QTreeWidgetItem* n = Tre_FindPartsNode(0, g_sel.g_currentParts))
            Tre_SetNodeImage(n, PartsNodeHasChildren(n) ? kImgParts : kImgPartsLeaf);
}

void Tre_UndoCutOrDelete() {
    Sel_Deselect();
    // Kind 1 brings back a shape, kind 2 a part. Other kinds just deselect and redraw.
    if (g_sel.g_bufferKind == 1) {
        // The shape returns to the model of the part it came from. If that part has no model any
        // more, a new one is made for the shown level, and flag 0 makes Tre_AddCurrentShapeNode
        // add a node for it.
        g_sel.g_currentModel = Vxi_GetPartsModelIndex(g_tre.g_deletedFromParts);
        if (g_sel.g_currentModel < 0) {
            g_sel.g_currentModel = Vxi_CreateModel();
            Vxi_AddModel(g_sel.g_levelParts, g_sel.g_currentModel);
            g_crt.g_modelPreexisted = 0;
        } else {
            g_crt.g_modelPreexisted = 1;
        }
        const int32_t shape = Vxi_ShowShape(1);
        if (shape >= 0) {
            g_sel.g_currentShape = shape;
            Vxi_SelectShape(g_sel.g_currentModel, shape);
            Sel_ApplyShapeHandles(g_sel.g_currentModel, shape);
            g_sel.g_currentShapeType = Vxi_GetShapeType(g_sel.g_currentModel, shape);
            g_crt.g_shapeJustCreated = 0;
            Tre_AddCurrentShapeNode();
            Cmd_SetEditState(4);
        } else {
            // Nothing was hidden: no shape comes back.
            g_sel.g_currentModel = -1;
            Cmd_SetEditState(1);
        }
    } else if (g_sel.g_bufferKind == 2) {
        const int32_t parts = Vxi_ShowParts(1);
        if (parts >= 0) {
            g_sel.g_currentParts = parts;
            Vxi_SelectParts(parts);
            Drw_ApplyPartsHandles(parts);
            // -1 hangs the part under the shown level again; another value names the parent to
            // hang it under.
            if (g_tre.g_deletedFromParts == -1)
                Tre_AddCurrentPartsNodes();
            else
                Tre_AddPartsSubtree(g_tre.g_deletedFromParts);
            // If a level was recorded at the deletion, the display returns to it. The part is then
            // selected again, since the level change comes after the first selection, and the
            // record is cleared so that it is used once.
            if (g_tre.g_levelBeforeDelete != -1) {
                Mai_DispSelectLevel(g_tre.g_levelBeforeDelete);
                g_sel.g_currentParts = parts;
                Vxi_SelectParts(parts);
                Drw_ApplyPartsHandles(parts);
                g_tre.g_levelBeforeDelete = -1;
            }
            // Marked last, when both the nodes and the level are final.
            Tre_MarkCurrentNodes(g_sel.g_levelParts, g_sel.g_currentParts);
        }
        Cmd_FillPartsLayerCombo();
        Cmd_SelectPartsLayer(g_sel.g_levelParts);
        Cmd_SetEditState(parts >= 0 ? 2 : 1);
    }
    Drw_RedrawAll();
}

// ---- keys ---------------------------------------------------------------------------

int16_t Tre_SelectedNodeKind() {
    // 2 is a part and 4 a shape or one of its sub-nodes. Models, links, information nodes, groups
    // and an empty selection give 1.
    const QString key = SelectedKey();
    if (key.startsWith(u'P')) return 2;
    if (key.startsWith(u'S')) return 4;
    return 1;
}

int32_t Tre_SelectedModelIndex() {
    const QString key = SelectedKey();
    if (key.isEmpty()) return 0;
    const QChar c = key[0];
    // For a part the number returned is the part's index, not that of a model.
    if (c == u'P') return NumberAt(key, 1);
    if (c == u'M') return NumberAt(key, 1);
    // The placeholder has no readable model and gives 0 instead of -1.
    if (c == u'S') return qMax(Tre_KeyModelIndex(key), 0);
    // The number is that of the owner: "TM3_7" gives model 3, but "DP5" gives part 5. Position 2
    // skips the kind letter and the owner's letter.
    if (QStringLiteral("DFRTCAIO").contains(c) && key.size() > 2) return NumberAt(key, 2);
    return 0;
}

int32_t Tre_SelectedShapeIndex() {
    const QString key = SelectedKey();
    // Sub-nodes such as "SC" or "SA" give -1 here, unlike in Tre_KeyShapeIndex.
    return key.startsWith(QLatin1String("SH")) ? NumberAt(key, 2) : -1;
}

int32_t Tre_SelectedPartsIndex() {
    QTreeWidgetItem* sel = Selected();
    if (!sel) return 0;
    if (Tre_NodeKey(sel) == QLatin1String("P0")) return 0;
    // Starts from the parent, so a selected part yields the part that contains it and not itself.
    return Tre_NodePartsIndex(sel->parent());
}

QTreeWidgetItem* Tre_FindPartsNode(int16_t kind, int32_t index) {
    for (QTreeWidgetItem* n : Tre_AllNodes()) {
        const QString key = Tre_NodeKey(n);
        // Kind 0 looks for parts. The test for a digit or minus sign is needed because toInt gives
        // 0 for text that is no number, which would match the root's index.
        if (kind == 0 && key.startsWith(u'P') && key.mid(1).toInt() == index && key.size() > 1 &&
            (key[1].isDigit() || key[1] == u'-'))
            return n;
        // Kind 1 looks for full model nodes; links are passed over.
        if (kind == 1 && key.startsWith(u'M') && ModelOfModelKey(key) == index) return n;
    }
    return nullptr;
}

QTreeWidgetItem* Tre_FindShapeNode(int32_t model, int32_t shape) {
    for (QTreeWidgetItem* n : Tre_AllNodes()) {
        const QString key = Tre_NodeKey(n);
        // Both numbers are compared, since shape indexes repeat from model to model.
        if (key.startsWith(QLatin1String("SH")) && NumberAt(key, 2) == shape && Tre_KeyModelIndex(key) == model)
            return n;
    }
    return nullptr;
}

// "SH2_M3_7" becomes "2_M3_7", while "DP5" leaves just "5".
QString Tre_KeyTail(const QString& key) { return key.mid(2); }

// 0 for the same part, -1 when the second is a direct child of the first, and 1 otherwise. A
// grandchild gives 1 as well, because the search goes one level deep.
int16_t Tre_CompareParts(int32_t first, int32_t second) {
    if (first == second) return 0;
    const int32_t n = Vxi_GetChildPartsNum(first);
    for (int32_t i = 0; i < n; ++i)
        if (Vxi_GetChildPartsIndex(first, i) == second) return -1;
    return 1;
}

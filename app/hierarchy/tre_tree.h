// The parts-tree module: builds the hierarchy window's tree from the
// engine's parts listing and keeps it in step with the edits made anywhere
// in the program. Every routine works on the open hierarchy window and does
// nothing while it is closed.
//
// Node keys: a kind code and decimal engine indices ("P5" a part, "M3_7"
// the first node of model 3 with serial 7, "&3_8" a further user of it,
// "SH2_M3_7" a shape, "SCSH2_M3_7" its colour, "DP5" a placement entry,
// "LT", "LP", "WP" the light, view and walk-path groups, ...).
#ifndef DOMORA2_HIERARCHY_TRE_TREE_H
#define DOMORA2_HIERARCHY_TRE_TREE_H

#include <QString>
#include <QStringList>

#include <cstdint>

class QTreeWidgetItem;

// Node pictures of the hierarchy window (the image numbers of its list).
enum TreImage : int16_t {
    kImgRoot = 1,
    kImgPartsLeaf = 2,
    kImgParts = 3,
    kImgModel = 4,
    kImgLevelLeaf = 5,
    kImgCurrentLeaf = 6,
    kImgLevel = 7,
    kImgCurrent = 8,
    kImgPlacement = 9,
    kImgSensors = 10,
    kImgRoutes = 11,
    kImgAttribute = 12,
    kImgAction = 13,
    kImgAnchor = 14,
    kImgInline = 15,
    kImgLinkFiles = 16,
    kImgTexture = 17,
    kImgColour = 18,
    kImgShape = 20,         // + shape type 0..11
    kImgCurrentShape = 33,  // + shape type
    kImgView = 47,
    kImgWalkPath = 48,
    kImgLight = 49,         // the group; a light adds its kind 0..2
};

struct TreGlobals {
    // Information kinds shown (-1) or hidden (0): placement, sensors,
    // routes, attribute, action, anchor, inline, linked files, texture,
    // colour.
    int16_t g_levItemVisible[10] = {};
    int32_t g_modelNodeSerial = 0;
    // Keys of the nodes carrying the shown-level and current-part
    // pictures; empty when none.
    QString g_markedLevelNode, g_markedCurrentNode;
    int16_t g_treeDragging = 0;       // -1 while a node dragged out of the tree is on its way
    int32_t g_deletedFromParts = -1;  // the part that held the object last deleted in the window
    int32_t g_levelBeforeDelete = -1; // the level shown before that delete moved it up
    // What the undo of the window's last edit selects again (by key, since
    // node positions shift), and the shape index of the last shape paste.
    QString g_undoNodeKey;
    int32_t g_undoShapeIndex = -1;
};
extern TreGlobals g_tre;

// The work folder's listing file.
QString Tre_ListingPath();
// Has the engine write the listing of `parts`' subtree; true when written.
bool Tre_WriteListing(int32_t parts);

// ---- building ---------------------------------------------------------------
void Tre_ReadLevelFile();
void Tre_BuildTree(int16_t clear, int16_t underSelected);
void Tre_BuildPartsNodes();
bool Tre_IsNodeAbsent(const QString& parentKey, const QString& key);
void Tre_AddShapeNode(int32_t levelParts);
void Tre_RebuildShapeNodes();

// ---- keeping in step ----------------------------------------------------------
void Tre_AddCurrentPartsNodes();
void Tre_AddPartsSubtree(int32_t parentParts);
void Tre_AddNewPartsNode(int32_t parentParts, int32_t parts, const QString& name);
void Tre_SyncCurrentShape();
void Tre_AddCurrentShapeNode();
void Tre_RefreshModelShapes();
void Tre_RemoveCurrentPartsNode();
void Tre_RemoveLightNode(int32_t light);
void Tre_RemoveViewNode(int32_t column);
void Tre_RemovePathNode(int32_t row);
void Tre_RenamePartsNode();
// The attribute nodes of `parts`' model after its attribute was edited:
// text, presence, or the part's new model node when the edit made it.
void Tre_UpdateAttributeNodes(int32_t parts);
void Tre_MarkCurrentNodes(int32_t levelParts, int32_t currentParts);
void Tre_UnmarkSelection();
// Undo of a delete made in the window; works with the window closed too
// (the tree steps are then left out).
void Tre_UndoCutOrDelete();
void Tre_UpdateNodeMenus(int16_t mode);

// ---- keys -----------------------------------------------------------------------
int16_t Tre_SelectedNodeKind();     // 2 part, 4 shape-like ("S"), 1 other
int32_t Tre_SelectedModelIndex();
int32_t Tre_SelectedShapeIndex();
int32_t Tre_SelectedPartsIndex();
// kind 0 part node, 1 model node; null when none.
QTreeWidgetItem* Tre_FindPartsNode(int16_t kind, int32_t index);
QTreeWidgetItem* Tre_FindShapeNode(int32_t model, int32_t shape);
QString Tre_KeyTail(const QString& key);
int16_t Tre_CompareParts(int32_t first, int32_t second);

// Key parsing shared by the window: the model index of a model, shape or
// shape sub-node key and the shape index of a shape or shape sub-node key
// (-1 when the key names none).
int32_t Tre_KeyModelIndex(const QString& key);
int32_t Tre_KeyShapeIndex(const QString& key);
// The part of a node: itself for a part node, else the nearest part node
// above it; 0 when there is none.
int32_t Tre_NodePartsIndex(QTreeWidgetItem* node);
QString Tre_NodeKey(const QTreeWidgetItem* node);
int16_t Tre_NodeImage(const QTreeWidgetItem* node);
void Tre_SetNodeImage(QTreeWidgetItem* node, int16_t image);
QTreeWidgetItem* Tre_FindNode(const QString& key);
// Removes a node with its subtree; its parent (unless the root) gets the
// leaf picture when no children are left.
void Tre_RemoveNodeAndTidyParent(QTreeWidgetItem* node);
// The object keys ("P5", "M3") of the listing last read.
QStringList Tre_ListingKeys();
// Replaces the shape nodes of a model node by the model's present shapes.
void Tre_RebuildModelNode(QTreeWidgetItem* modelNode);
// Every node in tree order.
QList<QTreeWidgetItem*> Tre_AllNodes();

#endif

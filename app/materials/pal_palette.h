// The library palette at the bottom of the main window: kind tabs (parts,
// textures, colours, walk-through panel), one sub-tab per library folder,
// the item cells with their thumbnails, the option panels of each kind, and
// the drag source that the drawing areas ask what is being dragged.
#ifndef DOMORA2_MATERIALS_PAL_PALETTE_H
#define DOMORA2_MATERIALS_PAL_PALETTE_H

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QMainWindow;
class PalettePanel;

// One listed item.
struct PalItem {
    QString name;            // file name (or colour name)
    int32_t width = 0, height = 0, bitCount = 0;
    int32_t length = 0;      // leading bitmap's length; minus the engine colour index for a colour in use
    int16_t format = 0;      // -1 DXF, 0 scene, 1 parts, 2 image, -2 colour file, 0 colour in use
};

struct PalState {
    int16_t kind = 3;             // 1 colours, 2 textures, 3 parts, 4 walk-through panel
    int16_t filetype = 1;         // 1 parts files, 2 texture images, 3 colours
    QStringList tabFolders;       // per sub-tab (index 0 = sub-tab 1); empty for the colours in use
    QStringList tabCaptions;
    int32_t chosenTab = 0;        // 1-based, 0 none
    int32_t rightClickedTab = 0;
    QString currentFolder;        // ends with '/' after a listing
    std::vector<PalItem> items;
    int32_t firstShown = 0;
    int32_t selected = -1;
    int32_t cellSize = 64;
    int32_t cellsPerRow = 1;
    int16_t listingDone = 1;
    int16_t dragFromBrowser = 0;  // the running drag came from the file browser
    int16_t pickAtDrop = -1;      // -1: the drop gives the item to the object under the pointer; 0: to the selection
    int16_t reloading = 0;        // a failed listing is reloaded once, never again in a row
};
extern PalState g_pal;

// Texture mapping options of dropped textures (the settings form's public
// variables, "Palette" values of the same names).
struct PalTexSettings {
    int32_t Pal_method = 0;       // 0 repeat counts, 4 sizes
    int32_t Pal_rotate = 0;       // 0, 90, 180, 270
    int32_t Pal_reverse = 0;      // 1 horizontal, 2 vertical
    float Pal_HDiv = 1, Pal_VDiv = 1;
    int32_t Pal_modulation = 0;   // 1 shaded, 2 black transparent, 4 seal
    int16_t Pal_UseDefalut = 0;   // 1: a textured target keeps its mapping, only the image changes
};
extern PalTexSettings g_palTex;
void PaletteRegGet();
void PaletteRegSet();

// Builds the palette into the main window (a bottom dock) and connects the
// main window's slots; Pal_Uninstall clears them.
void Pal_Install(QMainWindow* window);
void Pal_Uninstall();
PalettePanel* Pal_Panel();
// The palette's start with the main window: option combos and texture
// settings from the settings store, then the parts kind.
void Pal_Start();

// Kind tab clicked: 1 parts, 2 textures, 3 colours, 4 walk-through panel,
// 0 reload the present kind.
void Pal_TabStrip1Click(int16_t index);
void Pal_ChangePalette(int16_t index);
void Pal_ShowOptionPanel();
void PaletteLoad();
// Sub-tab chosen (1-based): lists its items and draws them.
void Pal_TabStrip2Click(int32_t tab);
void SearchFile();
void Pal_ResetColorList();
void Mai_UpdateTab();
// The library folder's tab name: the first field of "tabname.txt" in the
// folder, else the folder's own name.
QString Pal_TabName(const QString& folder);
QString Pal_ReadTabNameFile(const QString& folder);
// The whole caption of a cell: a file's name less its extension, a colour's
// name, or the colour name a colour file holds (its file name when none).
QString Pal_CellCaption(const PalItem& item);
// A caption as the cell's label holds it: at most 10 bytes of CP932.
QString Pal_CutCaption(const QString& caption);
// The installation's sample library of a kind (1..3).
QString Pal_InstallLibrary(int16_t kind);
// A library folder of the settings that names an installation folder's
// library ("<installation folder>/palette/parts" or a folder below it) as
// the same folder of the installation folder `current` (ending with '/');
// any other folder unchanged. An installation folder is one that holds
// ret_code.dat; one that is gone counts when it was named as installation
// folders are ("<prefix>/share/domora2", "<source tree>/resources").
QString Pal_FollowInstallation(const QString& folder, const QString& current);
// The program's start: the library folders of the settings that name
// another installation folder's library (the program has moved, or an
// earlier run came from elsewhere) are made to name this one's.
void Pal_FollowInstallationFolders();
// The program's start: one box names the library folders of the settings
// that are not there, unless the user was told of them at an earlier start
// already; nothing when all are there.
void Pal_TellMissingLibraries();

// Cell `cell` of the page pressed: selects it; false when the item cannot
// be dragged (a texture whose sides are not powers of two). shift bit 2:
// Ctrl (the drop then goes to the selection).
bool Pal_SelectCell(int32_t cell, int16_t shift);
// The selected item: 1 with its folder (ending with '/'), name, size,
// leading bitmap length and format; 0 when nothing is selected (the
// arguments stay as they were).
// The status text of the selected item (a parts file's comment and name).
void Pal_ShowItemStatus();
// The selected parts file's comment in the comment pop-up.
void Pal_ShowComment();
int16_t DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height, int32_t& flen,
                     int16_t& format);

// Drops on the drawing areas (palette or file browser). The drop point is
// in pixels of the area.
void Mai_DragEnterArea(bool fromBrowser);
void Mai_DropOnArea(int16_t area, float x, float y, bool fromBrowser);
int16_t Mai_DropTexture(int16_t kind, const QString& path);
int32_t Mai_CreateDropTexture(const QString& path);
int16_t Mai_ChangePartsTexture(int32_t parts, const QString& path);
void RemovePrimitiveTexture();
void RemovePrimitiveTextureFromParts(int32_t parts);

// Mime formats of the drags (they carry no file: the target asks).
inline constexpr char kPalDragMime[] = "application/x-domora2-palette";
inline constexpr char kBrowserDragMime[] = "application/x-domora2-file-browser";

#endif

// The program's mirror of the engine's colour (material) table, the one
// colour record the colour dialogs work on, the state of an edit in
// progress and the operations behind the colour list's buttons.
#ifndef DOMORA2_MATERIALS_CLR_COLOR_TABLE_H
#define DOMORA2_MATERIALS_CLR_COLOR_TABLE_H

#include <QString>

class QWidget;

#include <cstdint>
#include <vector>

#include "vxeng_api.h"

// The 68-byte colour record exchanged with the engine.
using ColorRecord = ColorValues;

struct ColorListEntry {
    int16_t index = -1;  // engine colour index
    QString name;
};

class Col_MainForm;

// The colours as the colour editor found them, kept for the undo of its
// edit while that edit is the one the undo command performs.
struct ClrColorUndo {
    struct Entry {
        int16_t index = -1;
        ColorRecord values{};
        QString name;
    };
    int32_t serial = -1;  // g_cmd.g_undoSerial of the edit, -1 none
    std::vector<Entry> colours;
};

struct ClrGlobals {
    std::vector<ColorListEntry> g_colorList;  // positions 0 .. g_colorListCapacity
    int32_t g_colorCount = 0;                 // used entries; 0 means not loaded
    int32_t g_colorListCapacity = 0;
    int32_t g_colorListPos = 0;
    ColorRecord g_currentColor{};
    ColorRecord g_colorBackup{};
    int16_t g_colorEditTarget = -1;  // engine index the editor opened on, negative: the whole list
    int16_t g_colorEdited = 0;
    int16_t g_colorPreviewed = 0;
    // The colour list's selection (position, -1 none) and its "確認あり".
    int32_t g_selectedColorPos = -1;
    int16_t g_confirmColorChange = 0;
    Col_MainForm* editor = nullptr;  // the colour editor while it is loaded
    ClrColorUndo colorUndo;
};
extern ClrGlobals g_clr;

void Clr_LoadColorList();
float Clr_MaxComponent(const float* rgb);
void Clr_ScaleToMax(const float* diffuse, float strength, float* out);
// Fills the open colour editor's controls from g_currentColor.
void Clr_ShowCurrentColor();
void Clr_SetColorSamples();
void Clr_AddListEntry(int32_t index, const QString& name);
void Clr_CreateNamedColor(const QString& name);
void Clr_AddNewColor(const QString& name);
// operation 0 add, 1 edit, 2 delete; subTab 1 the colours in use, any other
// a library folder of colour files. -1 after OK or a deletion, else 0.
int32_t Clr_OpenColorEditor(int16_t operation, int16_t subTab, int16_t item, const QString& folder,
                            const QString& fileName);
int32_t Clr_DeleteColor(int16_t position);
bool Clr_DeleteColorFile(const QString& path);
// Gives the colour chosen in the colour list to the selected shape or parts
// item (undoable), then deselects and redraws the perspective.
void Clr_ApplySelectedColor();

// The engine's values and names of the colours in the list.
std::vector<ClrColorUndo::Entry> Clr_SnapshotColors();
// Keeps `found` for the undo of the edit whose undo kind was just set (and
// published by Cmd_SetEditState, or still to be).
void Clr_KeepColorUndo(std::vector<ClrColorUndo::Entry> found);
// Part of the undo of kinds 12 and 13: when the undo is that of a colour
// edit, every kept colour whose values or name changed gets them back.
void Clr_UndoColorValues();

// The 68 bytes of a record with the kind word's upper half cleared.
ColorRecord Clr_Normalised(const ColorRecord& record);

// A colour file (.qvc) read quietly: the colour and the name kept in it.
// When it cannot be read, `fault` says plainly why (the file is not there
// or cannot be read, or it is damaged, cut short or no colour file at all)
// and the values are zero; `fault` is empty when it was read.
struct ClrFileColor {
    ColorRecord values{};
    QString name;
    QString fault;
};
ClrFileColor Clr_ReadColorFile(const QString& path);
// Clr_ReadColorFile, with a box (over `owner`) that says why when the file
// cannot be read.
bool Clr_ReadColorFile(QWidget* owner, const QString& path, ClrFileColor& read);

// Fills the main window's slots of the colour and light code and registers
// the light command; Clr_Uninstall takes them out again.
void Clr_Install();
void Clr_Uninstall();

#endif

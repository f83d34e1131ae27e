// Keys of the main window and its drawing areas: the window sees every key
// first (walk keys, walk-panel buttons and shortcuts), then an area moves,
// turns or scales the selection with the arrow keys and steps through the
// candidates of the last pick with Space. Also connects the areas' double
// clicks and the view and perspective-band work of the mouse handlers.
#ifndef DOMORA2_MAINWINDOW_MAI_KEYS_H
#define DOMORA2_MAINWINDOW_MAI_KEYS_H

#include <Qt>

#include <cstdint>

class MainWindow;

// Key codes as the handlers compare them (27 Esc, 32 Space, 37..40 arrows,
// 48..57 digits, 96..105 keypad digits, 107 keypad +, 109 keypad -, 187 and
// 189 plus and minus of the main block, 219 and 221 brackets, 65..90
// letters); 0 for a key they do not know.
int16_t Mai_KeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
// Bit 1 Shift, 2 Ctrl, 4 Alt.
int16_t Mai_ShiftCode(Qt::KeyboardModifiers modifiers);

void Mai_AreaKeyDown(int16_t area, int16_t key, int16_t shift);
void Mai_FormKeyDown(int16_t key, int16_t shift);
void Mai_FormKeyUp(int16_t key, int16_t shift);

// Installs the key and double-click handling on the window and its areas
// and fills the mouse handlers' view and perspective-band slots.
void Mai_AttachAreaInput(MainWindow* window);

#endif

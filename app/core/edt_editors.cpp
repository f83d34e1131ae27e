#include "core/edt_editors.h"

#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"

namespace {

// The edit state of the timeline editor's walk-path page: the view state
// while it is open.
constexpr int16_t kTimelineViewState = 14;

struct OpenEditor {
    EdtEditor editor;
    int16_t state;
};

// In the order they opened: the last one is in front.
std::vector<OpenEditor>& Open() {
    static std::vector<OpenEditor> open;
    return open;
}

std::vector<OpenEditor>::iterator Find(EdtEditor editor) {
    return std::find_if(Open().begin(), Open().end(), [editor](const OpenEditor& e) { return e.editor == editor; });
}

}  // namespace

void Edt_Open(EdtEditor editor, int16_t state) {
    auto at = Find(editor);
    if (at != Open().end()) Open().erase(at);
    Open().push_back({editor, state});
    Cmd_SetEditState(state);
}

void Edt_SetState(EdtEditor editor, int16_t state) {
    auto at = Find(editor);
    if (at == Open().end()) {
        Cmd_SetEditState(state);
        return;
    }
    at->state = state;
    if (at + 1 == Open().end()) Cmd_SetEditState(state);
}

void Edt_Close(EdtEditor editor, int16_t endState) {
    auto at = Find(editor);
    const bool front = at != Open().end() && at + 1 == Open().end();
    if (at != Open().end()) Open().erase(at);
    if (Open().empty()) {
        Cmd_SetEditState(endState);
        return;
    }
    if (!front) {
        // The editor in front keeps the window in its state.
        Cmd_SetEditState(g_cmd.g_editState);
        return;
    }
    const int16_t held = Open().back().state;
    if (held == kTimelineViewState)
        Cmd_SetEditState(endState == 0 ? held : endState);
    else
        Cmd_SetEditState(held);
}

bool Edt_AnyOpen() { return !Open().empty(); }

bool Edt_IsOpen(EdtEditor editor) { return Find(editor) != Open().end(); }

void Edt_Reset() { Open().clear(); }

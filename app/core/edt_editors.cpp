#include "core/edt_editors.h"

#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "vxeng_api.h"

namespace {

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

void EditorsChanged() {
    if (Edt_HeldHooks().editorsChanged) Edt_HeldHooks().editorsChanged();
}

}  // namespace

void Edt_Open(EdtEditor editor, int16_t state) {
    auto at = Find(editor);
    if (at != Open().end()) Open().erase(at);
    Open().push_back({editor, state});
    Cmd_SetEditState(state);
    EditorsChanged();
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
    if (Open().empty())
        Cmd_SetEditState(endState);
    else if (!front)
        Cmd_SetEditState(g_cmd.g_editState);  // the editor in front keeps the window in its state
    else
        Cmd_SetEditState(Open().back().state);
    EditorsChanged();
}

bool Edt_AnyOpen() { return !Open().empty(); }

bool Edt_IsOpen(EdtEditor editor) { return Find(editor) != Open().end(); }

void Edt_Reset() { Open().clear(); }

int16_t Edt_StateFor(int16_t requested) {
    if (Open().empty()) return requested;
    if (requested != 0 && requested != 1 && requested != 2 && requested != 4) return requested;
    OpenEditor& front = Open().back();
    if (requested == front.state) return requested;
    if (front.editor == EdtEditor::Viewpoint && requested == 0) {
        // The camera is no longer draggable: the dialog's check box follows
        // the view state, and so does the state the dialog holds.
        front.state = 0;
        return 0;
    }
    return front.state;
}

EdtHeldHooks& Edt_HeldHooks() {
    static EdtHeldHooks hooks;
    return hooks;
}

bool Edt_HoldsPaths() { return Edt_HeldHooks().holdsPaths && Edt_HeldHooks().holdsPaths(); }

bool Edt_HoldsParts(int32_t parts) {
    if (parts < 0 || !Edt_HeldHooks().heldParts) return false;
    const std::vector<int32_t> held = Edt_HeldHooks().heldParts();
    if (held.empty()) return false;
    // `parts` and everything that lies in it, read downwards from `parts`
    // (which the caller has at hand): a held part is never asked about, so
    // no question goes to the engine about a part that may be gone.
    std::vector<int32_t> open{parts};
    while (!open.empty()) {
        const int32_t p = open.back();
        open.pop_back();
        if (std::find(held.begin(), held.end(), p) != held.end()) return true;
        const int32_t children = Vxi_GetChildPartsNum(p);
        for (int32_t i = 0; i < children; ++i) {
            const int32_t child = Vxi_GetChildPartsIndex(p, i);
            if (child >= 0) open.push_back(child);
        }
    }
    return false;
}

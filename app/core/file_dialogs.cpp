/*
 * Passes each dialog request to the function installed in its slot and returns that function's
 * answer. The slots live in one table, made at the first FileDialogs() call, and every Fdl_
 * function reaches it through Call.
 */
#include "core/file_dialogs.h"

FileDialogSlots& FileDialogs() {
    static FileDialogSlots table;
    return table;
}

namespace {

// Calling an empty std::function would throw, so the slot is tested first. Arguments go by
// reference, which lets the dialog write its choices into the caller's request.
template <typename F, typename... A>
int16_t Call(const F& f, A&... a) {
    return f ? f(a...) : int16_t(0);
}

}  // namespace

int16_t Fdl_QvFileInput(QvFileRequest& request) { return Call(FileDialogs().qvFileInput, request); }

int16_t Fdl_QvmFileSelect(QvmFileChoice& choice, int16_t drag, int16_t hideOnDrag) {
    return Call(FileDialogs().qvmFileSelect, choice, drag, hideOnDrag);
}

int16_t Fdl_DxfFileSelect(DxfFileChoice& choice) { return Call(FileDialogs().dxfFileSelect, choice); }

int16_t Fdl_BmpFileInput(BmpFileRequest& request) { return Call(FileDialogs().bmpFileInput, request); }

int16_t Fdl_WrlFileInput(WrlFileRequest& request) { return Call(FileDialogs().wrlFileInput, request); }

int16_t Fdl_AviFileInput(AviFileRequest& request) { return Call(FileDialogs().aviFileInput, request); }

int16_t Fdl_RayFileInput(RayFileRequest& request) { return Call(FileDialogs().rayFileInput, request); }

int16_t Fdl_XFileInput(XFileRequest& request) { return Call(FileDialogs().xFileInput, request); }

int16_t Fdl_PdfFileInput(PdfFileRequest& request) { return Call(FileDialogs().pdfFileInput, request); }

int16_t Fdl_ImgFileSelect(ImgFileChoice& choice, int16_t sizeOnly) {
    return Call(FileDialogs().imgFileSelect, choice, sizeOnly);
}

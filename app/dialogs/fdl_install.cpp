/*
 * Fills the table that FileDialogs() returns with lambdas, each of which unpacks a request struct
 * into the arguments of a static dialog function and hands back that function's result. The
 * structs come in by reference, so what a dialog writes to a reference argument lands in the
 * caller's struct. The lambdas capture nothing, so the table holds no dialog.
 */
#include "dialogs/fdl_install.h"

#include "core/file_dialogs.h"
#include "dialogs/etc_file_form.h"
#include "dialogs/file_select_form.h"

void Fdl_InstallDialogs() {
    FileDialogSlots& table = FileDialogs();
    table.qvFileInput = [](QvFileRequest& r) {
        return Etc_FileForm::QvFileInput(r.preview, r.file, r.comment, r.textureChoice, r.textureFolder,
                                         r.soundChoice, r.soundFolder);
    };
    // With drag set the result is 2 and the choice is still unfilled, because the browser stays
    // open.
    table.qvmFileSelect = [](QvmFileChoice& c, int16_t drag, int16_t hideOnDrag) {
        return FileSelectForm::QvmFileSelect(c.folder, c.fileName, c.dataOffset, drag, hideOnDrag);
    };
    table.dxfFileSelect = [](DxfFileChoice& c) {
        return Etc_FileForm::DxfFileSelect(c.file, c.face, c.polyline, c.mesh, c.unit);
    };
    table.bmpFileInput = [](BmpFileRequest& r) {
        return Etc_FileForm::BmpFileInput(r.file, r.preview, r.width, r.height);
    };
    table.wrlFileInput = [](WrlFileRequest& r) {
        return Etc_FileForm::WrlFileInput(r.file, r.textureChoice, r.textureFolder, r.soundChoice, r.soundFolder,
                                          r.scriptChoice, r.scriptFolder, r.autoNames);
    };
    table.aviFileInput = [](AviFileRequest& r) {
        return Etc_FileForm::AviFileInput(r.file, r.walkPath, r.startTime, r.endTime, r.framesPerSecond,
                                          r.largestWidth, r.largestHeight, r.width, r.height);
    };
    table.rayFileInput = [](RayFileRequest& r) { return Etc_FileForm::RayFileInput(r.file, r.render); };
    table.xFileInput = [](XFileRequest& r) { return Etc_FileForm::XFileInput(r.file); };
    table.pdfFileInput = [](PdfFileRequest& r) { return Etc_FileForm::PdfFileInput(r.file); };
    // Both drag flags are 0, so the browser runs modally and the choice is complete on a result of
    // 1.
    table.imgFileSelect = [](ImgFileChoice& c, int16_t sizeOnly) {
        return FileSelectForm::ImgFileSelect(c.file, c.width, c.height, c.length, c.format, 0, 0, sizeOnly);
    };
}

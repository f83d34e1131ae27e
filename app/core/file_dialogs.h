// The file dialogs that the main window's commands open (save, open, DXF,
// picture, VRML and video files). The commands call them through these
// slots; the dialogs install themselves when the main window starts and
// tests put stand-ins in their place. An empty slot answers 0 (Cancel).
#ifndef DOMORA2_CORE_FILE_DIALOGS_H
#define DOMORA2_CORE_FILE_DIALOGS_H

#include <QString>

#include <cstdint>
#include <functional>

// Save dialog of scene and parts files: `file` and `comment` in and out, the
// storage of textures and sounds (0 none, 1 inside the data file, 2 the
// file's folder, 3 `...Folder`, relative to the file's folder).
struct QvFileRequest {
    QString preview;  // picture shown beside the name
    QString file;
    QString comment;  // at most 256 characters
    int16_t textureChoice = 0;
    QString textureFolder;
    int16_t soundChoice = 0;
    QString soundFolder;
};

// Thumbnail browser of scene and parts files.
struct QvmFileChoice {
    QString folder;       // with a closing separator
    QString fileName;
    int32_t dataOffset = 0;  // size of the file's leading bitmap
};

// Open dialog of DXF drawings: the three entity switches and the length
// unit (0 mm, 1 cm, 2 m, 3 inch).
struct DxfFileChoice {
    QString file;
    int16_t face = 1, polyline = 1, mesh = 1;
    int16_t unit = 1;
};

// Save dialog of a picture; the sizes come back unchanged.
struct BmpFileRequest {
    QString file;
    QString preview;
    int32_t width = 0, height = 0;
};

// Save dialog of VRML output (choices as QvFileRequest; scripts 2 the
// file's folder, 3 `scriptFolder`).
struct WrlFileRequest {
    QString file;
    int16_t textureChoice = 0;
    QString textureFolder;
    int16_t soundChoice = 0;
    QString soundFolder;
    int16_t scriptChoice = 0;
    QString scriptFolder;
    int16_t autoNames = 0;
};

// Save dialog of a render file: the name ends in "qvb" (binary) or "qva"
// (text); `render` the switch that starts the renderer afterwards.
struct RayFileRequest {
    QString file;
    int16_t render = 0;
};

// Save dialog of a DirectX mesh file (".x").
struct XFileRequest {
    QString file;
};

// Save dialog of a PDF file that a print goes into.
struct PdfFileRequest {
    QString file;
};

// Save dialog of a walk-path video.
struct AviFileRequest {
    QString file;
    int32_t walkPath = -1;
    double startTime = 0, endTime = 0;
    double framesPerSecond = 15;
    int32_t largestWidth = 0, largestHeight = 0;
    int32_t width = 0, height = 0;  // in: the current size; out: the chosen one
};

// Thumbnail browser of bitmap images: the file with its folder, the
// picture's size, the file's length and its format (2 a bitmap).
struct ImgFileChoice {
    QString file;
    int32_t width = 0, height = 0, length = 0;
    int16_t format = 0;
};

struct FileDialogSlots {
    // 1 after OK, 0 after Cancel.
    std::function<int16_t(QvFileRequest&)> qvFileInput;
    // drag 0: modal, 1 after OK; drag 1: shown without waiting, 2 at once.
    std::function<int16_t(QvmFileChoice&, int16_t drag, int16_t hideOnDrag)> qvmFileSelect;
    std::function<int16_t(DxfFileChoice&)> dxfFileSelect;
    std::function<int16_t(BmpFileRequest&)> bmpFileInput;
    std::function<int16_t(WrlFileRequest&)> wrlFileInput;
    std::function<int16_t(AviFileRequest&)> aviFileInput;
    std::function<int16_t(RayFileRequest&)> rayFileInput;
    std::function<int16_t(XFileRequest&)> xFileInput;
    std::function<int16_t(PdfFileRequest&)> pdfFileInput;
    // Modal; sizeOnly 1 takes only pictures usable as textures. 1 after OK.
    std::function<int16_t(ImgFileChoice&, int16_t sizeOnly)> imgFileSelect;
};

FileDialogSlots& FileDialogs();

// Calls through the slots (0 for an empty slot).
int16_t Fdl_QvFileInput(QvFileRequest& request);
int16_t Fdl_QvmFileSelect(QvmFileChoice& choice, int16_t drag, int16_t hideOnDrag);
int16_t Fdl_DxfFileSelect(DxfFileChoice& choice);
int16_t Fdl_BmpFileInput(BmpFileRequest& request);
int16_t Fdl_WrlFileInput(WrlFileRequest& request);
int16_t Fdl_AviFileInput(AviFileRequest& request);
int16_t Fdl_RayFileInput(RayFileRequest& request);
int16_t Fdl_XFileInput(XFileRequest& request);
int16_t Fdl_PdfFileInput(PdfFileRequest& request);
int16_t Fdl_ImgFileSelect(ImgFileChoice& choice, int16_t sizeOnly);

#endif

/*
 * Shows the bitmaps at the head of scene, parts or image files as a scrollable page of thumbnails,
 * and hands the picked file to a caller or to a drag. A static entry function sets up the single
 * loaded form, fills the filter list and moves to the last folder. A change of folder or filter
 * lists the files again into files_, and DispImage draws the page that begins at firstShown_. A
 * busy_ above 0 holds the drawing back while several such steps follow each other. A modal form is
 * deleted by its entry function, a modeless one through unload().
 */
#include "dialogs/file_select_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "core/utl_readable_file.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shared.h"
#include "core/mai_shell.h"
#include "core/mai_work_folder.h"
#include "platform/drag_pictures.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"

namespace {

// Null unless a form is loaded. unload() clears it at once, though the object lives on until the
// event loop deletes it.
FileSelectForm* g_loaded = nullptr;
// The edit state to go back to when the browser's own state 11 ends. It never takes the value 11
// itself.
int16_t g_stateBeforeBrowser = 1;

// One picture label and one name label per cell of the fullest page: at 8 per row a page holds 8 *
// 8 / 2 = 32.
constexpr int kCells = 32;
constexpr int kPictureWidth = 289, kPictureHeight = 161;  // the thumbnail area in pixels
constexpr qint64 kDirectLoadLimit = 102400;  // larger files go through the cache

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// perRow also sets the lines of a page, which are half as many, so a page holds perRow * perRow /
// 2 cells: 32, 8 or 2 for the three sizes. cell is the edge of a cell in pixels.
struct SizeValues {
    int32_t perRow, cell, names;
};
constexpr SizeValues kSizes[3] = {{8, 30, 0}, {4, 60, 1}, {2, 130, 1}};

// Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double v) { return int32_t(std::nearbyint(v)); }

// The top row of the last page: the rows in use, rounded up, less the perRow / 2 lines on show. 10
// files at 4 per row give 3 - 2 = 1. Fewer rows than a page give a negative number, as 3 files at
// 4 per row give 1 - 2 = -1; ScrollSet raises that to 0.
int32_t LastRow(int32_t count, int32_t perRow) {
    return Round(std::floor(double(count + perRow - 1) / perRow) - perRow / 2.0);
}

// The filters of a kind: entry text and the extensions with their format.
struct Filter {
    const char* text;
    // SearchFile lists one extension after the other, so a filter with both kinds shows the vxs
    // files before the qvm files. Format 2 is what cellPicture tests for a plain bitmap.
    std::vector<std::pair<const char*, int16_t>> extensions;
};
// A kind other than 1 gets the image filters. The lists are static, so the returned reference
// stays valid after the call.
const std::vector<Filter>& Filters(int16_t kind) {
    static const std::vector<Filter> scenes = {
        {"すべてのデータ(*.vxs;*.qvm)", {{"vxs", 0}, {"qvm", 1}}},
        {"VXSデータ(*.vxs)", {{"vxs", 0}}},
        {"QVMデータ(*.qvm)", {{"qvm", 1}}},
    };
    static const std::vector<Filter> images = {{"すべてのイメージデータ(*.bmp)", {{"bmp", 2}}}};
    return kind == 1 ? scenes : images;
}

QString InstallFolder() { return QDir::cleanPath(g_installInfo.InstallDir()); }

}  // namespace

// The thumbnail area: its cells are child labels; it draws the red frame
// around the selected picture.
class FileSelectPicture : public QWidget {
public:
    explicit FileSelectPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Picture1"));
        setFixedSize(kPictureWidth, kPictureHeight);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    QRect frame;  // empty: none

protected:
    // The cell labels are children and are painted over this widget, so the frame can be seen only
    // outside the pictures.
    void paintEvent(QPaintEvent*) override {
        if (frame.isNull()) return;
        QPainter p(this);
        p.setPen(QColor(255, 0, 0));
        p.drawRect(frame);
    }
};

FileSelectForm* FileSelectForm::instance() { return g_loaded; }

FileSelectForm::FileSelectForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FileSelectForm"));
    setWindowTitle(S("ファイル選択"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* picRow = new QHBoxLayout;
    auto* picture = new FileSelectPicture(this);
    picture1_ = picture;
    for (int i = 0; i < kCells; ++i) {
        img_[i] = new QLabel(picture);
        img_[i]->setObjectName(QStringLiteral("Img_%1").arg(i));
        // DispImage gives the label the fitted size and the pixmap stretches to it, so the
        // proportions come from the geometry alone.
        img_[i]->setScaledContents(true);
        img_[i]->setVisible(false);
        // eventFilter knows a thumbnail by this property and reads its cell number from it.
        img_[i]->setProperty("cell", i);
        img_[i]->installEventFilter(this);
        fName_[i] = new QLabel(picture);
        fName_[i]->setObjectName(QStringLiteral("FName_%1").arg(i));
        fName_[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        fName_[i]->setVisible(false);
    }
    picRow->addWidget(picture);
    vScroll1_ = new QScrollBar(Qt::Vertical, this);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    vScroll1_->setSingleStep(1);
    vScroll1_->setPageStep(1);
    vScroll1_->setMinimum(0);
    vScroll1_->setMaximum(0);
    picRow->addWidget(vScroll1_);
    left->addLayout(picRow);
    auto* frame1 = new QGroupBox(S("表示"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* sizes = new QHBoxLayout(frame1);
    const char* const captions[3] = {"小", "中", "大"};
    for (int i = 0; i < 3; ++i) {
        sizeOption_[i] = new QRadioButton(S(captions[i]), frame1);
        sizeOption_[i]->setObjectName(QStringLiteral("SizeOption_%1").arg(i));
        sizes->addWidget(sizeOption_[i]);
        connect(sizeOption_[i], &QRadioButton::clicked, this, [this] { sizeOptionClick(); });
    }
    left->addWidget(frame1);
    fileNameText_ = new QLineEdit(this);
    fileNameText_->setObjectName(QStringLiteral("FileNameText"));
    fileNameText_->setEnabled(false);
    left->addWidget(fileNameText_);
    fileComment_ = new QPlainTextEdit(this);
    fileComment_->setObjectName(QStringLiteral("Filecomment"));
    fileComment_->setReadOnly(true);
    fileComment_->setFixedHeight(54);
    left->addWidget(fileComment_);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    drive1_ = new FdlDriveList(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    dir1_ = new FdlFolderList(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    right->addWidget(drive1_);
    right->addWidget(dir1_, 1);
    right->addWidget(combo1_);
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(S("ＯＫ"), this);
    ok_->setObjectName(QStringLiteral("OKCommand"));
    // Without this a push button in a dialog can become the default one, and Enter in another
    // control would press it.
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(S("ｷｬﾝｾﾙ"), this);
    cancel_->setObjectName(QStringLiteral("CancelCommand"));
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    right->addLayout(buttons);
    dragImage_ = new QLabel(this);
    dragImage_->setObjectName(QStringLiteral("DragImage"));
    dragImage_->setEnabled(false);
    dragImage_->setVisible(false);
    top->addLayout(right);

    connect(dir1_, &FdlFolderList::pathChanged, this, [this] { folderChanged(); });
    connect(drive1_, &FdlDriveList::driveChosen, this,
            [this](const QString& d) { ChangeDriveAndFolder(d, dir1_->folderOnDrive(d)); });
    // This signal comes for changes from code too, and SetCombo relies on it to apply the saved
    // filter.
    connect(combo1_, &QComboBox::currentIndexChanged, this, &FileSelectForm::comboClick);
    connect(vScroll1_, &QScrollBar::valueChanged, this, &FileSelectForm::scrollChange);
    connect(ok_, &QPushButton::clicked, this, &FileSelectForm::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &FileSelectForm::reject);

    // Load.
    g_fdl.g_fileBrowserOpen = -1;
    // The signals are connected by now, so setPath already runs folderChanged. With busy_ raised
    // that lists the files but draws nothing.
    busy_ = 1;
    const QString start = QDir::currentPath();
    drive1_->setDrive(Fdl_DriveOf(start));
    dir1_->setPath(start);
    busy_ = 0;
    lastGoodDrive_ = drive1_->drive();
    lastGoodFolder_ = dir1_->path();
    cellsPerRow_ = 4;
    cellSize_ = 60;
    namesShown_ = 0;
    // setChecked sends no clicked signal, so the size values are set by hand above.
    // sizeOptionClick replaces them, namesShown_ included, once the form is shown.
    sizeOption_[1]->setChecked(true);
}

FileSelectForm::~FileSelectForm() {
    // After unload() another form may have been loaded before this one is deleted; its pointer and
    // flag must survive that.
    if (g_loaded == this) {
        g_loaded = nullptr;
        g_fdl.g_fileBrowserOpen = 0;
    }
}

// A form that is already loaded is used again, so opening the browser twice redirects the first
// window and makes no second one.
FileSelectForm* FileSelectForm::Load() {
    if (!g_loaded) g_loaded = new FileSelectForm(Mai_Window());
    return g_loaded;
}

void FileSelectForm::unload() {
    hide();
    if (g_loaded == this) {
        g_loaded = nullptr;
        g_fdl.g_fileBrowserOpen = 0;
    }
    // The deletion is deferred because unload() is reached from the form's own handlers, such as a
    // click on OK, which still have to return through the object.
    deleteLater();
}

// The closing separator lets callers append a file name directly.
QString FileSelectForm::folderPath() const { return Fdl_WithSeparator(dir1_->path()); }

// ---- settings -----------------------------------------------------------------------

void FileSelectForm::LoadParam(const char* name, int32_t& value) {
    setstore::Key key("Environment");
    // A setting that does not exist yet is written as 0, so it is there from the first reading on.
    if (!key.has(name)) key.setNumber(name, 0);
    value = key.number(name, 0);
}

void FileSelectForm::SaveParam(const char* name, int32_t value) { setstore::Key("Environment").setNumber(name, value); }

void FileSelectForm::LoadData(QString& drive, QString& folder) {
    setstore::Key key("Directories");
    drive = key.path("LastQvmDrive");
    folder = key.path("LastQvmPath");
}

void FileSelectForm::SaveData(const QString& drive, const QString& folder) {
    setstore::Key key("Directories");
    key.setPath("LastQvmDrive", drive);
    key.setPath("LastQvmPath", folder);
}

// ---- opening -------------------------------------------------------------------------

int16_t FileSelectForm::QvmFileSelect(QString& folder, QString& fileName, int32_t& size, int16_t dragF,
                                      int16_t hideF) {
    // A drag browser returns 2 at once, stays open and leaves the reference arguments untouched. A
    // modal run returns 1 for OK and 0 for cancel. busy_ stays raised through the set-up, so the
    // changes of filter and folder list files without drawing.
    FileSelectForm* f = Load();
    f->busy_ = 1;
    f->kind_ = 1;
    LoadParam("ModelComboIndex", f->filterIndex_);
    f->SetCombo(1);
    f->dragF_ = dragF;
    f->hideF_ = hideF;
    f->sizeF_ = 0;
    LoadData(g_fdl.g_lastSceneDrive, g_fdl.g_lastSceneFolder);
    // With no folder in the settings the installation folder is used, and its drive is worked out
    // from it so that the two agree.
    if (g_fdl.g_lastSceneFolder.isEmpty()) {
        g_fdl.g_lastSceneFolder = InstallFolder();
        g_fdl.g_lastSceneDrive = Fdl_DriveOf(g_fdl.g_lastSceneFolder);
    }
    f->ChangeDriveAndFolder(g_fdl.g_lastSceneDrive, g_fdl.g_lastSceneFolder);
    f->fileComment_->setVisible(true);
    int16_t result;
    if (dragF) {
        // When the browser is opened again while it is up, the state is 11 already; storing that
        // would lose the state to go back to.
        if (g_cmd.g_editState != 11) g_stateBeforeBrowser = g_cmd.g_editState;
        Cmd_SetEditState(11);
        // Drawing has to be allowed again before show(), because showEvent lists the files and
        // draws the page.
        f->busy_ = 0;
        f->setModal(false);
        f->show();
        Utl_SetTopMost(f, HWND_TOPMOST);
        result = 2;
    } else {
        f->busy_ = 0;
        f->result_ = 0;
        f->setModal(true);
        Plt::RunModal(*f);
        // The folder goes back to the caller after a cancel too; the name and the length are set
        // only for a chosen file.
        folder = f->folderPath();
        if (f->result_ == 1 && f->selected_ >= 0) {
            const FileRow& row = f->files_[f->selected_];
            fileName = row.name;
            size = row.length;
            g_fdl.g_lastSceneDrive = f->drive1_->drive();
            g_fdl.g_lastSceneFolder = f->dir1_->path();
        }
        result = f->result_;
        // Copied first, because the form is gone by the time the index is saved.
        const int32_t index = f->filterIndex_;
        delete f;
        SaveParam("ModelComboIndex", index);
        return result;
    }
    SaveParam("ModelComboIndex", f->filterIndex_);
    return result;
}

// Runs like QvmFileSelect, with two differences: the last folder comes from g_fdl and is not read
// from the settings, and the name handed back is a full path.
int16_t FileSelectForm::ImgFileSelect(QString& fileName, int32_t& width, int32_t& height, int32_t& length,
                                      int16_t& ftype, int16_t dragF, int16_t hideF, int16_t sizeF) {
    FileSelectForm* f = Load();
    f->busy_ = 1;
    f->kind_ = 2;
    LoadParam("ImageComboIndex", f->filterIndex_);
    f->SetCombo(2);
    f->dragF_ = dragF;
    f->hideF_ = hideF;
    // With 1, okClicked takes only pictures that can serve as textures.
    f->sizeF_ = sizeF;
    if (g_fdl.g_lastImageFolder.isEmpty()) {
        g_fdl.g_lastImageFolder = InstallFolder();
        g_fdl.g_lastImageDrive = Fdl_DriveOf(g_fdl.g_lastImageFolder);
    }
    f->ChangeDriveAndFolder(g_fdl.g_lastImageDrive, g_fdl.g_lastImageFolder);
    f->fileComment_->setVisible(false);  // the shorter form cuts the comment off
    int16_t result;
    if (dragF) {
        if (g_cmd.g_editState != 11) g_stateBeforeBrowser = g_cmd.g_editState;
        Cmd_SetEditState(11);
        f->busy_ = 0;
        f->setModal(false);
        f->show();
        Utl_SetTopMost(f, HWND_TOPMOST);
        result = 2;
    } else {
        f->busy_ = 0;
        f->result_ = 0;
        f->setModal(true);
        Plt::RunModal(*f);
        if (f->result_ == 1 && f->selected_ >= 0) {
            const FileRow& row = f->files_[f->selected_];
            fileName = f->folderPath() + row.name;
            width = row.width;
            height = row.height;
            length = row.length;
            ftype = row.format;
            g_fdl.g_lastImageDrive = f->drive1_->drive();
            g_fdl.g_lastImageFolder = f->dir1_->path();
        }
        result = f->result_;
        const int32_t index = f->filterIndex_;
        delete f;
        SaveParam("ImageComboIndex", index);
        return result;
    }
    SaveParam("ImageComboIndex", f->filterIndex_);
    return result;
}

// ---- activation, listing and filters ---------------------------------------------------------

void FileSelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Being shown normally brings an activation as well. The flag uses up that first one, so the
    // folder is not read twice in a row; later activations read it again and pick up files that
    // changed meanwhile.
    justShown_ = true;
    Initialize_form();
}

bool FileSelectForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        if (justShown_)
            justShown_ = false;
        else if (isVisible())
            Initialize_form();
    }
    return QDialog::event(event);
}

// SearchFile puts the page back to the start, sizeOptionClick moves it on to the selected file if
// that lies further down, and ScrollSet brings the bar into line. The raised busy_ makes the
// DispImage calls inside these steps return at once, so the page is drawn a single time at the
// end.
void FileSelectForm::Initialize_form() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_;
    ok_->setEnabled(false);
    SearchFile();
    sizeOptionClick();
    ScrollSet();
    --busy_;
    DispImage();
    QApplication::restoreOverrideCursor();
}

void FileSelectForm::SetCombo(int16_t kind) {
    {
        // Adding to an empty box selects its first entry. With the signals blocked and the index
        // put back to -1, the setCurrentIndex below is a change even for entry 0, and so it runs
        // comboClick.
        QSignalBlocker block(combo1_);
        combo1_->clear();
        for (const Filter& f : Filters(kind)) combo1_->addItem(S(f.text));
        combo1_->setCurrentIndex(-1);
    }
    kind_ = kind;
    // A saved index that does not fit this list falls back to the first entry; comboClick then
    // stores the index really used in filterIndex_.
    combo1_->setCurrentIndex(filterIndex_ >= 0 && filterIndex_ < combo1_->count() ? filterIndex_ : 0);
}

void FileSelectForm::SearchFile() {
    files_.clear();
    files_.reserve(10);
    folder_ = folderPath();
    const std::vector<Filter>& filters = Filters(kind_);
    // While the constructor sets the first folder the box is still empty and its index is -1,
    // which the clamp turns into 0.
    const int index = std::clamp(combo1_->currentIndex(), 0, int(filters.size()) - 1);
    for (const auto& [extension, format] : filters[index].extensions) {
        for (const QString& name : Fdl_ListFiles(folder_, QStringLiteral("*.") + QLatin1String(extension))) {
            FileRow row;
            row.name = name;
            row.format = format;
            // The result is not tested: a file whose head cannot be read keeps its row and shows
            // as an empty cell.
            Fdl_BmpSize(folder_ + name, row.width, row.height, row.bitCount, row.length);
            files_.push_back(row);
        }
    }
    firstShown_ = 0;
}

void FileSelectForm::folderChanged() {
    // The new folder may lie on another drive. follow() sends no driveChosen, so this does not
    // start a second change of folder.
    drive1_->follow(dir1_->path());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_;
    SearchFile();
    ScrollSet();
    // selected_ is an index into files_ and means nothing once the list has been filled anew.
    selected_ = -1;
    firstShown_ = 0;
    --busy_;
    DispImage();
    QApplication::restoreOverrideCursor();
}

void FileSelectForm::comboClick(int index) {
    if (index < 0) return;
    filterIndex_ = index;
    folderChanged();
}

// Moves both lists or neither. An empty drive is worked out from the folder, and only a pair that
// both lists accept is kept as the last good one.
void FileSelectForm::ChangeDriveAndFolder(const QString& givenDrive, const QString& folder) {
    const QString drive = givenDrive.isEmpty() ? Fdl_DriveOf(folder) : givenDrive;
    for (;;) {
        if (drive1_->setDrive(drive) && dir1_->setPath(folder)) {
            lastGoodDrive_ = drive1_->drive();
            lastGoodFolder_ = dir1_->path();
            return;
        }
        // If the drive is ready, it was the folder that failed, and trying again would not help.
        // The user is asked only about a drive that is not ready.
        if (Fdl_DriveReady(drive) || !Fdl_AskDriveRetry(this, drive)) break;
    }
    // setDrive may have moved the drive list before the folder was refused, so both go back to the
    // last good pair.
    dir1_->setPath(lastGoodFolder_);
    drive1_->setDrive(lastGoodDrive_);
}

// ---- size options and scrolling -------------------------------------------------------------

void FileSelectForm::sizeOptionClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_;
    int option = 1;
    for (int i = 0; i < 3; ++i)
        if (sizeOption_[i]->isChecked()) option = i;
    cellsPerRow_ = kSizes[option].perRow;
    cellSize_ = kSizes[option].cell;
    namesShown_ = kSizes[option].names;
    const int32_t page = Round(cellsPerRow_ * cellsPerRow_ / 2.0);
    // Keeps the selected file in view when the page size changes. With 22 files and file 21
    // selected, the medium size first puts 20 at the top, which is row 5; the last page begins at
    // row 22 / 4 rounded up - 2 = 4, so firstShown_ becomes 16 and the page shows 16 to 21.
    if (selected_ >= 0 && (selected_ < firstShown_ || selected_ >= firstShown_ + page)) {
        firstShown_ = (selected_ / cellsPerRow_) * cellsPerRow_;
        const int32_t lastRow = LastRow(fileCount(), cellsPerRow_);
        if (firstShown_ / cellsPerRow_ > lastRow) firstShown_ = lastRow * cellsPerRow_;
    }
    ScrollSet();
    --busy_;
    DispImage();
    QApplication::restoreOverrideCursor();
}

void FileSelectForm::ScrollSet() {
    if (files_.empty()) {
        vScroll1_->setEnabled(false);
        return;
    }
    const int32_t lastRow = std::max(0, LastRow(fileCount(), cellsPerRow_));
    const int32_t value = firstShown_ / cellsPerRow_;
    const int32_t maximum = std::max(lastRow, value);
    // The bar clamps its value to its range and signals each change to scrollChange. So the
    // maximum is raised first when the new value lies above it, and lowered last otherwise; in the
    // other order the bar could report a row that was not asked for, and scrollChange might drop
    // the selection. The new maximum is at least value, so the value fits even past lastRow.
    if (vScroll1_->maximum() < value) {
        vScroll1_->setMaximum(maximum);
        vScroll1_->setValue(value);
    } else {
        vScroll1_->setValue(value);
        vScroll1_->setMaximum(maximum);
    }
    vScroll1_->setEnabled(true);
}

// The bar counts rows and firstShown_ counts files. At 4 per row, value 1 shows files 4 to 11, and
// a selected file 2 is given up because it has left the page.
void FileSelectForm::scrollChange(int value) {
    firstShown_ = value * cellsPerRow_;
    const int32_t page = Round(cellsPerRow_ * cellsPerRow_ / 2.0);
    if (selected_ >= 0 && (selected_ < firstShown_ || selected_ >= firstShown_ + page)) selected_ = -1;
    DispImage();
}

// ---- drawing the page ------------------------------------------------------------------------

int32_t FileSelectForm::gap() const {
    // The width left over by the cells, shared among the spaces between them and at both edges. At
    // the medium size that is (289 - 4 * 60) / 5 = 9.8, so 10 pixels.
    return Round(double(picture1_->width() - cellsPerRow_ * cellSize_) / (cellsPerRow_ + 1));
}

QImage FileSelectForm::cellPicture(const FileRow& row, int32_t& cacheNumber) const {
    const QString file = folder_ + row.name;
    const qint64 size = QFileInfo(file).size();
    // Without a work folder there is no place for the cache, so a large file is read directly as
    // well.
    if (size <= kDirectLoadLimit || Mai_WorkFolder().isEmpty()) {
        // A plain bitmap may leave its length field 0: then it is the whole file.
        const int32_t length =
            row.length > 0 || row.format != 2 ? row.length : int32_t(std::min<qint64>(size, INT32_MAX));
        return Fdl_ReadHeadBitmap(file, length);
    }
    // A large file: its head bitmap is copied into the work folder's cache.
    int32_t m = cacheNumber;
    // The name is appended as it stands, so g_workDir has to end with a separator.
    auto cacheName = [](int32_t n) { return g_mai.g_workDir + QStringLiteral("~qvimg%1.BMP").arg(n); };
    while (QFileInfo::exists(cacheName(m))) ++m;
    // Handed back so that the next large file on the page begins its search for a free name here.
    cacheNumber = m;
    const vxb::EnginePath source(file), target(cacheName(m));
    const vxb::QuietScope quiet;
    if (!source.ok() || !target.ok() || Vxi_SaveThumbnail(source.c_str(), target.c_str()) < 0 ||
        !QFileInfo::exists(cacheName(m)))
        return {};
    return Fdl_ReadHeadBitmap(cacheName(m), row.length);
}

void FileSelectForm::DispImage() {
    if (busy_ > 0) return;
    auto* picture = static_cast<FileSelectPicture*>(picture1_);
    if (files_.empty()) {
        picture->frame = QRect();
        picture->update();
        fileNameText_->clear();
        fileComment_->clear();
        ok_->setEnabled(false);
        for (int i = 0; i < kCells; ++i) {
            img_[i]->clear();
            fName_[i]->clear();
            fName_[i]->setVisible(false);
            img_[i]->setVisible(false);
        }
        return;
    }
    const int32_t page = Round(cellsPerRow_ * cellsPerRow_ / 2.0);
    const int32_t g = gap();
    for (int i = 0; i < kCells; ++i) {
        img_[i]->setVisible(false);
        fName_[i]->setVisible(false);
    }
    picture->frame = QRect();
    picture->update();
    // The cache of the previous page goes.
    if (!g_mai.g_workDir.isEmpty()) {
        QDir work(g_mai.g_workDir);
        // QDir name filters ignore case by default, so this pattern also finds the .BMP files that
        // cellPicture writes. The test for an empty name matters, since QDir takes an empty path
        // as the current folder and files there would be removed.
        for (const QString& old : work.entryList({QStringLiteral("~qvimg*.bmp")}, QDir::Files)) work.remove(old);
    }
    int32_t cacheNumber = 0;
    for (int i = 0; i < kCells; ++i) {
        const int32_t k = firstShown_ + i;
        // The smaller sizes use fewer than the 32 labels. The unused ones are already hidden, and
        // clearing them lets go of the pictures of an earlier page.
        if (k >= fileCount() || i >= page) {
            img_[i]->clear();
            fName_[i]->clear();
            continue;
        }
        const FileRow& row = files_[k];
        const FdlFit fit = Fdl_CalcImgSize(cellSize_, cellSize_, row.width, row.height);
        const int32_t col = i % cellsPerRow_, line = i / cellsPerRow_;
        // A file without a readable head bitmap gets the whole (empty) cell.
        const int32_t w = fit.width > 0 ? fit.width : cellSize_, h = fit.height > 0 ? fit.height : cellSize_;
        img_[i]->setGeometry(g + col * (g + cellSize_) + fit.x, g + line * (g + cellSize_) + fit.y, w, h);
        const QImage image = cellPicture(row, cacheNumber);
        if (image.isNull())
            img_[i]->clear();
        else
            img_[i]->setPixmap(QPixmap::fromImage(image));
        img_[i]->setVisible(true);
        if (namesShown_) {
            // The name under its cell, in the cell's width and the gaps at
            // its sides, shortened in the middle (the end, often a number,
            // tells names apart) when it is longer; the tip holds it whole.
            QLabel* label = fName_[i];
            // Medium cells leave out the last four characters, the full stop and the three letters
            // that every extension in Filters has; large cells show the full name.
            const QString name = cellSize_ > 60 ? row.name : row.name.left(row.name.size() - 4);
            // Half a gap on either side makes neighbouring names meet without overlapping: at the
            // medium size the first runs from 5 over 70 pixels and the next begins at 75.
            const int left = g + col * (g + cellSize_) - g / 2;
            label->setGeometry(left, g + cellSize_ + line * (g + cellSize_), cellSize_ + g,
                               label->fontMetrics().height());
            label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->contentsRect().width()));
            label->setToolTip(row.name);
            label->setVisible(true);
            // Above the pictures of the next row, which may begin within
            // the line of the name.
            label->raise();
        }
    }
    // Without a selection this is negative, which DispSelect takes as none.
    DispSelect(selected_ - firstShown_);
}

// Takes a cell of the shown page, not an index into files_. A cell outside the list clears the
// name and the comment and disables OK, but leaves selected_ as it is.
void FileSelectForm::DispSelect(int32_t cell) {
    auto* picture = static_cast<FileSelectPicture*>(picture1_);
    picture->frame = QRect();
    picture->update();
    if (cell < 0 || firstShown_ + cell >= fileCount()) {
        fileNameText_->clear();
        fileComment_->clear();
        ok_->setEnabled(false);
        return;
    }
    const int32_t k = firstShown_ + cell;
    const FileRow& row = files_[k];
    const int32_t g = gap();
    const FdlFit fit = Fdl_CalcImgSize(cellSize_, cellSize_, row.width, row.height);
    const int32_t w = fit.width > 0 ? fit.width : cellSize_, h = fit.height > 0 ? fit.height : cellSize_;
    // The frame begins one pixel outside the picture, because the label would cover it otherwise.
    // The size must be worked out as in DispImage, or the frame would not fit round the picture.
    const int32_t x = g + (cell % cellsPerRow_) * (cellSize_ + g) + fit.x - 1;
    const int32_t y = g + (cell / cellsPerRow_) * (cellSize_ + g) + fit.y - 1;
    picture->frame = QRect(QPoint(x, y), QPoint(x + w + 1, y + h + 1));
    selected_ = k;
    QString shortName;
    Utl_ShortPath(folder_ + row.name, 30, shortName);
    fileNameText_->setText(shortName);
    if (kind_ == 1) {
        // A file that cannot be read shows no comment.
        QString text;
        if (vxb::ShownFileComment(folder_ + row.name, row.length, &text) < 0) text.clear();
        fileComment_->setPlainText(text);
    }
    ok_->setEnabled(true);
}

// ---- mouse and drag -----------------------------------------------------------------------------

bool FileSelectForm::eventFilter(QObject* watched, QEvent* event) {
    const QVariant cell = watched->property("cell");
    // Only the picture labels carry the property; events of other objects go on as usual.
    if (!cell.isValid()) return false;
    const int32_t i = cell.toInt();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        DispSelect(i);
        pressCell_ = i;
        pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    case QEvent::MouseMove:
        // Without mouse tracking a label gets moves only while a button is held. The distance test
        // keeps a slightly shaky click from becoming a drag.
        if (dragF_ && pressCell_ == i &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - pressPos_).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Reset before the drag starts, because exec() runs its own event loop and a further
            // move must not start a second drag.
            pressCell_ = -1;
            startDrag(i);
        }
        return true;
    case QEvent::MouseButtonRelease:
        pressCell_ = -1;
        return true;
    case QEvent::MouseButtonDblClick:
        // The press that comes before a double-click has already selected this cell.
        okClicked();
        return true;
    default:
        return false;
    }
}

void FileSelectForm::startDrag(int32_t cell) {
    // The drag carries no file: the drop target asks DragFileInfo.
    auto* drag = new QDrag(this);
    // setMimeData hands the ownership to the drag, and Qt disposes of the drag itself after
    // exec(), so neither is deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-domora2-file-browser"), QByteArray::number(kind_));
    drag->setMimeData(data);
    const QPixmap picture = img_[cell]->pixmap();
    // The label stretches its pixmap only for display, so the drag picture has to be scaled to the
    // same size separately.
    if (!picture.isNull()) drag->setPixmap(picture.scaled(img_[cell]->size()));
    // Over a drawing area a parts file shows the plus sign; an image keeps
    // its pointer.
    Plt::SetDragPointers(drag, kind_ == 1 ? QStringLiteral("DragQVM.ico") : QStringLiteral("DragBMP.ico"),
                         kind_ == 1 ? QStringLiteral("DragQVM2.ico") : QStringLiteral("DragBMP.ico"));
    dragImage_->setGeometry(picture1_->geometry().left() + img_[cell]->x() + 2,
                            picture1_->geometry().top() + img_[cell]->y() + 2, img_[cell]->width(),
                            img_[cell]->height());
    drag->exec(Qt::CopyAction);
}

int16_t FileSelectForm::StateBeforeBrowser() { return g_stateBeforeBrowser; }

// Does nothing unless the browser was opened with hideF 1. The folder is remembered here because
// the form is hidden before the drop. It stays loaded, as DragFileInfo still has to read the
// selection from it.
void FileSelectForm::Dragstart() {
    FileSelectForm* f = g_loaded;
    if (!f || f->hideF_ != 1) return;
    if (f->kind_ == 1) {
        g_fdl.g_lastSceneDrive = f->drive1_->drive();
        g_fdl.g_lastSceneFolder = f->dir1_->path();
    } else {
        g_fdl.g_lastImageDrive = f->drive1_->drive();
        g_fdl.g_lastImageFolder = f->dir1_->path();
    }
    f->hide();
    Cmd_SetEditState(1);
}

// Answers the drop target with the selected file. The result is 0, with the arguments untouched,
// when no form is loaded or no valid file is selected.
int16_t FileSelectForm::DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height,
                                     int32_t& flen) {
    FileSelectForm* f = g_loaded;
    if (!f) return 0;
    int16_t result = 0;
    if (f->selected_ >= 0 && f->selected_ < f->fileCount()) {
        const FileRow& row = f->files_[f->selected_];
        fpath = f->folderPath();
        fname = row.name;
        width = row.width;
        height = row.height;
        flen = row.length;
        result = 1;
    }
    // The form goes whether or not a file was found, so a second call for the same drag gives 0.
    f->unload();
    return result;
}

// ---- buttons ----------------------------------------------------------------------------------

void FileSelectForm::okClicked() {
    // A double-click gets here even while the OK button is disabled, so the selection is tested
    // again.
    if (selected_ < 0 || selected_ >= fileCount()) return;
    SaveData(drive1_->drive(), dir1_->path());
    result_ = 1;
    const FileRow& row = files_[selected_];
    if (kind_ == 1) {
        if (dragF_ == 1) {
            // The browser has done its part: it goes before the file is
            // read, so that nothing the reading asks or says is hidden
            // behind it.
            const QString folder = folderPath(), name = row.name;
            // Copies, because row refers into files_, which goes with the form.
            const int32_t length = row.length;
            g_fdl.g_lastSceneDrive = drive1_->drive();
            g_fdl.g_lastSceneFolder = dir1_->path();
            Utl_SetTopMost(this, HWND_NOTOPMOST);
            Fdl_LevWindowStacking(false);
            unload();
            // No member may be used from here on: if the reading runs an event loop, the deferred
            // deletion can take place in it.
            if (g_fdlHooks.readQvFile) g_fdlHooks.readQvFile(folder, name, length);
            // A file that could not be read leaves the program as it was
            // before the browser opened.
            if (g_cmd.g_editState == 11) Cmd_SetEditState(g_stateBeforeBrowser);
            return;
        }
        accept();
        return;
    }
    // A refused picture leaves the form open for another choice. result_ is 1 already, but
    // reject() sets it back to 0 if the user then cancels.
    if (sizeF_ == 1) {
        const QString title = QString::fromUtf8(kProductName);
        if (row.bitCount == 1) {
            Plt::ShowMessage(this, title, S("このイメージは、白黒です。\nテクスチャはカラーでないと利用できません。"),
                             Plt::MsgIcon::Warning);
            return;
        }
        // A picture that is no BMP or cannot be read whole says so, not a
        // size its header does not hold.
        if (!Utl_CheckTextureImage(this, folderPath() + row.name)) return;
        // Both sides are tested separately: 256 by 128 passes, 300 by 256 is refused with its size
        // in the message.
        if (!Utl_IsPowerOfTwo(row.width) || !Utl_IsPowerOfTwo(row.height)) {
            Plt::ShowMessage(this, title,
                             S("このイメージのサイズは、") + QString::number(row.width) + S("×") +
                                 QString::number(row.height) + S("です。\n") +
                                 S("テクスチャは縦及び横のサイズがそれぞれ\n２のべき乗のイメージでないと利用できません。"),
                             Plt::MsgIcon::Warning);
            return;
        }
    }
    accept();
}

void FileSelectForm::reject() {
    // A form that is already hidden, as after Dragstart, neither saves its folder nor changes the
    // edit mode.
    if (!isVisible()) {
        QDialog::reject();
        return;
    }
    SaveData(drive1_->drive(), dir1_->path());
    result_ = 0;
    // A modal form must outlive this call, since its entry function still reads result_ and then
    // deletes it. A modeless one has no such caller and unloads itself.
    if (isModal()) {
        QDialog::reject();
    } else {
        if (dragF_) Utl_SetTopMost(this, HWND_NOTOPMOST);
        Fdl_LevWindowStacking(false);
        unload();
    }
    Ui().commands().run(QStringLiteral("EditModeMenu"), -1);
}

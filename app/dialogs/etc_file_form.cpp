/*
 * Shows one modal file dialog for opening or saving, whose extra controls depend on a kind tag
 * such as "dxf" or "wrl_i". A static entry function puts the kind into the shared State and clears
 * the result before it builds the dialog, because the handlers read both. It then fills the kind
 * list, picks a start folder, hides the kind controls, shows the ones it needs and runs the
 * dialog. Afterwards it reads the controls back and remembers the folder after OK and Cancel
 * alike, so a caller must go by the returned 1 or 0. State outlives the dialog and carries folders
 * and settings to the next call.
 */
#include "dialogs/etc_file_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "dialogs/dir_new_form.h"
#include "dialogs/dir_select_form.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"

namespace {

const char kEnvironment[] = "Environment";
const char kDirectories[] = "Directories";
// Counted in UTF-16 units, as QString::size counts, so a character outside the basic plane uses up
// two.
constexpr int kCommentLimit = 256;

// Entries of the kind list in their order: code, text, pattern and the
// tags that list them ("+" marks the entry offered only with the stored
// "LowerCompatible" = 1).
struct KindEntry {
    // Kept as the combo's item data. Code 2 stands in the table twice, for "qvm_i" and for "etc",
    // with the same pattern, so a search by code may stop at the first match.
    int code;
    const char* text;
    const char* pattern;
    // Separated by single spaces and compared whole: "qvm" does not match "qvm_i". The ending "_i"
    // marks a save kind for isSaveKind().
    const char* tags;
};
// The order matters beyond looks: the first entry that fits the kind becomes the default choice in
// SetKindList().
const KindEntry kKinds[] = {
    {0, "すべて(*.*)", "*.*", "etc"},
    {1, "すべてのデータ(*.vxs;*.qvm)", "*.qvm;*.vxs", "etc"},
    {2, "VXSデータ(*.vxs)", "*.vxs", "qvm_i"},
    {14, "VXS V1.06(*.vxs)", "*.vxs", "+qvm_i"},
    {2, "VXSデータ(*.vxs)", "*.vxs", "etc"},
    {3, "QVMデータ(*.qvm)", "*.qvm", "etc"},
    {4, "3次元DXFデータ(*.dxf)", "*.dxf", "dxf etc"},
    {5, "イメージ(*.bmp)", "*.bmp", "bmp_i etc"},
    {6, "MS-Excel(*.xls)", "*.xls", "etc"},
    {7, "ﾌﾟﾛｸﾞﾗﾑ(*.exe;*.com)", "*.exe;*.com", "exe etc"},
    {8, "サウンド(*.wav)", "*.wav", "wav etc"},
    {9, "ビデオ(*.avi)", "*.avi", "avi_i etc"},
    {10, "VRML2.0(*.wrl)", "*.wrl", "wrl_i etc"},
    {12, "レンダリング(*.qvb)", "*.qvb", "ray_i"},
    {15, "DirectX(*.x)", "*.x", "x_i"},
    {16, "PDF(*.pdf)", "*.pdf", "pdf_i"},
    {13, "スクリプト(*.qvs)", "*.qvs", "qvs"},
};
// The entry with this code stands for save format 8. SetKindList() preselects it and QvFileInput()
// turns it back into the version number.
constexpr int kOldFormatCode = 14;

// The VRML option bit of each box VrmlType 0 to 10.
constexpr int32_t kVrmlBits[11] = {8, 2, 4, 16, 32, 128, 64, 1, 256, 1024, 512};
// Runs parallel to kVrmlBits, so both arrays must be reordered together; the index is also the
// number in the object name VrmlType_n.
const char* const kVrmlCaptions[11] = {"動作", "光源", "視点", "衝突", "ﾃｸｽﾁｬ", "ｲﾝﾗｲﾝ",
                                       "ｱﾝｶｰ", "LOD", "ｾﾝｻｰ", "Javaを使用", "ｲﾝﾃﾞﾝﾄあり"};
// These two boxes leave the usual row of nodes: box 9 stays hidden and follows the Java/VRMLScript
// choice, box 10 sits in the format frame.
constexpr int kJavaBox = 9, kIndentBox = 10;
// One check box stands for all 17 bits: if one of them is set the box is ticked, and a ticked box
// writes them all. The bits in kVrmlBits end at 1024, so the two do not overlap.
constexpr int32_t kAutoNameBits = int32_t(0xFFFF8000u);  // bits 15 to 31

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// `conditional` has a meaning only when the result is true. For example "+qvm_i" asked for "qvm_i"
// returns true with conditional set, and the caller then looks at the stored setting.
bool HasTag(const char* tags, const QString& kind, bool& conditional) {
    conditional = false;
    for (const QString& t : S(tags).split(u' ')) {
        QString tag = t;
        if (tag.startsWith(u'+')) {
            conditional = true;
            tag.remove(0, 1);
        }
        if (tag == kind) return true;
    }
    return false;
}

bool LowerCompatibleOffered() {
    setstore::Key key(kEnvironment);
    return key.has("LowerCompatible") && key.number("LowerCompatible", 0) == 1;
}

// A folder as the dialogs keep it: no closing separator but for the root.
QString PlainFolder(const QString& folder) { return folder.isEmpty() ? folder : QDir::cleanPath(folder); }

QString InstallFolder() { return PlainFolder(g_installInfo.InstallDir()); }

QRadioButton* Radio(const QString& name, const QString& text, QWidget* parent) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// A width of 0 leaves the size to the layout.
QLineEdit* Box(const QString& name, QWidget* parent, int width = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0) e->setFixedWidth(width);
    return e;
}

}  // namespace

// A function-local static: made at first use and shared by all later dialogs, which is how the
// folder of each kind and the last DXF unit survive although every call builds a new form.
Etc_FileForm::State& Etc_FileForm::state() {
    static State s;
    return s;
}

QString Etc_FileForm::ChangeExtension(const QString& name, const QString& extension) {
    return Fdl_ChangeExtension(name, extension);
}

// ---- layout --------------------------------------------------------------------------

Etc_FileForm::Etc_FileForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Etc_FileForm"));
    setWindowTitle(S("ファイル指定"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    build();
    // Load: the hierarchy window steps back, the lists start in the
    // process's folder, which is the first good one.
    Fdl_LevWindowStacking(true);
    const QString start = QDir::currentPath();
    drive_->setDrive(Fdl_DriveOf(start));
    dirView_->setPath(start);
    // ChangeDriveAndFolder() falls back on this pair, so it has to be filled before an entry
    // function asks for a folder that may not open. It takes what the two lists report, not the
    // path asked for.
    state().lastGoodDrive = drive_->drive();
    state().lastGoodFolder = dirView_->path();
}

// buildKindArea() has to run before buildLowerBand(), since it creates nodeFrame_, which the lower
// band places in its grid. The connections at the end need widgets from both, testCmd_ among them.
void Etc_FileForm::build() {
    auto* top = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(S("ファイル名："), this));
    filename_ = Box(QStringLiteral("Filename"), this);
    left->addWidget(filename_);
    fileList_ = new FdlFileList(this);
    fileList_->setObjectName(QStringLiteral("FileList"));
    left->addWidget(fileList_, 1);
    left->addWidget(new QLabel(S("ファイルの種類："), this));
    kindCombo_ = new QComboBox(this);
    kindCombo_->setObjectName(QStringLiteral("KindCombo"));
    left->addWidget(kindCombo_);
    columns->addLayout(left, 3);

    auto* middle = new QVBoxLayout;
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(S("フォルダ："), this));
    newFolder_ = new QToolButton(this);
    newFolder_->setObjectName(QStringLiteral("NewFolderCmd"));
    newFolder_->setIcon(Fdl_NewFolderIcon());
    newFolder_->setToolTip(S("新規フォルダ作成"));
    // HideKindControls() does not touch this button, so hidden is its starting state and the save
    // functions show it themselves.
    newFolder_->setVisible(false);
    folderRow->addWidget(newFolder_);
    folderRow->addStretch();
    middle->addLayout(folderRow);
    directoryText_ = new QLabel(this);
    directoryText_->setObjectName(QStringLiteral("directoryText"));
    middle->addWidget(directoryText_);
    dirView_ = new FdlFolderList(this);
    dirView_->setObjectName(QStringLiteral("DirView"));
    middle->addWidget(dirView_, 1);
    middle->addWidget(new QLabel(S("ドライブ："), this));
    drive_ = new FdlDriveList(this);
    drive_->setObjectName(QStringLiteral("Drive"));
    middle->addWidget(drive_);
    columns->addLayout(middle, 3);

    auto* right = new QVBoxLayout;
    ok_ = new QPushButton(S("ＯＫ"), this);
    ok_->setObjectName(QStringLiteral("OKCmd"));
    // With autoDefault on, a push button that gets the focus would become the default by itself.
    // The handlers move the default between OK and Cancel explicitly and rely on it staying where
    // they put it.
    ok_->setAutoDefault(false);
    ok_->setEnabled(false);
    cancel_ = new QPushButton(S("ｷｬﾝｾﾙ"), this);
    cancel_->setObjectName(QStringLiteral("CancelCmd"));
    cancel_->setAutoDefault(false);
    cancel_->setDefault(true);
    right->addWidget(ok_);
    right->addWidget(cancel_);
    right->addWidget(buildKindArea());
    right->addStretch();
    columns->addLayout(right, 2);

    top->addWidget(buildLowerBand());

    connect(dirView_, &FdlFolderList::pathChanged, this, &Etc_FileForm::folderChanged);
    // A drive picked by hand takes the same way as a start folder, so a drive that fails gets the
    // retry question and then the last good folder.
    connect(drive_, &FdlDriveList::driveChosen, this,
            [this](const QString& d) { ChangeDriveAndFolder(d, dirView_->folderOnDrive(d)); });
    // Clearing a filled combo sends index -1, whose data reads as 0. That is the code of "*.*", so
    // the list shows all files until the first new entry is added and becomes current.
    connect(kindCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        const int code = kindCombo_->itemData(i).toInt();
        for (const KindEntry& k : kKinds)
            if (k.code == code) {
                fileList_->setPattern(S(k.pattern));
                break;
            }
    });
    connect(filename_, &QLineEdit::textChanged, this, &Etc_FileForm::nameChanged);
    filename_->installEventFilter(this);
    // setText() sends no textChanged when the box already holds that name, so OK is enabled and
    // made default here as well instead of leaving it to nameChanged().
    connect(fileList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        filename_->setText(item->text());
        ok_->setEnabled(true);
        ok_->setDefault(true);
        if (state().kind == QLatin1String("wav")) playSelected();
    });
    connect(fileList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        filename_->setText(item->text());
        okClicked();
    });
    connect(ok_, &QPushButton::clicked, this, &Etc_FileForm::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &Etc_FileForm::reject);
    connect(newFolder_, &QToolButton::clicked, this, &Etc_FileForm::newFolderClicked);
    connect(testCmd_, &QPushButton::clicked, this, &Etc_FileForm::playSelected);
}

QWidget* Etc_FileForm::buildKindArea() {
    auto* area = new QWidget(this);
    auto* v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);

    pathLabel_ = new QLabel(S("導線："), area);
    pathLabel_->setObjectName(QStringLiteral("PathLabel"));
    pathList_ = new QComboBox(area);
    pathList_->setObjectName(QStringLiteral("PathList"));
    v->addWidget(pathLabel_);
    v->addWidget(pathList_);
    // This also fires when the first item is added to the empty combo, which is why
    // fillWalkPaths() blocks the combo's signals while it fills it.
    connect(pathList_, &QComboBox::currentIndexChanged, this, &Etc_FileForm::walkPathChosen);

    testCmd_ = new QPushButton(S("テスト"), area);
    testCmd_->setObjectName(QStringLiteral("TestCmd"));
    testCmd_->setAutoDefault(false);
    v->addWidget(testCmd_);

    // The preview box (a 105-pixel square) and the frame fitted into it.
    previewBox_ = new QWidget(area);
    previewBox_->setFixedSize(105, 105);
    // The square DispSaveImage() starts from at each call; the frame shrinks inside it to the
    // picture's shape.
    previewRect_ = QRectF(0, 0, 105, 105);
    pictureFrame_ = new QFrame(previewBox_);
    pictureFrame_->setObjectName(QStringLiteral("PictureFrame"));
    pictureFrame_->setFrameShape(QFrame::Box);
    pictureFrame_->setGeometry(previewRect_.toRect());
    previewImage_ = new QLabel(pictureFrame_);
    previewImage_->setObjectName(QStringLiteral("PreviewImage"));
    previewImage_->setScaledContents(true);
    v->addWidget(previewBox_);

    timeFrame_ = new QGroupBox(S("出力時間"), area);
    timeFrame_->setObjectName(QStringLiteral("TimeFrame"));
    auto* tg = new QGridLayout(timeFrame_);
    startTime_ = Box(QStringLiteral("StartTimeText"), timeFrame_, 60);
    endTime_ = Box(QStringLiteral("EndTimeText"), timeFrame_, 60);
    fps_ = Box(QStringLiteral("FpsText"), timeFrame_, 40);
    tg->addWidget(new QLabel(S("開始"), timeFrame_), 0, 0);
    tg->addWidget(startTime_, 0, 1);
    tg->addWidget(new QLabel(S("終了"), timeFrame_), 1, 0);
    tg->addWidget(endTime_, 1, 1);
    tg->addWidget(new QLabel(S("fps"), timeFrame_), 2, 0);
    tg->addWidget(fps_, 2, 1);
    v->addWidget(timeFrame_);

    sizeFrame_ = new QGroupBox(S("サイズ"), area);
    sizeFrame_->setObjectName(QStringLiteral("SizeFrame"));
    auto* sg = new QGridLayout(sizeFrame_);
    const char* const sizes[4] = {"現在のサイズ", "320×200", "640×400", "       ×"};
    for (int i = 0; i < 4; ++i) {
        sizeOption_[i] = Radio(QStringLiteral("SizeOption_%1").arg(i), S(sizes[i]), sizeFrame_);
        // The last option spans one column, not three, to leave columns 1 and 2 of its row to the
        // width and height boxes.
        sg->addWidget(sizeOption_[i], i, 0, 1, i == 3 ? 1 : 3);
        // A change of choice toggles two buttons, the old one off and the new one on; acting on
        // `on` alone runs the handler once.
        connect(sizeOption_[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) sizeOptionChosen();
        });
    }
    widthText_ = Box(QStringLiteral("WidthText"), sizeFrame_, 44);
    heightText_ = Box(QStringLiteral("HeightText"), sizeFrame_, 44);
    sg->addWidget(widthText_, 3, 1);
    sg->addWidget(heightText_, 3, 2);
    v->addWidget(sizeFrame_);
    for (QLineEdit* e : {startTime_, endTime_, fps_, widthText_, heightText_}) e->installEventFilter(this);

    dxfFrame_ = new QGroupBox(S("読込みデータ"), area);
    dxfFrame_->setObjectName(QStringLiteral("DxfFrame"));
    auto* dv = new QVBoxLayout(dxfFrame_);
    dxfFace_ = new QCheckBox(S("３ＤＦＡＣＥ"), dxfFrame_);
    dxfFace_->setObjectName(QStringLiteral("DxfFace"));
    dxfPoly_ = new QCheckBox(S("３Ｄ多角形"), dxfFrame_);
    dxfPoly_->setObjectName(QStringLiteral("DxfPoly"));
    dxfMesh_ = new QCheckBox(S("３Ｄメッシュ"), dxfFrame_);
    dxfMesh_->setObjectName(QStringLiteral("DxfMesh"));
    for (QCheckBox* c : {dxfFace_, dxfPoly_, dxfMesh_}) {
        // Set at every opening, because the form is built anew and these three choices are not
        // stored.
        c->setChecked(true);
        dv->addWidget(c);
    }
    v->addWidget(dxfFrame_);
    unitFrame_ = new QGroupBox(S("単位系"), area);
    unitFrame_->setObjectName(QStringLiteral("UnitFrame"));
    auto* uv = new QVBoxLayout(unitFrame_);
    dxfUnit_ = new QComboBox(unitFrame_);
    dxfUnit_->setObjectName(QStringLiteral("DxfUnit"));
    // The order is the unit number itself: 0 mm, 1 cm, 2 m, 3 inch. The index is stored as
    // "DxfUnit" and handed to the caller, so new units can only be appended, and the range check
    // in DxfFileSelect() must grow with them.
    dxfUnit_->addItems({S(" ｍｍ"), S(" ｃｍ"), S(" ｍ"), S(" ｉｎｃｈ")});
    uv->addWidget(dxfUnit_);
    v->addWidget(unitFrame_);

    renderCheck_ = new QCheckBox(S("保存終了後、続けてレンダーを起動する"), area);
    renderCheck_->setObjectName(QStringLiteral("RenderCheck"));
    v->addWidget(renderCheck_);

    formatFrame_ = new QGroupBox(S("出力フォーマット"), area);
    formatFrame_->setObjectName(QStringLiteral("FormatFrame"));
    auto* fg = new QGridLayout(formatFrame_);
    // Radio buttons with one parent exclude each other. Texture format and action format share
    // formatFrame_, so without a group for each, choosing JPEG would switch Java off.
    auto* texGroup = new QButtonGroup(formatFrame_);
    const char* const texFormats[3] = {"PNG", "JPEG", "BMP"};
    fg->addWidget(new QLabel(S("ﾃｸｽﾁｬ"), formatFrame_), 0, 0);
    for (int i = 0; i < 3; ++i) {
        texFormat_[i] = Radio(QStringLiteral("TexFormatOption_%1").arg(i), S(texFormats[i]), formatFrame_);
        texGroup->addButton(texFormat_[i]);
        fg->addWidget(texFormat_[i], 0, i + 1);
    }
    auto* actionGroup = new QButtonGroup(formatFrame_);
    const char* const actions[2] = {"Java", "VRMLScript"};
    fg->addWidget(new QLabel(S("動作"), formatFrame_), 1, 0);
    for (int i = 0; i < 2; ++i) {
        actionFormat_[i] = Radio(QStringLiteral("ActionFormatOption_%1").arg(i), S(actions[i]), formatFrame_);
        actionGroup->addButton(actionFormat_[i]);
        fg->addWidget(actionFormat_[i], 1, i + 1);
        // Java ticks hidden box 9 and VRMLScript clears it, so bit 1024 of the option word follows
        // the radio buttons. The box is created further down; no action button may be toggled
        // before that.
        connect(actionFormat_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) vrmlType_[kJavaBox]->setChecked(i == 0);
        });
    }
    fg->addWidget(new QLabel(S("ｲﾝﾃﾞﾝﾄ"), formatFrame_), 2, 0);
    v->addWidget(formatFrame_);

    // Its parent is the dialog and not the kind area, because buildLowerBand() lays it out.
    nodeFrame_ = new QGroupBox(S("出力ノード"), this);
    nodeFrame_->setObjectName(QStringLiteral("NodeFrame"));
    auto* ng = new QGridLayout(nodeFrame_);
    // Counts the boxes shown, so that hidden ones leave no gap in the rows of four. Box 4 takes
    // row 0, column 3 since box 3 is skipped, and box 8 lands in row 1, column 2.
    int shown = 0;
    for (int i = 0; i < 11; ++i) {
        QWidget* parent = i == kIndentBox ? static_cast<QWidget*>(formatFrame_) : nodeFrame_;
        vrmlType_[i] = new QCheckBox(S(kVrmlCaptions[i]), parent);
        vrmlType_[i]->setObjectName(QStringLiteral("VrmlType_%1").arg(i));
        if (i == kIndentBox) {
            fg->addWidget(vrmlType_[i], 2, 1, 1, 2);
        } else if (i == 3 || i == 7 || i == kJavaBox) {
            // Hidden boxes still take part in LoadVRMLOption() and SaveVRMLOption(), so bits 16, 1
            // and 1024 of a stored word come through a save without being shown.
            vrmlType_[i]->setVisible(false);
            if (i != kJavaBox) vrmlType_[i]->setEnabled(false);
        } else {
            ng->addWidget(vrmlType_[i], shown / 4, shown % 4);
            ++shown;
        }
    }
    vrmlProto_ = new QCheckBox(S("PROTO出力"), nodeFrame_);
    vrmlProto_->setObjectName(QStringLiteral("VrmlProto"));
    vrmlProto_->setVisible(false);
    // Not shown, but it carries bits 15 to 31 of the stored word and supplies the `option` result
    // of WrlFileInput().
    autoNames_ = new QCheckBox(S("ﾌｧｲﾙ名自動変換"), nodeFrame_);
    autoNames_->setObjectName(QStringLiteral("AutoNameCheck"));
    autoNames_->setVisible(false);
    return area;
}

// With an empty `check` the frame gets neither a box nor option 0, and those two pointers are not
// set. The script frame is built this way, so code that goes over the frames has to treat it
// apart.
void Etc_FileForm::buildStorageFrame(StorageFrame& f, const QString& prefix, const QString& title,
                                     const QString& check) {
    f.frame = new QGroupBox(title, this);
    f.frame->setObjectName(prefix + QStringLiteral("Frame"));
    auto* g = new QGridLayout(f.frame);
    int row = 0;
    if (!check.isEmpty()) {
        f.box = new QCheckBox(check, f.frame);
        f.box->setObjectName(prefix + QStringLiteral("SaveCheck"));
        g->addWidget(f.box, row++, 0, 1, 2);
        // EnableStorageOptions() looks at all three frames whichever one was toggled, so no box or
        // option may change state until buildLowerBand() has built them all.
        connect(f.box, &QCheckBox::toggled, this, &Etc_FileForm::EnableStorageOptions);
    }
    const char* const options[3] = {"データファイル内に保存", "データと同じフォルダに保存", "指定フォルダに保存"};
    for (int i = check.isEmpty() ? 1 : 0; i < 3; ++i) {
        f.option[i] = Radio(prefix + QStringLiteral("SaveOption_%1").arg(i), S(options[i]), f.frame);
        g->addWidget(f.option[i], row++, 0, 1, 2);
        connect(f.option[i], &QRadioButton::toggled, this, &Etc_FileForm::EnableStorageOptions);
    }
    f.path = Box(prefix + QStringLiteral("PathText"), f.frame);
    f.path->installEventFilter(this);
    f.browse = new QToolButton(f.frame);
    f.browse->setObjectName(prefix + QStringLiteral("PathCmd"));
    f.browse->setText(QStringLiteral("..."));
    g->addWidget(f.path, row, 0);
    g->addWidget(f.browse, row, 1);
    // The lambda runs long after this call has returned, so it keeps a copy of the pointer instead
    // of referring to the parameter.
    QLineEdit* path = f.path;
    connect(f.browse, &QToolButton::clicked, this, [this, path] { browseStorageFolder(path); });
}

QWidget* Etc_FileForm::buildLowerBand() {
    auto* band = new QWidget(this);
    auto* g = new QGridLayout(band);
    g->setContentsMargins(0, 0, 0, 0);
    buildStorageFrame(tex_, QStringLiteral("Tex"), S("テクスチャ"), S("テクスチャを保存する"));
    buildStorageFrame(sound_, QStringLiteral("Sound"), S("効果音"), S("効果音を保存する"));
    buildStorageFrame(script_, QStringLiteral("Script"), S("インライン／スクリプト保存先"), QString());
    g->addWidget(tex_.frame, 0, 0);
    g->addWidget(sound_.frame, 0, 1);
    commentLabel_ = new QLabel(S("ファイルコメント："), band);
    commentLabel_->setObjectName(QStringLiteral("CommentLabel"));
    fileComment_ = new QPlainTextEdit(band);
    fileComment_->setObjectName(QStringLiteral("FileComment"));
    fileComment_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fileComment_->setFixedHeight(60);
    fileComment_->installEventFilter(this);
    // Cuts what is typed, pasted or set by the program: of 300 units the first 256 stay. The
    // blocker keeps setPlainText() from entering this handler again, and the cursor is moved
    // because setPlainText() puts it at the start.
    connect(fileComment_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = fileComment_->toPlainText();
        if (text.size() > kCommentLimit) {
            QSignalBlocker block(fileComment_);
            fileComment_->setPlainText(text.left(kCommentLimit));
            fileComment_->moveCursor(QTextCursor::End);
        }
    });
    g->addWidget(commentLabel_, 1, 0, 1, 2);
    g->addWidget(fileComment_, 2, 0, 1, 2);
    g->addWidget(script_.frame, 3, 0);
    g->addWidget(nodeFrame_, 3, 1);
    return band;
}

// ---- shared behaviour ------------------------------------------------------------------

bool Etc_FileForm::isSaveKind() const { return state().kind.endsWith(QLatin1String("_i")); }

// These kinds keep the typed name, and with it an enabled OK button, while the user looks through
// folders. For the others folderChanged() empties the box, since a picked name belongs to the
// folder it was picked in.
bool Etc_FileForm::keepsNameAcrossFolders() const {
    const QString& k = state().kind;
    return k == QLatin1String("qvm_i") || k == QLatin1String("bmp_i") || k == QLatin1String("avi_i");
}

// Runs from the entry function and again from activate(), so each time the dialog is shown or a
// child dialog returns, the choice goes back to the default.
void Etc_FileForm::SetKindList() {
    const QString& kind = state().kind;
    kindCombo_->clear();
    bool oldFormatAdded = false;
    for (const KindEntry& k : kKinds) {
        bool conditional = false;
        if (!HasTag(k.tags, kind, conditional)) continue;
        if (conditional && !LowerCompatibleOffered()) continue;
        // Adding to an empty combo makes the new item current, so the first match is already
        // selected and its pattern applied before the loop goes on.
        kindCombo_->addItem(S(k.text), k.code);
        if (k.code == kOldFormatCode) oldFormatAdded = true;
    }
    // A last save in version 8 or lower brings the old format up again, provided the entry is
    // offered; with version 10 the first entry, code 2, stays.
    if (oldFormatAdded && g_fdl.g_saveFormatVersion <= 8)
        kindCombo_->setCurrentIndex(kindCombo_->findData(kOldFormatCode));
    else if (kindCombo_->currentIndex() < 0 && kindCombo_->count() > 0)
        kindCombo_->setCurrentIndex(0);
    // In a save the existing files are shown in grey, yet a click on one still takes over its
    // name.
    QPalette p = fileList_->palette();
    p.setColor(QPalette::Text, isSaveKind() ? QColor(128, 128, 128) : QColor(Qt::black));
    fileList_->setPalette(p);
}

// Must run before the entry function shows the controls of its own kind, or it would hide those
// too.
void Etc_FileForm::HideKindControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{previewBox_, dxfFrame_, unitFrame_, pathLabel_, pathList_,
                                                      timeFrame_, sizeFrame_, testCmd_, tex_.frame, sound_.frame,
                                                      script_.frame, nodeFrame_, formatFrame_, renderCheck_,
                                                      commentLabel_, fileComment_})
        w->setVisible(false);
}

// Tries drive and folder together and loops while the drive is not ready and the user wants
// another try. An empty drive is derived from the folder. On failure both lists return to the last
// pair that worked, so they do not end up on different volumes.
void Etc_FileForm::ChangeDriveAndFolder(QString drive, QString folder) {
    State& s = state();
    if (drive.isEmpty()) drive = Fdl_DriveOf(folder);
    for (;;) {
        if (drive_->setDrive(drive) && dirView_->setPath(folder)) {
            s.lastGoodDrive = drive_->drive();
            s.lastGoodFolder = dirView_->path();
            return;
        }
        // Only a drive that is not ready is worth a message and a retry.
        if (Fdl_DriveReady(drive) || !Fdl_AskDriveRetry(this, drive)) break;
    }
    // Reached when the folder was refused on a ready drive or the user gave up; the first
    // setDrive() may already have moved the drive list, so it is put back too.
    drive_->setDrive(s.lastGoodDrive);
    dirView_->setPath(s.lastGoodFolder);
}

// Called for every new path in the folder list, whether the user or the program set it. Cancel
// becomes the default, so Enter does not confirm a name that was meant for the previous folder.
void Etc_FileForm::folderChanged(const QString& folder) {
    cancel_->setDefault(true);
    if (!keepsNameAcrossFolders()) {
        // clear() sends no signal when the box is already empty, so nameChanged() cannot be relied
        // on to disable OK.
        ok_->setEnabled(false);
        filename_->clear();
    }
    fileList_->setFolder(folder);
    state().lastGoodFolder = folder;
    // The drive list follows a folder chosen on another volume.
    drive_->follow(folder);
    // Read after follow(), so that the remembered drive belongs to the folder stored just above.
    state().lastGoodDrive = drive_->drive();
    directoryText_->setText(Fdl_ShortFolder(folder));
}

void Etc_FileForm::nameChanged(const QString& text) {
    if (!text.isEmpty()) {
        ok_->setEnabled(true);
        ok_->setDefault(true);
    } else {
        ok_->setEnabled(false);
        ok_->setDefault(false);
        cancel_->setDefault(true);
    }
}

void Etc_FileForm::DispSaveImage() {
    // Everything is first reset to the empty full square, so each early return below leaves a
    // blank preview and not the picture of an earlier call.
    previewImage_->clear();
    pictureFrame_->setGeometry(previewRect_.toRect());
    previewImage_->setGeometry(0, 0, pictureFrame_->width(), pictureFrame_->height());
    int32_t w = 0, h = 0, bits = 0, length = 0;
    if (!Fdl_BmpSize(state().saveImagePath, w, h, bits, length)) return;
    QRectF frame;
    if (!Fdl_PreviewFrame(previewRect_, w, h, frame)) return;
    pictureFrame_->setGeometry(frame.toRect());
    previewImage_->setGeometry(0, 0, pictureFrame_->width(), pictureFrame_->height());
    // The length found by Fdl_BmpSize() is needed here, so the size has to be read first. If the
    // image is null, the frame keeps its fitted shape and stays empty.
    const QImage image = Fdl_ReadHeadBitmap(state().saveImagePath, length);
    if (!image.isNull()) previewImage_->setPixmap(QPixmap::fromImage(image));
}

// The work due whenever the dialog comes to the front: from showEvent() and after a child dialog
// closes. The DXF unit reaches its combo here, which is why DxfFileSelect() only has to prepare
// lastDxfUnit.
void Etc_FileForm::activate() {
    const QString& kind = state().kind;
    if (kind == QLatin1String("qvm_i") || kind == QLatin1String("bmp_i")) DispSaveImage();
    SetKindList();
    if (kind == QLatin1String("dxf")) dxfUnit_->setCurrentIndex(state().lastDxfUnit);
}

void Etc_FileForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void Etc_FileForm::okClicked() {
    // Set before accept(), because the entry function reads it once the modal run ends;
    // storeFolder() also needs it to tell OK from Cancel.
    state().result = 1;
    if (state().kind == QLatin1String("wrl_i")) SaveVRMLOption();
    accept();
}

void Etc_FileForm::reject() {
    state().result = 0;
    QDialog::reject();
}

// Closing by the window's box stores the VRML options although the result becomes 0, since
// QDialog::closeEvent() goes on to reject(). The Cancel button calls reject() directly and stores
// nothing.
void Etc_FileForm::closeEvent(QCloseEvent* event) {
    if (isVisible() && state().kind == QLatin1String("wrl_i")) SaveVRMLOption();
    QDialog::closeEvent(event);
}

void Etc_FileForm::newFolderClicked() {
    const QString current = dirView_->path();
    if (!Fdl_FolderAllowsNewFolder(this, current)) return;
    QString name;
    // `name` comes back by reference; while it is empty, the dialog stays in the folder it was in.
    Dir_NewForm::SetNewDirName(current, name, this);
    if (!name.isEmpty()) dirView_->setPath(Fdl_JoinPath(current, name));
    activate();  // the dialog is active again
}

void Etc_FileForm::playSelected() { vxb::PlaySound(Fdl_JoinPath(folder(), filename_->text()), 0); }

QString Etc_FileForm::folder() const { return dirView_->path(); }

// Splits the typed text into folder and name. `name` may be null when the folder alone is wanted,
// as in storeFolder().
QString Etc_FileForm::typedFolder(QString* name) const {
    // A name typed with a folder is a path: an absolute one stands as it
    // is, a relative one is taken from the folder shown.
    QString typed = filename_->text();
    QString where = folder();
    // With /a/b shown, "sub/x.bmp" gives /a/b/sub and "x.bmp", "../x.bmp" gives /a, and "/x.bmp"
    // has an empty head and gives the root. Without a slash the shown folder stands and the whole
    // text is the name.
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (slash >= 0) {
        const QString head = typed.left(slash);
        where = QDir::isAbsolutePath(typed) ? (head.isEmpty() ? QStringLiteral("/") : head)
                                            : QDir(where).filePath(head);
        where = QDir::cleanPath(where);
        typed = typed.mid(slash + 1);
    }
    if (name) *name = typed;
    return where;
}

QString Etc_FileForm::resultPath(const QString& extension) const {
    // The extension rule applies to the last component only.
    QString name;
    // Splitting first keeps a dot in a typed folder, as in "v1.2/scene", away from
    // Fdl_ChangeExtension(). An empty name gets no extension, so no file called just ".vxs"
    // results.
    const QString where = typedFolder(&name);
    return Fdl_JoinPath(where, extension.isEmpty() || name.isEmpty() ? name : Fdl_ChangeExtension(name, extension));
}

// Decides who gets Enter, and checks a box when it is left or confirmed. Returning true swallows
// the event, false lets the watched widget handle it.
bool Etc_FileForm::eventFilter(QObject* watched, QEvent* event) {
    const bool enter = event->type() == QEvent::KeyPress &&
                       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    const bool focusOut = event->type() == QEvent::FocusOut;
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (watched == filename_) {
        if (focusIn) {
            if (filename_->text().isEmpty()) ok_->setDefault(false);
            cancel_->setDefault(false);
            // Delayed until the current event is done: a mouse press that brings the focus also
            // places the cursor and would undo a selection made now.
            QTimer::singleShot(0, filename_, &QLineEdit::selectAll);
        } else if (enter && !ok_->isDefault() && !cancel_->isDefault()) {
            return true;  // no default button: the key stays in the box
        }
        return false;
    }
    // Boxes where Enter belongs to the box: neither button is default.
    if (focusIn) {
        ok_->setDefault(false);
        cancel_->setDefault(false);
        return false;
    }
    if (!enter && !focusOut) return false;
    if (watched == startTime_ || watched == endTime_) {
        checkTimeBox(static_cast<QLineEdit*>(watched));
    } else if (watched == fps_) {
        Utl_CheckIntText(fps_, 15, 1, 60);
    } else if (watched == widthText_ || watched == heightText_) {
        checkSizeBox(static_cast<QLineEdit*>(watched), watched == widthText_);
    } else if (watched == tex_.path || watched == sound_.path || watched == script_.path) {
        CheckStorageFolder(static_cast<QLineEdit*>(watched));
    } else {
        // Enter in the comment box ends up here and passes through to start a new line. That box
        // is watched only so that both buttons lose the default while it has the focus.
        return false;
    }
    // A FocusOut has to reach the box as well, or Qt could not finish the focus change.
    return enter;  // Enter is consumed
}

// ---- start folders ---------------------------------------------------------------------

void Etc_FileForm::startAt(const QString& folder, const QString& name) {
    // The folder goes first: for kinds such as "ray_i" folderChanged() empties the name box, which
    // would wipe a name set earlier.
    ChangeDriveAndFolder(Fdl_DriveOf(folder), folder);
    filename_->setText(name);
}

// Where a save starts when it has no folder of its own yet, or when its
// folder is no place for the user's files (the installation folder, a
// folder that cannot be written): the open document's folder under the
// same rule, else the user's documents folder.
QString Etc_FileForm::outputStartFolder() const {
    if (!g_mai.g_docPath.isEmpty()) {
        const QString doc = QFileInfo(g_mai.g_docPath).absolutePath();
        if (Fdl_UserFolder(doc)) return PlainFolder(doc);
    }
    return PlainFolder(Fdl_DocumentsFolder());
}

// A save kind's start folder `folder` as it may be used.
QString Etc_FileForm::saveStart(const QString& folder) const {
    return !folder.isEmpty() && Fdl_UserFolder(folder) ? PlainFolder(folder) : outputStartFolder();
}

void Etc_FileForm::startAtPath(const QString& path, const QString& defaultName, const QString& fallbackFolder) {
    if (!path.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(u'/');
        // For "/x.vxs" the slash is at 0 and the folder is the root. A path without a slash gives
        // -1 and also starts at the root, with the whole text as its name.
        const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        // A file of the installation folder (a sample) is saved under its
        // name somewhere of the user's.
        const bool elsewhere = isSaveKind() && Inst_IsInstallPath(folder);
        startAt(elsewhere ? outputStartFolder() : folder, path.mid(slash + 1));
    } else if (isSaveKind()) {
        startAt(saveStart(fallbackFolder), defaultName);
    } else {
        // An open kind may start in the installation folder, where a save kind is sent to one of
        // the user's folders by saveStart().
        startAt(fallbackFolder.isEmpty() ? InstallFolder() : fallbackFolder, defaultName);
    }
}

void Etc_FileForm::startInPair(const QString& drive, const QString& folder) {
    if (isSaveKind()) {
        const QString start = saveStart(folder);
        // The stored drive belongs to the stored folder. If saveStart() chose another one, an
        // empty drive makes ChangeDriveAndFolder() work it out from the new folder.
        ChangeDriveAndFolder(start == folder ? drive : QString(), start);
    } else if (folder.isEmpty()) {
        ChangeDriveAndFolder(Fdl_DriveOf(InstallFolder()), InstallFolder());
    } else {
        ChangeDriveAndFolder(drive.isEmpty() ? Fdl_DriveOf(folder) : drive, folder);
    }
}

void Etc_FileForm::startInOwnPair() {
    // value() gives an empty pair for a kind that has not been used yet. Sounds then begin in the
    // SOUND folder of the installation, the other kinds where startInPair() sends an empty folder.
    const auto pair = state().folders.value(state().kind);
    if (pair.second.isEmpty() && state().kind == QLatin1String("wav")) {
        const QString sound = Fdl_JoinPath(InstallFolder(), QStringLiteral("SOUND"));
        ChangeDriveAndFolder(Fdl_DriveOf(sound), sound);
        return;
    }
    startInPair(pair.first, pair.second);
}

void Etc_FileForm::storeFolder(QString& drive, QString& folder) const {
    drive = drive_->drive();
    folder = dirView_->path();
    // After OK a path typed whole names the folder the file went to.
    const QString typed = typedFolder();
    // With /work shown and "/data/out/a.bmp" confirmed, /data/out is remembered. After Cancel, or
    // if the typed folder does not exist, the shown folder is kept.
    if (state().result == 1 && typed != folder && QFileInfo(typed).isDir()) {
        folder = typed;
        drive = Fdl_DriveOf(typed);
    }
}

void Etc_FileForm::storeOwnPair() {
    QPair<QString, QString> pair;
    storeFolder(pair.first, pair.second);
    state().folders[state().kind] = pair;
}

// ---- members -------------------------------------------------------------------------------

namespace {
QWidget* Owner() { return Mai_Window(); }

// The end of every member: the hierarchy window goes back on top.
int16_t Finish(int16_t result) {
    // Undoes the Fdl_LevWindowStacking(true) of the constructor. Every way out of a function that
    // has built the form must therefore go through here, early returns included.
    Fdl_LevWindowStacking(false);
    return result;
}
}  // namespace

int16_t Etc_FileForm::QvFileInput(const QString& tempImage, QString& fileName, QString& comment, int16_t& texSave,
                                  QString& texPath, int16_t& soundSave, QString& soundPath) {
    Q_UNUSED(texPath);
    Q_UNUSED(soundPath);
    State& s = state();
    s.kind = QStringLiteral("qvm_i");
    s.result = 0;
    s.saveImagePath = tempImage;
    Etc_FileForm f(Owner());
    f.SetKindList();
    // The stored folder is fetched when the scene has no file yet; with a file name startAtPath()
    // uses the folder in that name instead.
    if (fileName.isEmpty()) {
        setstore::Key key(kDirectories);
        g_fdl.g_lastSceneDrive = key.path("LastQvmDrive");
        g_fdl.g_lastSceneFolder = key.path("LastQvmPath");
    }
    f.startAtPath(fileName, QStringLiteral("NewFile.vxs"), g_fdl.g_lastSceneFolder);
    f.HideKindControls();
    f.newFolder_->setVisible(true);
    f.previewBox_->setVisible(true);
    f.commentLabel_->setVisible(true);
    f.fileComment_->setVisible(true);
    f.fileComment_->setPlainText(comment);
    // The texture and sound frames stay hidden for this kind. The boxes just carry the caller's
    // values through the dialog, and they come back as 0 or 1.
    f.tex_.box->setChecked(texSave != 0);
    f.sound_.box->setChecked(soundSave != 0);
    f.ok_->setEnabled(true);
    f.ok_->setDefault(true);
    Plt::RunModal(f);

    texSave = f.tex_.box->isChecked() ? 1 : 0;
    soundSave = f.sound_.box->isChecked() ? 1 : 0;
    // "qvm_i" lists codes 2 and 14 only, which become versions 10 and 8. The version is shared, so
    // the next SetKindList() starts from it.
    const int code = f.kindCombo_->currentData().toInt();
    if (code == 2) g_fdl.g_saveFormatVersion = 10;
    if (code == kOldFormatCode) g_fdl.g_saveFormatVersion = 8;
    comment = f.fileComment_->toPlainText();
    fileName = f.resultPath(QStringLiteral("vxs"));
    f.storeFolder(g_fdl.g_lastSceneDrive, g_fdl.g_lastSceneFolder);
    // Written to the settings store as well as to the globals, so the next unnamed scene starts in
    // this folder.
    setstore::Key key(kDirectories);
    key.setPath("LastQvmDrive", g_fdl.g_lastSceneDrive);
    key.setPath("LastQvmPath", g_fdl.g_lastSceneFolder);
    return Finish(s.result);
}

int16_t Etc_FileForm::DxfFileSelect(QString& fileName, int16_t& face, int16_t& poly, int16_t& mesh, int16_t& unit) {
    State& s = state();
    s.kind = QStringLiteral("dxf");
    s.result = 0;
    Etc_FileForm f(Owner());
    f.SetKindList();
    {
        setstore::Key key(kEnvironment);
        // A missing value is written as 1 (cm), so the entry exists from the first use on.
        if (!key.has("DxfUnit")) key.setNumber("DxfUnit", 1);
        const int32_t stored = key.number("DxfUnit", 1);
        // The list holds units 0 to 3 only; anything else is taken as cm.
        s.lastDxfUnit = stored >= 0 && stored <= 3 ? stored : 1;
    }
    f.startInOwnPair();
    f.HideKindControls();
    f.dxfFrame_->setVisible(true);
    f.unitFrame_->setVisible(true);
    Plt::RunModal(f);

    face = f.dxfFace_->isChecked() ? 1 : 0;
    poly = f.dxfPoly_->isChecked() ? 1 : 0;
    mesh = f.dxfMesh_->isChecked() ? 1 : 0;
    unit = int16_t(f.dxfUnit_->currentIndex());
    s.lastDxfUnit = unit;
    // Stored after Cancel too, like the folder.
    setstore::Key(kEnvironment).setNumber("DxfUnit", unit);
    // The name stays as typed: a file to be opened already has its extension, and a forced one
    // could name another file.
    fileName = f.resultPath(QString());
    f.storeOwnPair();
    return Finish(s.result);
}

int16_t Etc_FileForm::BmpFileInput(QString& fileName, const QString& tmpFile, int32_t& width, int32_t& height) {
    Q_UNUSED(width);
    Q_UNUSED(height);
    State& s = state();
    s.kind = QStringLiteral("bmp_i");
    s.result = 0;
    s.saveImagePath = tmpFile;
    Etc_FileForm f(Owner());
    f.SetKindList();
    // No name is preset, so OK stays disabled until the user types or clicks one.
    f.startInPair(g_fdl.g_lastImageDrive, g_fdl.g_lastImageFolder);
    f.HideKindControls();
    f.previewBox_->setVisible(true);
    f.newFolder_->setVisible(true);
    Plt::RunModal(f);

    fileName = f.resultPath(QStringLiteral("bmp"));
    f.storeFolder(g_fdl.g_lastImageDrive, g_fdl.g_lastImageFolder);
    return Finish(s.result);
}

int16_t Etc_FileForm::RayFileInput(QString& fileName, int16_t& opt) {
    State& s = state();
    s.kind = QStringLiteral("ray_i");
    s.result = 0;
    Etc_FileForm f(Owner());
    f.SetKindList();
    // Shares the scene folder with QvFileInput(), so a rendering file is first offered beside the
    // last scene.
    f.startAtPath(fileName, QStringLiteral("NewFile.qvb"), g_fdl.g_lastSceneFolder);
    f.HideKindControls();
    f.renderCheck_->setVisible(true);
    f.newFolder_->setVisible(true);
    {
        setstore::Key key(kEnvironment);
        if (!key.has("ExecRenderOption")) key.setNumber("ExecRenderOption", 0);
        f.renderCheck_->setChecked(key.number("ExecRenderOption", 0) != 0);
    }
    Plt::RunModal(f);

    const QString name = f.filename_->text();
    // A name ending in "qva" keeps its ending, so "scene.qva" stays as it is; other names are
    // given "qvb". The comparison is case-sensitive.
    fileName = name.endsWith(QLatin1String("qva")) ? f.resultPath(QString()) : f.resultPath(QStringLiteral("qvb"));
    opt = f.renderCheck_->isChecked() ? 1 : 0;
    setstore::Key(kEnvironment).setNumber("ExecRenderOption", opt);
    f.storeFolder(g_fdl.g_lastSceneDrive, g_fdl.g_lastSceneFolder);
    return Finish(s.result);
}

int16_t Etc_FileForm::XFileInput(QString& fileName) {
    return OutputMember(QStringLiteral("x_i"), QStringLiteral("x"), fileName);
}

int16_t Etc_FileForm::PdfFileInput(QString& fileName) {
    return OutputMember(QStringLiteral("pdf_i"), QStringLiteral("pdf"), fileName);
}

// The common course of the plain export kinds: no default name, no extra controls but the
// new-folder button, and a folder remembered under the kind's own tag.
int16_t Etc_FileForm::OutputMember(const QString& kind, const QString& extension, QString& fileName) {
    State& s = state();
    s.kind = kind;
    s.result = 0;
    Etc_FileForm f(Owner());
    f.SetKindList();
    f.startInOwnPair();
    f.HideKindControls();
    f.newFolder_->setVisible(true);
    Plt::RunModal(f);

    fileName = f.resultPath(extension);
    f.storeOwnPair();
    return Finish(s.result);
}

int16_t Etc_FileForm::QvsFileSelect(QString& fileName) { return PlainMember(QStringLiteral("qvs"), fileName); }
int16_t Etc_FileForm::ExeFileSelect(QString& fileName) { return PlainMember(QStringLiteral("exe"), fileName); }
int16_t Etc_FileForm::EtcFileSelect(QString& fileName) { return PlainMember(QStringLiteral("etc"), fileName); }
int16_t Etc_FileForm::WavFileSelect(QString& fileName) { return PlainMember(QStringLiteral("wav"), fileName); }

// The common course of the kinds that open an existing file; no extension is forced, and "wav"
// alone gets the test button.
int16_t Etc_FileForm::PlainMember(const QString& kind, QString& fileName) {
    State& s = state();
    s.kind = kind;
    s.result = 0;
    Etc_FileForm f(Owner());
    f.SetKindList();
    f.startInOwnPair();
    f.HideKindControls();
    f.testCmd_->setVisible(kind == QLatin1String("wav"));
    Plt::RunModal(f);
    fileName = f.resultPath(QString());
    f.storeOwnPair();
    return Finish(s.result);
}

// ---- video -----------------------------------------------------------------------------

bool Etc_FileForm::fillWalkPaths() {
    QString name;
    int32_t row = vxb::GetViewNameTop(2, &name);
    // No walk path at all: the combo stays empty and AviFileInput() gives up before showing the
    // dialog.
    if (row < 0) return false;
    QSignalBlocker block(pathList_);
    while (row >= 0) {
        // The engine's row goes along as item data, because rows need not follow one another: rows
        // 3 and 7 become items 0 and 1 holding 3 and 7.
        pathList_->addItem(name, row);
        vxb::EngineString next;
        row = Vxi_GetViewNameNext(2, next.out());
        if (row >= 0) name = next.text();
    }
    pathList_->setCurrentIndex(0);
    return true;
}

// Choosing a path sets the output range to its whole length, discarding times typed for the
// previous one. The total stays in State as the limit for checkTimeBox().
void Etc_FileForm::walkPathChosen() {
    State& s = state();
    s.lastPathRow = pathList_->currentData().toInt();
    double total = 0;
    Vxi_GetPathTime(s.lastPathRow, &total);
    s.walkPathTotal = total;
    startTime_->setText(QStringLiteral("0.0"));
    endTime_->setText(Utl_FormatNumber(total, QStringLiteral("####0.0")));
}

void Etc_FileForm::checkTimeBox(QLineEdit* box) {
    const QString shown = Utl_FormatNumber(state().walkPathTotal, QStringLiteral("####0.0"));
    // The limit is the total as displayed, with one decimal, not the exact one. A total of 12.34
    // shown as 12.3 limits the boxes to 12.3, so the text the dialog filled in itself passes the
    // check.
    const float highest = float(Utl_ParseNumber(shown).value_or(0));
    Utl_CheckRealText(box, 0, 0, highest, QStringLiteral("####0.0"));
}

void Etc_FileForm::checkSizeBox(QLineEdit* box, bool width) {
    const State& s = state();
    Utl_CheckIntText(box, width ? s.curWidth : s.curHeight, 1, width ? s.maxWidth : s.maxHeight);
    // Entering the box took the default from both buttons; this gives it back, to OK if there is a
    // name and to Cancel if not.
    if (!filename_->text().isEmpty()) {
        ok_->setEnabled(true);
        ok_->setDefault(true);
    } else {
        ok_->setEnabled(false);
        cancel_->setDefault(true);
    }
}

void Etc_FileForm::sizeOptionChosen() {
    const bool free = sizeOption_[3]->isChecked();
    // The free size starts again from the current size each time it is chosen. curWidth and
    // curHeight must be set before an option is ticked, and AviFileInput() keeps to that order.
    if (free) {
        widthText_->setText(QString::number(state().curWidth));
        heightText_->setText(QString::number(state().curHeight));
    }
    widthText_->setEnabled(free);
    heightText_->setEnabled(free);
}

int16_t Etc_FileForm::AviFileInput(QString& fileName, int32_t& pathIndex, double& startTime, double& endTime,
                                   double& fps, int32_t maxWidth, int32_t maxHeight, int32_t& width,
                                   int32_t& height) {
    State& s = state();
    s.kind = QStringLiteral("avi_i");
    s.result = 0;
    Etc_FileForm f(Owner());
    f.SetKindList();
    if (!f.fillWalkPaths()) {
        Plt::ShowMessage(Owner(), S("確認"), S("導線が定義されていないので、ビデオ出力できません。"),
                         Plt::MsgIcon::Critical);
        // No output parameter has been touched at this point. The form already exists, so the way
        // out still leads through Finish().
        return Finish(0);
    }
    // Called by hand, since fillWalkPaths() filled the combo with its signals blocked and the
    // times would otherwise stay empty.
    f.walkPathChosen();
    f.startInOwnPair();
    f.fps_->setText(QStringLiteral("15"));
    s.curWidth = width;
    s.curHeight = height;
    s.maxWidth = maxWidth;
    s.maxHeight = maxHeight;
    f.widthText_->setText(QString::number(width));
    f.heightText_->setText(QString::number(height));
    f.sizeOption_[0]->setChecked(true);
    f.widthText_->setEnabled(false);
    f.heightText_->setEnabled(false);
    // 640×400 can be chosen when the limits reach it in both directions: 640×399 is not enough.
    f.sizeOption_[2]->setEnabled(maxWidth > 639 && maxHeight > 399);
    f.HideKindControls();
    f.pathLabel_->setVisible(true);
    f.pathList_->setVisible(true);
    f.timeFrame_->setVisible(true);
    f.sizeFrame_->setVisible(true);
    f.newFolder_->setVisible(true);
    Plt::RunModal(f);

    // With option 0, the current size, no branch applies and the caller's width and height stay as
    // they came in.
    if (f.sizeOption_[1]->isChecked()) {
        width = 320;
        height = 200;
    } else if (f.sizeOption_[2]->isChecked()) {
        width = 640;
        height = 400;
    } else if (f.sizeOption_[3]->isChecked()) {
        // Text that is not a number leaves the caller's value alone; the same holds for the times
        // and the rate below.
        if (auto w = Utl_ParseNumber(f.widthText_->text())) width = int32_t(Fdl_RoundEven(*w));
        if (auto h = Utl_ParseNumber(f.heightText_->text())) height = int32_t(Fdl_RoundEven(*h));
    }
    if (auto v = Utl_ParseNumber(f.startTime_->text())) startTime = *v;
    if (auto v = Utl_ParseNumber(f.endTime_->text())) endTime = *v;
    if (auto v = Utl_ParseNumber(f.fps_->text())) fps = *v;
    pathIndex = f.pathList_->currentData().toInt();
    fileName = f.resultPath(QStringLiteral("avi"));
    f.storeOwnPair();
    return Finish(s.result);
}

// ---- VRML --------------------------------------------------------------------------------

void Etc_FileForm::LoadVRMLOption() {
    setstore::Key key(kEnvironment);
    int32_t word = 0;
    // Until a word has been stored, the engine's own option word supplies the settings.
    if (key.has("VRMLOutput"))
        word = key.number("VRMLOutput", 0);
    else
        Vxi_GetVRMLOption(1, &word);
    if (!key.has("VRMLTextureFormat")) key.setNumber("VRMLTextureFormat", 1);
    g_mai.g_vrmlTextureFormat = key.number("VRMLTextureFormat", 1);
    const int format = g_mai.g_vrmlTextureFormat;
    // Stored 3 is PNG, 0 is JPEG, and 1 or another number is BMP. SaveVRMLOption() reverses this
    // and writes 1 for BMP.
    texFormat_[format == 3 ? 0 : format == 0 ? 1 : 2]->setChecked(true);
    autoNames_->setChecked((word & kAutoNameBits) != 0);
    for (int i = 0; i < 11; ++i) vrmlType_[i]->setChecked((word & kVrmlBits[i]) != 0);
    // Comes after the boxes, because it reads box 9. The word 1034 is 1024 + 8 + 2: boxes 0, 1 and
    // 9 are ticked and Java is selected.
    actionFormat_[vrmlType_[kJavaBox]->isChecked() ? 0 : 1]->setChecked(true);
}

void Etc_FileForm::SaveVRMLOption() {
    // Built from zero, not from the loaded word, so it holds just what the boxes stand for. Boxes
    // 0, 1 and 9 give 8 + 2 + 1024 = 1034; with autoNames_ ticked the top bit is set too and the
    // number becomes negative.
    int32_t word = 0;
    for (int i = 0; i < 11; ++i)
        if (vrmlType_[i]->isChecked()) word |= kVrmlBits[i];
    if (autoNames_->isChecked()) word |= kAutoNameBits;
    // The engine gets the word at once, and the settings store below keeps it for the next
    // LoadVRMLOption().
    Vxi_SetVRMLOption(1, word);
    const int32_t format = texFormat_[0]->isChecked() ? 3 : texFormat_[1]->isChecked() ? 0 : 1;
    g_mai.g_vrmlTextureFormat = format;
    setstore::Key key(kEnvironment);
    key.setNumber("VRMLOutput", word);
    key.setNumber("VRMLTextureFormat", format);
}

// Works out every enabled state afresh from the current choices, so it may be called at any time
// and in any order of clicks.
void Etc_FileForm::EnableStorageOptions() {
    const bool vrml = state().kind == QLatin1String("wrl_i");
    for (StorageFrame* f : {&tex_, &sound_}) {
        const bool on = f->box->isChecked();
        for (QRadioButton* o : f->option) o->setEnabled(on);
        // Has to follow the loop, which has just enabled all three options: a VRML world cannot be
        // given textures or sounds inside its data file here.
        if (vrml) f->option[0]->setEnabled(false);
        f->path->setEnabled(on && f->option[2]->isChecked());
        f->browse->setEnabled(f->path->isEnabled());
    }
    script_.path->setEnabled(script_.option[2]->isChecked());
    script_.browse->setEnabled(script_.path->isEnabled());
}

// Puts exactly one slash between "/w" and "image", and none extra when the base is the root or the
// typed part brings its own.
QString Etc_FileForm::joinStorage(const QString& base, const QString& typed) {
    return base.endsWith(u'/') || typed.startsWith(u'/') ? base + typed : base + u'/' + typed;
}

// Mode 0 is not saved, 1 inside the data file, 2 beside it, 3 in a folder below it. For 0 and 1
// folderOut keeps what the caller passed in. The frame must have a box and option 0, so the script
// frame is handled in WrlFileInput().
void Etc_FileForm::GetStorageChoice(const StorageFrame& f, const QString& base, int16_t& mode,
                                    QString& folderOut) const {
    if (!f.box->isChecked()) {
        mode = 0;
    } else if (f.option[0]->isChecked()) {
        mode = 1;
    } else if (f.option[1]->isChecked()) {
        mode = 2;
        folderOut = base;
    } else {
        mode = 3;
        folderOut = joinStorage(base, f.path->text());
    }
}

// Reduces the text to a folder below the one shown, since joinStorage() later puts the base in
// front of it. Runs on Enter, when the box is left and after browsing.
void Etc_FileForm::CheckStorageFolder(QLineEdit* box) {
    QString t = box->text();
    const QString d = folder();
    if (t.startsWith(u'/')) {
        if (Fdl_IsBelow(t, d)) {
            // With /work shown, "/work/img" loses 5 + 1 characters and becomes "img". The root
            // ends in its own slash, so there a single character goes.
            t = QDir::cleanPath(t).mid(d == QLatin1String("/") ? 1 : d.size() + 1);
        } else {
            Plt::ShowMessage(this, S("フォルダの指定"),
                             S("ファイルを保存するフォルダの下のフォルダ名を指定して下さい。\n"
                               "指定したフォルダが無い場合は新規に作成します。"),
                             Plt::MsgIcon::Warning);
            while (t.startsWith(u'/')) t.remove(0, 1);
            box->setText(t);
            return;
        }
    }
    if (t.startsWith(u'/')) t.remove(0, 1);
    if (state().kind == QLatin1String("wrl_i") && t.contains(u'/')) {
        // VRML allows one level: "img/a" becomes "img", and the user is told.
        t = t.left(t.indexOf(u'/'));
        Plt::ShowMessage(this, S("フォルダの指定"), S("VRML保存時のフォルダ指定は、１階層のみ可能です。"),
                         Plt::MsgIcon::Warning);
    }
    box->setText(t);
}

void Etc_FileForm::browseStorageFolder(QLineEdit* box) {
    QString chosen = folder();
    int16_t ret = 0;
    DirSelectForm::GetDir(chosen, 1, ret, this);
    // Any other result leaves the box as it was.
    if (ret == 1) {
        box->setText(chosen);  // an absolute path: the check keeps the part below the folder
        CheckStorageFolder(box);
    }
    activate();
}

int16_t Etc_FileForm::WrlFileInput(QString& fileName, int16_t& texSave, QString& texPath, int16_t& soundSave,
                                   QString& soundPath, int16_t& scriptSave, QString& scriptPath, int16_t& option) {
    State& s = state();
    s.kind = QStringLiteral("wrl_i");
    s.result = 0;
    Etc_FileForm f(Owner());
    f.SetKindList();
    f.tex_.box->setChecked(true);
    f.tex_.option[2]->setChecked(true);
    f.tex_.path->setText(QStringLiteral("image"));
    f.sound_.box->setChecked(true);
    f.sound_.option[2]->setChecked(true);
    f.sound_.path->setText(QStringLiteral("sound"));
    f.script_.option[2]->setChecked(true);
    f.script_.path->setText(QStringLiteral("data"));
    f.EnableStorageOptions();
    f.LoadVRMLOption();
    f.startInOwnPair();
    f.HideKindControls();
    for (QWidget* w : std::initializer_list<QWidget*>{f.tex_.frame, f.sound_.frame, f.script_.frame, f.nodeFrame_,
                                                      f.formatFrame_, f.newFolder_})
        w->setVisible(true);
    Plt::RunModal(f);

    // What the world refers to goes beside the file written.
    fileName = f.resultPath(QStringLiteral("wrl"));
    // Taken from the result and not from the folder list, because the name may bring a folder of
    // its own: with /w shown and "sub/a" typed, the textures go to /w/sub/image.
    const QString base = fileName.isEmpty() ? f.folder() : QFileInfo(fileName).absolutePath();
    f.GetStorageChoice(f.tex_, base, texSave, texPath);
    f.GetStorageChoice(f.sound_, base, soundSave, soundPath);
    // Uses the numbers of GetStorageChoice(); 0 and 1 cannot occur, as the script frame has no box
    // and no option 0.
    if (f.script_.option[1]->isChecked()) {
        scriptSave = 2;
        scriptPath = base;
    } else {
        scriptSave = 3;
        scriptPath = joinStorage(base, f.script_.path->text());
    }
    option = f.autoNames_->isChecked() ? 1 : 0;
    f.storeOwnPair();
    return Finish(s.result);
}

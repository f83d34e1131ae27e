/*
 * Puts a texture image on the selected shape, on one of its faces or on a whole part, working on
 * the engine's scene while the dialog is open. ShowDialog drives it: load backs up the selection
 * and fills the widgets, the modal loop runs, then cancel restores the backup or the changes stay,
 * and unload ends either way. OK and Preview share apply, which reads the widgets and writes the
 * engine. The target comes from the selection in g_sel, with shape_ fixed in load to tell a shape
 * from a part.
 */
#include "materials/tex_main_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_seam.h"
#include "core/utl_input.h"
#include "core/utl_readable_file.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

// Outcome of the last run, kept outside the form so that OkFlag can still report it once the
// dialog is gone. ShowDialog clears it at the start and again on Cancel; only ok sets it.
int16_t g_texOkFlag = 0;

constexpr int kImageSide = 160;

template <typename T>
T* Named(T* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// The order of the items matters: apply sends the current index on as a number and showSettings
// sets it from one, so moving an item changes what it stands for.
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* c = Named(new QComboBox(parent), QString::fromLatin1(name));
    for (const char* i : items) c->addItem(QString::fromUtf8(i));
    return c;
}

// Push buttons in a QDialog are auto-default, so Return could press whichever has the focus. That
// is switched off here and OK alone is made the default.
QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
    auto* b = Named(new QPushButton(QString::fromUtf8(caption), parent), QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Clears only the faces' own textures; the texture of the shape itself stays.
void RemoveShapeFaceTextures(int32_t model, int32_t shape) {
    const int32_t faces = Vxi_GetPrimitiveListNum(model, shape);
    for (int32_t f = 0; f < faces; ++f) Vxi_RemovePrimitiveTexture(model, shape, f);
}

// A texture as the scene keeps it: image and mapping ("-" for none).
QString TextureText(int32_t texture) {
    // A missing texture still gets an entry, so a removed one shows up as a difference at its
    // place in the list.
    if (texture < 0) return QStringLiteral("-");
    vxb::EngineString name;
    Vxi_GetTextureFilename(texture, name.out());
    int32_t method = 0, axis = 0, switches = 0, flip = 0;
    float horizontal = 0, vertical = 0, rotation = 0;
    Vxi_GetTextureInfo(texture, &method, &axis, &horizontal, &vertical, &switches, &flip, &rotation);
    // Hex keeps the raw name bytes comparable whatever their encoding, and they can't contain the
    // separator. Nine significant digits tell any two different floats apart. Method 4, axis 0,
    // 2.5 by 1, switches 1, no flip and 90 degrees end the text in "|4|0|2.5|1|1|0|90".
    return QString::fromLatin1(name.bytes().toHex()) +
           QStringLiteral("|%1|%2|%3|%4|%5|%6|%7")
               .arg(method)
               .arg(axis)
               .arg(double(horizontal), 0, 'g', 9)
               .arg(double(vertical), 0, 'g', 9)
               .arg(switches)
               .arg(flip)
               .arg(double(rotation), 0, 'g', 9);
}

// The shape's own texture comes first, then its faces by index. The fixed order is what lets two
// lists be compared entry by entry.
void ShapeTextures(int32_t model, int32_t shape, QStringList& out) {
    out << TextureText(Vxi_GetShapeTexture(model, shape));
    const int32_t faces = Vxi_GetPrimitiveListNum(model, shape);
    for (int32_t f = 0; f < faces; ++f) out << TextureText(Vxi_GetPrimitiveTexture(model, shape, f));
}

// Walks the part tree depth first: the shapes of the part's own model, then each child. A negative
// model index means there are no shapes at this level, but the children are still visited.
void PartsTextures(int32_t parts, QStringList& out) {
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Vxi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) ShapeTextures(model, s, out);
    }
    const int32_t children = Vxi_GetChildPartsNum(parts);
    for (int32_t n = 0; n < children; ++n) {
        const int32_t child = Vxi_GetChildPartsIndex(parts, n);
        if (child >= 0) PartsTextures(child, out);
    }
}

// The textures of the selection and everything below it.
QStringList SelectionTextures(bool shape) {
    QStringList out;
    // With neither a shape nor a part selected the list stays empty, so a later comparison finds
    // no change.
    if (shape)
        ShapeTextures(g_sel.g_currentModel, g_sel.g_currentShape, out);
    else if (g_sel.g_currentParts != -1)
        PartsTextures(g_sel.g_currentParts, out);
    return out;
}

// Text that doesn't parse as a number gives the fallback; apply passes 1.
double Number(const QLineEdit* box, double fallback) {
    const std::optional<double> v = Utl_ParseNumber(box->text());
    return v ? *v : fallback;
}

}  // namespace

// Works on the current selection without checking it, so a shape must be selected. apply and
// remove call it only when shape_ is set.
void Mai_RemovePrimitiveTexture() { RemoveShapeFaceTextures(g_sel.g_currentModel, g_sel.g_currentShape); }

// Strips the face textures from every shape of the part and of all parts below it. The textures
// set on the shapes or parts themselves are left to the caller.
void Mai_RemovePrimitiveTextureFromParts(int32_t parts) {
    const int32_t model = Vxi_GetPartsModelIndex(parts);
    if (model >= 0) {
        const int32_t shapes = Vxi_GetShapeNum(model);
        for (int32_t s = 0; s < shapes; ++s) RemoveShapeFaceTextures(model, s);
    }
    const int32_t children = Vxi_GetChildPartsNum(parts);
    for (int32_t n = 0; n < children; ++n) {
        const int32_t child = Vxi_GetChildPartsIndex(parts, n);
        if (child >= 0) Mai_RemovePrimitiveTextureFromParts(child);
    }
}

int16_t Tex_MainForm::OkFlag() { return g_texOkFlag; }

// Only creates and connects the widgets. The values, the backup and the list of faces come from
// load, which must run before the dialog is shown.
Tex_MainForm::Tex_MainForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Tex_MainForm"));
    setWindowTitle(QStringLiteral("テクスチャ設定"));
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("ﾌｧｲﾙ名"), this));
    filename_ = Named(new QLineEdit(this), QStringLiteral("filenameText"));
    fileRow->addWidget(filename_);
    referenceCmd_ = Button(this, "参照...", "ReferenceCmd");
    fileRow->addWidget(referenceCmd_);
    top->addLayout(fileRow);

    auto* middle = new QHBoxLayout;
    image_ = Named(new QLabel(this), QStringLiteral("TextureImage"));
    // The fixed size also gives load a valid image_->size() before any layout has run.
    image_->setFixedSize(kImageSide, kImageSide);
    image_->setAlignment(Qt::AlignCenter);
    image_->setFrameShape(QFrame::Box);
    middle->addWidget(image_);

    auto* grid = new QGridLayout;
    // The positions are the base method numbers 0 to 3; apply adds 4 to them when a size is given
    // instead of repeat counts.
    method_ = Combo(this, "MethodCombo", {"平行投影", "円筒", "球", "直方体"});
    direction_ = Combo(this, "DirectionCombo", {"Ｚ軸方向", "Ｙ軸方向", "Ｘ軸方向"});
    grid->addWidget(new QLabel(QStringLiteral("方法"), this), 0, 0);
    grid->addWidget(method_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("方向"), this), 1, 0);
    grid->addWidget(direction_, 1, 1, 1, 3);
    sizeOption_[0] = Named(new QRadioButton(QStringLiteral("テクスチャの反復回数を指定"), this),
                           QStringLiteral("SizeModeOption_0"));
    sizeOption_[1] = Named(new QRadioButton(QStringLiteral("テクスチャのサイズを指定"), this),
                           QStringLiteral("SizeModeOption_1"));
    hDiv_ = Named(new QLineEdit(this), QStringLiteral("HDivText"));
    vDiv_ = Named(new QLineEdit(this), QStringLiteral("VDivText"));
    width_ = Named(new QLineEdit(this), QStringLiteral("WidthText"));
    height_ = Named(new QLineEdit(this), QStringLiteral("HeightText"));
    repeatLabels_[0] = new QLabel(QStringLiteral("反復数"), this);
    repeatLabels_[1] = new QLabel(QStringLiteral("×"), this);
    sizeLabels_[0] = new QLabel(QStringLiteral("サイズ W"), this);
    sizeLabels_[1] = new QLabel(QStringLiteral("×L"), this);
    unitLabels_[0] = new QLabel(this);
    unitLabels_[1] = new QLabel(this);
    grid->addWidget(sizeOption_[0], 2, 0, 1, 4);
    grid->addWidget(repeatLabels_[0], 3, 0);
    grid->addWidget(hDiv_, 3, 1);
    grid->addWidget(repeatLabels_[1], 3, 2);
    grid->addWidget(vDiv_, 3, 3);
    grid->addWidget(sizeOption_[1], 4, 0, 1, 4);
    grid->addWidget(sizeLabels_[0], 5, 0);
    auto* w = new QHBoxLayout;
    w->addWidget(width_);
    w->addWidget(unitLabels_[0]);
    grid->addLayout(w, 5, 1);
    grid->addWidget(sizeLabels_[1], 5, 2);
    auto* h = new QHBoxLayout;
    h->addWidget(height_);
    h->addWidget(unitLabels_[1]);
    grid->addLayout(h, 5, 3);
    middle->addLayout(grid);
    top->addLayout(middle);

    auto* turns = new QHBoxLayout;
    auto* rotateFrame = new QGroupBox(QStringLiteral("回転"), this);
    rotate_ = Combo(rotateFrame, "RotateCombo", {"なし", "90°", "180°", "270°"});
    (new QVBoxLayout(rotateFrame))->addWidget(rotate_);
    auto* reverseFrame = new QGroupBox(QStringLiteral("反転"), this);
    reverse_ = Combo(reverseFrame, "ReverseCombo", {"なし", "水平", "垂直", "水平垂直"});
    (new QVBoxLayout(reverseFrame))->addWidget(reverse_);
    turns->addWidget(rotateFrame);
    turns->addWidget(reverseFrame);
    top->addLayout(turns);

    modulation_ = Named(new QCheckBox(QStringLiteral("ﾃｸｽﾁｬに陰影を付ける"), this), QStringLiteral("ModulationCheck"));
    transparency_ = Named(new QCheckBox(QStringLiteral("黒色を透明にする"), this), QStringLiteral("TransparencyCheck"));
    seal_ = Named(new QCheckBox(QStringLiteral("ｼｰﾙ貼付け"), this), QStringLiteral("SealCheck"));
    top->addWidget(modulation_);
    top->addWidget(transparency_);
    top->addWidget(seal_);
    auto* faceRow = new QHBoxLayout;
    primitiveCheck_ = Named(new QCheckBox(QStringLiteral("面に貼る"), this), QStringLiteral("PrimitiveCheck"));
    primitive_ = Named(new QComboBox(this), QStringLiteral("PrimitiveCombo"));
    // The list's enabled state doubles as the memory of whether face mode is on; see faceMode and
    // primitiveCheckClick.
    primitive_->setEnabled(false);
    faceRow->addWidget(primitiveCheck_);
    faceRow->addWidget(primitive_);
    top->addLayout(faceRow);

    okCmd_ = Button(this, "ＯＫ", "OKCmd");
    okCmd_->setDefault(true);
    cancelCmd_ = Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    previewCmd_ = Button(this, "ﾌﾟﾚﾋﾞｭｰ", "PreviewCmd");
    removeCmd_ = Button(this, "解除", "RemoveCmd");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {okCmd_, cancelCmd_, previewCmd_, removeCmd_}) buttons->addWidget(b);
    top->addLayout(buttons);

    // Only the number boxes are filtered, so Return in the file name box still reaches the dialog.
    for (QLineEdit* box : {hDiv_, vDiv_, width_, height_}) box->installEventFilter(this);
    // textChanged also fires for setText, so filling in a name from code enables the buttons too.
    // Clearing it does not, as an empty name gives apply nothing to set.
    connect(filename_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!t.isEmpty()) enableApply();
    });
    connect(hDiv_, &QLineEdit::textChanged, this, &Tex_MainForm::enableApply);
    // activated comes only from a choice by the user. Code that calls setCurrentIndex has to call
    // methodStep itself, as showSettings does.
    connect(method_, &QComboBox::activated, this, &Tex_MainForm::methodStep);
    for (int i = 0; i < 2; ++i) connect(sizeOption_[i], &QRadioButton::clicked, this, [this, i] { modeStep(i); });
    connect(modulation_, &QCheckBox::clicked, this, &Tex_MainForm::enableApply);
    connect(seal_, &QCheckBox::clicked, this, &Tex_MainForm::enableApply);
    // The seal can't stay ticked without transparency, so it is dropped along with it.
    connect(transparency_, &QCheckBox::clicked, this, [this] {
        if (!transparency_->isChecked()) seal_->setChecked(false);
        seal_->setEnabled(transparency_->isChecked());
        enableApply();
    });
    connect(referenceCmd_, &QPushButton::clicked, this, &Tex_MainForm::reference);
    connect(primitiveCheck_, &QCheckBox::clicked, this, &Tex_MainForm::primitiveCheckClick);
    connect(primitive_, &QComboBox::activated, this, &Tex_MainForm::primitiveComboClick);
    connect(okCmd_, &QPushButton::clicked, this, &Tex_MainForm::ok);
    connect(previewCmd_, &QPushButton::clicked, this, &Tex_MainForm::preview);
    connect(removeCmd_, &QPushButton::clicked, this, &Tex_MainForm::remove);
    // Only ends the modal loop. ShowDialog does the restoring afterwards, so the button, Escape
    // and the close box all take the same way.
    connect(cancelCmd_, &QPushButton::clicked, this, &QDialog::reject);
}

// Both conditions are needed: the tick changes before the click handler runs, while the list is
// enabled only by that handler.
bool Tex_MainForm::faceMode() const { return primitiveCheck_->isChecked() && primitive_->isEnabled(); }

void Tex_MainForm::enableApply() {
    okCmd_->setEnabled(true);
    previewCmd_->setEnabled(true);
}

// Runs once per form: the face names are appended, so a second run would list them twice. The
// defaults go in first, then the backup is taken, and last the shape's present texture overwrites
// the defaults.
void Tex_MainForm::load() {
    seal_->setVisible(false);
    seal_->setEnabled(false);
    // Paired with the call with false in unload, so every load needs its unload.
    Fdl_LevWindowStacking(true);
    okCmd_->setEnabled(false);
    previewCmd_->setEnabled(false);
    imageArea_ = QRect(QPoint(0, 0), image_->size());
    method_->setCurrentIndex(0);
    direction_->setCurrentIndex(0);
    reverse_->setCurrentIndex(0);
    rotate_->setCurrentIndex(0);
    sizeOption_[0]->setChecked(true);
    modeStep(0);
    // modeStep has just enabled both buttons, so they are disabled again.
    okCmd_->setEnabled(false);
    previewCmd_->setEnabled(false);
    hDiv_->setText(QStringLiteral("1"));
    vDiv_->setText(QStringLiteral("1"));
    width_->setText(Utl_FormatNumber(1.0f, g_mai.g_numberFormat));
    height_->setText(Utl_FormatNumber(1.0f, g_mai.g_numberFormat));
    // Changing the text of hDiv_ enables the buttons through its signal, hence the same step once
    // more.
    okCmd_->setEnabled(false);
    previewCmd_->setEnabled(false);
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    static const char* const kUnits[] = {"mm", "cm", "m", "inch"};
    // An index outside 0 to 3 falls back to "mm".
    const QString word = QString::fromLatin1(kUnits[unit >= 0 && unit <= 3 ? unit : 0]);
    for (QLabel* l : unitLabels_) l->setText(word);

    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape;
    shape_ = model != -1 && shape != -1;
    if (shape_) {
        // The backup has to come before the first Preview or Remove, because those write straight
        // to the engine and cancel restores from it.
        Vxi_BackupShape(model, shape);
        const int32_t faces = Vxi_GetPrimitiveListNum(model, shape);
        // Names are added in face order, so the position in the list is the face index passed to
        // the engine later.
        for (int32_t f = 0; f < faces; ++f) {
            vxb::EngineString name;
            Vxi_GetPrimitiveName(model, shape, f, name.out());
            primitive_->addItem(name.text());
        }
        // A combo box selects its first item by itself when items are added. This undoes that, so
        // no face counts as chosen until face mode is switched on.
        primitive_->setCurrentIndex(-1);
        const int32_t t = Vxi_GetShapeTexture(model, shape);
        if (t != -1) {
            enableApply();
            showSettings(t);
        }
    } else if (g_sel.g_currentParts != -1) {
        // Faces can be picked only for a single shape. For a part the fields keep their defaults.
        primitiveCheck_->setEnabled(false);
        Vxi_BackupParts(g_sel.g_currentParts);
    }
}

void Tex_MainForm::showPicture(const QString& file) {
    // Cleared first, so a file that can't be shown leaves an empty area and not the previous
    // picture.
    image_->clear();
    // A name without a folder (one the scene found nowhere) is never read
    // from the folder the program was started in.
    if (QDir::isRelativePath(file)) return;
    QImage picture(file);
    // For example, a 320 by 80 picture is scaled to 160 by 40 in the 160 by 160 area.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
    // The picture keeps its proportions inside the area.
    image_->setPixmap(QPixmap::fromImage(
        picture.scaled(imageArea_.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Fills the widgets from a texture the engine holds. setChecked and setCurrentIndex don't emit the
// clicked and activated signals used here, so modeStep and methodStep are called by hand.
void Tex_MainForm::showSettings(int32_t texture) {
    vxb::EngineString name;
    Vxi_GetTextureFilename(texture, name.out());
    // The name the engine keeps goes back as it is while it is not changed.
    engineName_ = name.bytes();
    // Remembered beside the raw bytes: apply compares the box with this text to see whether the
    // user changed the name.
    shownName_ = vxb::PathFromEngine(engineName_);
    filename_->setText(shownName_);
    showPicture(shownName_);
    int32_t method = 0, axis = 0, switches = 0, flip = 0;
    float horizontal = 1, vertical = 1, rotation = 0;
    Vxi_GetTextureInfo(texture, &method, &axis, &horizontal, &vertical, &switches, &flip, &rotation);
    // Methods 4 and up carry sizes in the same two values that hold repeat counts below 4.
    if (method < 4) {
        hDiv_->setText(Utl_GeneralSingle(horizontal));
        vDiv_->setText(Utl_GeneralSingle(vertical));
        sizeOption_[0]->setChecked(true);
        modeStep(0);
    } else {
        sizeOption_[1]->setChecked(true);
        modeStep(1);
        width_->setText(Utl_FormatNumber(horizontal, g_mai.g_numberFormat));
        height_->setText(Utl_FormatNumber(vertical, g_mai.g_numberFormat));
    }
    reverse_->setCurrentIndex(flip >= 0 && flip <= 3 ? flip : 0);
    // Rounding absorbs float noise, so 89.9999 still selects the 90 degree entry. Any other angle,
    // such as 45, shows as no rotation.
    const int turn = int(std::lround(rotation));
    rotate_->setCurrentIndex(turn == 90 ? 1 : turn == 180 ? 2 : turn == 270 ? 3 : 0);
    // Takes off the 4 that marks a size: method 7 becomes index 3, as does method 3.
    const int m = method > 3 ? method - 4 : method;
    method_->setCurrentIndex(m >= 0 && m <= 3 ? m : 0);
    // Has to follow the choice of the size mode, because for index 1 or 2 it forces repeat counts.
    methodStep(method_->currentIndex());
    direction_->setCurrentIndex(axis >= 0 && axis <= 2 ? axis : 0);
    modulation_->setChecked(switches & 1);
    transparency_->setChecked(switches & 2);
    seal_->setChecked(switches & 4);
}

// Indexes 1 and 2 (cylinder and sphere) accept repeat counts only, and index 3 (box) has no
// direction. Together with the 4 added in apply this leaves the methods 0 to 3, 4 and 7.
void Tex_MainForm::methodStep(int index) {
    if (index == 1 || index == 2) {
        sizeOption_[1]->setEnabled(false);
        sizeOption_[0]->setChecked(true);
        modeStep(0);
    } else {
        sizeOption_[1]->setEnabled(true);
    }
    direction_->setEnabled(index != 3);
}

// Sets sizeMode_, which decides in apply which pair of boxes is read. It always enables OK and
// Preview, so a caller that wants them off must disable them afterwards.
void Tex_MainForm::modeStep(int index) {
    sizeMode_ = int16_t(index);
    const bool repeat = index == 0;
    for (QWidget* w : {static_cast<QWidget*>(repeatLabels_[0]), static_cast<QWidget*>(repeatLabels_[1]),
                       static_cast<QWidget*>(hDiv_), static_cast<QWidget*>(vDiv_)})
        w->setEnabled(repeat);
    for (QWidget* w : {static_cast<QWidget*>(sizeLabels_[0]), static_cast<QWidget*>(sizeLabels_[1]),
                       static_cast<QWidget*>(width_), static_cast<QWidget*>(height_),
                       static_cast<QWidget*>(unitLabels_[0]), static_cast<QWidget*>(unitLabels_[1])})
        w->setEnabled(!repeat);
    enableApply();
}

void Tex_MainForm::checkInput(QLineEdit* box) {
    if (box == hDiv_ || box == vDiv_)
        Utl_CheckIntText(box, 1, 1, 30);
    else
        Utl_CheckRealText(box, 1.0f, g_mai.g_unitStep, 1e10f, g_mai.g_numberFormat);
}

// Return in a number box checks the entry and is swallowed; otherwise it would go on to the dialog
// and press the default button. Leaving a box checks it too, unless the box is disabled. closing_
// stops all this once unload has begun.
bool Tex_MainForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && !closing_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                checkInput(box);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && box->isEnabled()) {
            checkInput(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tex_MainForm::reference() {
    ImgFileChoice choice;
    // Any other result or format leaves the name and the picture as they were.
    if (Fdl_ImgFileSelect(choice, 1) != 1 || choice.format != 2) return;
    filename_->setText(choice.file);
    showPicture(choice.file);
}

// The list's enabled state tells which way the click goes. Switching face mode off shows the
// shape's own texture again; if it has none, the fields keep what they last showed.
void Tex_MainForm::primitiveCheckClick() {
    if (primitive_->isEnabled()) {
        primitive_->setEnabled(false);
        if (shape_) {
            const int32_t t = Vxi_GetShapeTexture(g_sel.g_currentModel, g_sel.g_currentShape);
            if (t != -1) {
                enableApply();
                showSettings(t);
            }
        }
    } else {
        primitive_->setEnabled(true);
        // The first time no face is chosen yet, so face 0 is taken. Later the face picked before
        // is kept.
        if (primitive_->currentIndex() < 0 && primitive_->count() > 0) primitive_->setCurrentIndex(0);
        // Called by hand because setCurrentIndex doesn't emit activated.
        primitiveComboClick();
    }
}

void Tex_MainForm::primitiveComboClick() {
    if (!faceMode() || primitive_->currentIndex() < 0) return;
    const int32_t f = Vxi_GetPrimitiveTexture(g_sel.g_currentModel, g_sel.g_currentShape, primitive_->currentIndex());
    // For a face without a texture only the name and picture are emptied; the mapping fields keep
    // their values as a starting point.
    if (f == -1) {
        filename_->clear();
        image_->clear();
    } else {
        enableApply();
        showSettings(f);
    }
}

// Writes the widgets' state to the engine for both OK and Preview. False means the image file
// couldn't be found, read or stored under a usable name, and then nothing in the scene has been
// touched.
bool Tex_MainForm::apply() {
    // Numbers typed without leaving their box are checked first.
    for (QLineEdit* box : {hDiv_, vDiv_, width_, height_}) checkInput(box);
    const QString file = filename_->text();
    // An empty name is a valid outcome: after Remove, OK closes the dialog and the removal stands.
    if (file.isEmpty()) return true;
    QByteArray name;
    // An untouched name skips the search and the checks, so the mapping of a texture can be
    // changed even when its image isn't found.
    if (file == shownName_ && !engineName_.isEmpty()) {
        name = engineName_;
    } else {
        // A name without a folder is the file the saves will find by it
        // (beside the open file or in a search folder), never one of the
        // folder the program was started in; one found nowhere, or a
        // picture that cannot be read, says why, and the dialog stays.
        const std::optional<QString> found = Utl_FindTypedFile(this, file);
        if (!found || !Utl_CheckTextureImage(this, *found)) return false;
        // The scene keeps the image's name: an image whose name it cannot
        // keep is taken in under one it can (the dialog stays when that
        // fails).
        const std::optional<QString> stored = Utl_StoredFile(this, *found);
        if (!stored) return false;
        name = vxb::EnginePath(*stored).bytes();
    }
    const int32_t t = Vxi_CreateTexture(name.constData());
    if (t < 0) return true;
    const bool sized = sizeMode_ == 1;
    // Box mapping with a size gives 3 + 4 = 7, with repeat counts 3.
    const int32_t method = method_->currentIndex() + (sized ? 4 : 0);
    const float horizontal = float(Number(sized ? width_ : hDiv_, 1));
    const float vertical = float(Number(sized ? height_ : vDiv_, 1));
    const int32_t switches = (modulation_->isChecked() ? 1 : 0) + (transparency_->isChecked() ? 2 : 0) +
                             (seal_->isChecked() ? 4 : 0);
    // The list index gives the angle: entry 3 is 270 degrees.
    Vxi_SetTextureInfo(t, method, direction_->currentIndex(), horizontal, vertical, switches,
                       reverse_->currentIndex(), float(rotate_->currentIndex() * 90));
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape, parts = g_sel.g_currentParts;
    const int32_t face = primitive_->currentIndex();
    int32_t r;
    // The narrowest target wins: a chosen face, then the shape, then the part.
    if (shape_ && faceMode() && face >= 0) {
        r = Vxi_SetPrimitiveTexture(model, shape, face, t);
    } else if (shape_) {
        // Face textures go first, so no face keeps its own image in place of the new one.
        Mai_RemovePrimitiveTexture();
        r = Vxi_SetShapeTexture(model, shape, t);
    } else if (parts != -1) {
        // The same for a part, here across all shapes below it.
        Mai_RemovePrimitiveTextureFromParts(parts);
        r = Vxi_SetPartsTexture(parts, t);
    } else {
        r = -1;
    }
    if (r < 0) {
        // Reached when the engine refused the texture or nothing was selected. The texture created
        // above has no user then and is deleted.
        Vxi_DeleteTexture(t);
        Vxi_ClearUnloadedTexture(0);
    } else if (shape_ && faceMode() && face >= 0) {
        // The Calc call must match the target of the Set call above, so both chains test the same
        // conditions in the same order.
        Vxi_CalcPrimitiveTexture(model, shape, face);
    } else if (shape_) {
        Vxi_CalcShapeTexture(model, shape);
    } else {
        Vxi_CalcPartsTexture(parts);
    }
    return true;
}

// The result of apply isn't needed, as the dialog stays open in any case. What it writes is real
// scene data, which cancel has to take back.
void Tex_MainForm::preview() {
    apply();
    Drw_RedrawView(3);
}

// Runs after OK and after Cancel alike. The edit state follows the selection: 2 for a part, even
// if a shape is selected too, 4 for a shape, 1 for neither.
void Tex_MainForm::unload() {
    closing_ = true;
    Fdl_LevWindowStacking(false);
    int16_t state = 1;
    if (g_sel.g_currentParts != -1)
        state = 2;
    else if (g_sel.g_currentModel != -1 && g_sel.g_currentShape != -1)
        state = 4;
    Cmd_SetEditState(state);
}

void Tex_MainForm::ok() {
    // On failure the dialog stays open and the flag stays 0, so the user can correct the name.
    if (!apply()) return;
    g_texOkFlag = 1;
    accept();
}

// Not a button handler: ShowDialog calls it after the modal loop. It restores the backup from
// load, then selects the same shape or part again and sets its handles.
void Tex_MainForm::cancel() {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape, parts = g_sel.g_currentParts;
    if (shape_) {
        Vxi_RestoreShape(1);
        Vxi_SelectShape(model, shape);
        // Preset, so the switches have defined values even if the query writes none of them.
        int32_t move = 7, rotate = 7, resize = 7;
        Vxi_GetShapeHandleControlSW(model, shape, &move, &rotate, &resize);
        Vxi_SetHandleControlSW(move, rotate, resize);
    } else if (parts != -1) {
        Vxi_RestoreParts(1);
        Vxi_SelectParts(parts);
        selseam::ApplyPartsHandles(parts);
    }
}

// Acts on the engine at once, with the same choice of target as apply. For a shape or a part the
// face textures go as well as its own.
void Tex_MainForm::remove() {
    const int32_t model = g_sel.g_currentModel, shape = g_sel.g_currentShape, parts = g_sel.g_currentParts;
    if (shape_ && faceMode() && primitive_->currentIndex() >= 0) {
        Vxi_RemovePrimitiveTexture(model, shape, primitive_->currentIndex());
    } else if (shape_) {
        Mai_RemovePrimitiveTexture();
        Vxi_RemoveShapeTexture(model, shape);
    } else if (parts != -1) {
        Mai_RemovePrimitiveTextureFromParts(parts);
        Vxi_RemovePartsTexture(parts);
    }
    // With the name empty, a following OK applies nothing and the removal is kept.
    filename_->clear();
    image_->clear();
    Drw_RedrawView(3);
    Cmd_SetEditState(g_cmd.g_editState);
    // OK has to be available now, since it is the way to keep the removal.
    enableApply();
}

int16_t Tex_MainForm::ShowDialog(QWidget* owner) {
    g_texOkFlag = 0;
    Tex_MainForm form(owner);
    form.load();
    const bool shape = form.shape_;
    // Preview and Remove write the engine; Cancel puts it back, OK keeps it.
    const QStringList before = SelectionTextures(shape);
    const bool accepted = Plt::RunModal(form) == QDialog::Accepted && g_texOkFlag == 1;
    if (!accepted) {
        // Cancel and the close box put back what Preview and Remove changed.
        form.cancel();
        // Follows cancel, since unload derives the edit state from the selection.
        form.unload();
        Drw_RedrawAllForce();
        g_texOkFlag = 0;
        return 0;
    }
    form.unload();
    Drw_RedrawAllForce();
    // The undo kind is split the same way as the backup in load: 9 for a shape, 8 for a part.
    if (shape)
        g_cmd.g_lastUndoKind = 9;
    else if (g_sel.g_currentParts != -1)
        g_cmd.g_lastUndoKind = 8;
    // Compares content and not clicks: OK after a change that was set back to the old values
    // leaves the document unmodified.
    if (SelectionTextures(shape) != before) Cmd_MarkDocModified();
    Cmd_SetEditState(g_cmd.g_editState);
    return 1;
}

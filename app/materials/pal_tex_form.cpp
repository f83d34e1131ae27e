/*
 * Runs the modal dialog that edits the texture settings held in g_palTex. Execute builds the form;
 * its constructor creates and connects the widgets and ends with loadValues, which copies g_palTex
 * into them. From then on the widgets hold the working state, and g_palTex changes only in
 * okClicked, so Cancel has nothing to put back there. Repeat counts and sizes share the fields
 * Pal_HDiv and Pal_VDiv: Pal_method below 4 means counts, anything else sizes, and sizeMode_
 * carries that choice through the dialog.
 */
#include "materials/pal_tex_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/app_state.h"
#include "core/drw_redraw.h"
#include "core/utl_input.h"
#include "materials/pal_palette.h"
#include "core/mai_shell.h"
#include "platform/modal_forms.h"
#include "platform/window_place.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The unit index is clamped into the table, so -1 reads as "mm" and 7 as "inch" rather than
// reaching outside it.
QString UnitWord() {
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    const char* const words[4] = {"mm", "cm", "m", "inch"};
    return QString::fromLatin1(words[qBound(0, unit, 3)]);
}

// Hands back the pointer it was given, with its own type, so a widget is created, named and stored
// in one statement.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// The form lives on the stack for one run only. A refused dialog forces a full redraw before
// returning; OK returns without one.
int16_t Pal_TexForm::Execute() {
    Pal_TexForm form(Mai_Window());
    if (Plt::RunModal(form) == QDialog::Accepted) return 1;
    Drw_RedrawAllForce();
    return 0;
}

Pal_TexForm::Pal_TexForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Pal_TexForm"));
    setWindowTitle(U("パレット設定－ﾃｸｽﾁｬ"));
    setMinimumWidth(Plt::TitleWidth(this));  // the whole caption in the title bar
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    modulation_ = Named(new QCheckBox(U("テクスチャに陰影を付ける"), this), "ModulationCheck");
    transparency_ = Named(new QCheckBox(U("黒色を透明にする"), this), "TransparencyCheck");
    // The box stays hidden, yet it carries bit 4 of Pal_modulation from loadValues to okClicked.
    // The bit is lost only when transparency is switched off on the way.
    seal_ = Named(new QCheckBox(U("ｼｰﾙ貼付け"), this), "SealCheck");
    seal_->hide();
    seal_->setEnabled(false);
    // Qt keeps radio buttons exclusive per parent: these two belong to the dialog and the three
    // angles to their group box, so the sets don't disturb each other.
    sizeOption_[0] = Named(new QRadioButton(U("テクスチャの反復回数を指定"), this), "SizeModeOption_0");
    sizeOption_[1] = Named(new QRadioButton(U("テクスチャのサイズを指定"), this), "SizeModeOption_1");
    auto* frame0 = Named(new QGroupBox(this), "SizeFrame_0");
    auto* f0 = new QHBoxLayout(frame0);
    // Only caption_[3] to caption_[6] and unit_[1] and unit_[2] are ever filled. The lower
    // elements stay null, so don't loop over the whole arrays.
    caption_[3] = Named(new QLabel(U("反復数"), frame0), "CaptionLabel_3");
    hDiv_ = Named(new QLineEdit(frame0), "HDivText");
    caption_[4] = Named(new QLabel(U("×"), frame0), "CaptionLabel_4");
    vDiv_ = Named(new QLineEdit(frame0), "VDivText");
    for (QWidget* w : {static_cast<QWidget*>(caption_[3]), static_cast<QWidget*>(hDiv_),
                       static_cast<QWidget*>(caption_[4]), static_cast<QWidget*>(vDiv_)})
        f0->addWidget(w);
    auto* frame1 = Named(new QGroupBox(this), "SizeFrame_1");
    auto* f1 = new QHBoxLayout(frame1);
    caption_[5] = Named(new QLabel(U("サイズ"), frame1), "CaptionLabel_5");
    width_ = Named(new QLineEdit(frame1), "WidthText");
    unit_[1] = Named(new QLabel(frame1), "UnitLabel_1");
    caption_[6] = Named(new QLabel(U("×"), frame1), "CaptionLabel_6");
    height_ = Named(new QLineEdit(frame1), "HeightText");
    unit_[2] = Named(new QLabel(frame1), "UnitLabel_2");
    for (QWidget* w : {static_cast<QWidget*>(caption_[5]), static_cast<QWidget*>(width_),
                       static_cast<QWidget*>(unit_[1]), static_cast<QWidget*>(caption_[6]),
                       static_cast<QWidget*>(height_), static_cast<QWidget*>(unit_[2])})
        f1->addWidget(w);
    auto* reverse = Named(new QGroupBox(U("反転"), this), "ReverseFrame");
    auto* rl = new QHBoxLayout(reverse);
    horizontal_ = Named(new QCheckBox(U("水平"), reverse), "HorizontalCheck");
    vertical_ = Named(new QCheckBox(U("垂直"), reverse), "VerticalCheck");
    rl->addWidget(horizontal_);
    rl->addWidget(vertical_);
    auto* rotate = Named(new QGroupBox(this), "RotateFrame");
    auto* rol = new QHBoxLayout(rotate);
    rotate_ = Named(new QCheckBox(U("回転"), rotate), "RotateCheck");
    rot_[0] = Named(new QRadioButton(U("90°"), rotate), "Rot90Option");
    rot_[1] = Named(new QRadioButton(U("180°"), rotate), "Rot180Option");
    rot_[2] = Named(new QRadioButton(U("270°"), rotate), "Rot270Option");
    rol->addWidget(rotate_);
    for (QRadioButton* r : rot_) {
        r->setEnabled(false);
        rol->addWidget(r);
    }
    // One angle is chosen from the start, so ticking the rotation box always has an angle to go
    // with it.
    rot_[0]->setChecked(true);
    // Hidden as well; it only carries Pal_UseDefalut through the dialog.
    default_ = Named(new QCheckBox(U("貼りつけてある設定を使用"), this), "DefaultChk");
    default_->hide();
    ok_ = Named(new QPushButton(U("ＯＫ"), this), "OKCmd");
    ok_->setDefault(true);
    auto* cancel = Named(new QPushButton(U("ｷｬﾝｾﾙ"), this), "CancelCmd");
    grid->addWidget(modulation_, 0, 0, 1, 2);
    grid->addWidget(transparency_, 1, 0, 1, 2);
    grid->addWidget(seal_, 2, 0, 1, 2);
    grid->addWidget(sizeOption_[0], 3, 0, 1, 2);
    grid->addWidget(frame0, 4, 0, 1, 2);
    grid->addWidget(sizeOption_[1], 5, 0, 1, 2);
    grid->addWidget(frame1, 6, 0, 1, 2);
    grid->addWidget(reverse, 7, 0);
    grid->addWidget(rotate, 7, 1);
    grid->addWidget(ok_, 8, 0);
    grid->addWidget(cancel, 8, 1);

    // Connected to clicked, which fires for the user but not for setChecked.
    auto enableOk = [this] { ok_->setEnabled(true); };
    for (QCheckBox* c : {modulation_, horizontal_, vertical_, seal_}) connect(c, &QCheckBox::clicked, this, enableOk);
    for (QRadioButton* r : rot_) connect(r, &QRadioButton::clicked, this, enableOk);
    connect(hDiv_, &QLineEdit::textChanged, this, enableOk);
    // Unlike clicked, toggled also fires when loadValues changes the box, so the dependent seal
    // box follows there too.
    connect(transparency_, &QCheckBox::toggled, this, [this](bool on) {
        ok_->setEnabled(true);
        if (!on) seal_->setChecked(false);
        seal_->setEnabled(on);
    });
    // loadValues relies on this as well: ticking the box for a stored rotation is what enables the
    // angle buttons.
    connect(rotate_, &QCheckBox::toggled, this, [this](bool on) {
        for (QRadioButton* r : rot_) r->setEnabled(on);
        ok_->setEnabled(true);
    });
    for (int i = 0; i < 2; ++i)
        connect(sizeOption_[i], &QRadioButton::clicked, this, [this, i] { sizeModeClick(i); });
    // editingFinished comes on Return or when the box loses focus. okClicked repeats the same
    // check and stores its result.
    for (QLineEdit* box : {hDiv_, vDiv_})
        connect(box, &QLineEdit::editingFinished, this, [box] { Utl_CheckIntText(box, 1, 1, 30); });
    for (QLineEdit* box : {width_, height_})
        connect(box, &QLineEdit::editingFinished, this,
                [box] { Utl_CheckRealText(box, 1, g_mai.g_unitStep, 1e10f, g_mai.g_numberFormat); });
    connect(ok_, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must stay last: it needs every widget to exist and the toggled connections to be in place.
    loadValues();
}

// Enables the boxes of the chosen mode and disables the other pair, whose text stays but is not
// read by okClicked.
void Pal_TexForm::sizeModeClick(int index) {
    sizeMode_ = index;
    for (QWidget* w : {static_cast<QWidget*>(caption_[3]), static_cast<QWidget*>(caption_[4]),
                       static_cast<QWidget*>(hDiv_), static_cast<QWidget*>(vDiv_)})
        w->setEnabled(index == 0);
    for (QWidget* w : {static_cast<QWidget*>(caption_[5]), static_cast<QWidget*>(caption_[6]),
                       static_cast<QWidget*>(unit_[1]), static_cast<QWidget*>(unit_[2]),
                       static_cast<QWidget*>(width_), static_cast<QWidget*>(height_)})
        w->setEnabled(index == 1);
    ok_->setEnabled(true);
}

void Pal_TexForm::loadValues() {
    ok_->setEnabled(false);
    // Both pairs start at 1 and only the pair in use is overwritten. With Pal_method 4 and
    // Pal_HDiv 250 the width shows 250 while the repeat count stays 1.
    hDiv_->setText(QStringLiteral("1"));
    vDiv_->setText(QStringLiteral("1"));
    width_->setText(Utl_FormatNumber(1.0, g_mai.g_numberFormat));
    height_->setText(Utl_FormatNumber(1.0, g_mai.g_numberFormat));
    const PalTexSettings& t = g_palTex;
    int mode = 0;
    if (t.Pal_method < 4) {
        hDiv_->setText(QString::number(t.Pal_HDiv));
        vDiv_->setText(QString::number(t.Pal_VDiv));
    } else {
        mode = 1;
        width_->setText(Utl_FormatNumber(t.Pal_HDiv, g_mai.g_numberFormat));
        height_->setText(Utl_FormatNumber(t.Pal_VDiv, g_mai.g_numberFormat));
    }
    sizeOption_[mode]->setChecked(true);
    // Called directly because setChecked doesn't emit clicked.
    sizeModeClick(mode);
    unit_[1]->setText(UnitWord());
    unit_[2]->setText(UnitWord());
    horizontal_->setChecked(t.Pal_reverse & 1);
    vertical_->setChecked(t.Pal_reverse & 2);
    // A rotation of 180 picks rot_[1], 270 picks rot_[2], and any other positive value falls to
    // the 90 degree button.
    if (t.Pal_rotate > 0) {
        rotate_->setChecked(true);
        rot_[t.Pal_rotate == 180 ? 1 : t.Pal_rotate == 270 ? 2 : 0]->setChecked(true);
    }
    modulation_->setChecked(t.Pal_modulation & 1);
    transparency_->setChecked(t.Pal_modulation & 2);
    // Set explicitly since toggled stays silent when the transparency box already had the right
    // state.
    seal_->setEnabled(transparency_->isChecked());
    seal_->setChecked(t.Pal_modulation & 4);
    default_->setChecked(t.Pal_UseDefalut == 1);
}

void Pal_TexForm::okClicked() {
    PalTexSettings& t = g_palTex;
    if (sizeMode_ == 1) {
        // The method is stored as 4 for sizes and 0 for counts, which is the split at 4 that
        // loadValues tests.
        t.Pal_method = 4;
        t.Pal_HDiv = Utl_CheckRealText(width_, 1, g_mai.g_unitStep, 1e10f, g_mai.g_numberFormat);
        t.Pal_VDiv = Utl_CheckRealText(height_, 1, g_mai.g_unitStep, 1e10f, g_mai.g_numberFormat);
    } else {
        t.Pal_method = 0;
        t.Pal_HDiv = float(Utl_CheckIntText(hDiv_, 1, 1, 30));
        t.Pal_VDiv = float(Utl_CheckIntText(vDiv_, 1, 1, 30));
    }
    // The switches add up as bits: shading with transparency gives 3, and the seal adds 4.
    t.Pal_modulation = (modulation_->isChecked() ? 1 : 0) + (transparency_->isChecked() ? 2 : 0) +
                       (seal_->isChecked() ? 4 : 0);
    t.Pal_reverse = (horizontal_->isChecked() ? 1 : 0) + (vertical_->isChecked() ? 2 : 0);
    t.Pal_rotate = !rotate_->isChecked() ? 0 : rot_[0]->isChecked() ? 90 : rot_[1]->isChecked() ? 180 : 270;
    t.Pal_UseDefalut = default_->isChecked() ? 1 : 0;
    // Takes no arguments, so g_palTex must be complete before this call.
    PaletteRegSet();
    accept();
}

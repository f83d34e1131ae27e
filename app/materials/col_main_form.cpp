/*
 * Edits one colour record, g_clr.g_currentColor, through paired texts and sliders and writes it to
 * the engine or to a colour file. The static openers prepare the shared state the constructor
 * reads, build the form, fill its texts, take the backup and run it modally. A changed value
 * passes through applyValue into the record and the sample; the engine receives it on preview,
 * update or rename, or from the opener after OK. g_colorBackup holds the values for reset and
 * cancel, g_colorPreviewed tells that the engine must get them back, and g_suppressComboClick at 0
 * keeps the sliders quiet while code moves them.
 */
#include "materials/col_main_form.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/mai_shell.h"
#include "core/sel_selection.h"
#include "core/utl_fatal.h"
#include "core/utl_input.h"
#include "core/utl_write_target.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/dir_select_form.h"
#include "dialogs/fdl_common.h"
#include "materials/clr_color_table.h"
#include "materials/col_new_form.h"
#include "materials/color_sample.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Side of the square sample in pixels; the label that shows it is 4 larger each way to leave room
// for its frame.
constexpr int kSampleSize = 64;

// Text i -> its slider (-1 none) and slider i -> its text.
int SliderOfText(int text) { return text == 10 ? 9 : text == 9 ? -1 : text; }
// The inverse of SliderOfText: slider 9 belongs to text 10, because text 9, the refraction index,
// has no slider. The other numbers are the same on both sides.
int TextOfSlider(int slider) { return slider == 9 ? 10 : slider; }
// Texts 0 to 2 are the red, green and blue values, 0 to 255; the others that pass through here are
// percentages.
int MaximumOfText(int text) { return text <= 2 ? 255 : 100; }

QString F0(double v) { return Utl_FormatNumber(v, QStringLiteral("0")); }

// The whole number a value text holds, clamped to 0..maximum; not a number 0.
int ClampedText(const QString& text, int maximum) {
    const std::optional<double> v = Utl_ParseNumber(text);
    if (!v || !std::isfinite(*v)) return 0;
    // Clamping is done on the double, before the cast, so a huge number cannot overflow the int.
    // For a colour component "300" gives 255, "-5" gives 0 and "abc" has already given 0 above.
    const double r = std::nearbyint(*v);
    return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(maximum)));
}

// Gives -1 for a position outside the used entries. SetEngineColor ignores a negative index, so
// callers can pass the result on without a test. The bound is g_colorCount and not the vector's
// size, because the list also holds unused entries behind the used ones.
int32_t EntryIndex(int position) {
    if (position < 0 || position >= g_clr.g_colorCount) return -1;
    return g_clr.g_colorList[static_cast<std::size_t>(position)].index;
}

QString EntryName(int position) {
    if (position < 0 || position >= g_clr.g_colorCount) return {};
    return g_clr.g_colorList[static_cast<std::size_t>(position)].name;
}

// Compares entry by entry in list order, so the same colours in another order count as different.
// The values are compared as raw bytes, which makes the smallest change of a component count.
bool SameColours(const std::vector<ClrColorUndo::Entry>& a, const std::vector<ClrColorUndo::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].index != b[i].index || a[i].name != b[i].name ||
            std::memcmp(&a[i].values, &b[i].values, sizeof a[i].values) != 0)
            return false;
    return true;
}

// The scene's colours after the editor closed against those it found: a
// rename, an update, a new or deleted colour and OK all write the engine.
void MarkIfColoursChanged(const std::vector<ClrColorUndo::Entry>& found) {
    if (!SameColours(found, Clr_SnapshotColors())) Cmd_MarkDocModified();
}

// Writes a colour to the engine under a name; a name the engine cannot
// hold keeps the colour's present name.
void SetEngineColor(int32_t index, const ColorRecord& record, const QString& name) {
    if (index < 0) return;
    // The kind word's upper half is cleared on the way out here and on the way in by
    // ReadEngineColor, so records that passed through either can be compared and shown alike.
    const ColorRecord r = Clr_Normalised(record);
    vxb::EngineText text(name);
    if (text.ok()) {
        Vxi_SetColor(index, &r, text.c_str());
        return;
    }
    // Vxi_SetColor takes values and name together, so the present name has to be fetched first to
    // be handed back unchanged with the new values.
    ColorRecord old{};
    vxb::EngineString oldName;
    Vxi_GetColor(index, &old, oldName.out());
    Vxi_SetColor(index, &r, oldName.data() ? oldName.data() : "");
}

// On failure the outputs stay as they were, so a caller that ignores the result goes on with the
// record it had. `name` may be null when only the values are wanted.
bool ReadEngineColor(int32_t index, ColorRecord* record, QString* name) {
    vxb::EngineString n;
    ColorRecord r{};
    if (Vxi_GetColor(index, &r, n.out()) != 0) return false;
    *record = Clr_Normalised(r);
    if (name) *name = n.text();
    return true;
}

// An empty folder stays empty: adding the slash to it would turn a relative path into one from the
// root. "C:/col" becomes "C:/col/", and a folder that already ends in a slash is returned as it
// is.
QString WithSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

}  // namespace

// Expects g_colorEditTarget and the checker mode to be set beforehand, as both are read here. On
// return the form shows the target colour, g_currentColor and g_colorBackup hold its values when
// the list has entries, and the sliders react to the user.
Col_MainForm::Col_MainForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Col_MainForm"));
    setWindowTitle(U("色編集"));
    buildControls();
    Fdl_LevWindowStacking(true);
    // Loading: the list first, the sample window, then the colour box on the
    // target colour, whose selection shows it.
    g_clr.editor = this;
    // Cleared before a colour is selected below; a 1 left from an earlier edit would make
    // colorNameClick ask whether to update.
    g_clr.g_colorEdited = 0;
    g_cmd.g_suppressComboClick = 0;
    if (g_clr.g_colorCount == 0) Clr_LoadColorList();
    vxcol::Vxi_InitColorSample(previewPicture_, kSampleSize, kSampleSize);
    uint32_t back = 0;
    Vxi_GetBackColor(3, &back);
    vxcol::Vxi_SetColorSampleBack(back);
    checker_->setChecked(vxcol::Vxi_GetCheckerMode() == 1);
    // Also has to be cleared before the selection below, which runs Col_Reset: with a 1 left over,
    // that would write an old backup into an engine colour.
    g_clr.g_colorPreviewed = 0;
    nameTyped_ = 0;
    for (int i = 0; i < g_clr.g_colorCount; ++i) colorName_->addItem(EntryName(i));
    // When no entry has the target's index, as with the negative target for the whole list, the
    // form opens on the first colour.
    int position = 0;
    for (int i = 0; i < g_clr.g_colorCount; ++i)
        if (EntryIndex(i) == g_clr.g_colorEditTarget) {
            position = i;
            break;
        }
    g_clr.g_colorListPos = position;
    if (g_clr.g_colorCount > 0) selectColorName(position);
    // From here on a slider movement counts as the user's; sliderChanged ignores it while this is
    // 0.
    g_cmd.g_suppressComboClick = -1;
    sampleActive_ = 1;
    // Taken before the user can change anything. MarkIfColoursChanged compares against it after
    // closing, and okClick hands it to the undo.
    found_ = Clr_SnapshotColors();
}

// Repeats the constructor's sample setup for this form's picture, but with the checker mode taken
// from the check box instead of the check box set from the mode. Clr_SetColorSamples then follows,
// since the sample was set up afresh.
void Col_MainForm::rebindSample() {
    vxcol::Vxi_InitColorSample(previewPicture_, kSampleSize, kSampleSize);
    uint32_t back = 0;
    Vxi_GetBackColor(3, &back);
    vxcol::Vxi_SetColorSampleBack(back);
    vxcol::Vxi_SetCheckerMode(checker_->isChecked() ? 1 : 0);
    Clr_SetColorSamples();
}

Col_MainForm::~Col_MainForm() {
    Fdl_LevWindowStacking(false);
    const int16_t state = g_cmd.g_editState;
    // States 15 and 16 are left alone. Otherwise the state follows the selection: 4 for a shape
    // without a parts item, 2 for a parts item, 1 for neither.
    if (state != 15 && state != 16) {
        if (Sel_ShapeSelected() && g_sel.g_currentParts == -1)
            Cmd_SetEditState(4);
        else if (g_sel.g_currentParts != -1)
            Cmd_SetEditState(2);
        else
            Cmd_SetEditState(1);
    }
    vxcol::Vxi_TermColorSample(previewPicture_);
    sampleActive_ = 0;
    // Tested so that a form being destroyed does not clear the pointer of another one that has
    // registered itself since.
    if (g_clr.editor == this) g_clr.editor = nullptr;
}

// Builds one row and enters its controls in text_ and slider_ under the given numbers, which the
// rest of the class uses to reach them. The two numbers can differ, as in the opacity row with
// text 10 and slider 9. A negative `slider` gives a row without one, and `maximum` then goes
// unused.
QWidget* Col_MainForm::valueRow(int text, int slider, const QString& caption, int maximum, bool percent) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, row);
    label->setObjectName(QStringLiteral("ValueLabel_%1").arg(text));
    h->addWidget(label);
    if (slider >= 0) {
        auto* s = new QSlider(Qt::Horizontal, row);
        s->setObjectName(QStringLiteral("ValueSlider_%1").arg(slider));
        s->setRange(0, maximum);
        s->setPageStep(maximum > 100 ? 16 : 10);
        slider_[static_cast<std::size_t>(slider)] = s;
        h->addWidget(s, 1);
        connect(s, &QSlider::valueChanged, this, [this, slider] { sliderChanged(slider); });
    }
    auto* t = new QLineEdit(row);
    t->setObjectName(QStringLiteral("ValueText_%1").arg(text));
    t->setMaximumWidth(60);
    text_[static_cast<std::size_t>(text)] = t;
    h->addWidget(t);
    // Text 9 takes no part in applyValue; refractClick reads it instead.
    if (text != 9) connect(t, &QLineEdit::editingFinished, this, [this, text] { valueTextDone(text); });
    if (percent) h->addWidget(new QLabel(QStringLiteral("%"), row));
    return row;
}

// Creates every control, including the rows that stay hidden, and connects them. The openers later
// show or hide what their kind of edit needs.
void Col_MainForm::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(U("色名："), this));
    colorNameText_ = new QLineEdit(this);
    colorNameText_->setObjectName(QStringLiteral("ColorNameText"));
    colorName_ = new QComboBox(this);
    colorName_->setObjectName(QStringLiteral("ColorName"));
    colorName_->setEditable(true);
    // Pressing Enter in the box must not add an entry, since its positions have to match those of
    // g_colorList. A typed name is taken as a rename by colorNameDone.
    colorName_->setInsertPolicy(QComboBox::NoInsert);
    nameRow->addWidget(colorNameText_, 1);
    nameRow->addWidget(colorName_, 1);
    layout->addLayout(nameRow);
    // `activated` comes from a choice by the user and not from setCurrentIndex, which is why
    // selectColorName calls colorNameClick itself.
    connect(colorName_, qOverload<int>(&QComboBox::activated), this, [this] { colorNameClick(); });
    // textEdited is sent for typing but not for setText, so names put in by code do not count as a
    // rename.
    connect(colorName_->lineEdit(), &QLineEdit::textEdited, this, [this] { nameTyped_ = 1; });
    connect(colorName_->lineEdit(), &QLineEdit::editingFinished, this, [this] { colorNameDone(); });
    for (QLineEdit* e : {colorNameText_}) connect(e, &QLineEdit::textEdited, this, [this] { reset_->setEnabled(true); });

    auto* top = new QHBoxLayout;
    auto* rgb = new QGroupBox(this);
    auto* rgbLayout = new QVBoxLayout(rgb);
    rgbLayout->addWidget(valueRow(0, 0, U("赤"), 255, false));
    rgbLayout->addWidget(valueRow(1, 1, U("緑"), 255, false));
    rgbLayout->addWidget(valueRow(2, 2, U("青"), 255, false));
    top->addWidget(rgb, 1);
    auto* sampleColumn = new QVBoxLayout;
    previewPicture_ = new QLabel(this);
    previewPicture_->setObjectName(QStringLiteral("PreviewPicture"));
    previewPicture_->setFixedSize(kSampleSize + 4, kSampleSize + 4);
    previewPicture_->setFrameShape(QFrame::Box);
    previewPicture_->setAlignment(Qt::AlignCenter);
    sampleColumn->addWidget(previewPicture_);
    checker_ = new QCheckBox(U("ﾁｪｯｶｰ"), this);
    checker_->setObjectName(QStringLiteral("CheckerModeCheck"));
    sampleColumn->addWidget(checker_);
    refCmd_ = new QPushButton(U("ﾊﾟﾚｯﾄ"), this);
    refCmd_->setObjectName(QStringLiteral("RefCmd"));
    sampleColumn->addWidget(refCmd_);
    top->addLayout(sampleColumn);
    layout->addLayout(top);
    connect(checker_, &QCheckBox::clicked, this, [this] {
        vxcol::Vxi_SetCheckerMode(checker_->isChecked() ? 1 : 0);
        vxcol::Vxi_DrawColorSample();
    });
    connect(refCmd_, &QPushButton::clicked, this, [this] { refClick(); });

    layout->addWidget(valueRow(3, 3, U("環境光　　："), 100, true));
    layout->addWidget(valueRow(4, 4, U("反射の強さ："), 100, true));
    layout->addWidget(valueRow(6, 6, U("発　光　　："), 100, true));
    layout->addWidget(valueRow(5, 5, U("ハイライト："), 100, true));
    layout->addWidget(valueRow(10, 9, U("不透明度  ："), 100, true));

    // The mirror group and the reflectance row carry the kind, the
    // refraction index and the reflectance through unchanged; they are
    // not shown.
    mirrorFrame_ = new QWidget(this);
    mirrorFrame_->setObjectName(QStringLiteral("MirrorFrame"));
    auto* mirror = new QVBoxLayout(mirrorFrame_);
    for (int i = 0; i < 2; ++i) {
        typeOption_[i] = new QRadioButton(i == 0 ? U("通常") : U("鏡面体(レイトレース時のみ有効となります)"), mirrorFrame_);
        typeOption_[i]->setObjectName(QStringLiteral("TypeOption_%1").arg(i));
        mirror->addWidget(typeOption_[i]);
        connect(typeOption_[i], &QRadioButton::clicked, this, [this, i] { TypeOption_Click(static_cast<int16_t>(i)); });
    }
    mirror->addWidget(valueRow(7, 7, U("不透明度 ："), 100, true));
    refractCombo_ = new QComboBox(mirrorFrame_);
    refractCombo_->setObjectName(QStringLiteral("RefractCombo"));
    refractCombo_->addItems({U("真空"), U("空気"), U("水"), U("その他")});
    mirror->addWidget(refractCombo_);
    mirror->addWidget(valueRow(9, -1, U("屈折率   ："), 0, false));
    text_[9]->setReadOnly(true);
    connect(refractCombo_, qOverload<int>(&QComboBox::activated), this, [this](int e) { refractClick(e); });
    layout->addWidget(mirrorFrame_);
    mirrorFrame_->hide();
    typeOption_[1]->hide();

    fileRows_ = new QWidget(this);
    fileRows_->setObjectName(QStringLiteral("FileRows"));
    auto* files = new QGridLayout(fileRows_);
    files->addWidget(new QLabel(U("色ﾌｧｲﾙ名："), fileRows_), 0, 0);
    saveFileName_ = new QLineEdit(fileRows_);
    saveFileName_->setObjectName(QStringLiteral("SaveFileName"));
    files->addWidget(saveFileName_, 0, 1);
    pathRefCmd_ = new QPushButton(U("ﾊﾟｽ参照"), fileRows_);
    pathRefCmd_->setObjectName(QStringLiteral("PathRefCmd"));
    files->addWidget(pathRefCmd_, 0, 2);
    files->addWidget(new QLabel(U("保存パス："), fileRows_), 1, 0);
    saveFilePath_ = new QLineEdit(fileRows_);
    saveFilePath_->setObjectName(QStringLiteral("SaveFilePath"));
    files->addWidget(saveFilePath_, 1, 1, 1, 2);
    layout->addWidget(fileRows_);
    fileRows_->hide();
    connect(saveFileName_, &QLineEdit::editingFinished, this, [this] { saveFileNameDone(); });
    connect(pathRefCmd_, &QPushButton::clicked, this, [this] { pathRef(); });
    for (QLineEdit* e : {saveFileName_, saveFilePath_})
        connect(e, &QLineEdit::textEdited, this, [this] { reset_->setEnabled(true); });

    // Hidden like the mirror group, but it must be built: showCurrentColor and TypeOption_Click
    // use slider_[8] and text_[8] without a null test.
    normalFrame_ = new QWidget(this);
    normalFrame_->setObjectName(QStringLiteral("NormalFrame"));
    auto* normal = new QVBoxLayout(normalFrame_);
    normal->addWidget(valueRow(8, 8, U("反射率   ："), 100, true));
    layout->addWidget(normalFrame_);
    normalFrame_->hide();

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(U(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter in a text field from pressing a button of the dialog; it then just finishes
        // the entry.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(ok_, "OKCmd", "ＯＫ");
    button(cancel_, "CancelCmd", "ｷｬﾝｾﾙ");
    button(reset_, "ResetCmd", "元に戻す");
    button(previewCmd_, "PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ");
    button(updateCmd_, "UpdateCmd", "更新");
    button(newCmd_, "NewCmd", "新規");
    button(deleteCmd_, "DeleteCmd", "削除");
    layout->addLayout(buttons);
    reset_->setEnabled(false);
    updateCmd_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // The drawing is refreshed as well, because after a preview Col_Reset changes the colour in
    // the engine.
    connect(reset_, &QPushButton::clicked, this, [this] {
        Col_Reset();
        Drw_RedrawAll();
    });
    connect(previewCmd_, &QPushButton::clicked, this, [this] { preview(); });
    connect(updateCmd_, &QPushButton::clicked, this, [this] {
        update_();
        reset_->setEnabled(false);
    });
    connect(newCmd_, &QPushButton::clicked, this, [this] { newColor(); });
    connect(deleteCmd_, &QPushButton::clicked, this, [this] { deleteColor(); });
}

// ---- showing ---------------------------------------------------------------------

void Col_MainForm::showCurrentColor() {
    const int16_t saved = g_cmd.g_suppressComboClick;
    // Each setValue below would otherwise come back through sliderChanged and applyValue,
    // replacing the exact components by rounded ones and marking the colour as edited.
    g_cmd.g_suppressComboClick = 0;
    const ColorRecord& c = g_clr.g_currentColor;
    auto put = [this](int text, double value) {
        text_[static_cast<std::size_t>(text)]->setText(F0(value));
        const int s = SliderOfText(text);
        // The slider is set from the text just written, so both show the same whole number,
        // clamped to the slider's range.
        if (s >= 0) slider_[static_cast<std::size_t>(s)]->setValue(ClampedText(text_[static_cast<std::size_t>(text)]->text(), MaximumOfText(text)));
    };
    // Components run from 0 to 1 in the record and from 0 to 255 on the form: 0.2 is shown as 51.
    for (int i = 0; i < 3; ++i) put(i, c.diffuse[i] * 255.0);
    // Ambient, specular and emissive each hold three components but are shown as one strength, so
    // Clr_MaxComponent reduces them first; a result of 0.4 is shown as 40.
    put(3, Clr_MaxComponent(c.ambient) * 100.0);
    put(4, Clr_MaxComponent(c.specular) * 100.0);
    put(6, Clr_MaxComponent(c.emissive) * 100.0);
    put(5, c.shininess * 100.0);
    put(10, c.opacity * 100.0);
    // The opacity is shown in text 10 and again in text 7 of the hidden mirror group, and
    // applyValue accepts it from either.
    put(7, c.opacity * 100.0);
    put(8, c.reflectance * 100.0);
    text_[9]->setText(Utl_FormatNumber(c.refraction, QStringLiteral("0.0000")));
    int entry = 3;
    // The exact comparison works for values set by refractClick, since its preset texts turn into
    // these same floats. Any other index, such as 1.5, selects the last entry, whose number may be
    // typed.
    if (c.refraction == 1.0f)
        entry = 0;
    else if (c.refraction == 1.0003f)
        entry = 1;
    else if (c.refraction == 1.3f)
        entry = 2;
    refractCombo_->setCurrentIndex(entry);
    text_[9]->setReadOnly(entry != 3);
    // Just the lower 16 bits hold the kind, so 0x10000 counts as 0.
    TypeOption_Click((c.kind & 0xFFFF) != 0 ? 1 : 0);
    Clr_SetColorSamples();
    // A saved 0 is turned into -1, so the sliders are live after this call even when the caller
    // had silenced them.
    g_cmd.g_suppressComboClick = saved == 0 ? -1 : saved;
}

// Writes the kind to the record and enables what goes with it: the reflectance for kind 1, text 7
// and the refraction index for kind 0. An index other than 0 gives 1, so a record of kind 2
// passing through showCurrentColor leaves it as kind 1.
void Col_MainForm::TypeOption_Click(int16_t index) {
    typeOption_[0]->setChecked(index == 0);
    typeOption_[1]->setChecked(index != 0);
    g_clr.g_currentColor.kind = typeOption_[1]->isChecked() ? 1 : 0;
    const bool mirror = g_clr.g_currentColor.kind == 1;
    slider_[8]->setEnabled(mirror);
    text_[8]->setEnabled(mirror);
    slider_[7]->setEnabled(!mirror);
    text_[7]->setEnabled(!mirror);
    refractCombo_->setEnabled(!mirror);
    text_[9]->setEnabled(!mirror);
}

void Col_MainForm::Col_DrawSample() {
    // The flag is set at the end of the constructor and cleared in the destructor, so calls made
    // while the form is being set up draw nothing.
    if (sampleActive_ == 1) vxcol::Vxi_DrawColorSample();
}

void Col_MainForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    Col_DrawSample();
}

// ---- value rows --------------------------------------------------------------------

void Col_MainForm::valueTextDone(int text) {
    QLineEdit* box = text_[static_cast<std::size_t>(text)];
    const int value = ClampedText(box->text(), MaximumOfText(text));
    const int16_t saved = g_cmd.g_suppressComboClick;
    // Without this the slider's own signal would apply the same value once before the call below
    // does.
    g_cmd.g_suppressComboClick = 0;
    box->setText(F0(value));
    const int s = SliderOfText(text);
    if (s >= 0) slider_[static_cast<std::size_t>(s)]->setValue(value);
    g_cmd.g_suppressComboClick = saved;
    applyValue(text, value);
}

// The counterpart of valueTextDone. It sets the text with setText, which does not send
// editingFinished, so nothing comes back from there.
void Col_MainForm::sliderChanged(int slider) {
    if (g_cmd.g_suppressComboClick == 0) return;
    const int value = std::max(0, slider_[static_cast<std::size_t>(slider)]->value());
    const int text = TextOfSlider(slider);
    text_[static_cast<std::size_t>(text)]->setText(F0(value));
    applyValue(text, value);
}

// Ambient, specular and emissive are the diffuse colour scaled to a strength, so they must be
// worked out again whenever the diffuse colour changes. The strengths are read from texts 3, 4 and
// 6, not from the record, which makes them whole percentages: an ambient strength of 0.333 shown
// as 33 comes back as 0.33.
void Col_MainForm::rebuildDependents() {
    ColorRecord& c = g_clr.g_currentColor;
    auto strength = [this](int text) { return ClampedText(text_[static_cast<std::size_t>(text)]->text(), 100) / 100.0f; };
    Clr_ScaleToMax(c.diffuse, strength(3), c.ambient);
    Clr_ScaleToMax(c.diffuse, strength(4), c.specular);
    Clr_ScaleToMax(c.diffuse, strength(6), c.emissive);
}

// The single place where a text or slider value enters the record. It expects a value already
// clamped to the row's range, marks the colour as edited and refreshes the sample, but leaves the
// engine alone until preview, update or OK.
void Col_MainForm::applyValue(int text, int value) {
    updateCmd_->setEnabled(true);
    reset_->setEnabled(true);
    g_clr.g_colorEdited = 1;
    ColorRecord& c = g_clr.g_currentColor;
    switch (text) {
    case 0:
    case 1:
    case 2:
        // Text numbers 0 to 2 serve directly as component indices: 51 in text 1 sets diffuse[1] to
        // 0.2. The three dependent colours then follow at their present strengths.
        c.diffuse[text] = value / 255.0f;
        rebuildDependents();
        break;
    // A strength changes its own triple alone, always starting from the diffuse colour, so going
    // down to 0 and up again loses nothing of the hue.
    case 3: Clr_ScaleToMax(c.diffuse, value / 100.0f, c.ambient); break;
    case 4: Clr_ScaleToMax(c.diffuse, value / 100.0f, c.specular); break;
    case 6: Clr_ScaleToMax(c.diffuse, value / 100.0f, c.emissive); break;
    case 5: c.shininess = value / 100.0f; break;
    case 7:
    case 10: c.opacity = value / 100.0f; break;
    case 8: c.reflectance = value / 100.0f; break;
    default: break;
    }
    Clr_SetColorSamples();
    Col_DrawSample();
}

void Col_MainForm::refractClick(int entry) {
    static const char* const presets[] = {"1.0000", "1.0003", "1.3000"};
    // The first three entries bring their own number and lock the box. The last one keeps the
    // number that is there and lets it be edited.
    if (entry >= 0 && entry < 3) text_[9]->setText(QString::fromLatin1(presets[entry]));
    text_[9]->setReadOnly(entry != 3);
    // The record takes its value from the text for presets and free numbers alike; a text that is
    // not a number gives 0.
    g_clr.g_currentColor.refraction = static_cast<float>(Utl_ParseNumber(text_[9]->text()).value_or(0));
}

void Col_MainForm::refClick() {
    const QColor initial(ClampedText(text_[0]->text(), 255), ClampedText(text_[1]->text(), 255),
                         ClampedText(text_[2]->text(), 255));
    QColorDialog dialog(initial, this);
    dialog.setObjectName(QStringLiteral("ColorDlg"));
    if (Plt::RunModal(dialog) != QDialog::Accepted) return;
    // The colour confirmed in the dialog counts; its current colour stands in when no valid one
    // was recorded.
    const QColor chosen = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    const int rgb[3] = {chosen.red(), chosen.green(), chosen.blue()};
    const int16_t saved = g_cmd.g_suppressComboClick;
    // The three sliders are moved silently, so that the dependent colours are worked out once,
    // after all three components are in place, and not from a half-changed colour.
    g_cmd.g_suppressComboClick = 0;
    for (int i = 0; i < 3; ++i) {
        g_clr.g_currentColor.diffuse[i] = rgb[i] / 255.0f;
        text_[static_cast<std::size_t>(i)]->setText(F0(rgb[i]));
        slider_[static_cast<std::size_t>(i)]->setValue(rgb[i]);
    }
    g_cmd.g_suppressComboClick = saved;
    rebuildDependents();
    Clr_SetColorSamples();
    Col_DrawSample();
    reset_->setEnabled(true);
}

// ---- the colour box ------------------------------------------------------------------

void Col_MainForm::selectColorName(int position) {
    colorName_->setCurrentIndex(position);
    colorNameClick();
}

// The colour must already be in g_colorList at the matching position, because colorNameClick
// passes over positions from g_colorCount on.
void Col_MainForm::appendColorName(const QString& name) {
    colorName_->addItem(name);
    selectColorName(colorName_->count() - 1);
}

// Moves the editor to the colour chosen in the box. Until g_colorListPos is set further down, it
// still names the colour being left, so the question, the update and the reset all act on that
// one, although the box already shows the new name.
void Col_MainForm::colorNameClick() {
    // No question after a rename, since colorNameDone has already written the current values along
    // with the name.
    if (g_clr.g_colorEdited == 1 && okFlag_ == 0 && nameChanged_ == 0) {
        if (Plt::ShowMessage(this, U("色の設定"), U("表示中の色は編集されています。更新しますか？"),
                             Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo,
                             Plt::MsgAnswer::No) == Plt::MsgAnswer::Yes)
            update_();
    }
    g_clr.g_colorEdited = 0;
    // Takes an unconfirmed preview of the colour being left back out of the engine. After a "yes"
    // above, update_ has cleared g_colorPreviewed, so the updated values stay.
    Col_Reset();
    const int position = colorName_->currentIndex();
    if (position >= 0 && position < g_clr.g_colorCount) {
        g_clr.g_colorListPos = position;
        ReadEngineColor(EntryIndex(position), &g_clr.g_currentColor, nullptr);
        // From here on reset and cancel lead back to the newly chosen colour, not to the one
        // before.
        g_clr.g_colorBackup = g_clr.g_currentColor;
        showCurrentColor();
        Col_DrawSample();
    }
    nameChanged_ = 0;
}

void Col_MainForm::colorNameDone() {
    if (nameTyped_ == 0) return;
    // Cleared before the message box below can take the focus away, which may send editingFinished
    // again; the second call then returns at once.
    nameTyped_ = 0;
    const int position = g_clr.g_colorListPos;
    if (position < 0 || position >= g_clr.g_colorCount) return;
    const QString text = colorName_->currentText();
    if (text.isEmpty()) {
        Plt::ShowMessage(this, U("色名の変更"), U("色の名称は省略できません。"), Plt::MsgIcon::Warning);
        colorName_->setEditText(EntryName(position));
        return;
    }
    g_clr.g_colorList[static_cast<std::size_t>(position)].name = text;
    // The name travels with g_currentColor as it stands, so values changed but not yet updated
    // reach the engine too.
    SetEngineColor(EntryIndex(position), g_clr.g_currentColor, text);
    colorName_->setItemText(position, text);
    colorName_->setCurrentIndex(position);
    nameChanged_ = 1;
}

// ---- commands ----------------------------------------------------------------------

void Col_MainForm::Col_Reset() {
    g_clr.g_currentColor = g_clr.g_colorBackup;
    // Without a preview the engine still has its old values and needs no write. This also keeps
    // the edit of a colour file, which has no preview button, away from the scene's colours.
    if (g_clr.g_colorPreviewed == 1)
        SetEngineColor(EntryIndex(g_clr.g_colorListPos), g_clr.g_currentColor, EntryName(g_clr.g_colorListPos));
    g_clr.g_colorPreviewed = 0;
    showCurrentColor();
    colorNameText_->setText(openName_);
    saveFileName_->setText(openFileName_);
    saveFilePath_->setText(openFilePath_);
    Col_DrawSample();
    updateCmd_->setEnabled(false);
    reset_->setEnabled(false);
}

// Puts the unconfirmed values into the engine so that the drawing shows them. The flag obliges
// Col_Reset and reject to write the backup back; update_ and okClick clear it to let the values
// stand.
void Col_MainForm::preview() {
    if (g_sel.g_currentParts != -1) reset_->setEnabled(false);
    SetEngineColor(EntryIndex(g_clr.g_colorListPos), g_clr.g_currentColor, EntryName(g_clr.g_colorListPos));
    g_clr.g_colorPreviewed = 1;
    Drw_RedrawAll();
}

void Col_MainForm::update_() {
    // Brings the dependent colours into line with the strengths shown before they are written.
    rebuildDependents();
    const int32_t index = EntryIndex(g_clr.g_colorListPos);
    SetEngineColor(index, g_clr.g_currentColor, EntryName(g_clr.g_colorListPos));
    Drw_RedrawAll();
    g_clr.g_colorEdited = 0;
    // The engine's values are now the wanted ones, so a later reset or cancel must not write the
    // backup over them.
    g_clr.g_colorPreviewed = 0;
    // Guarded because EntryIndex gives -1 when the position has no entry.
    if (index >= 0) Vxi_SetCurrentColor(index);
    updateCmd_->setEnabled(false);
    Cmd_MarkDocModified();
}

void Col_MainForm::newColor() {
    // The update button is enabled by applyValue and disabled by update and reset, so here it
    // stands for values not yet written.
    if (updateCmd_->isEnabled()) {
        if (Plt::ShowMessage(this, U("色の設定"), U("表示中の色は編集されています。更新しますか？"),
                             Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo,
                             Plt::MsgAnswer::No) == Plt::MsgAnswer::Yes)
            update_();
        updateCmd_->setEnabled(false);
        // After a "no" this keeps colorNameClick from putting the same question again when another
        // colour is selected.
        g_clr.g_colorEdited = 0;
    }
    Col_NewForm form(this);
    Plt::RunModal(form);
    updateCmd_->setEnabled(false);
    reset_->setEnabled(false);
    // The last remaining colour cannot be deleted, so the button is off when there is one entry.
    deleteCmd_->setEnabled(g_clr.g_colorCount != 1);
}

// Deletes the colour shown, after a question and provided that nothing uses it. The engine, the
// mirror and the box each lose the entry, so that box positions keep matching list positions.
void Col_MainForm::deleteColor() {
    if (Plt::ShowMessage(this, U("色の削除"), U("この色を削除します。よろしいですか。"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return;
    const int position = g_clr.g_colorListPos;
    const int32_t index = EntryIndex(position);
    if (index < 0) return;
    if (Vxi_GetColorUsedNum(index) > 0) {
        Plt::ShowMessage(this, U("確認"), U("この色は使用中なので削除できません。"), Plt::MsgIcon::Warning);
        return;
    }
    Vxi_DelColor(index);
    g_clr.g_colorList.erase(g_clr.g_colorList.begin() + position);
    // An empty entry at the end makes up for the erased one, so the vector keeps its length and
    // only g_colorCount goes down.
    g_clr.g_colorList.emplace_back();
    --g_clr.g_colorCount;
    // Both flags concern the deleted colour. Left at 1, they would bring up the update question or
    // write a backup when the next colour is selected below.
    g_clr.g_colorEdited = 0;
    g_clr.g_colorPreviewed = 0;
    // The next colour moves into the freed position, so the position stays. Deleting the last of
    // five, at position 4, leaves four and moves it to 3.
    if (g_clr.g_colorListPos > g_clr.g_colorCount - 1) g_clr.g_colorListPos = std::max(0, g_clr.g_colorCount - 1);
    colorName_->removeItem(position);
    // The dropped colour's backup must not be written into the colour
    // that moves into its place.
    if (g_clr.g_colorCount > 0) {
        ReadEngineColor(EntryIndex(g_clr.g_colorListPos), &g_clr.g_colorBackup, nullptr);
        selectColorName(g_clr.g_colorListPos);
    }
    Cmd_MarkDocModified();
    deleteCmd_->setEnabled(g_clr.g_colorCount != 1);
}

// Accepts the edit. The scene's colour itself is not written here: the opener does that once
// RunModal returns and it finds okFlag_ at -1.
void Col_MainForm::okClick() {
    // The name is filled in for colour files and cleared by the other openers. When writing fails
    // the dialog stays open with everything as it was, so the user can try again.
    if (!saveFileName_->text().isEmpty() && !writeColorFile()) return;
    okFlag_ = -1;
    g_clr.g_colorPreviewed = 0;
    // Tells a reject that still arrives that the form is finished, so that it does not restore the
    // backup over accepted values.
    closed_ = true;
    hide();
    g_cmd.g_lastUndoKind = 0;
    Cmd_SetEditState(g_cmd.g_editState);
    // An edit of the scene's colours is undone like a colour given to the
    // selected shape or parts item: that object's backup is taken now, so
    // that the undo never puts back an older one, and the undo then gives
    // the colours back the values the dialog found. The kind is set after
    // the refresh above, so that the refresh of the dialog's closing hands
    // it to the undo command instead of withdrawing it.
    const bool shape = Sel_ShapeSelected() && g_sel.g_currentParts == -1;
    const bool parts = !shape && g_sel.g_currentParts != -1;
    // A colour file or a newly added colour has sceneColours_ false and leaves no undo of this
    // kind; neither does an edit with nothing selected.
    if (sceneColours_ && (shape || parts)) {
        if (shape)
            Vxi_BackupShape(g_sel.g_currentModel, g_sel.g_currentShape);
        else
            Vxi_BackupParts(g_sel.g_currentParts);
        g_cmd.g_lastUndoKind = shape ? 13 : 12;
        Clr_KeepColorUndo(found_);
    }
    Drw_RedrawAllForce();
    done(QDialog::Accepted);
}

// Cancel and closing the window end here. The backup goes back into the engine if a preview is
// standing, while updates already made with the button remain.
void Col_MainForm::reject() {
    if (closed_) {
        QDialog::reject();
        return;
    }
    closed_ = true;
    if (g_clr.g_colorPreviewed == 1)
        SetEngineColor(EntryIndex(g_clr.g_colorListPos), g_clr.g_colorBackup, EntryName(g_clr.g_colorListPos));
    g_clr.g_colorPreviewed = 0;
    hide();
    Drw_RedrawAllForce();
    okFlag_ = 0;
    QDialog::reject();
}

// ---- colour files ------------------------------------------------------------------

QString Col_MainForm::NormaliseColorFileName(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 2) return name.isEmpty() ? name : name + QStringLiteral(".qvc");
    return name.left(dot + 1) + QStringLiteral("qvc");
}

void Col_MainForm::saveFileNameDone() { saveFileName_->setText(NormaliseColorFileName(saveFileName_->text())); }

void Col_MainForm::pathRef() {
    QString folder = saveFilePath_->text();
    int16_t result = 0;
    DirSelectForm::GetSaveDir(folder, 0, result, this);
    // The path is replaced when the folder dialog reports 1; any other result leaves it as it was.
    if (result == 1) saveFilePath_->setText(WithSlash(folder));
}

// Writes the sample picture and the record to a temporary file and puts that in place of the
// target at the very end, so a failure on the way leaves an existing colour file untouched.
// Returns false after a failure, which keeps the dialog open.
bool Col_MainForm::writeColorFile() {
    const QString name = NormaliseColorFileName(saveFileName_->text());
    saveFileName_->setText(name);
    const QString file = QFileInfo(WithSlash(saveFilePath_->text()) + name).absoluteFilePath();
    // Both checks come before anything is created on disk.
    if (!Utl_OutsideInstallation(this, file) || !Utl_TargetFolderUsable(this, file)) return false;
    // The sample picture and the colour behind it are written beside the
    // file, which the whole new one then replaces.
    UtlFileBeside temp(file);
    if (temp.path().isEmpty()) {
        Utl_TargetWriteFailed(this, file, temp.error());
        return false;
    }
    // Drawn afresh so that LastSample holds the present colour.
    vxcol::Vxi_DrawColorSample();
    const QImage sample = vxcol::LastSample().convertToFormat(QImage::Format_RGB888);
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    if (!sample.save(&buffer, "BMP") || !temp.write(picture)) {
        Utl_TargetWriteFailed(this, file, temp.error());
        return false;
    }
    const vxb::EnginePath path(temp.path());
    const vxb::EngineText comment(colorNameText_->text());
    int32_t w = 0, h = 0, bits = 0, length = 0;
    // The picture must already be in the file, because its length is measured here and passed to
    // Vxi_SaveColorFile. If the path cannot be given to the engine, the lengths stay 0 and the
    // save below is not tried.
    if (path.ok()) Vxi_GetBmpSize(path.c_str(), &w, &h, &bits, &length);
    const ColorRecord record = Clr_Normalised(g_clr.g_currentColor);
    int error = 0;
    {
        // The engine's boxes would name the temporary file.
        UtlEngineBoxesHeld held;
        // A name the engine cannot hold does not stop the save; the file is written with an empty
        // one.
        if (!path.ok() || Vxi_SaveColorFile(path.c_str(), length, &record, comment.ok() ? comment.c_str() : "") != 0) {
            error = Vxi_GetLastWriteError();
            // No write error but a held message means that the engine gave its own reason, which
            // is shown instead of the general failure box.
            if (error == 0 && !held.texts().isEmpty()) {
                held.showKept();
                return false;
            }
            Utl_TargetWriteFailed(this, file, error);
            return false;
        }
    }
    if (temp.commit(error)) return true;
    Utl_TargetWriteFailed(this, file, error);
    return false;
}

// Notes the texts Col_Reset puts back, so an opener calls it after filling them in and before
// running the form.
void Col_MainForm::rememberTexts() {
    openName_ = colorNameText_->text();
    openFileName_ = saveFileName_->text();
    openFilePath_ = saveFilePath_->text();
}

void Col_MainForm::showFileRows(bool shown) {
    fileRows_->setVisible(shown);
    adjustSize();
}

// ---- the openings ----------------------------------------------------------------

bool Col_MainForm::OpenUsingPaletteFromMenu(int32_t targetColorIndex) {
    g_clr.g_colorEditTarget = static_cast<int16_t>(targetColorIndex);
    // Set before the form is built, whose check box takes its state from it.
    vxcol::Vxi_SetCheckerMode(1);
    bool ok = false;
    {
        Col_MainForm form;
        form.showFileRows(false);
        form.saveFileName_->clear();
        form.previewCmd_->show();
        const bool whole = targetColorIndex < 0;
        form.updateCmd_->setVisible(whole);
        form.newCmd_->setVisible(whole);
        form.deleteCmd_->setVisible(whole);
        form.colorNameText_->setVisible(!whole);
        form.colorName_->setVisible(whole);
        form.colorName_->setEnabled(whole);
        if (!whole) form.colorNameText_->setText(form.colorName_->currentText());
        form.deleteCmd_->setEnabled(g_clr.g_colorCount != 1);
        form.setWindowTitle(U("色編集"));
        form.showCurrentColor();
        g_clr.g_colorBackup = g_clr.g_currentColor;
        form.rememberTexts();
        Plt::RunModal(form);
        ok = form.okFlag_ == -1;
        if (ok) {
            // In the whole-list case the user may have moved on to other colours, so the one shown
            // at OK is written, not the one the form opened on.
            const int position = g_clr.g_colorListPos;
            if (whole) {
                SetEngineColor(EntryIndex(position), g_clr.g_currentColor, form.colorName_->currentText());
            } else {
                const QString name = form.colorNameText_->text();
                if (position >= 0 && position < g_clr.g_colorCount)
                    g_clr.g_colorList[static_cast<std::size_t>(position)].name = name;
                SetEngineColor(targetColorIndex, g_clr.g_currentColor, name);
            }
        }
        // Compared after the write above and also after a cancel, since colours updated, renamed,
        // added or deleted in the form stay changed either way.
        MarkIfColoursChanged(form.found_);
    }
    // Comes after the block so that the form is destroyed, and its edit state and sample settled,
    // before the redraw.
    Drw_RedrawView(3);
    return ok;
}

// With openType 0 a colour is created first and taken away again on cancel; with any other the
// entry at targetColorListIndex is edited. False means cancelled, no colour created or a position
// outside the list.
bool Col_MainForm::OpenUsingPalette(int16_t openType, int16_t targetColorListIndex) {
    vxcol::Vxi_SetCheckerMode(1);
    // Has to precede Vxi_CreateColor, so that the new colour is not picked up by the loading and
    // then added a second time.
    if (g_clr.g_colorCount == 0) Clr_LoadColorList();
    int32_t created = -1;
    if (openType == 0) {
        created = Vxi_CreateColor();
        if (created < 0) return false;
        g_clr.g_colorEditTarget = static_cast<int16_t>(created);
        SetEngineColor(created, g_clr.g_currentColor, U("新規色"));
    } else {
        if (targetColorListIndex < 0 || targetColorListIndex >= g_clr.g_colorCount) return false;
        g_clr.g_colorListPos = targetColorListIndex;
        g_clr.g_colorEditTarget = static_cast<int16_t>(EntryIndex(targetColorListIndex));
    }
    bool ok = false;
    {
        Col_MainForm form;
        // Must be set before the form runs, as okClick decides by it whether to set up the undo.
        form.sceneColours_ = openType != 0;
        form.previewCmd_->setVisible(openType != 0);
        form.updateCmd_->hide();
        form.newCmd_->hide();
        form.deleteCmd_->hide();
        if (openType == 0) {
            form.Col_Reset();
            // Added after the constructor took found_, so an accepted new colour shows up as a
            // difference and marks the document, while a cancelled one, removed below, does not.
            Clr_AddListEntry(created, U("新規色"));
            g_clr.g_colorListPos = g_clr.g_colorCount - 1;
            form.setWindowTitle(U("色編集 - 新しい色を追加"));
            form.colorNameText_->setText(U("新規色"));
        } else {
            g_clr.g_colorListPos = targetColorListIndex;
            QString name;
            ReadEngineColor(g_clr.g_colorEditTarget, &g_clr.g_currentColor, &name);
            form.setWindowTitle(U("色編集 - 使用中の色を編集"));
            form.colorNameText_->setText(name);
        }
        form.showCurrentColor();
        form.colorName_->hide();
        form.colorName_->setEnabled(false);
        form.showFileRows(false);
        form.saveFileName_->clear();
        // The constructor's backup may be of another colour, so it is taken again from what is now
        // shown.
        g_clr.g_colorBackup = g_clr.g_currentColor;
        form.rememberTexts();
        Plt::RunModal(form);
        ok = form.okFlag_ == -1;
        // The new entry is still the last one, as the new and delete buttons are hidden. With five
        // colours before, it sits at position 5; the count goes from 6 back to 5 and entry 5 is
        // emptied.
        if (openType == 0 && !ok) {
            Vxi_DelColor(created);
            g_clr.g_colorCount = std::max(0, g_clr.g_colorCount - 1);
            g_clr.g_colorList[static_cast<std::size_t>(g_clr.g_colorCount)] = {};
            g_clr.g_colorListPos = 0;
        } else if (ok) {
            const QString name = form.colorNameText_->text();
            const int position = g_clr.g_colorListPos;
            if (position >= 0 && position < g_clr.g_colorCount)
                g_clr.g_colorList[static_cast<std::size_t>(position)].name = name;
            SetEngineColor(g_clr.g_colorEditTarget, g_clr.g_currentColor, name);
        }
        MarkIfColoursChanged(form.found_);
    }
    Drw_RedrawView(3);
    return ok;
}

// With openType 1 an existing colour file is edited, otherwise a new one is prepared from a scene
// colour. The record goes to a file on OK, in okClick, so nothing is written to the engine after
// the run.
bool Col_MainForm::OpenFilePalette(int16_t openType, const QString& colorFilePath, const QString& colorFileName) {
    const QString folder = WithSlash(colorFilePath);
    // A colour file that cannot be read says why; the editor stays closed
    // and the file as it is.
    ClrFileColor read;
    if (openType == 1 && !Clr_ReadColorFile(Mai_Window(), folder + colorFileName, read)) return false;
    vxcol::Vxi_SetCheckerMode(1);
    bool ok = false;
    Col_MainForm form;
    form.sceneColours_ = false;
    form.previewCmd_->hide();
    form.updateCmd_->hide();
    form.newCmd_->hide();
    form.deleteCmd_->hide();
    form.colorName_->hide();
    form.reset_->setEnabled(false);
    if (openType == 1) {
        form.setWindowTitle(U("色編集 - 色ファイルを編集"));
        // Done after the form is built, because its constructor loads a scene colour into
        // g_currentColor.
        g_clr.g_currentColor = Clr_Normalised(read.values);
        form.saveFileName_->setText(colorFileName);
        form.saveFilePath_->setText(folder);
        form.colorNameText_->setText(read.name);
    } else {
        form.setWindowTitle(U("色編集 - パレットに色を追加する"));
        if (!colorFileName.isEmpty()) {
            ReadEngineColor(EntryIndex(g_clr.g_colorListPos), &g_clr.g_currentColor, nullptr);
            if (colorFileName.endsWith(QStringLiteral(".qvc"), Qt::CaseInsensitive)) {
                // Drops the four characters of the extension: "sea.qvc" gives the name "sea" and
                // keeps the file name, while "sea" is used as the name and becomes the file
                // "sea.qvc".
                form.colorNameText_->setText(colorFileName.left(colorFileName.size() - 4));
                form.saveFileName_->setText(colorFileName);
            } else {
                form.colorNameText_->setText(colorFileName);
                form.saveFileName_->setText(colorFileName + QStringLiteral(".qvc"));
            }
        } else {
            // Without a file name the first colour of the list supplies the starting values.
            ReadEngineColor(EntryIndex(0), &g_clr.g_currentColor, nullptr);
            form.colorNameText_->setText(U("新規色"));
            form.saveFileName_->setText(U("新規色") + QStringLiteral(".qvc"));
        }
        form.saveFilePath_->setText(folder);
    }
    form.showFileRows(true);
    form.showCurrentColor();
    g_clr.g_colorBackup = g_clr.g_currentColor;
    form.rememberTexts();
    form.colorName_->setEnabled(false);
    Plt::RunModal(form);
    // OK has written the colour file.
    ok = form.okFlag_ == -1;
    return ok;
}

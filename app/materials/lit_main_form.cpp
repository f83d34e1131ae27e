/*
 * Runs the modeless dialog that edits the lights held in g_lgt, one current light at a time.
 * Choosing a name loads that table entry into the controls, and the handlers write edits back to
 * the entry. Colour, angle and location edits stay in the table until the entry is next applied,
 * while a new kind or switch goes to the engine at once if the window is visible. The two dials
 * and their text boxes show the same angles, and the texts are what gets read back.
 * g_lightSavedView holds the view to return to after looking from a light. OK and Cancel both put
 * that view back and close the panel.
 */
#include "materials/lit_main_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/drw_redraw.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "materials/lgt_light_table.h"
#include "materials/lit_new_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/window_stacking.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

constexpr double kPi = 3.14159265358979;
// At 96 dpi a pixel is 15 twips, so 705 / 15 = 47. dialMove takes the centre from this constant as
// well, at 23.5.
constexpr int kDialSize = 47;  // 705 twips

// An empty box or one that holds no number counts as 0, so callers need no error path of their
// own.
double ParsedOrZero(const QString& text) { return Utl_ParseNumber(text).value_or(0.0); }

// Hands a saved view back to the engine. The converted name is a local that lives until the call
// returns, and a name that fails to convert is sent as an empty string instead of stopping the
// view change.
void PutView(const LightSavedView& v) {
    vxb::EngineText name(v.name);
    Vxi_SetView(0, 0, v.eye, v.direction, v.fieldOfView, v.roll, v.distance, name.ok() ? name.c_str() : "");
}

}  // namespace

// A dial of the elevation (kind 1) or the direction (kind 2): a red line
// from the centre toward where the light comes from.
class Lit_Dial : public QWidget {
public:
    Lit_Dial(int kind, Lit_MainForm* form) : QWidget(form), kind_(kind), form_(form) {
        // The form works out mouse angles from kDialSize and not from the widget, so the size has
        // to stay fixed and square or the needle would no longer follow the pointer.
        setFixedSize(kDialSize, kDialSize);
        setAutoFillBackground(true);
    }
    void draw(float angle) {
        angle_ = angle;
        drawn_ = true;
        update();
    }
    // Leaves the angle as it was and only stops the painting, which is how a light without a
    // direction shows blank dials. The next draw() brings the needle back.
    void clear() {
        drawn_ = false;
        update();
    }
    bool drawn() const { return drawn_; }
    float angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!drawn_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double cx = height() / 2.0, cy = width() / 2.0;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawLine(QPointF(cx, 0), QPointF(cx, 2 * cy));
        // The radius is 0.8 of the half size: 0.8 * 23.5 = 18.8 pixels, in a square of 37.6
        // centred on the widget. The red needle is longer and runs to the full 23.5.
        const QRectF circle(cx - 0.8 * cx, cy - 0.8 * cx, 1.6 * cx, 1.6 * cx);
        if (kind_ == 1) {
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. Starting at -90 and spanning 180 gives the right half, the same -90 to 90
            // that dialMove allows for an elevation.
            p.drawArc(circle, -90 * 16, 180 * 16);
            p.drawLine(QPointF(cx, cy), QPointF(2 * cx, cy));
        } else {
            p.drawEllipse(circle);
            p.drawLine(QPointF(0, cy), QPointF(2 * cx, cy));
        }
        const double a = angle_ * kPi / 180.0;
        p.setPen(QColor(255, 0, 0));
        // Screen y grows downwards, so the sine is subtracted. An angle of 0 points right, and 90
        // ends at (23.5, 0), the middle of the top edge.
        p.drawLine(QPointF(cx, cy), QPointF(cx + cx * std::cos(a), cy - cy * std::sin(a)));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (isEnabled()) form_->dialPress(kind_, static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
    }
    // Qt keeps sending moves to the widget that was pressed even when the pointer leaves it, so a
    // drag may go on outside the dial. The form ignores moves that do not belong to a drag.
    void mouseMoveEvent(QMouseEvent* e) override {
        form_->dialMove(kind_, static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { form_->dialRelease(kind_); }

private:
    int kind_;
    Lit_MainForm* form_;
    float angle_ = 0;
    bool drawn_ = false;
};

// Builds the controls first, because the lines after build() use them. The perspective view is
// then stored so that there is something to go back to before the first light view is shown; a
// result of 0 from Vxi_GetView means success, and the name is taken over in that case alone.
Lit_MainForm::Lit_MainForm(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Lit_MainForm"));
    Plt::KeepInFront(this, true);
    setWindowTitle(U("光源設定"));
    setModal(false);
    build();
    applySwitch_ = 1;
    {
        const QSignalBlocker block(lightType_);
        lightType_->setCurrentIndex(0);
    }
    viewCheck_->setChecked(false);
    LightSavedView& v = g_lgt.g_lightSavedView;
    vxb::EngineString name;
    if (Vxi_GetView(0, 0, v.eye, v.direction, &v.fieldOfView, &v.roll, &v.distance, name.out()) == 0)
        v.name = name.text();
}

Lit_MainForm::~Lit_MainForm() {
    // The global pointer is cleared only if it still names this form, so destroying an old form
    // cannot drop the pointer to a newer one.
    if (g_lgt.editor == this) g_lgt.editor = nullptr;
}

// Creates the controls and wires them up. Several handlers use restore_ and viewCheck_, which are
// created near the end, so no line here may set a value that fires a connected signal before then.
void Lit_MainForm::build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lightName_ = new QComboBox(this);
    lightName_->setObjectName(QStringLiteral("LightName"));
    lightName_->setEditable(true);
    lightName_->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(lightName_, 1);
    lightType_ = new QComboBox(this);
    lightType_->setObjectName(QStringLiteral("LightType"));
    lightType_->addItems({U("平行光源"), U("点光源"), U("ｽﾎﾟｯﾄﾗｲﾄ")});
    top->addWidget(lightType_);
    for (int i = 0; i < 2; ++i) {
        switch_[i] = new QRadioButton(i == 0 ? U("ＯＮ") : U("ＯＦＦ"), this);
        switch_[i]->setObjectName(QStringLiteral("Switch_%1").arg(i));
        top->addWidget(switch_[i]);
        connect(switch_[i], &QRadioButton::clicked, this, [this] { switchChanged(); });
    }
    layout->addLayout(top);
    // activated, like clicked on the buttons, is sent for user actions and not when code sets the
    // index. Code that changes the selection therefore has to call the handler itself, as
    // selectName and fillFrom do.
    connect(lightName_, qOverload<int>(&QComboBox::activated), this, [this] { nameChosen(); });
    // textEdited reports typing but not setText, so the flag tells a real rename from a text that
    // code put there.
    connect(lightName_->lineEdit(), &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
    connect(lightName_->lineEdit(), &QLineEdit::editingFinished, this, [this] { nameDone(); });
    connect(lightType_, qOverload<int>(&QComboBox::activated), this, [this] { kindChanged(); });

    auto* colour = new QGroupBox(U("光の色"), this);
    auto* grid = new QGridLayout(colour);
    const char* captions[] = {"赤", "緑", "青", "環境光"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(U(captions[i]), colour), i, 0);
        auto* s = new QSlider(Qt::Horizontal, colour);
        s->setObjectName(QStringLiteral("RGBScroll_%1").arg(i));
        // Rows 0 to 2 are red, green and blue in 0..255, and row 3 is the ambient intensity in
        // percent. The same index i picks the slider, the box and the record field in
        // sliderChanged and rgbDone.
        s->setRange(0, i == 3 ? 100 : 255);
        rgbScroll_[static_cast<std::size_t>(i)] = s;
        grid->addWidget(s, i, 1);
        auto* t = new QLineEdit(colour);
        t->setObjectName(QStringLiteral("RGBValue_%1").arg(i));
        t->setMaximumWidth(50);
        rgbValue_[static_cast<std::size_t>(i)] = t;
        grid->addWidget(t, i, 2);
        if (i == 3) grid->addWidget(new QLabel(QStringLiteral("%"), colour), i, 3);
        // valueChanged fires for changes made by code too, unlike the signals above. Code that
        // sets a slider and must not run sliderChanged has to block it with a QSignalBlocker.
        connect(s, &QSlider::valueChanged, this, [this, i] { sliderChanged(i); });
        connect(t, &QLineEdit::editingFinished, this, [this, i] { rgbDone(i); });
    }
    refCmd_ = new QPushButton(U("ﾊﾟﾚｯﾄ"), colour);
    refCmd_->setObjectName(QStringLiteral("RefCmd"));
    grid->addWidget(refCmd_, 0, 3);
    connect(refCmd_, &QPushButton::clicked, this, [this] { refClick(); });
    layout->addWidget(colour);

    auto* angles = new QGridLayout;
    elevationLabel_ = new QLabel(U("仰角"), this);
    elevationValue_ = new QLineEdit(this);
    elevationValue_->setObjectName(QStringLiteral("ElevationValue"));
    elevationPicture_ = new Lit_Dial(1, this);
    elevationPicture_->setObjectName(QStringLiteral("ElevationPicture"));
    directionLabel_ = new QLabel(U("方向"), this);
    directionValue_ = new QLineEdit(this);
    directionValue_->setObjectName(QStringLiteral("DirectionValue"));
    directionPicture_ = new Lit_Dial(2, this);
    directionPicture_->setObjectName(QStringLiteral("DirectionPicture"));
    angleLabel_ = new QLabel(U("角度"), this);
    angleValue_ = new QLineEdit(this);
    angleValue_->setObjectName(QStringLiteral("AngleValue"));
    angles->addWidget(elevationLabel_, 0, 0);
    angles->addWidget(elevationValue_, 0, 1);
    angles->addWidget(elevationPicture_, 0, 2);
    angles->addWidget(directionLabel_, 1, 0);
    angles->addWidget(directionValue_, 1, 1);
    angles->addWidget(directionPicture_, 1, 2);
    angles->addWidget(angleLabel_, 2, 0);
    angles->addWidget(angleValue_, 2, 1);
    layout->addLayout(angles);
    connect(elevationValue_, &QLineEdit::editingFinished, this, [this] { elevationDone(); });
    connect(directionValue_, &QLineEdit::editingFinished, this, [this] { directionDone(); });
    connect(angleValue_, &QLineEdit::editingFinished, this, [this] { angleDone(); });

    auto* place = new QGroupBox(U("位置"), this);
    auto* placeRow = new QHBoxLayout(place);
    const char* axes[] = {"Ｘ", "Ｙ", "Ｚ"};
    for (int i = 0; i < 3; ++i) {
        xyzLabel_[static_cast<std::size_t>(i)] = new QLabel(U(axes[i]), place);
        placeRow->addWidget(xyzLabel_[static_cast<std::size_t>(i)]);
        auto* t = new QLineEdit(place);
        t->setObjectName(QStringLiteral("XYZValue_%1").arg(i));
        xyzValue_[static_cast<std::size_t>(i)] = t;
        placeRow->addWidget(t);
        connect(t, &QLineEdit::editingFinished, this, [this, i] { locationDone(i); });
    }
    layout->addWidget(place);

    viewCheck_ = new QCheckBox(U("光源位置から見る"), this);
    viewCheck_->setObjectName(QStringLiteral("ViewCheck"));
    layout->addWidget(viewCheck_);
    connect(viewCheck_, &QCheckBox::clicked, this, [this] { previewClick(); });

    auto* buttons = new QGridLayout;
    auto button = [this](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(U(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // A QDialog may pick an auto-default button and press it on Return. With this off, Return
        // in a text box cannot set off OK, Delete or another of these six.
        b->setAutoDefault(false);
    };
    button(ok_, "OKCmd", "ＯＫ");
    button(cancel_, "CancelCmd", "ｷｬﾝｾﾙ");
    button(preview_, "PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ");
    button(restore_, "RestoreCmd", "元に戻す");
    button(new_, "NewCmd", "新規");
    button(delete_, "DeleteCmd", "削除");
    buttons->addWidget(ok_, 0, 0);
    buttons->addWidget(cancel_, 0, 1);
    buttons->addWidget(preview_, 0, 2);
    buttons->addWidget(restore_, 1, 0);
    buttons->addWidget(new_, 1, 1);
    buttons->addWidget(delete_, 1, 2);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelClick(); });
    connect(preview_, &QPushButton::clicked, this, [this] { previewClick(); });
    connect(restore_, &QPushButton::clicked, this, [this] { restoreClick(); });
    connect(new_, &QPushButton::clicked, this, [this] { newClick(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteClick(); });
}

// Returns the entry being edited, or null if the position lies outside the lights in use or
// outside the table. The pointer goes straight into the vector, so fetch it again after anything
// that may add, erase or reload entries.
LightTableEntry* Lit_MainForm::current() {
    const int32_t i = g_lgt.g_currentLight;
    if (i < 0 || i >= g_lgt.g_lightCount || i >= static_cast<int32_t>(g_lgt.g_lightTable.size())) return nullptr;
    return &g_lgt.g_lightTable[static_cast<std::size_t>(i)];
}

// ---- what the light table uses -----------------------------------------------------

void Lit_MainForm::setLevelControls(bool topLevel) {
    for (QWidget* w : std::initializer_list<QWidget*>{delete_, new_, restore_, lightType_}) w->setEnabled(topLevel);
}

// Writes delete_ and lightType_, which setLevelControls writes too, so the later of the two calls
// decides their state.
void Lit_MainForm::setFirstLightLocks(bool notFirst) {
    delete_->setEnabled(notFirst);
    lightType_->setEnabled(notFirst);
}

void Lit_MainForm::setRestoreEnabled(bool on) { restore_->setEnabled(on); }

void Lit_MainForm::clearNames() {
    const QSignalBlocker block(lightName_);
    lightName_->clear();
}

void Lit_MainForm::addName(const QString& name) {
    const QSignalBlocker block(lightName_);
    lightName_->addItem(name);
}

// Selects by code, which sends no activated signal, and so calls nameChosen directly. A position
// of -1 leaves nothing selected and nameChosen returns at once.
void Lit_MainForm::selectName(int position) {
    {
        const QSignalBlocker block(lightName_);
        lightName_->setCurrentIndex(position);
    }
    nameChosen();
}

// Loads an entry into the controls. kindChanged and switchChanged run as part of this and write to
// the current entry, so g_currentLight must already point at the light being shown.
void Lit_MainForm::fillFrom(const LightTableEntry& entry) {
    const LightValues& r = entry.record;
    {
        // Sliders hold whole numbers. Unblocked, a colour of 0.5 (127.5 of 255) would come back
        // through sliderChanged as 127/255 or 128/255, and merely showing a light would alter it.
        std::array<QSignalBlocker, 4> blocks{QSignalBlocker(rgbScroll_[0]), QSignalBlocker(rgbScroll_[1]),
                                             QSignalBlocker(rgbScroll_[2]), QSignalBlocker(rgbScroll_[3])};
        for (int i = 0; i < 4; ++i) {
            const double v = i < 3 ? r.colour[i] * 255.0 : r.ambientIntensity * 100.0;
            QLineEdit* t = rgbValue_[static_cast<std::size_t>(i)];
            t->setText(Utl_FormatNumber(v, QStringLiteral("0")));
            rgbScroll_[static_cast<std::size_t>(i)]->setValue(static_cast<int>(ParsedOrZero(t->text())));
        }
    }
    {
        const QSignalBlocker block(lightType_);
        // A kind outside 0..2 is shown as the nearest valid one, and kindChanged below then stores
        // that value in the current entry.
        lightType_->setCurrentIndex(std::clamp<int>(r.kind, 0, 2));
    }
    // Runs before the angle boxes are filled, so any dials it draws still show the previous
    // light's texts. nameChosen and restoreClick redraw them from the new texts afterwards.
    kindChanged();
    switch_[entry.switch_ == 1 ? 0 : 1]->setChecked(true);
    switchChanged();
    for (int i = 0; i < 3; ++i)
        xyzValue_[static_cast<std::size_t>(i)]->setText(Utl_FormatNumber(r.location[i], g_mai.g_numberFormat));
    angleValue_->setText(Utl_FormatNumber(r.cutOff, QStringLiteral("###0.00")));
    directionValue_->setText(Utl_FormatNumber(r.azimuth, QStringLiteral("####0.00")));
    elevationValue_->setText(Utl_FormatNumber(r.elevation, QStringLiteral("####0.00")));
    // The record's own angles become the last accepted values, which elevationDone and
    // directionDone hand to the text check.
    lastElevation_ = r.elevation;
    lastDirection_ = r.azimuth;
}

void Lit_MainForm::unload() {
    // Set before the window goes away, so that reject and closeEvent do not treat the closing as a
    // Cancel and activation changes no longer save the view.
    closing_ = true;
    viewCheck_->setChecked(false);
    PutView(g_lgt.g_lightSavedView);
}

// ---- views and dials --------------------------------------------------------------

void Lit_MainForm::Lit_Redraw() {
    redrawDialsFromTexts();
    // While the scene is seen from the light, the engine's view is the light's own. Saving it here
    // would overwrite the view the user is meant to return to.
    if (viewCheck_->isChecked()) return;
    LightSavedView& v = g_lgt.g_lightSavedView;
    vxb::EngineString name;
    if (Vxi_GetView(0, 0, v.eye, v.direction, &v.fieldOfView, &v.roll, &v.distance, name.out()) == 0)
        v.name = name.text();
}

// Shows the scene from the current light or, failing that, from the saved view. Kind 1, the point
// light, has no direction to look along and always gets the saved view, as does a light whose view
// the engine cannot give. The light's view is read from the engine, so apply the entry before
// calling this.
void Lit_MainForm::Lit_SetView() {
    const LightTableEntry* entry = current();
    const LightSavedView& saved = g_lgt.g_lightSavedView;
    if (entry && viewCheck_->isChecked() && entry->record.kind != 1) {
        float eye[3], direction[3], fieldOfView = 60, roll = 0, distance = 0;
        if (Vxi_GetLightView(entry->index, eye, direction, &fieldOfView, &roll, &distance) == 0) {
            vxb::EngineText name(saved.name);
            // Eye, direction, roll and distance come from the light, but the field of view is the
            // saved one, so the local fieldOfView is read and not used.
            Vxi_SetView(0, 0, eye, direction, saved.fieldOfView, roll, distance, name.ok() ? name.c_str() : "");
            Vxi_ViewWholePerspective(1, 0, 1);
            return;
        }
    }
    PutView(saved);
}

// Sets needle and text together so that the two cannot drift apart. Setting the text by code does
// not send editingFinished, so no handler runs in return.
void Lit_MainForm::Lit_DrawDial(int kind, float angle) {
    if (kind == 1) {
        elevationPicture_->draw(angle);
        elevationValue_->setText(Utl_FormatNumber(angle, QStringLiteral("#####0.00")));
    } else {
        directionPicture_->draw(angle);
        directionValue_->setText(Utl_FormatNumber(angle, QStringLiteral("#####0.00")));
    }
}

void Lit_MainForm::redrawDialsFromTexts() {
    // The dials are disabled for a point light, and drawing them would bring back the needles that
    // kindChanged has just cleared.
    if (!elevationPicture_->isEnabled()) return;
    Lit_DrawDial(1, static_cast<float>(ParsedOrZero(elevationValue_->text())));
    Lit_DrawDial(2, static_cast<float>(ParsedOrZero(directionValue_->text())));
}

void Lit_MainForm::Lit_EnableDials(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{elevationLabel_, elevationValue_, elevationPicture_,
                                                      directionLabel_, directionValue_, directionPicture_})
        w->setEnabled(on);
}

void Lit_MainForm::Lit_EnableSpotAngle(bool on) {
    angleLabel_->setEnabled(on);
    angleValue_->setEnabled(on);
}

void Lit_MainForm::Lit_EnableLocation(bool on) {
    for (int i = 0; i < 3; ++i) {
        xyzLabel_[static_cast<std::size_t>(i)]->setEnabled(on);
        xyzValue_[static_cast<std::size_t>(i)]->setEnabled(on);
    }
}

void Lit_MainForm::dialPress(int kind, float x, float y) {
    dialDragging_ = true;
    dialMove(kind, x, y);
}

// Turns a pointer position into degrees from the direction seen from the centre; the distance does
// not matter. Only the dial and its text follow the drag, and the record is written in
// dialRelease.
void Lit_MainForm::dialMove(int kind, float x, float y) {
    if (!dialDragging_) return;
    const float c = kDialSize / 2.0f;
    const double r = std::hypot(x - c, y - c);
    if (r == 0) return;  // no angle at the centre
    // The sine of the angle, with y turned to point up. The clamp catches rounding just beyond 1,
    // for which asin would return NaN.
    const double s = std::clamp((c - y) / r, -1.0, 1.0);
    if (kind == 1) {
        // With the centre at 23.5, a point at (33.5, 13.5) gives asin(0.707) = 45 degrees. Left of
        // the centre the elevation snaps to 90 in the upper half, middle line included, and to -90
        // below it.
        const float e = x >= c ? static_cast<float>(std::asin(s) * 180.0 / kPi) : (y <= c ? 90.0f : -90.0f);
        Lit_DrawDial(1, e);
        lastElevation_ = e;
    } else {
        double a = std::asin(s) * 180.0 / kPi;
        // asin covers the right half only, so the left half is mirrored. At (13.5, 13.5) it gives
        // 45, which becomes 135. At (13.5, 33.5) it gives -45, then 225, then -135, which keeps
        // the result above -180 and at most 180.
        if (x < c) {
            a = 180 - a;
            if (y > c) a -= 360;
        }
        Lit_DrawDial(2, static_cast<float>(a));
        lastDirection_ = static_cast<float>(a);
    }
}

// Ends the drag and stores the angle from the text box, so the record holds the two decimals the
// user sees and not the raw mouse angle. The engine is not called here.
void Lit_MainForm::dialRelease(int kind) {
    if (!dialDragging_) return;
    dialDragging_ = false;
    if (LightTableEntry* e = current()) {
        if (kind == 1)
            e->record.elevation = static_cast<float>(ParsedOrZero(elevationValue_->text()));
        else
            e->record.azimuth = static_cast<float>(ParsedOrZero(directionValue_->text()));
    }
    restore_->setEnabled(true);
}

// ---- handlers ------------------------------------------------------------------------

void Lit_MainForm::nameChosen() {
    const int position = lightName_->currentIndex();
    if (position < 0) return;
    // Holds back kindChanged and switchChanged, which would otherwise apply the light and redraw
    // the scene halfway through filling the controls. The light is applied once below instead.
    applySwitch_ = 0;
    g_lgt.g_currentLight = position;
    Lgt_ShowLight(position);
    redrawDialsFromTexts();
    if (isVisible()) {
        if (const LightTableEntry* e = current()) Lgt_ApplyEntry(*e);
        Lit_SetView();
        Drw_RedrawAll();
    }
    applySwitch_ = 1;
    // Comes last because kindChanged and switchChanged enable Restore whenever they run, although
    // a freshly chosen light has no edits yet.
    restore_->setEnabled(false);
}

void Lit_MainForm::nameDone() {
    if (!nameTyped_) return;
    // Cleared before the warning opens: the message box takes the focus, which can send
    // editingFinished again, and the second call then returns at the top.
    nameTyped_ = false;
    LightTableEntry* e = current();
    if (!e) return;
    const QString text = lightName_->currentText();
    if (text.isEmpty()) {
        Plt::ShowMessage(this, U("光源名の変更"), U("光源の名称は省略できません。"), Plt::MsgIcon::Warning);
        lightName_->setEditText(e->name);
        return;
    }
    if (text == e->name) return;
    e->name = text;
    const QSignalBlocker block(lightName_);
    lightName_->setItemText(g_lgt.g_currentLight, text);
    lightName_->setCurrentIndex(g_lgt.g_currentLight);
}

// Stores the kind and enables what it needs. Kind 0 (parallel) has the dials only, kind 1 (point)
// the location only, and kind 2 (spot) the dials, the cone angle and the location. The engine is
// updated only for a visible window outside nameChosen, with the entry sent before the view is
// read.
void Lit_MainForm::kindChanged() {
    LightTableEntry* e = current();
    const int kind = lightType_->currentIndex();
    if (e) e->record.kind = kind;
    if (kind == 1) {
        Lit_EnableDials(false);
        elevationPicture_->clear();
        directionPicture_->clear();
        Lit_EnableSpotAngle(false);
        Lit_EnableLocation(true);
        viewCheck_->setEnabled(false);
    } else {
        Lit_EnableDials(true);
        redrawDialsFromTexts();
        Lit_EnableSpotAngle(kind == 2);
        Lit_EnableLocation(kind == 2);
        viewCheck_->setEnabled(true);
    }
    if (isVisible() && applySwitch_ == 1 && e) {
        Lgt_ApplyEntry(*e);
        Lit_SetView();
        Drw_RedrawAll();
    }
    restore_->setEnabled(true);
}

void Lit_MainForm::switchChanged() {
    LightTableEntry* e = current();
    if (!e) return;
    // Button 0 is ON and button 1 is OFF, so the state of the first one is enough.
    e->switch_ = switch_[0]->isChecked() ? 1 : 0;
    if (isVisible() && applySwitch_ == 1) {
        Lgt_ApplySwitch(*e);
        Lit_SetView();
        Drw_RedrawAll();
    }
    restore_->setEnabled(true);
}

void Lit_MainForm::elevationDone() {
    float v = Utl_CheckRealText(elevationValue_, lastElevation_, -1e10f, 1e10f, QStringLiteral("####0.00"));
    // The text check accepts a very wide range, and the real limit is applied here without a
    // message: 120 becomes 90.
    v = std::clamp(v, -90.0f, 90.0f);
    lastElevation_ = v;
    Lit_DrawDial(1, v);
    if (LightTableEntry* e = current()) e->record.elevation = static_cast<float>(ParsedOrZero(elevationValue_->text()));
    restore_->setEnabled(true);
}

void Lit_MainForm::directionDone() {
    float v = Utl_CheckRealText(directionValue_, lastDirection_, -1e10f, 1e10f, QStringLiteral("####0.00"));
    // Whole turns are taken off first, so large values do not loop long.
    v = std::fmod(v, 360.0f);
    while (v > 360) v -= 360;
    while (v < 0) v += 360;
    // Folds the upper half turn into negative angles, giving the same range as the dial: 270
    // becomes -90, 540 is first cut to 180 and stays there, and -180 ends as 180.
    if (v > 180) v -= 360;
    lastDirection_ = v;
    Lit_DrawDial(2, v);
    if (LightTableEntry* e = current()) e->record.azimuth = v;
    restore_->setEnabled(true);
}

void Lit_MainForm::angleDone() {
    // Out-of-range input is limited silently: 120 becomes 90, and text that is no number becomes
    // 0.
    const float v = std::clamp(static_cast<float>(ParsedOrZero(angleValue_->text())), 0.0f, 90.0f);
    angleValue_->setText(Utl_FormatNumber(v, QStringLiteral("###0.00")));
    if (LightTableEntry* e = current()) e->record.cutOff = v;
    restore_->setEnabled(true);
}

void Lit_MainForm::locationDone(int i) {
    LightTableEntry* e = current();
    if (!e) return;
    QLineEdit* box = xyzValue_[static_cast<std::size_t>(i)];
    // The stored coordinate is passed in as the previous value, so the record has to be read
    // before the result is assigned to it.
    e->record.location[i] = Utl_CheckRealText(box, e->record.location[i], -1e10f, 1e10f, g_mai.g_numberFormat);
    restore_->setEnabled(true);
}

void Lit_MainForm::rgbDone(int i) {
    const int limit = i == 3 ? 100 : 255;
    QLineEdit* box = rgbValue_[static_cast<std::size_t>(i)];
    int v = 0;
    // Text that is not a number skips the integer check and leaves v at 0.
    if (Utl_ParseNumber(box->text())) v = Utl_CheckIntText(box, 0, 0, limit);
    box->setText(QString::number(v));
    {
        // The record is written below, so sliderChanged need not run a second time for the same
        // value.
        const QSignalBlocker block(rgbScroll_[static_cast<std::size_t>(i)]);
        rgbScroll_[static_cast<std::size_t>(i)]->setValue(v);
    }
    if (LightTableEntry* e = current()) {
        if (i < 3)
            e->record.colour[i] = v / 255.0f;
        else
            e->record.ambientIntensity = v / 100.0f;
    }
    restore_->setEnabled(true);
}

void Lit_MainForm::sliderChanged(int i) {
    const int v = rgbScroll_[static_cast<std::size_t>(i)]->value();
    rgbValue_[static_cast<std::size_t>(i)]->setText(QString::number(v));
    // The record holds fractions of 1: a red of 51 is stored as 51 / 255 = 0.2, and an ambient
    // value of 50 as 0.5.
    if (LightTableEntry* e = current()) {
        if (i < 3)
            e->record.colour[i] = v / 255.0f;
        else
            e->record.ambientIntensity = v / 100.0f;
    }
    restore_->setEnabled(true);
}

void Lit_MainForm::refClick() {
    const QColor initial(static_cast<int>(ParsedOrZero(rgbValue_[0]->text())),
                         static_cast<int>(ParsedOrZero(rgbValue_[1]->text())),
                         static_cast<int>(ParsedOrZero(rgbValue_[2]->text())));
    QColorDialog dialog(initial, this);
    dialog.setObjectName(QStringLiteral("MainCommonDialog"));
    if (Plt::RunModal(dialog) != QDialog::Accepted) return;
    // The dialog may be accepted without a valid selected colour, in which case the colour it
    // currently shows is used.
    const QColor c = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    const int rgb[3] = {c.red(), c.green(), c.blue()};
    // Fetched after the dialog has closed, because events run while it is open and a pointer taken
    // earlier might no longer be valid.
    LightTableEntry* e = current();
    for (int i = 0; i < 3; ++i) {
        rgbValue_[static_cast<std::size_t>(i)]->setText(QString::number(rgb[i]));
        const QSignalBlocker block(rgbScroll_[static_cast<std::size_t>(i)]);
        rgbScroll_[static_cast<std::size_t>(i)]->setValue(rgb[i]);
        if (e) e->record.colour[i] = rgb[i] / 255.0f;
    }
    restore_->setEnabled(true);
}

// Serves both the Preview button and the view check box. Setting g_lightsApplied tells Cancel and
// Restore to take the lights from the backup. The entries go to the engine before Lit_SetView,
// which reads the light's view from there.
void Lit_MainForm::previewClick() {
    g_lgt.g_lightsApplied = 1;
    for (int32_t i = 0; i < g_lgt.g_lightCount; ++i) Lgt_ApplyEntry(g_lgt.g_lightTable[static_cast<std::size_t>(i)]);
    Lit_SetView();
    Drw_RedrawAll();
}

void Lit_MainForm::newClick() {
    Lit_NewForm form(this);
    // A light made here is in the scene at once.
    const int32_t before = g_lgt.g_lightCount;
    Plt::RunModal(form);
    restore_->setEnabled(false);
    // Closing the form without making a light leaves the count unchanged, and then the document is
    // not marked as modified.
    if (g_lgt.g_lightCount != before) Cmd_MarkDocModified();
}

// Deletes the current light from the engine and from both tables, at once and not on OK. The light
// at position 0 cannot be deleted.
void Lit_MainForm::deleteClick() {
    LightTableEntry* e = current();
    if (!e || g_lgt.g_currentLight == 0) return;
    if (Plt::ShowMessage(this, U("光源の削除"), U("この光源を削除します。よろしいですか。"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return;
    // Copied out now because the erase below shifts the entries, after which e no longer points at
    // the deleted light.
    const int32_t index = e->index;
    Vxi_DelLight(index);
    if (g_mai.g_levWindowOpen && g_lgtHooks.removeLightNode) g_lgtHooks.removeLightNode(index);
    const int32_t position = g_lgt.g_currentLight;
    {
        const QSignalBlocker block(lightName_);
        lightName_->removeItem(position);
    }
    // Both tables lose the same position, so entry i of the backup still belongs to entry i of the
    // table when okClick compares them. The blank entry at the end keeps the size unchanged.
    for (auto* table : {&g_lgt.g_lightTable, &g_lgt.g_lightBackup}) {
        table->erase(table->begin() + position);
        table->emplace_back();
    }
    --g_lgt.g_lightCount;
    // With three lights and the last (position 2) deleted, the count drops to 2 and the selection
    // to 1. Deleting from the middle keeps the position, which now holds the next light.
    if (g_lgt.g_currentLight > g_lgt.g_lightCount - 1) g_lgt.g_currentLight = g_lgt.g_lightCount - 1;
    selectName(g_lgt.g_currentLight);
    Cmd_MarkDocModified();
    Drw_RedrawView(3);
}

// Undoes the edits of the current light alone. After a preview the values come from the backup and
// are sent to the engine again; otherwise they are read from the engine into the table.
void Lit_MainForm::restoreClick() {
    LightTableEntry* e = current();
    if (!e) return;
    if (g_lgt.g_lightsApplied == 1) {
        *e = g_lgt.g_lightBackup[static_cast<std::size_t>(g_lgt.g_currentLight)];
        Lgt_ApplyEntry(*e);
        Lgt_ApplySwitch(*e);
        Lgt_ShowLight(g_lgt.g_currentLight);
        redrawDialsFromTexts();
    } else {
        vxb::EngineString name;
        LightValues v{};
        // If the engine cannot give the light, the record and name stay as edited, while the
        // switch is still read.
        if (Vxi_GetLight(e->index, &v, name.out()) == 0) {
            e->record = v;
            e->name = name.text();
        }
        e->switch_ = Vxi_GetLightSwitch(e->index) == 1 ? 1 : 0;
        Lgt_ShowLight(g_lgt.g_currentLight);
    }
    Drw_RedrawAll();
    restore_->setEnabled(false);
}

void Lit_MainForm::okClick() {
    // The lights as they leave against the backup of the opening (Restore
    // and Cancel go back to it).
    bool changed = false;
    for (int32_t i = 0; i < g_lgt.g_lightCount; ++i) {
        const LightTableEntry& now = g_lgt.g_lightTable[static_cast<std::size_t>(i)];
        const LightTableEntry& was = g_lgt.g_lightBackup[static_cast<std::size_t>(i)];
        // Names and switches are compared one by one and the values byte for byte, without
        // tolerance. This has to happen before Lgt_SaveBackup replaces what it compares against.
        if (now.index != was.index || now.switch_ != was.switch_ || now.name != was.name ||
            std::memcmp(&now.record, &was.record, sizeof now.record) != 0)
            changed = true;
    }
    bool refused = false;
    for (int32_t i = 0; i < g_lgt.g_lightCount; ++i) {
        const LightTableEntry& e = g_lgt.g_lightTable[static_cast<std::size_t>(i)];
        Lgt_ApplyEntry(e);
        // An entry that is off returns 1, so 0 means the engine would not turn on a light that
        // should be on. The loop carries on, and one message covers however many were refused.
        if (Lgt_ApplySwitch(e) == 0) refused = true;
    }
    Lgt_SaveBackup();
    g_lgt.g_lightsApplied = 0;
    viewCheck_->setChecked(false);
    PutView(g_lgt.g_lightSavedView);
    if (refused)
        Plt::ShowMessage(this, U("メッセージ"),
                         U("一度にオンにできる最大光源数を超えました。") + QStringLiteral("\n") +
                             U("超えた分の光源はオフに設定されました。"),
                         Plt::MsgIcon::Warning);
    // The warning above uses this form as its parent and so comes before the closing. After this
    // call only a local variable and free functions are used, so the form need not exist any
    // longer.
    Lgt_CloseLightPanel();
    Drw_RedrawAllForce();
    if (changed) Cmd_MarkDocModified();
}

void Lit_MainForm::cancelClick() {
    // The backup is sent back, values and switches alike, only if a preview was made. The flag is
    // then cleared so that it does not carry over to the next opening.
    if (g_lgt.g_lightsApplied == 1) {
        Lgt_RestoreBackup();
        for (int32_t i = 0; i < g_lgt.g_lightCount; ++i) {
            const LightTableEntry& e = g_lgt.g_lightTable[static_cast<std::size_t>(i)];
            Lgt_ApplyEntry(e);
            Lgt_ApplySwitch(e);
        }
        g_lgt.g_lightsApplied = 0;
    }
    viewCheck_->setChecked(false);
    PutView(g_lgt.g_lightSavedView);
    Lgt_CloseLightPanel();
    Drw_RedrawAllForce();
}

// Escape arrives here and is handled as Cancel. QDialog::reject is not called, since cancelClick
// closes the panel itself, and closing_ stops a second Cancel while that is going on.
void Lit_MainForm::reject() {
    if (!closing_) cancelClick();
}

void Lit_MainForm::closeEvent(QCloseEvent* event) {
    if (!closing_) cancelClick();
    event->accept();
}

void Lit_MainForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event is sent on losing activation as well, so isActiveWindow picks out the gain. Coming
    // back to the editor thus stores the view the user may have moved in the meantime.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !closing_) Lit_Redraw();
}

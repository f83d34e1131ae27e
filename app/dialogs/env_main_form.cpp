/*
 * Builds the modal environment settings dialog and moves its values between the widgets, the
 * engine, the global program state and the settings store. ShowModal fills the pages in a fixed
 * order, runs the dialog and compares the scene values in the engine before and after it to decide
 * whether the document was modified. Clicks, timer ticks and finished text entries update member
 * variables, and "ch..." marks record what the user touched. OK first checks what can be refused,
 * then calls the update and save methods of the pages one after another. Search path edits and
 * joystick calibration reach the engine while the dialog is still open, so Cancel has to take
 * those back.
 */
#include "dialogs/env_main_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/crt_defaults.h"
#include "core/drw_redraw.h"
#include "core/joy_state.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_input.h"
#include "core/utl_readable_file.h"
#include "platform/engine_path.h"
#include "platform/readable_file.h"
#include "core/utl_stored_names.h"
#include "platform/vx_binding.h"
#include "dialogs/dir_select_form.h"
#include "dialogs/fdl_common.h"
#include "dialogs/file_select_form.h"
#include "core/mai_shell.h"
#include "core/mai_menus.h"
#include "core/mai_shared.h"
#include "core/control_set.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

// Env_UpdatePalPath calls updatePaletteTab once the palette folders are stored; while the hook is
// not set, that call is skipped.
EnvHooks g_envHooks;

namespace {

// The captions in this source are UTF-8, so they must pass through here; fromLatin1 is used for
// the plain ASCII object names and keys.
QString U(const char* s) { return QString::fromUtf8(s); }

// Points at the form on ShowModal's stack while the dialog runs and is null at other times.
// ShowModal clears it before returning, and the destructor clears it too, so instance() does not
// hand out a dead form.
Env_MainForm* g_instance = nullptr;

// The index into this table, into kUnitFactors and into the unit buttons is the engine's unit
// number, 0 to 3, so the three must keep the same order.
const char* const kUnitWords[4] = {"mm", "cm", "m", "inch"};
// A length changes unit by the factor old / new. From mm to m that is 0.1 / 100 = 0.001, so 1800
// mm becomes 1.8 m.
const double kUnitFactors[4] = {0.1, 1.0, 100.0, 2.54};  // centimetres per unit

// The order is that of the palette combo entries and of palList_: colour, texture, parts. A stem
// and a number from 0 to 9 make up the name of one stored folder.
const char* const kPalStems[3] = {"ColorLibDir", "TextureLibDir", "PartsLibDir"};

// What the dialog writes that the scene file keeps: background, fog, view
// range, walking, grid, unit and base size. The program's own settings
// (search paths, auto-save, joystick, drag display) are not part of it.
struct SceneSettings {
    QByteArray backName;
    std::vector<double> values;

    // Takes its values from the engine, not from the widgets. Two snapshots, before and after the
    // dialog, therefore compare what really arrived there, whichever page wrote it.
    static SceneSettings Read() {
        SceneSettings s;
        int32_t on = 0, mode = 0;
        vxb::EngineString name;
        Vxi_GetBackInfo(&on, &mode, name.out());
        s.backName = name.bytes();
        uint32_t colour = 0;
        Vxi_GetBackColor(3, &colour);
        float density = 0, nearClip = 0, farClip = 0, tall = 0, threshold = 0;
        Vxi_GetFogDensity(&density);
        Vxi_GetNearClip(1, &nearClip);
        Vxi_GetFarClip(1, &farClip);
        Vxi_GetTall(&tall);
        Vxi_GetThreshold(&threshold);
        int32_t collision = 0, gravity = 0, baseMode = 0, unit = 0;
        Vxi_GetWalkThroughMode(&collision, &gravity);
        Vxi_GetBaseSizeMode(&baseMode);
        Vxi_GetUnit(&unit);
        float baseSize = 0, interval = 0, degrees = 0;
        Vxi_GetBaseSize(&baseSize);
        Vxi_GetGridInterval(&interval);
        Vxi_GetUnitDegree(&degrees);
        // sameAs pairs the numbers by position, so their order is free as long as both snapshots
        // are built here. A new setting that belongs to the scene file has to be read and added
        // here, or a change to it alone will not mark the document as modified.
        s.values = {double(on),        double(mode),      double(colour),   double(Vxi_GetFogMode()),
                    double(density),   double(Vxi_GetClippingMode()),       double(nearClip),
                    double(farClip),   double(collision), double(gravity),  double(tall),
                    double(threshold), double(baseMode),  double(baseSize), double(interval),
                    double(Vxi_GetGridMode()),            double(degrees),  double(unit)};
        return s;
    }
    // Lengths kept in metres come back through the unit's factor, so a
    // value written unchanged may differ in its last bits.
    bool sameAs(const SceneSettings& o) const {
        if (backName != o.backName || values.size() != o.values.size()) return false;
        // The tolerance is relative to the larger of the two values. With 180 and 180.0001 the
        // difference of 0.0001 is below 0.00018 and counts as equal; 0 against 0 is equal as well,
        // while 0 against a nonzero value always differs.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (std::fabs(values[i] - o.values[i]) > 1e-6 * std::max(std::fabs(values[i]), std::fabs(o.values[i])))
                return false;
        return true;
    }
};

// One tab of the dialog. The page number is an index into pagePicture_ and need not be the tab's
// own position.
struct TabRow {
    const char* caption;
    const char* key;
    const char* tip;
    int page;
};
// Page 5, the base size, has no row here, so tab and page numbers part from the sixth row on: the
// row at index 5 opens page 6. Code that wants a page must go through this table, as tabClick
// does.
const TabRow kTabs[10] = {
    {"背  景", "BackImage", "背景色/イメージの設定", 0},
    {"フォグ", "Fog", "フォグ効果の設定", 1},
    {"視  界", "Clipping", "クリッピング設定", 2},
    {"ｸﾞﾘｯﾄﾞ・単位", "Grid", "グリッド設定", 3},
    {"ｳｫｰｸｽﾙｰ", "Walk", "ｳｫｰｸｽﾙｰ設定", 4},
    {"ｼｪｲﾃﾞｨﾝｸﾞ", "Shading", "ドラッグ時のモデルの見え方", 6},
    {"ｼﾞｮｲｽﾃｨｯｸ", "Joystick", "ジョイスティックの設定、調整", 7},
    {"検索パス", "SearchPath", "ファイル検索パスの設定", 8},
    {"自動保存", "AutoSave", "自動保存の環境設定", 9},
    {"パレット", "Palette", "パレット設定", 10},
};

// Gives the object names of numbered widgets, for example "UnitLabel" and 3 make "UnitLabel_3".
QString Named(const char* base, int index) { return QString::fromLatin1(base) + u'_' + QString::number(index); }

// Works for widget classes whose constructor takes a text and a parent, such as labels, buttons
// and check boxes. The parent owns the result, so it is not deleted by hand.
template <typename T>
T* Make(QWidget* parent, const QString& name, const QString& text = QString()) {
    T* w = new T(text, parent);
    w->setObjectName(name);
    return w;
}

// Numbers stored as text: their shortest general form.
QString General(float value) { return Utl_GeneralSingle(value); }

// The engine's colours hold red in the lowest byte, then green, then blue: 0xff8000 is red 0,
// green 128, blue 255. ToBgr is the inverse; it leaves the top byte zero and drops the alpha
// value.
QColor FromBgr(uint32_t c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }
uint32_t ToBgr(const QColor& c) { return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16); }

// The curve of a fog pattern: visibility over distance.
QPixmap FogCurve(int mode) {
    QPixmap p(120, 60);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::gray, 1));
    g.drawLine(5, 55, 115, 55);
    g.drawLine(5, 5, 5, 55);
    g.setPen(QPen(Qt::blue, 2));
    QPainterPath path;
    // The plot area runs from x 5 to 115 and from y 5 (visibility 1) down to y 55 (visibility 0).
    // Halfway, at x = 55, d is 0.5: mode 1 gives v = 0.5 and y = 30, mode 2 gives about 0.17 and
    // mode 3 about 0.22. Mode 0 keeps v at 1, a flat line along the top.
    for (int x = 0; x <= 110; ++x) {
        const double d = x / 110.0;
        double v = 1.0;
        if (mode == 1) v = 1.0 - d;
        if (mode == 2) v = std::exp(-3.5 * d);
        if (mode == 3) v = std::exp(-(3.5 * d) * (3.5 * d) / 2.0);
        const QPointF pt(5 + x, 55 - 50 * v);
        if (x == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    g.drawPath(path);
    return p;
}

// Message of a missing background image (exclamation, Cancel / Try again
// / Continue; the answer changes nothing).
void MissingImage(QWidget* parent) {
    Plt::ShowMessage(parent, U("確認"), U("ファイルがありません。"), Plt::MsgIcon::Warning, Plt::MsgButtons::RetryCancel,
                     Plt::MsgAnswer::Cancel);
}

// The picture of `path` for the preview, read only from a regular file (a
// pipe or device is never opened, so nothing waits on it); none otherwise.
QPixmap PreviewOf(const QString& path) {
    QFile file;
    if (!vxb::OpenRegularFile(file, path)) return QPixmap();
    QImageReader reader(&file);
    // A picture that cannot be decoded gives a null image and so an empty pixmap; setting that on
    // the preview label clears it instead of leaving the previous picture there.
    return QPixmap::fromImage(reader.read());
}

}  // namespace

Env_MainForm* Env_MainForm::instance() { return g_instance; }

// Creates the widgets but loads no values. The Load methods called by ShowModal must run before
// the form is shown, or the members behind the boxes do not match the engine.
Env_MainForm::Env_MainForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Env_MainForm"));
    setWindowTitle(U("環境設定"));
    buildPages();
}

Env_MainForm::~Env_MainForm() {
    if (g_instance == this) g_instance = nullptr;
}

// Runs the dialog once from loading to result and returns 1 after OK and 0 otherwise. The form
// lives on this stack frame, so a pointer got from instance() must not be kept beyond the return.
int16_t Env_MainForm::ShowModal(QWidget* owner) {
    Env_MainForm form(owner ? owner : Mai_Window());
    g_instance = &form;
    // Step 1: the modulation box stays hidden with the engine's one library.
    if (Vxi_GetGraphicLibrary() == 1) form.modulationCheck_->setVisible(false);
    // Paired with the call with false after the dialog has closed. A return added between the two
    // would leave the first one in force.
    Fdl_LevWindowStacking(true);
    // Centres the form over its parent. adjustSize comes first because the position depends on the
    // final size: a parent at x 100, 1000 wide, puts a form 600 wide at 100 + 200 = 300. Without a
    // parent the placing is left to Qt.
    if (QWidget* main = form.parentWidget()) {
        form.adjustSize();
        const QRect m = main->frameGeometry();
        form.move(m.left() + (m.width() - form.width()) / 2, m.top() + (m.height() - form.height()) / 2);
    }
    // While this is set, methodClick does not take the filling of the combo for a choice by the
    // user, and event() does not reload the preview.
    form.loading_ = true;
    // Read ahead of the pages because Env_LoadClip already writes unit names, before Env_LoadGrid
    // reads the unit again.
    Vxi_GetUnit(&form.unit_);
    form.Env_LoadBack();
    form.Env_LoadFog();
    form.Env_LoadClip();
    // Has to come before LoadBaseSize, which copies gridInterval_ into the base size when the two
    // are tied together.
    form.Env_LoadGrid();
    form.LoadBaseSize();
    form.LoadWalkSettings();
    form.LoadShading();
    form.LoadJoystick();
    form.Env_LoadSearchPath();
    form.LoadAutoSave();
    form.Env_LoadPalPath();
    // SaveJoystick writes nothing until calibrateClick has set this at the end of a full
    // calibration.
    form.calibrationDone_ = false;
    form.loading_ = false;
    // The first tab is already the current one after building, so this call emits no change and
    // tabClick does not run; the first page is therefore put in front directly.
    form.envTab_->setCurrentIndex(0);
    form.pages_->setCurrentWidget(form.pagePicture_[0]);
    // Taken after the loading, right before the dialog runs, so that a difference found later
    // comes from the time the dialog was open. The comparison is made after OK alone; a cancelled
    // dialog leaves the modified mark as it was.
    const SceneSettings before = SceneSettings::Read();
    const int result = Plt::RunModal(form);
    if (result == QDialog::Accepted && !SceneSettings::Read().sameAs(before)) Cmd_MarkDocModified();
    form.joyTimer_->stop();
    Fdl_LevWindowStacking(false);
    g_instance = nullptr;
    return result == QDialog::Accepted ? 1 : 0;
}

// Answers with the page number, not the tab number; the two differ from page 6 on (see kTabs). The
// result is -1 when none of the eleven pages is in front.
int Env_MainForm::currentPage() const {
    for (int i = 0; i < 11; ++i)
        if (pages_->currentWidget() == pagePicture_[i]) return i;
    return -1;
}

// ---- frame ------------------------------------------------------------------------

void Env_MainForm::buildPages() {
    auto* layout = new QVBoxLayout(this);
    envTab_ = new QTabBar(this);
    envTab_->setObjectName(QStringLiteral("Env_Tab"));
    for (const TabRow& t : kTabs) {
        const int i = envTab_->addTab(U(t.caption));
        envTab_->setTabData(i, QString::fromLatin1(t.key));
        envTab_->setTabToolTip(i, U(t.tip));
    }
    layout->addWidget(envTab_);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);
    // Made before the pages because the page builders put these labels into their layouts. Label 0
    // stands beside the grid interval, 1 beside the eye height, 2 and 3 beside the near and far
    // distance, 4 beside the lower limit and 5 beside the height that can be climbed.
    for (int i = 0; i < 6; ++i) {
        unitLabel_[i] = Make<QLabel>(this, Named("UnitLabel", i));
    }
    pagePicture_[0] = buildBackPage();
    pagePicture_[1] = buildFogPage();
    pagePicture_[2] = buildClipPage();
    pagePicture_[3] = buildGridPage();
    pagePicture_[4] = buildWalkPage();
    pagePicture_[5] = buildBaseSizePage();
    pagePicture_[6] = buildShadingPage();
    pagePicture_[7] = buildJoystickPage();
    pagePicture_[8] = buildSearchPathPage();
    pagePicture_[9] = buildAutoSavePage();
    pagePicture_[10] = buildPalettePage();
    for (int i = 0; i < 11; ++i) {
        pagePicture_[i]->setObjectName(Named("PagePicture", i));
        pages_->addWidget(pagePicture_[i]);
    }
    // Both signals are needed: a click on the tab that is already current emits just
    // tabBarClicked, and a change by keyboard just currentChanged. tabClick counts from 1, hence i
    // + 1; a click beside the tabs arrives as -1 and becomes 0, which tabClick ignores.
    connect(envTab_, &QTabBar::tabBarClicked, this, [this](int i) { tabClick(i + 1); });
    connect(envTab_, &QTabBar::currentChanged, this, [this](int i) { tabClick(i + 1); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = Make<QPushButton>(this, QStringLiteral("OKCmd"), U("ＯＫ"));
    cancel_ = Make<QPushButton>(this, QStringLiteral("CancelCmd"), U("ｷｬﾝｾﾙ"));
    // OK is the button that Enter presses. eventFilter takes this role away while a checked box is
    // being typed in, and checkBox gives it back; Cancel has autoDefault off so that focus alone
    // does not make it the default.
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &Env_MainForm::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &Env_MainForm::reject);

    // Created without being started: tabClick starts it for the joystick page and stops it for the
    // others.
    joyTimer_ = new QTimer(this);
    joyTimer_->setObjectName(QStringLiteral("JoyTimer"));
    connect(joyTimer_, &QTimer::timeout, this, &Env_MainForm::joyTimerTick);
}

// Creates an edit box tied to one float member. The check stored in checks_ runs later, from
// eventFilter or okClicked, and writes the accepted number to *value; value and flag must
// therefore point to members that live as long as the form.
QLineEdit* Env_MainForm::lengthBox(const char* name, float* value, bool* flag) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->installEventFilter(this);
    checks_[box] = [this, box, value, flag] {
        float lowest = g_mai.g_unitStep;
        // For the far distance the lowest value is the near distance as typed at that moment: with
        // 50 in the near box, 50 is the limit passed for far. A near text that is no number falls
        // back to the unit step. The comparison with farText_ works because the check runs long
        // after the page builder has assigned that member.
        if (box == farText_) lowest = static_cast<float>(Utl_ParseNumber(nearText_->text()).value_or(g_mai.g_unitStep));
        *value = Utl_CheckRealText(box, *value, lowest, 1e10f, g_mai.g_numberFormat);
        // The mark is set whenever the check runs, even if the number comes out the same; it means
        // that the box was edited, not that the value differs.
        if (flag) *flag = true;
    };
    return box;
}

// setText also clears the box's modified mark, so a number shown from here is not taken for typing
// when the focus leaves the box.
void Env_MainForm::showLength(QLineEdit* box, float value) { box->setText(Utl_FormatNumber(value, g_mai.g_numberFormat)); }

// Runs the check registered for a box and makes OK the default button again, which ends the state
// that eventFilter began with the first key press. A box without a registered check is ignored.
void Env_MainForm::checkBox(QLineEdit* box) {
    auto it = checks_.find(box);
    if (it == checks_.end()) return;
    it->second();
    ok_->setDefault(true);
}

// Watches the boxes registered in checks_. Enter runs the check and goes no further, so Enter
// inside such a box does not close the dialog; another key takes the default role from OK; losing
// the focus runs the check if the text was edited.
bool Env_MainForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && checks_.count(box)) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                checkBox(box);
                return true;  // swallowed
            }
            ok_->setDefault(false);
        } else if (event->type() == QEvent::FocusOut && box->isModified()) {
            // Cleared before the check starts, so that a further change of focus while the check
            // is running does not start it a second time.
            box->setModified(false);
            checkBox(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool Env_MainForm::event(QEvent* event) {
    // Each activation reloads the preview of the named image.
    if (event->type() == QEvent::WindowActivate && !loading_ && filenameText_ && !filenameText_->text().isEmpty()) {
        // Lets pass the one activation that the closing of the message box brings about. Without
        // this a missing file would raise the message again each time it was dismissed.
        if (activationMessage_) {
            activationMessage_ = false;
        } else {
            previewPicture_->setGeometry(previewRect_);
            const QString file = Utl_TypedFile(filenameText_->text());
            if (!QFile::exists(file)) {
                activationMessage_ = true;  // the box's own return activates the dialog again
                MissingImage(this);
            } else {
                previewPicture_->setPixmap(PreviewOf(file));
            }
        }
    }
    return QDialog::event(event);
}

// Brings the page of a tab to the front and sets up what that page needs. It can be reached twice
// for one click, through both tab signals, so what it does must bear repeating.
void Env_MainForm::tabClick(int tab) {
    if (tab < 1 || tab > 10) return;
    const int page = kTabs[tab - 1].page;
    pages_->setCurrentWidget(pagePicture_[page]);
    // When tabBarClicked comes in, the bar may still show the old tab. The blocker keeps the
    // correction from emitting currentChanged and so from calling back into this method.
    if (envTab_->currentIndex() != tab - 1) {
        QSignalBlocker block(envTab_);
        envTab_->setCurrentIndex(tab - 1);
    }
    if (page == 1) fogPictures_->setCurrentIndex(fogMode_);
    // Each change of tab, and also a click on the current one, drops a calibration in progress
    // back to step 0. calibrationDone_ is not touched here, so a run broken off does not count as
    // finished.
    joyStep_ = 0;
    if (page == 7) {
        setJoyCaption(0);
        calibrateButton_->setText(U("調整"));
        // Polls the stick every millisecond while its page is in front. joyTimerTick stops the
        // timer itself when there is no joystick.
        joyTimer_->start(1);
    } else {
        joyTimer_->stop();
    }
    if (page == 8) {
        // The page opens with no folder selected. Both calls are needed because clearing the
        // selection leaves the current row in place; with no selected row, adding is the one
        // command that makes sense.
        pathList_->clearSelection();
        pathList_->setCurrentRow(-1);
        for (int i = 1; i < 5; ++i) pathCommand_[i]->setEnabled(false);
    }
}

void Env_MainForm::okClicked() {
    // A box still being typed in is checked first.
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget()); box && checks_.count(box) && box->isModified()) {
        box->setModified(false);
        checkBox(box);
    }
    // A new background picture named without a folder is the file the
    // saves will find by that name (beside the open file or in a search
    // folder), never one of the folder the program was started in. One
    // found nowhere, or one that cannot be read, says why, and the dialog
    // stays with nothing changed. The scene keeps the picture's name: a
    // picture whose name it cannot keep is taken in under one it can,
    // before anything changes (the dialog stays when that fails).
    if (backTypeOption_[1]->isChecked() && filenameText_->text() != backFile_) {
        const std::optional<QString> found = Utl_FindTypedFile(this, filenameText_->text());
        if (!found || (QFile::exists(*found) && !Utl_CheckBackgroundImage(this, *found))) {
            envTab_->setCurrentIndex(0);
            filenameText_->setFocus();
            return;
        }
        if (QFile::exists(*found)) {
            const std::optional<QString> stored = Utl_StoredFile(this, *found);
            if (!stored) return;
            filenameText_->setText(*stored);
        }
    }
    // The checks that can keep the dialog open lie above this line. From here on the pages are
    // written one after another and the dialog closes, so a new check that may refuse OK belongs
    // further up.
    joyTimer_->stop();
    Env_UpdateBack();
    Env_UpdateFog();
    Env_UpdateClip();
    Env_UpdateGrid();
    SaveUnitAndBaseSize();
    SaveWalkSettings();
    SaveShading();
    SaveJoystick();
    SaveSearchPath();
    SaveAutoSave();
    Env_UpdatePalPath();
    setResult(QDialog::Accepted);
    accept();
    // Drawn after accept() has hidden the dialog, with the engine values written by the calls
    // above.
    Drw_RedrawAllForce();
}

// Also reached through Escape and the window's close button, not just the Cancel button.
// Calibration steps and search path commands have already changed the engine, so the saved
// calibration is put back and the search paths are loaded again. The palette folders need no such
// step, since their edits live in the list widgets until OK.
void Env_MainForm::reject() {
    joyTimer_->stop();
    if (g_joy.g_joystickState > 0) RestoreJoystick();
    Set_LoadSearchPaths();
    QDialog::reject();
    Drw_RedrawAllForce();
}

// ---- background ------------------------------------------------------------------

QWidget* Env_MainForm::buildBackPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    backTypeOption_[0] = Make<QRadioButton>(page, Named("BackTypeOption", 0), U("背景色で塗りつぶし"));
    backTypeOption_[1] = Make<QRadioButton>(page, Named("BackTypeOption", 1), U("背景画像を表示"));
    colorSample_ = Make<QLabel>(page, QStringLiteral("ColorSample"));
    colorSample_->setFixedSize(40, 20);
    colorSample_->setAutoFillBackground(true);
    setCmd_ = Make<QPushButton>(page, QStringLiteral("SetCmd"), U("色..."));
    fileNameLabel_ = Make<QLabel>(page, QStringLiteral("FileNameLabel"), U("画像ファイル名："));
    filenameText_ = new QLineEdit(page);
    filenameText_->setObjectName(QStringLiteral("FilenameText"));
    browseCmd_ = Make<QPushButton>(page, QStringLiteral("BrowseCmd"), U("参照..."));
    auto* fit = new QGroupBox(U("ウインドウサイズ"), page);
    fitFrame_ = fit;
    auto* fitLayout = new QVBoxLayout(fit);
    fitToBitmapCheck_ = Make<QCheckBox>(fit, QStringLiteral("FitToBitmapCheck"), U("画像サイズに合わせて自動調整"));
    fitLayout->addWidget(fitToBitmapCheck_);
    fitLayout->addWidget(new QLabel(U("（自動調整は４面表示の時のみ有効）"), fit));
    // A plain container without a layout, so that Env_ResizePreviewPicture can place the picture
    // inside it by hand; scaledContents then stretches the pixmap to the rectangle chosen there.
    previewBox_ = new QWidget(page);
    previewBox_->setFixedSize(120, 120);
    previewPicture_ = Make<QLabel>(previewBox_, QStringLiteral("PreviewPicture"));
    previewPicture_->setScaledContents(true);
    previewPicture_->setGeometry(0, 0, 120, 120);
    grid->addWidget(backTypeOption_[0], 0, 0);
    grid->addWidget(colorSample_, 0, 1);
    grid->addWidget(setCmd_, 0, 2);
    grid->addWidget(backTypeOption_[1], 1, 0);
    grid->addWidget(fileNameLabel_, 2, 0);
    grid->addWidget(filenameText_, 2, 1);
    grid->addWidget(browseCmd_, 2, 2);
    grid->addWidget(fit, 3, 0, 1, 2);
    grid->addWidget(previewBox_, 0, 3, 4, 1);
    // clicked is emitted for the user's clicks and not for setChecked, which is why Env_LoadBack
    // calls backOptionClick itself after checking a button.
    for (int i = 0; i < 2; ++i)
        connect(backTypeOption_[i], &QRadioButton::clicked, this, [this, i] { backOptionClick(i); });
    connect(setCmd_, &QPushButton::clicked, this, &Env_MainForm::setColorClick);
    connect(browseCmd_, &QPushButton::clicked, this, &Env_MainForm::browseClick);
    return page;
}

// Enables the colour button or the picture controls, according to the choice. Fitting the view to
// the picture needs both a picture and the four-part view, the same condition that Env_UpdateBack
// tests before it fits.
void Env_MainForm::backOptionClick(int index) {
    const bool image = index == 1;
    setCmd_->setEnabled(!image);
    browseCmd_->setEnabled(image);
    fileNameLabel_->setEnabled(image);
    filenameText_->setEnabled(image);
    const bool fit = image && g_mai.g_splitMode == 4;
    fitFrame_->setEnabled(fit);
    fitToBitmapCheck_->setEnabled(fit);
}

void Env_MainForm::Env_LoadBack() {
    // previewDesign_ remains the full preview area, 120 by 120, while previewRect_ is the part
    // that the current picture takes up within it.
    previewDesign_ = QRect(0, 0, previewBox_->width(), previewBox_->height());
    previewRect_ = previewDesign_;
    vxb::EngineString name;
    int32_t on = 0, mode = 0;
    Vxi_GetBackInfo(&on, &mode, name.out());
    backSwitch_ = on;
    fitMode_ = mode;
    // The name the engine keeps goes back as it is while it is not changed.
    backName_ = name.data() && *name.data() ? name.bytes() : QByteArray("NONAME.BMP");
    // The name is held in two forms: backName_ as the engine's bytes and backFile_ as the text
    // shown. okClicked and Env_UpdateBack compare the box with backFile_; if they are equal, the
    // bytes go back untouched.
    backFile_ = vxb::PathFromEngine(backName_);
    Vxi_GetBackColor(3, &backColor_);
    // A colour picked in the colour dialog goes to chosenColor_ first. It becomes backColor_ in
    // Env_UpdateBack, and there just when filling with a colour is selected.
    chosenColor_ = backColor_;
    if (on) {
        backTypeOption_[1]->setChecked(true);
        backOptionClick(1);
        // NONAME.BMP, also put in above for an empty engine name, stands for no picture. It is not
        // shown to the user; the box stays empty instead.
        if (backFile_ != QStringLiteral("NONAME.BMP")) {
            filenameText_->setText(backFile_);
            int32_t w = 0, h = 0, bits = 0, size = 0;
            // The preview reads quietly: a picture that cannot be read
            // shows none. A name without a folder is never read from the
            // folder the program was started in.
            const QString shown = Utl_TypedFile(backFile_);
            const vxb::EnginePath file(shown);
            const vxb::QuietScope quiet;
            if (file.ok() && Vxi_GetBmpSize(file.c_str(), &w, &h, &bits, &size) >= 0) Env_ResizePreviewPicture(w, h);
            previewPicture_->setPixmap(PreviewOf(shown));
        } else {
            filenameText_->clear();
        }
    } else {
        backTypeOption_[0]->setChecked(true);
        filenameText_->clear();
        backOptionClick(0);
    }
    // Mode 2 means that the view is fitted to the picture; Env_UpdateBack writes 2 or 0.
    fitToBitmapCheck_->setChecked(fitMode_ == 2);
    QPalette p = colorSample_->palette();
    p.setColor(QPalette::Window, FromBgr(backColor_));
    colorSample_->setPalette(p);
}

// Fits a picture into the preview area with its proportions kept and centres it. A 640 by 480
// picture becomes 120 by 90 and starts 15 pixels down; 480 by 640 becomes 90 by 120, 15 pixels in.
// The size is worked out from previewDesign_, not from the last rectangle, so repeated calls do
// not shrink it.
void Env_MainForm::Env_ResizePreviewPicture(int32_t width, int32_t height) {
    // Sizes of zero or less are turned away here, which also protects the divisions below; the
    // previous rectangle stays in use.
    if (width <= 0 || height <= 0) return;
    const QRect box = previewDesign_;
    QRect r;
    if (height < width) {
        const int h = box.width() * height / width;
        r = QRect(box.left(), box.top() + (box.height() - h) / 2, box.width(), h);
    } else {
        const int w = box.height() * width / height;
        r = QRect(box.left() + (box.width() - w) / 2, box.top(), w, box.height());
    }
    previewRect_ = r;
    previewPicture_->setGeometry(r);
}

void Env_MainForm::setColorClick() {
    QColorDialog dialog(FromBgr(chosenColor_), this);
    dialog.setObjectName(QStringLiteral("Dialog"));
    if (Plt::RunModal(dialog) != QDialog::Accepted) return;
    chosenColor_ = ToBgr(dialog.selectedColor());
    QPalette p = colorSample_->palette();
    p.setColor(QPalette::Window, dialog.selectedColor());
    colorSample_->setPalette(p);
}

void Env_MainForm::browseClick() {
    QString file;
    int32_t w = 0, h = 0, length = 0;
    int16_t ftype = 0;
    // A result other than 1 leaves the name, the size and the preview as they were. The chosen
    // name is still just text in the box; okClicked checks it and Env_UpdateBack hands it to the
    // engine.
    if (FileSelectForm::ImgFileSelect(file, w, h, length, ftype, 0, 0, 0) != 1) return;
    filenameText_->setText(file);
    Env_ResizePreviewPicture(w, h);
    previewPicture_->setPixmap(PreviewOf(file));
}

void Env_MainForm::Env_UpdateBack() {
    // Starts from the engine's own bytes. With a plain colour, or with a picture whose name was
    // not edited, exactly these go back, so the engine keeps the picture name even while the
    // picture is switched off.
    QByteArray name = backName_;
    int32_t on = 0;
    if (backTypeOption_[0]->isChecked()) {
        backColor_ = chosenColor_;
    } else {
        on = 1;
        const QString file = filenameText_->text();
        if (!QFile::exists(Utl_TypedFile(file))) {
            MissingImage(this);
            return;
        }
        if (file != backFile_) {
            // The picture's name was made one the scene keeps before
            // (okClicked).
            const vxb::EnginePath stored(file);
            if (!stored.ok()) return;
            name = stored.bytes();
        }
        // The picture must be set before the fitting below, since Bak_FitToBitmap asks the engine
        // for the size of the current background picture.
        Vxi_SetBackImage(name.constData());
    }
    int32_t mode = 0;
    if (fitToBitmapCheck_->isChecked() && on == 1 && g_mai.g_splitMode == 4) {
        mode = 2;
        Bak_FitToBitmap();
    }
    Vxi_SetBackInfo(&on, &mode, name.constData());
    Vxi_SetBackColor(3, backColor_);
}

// Moves the cross of the four-part view so that the part to the right of it is as wide, and the
// part above it as high, as the background picture. It does nothing outside the four-part view or
// when the engine reports no picture size.
void Env_MainForm::Bak_FitToBitmap() {
    MaiShell* w = Mai_Shell();
    if (!w || g_mai.g_splitMode != 4) return;
    int16_t iw = 0, ih = 0;
    if (Vxi_GetBackImageSize(&iw, &ih) < 0) return;
    const int bar = w->splitBarWidth();
    const int totalWidth = w->areaWidget(0)->width() + w->areaWidget(1)->width() + bar;
    const int totalHeight = w->areaWidget(0)->height() + w->areaWidget(2)->height() + bar;
    int x = w->splitCross().x(), y = w->splitCross().y();
    // With an area 1000 wide and 800 high and a picture of 640 by 480, the cross goes to x = 1000
    // - 640 = 360 and y = 480. In a direction where the picture is larger than the area, the cross
    // keeps its place.
    if (totalWidth >= iw) x = totalWidth - iw;
    if (totalHeight >= ih) y = ih;
    w->setSplitCross(x, y);
    w->arrangeDrawArea();
    Drw_RedrawAll();
}

// ---- fog -----------------------------------------------------------------------------

QWidget* Env_MainForm::buildFogPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    const char* const captions[4] = {"フォグなし", "パターン１", "パターン２", "パターン３"};
    fogPictures_ = new QStackedWidget(page);
    for (int i = 0; i < 4; ++i) {
        fogOption_[i] = Make<QRadioButton>(page, Named("FogOption", i), U(captions[i]));
        grid->addWidget(fogOption_[i], i, 0);
        fogPicture_[i] = Make<QLabel>(fogPictures_, Named("FogPicture", i));
        fogPicture_[i]->setPixmap(FogCurve(i));
        fogPictures_->addWidget(fogPicture_[i]);
        // Switching between radio buttons emits toggled twice, once for the button going off and
        // once for the one going on; the test lets the second one through. Unlike clicked, toggled
        // is also emitted when Env_LoadFog checks a button.
        connect(fogOption_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) fogOptionClick(i);
        });
    }
    grid->addWidget(fogPictures_, 0, 1, 4, 2);
    fogDensityText_ = new QLineEdit(page);
    fogDensityText_->setObjectName(QStringLiteral("FogDensityText"));
    fogDensityText_->installEventFilter(this);
    checks_[fogDensityText_] = [this] {
        // The slider serves as the memory of the last accepted density: position 35 stands for
        // 0.35, the value given to the check as the old one.
        const float old = static_cast<float>(fogSlider_->value()) / 100.0f;
        const float v = Utl_CheckRealText(fogDensityText_, old, 0.0f, 1.0f, QStringLiteral("####0.00"));
        // Without the blocker the slider's valueChanged would write the box again while its own
        // check is still at work.
        QSignalBlocker block(fogSlider_);
        fogSlider_->setValue(int(std::lround(v * 100)));
    };
    fogSlider_ = new QSlider(Qt::Horizontal, page);
    fogSlider_->setObjectName(QStringLiteral("FogSlider"));
    fogSlider_->setRange(0, 100);
    connect(fogSlider_, &QSlider::valueChanged, this, [this](int v) {
        fogDensityText_->setText(Utl_FormatNumber(v / 100.0, QStringLiteral("0.00")));
    });
    grid->addWidget(fogDensityText_, 4, 0);
    grid->addWidget(new QLabel(U("薄く"), page), 4, 1);
    grid->addWidget(fogSlider_, 4, 2);
    grid->addWidget(new QLabel(U("濃く"), page), 4, 3);
    return page;
}

// Density applies to patterns 2 and 3, the two exponential curves. The enabled state is taken from
// the radio buttons and not from index, which just picks the picture; Env_LoadFog relies on this
// when it calls with 0.
void Env_MainForm::fogOptionClick(int index) {
    const bool density = fogOption_[2]->isChecked() || fogOption_[3]->isChecked();
    fogDensityText_->setEnabled(density);
    fogSlider_->setEnabled(density);
    fogPictures_->setCurrentIndex(index);
}

void Env_MainForm::Env_LoadFog() {
    fogMode_ = Vxi_GetFogMode();
    // fogMode_ is used as an index into the four options, so an unknown mode from the engine is
    // shown as no fog.
    if (fogMode_ < 0 || fogMode_ > 3) fogMode_ = 0;
    fogOption_[fogMode_]->setChecked(true);
    fogPictures_->setCurrentIndex(fogMode_);
    float density = 0;
    Vxi_GetFogDensity(&density);
    fogDensityText_->setText(Utl_FormatNumber(density, QStringLiteral("0.00")));
    {
        QSignalBlocker block(fogSlider_);
        fogSlider_->setValue(int(std::lround(density * 100)));
    }
    fogOptionClick(0);
    // The call above has switched the picture to that of pattern 0 while refreshing the enabled
    // state, so the picture of the loaded mode is set once more.
    fogPictures_->setCurrentIndex(fogMode_);
    Vxi_SetFogExpParam(3.5f, 0.05f);
}

void Env_MainForm::Env_UpdateFog() {
    for (int i = 0; i < 4; ++i)
        if (fogOption_[i]->isChecked()) fogMode_ = i;
    Vxi_SetFogMode(fogMode_);
    // The density is taken from the text box, which the slider also writes to; a text that is no
    // number counts as 0.
    Vxi_SetFogDensity(static_cast<float>(Utl_ParseNumber(fogDensityText_->text()).value_or(0.0)));
}

// ---- view range -------------------------------------------------------------------------

QWidget* Env_MainForm::buildClipPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // These three boxes carry no change mark, since Env_UpdateClip passes on the values of the
    // chosen option without asking whether they were edited.
    nearText_ = lengthBox("NearText", &near_, nullptr);
    farText_ = lengthBox("FarText", &far_, nullptr);
    lowerText_ = lengthBox("LowerText", &lower_, nullptr);
    grid->addWidget(new QLabel(U("現在の視界の範囲"), page), 0, 0);
    grid->addWidget(nearText_, 1, 0);
    grid->addWidget(unitLabel_[2], 1, 1);
    grid->addWidget(new QLabel(U("～"), page), 1, 2);
    grid->addWidget(farText_, 1, 3);
    grid->addWidget(unitLabel_[3], 1, 4);
    fixOption_[0] = Make<QRadioButton>(page, Named("FixOption", 0), U("視界の範囲を固定する"));
    fixOption_[1] = Make<QRadioButton>(page, Named("FixOption", 1), U("視界の範囲を自動調整する"));
    grid->addWidget(fixOption_[0], 2, 0, 1, 3);
    grid->addWidget(fixOption_[1], 3, 0, 1, 3);
    grid->addWidget(new QLabel(U("視界の下限値"), page), 4, 0);
    grid->addWidget(lowerText_, 4, 1);
    grid->addWidget(unitLabel_[4], 4, 2);
    for (int i = 0; i < 2; ++i)
        connect(fixOption_[i], &QRadioButton::clicked, this, [this, i] { fixOptionClick(i); });
    return page;
}

// Option 1 adjusts the range automatically: the near and far distances are shown but locked, and
// the lower limit can be edited. Option 0 fixes the range: the two distances open for editing,
// beginning with the numbers just shown, and the lower limit is locked.
void Env_MainForm::fixOptionClick(int index) {
    if (index == 1) {
        Vxi_GetFarClip(0, &far_);
        Vxi_GetNearClip(0, &near_);
        showLength(farText_, far_);
        showLength(nearText_, near_);
        nearText_->setEnabled(false);
        farText_->setEnabled(false);
        lowerText_->setEnabled(true);
    } else {
        nearText_->setEnabled(true);
        farText_->setEnabled(true);
        near_ = static_cast<float>(Utl_ParseNumber(nearText_->text()).value_or(near_));
        far_ = static_cast<float>(Utl_ParseNumber(farText_->text()).value_or(far_));
        lowerText_->setEnabled(false);
    }
    // The engine holds one fixed near distance for two uses: Env_UpdateClip stores it as the near
    // end of a fixed range or as the lower limit of an automatic one, and it is read back here as
    // the lower limit.
    Vxi_GetNearClip(1, &lower_);
    showLength(lowerText_, lower_);
}

// The option buttons react to clicked, which setChecked does not emit, so fixOptionClick is called
// by hand to set the enabled state. qBound keeps a unit number outside 0 to 3 from reading past
// the table.
void Env_MainForm::Env_LoadClip() {
    for (int i = 2; i <= 4; ++i) unitLabel_[i]->setText(QString::fromLatin1(kUnitWords[qBound(0, unit_, 3)]));
    if (Vxi_GetClippingMode() == 1) {
        fixOption_[0]->setChecked(true);
        Vxi_GetFarClip(1, &far_);
        Vxi_GetNearClip(1, &near_);
        showLength(farText_, far_);
        showLength(nearText_, near_);
        fixOptionClick(0);
    } else {
        fixOption_[1]->setChecked(true);
        fixOptionClick(1);
    }
}

// With the automatic range far_ is not written; the one distance handed over is the lower limit,
// stored through the near setter.
void Env_MainForm::Env_UpdateClip() {
    if (fixOption_[0]->isChecked()) {
        Vxi_SetFixedFarClip(&far_);
        Vxi_SetFixedNearClip(&near_);
        Vxi_SetClippingMode(1);
    } else {
        Vxi_SetFixedNearClip(&lower_);
        Vxi_SetClippingMode(0);
    }
}

// ---- grid and unit, base size ---------------------------------------------------------

QWidget* Env_MainForm::buildGridPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* frame = new QGroupBox(U("長さの単位"), page);
    auto* units = new QVBoxLayout(frame);
    const char* const captions[4] = {"ﾐﾘﾒｰﾄﾙ", "ｾﾝﾁﾒｰﾄﾙ", "ﾒｰﾄﾙ", "ｲﾝﾁ"};
    for (int i = 0; i < 4; ++i) {
        // The object names run from UnitOption_8 to UnitOption_11, while the index passed to
        // unitOptionClick stays 0 to 3.
        unitOption_[i] = Make<QRadioButton>(frame, Named("UnitOption", i + 8), U(captions[i]));
        units->addWidget(unitOption_[i]);
        connect(unitOption_[i], &QRadioButton::clicked, this, [this, i] { unitOptionClick(i); });
    }
    grid->addWidget(frame, 0, 0, 4, 1);
    intervalText_ = lengthBox("IntervalText", &gridInterval_, &chInterval_);
    // Replaces the check that lengthBox has just registered by one that contains a copy of it. The
    // copy runs first and updates gridInterval_; then the base size follows if it is tied to the
    // grid. The members of the base size page do not exist yet at this point, but they do when the
    // check runs.
    checks_[intervalText_] = [this, base = checks_[intervalText_]] {
        base();
        if (baseSizeAlignCheck_->isChecked()) {
            baseSize_ = gridInterval_;
            showLength(unitLenText_, baseSize_);
        }
    };
    degreeText_ = lengthBox("DegreeText", &degree_, &chDegree_);
    grid->addWidget(new QLabel(U("グリッド間隔"), page), 0, 1);
    grid->addWidget(intervalText_, 0, 2);
    grid->addWidget(unitLabel_[0], 0, 3);
    grid->addWidget(new QLabel(U("最小回転角"), page), 1, 1);
    grid->addWidget(degreeText_, 1, 2);
    grid->addWidget(new QLabel(U("°"), page), 1, 3);
    axisCheck_ = Make<QCheckBox>(page, QStringLiteral("AxisCheck"), U("座標軸を表示"));
    grid->addWidget(axisCheck_, 2, 1, 1, 3);
    alignCheck_ = Make<QCheckBox>(page, QStringLiteral("AlignCheck"), U("グリッドに吸着"));
    visibleCheck_ = Make<QCheckBox>(page, QStringLiteral("VisibleCheck"), U("グリッド表示"));
    constGridCheck_ = Make<QCheckBox>(page, QStringLiteral("ConstGridCheck"),
                                      U("グリッド間隔をウィンドウサイズに合わせ自動調整する"));
    // These boxes are not shown, yet alignCheck_ and visibleCheck_ still matter: Env_LoadGrid
    // fills them from the grid mode and Env_UpdateGrid builds bits 1 and 2 from them again.
    for (QCheckBox* c : {alignCheck_, visibleCheck_, constGridCheck_}) {
        c->setVisible(false);
        connect(c, &QCheckBox::clicked, this, [this] { chGridMode_ = true; });
    }
    return page;
}

QWidget* Env_MainForm::buildBaseSizePage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    baseSizeAlignCheck_ = Make<QCheckBox>(page, QStringLiteral("BaseSizeAlignCheck"), U("大きさの基準をグリッドに合わせる"));
    unitLenText_ = lengthBox("UnitLenText", &baseSize_, &chBaseSize_);
    grid->addWidget(baseSizeAlignCheck_, 0, 0, 1, 2);
    grid->addWidget(new QLabel(U("大きさの基準"), page), 1, 0);
    grid->addWidget(unitLenText_, 1, 1);
    // Tying the base size to the grid copies the interval at once and locks the box, so the two
    // cannot be edited apart; taking the tie away leaves the number as it is and opens the box.
    connect(baseSizeAlignCheck_, &QCheckBox::clicked, this, [this](bool on) {
        chBaseMode_ = true;
        if (on) {
            baseSize_ = gridInterval_;
            showLength(unitLenText_, baseSize_);
        }
        unitLenText_->setEnabled(!on);
    });
    return page;
}

void Env_MainForm::Env_LoadGrid() {
    Vxi_GetUnit(&unit_);
    if (unit_ >= 0 && unit_ <= 3) {
        QSignalBlocker block(unitOption_[unit_]);
        unitOption_[unit_]->setChecked(true);
    }
    unitLabel_[0]->setText(QString::fromLatin1(kUnitWords[qBound(0, unit_, 3)]));
    // The mode is a sum of bits: 1 for snapping to the grid, 2 for showing it, 4 for adjusting the
    // interval to the window. A mode of 3 ticks the first two boxes.
    const int32_t mode = Vxi_GetGridMode();
    constGridCheck_->setChecked((mode & 4) != 0);
    visibleCheck_->setChecked((mode & 2) != 0);
    alignCheck_->setChecked((mode & 1) != 0);
    Vxi_GetGridInterval(&gridInterval_);
    Vxi_GetUnitDegree(&degree_);
    showLength(intervalText_, gridInterval_);
    showLength(degreeText_, degree_);
    axisCheck_->setChecked(g_drw.g_showAxes != 0);
    // The marks decide what Env_UpdateGrid writes to the settings store; the engine receives the
    // values in either case. They are cleared last, so that loading does not count as editing.
    chUnit_ = chGridMode_ = chInterval_ = chDegree_ = false;
}

void Env_MainForm::unitOptionClick(int unit) {
    // A click on the unit already in use must not convert anything or mark the unit as changed.
    if (unit == unit_) return;
    chUnit_ = true;
    // From cm to m the factor is 1 / 100 = 0.01, so an eye height of 170 becomes 1.7. It has to be
    // worked out before unit_ is overwritten below.
    const float factor = static_cast<float>(kUnitFactors[unit_] / kUnitFactors[unit]);
    // The typed text is converted rather than the member, so an entry that has not been checked
    // yet is kept. A text that is no number falls back to the member's value, and an empty box is
    // left alone.
    if (!tallText_->text().isEmpty()) {
        tall_ = static_cast<float>(Utl_ParseNumber(tallText_->text()).value_or(tall_)) * factor;
        chTall_ = true;
    }
    if (!threshText_->text().isEmpty()) {
        threshold_ = static_cast<float>(Utl_ParseNumber(threshText_->text()).value_or(threshold_)) * factor;
        chThresh_ = true;
    }
    g_crt.g_defaultHeight *= factor;
    g_crt.g_wallDefaultHeight *= factor;
    g_crt.g_wallDefaultThickness *= factor;
    g_crt.g_floorDefaultHeight *= factor;
    unit_ = unit;
    for (int i = 0; i <= 5; ++i) unitLabel_[i]->setText(QString::fromLatin1(kUnitWords[unit]));
    // Must come before the boxes are written again, because showLength formats with
    // g_numberFormat. The new unit step also becomes the lowest value for the length checks from
    // now on.
    Mai_UnitNumberFormat(unit, g_mai.g_numberFormat, g_mai.g_unitStep);
    showLength(unitLenText_, baseSize_);
    showLength(tallText_, tall_);
    showLength(threshText_, threshold_);
    showLength(farText_, far_);
    showLength(nearText_, near_);
    showLength(intervalText_, gridInterval_);
    showLength(lowerText_, lower_);
}

void Env_MainForm::Env_UpdateGrid() {
    // Bit 8 has no box in this dialog and is carried over from the engine: a mode of 11 with both
    // boxes ticked gives 8 + 1 + 2 = 11 again.
    const int32_t mode = (Vxi_GetGridMode() & 8) + (alignCheck_->isChecked() ? 1 : 0) + (visibleCheck_->isChecked() ? 2 : 0);
    // The main window's menu entries show the same two switches, so they are brought into line
    // with the mode set below.
    Ui()[QStringLiteral("AlignToGridMenu")].setChecked(alignCheck_->isChecked());
    Ui()[QStringLiteral("GridModeMenu")].setChecked(visibleCheck_->isChecked());
    Vxi_SetGridMode(mode);
    Vxi_SetGridInterval(&gridInterval_);
    Vxi_SetUnitDegree(&degree_);
    g_drw.g_showAxes = axisCheck_->isChecked() ? 1 : 0;
    Vxi_SetUnit(unit_);
    Mai_PrintGridInterval();
    setstore::Key env("Environment");
    if (chUnit_) env.setNumber("Unit", unit_);
    if (chGridMode_) env.setNumber("GridMode", mode);
    if (chInterval_) env.setText("GridInterval", General(gridInterval_));
    if (chDegree_) env.setText("UnitDegree", General(degree_));
}

void Env_MainForm::LoadBaseSize() {
    Vxi_GetBaseSize(&baseSize_);
    showLength(unitLenText_, baseSize_);
    int32_t mode = 0;
    Vxi_GetBaseSizeMode(&mode);
    baseSizeAlignCheck_->setChecked(mode == 1);
    // With mode 1 the grid interval takes the place of the engine's own base size, which is why
    // Env_LoadGrid must have filled gridInterval_ before.
    if (mode == 1) {
        baseSize_ = gridInterval_;
        showLength(unitLenText_, baseSize_);
    }
    unitLenText_->setEnabled(mode != 1);
    chBaseSize_ = chBaseMode_ = false;
}

void Env_MainForm::SaveUnitAndBaseSize() {
    Vxi_SetUnit(unit_);
    const int32_t mode = baseSizeAlignCheck_->isChecked() ? 1 : 0;
    Vxi_SetBaseSizeMode(mode);
    // Picks the size by the tie to the grid, so an interval edited on the grid page carries over
    // even if the base size box was not touched.
    const float size = mode == 1 ? gridInterval_ : baseSize_;
    Vxi_SetBaseSize(&size);
    Mai_PrintBaseSize();
    Mai_PrintGridInterval();
    setstore::Key env("Environment");
    if (chUnit_) env.setNumber("Unit", unit_);
    if (chBaseSize_) env.setText("BaseSize", General(baseSize_));
    if (chBaseMode_) env.setNumber("BaseSizeMode", mode);
}

// ---- walk-through -----------------------------------------------------------------------

QWidget* Env_MainForm::buildWalkPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    pollingCheck_ = Make<QCheckBox>(page, QStringLiteral("PollingCheck"), U("壁を通り抜けない"));
    methodCombo_ = new QComboBox(page);
    methodCombo_->setObjectName(QStringLiteral("MethodCombo"));
    // The data values 1, 0 and -1 are the engine's method numbers. The rest of the code uses the
    // position instead, with method = 1 - index, so the entries must stay in this order.
    methodCombo_->addItem(U("ウォークスルー"), 1);
    methodCombo_->addItem(U("フライスルー"), 0);
    methodCombo_->addItem(U("バードビュー"), -1);
    tallText_ = lengthBox("TallText", &tall_, &chTall_);
    threshText_ = lengthBox("ThreshText", &threshold_, &chThresh_);
    captionLabel0_ = Make<QLabel>(page, Named("CaptionLabel", 0), U("身長"));
    captionLabel7_ = Make<QLabel>(page, Named("CaptionLabel", 7), U("昇れる高さ"));
    clickModeCheck_ = Make<QCheckBox>(page, QStringLiteral("ClickModeCheck"), U("ｼﾝｸﾞﾙｸﾘｯｸで動作開始し、ﾀﾞﾌﾞﾙｸﾘｯｸでﾜｰﾌﾟする"));
    grid->addWidget(pollingCheck_, 0, 0, 1, 3);
    grid->addWidget(methodCombo_, 1, 0, 1, 3);
    grid->addWidget(captionLabel0_, 2, 0);
    grid->addWidget(tallText_, 2, 1);
    grid->addWidget(unitLabel_[1], 2, 2);
    grid->addWidget(captionLabel7_, 3, 0);
    grid->addWidget(threshText_, 3, 1);
    grid->addWidget(unitLabel_[5], 3, 2);
    grid->addWidget(clickModeCheck_, 4, 0, 1, 3);
    connect(pollingCheck_, &QCheckBox::clicked, this, [this] { chPolling_ = true; });
    connect(methodCombo_, qOverload<int>(&QComboBox::activated), this, &Env_MainForm::methodClick);
    // activated tells of a choice by the user, even of the entry already shown;
    // currentIndexChanged also covers changes made by code. A normal choice calls methodClick
    // twice, which does no harm because it sets the same state again.
    connect(methodCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, &Env_MainForm::methodClick);
    return page;
}

// The first entry, walking, is the one that uses a climbable height, so that row is disabled for
// the other two; the caption of the height changes from body height to plain height with them.
void Env_MainForm::methodClick(int index) {
    if (!loading_) chMethod_ = true;
    captionLabel0_->setText(index == 0 ? U("身長") : U("高さ"));
    for (QWidget* w : {static_cast<QWidget*>(threshText_), static_cast<QWidget*>(captionLabel7_),
                       static_cast<QWidget*>(unitLabel_[5])})
        w->setEnabled(index == 0);
}

void Env_MainForm::LoadWalkSettings() {
    unitLabel_[1]->setText(QString::fromLatin1(kUnitWords[qBound(0, unit_, 3)]));
    unitLabel_[5]->setText(unitLabel_[1]->text());
    int32_t wall = 1, method = 1;
    Vxi_GetWalkThroughMode(&wall, &method);
    pollingCheck_->setChecked(wall != 0);
    // Turns the engine's method into a position: 1 becomes 0, 0 becomes 1 and -1 becomes 2.
    // Numbers beyond that are held within the three entries.
    methodCombo_->setCurrentIndex(qBound(0, 1 - method, 2));
    // Called directly because setCurrentIndex emits nothing when the position stays the same, as
    // it does for the first entry.
    methodClick(methodCombo_->currentIndex());
    Vxi_GetTall(&tall_);
    Vxi_GetThreshold(&threshold_);
    showLength(tallText_, tall_);
    showLength(threshText_, threshold_);
    clickModeCheck_->setChecked(g_mai.g_walkClickMode != 0);
    chPolling_ = chMethod_ = chTall_ = chThresh_ = false;
}

void Env_MainForm::SaveWalkSettings() {
    const int index = methodCombo_->currentIndex();
    const int32_t wall = pollingCheck_->isChecked() ? 1 : 0;
    Vxi_SetWalkThroughMode(wall, 1 - index);
    // The flag is 0 just while the three method checks of the main window are being set and goes
    // to -1 right after; the loop has to stay between the two assignments.
    g_cmd.g_suppressComboClick = 0;
    for (int i = 0; i < 3; ++i) Ui()[Ctl("MethodCheck", i)].setChecked(i == index);
    g_cmd.g_suppressComboClick = -1;
    // Height and climbable step go to the engine when walking is chosen. What goes to the settings
    // store further down follows the change marks instead.
    if (index == 0) {
        Vxi_SetTall(&tall_);
        Vxi_SetThreshold(threshold_);
    }
    setstore::Key env("Environment");
    if (chPolling_) env.setNumber("Polling", wall);
    if (chMethod_) env.setNumber("WalkThroughMode", 1 - index);
    if (chTall_) env.setText("Tall", General(tall_));
    if (chThresh_) env.setText("Threshold", General(threshold_));
    const int16_t click = clickModeCheck_->isChecked() ? 1 : 0;
    // This setting has no change mark: the new value is compared with the global one, so the store
    // has to be written before the global is replaced.
    if (click != g_mai.g_walkClickMode) env.setNumber("WalkClickMode", click);
    g_mai.g_walkClickMode = click;
}

// ---- drag display ---------------------------------------------------------------------------

QWidget* Env_MainForm::buildShadingPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(U("ドラッグ時のパース図の表示"), page);
    auto* inner = new QVBoxLayout(frame);
    shadingCheck_ = Make<QCheckBox>(frame, QStringLiteral("ShadingCheck"), U("ｼｪｲﾃﾞｨﾝｸﾞ表示"));
    textureCheck_ = Make<QCheckBox>(frame, QStringLiteral("TextureCheck"), U("ﾃｸｽﾁｬ表示"));
    inner->addWidget(shadingCheck_);
    inner->addWidget(textureCheck_);
    layout->addWidget(frame);
    syncWalkCheck_ = Make<QCheckBox>(page, QStringLiteral("SyncWalkCheck"), U("ウォークスルー時にも上の設定を用いる"));
    syncCheck_ = Make<QCheckBox>(page, QStringLiteral("SyncCheck"), U("三面図とパース図の表示を合わせる"));
    modulationCheck_ = Make<QCheckBox>(page, QStringLiteral("ModulationCheck"), U("テクスチャに陰影を付ける"));
    layout->addWidget(syncWalkCheck_);
    layout->addWidget(syncCheck_);
    layout->addWidget(modulationCheck_);
    for (QCheckBox* c : {shadingCheck_, textureCheck_, syncWalkCheck_, syncCheck_})
        connect(c, &QCheckBox::clicked, this, [this] { chShading_ = true; });
    // toggled rather than clicked, so the texture box also follows when the shading box is set by
    // code. Its tick is kept while it is disabled.
    connect(shadingCheck_, &QCheckBox::toggled, this, [this](bool on) { textureCheck_->setEnabled(on); });
    connect(modulationCheck_, &QCheckBox::clicked, this, [this] { chModulation_ = true; });
    return page;
}

void Env_MainForm::LoadShading() {
    // Bits 1 and 2 say that something is off, shading and texture, while bits 4 and 8 switch
    // something on. A value of 6 thus means shading on, texture off and the views kept alike.
    const int16_t flags = g_mai.g_shadingFlags;
    textureCheck_->setChecked((flags & 2) == 0);
    shadingCheck_->setChecked((flags & 1) == 0);
    textureCheck_->setEnabled((flags & 1) == 0);
    syncCheck_->setChecked((flags & 4) != 0);
    syncWalkCheck_->setChecked((flags & 8) != 0);
    setstore::Key env("Environment");
    modulationCheck_->setChecked(env.number("ForceModulation", 1) != 0);
    chShading_ = chModulation_ = false;
}

void Env_MainForm::SaveShading() {
    // The inverse of LoadShading: shading ticked, texture not ticked, sync ticked and walk not
    // ticked give 0 + 2 + 4 + 0 = 6. The global takes effect in any case; the store is written
    // when one of the four boxes was clicked.
    g_mai.g_shadingFlags = static_cast<int16_t>((shadingCheck_->isChecked() ? 0 : 1) + (textureCheck_->isChecked() ? 0 : 2) +
                                                (syncCheck_->isChecked() ? 4 : 0) + (syncWalkCheck_->isChecked() ? 8 : 0));
    setstore::Key env("Environment");
    if (chShading_) env.setNumber("Shading", g_mai.g_shadingFlags);
    // When ShowModal has hidden this box it cannot be clicked, the mark stays false, and the
    // stored value is left alone.
    if (chModulation_) {
        const int32_t value = modulationCheck_->isChecked() ? 1 : 0;
        env.setNumber("ForceModulation", value);
        Vxi_SetForceModulation(value);
    }
}

// ---- auto-save ---------------------------------------------------------------------------------

QWidget* Env_MainForm::buildAutoSavePage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    autoSaveSwitch_ = Make<QCheckBox>(page, QStringLiteral("AutoSaveSwitch"), U("自動保存を行う"));
    autoSaveIntervalText_ = new QLineEdit(page);
    autoSaveIntervalText_->setObjectName(QStringLiteral("AutoSaveIntervalText"));
    autoSaveIntervalText_->installEventFilter(this);
    checks_[autoSaveIntervalText_] = [this] {
        // The default of 10 and the range of 1 to 60 minutes are repeated in SaveAutoSave; change
        // both places together.
        AutoSave().g_autoSaveInterval = Utl_CheckIntText(autoSaveIntervalText_, 10, 1, 60);
    };
    execAutoSaveOption_[0] = Make<QRadioButton>(page, Named("ExecAutoSaveOption", 0), U("上記時間が経過した時、直ちに保存する"));
    execAutoSaveOption_[1] = Make<QRadioButton>(page, Named("ExecAutoSaveOption", 1),
                                                U("上記時間が経過した後、以下の操作を行った時点で保存する"));
    autoSaveNote1_ = Make<QLabel>(page, QStringLiteral("AutoSaveNote1"), U("・ﾒﾆｭｰ、ﾂｰﾙﾊﾞｰ、ﾊﾟﾚｯﾄﾀﾌﾞのいずれかを選択"));
    autoSaveNote2_ = Make<QLabel>(page, QStringLiteral("AutoSaveNote2"), U("・ｵﾌﾞｼﾞｪｸﾄの選択を解除"));
    auto* red = new QLabel(U("ｳｫｰｸｽﾙｰ時、再生時、ｳｨｻﾞｰﾄﾞ起動時は保存実行されません。"), page);
    red->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(autoSaveSwitch_, 0, 0, 1, 3);
    grid->addWidget(new QLabel(U("自動保存の間隔"), page), 1, 0);
    grid->addWidget(autoSaveIntervalText_, 1, 1);
    grid->addWidget(new QLabel(U("分"), page), 1, 2);
    grid->addWidget(new QLabel(U("自動保存実行のタイミング："), page), 2, 0, 1, 3);
    grid->addWidget(execAutoSaveOption_[0], 3, 0, 1, 3);
    grid->addWidget(execAutoSaveOption_[1], 4, 0, 1, 3);
    grid->addWidget(autoSaveNote1_, 5, 0, 1, 3);
    grid->addWidget(autoSaveNote2_, 6, 0, 1, 3);
    grid->addWidget(red, 7, 0, 1, 3);
    connect(autoSaveSwitch_, &QCheckBox::clicked, this, &Env_MainForm::autoSaveSwitchClick);
    return page;
}

// Enables the interval, the two timing options and their notes together with the switch.
// LoadAutoSave calls it directly, because setChecked does not emit clicked.
void Env_MainForm::autoSaveSwitchClick() {
    const bool on = autoSaveSwitch_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{autoSaveIntervalText_, execAutoSaveOption_[0], execAutoSaveOption_[1],
                                                      autoSaveNote1_, autoSaveNote2_})
        w->setEnabled(on);
}

void Env_MainForm::LoadAutoSave() {
    AutoSaveState& as = AutoSave();
    {
        setstore::Key env("Environment");
        as.g_autoSaveInterval = env.number("AutoSaveInterval", 10);
        as.g_autoSaveExecTiming = env.number("AutoSaveExecTiming", 0);
    }
    // An interval of 0 is how the switch is stored when off. The box then shows 10 instead of 0,
    // so that switching auto-save on starts from a number within the allowed range.
    const bool on = as.g_autoSaveInterval != 0;
    autoSaveSwitch_->setChecked(on);
    autoSaveIntervalText_->setText(QString::number(on ? as.g_autoSaveInterval : 10));
    execAutoSaveOption_[as.g_autoSaveExecTiming != 0 ? 1 : 0]->setChecked(true);
    autoSaveSwitchClick();
}

void Env_MainForm::SaveAutoSave() {
    AutoSaveState& as = AutoSave();
    // The text is checked once more here, so a number not yet accepted through Enter or a change
    // of focus is still brought into the range. Both values are stored without asking whether they
    // changed.
    as.g_autoSaveInterval = autoSaveSwitch_->isChecked() ? Utl_CheckIntText(autoSaveIntervalText_, 10, 1, 60) : 0;
    as.g_autoSaveExecTiming = execAutoSaveOption_[0]->isChecked() ? 0 : 1;
    setstore::Key env("Environment");
    env.setNumber("AutoSaveInterval", as.g_autoSaveInterval);
    env.setNumber("AutoSaveExecTiming", as.g_autoSaveExecTiming);
}

// ---- search paths ---------------------------------------------------------------------------------

namespace {

// The position is the command number used by pathCommand, palPathCommand and ListButtons: 0 add, 1
// change, 2 delete, 3 up, 4 down.
const char* const kListButtons[5] = {"追加...", "変更...", "削除", "上へ", "下へ"};

// The selection rule of the two folder lists.
void ListButtons(QListWidget* list, const std::array<QPushButton*, 5>& buttons, bool deletable) {
    // The current row counts only if it is also selected, since a list keeps its current row after
    // clearSelection. With three folders and the first one selected, up is disabled and down is
    // enabled; with none selected, just adding remains.
    const int row = list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
    buttons[0]->setEnabled(true);
    buttons[1]->setEnabled(row >= 0);
    buttons[2]->setEnabled(row >= 0 && deletable);
    buttons[3]->setEnabled(row > 0);
    buttons[4]->setEnabled(row >= 0 && row < list->count() - 1);
}

int SelectedRow(QListWidget* list) {
    return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

// Makes the row current and selected, the two conditions under which SelectedRow reports it. A
// moved folder can therefore be moved again without a new click.
void SelectRow(QListWidget* list, int row) {
    list->setCurrentRow(row);
    if (QListWidgetItem* item = list->item(row)) item->setSelected(true);
}

}  // namespace

QWidget* Env_MainForm::buildSearchPathPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    pathList_ = new QListWidget(page);
    pathList_->setObjectName(QStringLiteral("PathList"));
    layout->addWidget(pathList_);
    auto* buttons = new QVBoxLayout;
    for (int i = 0; i < 5; ++i) {
        pathCommand_[i] = Make<QPushButton>(page, Named("PathCommand", i), U(kListButtons[i]));
        buttons->addWidget(pathCommand_[i]);
        connect(pathCommand_[i], &QPushButton::clicked, this, [this, i] { pathCommand(i); });
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    // Both signals are needed because selection and current row can change apart: clearSelection,
    // for instance, leaves the current row where it is.
    connect(pathList_, &QListWidget::itemSelectionChanged, this, &Env_MainForm::pathSelectionRule);
    connect(pathList_, &QListWidget::currentRowChanged, this, &Env_MainForm::pathSelectionRule);
    return page;
}

void Env_MainForm::pathSelectionRule() { ListButtons(pathList_, pathCommand_, true); }

// Row i of the list stands for entry i of the engine's list. pathCommand passes row numbers
// straight to the engine, so the list must not be sorted or filtered.
void Env_MainForm::Env_LoadSearchPath() {
    pathList_->clear();
    searchCount_ = Vxi_GetSearchPathNum(1);
    for (int32_t i = 0; i < searchCount_; ++i) {
        vxb::EngineString folder;
        Vxi_GetSearchPath(1, i, folder.out());
        pathList_->addItem(vxb::PathFromEngine(folder.bytes()).trimmed());
    }
    pathSelectionRule();
}

// Makes each change in the engine and in the list side by side so that the rows stay in step.
// Since the engine is changed at once, OK has nothing left to apply, and reject loads the stored
// paths again.
void Env_MainForm::pathCommand(int index) {
    const int row = SelectedRow(pathList_);
    if (index == 0 || index == 1) {
        if (index == 1 && row < 0) return;
        QString folder = index == 1 ? pathList_->item(row)->text() : QString();
        int16_t ret = 0;
        DirSelectForm::GetDir(folder, 0, ret, this);
        if (ret == 1) {
            const vxb::EnginePath text(folder);
            // A folder whose name cannot be expressed for the engine changes neither side, so the
            // two lists stay equal.
            if (text.ok()) {
                if (index == 0) {
                    Vxi_SetSearchPath(1, row, text.c_str());
                    // With row 2 selected the new folder takes row 2 and the old one moves to 3;
                    // with nothing selected it goes to the end of the list.
                    const int at = row >= 0 ? row : pathList_->count();
                    pathList_->insertItem(at, folder);
                    SelectRow(pathList_, at);
                    ++searchCount_;
                } else {
                    Vxi_ChangeSearchPath(1, row, text.c_str());
                    pathList_->item(row)->setText(folder);
                    SelectRow(pathList_, row);
                }
            }
        }
    } else if (index == 2 && row >= 0) {
        Vxi_DeleteSearchPath(1, row);
        // takeItem hands the item over to the caller, so it has to be deleted here; the moving
        // branch below puts it back into the list instead.
        delete pathList_->takeItem(row);
        --searchCount_;
        pathList_->clearSelection();
    } else if ((index == 3 && row > 0) || (index == 4 && row >= 0 && row < pathList_->count() - 1)) {
        const int other = index == 3 ? row - 1 : row + 1;
        Vxi_SwapSearchPath(1, row, other);
        // The target is right in both directions because the item is taken out first: in A, B, C
        // moving B down leaves A, C, and inserting at 2 gives A, C, B.
        QListWidgetItem* item = pathList_->takeItem(row);
        pathList_->insertItem(other, item);
        SelectRow(pathList_, other);
    }
    pathSelectionRule();
}

// Reads the folders from the engine, which pathCommand has kept current, and not from the list,
// whose texts were trimmed for display.
void Env_MainForm::SaveSearchPath() {
    setstore::Key dirs("Directories");
    const int32_t count = Vxi_GetSearchPathNum(1);
    dirs.setNumber("SearchPathNum", count);
    for (int32_t i = 0; i < count; ++i) {
        vxb::EngineString folder;
        Vxi_GetSearchPath(1, i, folder.out());
        dirs.setPath(setstore::IndexedName("SearchPath", i), vxb::PathFromEngine(folder.bytes()));
    }
}

// ---- palette folders ---------------------------------------------------------------------------------

QWidget* Env_MainForm::buildPalettePage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    palCombo_ = new QComboBox(page);
    palCombo_->setObjectName(QStringLiteral("PalCombo"));
    palCombo_->addItems({U("色"), U("テクスチャ"), U("パーツ")});
    grid->addWidget(new QLabel(U("パレットのパス："), page), 0, 0);
    grid->addWidget(palCombo_, 0, 1);
    palLists_ = new QStackedWidget(page);
    for (int k = 0; k < 3; ++k) {
        palList_[k] = new QListWidget(palLists_);
        palList_[k]->setObjectName(Named("PalList", k));
        palLists_->addWidget(palList_[k]);
        connect(palList_[k], &QListWidget::itemSelectionChanged, this, &Env_MainForm::palSelectionRule);
        connect(palList_[k], &QListWidget::currentRowChanged, this, &Env_MainForm::palSelectionRule);
    }
    grid->addWidget(palLists_, 1, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (int i = 0; i < 5; ++i) {
        palPathCommand_[i] = Make<QPushButton>(page, Named("PalPathCommand", i), U(kListButtons[i]));
        palPathCommand_[i]->setEnabled(i == 0);
        buttons->addWidget(palPathCommand_[i]);
        connect(palPathCommand_[i], &QPushButton::clicked, this, [this, i] { palPathCommand(i); });
    }
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2);
    // The combo position selects both the list shown and the kind of folder; the buttons are
    // judged anew because each of the three lists has its own selection.
    connect(palCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int kind) {
        if (kind < 0) return;
        palLists_->setCurrentIndex(kind);
        palSelectionRule();
    });
    return page;
}

void Env_MainForm::palSelectionRule() {
    QListWidget* list = palList_[qBound(0, palCombo_->currentIndex(), 2)];
    // The last folder of a kind cannot be deleted; palPathCommand makes the same test again before
    // it deletes.
    ListButtons(list, palPathCommand_, list->count() > 1);
}

void Env_MainForm::Env_LoadPalPath() {
    for (int k = 0; k < 3; ++k) {
        palList_[k]->clear();
        // The folders the palette shows: a user without one of the kind
        // starts from the installation's, as the palette does.
        Set_TakeInstallationLibrary(int16_t(k + 1));
        setstore::Key user("Directories");
        // The stored names are numbered from 0 without gaps, so the first missing number ends the
        // list; ten folders of a kind at most are read.
        for (int i = 0; i < 10; ++i) {
            const QByteArray name = setstore::IndexedName(kPalStems[k], i);
            if (!user.has(name)) break;
            palList_[k]->addItem(user.path(name));
        }
    }
    // If the combo already stands at 0 no signal follows, so the list and the buttons are set
    // explicitly as well.
    palCombo_->setCurrentIndex(0);
    palLists_->setCurrentIndex(0);
    palSelectionRule();
}

// Works like pathCommand but changes just the list widget. Nothing is stored before
// Env_UpdatePalPath runs on OK, so Cancel needs to undo nothing here.
void Env_MainForm::palPathCommand(int index) {
    QListWidget* list = palList_[qBound(0, palCombo_->currentIndex(), 2)];
    const int row = SelectedRow(list);
    if (index == 0 && list->count() >= 10) {
        Plt::ShowMessage(this, QString(), U("設定できるフォルダ数は9個です。"));
        return;
    }
    if (index == 0 || index == 1) {
        if (index == 1 && row < 0) return;
        QString folder = index == 1 ? list->item(row)->text() : QString();
        int16_t ret = 0;
        DirSelectForm::GetDir(folder, 0, ret, this);
        if (ret == 1) {
            if (index == 0) {
                const int at = row >= 0 ? row : list->count();
                list->insertItem(at, folder);
                SelectRow(list, at);
            } else {
                list->item(row)->setText(folder);
                SelectRow(list, row);
            }
        }
    } else if (index == 2 && row >= 0 && list->count() > 1) {
        delete list->takeItem(row);
        list->clearSelection();
    } else if ((index == 3 && row > 0) || (index == 4 && row >= 0 && row < list->count() - 1)) {
        const int other = index == 3 ? row - 1 : row + 1;
        QListWidgetItem* item = list->takeItem(row);
        list->insertItem(other, item);
        SelectRow(list, other);
    }
    palSelectionRule();
}

// Writes each list under the numbers 0 upwards and removes the numbers left over. If four folders
// were stored and two remain, 0 and 1 are written, 2 and 3 are deleted, and the failing delete of
// 4 ends the loop for that kind.
void Env_MainForm::Env_UpdatePalPath() {
    setstore::Key dirs("Directories");
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 10; ++i) {
            const QByteArray name = setstore::IndexedName(kPalStems[k], i);
            if (i < palList_[k]->count()) {
                if (dirs.setPath(name, palList_[k]->item(i)->text()) != 0) break;
            } else if (Vxi_RegDeleteValue(dirs.handle(), name.constData()) != 0) {
                break;
            }
        }
    }
    // Called after the three kinds are written, so that a palette reading the store finds the new
    // folders.
    if (g_envHooks.updatePaletteTab) g_envHooks.updatePaletteTab();
}

// ---- joystick --------------------------------------------------------------------------------------------

// The live position of the stick (a cyan cross, -110..110 on both axes) or
// the throttle bar (0 at the top, 100 at the bottom).
class EnvJoyPicture : public QWidget {
public:
    // One class for two pictures: a square of 110 pixels for the stick and a bar 24 pixels wide
    // for the throttle. The mode is fixed for the life of the widget.
    EnvJoyPicture(QWidget* parent, bool throttle) : QWidget(parent), throttle_(throttle) {
        setFixedSize(throttle ? 24 : 110, 110);
    }
    // Until the first call the square stays plain white, so a missing joystick does not look like
    // one at rest in the centre.
    void setCross(float x, float y) {
        crossX_ = x;
        crossY_ = y;
        crossShown_ = true;
        update();
    }
    // Level 0..1, or negative for the grey fill of the range steps.
    void setThrottle(float level) {
        level_ = level;
        update();
    }
    bool crossShown() const { return crossShown_; }
    QPointF cross() const { return {crossX_, crossY_}; }
    float level() const { return level_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (throttle_) {
            const QColor grey(64, 64, 64);
            p.fillRect(rect(), grey);
            if (level_ >= 0) {
                // The red part grows upwards from the bottom edge: a level of 0.25 at a height of
                // 110 gives top = 82 and fills the lowest 28 pixels, and a level of 1 fills the
                // bar.
                const int top = int(height() * (1.0 - level_));
                p.fillRect(QRect(0, top, width(), height() - top), Qt::red);
            }
            return;
        }
        p.fillRect(rect(), Qt::white);
        if (!crossShown_) return;
        // Maps -110 to 110 onto the 110 pixels of the widget, two units to a pixel. A position of
        // 0.5 is drawn at 50, and the rim beyond 100 leaves room for the arms of the cross at full
        // deflection.
        p.setWindow(-110, -110, 220, 220);
        p.setPen(QColor(0, 255, 255));
        const QPointF c(crossX_ * 100, crossY_ * 100);
        p.drawLine(c + QPointF(-10, 0), c + QPointF(10, 0));
        p.drawLine(c + QPointF(0, -10), c + QPointF(0, 10));
    }

private:
    bool throttle_;
    float crossX_ = 0, crossY_ = 0, level_ = 0;
    bool crossShown_ = false;
};

namespace {

const char* const kJoyEnter =
    "  ジョイスティックを操作してください。\n  ジョイスティックの調整、スイッチの設定を行う場合は、左の[調整]ボタンを押してください。";
const char* const kJoyCentre = "  ジョイスティックの中心を決定します。ジョイスティックから手を放して、左の[次>>]ボタンを押してください。";
// Indexed by joyStep_. The text for the centre appears at 1 and again at 4, because the rest
// position is measured before and after the ranges; 5 to 8 ask for the switches for up, down, left
// and right.
const char* const kJoyCaptions[9] = {
    kJoyEnter,
    kJoyCentre,
    "  ジョイスティックの動作範囲を決定します。ジョイスティックを前後左右に一杯まで動かしてください。\n"
    "  終わったら左の[次>>]ボタンを押してください。",
    "  スロットルの動作範囲を決定します。スロットルを前後に一杯まで動かしてください。\n"
    "スロットルが無い場合は、何もせずに左の[次>>]ボタンを押してください。\n  終わったら左の[次>>]ボタンを押してください。",
    kJoyCentre,
    "  視線方向を上に向けるスイッチの設定をします。設定したいスイッチを押してください。\n設定しない場合は、左の[次>>]ボタンを押してください。",
    "  視線方向を下に向けるスイッチの設定をします。設定したいスイッチを押してください。\n設定しない場合は、左の[次>>]ボタンを押してください。",
    "  視線方向を左に向けるスイッチの設定をします。設定したいスイッチを押してください。\n設定しない場合は、左の[次>>]ボタンを押してください。",
    "  視線方向を右に向けるスイッチの設定をします。設定したいスイッチを押してください。\n設定しない場合は、左の[次>>]ボタンを押してください。",
};

void Paint(QLabel* picture, bool red) {
    picture->setStyleSheet(red ? QStringLiteral("background: red") : QStringLiteral("background: rgb(64,64,64)"));
}

}  // namespace

QWidget* Env_MainForm::buildJoystickPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    calibrateButton_ = Make<QPushButton>(page, QStringLiteral("CalibrateButton"), U("調整"));
    captionLabel10_ = Make<QLabel>(page, Named("CaptionLabel", 10));
    captionLabel10_->setWordWrap(true);
    posPicture_ = new EnvJoyPicture(page, false);
    posPicture_->setObjectName(QStringLiteral("PosPicture"));
    throttlePicture_ = new EnvJoyPicture(page, true);
    throttlePicture_->setObjectName(QStringLiteral("ThrottlePicture"));
    grid->addWidget(calibrateButton_, 0, 0);
    grid->addWidget(captionLabel10_, 0, 1, 1, 4);
    grid->addWidget(posPicture_, 1, 0);
    grid->addWidget(throttlePicture_, 1, 1);
    grid->addWidget(new QLabel(U("指定方向へ進む"), page), 2, 0);
    grid->addWidget(new QLabel(U("速度"), page), 2, 1);
    auto* dirs = new QGridLayout;
    // Column and row of the four squares, in the order up, down, left, right. Square i belongs to
    // g_joystickButtons[2 + i] and to calibration step 5 + i.
    const QPoint at[4] = {{1, 0}, {1, 2}, {0, 1}, {2, 1}};
    for (int i = 0; i < 4; ++i) {
        dirPicture_[i] = Make<QLabel>(page, Named("DirPicture", i));
        dirPicture_[i]->setFixedSize(20, 20);
        Paint(dirPicture_[i], false);
        dirs->addWidget(dirPicture_[i], at[i].y(), at[i].x());
    }
    grid->addLayout(dirs, 1, 2);
    grid->addWidget(new QLabel(U("視線方向を変える"), page), 2, 2);
    const char* const hidden[2] = {"物体のクリック", "モードの変更"};
    for (int i = 0; i < 2; ++i) {
        buttonPicture_[i] = Make<QLabel>(page, Named("ButtonPicture", i));
        buttonPicture_[i]->setVisible(false);
        auto* label = new QLabel(U(hidden[i]), page);
        label->setVisible(false);
    }
    connect(calibrateButton_, &QPushButton::clicked, this, &Env_MainForm::calibrateClick);
    return page;
}

void Env_MainForm::setJoyCaption(int step) { captionLabel10_->setText(U(kJoyCaptions[qBound(0, step, 8)])); }

void Env_MainForm::LoadJoystick() {
    joySaved_ = false;
    // Without a usable joystick nothing is saved and joySaved_ stays false, which makes
    // RestoreJoystick do nothing.
    if (g_joy.g_joystickState < 1) {
        calibrateButton_->setEnabled(false);
        return;
    }
    // Keeps the calibration and the switch masks as they were when the dialog opened, since the
    // steps of calibrateClick overwrite both at once and reject has to put them back.
    Vxi_GetJoyCalibrate(savedMin_, savedMax_, savedOrigin_, savedThreshold_, &savedThrottle_);
    std::copy(std::begin(g_joy.g_joystickButtons), std::end(g_joy.g_joystickButtons), savedButtons_);
    joySaved_ = true;
    calibrateButton_->setEnabled(true);
}

void Env_MainForm::RestoreJoystick() {
    if (!joySaved_) return;
    Vxi_SetJoyCalibrate(savedMin_, savedMax_, savedOrigin_, savedThreshold_, savedThrottle_);
    std::copy(std::begin(savedButtons_), std::end(savedButtons_), g_joy.g_joystickButtons);
}

// Runs for each beat of the timer. During a calibration it first gathers raw readings for the
// current step; in either case it then shows the live position. calibrateClick later turns the
// gathered numbers into calibration values.
void Env_MainForm::joyTimerTick() {
    if (g_joy.g_joystickState == 0) {
        captionLabel10_->setText(U("ジョイスティックは利用できません"));
        joyTimer_->stop();
        return;
    }
    int32_t raw[3] = {0, 0, 0}, pressed = 0;
    if (joyStep_ > 0) {
        if (Vxi_GetJoystickVal(raw, &pressed) < 0) {
            raw[0] = raw[1] = raw[2] = 0;
            pressed = 0;
        }
        switch (joyStep_) {
        case 1:
            // Overwritten at each tick, so the reading that counts is the last one before the user
            // goes on. The ranges start from the same reading, which lets the next steps widen
            // them from the rest position.
            centre1_[0] = raw[0];
            centre1_[1] = raw[1];
            for (int a = 0; a < 3; ++a) rangeMin_[a] = rangeMax_[a] = raw[a];
            break;
        case 2:
        case 3:
            // Step 2 covers axes 0 and 1, the stick, and step 3 covers axis 2, the throttle. The
            // limits just move outwards, so the user may let go of the stick before going on.
            for (int a = joyStep_ == 2 ? 0 : 2; a < (joyStep_ == 2 ? 2 : 3); ++a) {
                rangeMin_[a] = std::min(rangeMin_[a], raw[a]);
                rangeMax_[a] = std::max(rangeMax_[a], raw[a]);
            }
            break;
        case 4:
            centre2_[0] = raw[0];
            centre2_[1] = raw[1];
            break;
        default:
            // The mask stays pending after the switch is released, so it can be pressed first and
            // confirmed later. Step 5 fills entry 2, step 8 entry 5. A press that already belongs
            // to another entry sets the pending mask back to -1, and calibrateClick then stores
            // -1, meaning no switch.
            if (pressed != 0) pendingMask_ = pressed;
            if (pendingMask_ != -1) g_joy.g_joystickButtons[joyStep_ - 3] = pendingMask_;
            for (int i = 0; i < 6; ++i)
                if (i != joyStep_ - 3 && pressed == g_joy.g_joystickButtons[i]) pendingMask_ = -1;
            break;
        }
    }
    float x = 0, y = 0, z = 0;
    int32_t mask = 0;
    if (Vxi_GetJoystickPos(&x, &y, &z, &mask) < 0) x = y = z = 0, mask = 0;
    posPicture_->setCross(x, y);
    // The negative level paints the bar plain grey during steps 1 and 2, in which the throttle is
    // not being measured.
    throttlePicture_->setThrottle(joyStep_ == 1 || joyStep_ == 2 ? -1.0f : z);
    for (int i = 0; i < 4; ++i) {
        // A direction without a switch, mask -1, is passed over unless it is the one being set in
        // this step.
        if (5 + i != joyStep_ && g_joy.g_joystickButtons[2 + i] == -1) continue;
        // The whole mask is compared, so two switches held together light a square just when that
        // very combination was stored for it.
        const bool red = (5 + i == joyStep_ && pendingMask_ != -1) || mask == g_joy.g_joystickButtons[2 + i];
        Paint(dirPicture_[i], red);
    }
}

// Ends one calibration step and begins the next, from 0 (not started) to 8 (last switch). Leaving
// step 8 finishes the run and sets calibrationDone_, without which SaveJoystick stores nothing.
void Env_MainForm::calibrateClick() {
    if (joyStep_ == 8) {
        g_joy.g_joystickButtons[5] = pendingMask_;
        setJoyCaption(0);
        calibrateButton_->setText(U("調整"));
        Plt::ShowMessage(this, U("ジョイスティックの調整"), U("ジョイスティックの調整が終了しました。"), Plt::MsgIcon::Information);
        joyStep_ = 0;
        calibrationDone_ = true;
        pendingMask_ = -1;
        return;
    }
    int32_t mn[3], mx[3], org[3], thr[3], throttle = 0;
    // Each step changes its own part of the calibration, so the current values are read first and
    // the full set is written back; the parts of the other steps survive.
    Vxi_GetJoyCalibrate(mn, mx, org, thr, &throttle);
    switch (joyStep_) {
    case 0:
        // A new run begins with no switches assigned, so that old masks do not count as duplicates
        // in the later steps.
        for (int32_t& b : g_joy.g_joystickButtons) b = -1;
        calibrateButton_->setText(U("次>>"));
        break;
    case 1:
        org[0] = centre1_[0];
        org[1] = centre1_[1];
        break;
    case 2:
        for (int a = 0; a < 2; ++a) mn[a] = rangeMin_[a], mx[a] = rangeMax_[a];
        break;
    case 3:
        mn[2] = rangeMin_[2];
        mx[2] = rangeMax_[2];
        // A throttle counts as present when its raw range is wider than 999: readings from 0 to
        // 1000 give 1. If the user has no throttle and moves nothing, both limits stay equal and
        // the result is 0.
        throttle = mx[2] - mn[2] > 999 ? 1 : 0;
        break;
    case 4:
        for (int a = 0; a < 2; ++a) {
            // The origin is the middle of the two rest readings, and the threshold is half their
            // distance plus a fifth. Readings of 500 and 520 give origin 510 and threshold 10 *
            // 1.2 = 12, so both rest positions lie within the threshold.
            org[a] = int32_t(std::nearbyint((centre1_[a] + centre2_[a]) / 2.0));
            thr[a] = int32_t(std::nearbyint(std::abs(centre1_[a] - centre2_[a]) / 2.0 * 1.2));
        }
        break;
    default:
        g_joy.g_joystickButtons[joyStep_ - 3] = pendingMask_;
        break;
    }
    Vxi_SetJoyCalibrate(mn, mx, org, thr, throttle);
    ++joyStep_;
    int32_t sum = 0;
    for (int i = 2; i < 6; ++i) sum += g_joy.g_joystickButtons[i];
    g_joy.g_joystickHatSwitch = sum >= 1 ? 1 : 0;
    // Cleared for the next step, so that the switch just assigned is not carried over to the
    // following direction.
    pendingMask_ = -1;
    setJoyCaption(joyStep_);
}

void Env_MainForm::SaveJoystick() {
    // A run that was broken off or not begun leaves the stored calibration untouched.
    if (!calibrationDone_) return;
    int32_t mn[3], mx[3], org[3], thr[3], throttle = 0;
    Vxi_GetJoyCalibrate(mn, mx, org, thr, &throttle);
    setstore::Key joy("Joystick");
    joy.setText("Calibrate", QStringLiteral("Yes"));
    const char axes[3] = {'X', 'Y', 'Z'};
    // The key names, including the spelling of "Orgine", are part of the stored data. Under
    // another name the numbers would be written beside the ones already saved instead of replacing
    // them.
    for (int a = 0; a < 3; ++a) {
        joy.setNumber(QByteArray("Min") + axes[a], mn[a]);
        joy.setNumber(QByteArray("Max") + axes[a], mx[a]);
        joy.setNumber(QByteArray("Orgine") + axes[a], org[a]);
        joy.setNumber(QByteArray("Threshold") + axes[a], thr[a]);
    }
    joy.setNumber("Throttle", throttle);
    joy.setNumber("HatSwitch", g_joy.g_joystickHatSwitch);
    // In the order of g_joystickButtons: entries 2 to 5 are up, down, left and right, as in the
    // calibration steps 5 to 8. An entry without a switch is stored as -1.
    const char* const names[6] = {"Button1", "Button2", "ButtonUp", "ButtonDown", "ButtonLeft", "ButtonRight"};
    for (int i = 0; i < 6; ++i) joy.setNumber(names[i], g_joy.g_joystickButtons[i]);
    g_joy.g_joystickState = 2;
}

/*
 * Builds the outline editor dialog and routes its commands. Menus and toolbar come from two static
 * tables; a triggered action passes its command key to runCommand, which calls the editing step
 * and then notifyChange. The outline being edited is sec_, while open_ and openView_ hold the
 * state that Restore and Cancel go back to. Several choices are shown twice, as menu entry and as
 * tool button, check box or radio button, and the code here keeps both in step. The constructor
 * must build the widgets, then read the settings, then load an outline, because each step uses
 * what the one before it set up.
 */
#include "shapes/mdl_edit_form.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/drw_redraw.h"
#include "core/sel_selection.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "dialogs/fdl_common.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "shapes/mdl_grid_form.h"
#include "shapes/shp_edit_picture.h"

namespace {

// These captions also serve as lookup keys: buildLayout puts table rows with the same text into
// the same menu, so a changed caption must change for all its rows together. kRotate is compared
// by text as well, to choose the sub-menu's object name.
const char* const kEdit = "編集(&E)";
const char* const kView = "表示(&V)";
const char* const kArrange = "整列(&M)";
const char* const kOption = "ｵﾌﾟｼｮﾝ(&O)";
const char* const kRotate = "回転";
const char* const kArcSet = "円弧設定";

// Holds the drawing area square with its scroll bars at its right and
// bottom edges.
class PictureHost : public QWidget {
public:
    // The callback runs after each new placement and may be empty. The three pointers below are
    // used without a null check, so they must be set before the host gets its first resize event.
    PictureHost(QWidget* parent, std::function<void()> placed) : QWidget(parent), placed_(std::move(placed)) {}
    QWidget* picture = nullptr;
    QScrollBar* v = nullptr;
    QScrollBar* h = nullptr;

protected:
    // The picture gets the largest square that leaves room for a bar on both sides. With bars 15
    // wide, a host of 500 x 400 gives min(485, 385) = 385, so the vertical bar stands at x = 385
    // and the rest of the width stays empty. The lower limit of 1 keeps the side positive when the
    // host is smaller than a bar.
    void resizeEvent(QResizeEvent*) override {
        const int sb = v->sizeHint().width();
        const int side = std::max(1, std::min(width() - sb, height() - sb));
        picture->setGeometry(0, 0, side, side);
        v->setGeometry(side, 0, sb, side);
        h->setGeometry(0, side, side, sb);
        if (placed_) placed_();
    }

private:
    std::function<void()> placed_;
};

}  // namespace

// Row order is display order, and a menu appears where its first row stands. The name column is
// the key under which other methods find the action, so its spelling has to match theirs exactly;
// the command column is what runCommand compares.
const QVector<ShpCommandEntry>& Shp_MenuTable() {
    // Built once on the first call and then shared, so callers may keep the reference.
    static const QVector<ShpCommandEntry> table = {
        {kEdit, nullptr, "undoMenu", "元に戻す", "Undo", false},
        {kEdit, nullptr, "AddModeMenu", "追加モード", "AddMode", true},
        {kEdit, nullptr, "SelModeMenu", "選択モード", "SelMode", true},
        {kEdit, nullptr, "AllSelectMenu", "全て選択", "AllSelect", false},
        {kEdit, nullptr, "UnAllSelectMenu", "全て選択解除", "UnAllSelect", false},
        {kEdit, nullptr, "mirrorCopyMenu", "鏡面コピー", "mirrorCopy", false},
        {kEdit, kRotate, "Rotate45Menu", "45度", "Rotate45", false},
        {kEdit, kRotate, "Rotate90Menu", "90度", "Rotate90", false},
        {kEdit, kRotate, "Rotate180Menu", "180度", "Rotate180", false},
        {kEdit, kRotate, "RotateAngleMenu", "角度指定", "RotateAngle", false},
        {kEdit, kRotate, "RotateFreeMenu", "任意", "rotate", false},
        {kEdit, nullptr, "ReverseMenu", "反転", "Reverse", false},
        {kEdit, nullptr, "DeleteMenu", "削除", "Delete", false},
        {kEdit, nullptr, "SmoothOnMenu", "スムーズ設定", "SmoothOn", false},
        {kEdit, nullptr, "SmoothOffMenu", "スムーズ解除", "SmoothOff", false},
        {kEdit, nullptr, "snapGridMenu", "グリッドに合わせる", "SnapGrid", true},
        {kView, nullptr, "MagniMenu", "拡大", "Magni", false},
        {kView, nullptr, "ReduceMenu", "縮小", "Reduce", false},
        {kView, nullptr, "ViewAllMenu", "全体表示", "ViewAll", false},
        {kArrange, nullptr, "ArrangeLineMenu", "直線に並べる", "ArrangeLine", false},
        {kArrange, nullptr, "ArrangeArcMenu", "円弧に並べる", "ArrangeArc", false},
        {kOption, nullptr, "SepareteMenu", "等間隔に分割", "Separate", true},
        {kOption, kArcSet, "ArcSentorMenu", "中心点で指定", "ArcCentre", true},
        {kOption, kArcSet, "ArcRadiusMenu", "半径で指定", "ArcRadius", true},
        {kOption, kArcSet, "R_RoundMenu", "時計周り", "Clockwise", true},
        {kOption, kArcSet, "L_RoundMenu", "反時計周り", "CounterClockwise", true},
        {kOption, nullptr, "GridIntervalMenu", "グリッド間隔", "GridInterval", false},
    };
    return table;
}

// The names differ from those in the menu table because both sets of actions go into the same
// hash, where an equal name would replace the earlier entry. A row shares its command key with its
// menu twin, and an empty caption makes buildLayout borrow the twin's text.
const QVector<ShpCommandEntry>& Shp_ToolTable() {
    static const QVector<ShpCommandEntry> table = {
        {nullptr, nullptr, "Undo", "", "Undo", false},
        {nullptr, nullptr, "AddMode", "追加モード", "AddMode", true},
        {nullptr, nullptr, "SelMode", "選択モード", "SelMode", true},
        {nullptr, nullptr, "AllSelect", "全て選択", "AllSelect", false},
        {nullptr, nullptr, "UnAllSelect", "全て選択解除", "UnAllSelect", false},
        {nullptr, nullptr, "mirrorCopy", "鏡面コピー", "mirrorCopy", false},
        {nullptr, nullptr, "rotate", "", "rotate", false},
        {nullptr, nullptr, "Reverse", "", "Reverse", false},
        {nullptr, nullptr, "Delete", "", "Delete", false},
        {nullptr, nullptr, "SmoothOn", "スムーズ設定", "SmoothOn", false},
        {nullptr, nullptr, "SmoothOff", "スムーズ解除", "SmoothOff", false},
        {nullptr, nullptr, "SnapGrid", "グリッドに合わせる", "SnapGrid", true},
        {nullptr, nullptr, "Magni", "拡大", "Magni", false},
        {nullptr, nullptr, "Reduce", "縮小", "Reduce", false},
        {nullptr, nullptr, "ViewAll", "全体表示", "ViewAll", false},
        {nullptr, nullptr, "ArrangeLine", "", "ArrangeLine", false},
        {nullptr, nullptr, "ArrangeArc", "", "ArrangeArc", false},
    };
    return table;
}

// buildLayout comes first because readSettings and loadSection write into its actions and boxes
// without checking that they exist.
Mdl_EditForm::Mdl_EditForm(int16_t shapeType, QWidget* parent) : QDialog(parent), shapeType_(shapeType) {
    setObjectName(QStringLiteral("Mdl_EditForm"));
    setWindowTitle(QStringLiteral("断面編集"));
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    buildLayout();
    // Paired with the call with false in the destructor; the two must stay balanced.
    Fdl_LevWindowStacking(true);
    readSettings();
    // A form that is shown without an outline still has a valid one.
    loadSection(ShpSection{{{0.0f, -0.5f}, {0.5f, 0.0f}}, {0, 0}});
}

Mdl_EditForm::~Mdl_EditForm() {
    // The picture hands its focus, key and mouse events to the form, and
    // tearing the dialog down takes the focus from it: the picture (with its
    // host and scroll bars) goes first, while the form is still whole.
    delete picture_->parentWidget();
    // The host took the picture and both scroll bars with it, so the pointers are cleared rather
    // than left dangling for the rest of the teardown.
    picture_ = nullptr;
    vScroll_ = hScroll_ = nullptr;
    Fdl_LevWindowStacking(false);
}

// The form works on its own copy, so section is untouched until the modal loop has ended with
// Accepted.
bool Mdl_EditForm::Edit(ShpSection& section, int16_t shapeType, QWidget* owner, OwnerParams params) {
    Mdl_EditForm form(shapeType, owner);
    form.setOwnerParams(std::move(params));
    form.loadSection(section);
    // Remembered before hiding, since isVisible() is false afterwards. An owner that was hidden
    // from the start is therefore not shown at the end.
    const bool ownerShown = owner && owner->isVisible();
    if (ownerShown) owner->hide();
    const bool ok = Plt::RunModal(form) == QDialog::Accepted;
    if (ok) section = form.section();
    if (ownerShown) {
        owner->show();
        Utl_SetTopMost(owner, HWND_TOPMOST);
    }
    // Runs after Cancel too, since Preview may have written to the shape in the meantime.
    Drw_RedrawAll();
    return ok;
}

// Creates the widgets in display order and fills actions_, which the rest of the class uses to
// reach menu entries and tool buttons by name.
void Mdl_EditForm::buildLayout() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    auto* bar = new QMenuBar(this);
    top->setMenuBar(bar);
    // Holds menus and sub-menus together. A top menu is keyed by its caption, a sub-menu by menu
    // caption, slash and its own caption, so equal sub-menu texts under different menus would stay
    // apart.
    QHash<QString, QMenu*> menus;
    for (const ShpCommandEntry& e : Shp_MenuTable()) {
        const QString menuCaption = QString::fromUtf8(e.menu);
        QMenu* menu = menus.value(menuCaption);
        if (!menu) {
            menu = bar->addMenu(menuCaption);
            menus.insert(menuCaption, menu);
        }
        if (e.submenu) {
            const QString key = menuCaption + u'/' + QString::fromUtf8(e.submenu);
            QMenu* sub = menus.value(key);
            if (!sub) {
                sub = menu->addMenu(QString::fromUtf8(e.submenu));
                // A sub-menu is represented by its own action, which is registered like an entry
                // so that it can be found by name. Whatever is not kRotate gets the ArcSetMenu
                // name, so a third sub-menu would need its own case here.
                sub->menuAction()->setObjectName(qstrcmp(e.submenu, kRotate) == 0
                                                     ? QStringLiteral("RotateMenu")
                                                     : QStringLiteral("ArcSetMenu"));
                actions_.insert(sub->menuAction()->objectName(), sub->menuAction());
                menus.insert(key, sub);
            }
            menu = sub;
        }
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setCheckable(e.checkable);
        // The shortcut is set on the menu entry alone; giving it to the tool button as well would
        // make it ambiguous, and Qt would then trigger neither.
        if (QLatin1String(e.name) == QLatin1String("undoMenu")) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        const QString command = QString::fromUtf8(e.command);
        // Qt flips a checkable action before it emits triggered, so runCommand already sees the
        // new state. setChecked does not emit triggered, which lets the code synchronise twins
        // without running commands again.
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command, true); });
        actions_.insert(a->objectName(), a);
    }
    // The group makes the two mode entries exclusive. The tool buttons get a group of their own
    // further down, and setModeChoice carries the choice from one group to the other.
    auto* modeMenus = new QActionGroup(this);
    modeMenus->addAction(actions_.value(QStringLiteral("AddModeMenu")));
    modeMenus->addAction(actions_.value(QStringLiteral("SelModeMenu")));

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("Toolbar1"));
    tools->setIconSize(QSize(20, 20));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ShpCommandEntry& e : Shp_ToolTable()) {
        QAction* a = tools->addAction(Shp_ToolIcon(QString::fromUtf8(e.name)), QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromUtf8(e.name));
        a->setCheckable(e.checkable);
        // Buttons without a text tell what they do by the menu caption.
        for (const ShpCommandEntry& m : Shp_MenuTable())
            if (QLatin1String(m.command) == QLatin1String(e.command) && !*e.caption)
                a->setText(QString::fromUtf8(m.caption));
        const QString command = QString::fromUtf8(e.command);
        // The false tells runCommand that the tool button was clicked, so that it reads this
        // button's state and updates the menu twin.
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command, false); });
        actions_.insert(a->objectName(), a);
    }
    auto* modeTools = new QActionGroup(this);
    modeTools->addAction(actions_.value(QStringLiteral("AddMode")));
    modeTools->addAction(actions_.value(QStringLiteral("SelMode")));
    top->addWidget(tools);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(2, 2, 2, 2);
    // A new size repaints the figures; the commands keep their state.
    auto* host = new PictureHost(this, [this] { picture_->update(); });
    picture_ = new ShpEditPicture(this, host);
    vScroll_ = new QScrollBar(Qt::Vertical, host);
    vScroll_->setObjectName(QStringLiteral("VScroll1"));
    hScroll_ = new QScrollBar(Qt::Horizontal, host);
    hScroll_->setObjectName(QStringLiteral("HScroll1"));
    // The form's ranges run from a positive end (left, top) to a negative
    // one; the bars show them inverted.
    for (QScrollBar* s : {hScroll_, vScroll_}) {
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setPageStep(10);
    }
    // The host places these three in its resize event, so they are handed over before the dialog
    // can be shown.
    host->picture = picture_;
    host->v = vScroll_;
    host->h = hScroll_;
    host->setMinimumSize(200, 200);
    connect(hScroll_, &QScrollBar::valueChanged, this, [this](int v) { scrolled(true, v); });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this](int v) { scrolled(false, v); });
    middle->addWidget(host, 1);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("Picture1"));
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 0, 0, 0);
    // Makes a side button, connects it to a member function and adds it to the column; the call
    // order below is the order on screen.
    auto button = [&](const char* name, const char* caption, void (Mdl_EditForm::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), side);
        b->setObjectName(QString::fromUtf8(name));
        // Push buttons in a dialog are auto-default otherwise, and Enter on a focused one would
        // click it. Here Enter is kept for confirming an arc or a rotation.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        sideLayout->addWidget(b);
    };
    button("OKCmd", "ＯＫ", &Mdl_EditForm::okClicked);
    button("PreviewCmd", "ﾌﾟﾚﾋﾞｭｰ", &Mdl_EditForm::previewClicked);
    button("RestoreCmd", "元に戻す", &Mdl_EditForm::restoreSection);
    button("CancelCmd", "ｷｬﾝｾﾙ", &Mdl_EditForm::reject);

    auto* grid = new QGridLayout;
    const char* labels[3] = {"点", "Ｘ", "Ｙ"};
    // The index is the meaning of the box: 0 is the point number, 1 is X and 2 is Y. panelEdited
    // receives the same index.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), side), i, 0);
        pointText_[i] = new QLineEdit(side);
        pointText_[i]->setObjectName(QStringLiteral("PointText_%1").arg(i));
        pointText_[i]->setAlignment(Qt::AlignRight);
        // Lets eventFilter catch Enter before the box handles it.
        pointText_[i]->installEventFilter(this);
        // editingFinished also comes when the focus merely leaves the box. isModified is true only
        // after typing, since setText clears it, so passing through a box changes no point.
        connect(pointText_[i], &QLineEdit::editingFinished, this, [this, i] {
            if (pointText_[i]->isModified()) panelEdited(i);
        });
        grid->addWidget(pointText_[i], i, 1);
    }
    sideLayout->addLayout(grid);

    sepChk_ = new QCheckBox(QStringLiteral("等間隔に分割"), side);
    sepChk_->setObjectName(QStringLiteral("SepChk"));
    // clicked comes from the user and not from setChecked, so the box and the menu entry can set
    // each other without a loop.
    connect(sepChk_, &QCheckBox::clicked, this,
            [this](bool on) { actions_.value(QStringLiteral("SepareteMenu"))->setChecked(on); });
    sideLayout->addWidget(sepChk_);
    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(new QLabel(QStringLiteral("分割数"), side));
    sepCnt_ = new QLineEdit(side);
    sepCnt_->setObjectName(QStringLiteral("SepCnt"));
    sepCnt_->setAlignment(Qt::AlignRight);
    sepCnt_->installEventFilter(this);
    sepRow->addWidget(sepCnt_);
    sideLayout->addLayout(sepRow);

    const char* options[2] = {"中心", "半径"};
    for (int i = 0; i < 2; ++i) {
        option1_[i] = new QRadioButton(QString::fromUtf8(options[i]), side);
        option1_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // Writes the menu pair directly, as runCommand does in the other direction. Both radio
        // buttons share a parent, so Qt itself clears the one not clicked.
        connect(option1_[i], &QRadioButton::clicked, this, [this, i] {
            actions_.value(QStringLiteral("ArcSentorMenu"))->setChecked(i == 0);
            actions_.value(QStringLiteral("ArcRadiusMenu"))->setChecked(i == 1);
        });
        sideLayout->addWidget(option1_[i]);
    }
    rText_ = new QLineEdit(side);
    rText_->setObjectName(QStringLiteral("R_Text"));
    rText_->setAlignment(Qt::AlignRight);
    sideLayout->addWidget(rText_);
    sideLayout->addStretch(1);
    middle->addWidget(side);
    top->addLayout(middle, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(true);
    message_ = new QLabel(status);
    message_->setObjectName(QStringLiteral("Message"));
    // Lit while the drawing area takes the keys.
    keyOk_ = new QLabel(QString::fromUtf8("キー入力"), status);
    keyOk_->setObjectName(QStringLiteral("KeyOK"));
    keyOk_->setEnabled(false);
    status->addWidget(message_, 1);
    status->addPermanentWidget(keyOk_);
    top->addWidget(status);
    resize(560, 470);
}

// Fills the controls from the stored settings, setting both halves of each pair and both twins. It
// uses setChecked throughout, so no command runs while the form is being built.
void Mdl_EditForm::readSettings() {
    setstore::Key env("Environment");
    // Exactly 1 counts as on; another stored number, such as 2 or -1, reads as off. The default
    // passed for an absent entry is 1.
    auto on = [&](const char* name) {
        int32_t v = 1;
        Set_GetLongDefault(env.handle(), name, v, 1);
        return v == 1;
    };
    // An absent entry is first written with its fallback and then read back; if it is still absent
    // after that, the fallback is used directly.
    auto text = [&](const char* name, const char* fallback) {
        if (!env.has(name)) env.setText(name, QString::fromLatin1(fallback));
        return env.has(name) ? env.text(name) : QString::fromLatin1(fallback);
    };
    const bool centre = on("ShpOperationCenter");
    actions_.value(QStringLiteral("ArcSentorMenu"))->setChecked(centre);
    actions_.value(QStringLiteral("ArcRadiusMenu"))->setChecked(!centre);
    option1_[centre ? 0 : 1]->setChecked(true);
    // Despite the key's name, the value 1 selects L_RoundMenu, the entry counterClockwise() reads.
    // writeSettings stores it the same way round, so both places must change together.
    const bool ccw = on("ShpClockwise");
    actions_.value(QStringLiteral("L_RoundMenu"))->setChecked(ccw);
    actions_.value(QStringLiteral("R_RoundMenu"))->setChecked(!ccw);
    setModeChoice(on("ShpMouseAddPoint"));
    const bool snap = on("ShpSnapGrid");
    // Set directly instead of through setSnap, which would also put its snapping text into the
    // status bar.
    actions_.value(QStringLiteral("SnapGrid"))->setChecked(snap);
    actions_.value(QStringLiteral("snapGridMenu"))->setChecked(snap);
    rText_->setText(text("ShpRadius", "0.5"));
    const bool separate = on("ShpSeparate");
    actions_.value(QStringLiteral("SepareteMenu"))->setChecked(separate);
    sepChk_->setChecked(separate);
    sepCnt_->setText(text("ShpSeparateCount", "5"));
}

// Called on OK, so choices made before a Cancel are not kept. One entry of each pair is stored,
// and readSettings derives the other as its opposite.
void Mdl_EditForm::writeSettings() {
    setstore::Key env("Environment");
    auto put = [&](const char* name, const char* action) {
        env.setNumber(name, actions_.value(QString::fromLatin1(action))->isChecked() ? 1 : 0);
    };
    put("ShpOperationCenter", "ArcSentorMenu");
    put("ShpClockwise", "L_RoundMenu");
    put("ShpMouseAddPoint", "AddModeMenu");
    put("ShpSnapGrid", "SnapGrid");
    // Stored as typed, without a check that it is a number.
    env.setText("ShpRadius", rText_->text());
    put("ShpSeparate", "SepareteMenu");
    env.setText("ShpSeparateCount", sepCnt_->text());
}

// Brings the outline into a valid form, takes the snapshot and then lets restoreSection set up
// marks, current point and panel, so loading and Restore share one path.
void Mdl_EditForm::loadSection(const ShpSection& section) {
    sec_ = section;
    // Keeps one flag per point: missing flags are added as 0 and surplus ones are cut off.
    sec_.flags.resize(sec_.points.size());
    // An empty outline gets two points at the origin and a single point gets one more, so index 0
    // is valid for restoreSection.
    while (sec_.points.size() < 2) {
        sec_.points.append(ShpPoint{});
        sec_.flags.append(0);
    }
    // Point indices are 16-bit.
    if (sec_.points.size() > 32767) {
        // 32767 is the largest int16_t value; points beyond that count are dropped from the end.
        sec_.points.resize(32767);
        sec_.flags.resize(32767);
    }
    bandState_ = 0;
    zoomMode_ = 0;
    // Must come before takeSnapshot: restoreSection copies openView_ back into view_, so with the
    // order reversed the view of the previous outline would return.
    openingView();
    takeSnapshot();
    restoreSection();
    Shp_SaveUndo();
    Shp_SyncScrollBars();
    arcMode_ = 0;
    zoomMode_ = 0;
    rotateMode_ = 0;
    // Repeated after Shp_SaveUndo, so that a freshly loaded outline starts with nothing to undo.
    setEnabledCommand("undoMenu", "Undo", false);
    // Makes the loaded outline the baseline for later comparisons. restoreSection has already
    // called notifyChange, so loading an outline that differs from the last one announced does
    // emit sectionChanged.
    lastNotified_ = sec_;
}

void Mdl_EditForm::takeSnapshot() {
    open_ = sec_;
    openView_ = view_;
}

// Returns true when the outline must not be used; the user has then already been told, and the
// caller just returns.
bool Mdl_EditForm::refuseCoincident() {
    if (!sec_.allCoincide()) return false;
    Plt::ShowMessage(this, QStringLiteral("ドモラ２"),
                     QStringLiteral("すべての頂点が重なっているため、形状作成できません。"), Plt::MsgIcon::Warning);
    return true;
}

// The outline is checked first, so the warning appears even without a parameter source. The source
// is called at each click and so delivers the owner's values of that moment. The settings are not
// written here.
void Mdl_EditForm::previewClicked() {
    if (refuseCoincident()) return;
    if (!ownerParams_) return;
    Shp_ApplySectionToShape(shapeType_, g_sel.g_currentModel, g_sel.g_currentShape, sec_, ownerParams_());
    Sel_StoreObjectFields();
    Drw_RedrawAll();
}

// A refused outline leaves the form open with the settings unwritten; writing comes only after the
// check has passed.
void Mdl_EditForm::okClicked() {
    if (refuseCoincident()) return;
    writeSettings();
    accept();
}

// Restores the outline before the dialog closes, so section() and listeners to sectionChanged see
// the opening state. The Cancel button arrives here, and so does Escape when keyPressEvent passes
// it on.
void Mdl_EditForm::reject() {
    sec_ = open_;
    view_ = openView_;
    notifyChange();
    QDialog::reject();
}

// Goes back to the snapshot and resets everything that refers to point indices. The outline is
// replaced first, because the marks, the panel and the open or closed state are all taken from it.
void Mdl_EditForm::restoreSection() {
    sec_ = open_;
    view_ = openView_;
    // fill also resizes, which keeps exactly one mark per point when the number of points has
    // changed.
    pointMarks_.fill(0, sec_.count());
    markState_ = 0;
    currentPoint_ = 0;
    endModes();
    Shp_DrawAll();
    Shp_PanelSetData(currentPoint_);
    enableOpenCommands();
    // Restoring is not itself undoable: the undo command is switched off with it.
    setEnabledCommand("undoMenu", "Undo", false);
    notifyChange();
}

// Mirror copy, both arrangements and reversing are offered for an open outline only. Call it again
// whenever the outline may have opened or closed.
void Mdl_EditForm::enableOpenCommands() {
    const bool open = !sec_.isClosed();
    setEnabledCommand("mirrorCopyMenu", "mirrorCopy", open);
    setEnabledCommand("ArrangeLineMenu", "ArrangeLine", open);
    setEnabledCommand("ArrangeArcMenu", "ArrangeArc", open);
    setEnabledCommand("ReverseMenu", "Reverse", open);
}

// Switches a menu entry and its tool button together. A name that is not in actions_ yields null
// and is skipped.
void Mdl_EditForm::setEnabledCommand(const char* menuName, const char* toolKey, bool on) {
    if (QAction* a = actions_.value(QString::fromLatin1(menuName))) a->setEnabled(on);
    if (QAction* a = actions_.value(QString::fromLatin1(toolKey))) a->setEnabled(on);
}

void Mdl_EditForm::setMessage(const QString& text) { message_->setText(text); }

QString Mdl_EditForm::statusMessage() const { return message_->text(); }

QWidget* Mdl_EditForm::picture() const { return picture_; }

// Reads the tool button, which setSnap keeps equal to the menu entry.
bool Mdl_EditForm::snapGrid() const { return actions_.value(QStringLiteral("SnapGrid"))->isChecked(); }

// Sets addMode_ (-1 for add, 0 for select) and all four checks that show it, whichever of them was
// clicked.
void Mdl_EditForm::setModeChoice(bool add) {
    addMode_ = add ? -1 : 0;
    actions_.value(QStringLiteral("AddModeMenu"))->setChecked(add);
    actions_.value(QStringLiteral("SelModeMenu"))->setChecked(!add);
    actions_.value(QStringLiteral("AddMode"))->setChecked(add);
    actions_.value(QStringLiteral("SelMode"))->setChecked(!add);
}

// Only the twin needs setting, as the clicked action already carries the new state: a menu click
// updates the tool button and the reverse.
void Mdl_EditForm::setSnap(bool on, bool fromMenu) {
    (fromMenu ? actions_.value(QStringLiteral("SnapGrid")) : actions_.value(QStringLiteral("snapGridMenu")))
        ->setChecked(on);
    setMessage(on ? QStringLiteral("移動した点はグリッドに吸着します") : QStringLiteral("移動した点はグリッドに吸着しません"));
}

// Compares whole outlines, so a command that changed nothing emits nothing. The baseline is
// updated before the signal, so a slot that leads back here does not emit for the same change
// again.
void Mdl_EditForm::notifyChange() {
    if (sec_ == lastNotified_) return;
    lastNotified_ = sec_;
    emit sectionChanged();
}

bool Mdl_EditForm::counterClockwise() const { return actions_.value(QStringLiteral("L_RoundMenu"))->isChecked(); }

// Text that is no number counts as 0, and fractions are cut, so 5.9 gives 5. The limits are
// applied before the cast because converting a double outside the int range is undefined; 1e10,
// which the box accepts, becomes 2147483647.
int Mdl_EditForm::sepCount() const {
    const double n = Utl_ParseNumber(sepCnt_->text()).value_or(0.0);
    return n >= 2147483647.0 ? 2147483647 : (n <= 0.0 ? 0 : static_cast<int>(n));
}

// Carries out one command by key and ends with one notifyChange. fromMenu names the clicked twin,
// which matters for the snap state, the zoom texts and the mode update at the end.
void Mdl_EditForm::runCommand(const QString& key, bool fromMenu) {
    auto is = [&](const char* k) { return key == QLatin1String(k); };
    auto toggledPair = [&](const char* first, const char* second, bool firstClicked) {
        // A click on either entry of a pair turns both over; the entry that
        // was not clicked is still as it was.
        QAction* a = actions_.value(QString::fromLatin1(first));
        QAction* b = actions_.value(QString::fromLatin1(second));
        // The result rests on the unclicked entry alone. With L_RoundMenu on, a click on
        // R_RoundMenu finds otherWas true, so L goes off and R on. A second click on R finds
        // otherWas false, so L comes back on and R goes off; the pair is never both on or both
        // off.
        const bool otherWas = firstClicked ? b->isChecked() : a->isChecked();
        (firstClicked ? b : a)->setChecked(!otherWas);
        (firstClicked ? a : b)->setChecked(otherWas);
    };
    if (is("Undo")) {
        undoCommand();
    } else if (is("AddMode") || is("SelMode")) {
        setModeChoice(is("AddMode"));
    } else if (is("AllSelect") || is("UnAllSelect")) {
        markAll(is("AllSelect") ? 1 : 0);
    } else if (is("mirrorCopy")) {
        mirrorCopy();
    } else if (is("Rotate45") || is("Rotate90") || is("Rotate180")) {
        Shp_Rotate(is("Rotate45") ? 45.0f : (is("Rotate90") ? 90.0f : 180.0f));
    } else if (is("RotateAngle")) {
        Shp_OpenInputBox(this, true);
    } else if (is("rotate")) {
        beginRotation();
    } else if (is("Reverse")) {
        // The undo state is saved before the outline is touched; saved afterwards, Undo would
        // bring back the changed outline.
        Shp_SaveUndo();
        Shp_Reflect();
        fullRedraw();
    } else if (is("Delete")) {
        deleteCommand();
    } else if (is("SmoothOn") || is("SmoothOff")) {
        setSmooth(is("SmoothOn") ? 1 : 0);
    } else if (is("SnapGrid")) {
        // Copies the state of the clicked action rather than toggling it, so calling runCommand
        // with this key and no click leaves snapping as it is.
        setSnap(actions_.value(fromMenu ? QStringLiteral("snapGridMenu") : QStringLiteral("SnapGrid"))->isChecked(),
                fromMenu);
    } else if (is("Magni")) {
        // This only arms the mode, 1 for enlarging and -1 for reducing; the view changes when the
        // user then picks in the drawing area.
        zoomMode_ = 1;
        setMessage(fromMenu ? QStringLiteral("拡大:ﾋﾟｯｸした点を中心に拡大／ﾄﾞﾗｯｸﾞした矩形内を表示。右ｸﾘｯｸでｷｬﾝｾﾙ")
                            : QStringLiteral("拡大:ﾋﾟｯｸした点を中心に拡大／ﾄﾞﾗｯｸﾞした矩形内を表示"));
    } else if (is("Reduce")) {
        zoomMode_ = -1;
        setMessage(fromMenu ? QStringLiteral("縮小:ﾋﾟｯｸした点を中心に縮小。右ｸﾘｯｸでｷｬﾝｾﾙ")
                            : QStringLiteral("縮小:ﾋﾟｯｸした点を中心に縮小。"));
    } else if (is("ViewAll")) {
        Shp_FitAll();
    } else if (is("ArrangeLine")) {
        Shp_SaveUndo();
        Shp_ArrangeLine();
        fullRedraw();
        setMessage(QStringLiteral("選択された点を直線化しました。"));
    } else if (is("ArrangeArc")) {
        // Saved here, before the arc mode begins, because the points are moved later, when the arc
        // is confirmed.
        Shp_SaveUndo();
        Shp_BeginArc();
    } else if (is("Separate")) {
        sepChk_->setChecked(actions_.value(QStringLiteral("SepareteMenu"))->isChecked());
    } else if (is("ArcCentre") || is("ArcRadius")) {
        toggledPair("ArcSentorMenu", "ArcRadiusMenu", is("ArcCentre"));
        option1_[actions_.value(QStringLiteral("ArcSentorMenu"))->isChecked() ? 0 : 1]->setChecked(true);
    } else if (is("Clockwise") || is("CounterClockwise")) {
        toggledPair("R_RoundMenu", "L_RoundMenu", is("Clockwise"));
    } else if (is("GridInterval")) {
        Shp_OpenInputBox(this, false);
    }
    // After a tool button, addMode_ and the menu pair are set again from the AddMode button, so
    // they agree with what the toolbar shows.
    if (!fromMenu) setModeChoice(actions_.value(QStringLiteral("AddMode"))->isChecked());
    notifyChange();
}

// Escape first ends a running arc or rotation and leaves the dialog open; without such a mode it
// reaches QDialog, which calls reject().
void Mdl_EditForm::keyPressEvent(QKeyEvent* event) {
    const bool modes = arcMode_ != 0 || rotateMode_ != 0;
    if (event->key() == Qt::Key_Escape && modes) {
        endModes();
        fullRedraw();
        return;
    }
    // Enter is consumed even when no mode is active, so it cannot close the dialog. An arc takes
    // precedence over a rotation.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (arcMode_ != 0) Shp_ArrangeArc();
        else if (rotateMode_ != 0) Shp_ConfirmRotation();
        notifyChange();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Mdl_EditForm::mousePressEvent(QMouseEvent* event) {
    // A press on the form outside its controls ends a zoom click mode and a
    // rubber band.
    endZoom();
    QDialog::mousePressEvent(event);
}

// Watches the point boxes and the division count. Enter in a point box applies its value through
// panelEdited even if the text was not modified.
bool Mdl_EditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter in a box is swallowed and acts as leaving it.
            for (int i = 0; i < 3; ++i)
                if (watched == pointText_[i]) panelEdited(i);
            // Stops the key for the count box too, so it never reaches keyPressEvent and cannot
            // confirm an arc by accident; the count itself is checked when the focus leaves.
            return true;
        }
    }
    if (watched == sepCnt_ && event->type() == QEvent::FocusOut) {
        // A count from 1 on; anything but a number counts as 0.
        Utl_CheckRealText(sepCnt_, 0.0f, 1.0f, 1e10f, QStringLiteral("####0"));
    }
    // The focus event is passed on after the check, because the box still has to process it.
    return QDialog::eventFilter(watched, event);
}

/*
 * Builds the main window from tables of menus, tool buttons and status panels, and joins the
 * program's modules to it. Controls are registered by name in Ui(); a click looks its control up
 * there and runs the command stored in it. The constructor keeps an order: controls first, then
 * timers and core hooks, then the modules, then the hooks between them, and last the split mode
 * and edit state. Several hooks hold the window's this pointer, so the destructor empties them
 * while the child widgets still exist.
 */
#include "mainwindow/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_hooks.h"
#include "core/cmd_status.h"
#include "core/mai_work_folder.h"
#include "core/control_set.h"
#include "core/edt_editors.h"
#include "core/set_settings.h"
#include "core/drw_redraw.h"
#include "core/install_info.h"
#include "core/wzl_wizards.h"
#include "core/cmd_layer_combo.h"
#include "dialogs/avi_compress_form.h"
#include "dialogs/fdl_common.h"
#include "dialogs/env_install.h"
#include "dialogs/fdl_install.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/atr_set_form.h"
#include "dialogs/prt_common.h"
#include "hierarchy/prt_name_form.h"
#include "walk/schedule_form.h"
#include "walk/viw_easy_form.h"
#include "hierarchy/tre_tree.h"
#include "hierarchy/prt_install.h"
#include "walk/sen_install.h"
#include "mainwindow/draw_area.h"
#include "platform/message_box.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/mai_keys.h"
#include "mainwindow/mai_edit.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_output.h"
#include "mainwindow/mai_edit_menu.h"
#include "mainwindow/mai_layout.h"
#include "core/mai_views.h"
#include "mainwindow/mai_print.h"
#include "core/main_window_tables.h"
#include "mainwindow/split.h"
#include "dialogs/tool_tip_form.h"
#include "materials/clr_color_table.h"
#include "materials/lgt_light_table.h"
#include "materials/pal_palette.h"
#include "platform/pictures.h"
#include "platform/status_sink.h"
#include "platform/window_place.h"
#include "walk/viw_views.h"
#include "shapes/mdl_dialogs.h"
#include "walk/mai_walk.h"
#include "walk/viw_walk_name_form.h"
#include "walk/viw_remove_form.h"
#include "shapes/mdl_outline_dialogs.h"

namespace {

// A status-bar panel: a picture (for the mode panels) and a text.
class StatusPanel : public QWidget {
public:
    // The text label takes the spare width; the picture label is made on request and has a fixed
    // size, so a change of picture does not move the text.
    StatusPanel(const QString& key, bool withPicture, QWidget* parent) : QWidget(parent) {
        setObjectName(key);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(2);
        if (withPicture) {
            picture = new QLabel(this);
            picture->setFixedSize(Plt::kPictureSize, Plt::kPictureSize);
            layout->addWidget(picture);
        }
        text = new QLabel(this);
        layout->addWidget(text, 1);
    }
    // Copies the control's state into the labels. An empty picture name leaves the last picture
    // standing. This overload hides QWidget::show() for callers that hold a StatusPanel pointer.
    void show(UiControl& c) {
        text->setText(c.caption());
        if (picture && !c.picture().isEmpty()) picture->setPixmap(Plt::LoadPicture(c.picture()));
        // Both limits have to be released, because setFixedWidth below sets the minimum and the
        // maximum together.
        if (c.autoSize()) {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
        } else if (objectName() != QLatin1String("Message")) {
            // The width grows but does not shrink, so neighbouring panels do not jump with every
            // text: at 80 pixels, a hint of 60 leaves 80 and a hint of 95 gives 95. "Message" is
            // left out and keeps the width its layout gives it.
            setFixedWidth(qMax(width(), sizeHint().width()));
        }
    }
    // Stays null in a panel made without a picture; show() tests for that.
    QLabel* picture = nullptr;
    QLabel* text = nullptr;
};

// Makes a button with a low icon, a little over half the picture height: a picture size of 16
// would give 16 / 2 + 2 = 10. The caller binds it and connects its click.
QToolButton* SpinButton(const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(Plt::kPictureSize, Plt::kPictureSize / 2 + 2));
    return b;
}

// Set at the start of the constructor, so instance() already answers while the window is still
// being built.
MainWindow* g_mainWindow = nullptr;

}  // namespace

MainWindow* MainWindow::instance() { return g_mainWindow; }

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    g_mainWindow = this;
    Mai_SetShell(this);
    setObjectName(QStringLiteral("MainWindow"));
    // Has to come before the first bind below; later it would throw away the controls just
    // registered.
    Ui().clearControls();
    if (g_mai.g_bitmapDir.isEmpty()) g_mai.g_bitmapDir = Inst_ResourceDir() + QStringLiteral("bitmap/");
    // The title follows the control's caption and is written only when it differs, which spares
    // needless title changes.
    Ui().bindWidget(QStringLiteral("MainWindow"), this).bind(this, [this](UiControl& c) {
        if (windowTitle() != c.caption()) setWindowTitle(c.caption());
    });
    setWindowTitle(QStringLiteral("Tarvella"));

    buildMenus();
    // Needs the menus built first, since it finds the file entries by their names in Ui().
    bindFileMenus();
    buildToolBars();
    buildDrawAreas();
    buildStatusBar();
    bindSplitCommands();
    setMinimumHeight(kMainWindowMinHeight);

    mainTimer_ = new QTimer(this);
    mainTimer_->setObjectName(QStringLiteral("MainTimer"));
    // The timer is set up here but not started.
    mainTimer_->setInterval(1);
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setObjectName(QStringLiteral("RedrawTimer"));
    // Single shot, and starting a running QTimer restarts it, so several redraw requests in quick
    // succession end in one tick, counted from the last request.
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, [] { Drw_RedrawTimerTick(); });
    // Both functions reach the timer through this window; the destructor resets the whole
    // structure before the timer is deleted.
    g_drwRedrawTimer.start = [this](int ms) { redrawTimer_->start(ms); };
    g_drwRedrawTimer.stop = [this] { redrawTimer_->stop(); };
    Drw_SetHost(this);
    // In walk-through the main timer steps the walk; outside it counts the
    // auto-save minutes.
    connect(mainTimer_, &QTimer::timeout, this, [] { Mai_MainTimerTick(); });

    g_cmdHooks.resetMousePointer = [this] { unsetCursor(); };
    g_cmdHooks.refreshAreaPointers = [this] { refreshAreaPointers(); };
    // An index outside 0 to 3 gives a null area and so answers false, as does an area whose width
    // or height is 0.
    g_cmdHooks.areaHasSize = [this](int area) {
        const DrawArea* a = drawArea(area);
        return a && a->width() > 0 && a->height() > 0;
    };
    g_cmdHooks.autoSave = [] { Utl_AutoSave(); };
    g_cmdHooks.stateApplied = [this] { editStateApplied(); };
    // The hand-over brings the window forward and then the window the user
    // worked in last, an editor say, in front of it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // Qt reports null when no window of the program has the focus. Returning here keeps the
        // last remembered window while the user is in another program.
        if (!focused) return;
        // The focus signal names a QWindow, so the widget is found by comparing window handles.
        // This window is skipped. The result is held in a QPointer, which turns null by itself
        // when that window is deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->windowHandle() == focused) lastOtherWindow_ = w;
    });
    Plt::SetStatusMessageSink([this](const QString& text) { showCoreMessage(text); });
    // The editors, dialogs and boxes open wholly on the screen, wherever
    // they would be put.
    Plt::KeepWindowsOnScreen(this);
    // The modules attach once menus, tool bars, areas and status bar stand, so the window they are
    // given already has its named controls.
    Mai_AttachModelling(this);
    Mai_AttachAreaInput(this);
    Mai_AttachEditing(this);
    Fil_RegisterCommands();
    Mai_AttachOutput(this);
    Mai_AttachEditMenu(this);
    Lev_Install(this);
    Mai_RegisterViewCommands();
    Clr_Install();
    Fdl_InstallDialogs();
    Avi_InstallCompressDialog();
    Viw_InstallDialogs();
    Mdl_InstallShapeDialogs(this);
    Prt_InstallForms(this);
    Wlk_Attach(this);
    Env_InstallDialogs();
    Sen_InstallForms(this);
    Mai_AttachPrint(this);
    Mdl_InstallOutlineDialogs(this);
    Sch_Install(this);
    Pal_Install(this);
    // What the modules above reach of one another.
    g_fdlHooks.readQvFile = [](const QString& folder, const QString& name, int32_t offset) {
        Mai_ReadQvFile(folder, name, offset);
    };
    g_edmHooks.selectPartsLayer = [](int32_t parts) { Cmd_SelectPartsLayer(parts); };
    g_edmHooks.addPartsLayer = [](int32_t parts) { Cmd_AddPartsLayer(parts); };
    g_filHooks.selectPartsLayer = [](int32_t parts) { Cmd_SelectPartsLayer(parts); };
    g_viwHooks.removeViewNode = [](int32_t view) { Tre_RemoveViewNode(view); };
    g_viwHooks.removePathNode = [](int32_t path) { Tre_RemovePathNode(path); };
    g_lgtHooks.removeLightNode = [](int32_t light) { Tre_RemoveLightNode(light); };
    g_mdlHooks.syncCurrentShape = [] { Tre_SyncCurrentShape(); };
    g_prtHooks.renamePartsNode = [](int32_t) { Tre_RenamePartsNode(); };
    g_prtHooks.addNewPartsNode = [](int32_t parent, int32_t parts, const QString& name) {
        Tre_AddNewPartsNode(parent, parts, name);
    };
    g_levHooks.createChildPartsIn = [](int32_t parts) { Prt_NameForm::createLevelIn(parts); };
    g_levHooks.showAttributeDialog = [](int32_t parts) { Atr_SetForm::Mdl_AttrSetLoad(parts); };
    g_levHooks.openLightPanelAt = [](int32_t level, int32_t light) { Lgt_OpenLightPanelAt(level, light); };
    g_levHooks.lightPanelOpen = [] { return g_lgt.g_lightPanelOpen; };
    g_levHooks.editView = [](int32_t column) {
        // Open() may return null; the request to edit the view is then dropped.
        if (Viw_EasyForm* form = Viw_EasyForm::Open()) form->editView(column);
    };
    g_wlkHooks.nameWalkPath = [] { return Viw_WalkNameForm::showViewWalkNameForm(g_wlk.g_recordLead) != 0; };
    g_wlkHooks.removeWalk = [] { Viw_RemoveForm::RemoveWalk(); };
    Wlk_RefreshHookCommands();
    // The list is read at the first look-up of a run, when the start panel
    // has not read it yet.
    g_prtHooks.findWizard = [](int32_t id, QString& name, QString& program) {
        // The look-up runs only after the list has loaded; when loading fails the answer is false
        // and the look-up is not tried.
        return Wzl_LoadWizardList() && Wzl_FindWizard(id, name, program);
    };
    Ui().commands().setHandler(QStringLiteral("QuitMenu"), [this](int) { quitProgram(); });

    // Four areas until the stored split mode is read.
    g_mai.g_splitMode = 4;
    Ui()[Ctl("SplitAMenu", 1)].setChecked(true);
    applySplitMode(4);
    resize(800, 600);
    g_drw.g_lastWindowPos[0] = x();
    g_drw.g_lastWindowPos[1] = y();
    // Comes last, because the edit state sets controls by name and the stateApplied hook is by now
    // in place.
    Cmd_SetEditState(0);
}

// The body runs before QMainWindow deletes the children, so areas, timers and bars are still valid
// while the modules let go of them. Forms go first, then the editors' records, then the work
// folder, and after that the remaining hooks and handlers.
MainWindow::~MainWindow() {
    Avi_RemoveCompressDialog();
    Sen_RemoveForms();
    Mdl_RemoveOutlineDialogs();
    Clr_Uninstall();
    Mdl_RemoveShapeDialogs();
    Prt_RemoveForms();
    Mai_DetachEditMenu();
    Lev_Uninstall();
    Wlk_Detach();
    Env_UninstallDialogs();
    Mai_DetachPrint();
    Sch_Uninstall();
    Pal_Uninstall();
    // The editors have gone with their forms.
    Edt_Reset();
    // The work folder its start-up made goes with it.
    Mai_RemoveWorkFolder();
    // The global pointers are cleared only while they still name this window; if another window
    // has registered itself since, its entry stays.
    if (g_mainWindow == this) g_mainWindow = nullptr;
    if (Mai_Shell() == this) Mai_SetShell(nullptr);
    if (Drw_Host() == this) Drw_SetHost(nullptr);
    g_drwRedrawTimer = {};
    for (const char* command : {"SplitAMenu", "SplitBMenu", "ResetSplitMenu"})
        Ui().commands().setHandler(QString::fromLatin1(command), nullptr);
    Plt::SetStatusMessageSink(nullptr);
    g_cmdHooks.autoSave = nullptr;
    g_cmdHooks.stateApplied = nullptr;
    Set_BindFileMenus({});
    Fil_UnregisterCommands();
    g_cmdHooks.resetMousePointer = nullptr;
    g_cmdHooks.refreshAreaPointers = nullptr;
    g_cmdHooks.areaHasSize = nullptr;
    Ui().commands().setHandler(QStringLiteral("QuitMenu"), nullptr);
    Mai_DetachOutput();
    Viw_UninstallDialogs();
    Mai_UnregisterViewCommands();
    g_fdlHooks.readQvFile = nullptr;
    g_edmHooks.selectPartsLayer = nullptr;
    g_edmHooks.addPartsLayer = nullptr;
    g_filHooks.selectPartsLayer = nullptr;
    g_viwHooks.removeViewNode = nullptr;
    g_viwHooks.removePathNode = nullptr;
    g_lgtHooks.removeLightNode = nullptr;
    g_mdlHooks.syncCurrentShape = nullptr;
    g_prtHooks.renamePartsNode = nullptr;
    g_prtHooks.addNewPartsNode = nullptr;
    g_levHooks.createChildPartsIn = nullptr;
    g_levHooks.showAttributeDialog = nullptr;
    g_levHooks.openLightPanelAt = nullptr;
    g_levHooks.lightPanelOpen = nullptr;
    g_levHooks.editView = nullptr;
    g_wlkHooks.nameWalkPath = nullptr;
    g_wlkHooks.removeWalk = nullptr;
    g_prtHooks.findWizard = nullptr;
}

// Returns null for an index outside 0 to 3. The range is tested before the cast, since a negative
// number cast to size_t would become a huge index. Before buildDrawAreas() the array holds nulls,
// so a valid index gives null then too.
DrawArea* MainWindow::drawArea(int area) const {
    return area >= 0 && area < 4 ? areas_[static_cast<std::size_t>(area)] : nullptr;
}

QWidget* MainWindow::areaWidget(int area) const { return drawArea(area); }

// Finds the area by pointer identity, giving 0 to 3, or -1 for an object that is not an area. The
// null test matters before the areas are made: a null object would otherwise match an empty slot
// and be taken for area 0.
int MainWindow::areaIndexOf(const QObject* object) const {
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (object && areas_[i] == object) return static_cast<int>(i);
    return -1;
}

// This and the two methods below pass straight to the splitter, so they may be called only after
// buildDrawAreas() has made it.
int MainWindow::splitBarWidth() const { return split_->barWidth(); }
QPoint MainWindow::splitCross() const { return QPoint(split_->crossX(), split_->crossY()); }
void MainWindow::setSplitCross(int x, int y) { split_->setCross(x, y); }

// Turns a flat table with depths into nested menus; parents holds the open menus from the bar down
// to the current one. For depths 0, 1, 2, 1 the second entry becomes a submenu, the third goes
// into it, and the fourth cuts the stack back to one and lands in the first menu again. The table
// must go down one level at a time, and separators and plain entries need a depth of at least 1,
// because parents.back() must be a real menu.
void MainWindow::buildMenus() {
    const auto& table = MainMenuTable();
    QMenuBar* bar = menuBar();
    std::vector<QMenu*> parents;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MenuEntry& e = table[i];
        // Drops the menus that are closed by now: an entry of depth 1 leaves just the top menu on
        // the stack.
        parents.resize(static_cast<std::size_t>(e.depth));
        const QString name = ControlName(e.name, e.index);
        // An entry is a menu when the next one lies deeper. The last entry has no successor and so
        // is a plain action.
        const bool isMenu = i + 1 < table.size() && table[i + 1].depth > e.depth;
        if (e.flags & kMenuSeparator) {
            QAction* sep = parents.back()->addSeparator();
            sep->setObjectName(name);
            Ui().bindAction(name, sep).setVisible(!(e.flags & kMenuHidden));
            continue;
        }
        if (isMenu) {
            QMenu* menu = e.depth == 0 ? bar->addMenu(e.caption) : parents.back()->addMenu(e.caption);
            menu->setObjectName(name);
            // The menu's action gets the name as well, so that a search by object name can meet
            // either of them.
            menu->menuAction()->setObjectName(name);
            Ui().bindMenu(name, menu).setVisible(!(e.flags & kMenuHidden));
            parents.push_back(menu);
            continue;
        }
        QAction* action = parents.back()->addAction(e.caption);
        action->setObjectName(name);
        // The portable form reads the table's key names the same way whatever the user's language
        // is.
        if (!e.shortcut.isEmpty()) action->setShortcut(QKeySequence(e.shortcut, QKeySequence::PortableText));
        if (e.flags & kMenuChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setVisible(!(e.flags & kMenuHidden));
        UiControl& c = Ui().bindAction(name, action);
        c.setCommand(e.name, e.index);
        // The lambda keeps the name, not the reference c, and looks the control up at the moment
        // of the click.
        connect(action, &QAction::triggered, this, [this, name] { runMenuCommand(Ui()[name]); });
    }
}

// Collects the eight recent-file and three auto-save entries with the separators behind them and
// hands them over in one structure. The cast leaves a null where a name does not belong to an
// action.
void MainWindow::bindFileMenus() {
    SetFileMenuItems items;
    auto action = [](const QString& name) { return qobject_cast<QAction*>(Ui()[name].object()); };
    for (int i = 0; i < 8; ++i) items.OpenFileName[static_cast<std::size_t>(i)] = action(Ctl("OpenFileName", i));
    for (int i = 0; i < 3; ++i) items.AutoSaveFile[static_cast<std::size_t>(i)] = action(Ctl("AutoSaveFile", i));
    // The separators follow the last entry of each list.
    auto separatorAfter = [](QAction* last) -> QAction* {
        // An action that is missing or sits in no menu has no separator to find, and constFirst()
        // must not be called on an empty list.
        if (!last || last->associatedObjects().isEmpty()) return nullptr;
        auto* menu = qobject_cast<QMenu*>(last->associatedObjects().constFirst());
        if (!menu) return nullptr;
        const QList<QAction*> actions = menu->actions();
        const qsizetype at = actions.indexOf(last);
        // Accepts only a separator directly behind the entry. With ten actions and the entry at
        // index 9, 9 + 1 < 10 fails and the result is null, without reading past the end.
        return at >= 0 && at + 1 < actions.size() && actions[at + 1]->isSeparator() ? actions[at + 1] : nullptr;
    };
    items.separatorSFile = separatorAfter(items.OpenFileName[7]);
    items.separatorAFile = separatorAfter(items.AutoSaveFile[2]);
    Set_BindFileMenus(items);
}

// Makes the three bars, fills two of them from the button table and puts the two lists with their
// spin buttons into the third.
void MainWindow::buildToolBars() {
    mainToolBar_ = new QToolBar(this);
    mainToolBar_->setObjectName(QStringLiteral("MainToolBar"));
    modelingToolBar_ = new QToolBar(this);
    modelingToolBar_->setObjectName(QStringLiteral("ModelingToolBar"));
    for (QToolBar* bar : {mainToolBar_, modelingToolBar_}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(Plt::kPictureSize, Plt::kPictureSize));
    }
    // The viewpoint and parts-layer lists stand right of the tool buttons,
    // or under them when the window is too narrow for both (fitToolBars).
    listToolBar_ = new QToolBar(this);
    listToolBar_->setObjectName(QStringLiteral("ListToolBar"));
    listToolBar_->setMovable(false);
    listToolBar_->setFloatable(false);
    // With tracking on, pointer moves arrive without a pressed button. eventFilter() needs them
    // from the bar itself to notice that the pointer has left a button for the empty ground.
    mainToolBar_->setMouseTracking(true);
    mainToolBar_->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, mainToolBar_);
    addToolBar(Qt::TopToolBarArea, listToolBar_);
    addToolBar(Qt::LeftToolBarArea, modelingToolBar_);

    for (const ToolButtonEntry& e : ToolButtonTable()) {
        // A row that does not name the main bar goes to the modelling bar, a misspelt name
        // included.
        QToolBar* bar = e.bar == mainToolBar_->objectName() ? mainToolBar_ : modelingToolBar_;
        const QString name = ControlName(e.name, e.index);
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCheckable(e.kind == ToolKind::TwoState);
        // The tip text; the program's own tip window shows it (ShowToolTip).
        button->setToolTip(e.tip);
        button->setMouseTracking(true);
        button->installEventFilter(this);
        button->setIconSize(bar->iconSize());
        // The picture and a thin frame: the whole row fits a window of
        // 800 pixels.
        button->setFixedSize(bar->iconSize() + QSize(4, 4));
        // In a QToolBar a widget is shown or hidden through the action that addWidget returns;
        // hiding the button itself would not do. The holder gets a name of its own so that it
        // differs from the button's.
        QAction* holder = bar->addWidget(button);
        holder->setObjectName(name + QStringLiteral("_holder"));
        holder->setVisible(!e.hidden);
        UiControl& c = Ui().bindButton(name, button);
        c.setCommand(e.command, e.commandIndex);
        connect(button, &QToolButton::clicked, this, [this, name] { runToolCommand(Ui()[name]); });
    }

    // The viewpoint and parts-layer lists with their spin buttons.
    QToolBar* lists = listToolBar_;
    auto* viewCombo = new QComboBox(lists);
    viewCombo->setObjectName(Ctl("ViewNameCombo", 1));
    viewCombo->setMinimumContentsLength(10);
    lists->addWidget(viewCombo);
    Ui().bindWidget(viewCombo->objectName(), viewCombo).setCommand(QStringLiteral("ViewNameCombo"), 1);
    for (int i = 0; i <= 1; ++i) {
        QToolButton* spin = SpinButton(Ctl("ViewSpinBtn", i), lists);
        lists->addWidget(spin);
        Ui().bindButton(spin->objectName(), spin).setCommand(QStringLiteral("ViewSpinBtn"), i);
        connect(spin, &QToolButton::clicked, this, [this, i] { runToolCommand(Ui()[Ctl("ViewSpinBtn", i)]); });
    }
    auto* layerCombo = new QComboBox(lists);
    layerCombo->setObjectName(QStringLiteral("PartsLayerCombo"));
    // The list starts with this one entry, the topmost layer.
    layerCombo->addItem(QString::fromUtf8("最上層"));
    layerCombo->setMinimumContentsLength(10);
    lists->addWidget(layerCombo);
    Ui().bindWidget(layerCombo->objectName(), layerCombo).setCommand(QStringLiteral("PartsLayerCombo"), -1);
    for (int i = 0; i <= 1; ++i) {
        QToolButton* spin = SpinButton(Ctl("LayerSpinBtn", i), lists);
        lists->addWidget(spin);
        Ui().bindButton(spin->objectName(), spin).setCommand(QStringLiteral("LayerSpinBtn"), i);
        connect(spin, &QToolButton::clicked, this, [this, i] { runToolCommand(Ui()[Ctl("LayerSpinBtn", i)]); });
    }
}

// With the lists in a row of their own the heights add up, otherwise the taller bar counts: 28 and
// 24 give 52 or 28. Before the bars are made the height is 0.
int MainWindow::toolBarBandHeight() const {
    if (!mainToolBar_) return 0;
    return toolBarBreak(listToolBar_) ? mainToolBar_->height() + listToolBar_->height()
                                      : std::max(mainToolBar_->height(), listToolBar_->height());
}

// Compares the width both bars would like with the window's and adds or removes the row break
// before the lists.
void MainWindow::fitToolBars() {
    if (!mainToolBar_) return;
    const bool fits = mainToolBar_->sizeHint().width() + listToolBar_->sizeHint().width() <= width();
    // Leaves when the break already suits the width, so repeated calls do not disturb the layout.
    // Hints of 620 and 240 in a window of 800 do not fit: the first call inserts the break, the
    // second finds it and returns.
    if (fits == !toolBarBreak(listToolBar_)) return;
    if (fits)
        removeToolBarBreak(listToolBar_);
    else
        insertToolBarBreak(listToolBar_);
}

// Stretching panels go in with addWidget, on the left, where QStatusBar's own temporary messages
// may cover them; the others are permanent and stay visible on the right.
void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("MainStatusBar"));
    bar->setSizeGripEnabled(true);
    for (const StatusPanelEntry& e : StatusPanelTable()) {
        auto* panel = new StatusPanel(e.key, e.picture, bar);
        if (e.stretch)
            bar->addWidget(panel, 1);
        else
            bar->addPermanentWidget(panel);
        // The panel is repainted from its control, so commands set the caption or picture in Ui()
        // and need not know the panel.
        Ui().bindWidget(e.key, panel).bind(panel, [panel](UiControl& c) { panel->show(c); });
    }
}

// The areas are children of the splitter, and the window takes the splitter over as its central
// widget, so Qt deletes them all with the window.
void MainWindow::buildDrawAreas() {
    split_ = new Split(this);
    // The layout places the areas (Mai_ArrangeDrawArea).
    for (int i = 0; i < 4; ++i) areas_[static_cast<std::size_t>(i)] = new DrawArea(i, split_);
    setCentralWidget(split_);
}

// Watches the tool buttons and the main bar. Qt's own tip event is swallowed for buttons, since
// two tips would appear otherwise; pointer moves show the program's tip over a button and take it
// away over the bar's empty ground, and are then passed on as usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched)) return true;
    if (event->type() == QEvent::MouseMove) {
        if (auto* button = qobject_cast<QToolButton*>(watched))
            ShowToolTip(button->toolTip());
        else if (watched == mainToolBar_)
            ToolTipForm::instance().setShowFlag(0);
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// A command that starts takes the previous command's help text out of the
// status bar; it shows its own, if it has one.
void ClearCommandHelp() { Ui()[QStringLiteral("Message")].setCaption(QString()); }

}  // namespace

void MainWindow::runMenuCommand(UiControl& control) {
    // Check marks are the commands' to set: undo the toggle of the click.
    control.apply();
    // Must come before the run, or it would wipe out the help text the command itself has just
    // shown.
    ClearCommandHelp();
    Ui().commands().run(control.command(), control.commandIndex());
}

void MainWindow::runToolCommand(UiControl& control) {
    if (g_cmd.g_suppressComboClick == 0) return;
    ClearCommandHelp();
    Ui().commands().run(control.command(), control.commandIndex());
    // A pressed split-mode button stays pressed when it is clicked again.
    if (control.name().startsWith(QLatin1String("Split"))) control.apply();
}

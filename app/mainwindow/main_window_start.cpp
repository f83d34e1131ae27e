// Start-up of the main window: the engine and its settings, the window
// placement, the command line.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <optional>

#include "core/app_state.h"
#include "core/crt_defaults.h"
#include "core/autosave.h"
#include "core/cam_camera.h"
#include "core/cmd_layer_combo.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_status.h"
#include "core/cmd_toolbar.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/install_info.h"
#include "core/mai_file_support.h"
#include "core/mai_scratch_folder.h"
#include "core/mai_work_folder.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "core/utl_readable_file.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/readable_file.h"
#include "platform/vx_binding.h"
#include "platform/window_place.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_layout.h"
#include "core/mai_menus.h"
#include "core/mai_views.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "mainwindow/wait_form.h"
#include "materials/pal_palette.h"
#include "platform/message_box.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "core/wzl_wizards.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A position of a search-path row past its end: the folder goes last.
constexpr int32_t kSearchPathEnd = 0xFFFF;

void Progress(int16_t mode, int value, const char* text) {
    if (mode != 0) return;
    if (OpenningForm* splash = OpenningForm::current()) splash->Opn_LoadStatus(value, U(text));
}

int32_t LongDefault(const setstore::Key& key, const char* name, int32_t defaultValue) {
    int32_t value = defaultValue;
    Set_GetLongDefault(key.handle(), name, value, defaultValue);
    return value;
}

// A text value with its default written when missing.
QString TextDefault(setstore::Key& key, const char* name, const char* defaultValue) {
    if (!key.has(name)) key.setText(name, U(defaultValue));
    return key.text(name);
}

float TextNumber(setstore::Key& key, const char* name, const char* defaultValue) {
    return static_cast<float>(Mai_LeadingNumber(TextDefault(key, name, defaultValue)));
}

void CheckOnly(const char* base, std::initializer_list<int> indexes, int checked) {
    for (int i : indexes) Ui()[Ctl(base, i)].setChecked(i == checked);
}

QScreen* ScreenOf(QWidget* w) {
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

}  // namespace

QRect Mai_DefaultPlacement(const QSize& screen) {
    return QRect(0, 0, screen.width() >= 800 ? 800 : 640, screen.height() >= 600 ? 600 : 480);
}

int32_t Mai_RunModeOf(const QString& switchText, const QString& fileName, int32_t runOption) {
    const QString s = switchText.toLower();
    if (s == QLatin1String("/w")) return fileName.isEmpty() ? 0 : 2;
    if (s == QLatin1String("/v")) return 1;
    return runOption;
}

bool Mai_HasSceneExtension(const QString& fileName) {
    const QString tail = fileName.right(4).toLower();
    return tail == QLatin1String(".qvm") || tail == QLatin1String(".vxs");
}

int64_t Mai_DayNumber(const QDate& date) { return QDate(1899, 12, 30).daysTo(date); }

namespace {
int32_t g_sceneSerial = 0;
}  // namespace

int32_t Mai_SceneSerial() { return g_sceneSerial; }

void Mai_InitSystem(int16_t mode) {
    MainWindow* w = MainWindow::instance();
    ++g_sceneSerial;
    Mai_ResetPress();

    Progress(mode, 10, "グラフィックライブラリを初期化しています");
    g_mai.engineStarted = Vxi_Initialize() == 0;
    if (mode == 0) {
        // The areas bind themselves to the engine as soon as their windows
        // exist (DrawArea); nothing is drawn before the window is shown.
        Progress(mode, 20, "描画ウィンドウを初期化しています");
        Progress(mode, 30, "描画ウィンドウを初期化しています");
    }
    if (w) g_mai.toolbarHeight = static_cast<int16_t>(w->toolBarBandHeight());
    g_mai.g_bitmapDir = g_installInfo.ProgramDir() + QStringLiteral("bitmap/");

    {
        setstore::Key env("Environment");
        if (mode == 0) {
            int32_t split = LongDefault(env, "SplitMode", 5);
            if (split < 0 || split > 5) split = 5;
            g_mai.g_splitMode = static_cast<int16_t>(split);
            if (env.has("SplitCrossX") && env.has("SplitCrossY")) {
                g_mai.splitCrossX = env.number("SplitCrossX", 0);
                g_mai.splitCrossY = env.number("SplitCrossY", 0);
            } else {
                g_mai.splitCrossX = g_mai.splitCrossY = 0;
            }
            g_mai.g_partsDispMode = LongDefault(env, "PartsDispMode", 2);
            CheckOnly("PartsDispModeSelect", {0, 1, 2}, g_mai.g_partsDispMode);
            // Which areas the layout shows follows the split mode.
            CheckOnly("SplitAMenu", {0, 1}, split == 5 ? 0 : split == 4 ? 1 : -1);
            CheckOnly("SplitBMenu", {0, 1, 2, 3}, split == 3 ? 0 : split <= 2 ? split + 1 : -1);
            if (w) w->applySplitMode(g_mai.g_splitMode);
        }
        Vxi_SetPartsDispMode(g_mai.g_partsDispMode);
        g_mai.g_fixPersSize = LongDefault(env, "FixPersSize", 0);
        if (g_mai.g_fixPersSize == 1) {
            g_mai.g_fixPersWidth = env.number("FixPersWidth", 0);
            g_mai.g_fixPersHeight = env.number("FixPersHeight", 0);
        }
        Vxi_SetForceModulation(LongDefault(env, "ForceModulation", 1));
        if (env.has("UseDrawFactor")) Vxi_UseDrawFactor(env.number("UseDrawFactor", 0));
        if (env.has("ForceRGBColor")) Vxi_SetForceTrueColor(env.number("ForceRGBColor", 0));
        const int32_t unit = LongDefault(env, "Unit", 0);
        // A unit the engine refuses leaves the formats as they are.
        if (Vxi_SetUnit(unit) >= 0) Mai_UnitNumberFormat(unit, g_mai.g_numberFormat, g_mai.g_unitStep);
    }

    Progress(mode, 35, "オブジェクトを初期化しています");
    CheckOnly("PersAxisSetMenu", {0, 1, 2}, 0);
    Crt_InitDefaults();
    g_sel.g_levelParts = 0;
    Vxi_SetCurrentParts(0);
    g_sel.g_currentParts = g_sel.g_currentModel = g_sel.g_currentShape = -1;

    Progress(mode, 40, "視線、視線を初期化しています");
    if (mode == 1) {
        if (g_viewModes.g_zoomClickMode > 0) Ui()[Ctl("BothViewChange", g_viewModes.g_zoomClickMode)].setChecked(false);
        Ui()[Ctl("OrthogonalViewChange", g_viewModes.g_orthoDragMode)].setChecked(false);
        Ui()[Ctl("PerspectiveViewChange", g_viewModes.g_persDragMode)].setChecked(false);
    }
    g_viewModes = {};
    Mai_ViewPointToMenu();
    Cam_FillViewNameCombo();
    Cmd_FillPartsLayerCombo();
    Ui()[QStringLiteral("WalkHomeMenu")].setEnabled(false);

    Progress(mode, 45, "メニューを初期化しています");
    g_cmd.g_syncToolbar = -1;
    Cmd_SetEditState(0);

    Progress(mode, 50, "描画準備をしています");
    g_sel.g_bufferKind = 0;
    vxb::ViewInitialize();
    if (w) {
        int32_t sizes[8];
        for (int a = 0; a < 4; ++a) {
            const QSize s = w->drawArea(a)->deviceSize();
            sizes[2 * a] = qMax(1, s.width());
            sizes[2 * a + 1] = qMax(1, s.height());
        }
        Vxi_SetClippingVolume(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], sizes[6], sizes[7]);
    }

    {
        setstore::Key env("Environment");
        g_mai.g_shadingFlags = static_cast<int16_t>(LongDefault(env, "Shading", 3));
        Vxi_SetGridMode(LongDefault(env, "GridMode", 11));
        g_mai.g_gravityMode = LongDefault(env, "GravityMode", 0) != 0 ? -1 : 0;
        const int32_t baseSizeMode = LongDefault(env, "BaseSizeMode", 1);
        Vxi_SetBaseSizeMode(baseSizeMode);
        const float interval = TextNumber(env, "GridInterval", "1000");
        Vxi_SetGridInterval(&interval);
        const float baseSize = baseSizeMode != 1 ? TextNumber(env, "BaseSize", "1000") : interval;
        Vxi_SetBaseSize(&baseSize);
        const float degrees = TextNumber(env, "UnitDegree", "15");
        Vxi_SetUnitDegree(&degrees);
        const int32_t polling = LongDefault(env, "Polling", 1);
        Vxi_SetWalkThroughMode(polling, LongDefault(env, "WalkThroughMode", 1));
        const float tall = TextNumber(env, "Tall", "1500");
        Vxi_SetTall(&tall);
        Vxi_SetThreshold(TextNumber(env, "Threshold", "450"));
        g_mai.g_walkClickMode = static_cast<int16_t>(LongDefault(env, "WalkClickMode", 1));
        Mai_PrintGridInterval();
        Mai_PrintBaseSize();
        Mai_WalkModeToMenu();
    }

    // The document's first view: fitted, at 40 degrees, kept for fixed view 1.
    Vxi_ViewWholePerspective(1, 0, 1);
    Vxi_ViewWholeOrthogonal(1);
    {
        CamView view;
        if (Cam_ReadView(0, 0, view) >= 0) {
            view.fieldOfView = 40.0f;
            Cam_WriteCurrentView(view);
        }
        Mai_KeepFileView();
    }

    g_mai.g_fieldOfView = 40.0f;
    Ui()[QStringLiteral("SpeedMenu")].setCaption(U("速度(5) (&V)"));
    Ui()[QStringLiteral("FovyMenu")].setCaption(U("画角(") + Utl_FormatNumber(g_mai.g_fieldOfView, QStringLiteral("##0.00")) +
                                               U("°) (&Z)"));

    if (mode == 0) {
        Progress(mode, 55, "パスを初期化しています");
        // The engine writes a name that begins with a folder of its search
        // paths without that folder. The folder the program happened to be
        // started in is none of them: a scene saved then would name its
        // pictures and sounds relative to it, and lose them when opened by
        // a program started anywhere else. The installation folder is one,
        // so that scenes made with its library open with any installation.
        const vxb::EnginePath install(g_installInfo.InstallDir());
        if (install.ok()) Vxi_SetSearchPath(0, 0, install.c_str());
        // Pictures and sounds taken in are found by their names alone.
        const QString takenInFolder = Utl_TakenInFolder();
        const vxb::EnginePath takenIn(takenInFolder);
        if (!takenInFolder.isEmpty() && takenIn.ok()) Vxi_SetSearchPath(0, kSearchPathEnd, takenIn.c_str());
        Cmd_ShowMessage(QStringLiteral("Welcome to ") + U(kProductName) + QStringLiteral(" Version ") +
                        QLatin1String(kProductVersion));
    }

    Mai_DisplayModesToMenu();
    g_cmd.g_lastUndoKind = 0;
    g_mai.g_docPath.clear();
    g_mai.g_docComment.clear();
    g_mai.g_docSaveFlags = 0;
    g_mai.g_docModified = 0;
    g_crt.g_createKind = -1;

    if (mode == 0) {
        Progress(mode, 60, "ジョイスティックを初期化しています");
        Mai_LoadJoystickCalibration();
        Progress(mode, 65, "ファイル検索パスを初期化しています");
        Set_LoadSearchPaths();
        if (!w || !w->makeWorkFolder()) return;
        Progress(mode, 70, "内部変数を初期化しています");
        Progress(mode, 80, "ツールバーを初期化しています");
        Progress(mode, 100, "ロードが終わりました．．．");
    }
}

void Mai_LoadWindowSetting() {
    MainWindow* w = MainWindow::instance();
    setstore::Key env("Environment");
    AutoSaveState& as = AutoSave();
    if (!env.has("AutoSaveInterval")) {
        env.setNumber("AutoSaveInterval", 10);
        env.setNumber("AutoSaveExecTiming", 0);
        env.setNumber("SystemAbend", 0);
    }
    as.g_autoSaveInterval = env.number("AutoSaveInterval", 10);
    as.g_autoSaveExecTiming = env.number("AutoSaveExecTiming", 0);
    as.g_systemAbend = env.number("SystemAbend", 0);
    as.g_autoSaveMinutes = 0;
    as.g_autoSaveDue = 0;
    if (w && as.g_autoSaveInterval != 0) {
        w->mainTimer()->setInterval(60000);
        w->mainTimer()->start();
    }
    env.setNumber("SystemAbend", 1);

    QScreen* screenOf = ScreenOf(w);
    const QSize screen = screenOf->geometry().size();
    if (!env.has("MainWindowTop")) {
        const QRect d = Mai_DefaultPlacement(screen);
        env.setNumber("MainWindowTop", d.top());
        env.setNumber("MainWindowLeft", d.left());
        env.setNumber("MainWindowWidth", d.width());
        env.setNumber("MainWindowHeight", d.height());
    }
    int32_t top = env.number("MainWindowTop", 0);
    int32_t left = env.number("MainWindowLeft", 0);
    // The size is held to the part of the screen windows may take (panels
    // and docks left out); the place only when the title bar would be off
    // every screen (a screen since taken away).
    const QSize room = screenOf->availableGeometry().size();
    const int32_t width = qBound(1, env.number("MainWindowWidth", 800), room.width());
    const int32_t height = qBound(1, env.number("MainWindowHeight", 600), room.height());
    if (w) {
        w->resize(width, height);
        // The tool bars take their rows for this width before the window
        // shows, so that the first layout is the last.
        w->fitToolBars();
        const QPoint place = Plt::ReachablePlace(QPoint(left, top), w->frameGeometry().size(), Plt::ScreenRooms());
        left = place.x();
        top = place.y();
        w->move(place);
        // The stored size is that of the client area: the window manager's
        // frame comes on top of it, and once it is known the whole window,
        // status bar and title bar, is brought onto the screen.
        Plt::FitWindowOnScreen(w, place);
    }
    g_mai.normalTop = top;
    g_mai.normalLeft = left;
    g_mai.normalWidth = width;
    g_mai.normalHeight = height;

    const int32_t state = LongDefault(env, "WindowState", 0);
    if (w) w->setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
    TextDefault(env, "OSType", "NT");
    LongDefault(env, "WalkThroughPanel", 1);
    Wzl_LoadMenuFlags();
    g_mai.g_vrmlTextureFormat = LongDefault(env, "VRMLTextureFormat", 0);
}

int32_t Mai_LoadSceneFile(int32_t parts, const QString& path, QString* comment, int32_t offset, int32_t* flags) {
    WaitForm::showWait();
    const int32_t r = vxb::LoadFile(parts, path, comment, offset, flags);
    WaitForm::unloadWait();
    return r;
}

int32_t Mai_CheckStartFile(const QString& path) {
    MainWindow* w = MainWindow::instance();
    // A file that is not there or cannot be read is named, once, with
    // what is wrong with it.
    if (!Utl_CheckReadableFile(w, path)) return 0;
    // A scene or parts file by its name, and by its head: it must begin
    // with a bitmap picture.
    const bool sceneName = Mai_HasSceneExtension(path);
    const int32_t bmpSize = sceneName ? fil::LeadingBitmapSize(path) : 0;
    if (bmpSize > 0) return bmpSize;
    // A name of a scene on a file that holds none (text, noise): the file
    // is at fault, not its name.
    const bool noScene = sceneName && !fil::BeginsWithSceneData(path);
    Plt::ShowMessage(w, U("起動ファイル"),
                     noScene ? U("「") + path + U("」は、シーンまたはパーツのファイルではありません。")
                             : U("不正なファイル名が渡されました ") + path,
                     Plt::MsgIcon::Information);
    return 0;
}

namespace {

// A settings file that could not be read, wholly or in part, has been read
// as far as it could be; once the settings are written (which keeps the
// damaged file aside) one box names the file and where it was kept.
void TellDamagedSettings(QWidget* owner, const std::function<void()>& storeNow) {
    vxb::EngineString file, kept;
    int32_t state = Vxi_RegGetDamagedStore(file.out(), kept.out());
    if (state <= 0) return;
    if (kept.bytes().isEmpty()) {
        storeNow();
        state = Vxi_RegGetDamagedStore(file.out(), kept.out());
        if (state <= 0) return;
    }
    const QString name = QFile::decodeName(file.bytes());
    // A file that could not be read at all may be whole: one that this user
    // may not read (or a folder, a pipe of its name) is not called damaged.
    // It is looked at where it lies now, kept aside or still in its place.
    const QString old = kept.bytes().isEmpty() ? name : QFile::decodeName(kept.bytes());
    QString unopened;
    if (state == 2) {
        switch (vxb::ReadableFileFault(old)) {
        case vxb::FileFault::NoPermission: unopened = U("」を読み込む権限がないため、"); break;
        case vxb::FileFault::Folder: unopened = U("」はフォルダのため、"); break;
        case vxb::FileFault::NotRegular: unopened = U("」は通常のファイルではない（パイプや装置などの）ため、"); break;
        default: break;
        }
    }
    QString text = state == 1          ? U("設定ファイル「") + name + U("」の一部が壊れていて読み込めなかったため、") + u'\n' +
                                    U("その部分の設定を初期状態に戻しました。")
                   : unopened.isEmpty() ? U("設定ファイル「") + name + U("」が壊れていて読み込めなかったため、") + u'\n' +
                                              U("設定を初期状態に戻しました。")
                                        : U("設定ファイル「") + name + unopened + u'\n' + U("設定を初期状態に戻しました。");
    if (!kept.bytes().isEmpty())
        text += u'\n' + (unopened.isEmpty() ? U("壊れていたファイルは「") : U("元のファイルは「")) +
                QFile::decodeName(kept.bytes()) + U("」として残してあります。");
    Plt::ShowMessage(owner, U(kProductName), text, Plt::MsgIcon::Warning);
}

}  // namespace

bool Mai_OpenStartFile(const QString& path) {
    MainWindow* w = MainWindow::instance();
    const int32_t bmpSize = Mai_CheckStartFile(path);
    if (bmpSize <= 0) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString comment;
    int32_t flags = 0;
    int32_t r = 0;
    // The areas' paints wait until the scene is loaded and its view set;
    // the redraw at the end (here or after the opening) draws them.
    struct HoldPaints {
        HoldPaints() { g_mai.loadingStartFile = 1; }
        ~HoldPaints() { g_mai.loadingStartFile = 0; }
    };
    std::optional<HoldPaints> hold(std::in_place);
    r = fil::ReadIn(fil::SceneFolderOf(path), path, bmpSize,
                    [&] { return Mai_LoadSceneFile(-1, path, &comment, bmpSize, &flags); });
    if (r < 0) {
        hold.reset();
        Drw_RedrawAll();
        Cmd_ShowMessage(U("読み込みに失敗しました"));
        QApplication::restoreOverrideCursor();
        return false;
    }
    g_mai.g_docPath = path;
    g_mai.g_docComment = comment;
    g_mai.g_docSaveFlags = flags;
    Mai_AfterOpen();
    hold.reset();
    if (w) w->update();
    QApplication::restoreOverrideCursor();
    return true;
}

bool MainWindow::makeWorkFolder() { return Mai_MakeWorkFolder(); }

void MainWindow::removeWorkFolder() { Mai_RemoveWorkFolder(); }

void MainWindow::load(const QStringList& arguments, OpenningForm* splash) {
    // What the start-up writes into the settings reaches the file in one
    // write. Before a dialog waits for the user and before the start file
    // loads, what was written so far (the abnormal-end mark above all) is
    // stored, and a new batch takes what follows.
    std::optional<setstore::Batch> settingsBatch(std::in_place);
    const auto storeNow = [&settingsBatch] {
        settingsBatch.reset();
        settingsBatch.emplace();
    };
    hide();
    Mai_InitSystem(0);
    // Every window of the program carries its icon, the boxes and the
    // dialogs without an owner too.
    QApplication::setWindowIcon(Opn_ProgramIcon());
    setWindowIcon(QApplication::windowIcon());
    Ui()[QStringLiteral("ReadQvMenu")].setCaption(U("データ(*.vxs) (&M)"));

    QString switchText, fileName;
    Utl_ParseArguments(arguments, switchText, fileName);
    const bool commandLine = !switchText.isEmpty() || !fileName.isEmpty();
    // What writes of runs that were killed left beside the user's files
    // goes before anything waits for the user.
    Mai_SweepLeftWriteFolders(fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath());
    {
        setstore::Key env("Environment");
        g_mai.g_runOption = LongDefault(env, "RunOption", 0);
        CheckOnly("RunModeTypeMenu", {0, 1, 2}, g_mai.g_runOption);
        // The switch as parsed: "/v" inside a path ("/var", "/home/vera") is
        // no switch.
        if (switchText.compare(QLatin1String("/v"), Qt::CaseInsensitive) == 0 ||
            (g_mai.g_runOption == 1 && commandLine)) {
            g_palSettings.palettePosition = 0;
            Ui()[QStringLiteral("GravityMenu")].setVisible(false);
        } else {
            int32_t position = LongDefault(env, "PalettePosition", 1);
            g_palSettings.palettePosition = position > 3 ? 0 : position;
        }
    }
    {
        setstore::Key pal("Palette");
        PalSettingsGlobals& p = g_palSettings;
        p.paletteType = LongDefault(pal, "DefaultPaletteType", 1);
        for (int kind = 1; kind <= 3; ++kind)
            p.palettePos[kind - 1] = LongDefault(pal, setstore::IndexedName("DefaultPalettePos", kind).constData(), 1);
        p.colCfg0 = LongDefault(pal, "DefaultPaletteColCfg0", 2);
        const int32_t texDefaults[3] = {2, 0, 3};
        for (int i = 0; i < 3; ++i)
            p.texCfg[i] = LongDefault(pal, setstore::IndexedName("DefaultPaletteTexCfg", i).constData(), texDefaults[i]);
        p.mdlCfg0 = LongDefault(pal, "DefaultPaletteMdlCfg0", 0);
        const char* const dxf[4] = {"DefaultDXFFace", "DefaultDXFPoly", "DefaultDXFMesh", "DefaultDXFUnit"};
        for (int i = 0; i < 4; ++i) p.dxf[i] = LongDefault(pal, dxf[i], 1);
    }

    Mai_LoadWindowSetting();
    g_drw.g_lastWindowPos[0] = x();
    g_drw.g_lastWindowPos[1] = y();
    if (splash) splash->close();

    if (!commandLine) {
        setstore::Key env("Environment");
        if (env.number("WizardMenuShow", 0) == 1) {
            storeNow();
            Ui().commands().run(QStringLiteral("InitMenu"), -1);
        }
    }
    show();
    // The stored cross takes effect with the first layout of the shown window.
    arrangeDrawArea();
    g_mai.splitCrossX = g_mai.splitCrossY = 0;

    Cmd_InitUserVersion();
    TellDamagedSettings(this, storeNow);
    if (AutoSave().g_systemAbend == 1) {
        storeNow();
        Plt::ShowMessage(this, U("データの復旧"),
                         U("前回、システムの異常終了が検出されました。") + u'\n' +
                             U("自動保存されたファイルである程度、回復が可能です。"),
                         Plt::MsgIcon::Information);
    }
    Set_LoadFileMenus();
    g_mai.g_runMode = 0;

    if (commandLine) {
        g_mai.g_runMode = Mai_RunModeOf(switchText, fileName, g_mai.g_runOption);
        if (!fileName.isEmpty()) {
            // A file given relative to the folder the program was started in.
            // One that cannot be opened (it said why) leaves the start-up
            // going on as if no file had been given.
            const QString path = QFileInfo(fileName).absoluteFilePath();
            storeNow();
            if (!Mai_OpenStartFile(path)) {
                fileName.clear();
                g_mai.g_runMode = Mai_RunModeOf(switchText, fileName, g_mai.g_runOption);
            }
        }
    }

    unsetCursor();
    repaint();
    if (g_mai.g_colorDepth < 16) {
        Plt::ShowMessage(this, U(kProductName), U("表示色が２５６色以下なので、グリッド表示をＯＦＦに設定します"),
                         Plt::MsgIcon::Information);
        const int32_t grid = Vxi_GetGridMode();
        if (grid >= 0) Vxi_SetGridMode(grid & 13);
        Ui()[QStringLiteral("GridModeMenu")].setChecked(false);
    }
    Cmd_SetEditState(g_cmd.g_editState);
    Ui()[QStringLiteral("QuitMenu")].setCaption(U(kProductName) + U("の終了(&X)"));

    if (g_mai.g_runMode == 1 || g_mai.g_runMode == 2) {
        if (!fileName.isEmpty()) {
            if (g_maiHooks.startWalkThrough) g_maiHooks.startWalkThrough();
        } else {
            Cmd_ShowDocMenus(0);
        }
    }
    Ui().commands().run(QStringLiteral("TabStrip1"), 1);
    // A library folder of the palette that is gone is named once.
    if (g_palSettings.palettePosition != 0) {
        storeNow();
        Pal_TellMissingLibraries();
    }

    const QString s = switchText.toLower();
    if ((s == QLatin1String("/v") || s == QLatin1String("/w")) && fileName.isEmpty()) {
        setEnabled(false);
        Ui().commands().run(QStringLiteral("OpenMenu"), -1);
        setEnabled(true);
    }
    // Files handed over by later starts meanwhile.
    started_ = true;
    openHandedOver();
}

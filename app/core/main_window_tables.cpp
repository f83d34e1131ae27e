/*
 * Builds the fixed tables that describe the main window's menus, tool buttons and status panels;
 * no widget is made here. A small builder appends the menu entries one by one in display order,
 * and nesting is kept only as a depth number in each entry, so the order of the calls is the
 * structure. Tool buttons point at menu commands by name and index, so a name or index changed in
 * the menu table must be changed in the button table too. The three accessors at the end each
 * build their table at the first call and hand out the same constant one from then on.
 */
#include "core/main_window_tables.h"

// A negative index means a control that is not part of an indexed group and keeps its plain name:
// ("UndoMenu", -1) gives "UndoMenu", while ("SplitAMenu", 1) gives "SplitAMenu_1". Index 0 is a
// real member and gets its suffix, "WriteMenu_0".
QString ControlName(const QString& name, int index) {
    return index < 0 ? name : name + QLatin1Char('_') + QString::number(index);
}

namespace {

// The literals of the tables hold Japanese text, so they are decoded explicitly as UTF-8. An empty
// literal gives an empty string, which is how an entry without a shortcut is stored.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Collects menu entries through chained calls. Each call adds at the current depth, so a submenu
// is its own entry, then in(), then its children, then out(). Nothing checks that in() and out()
// balance: one out() too few puts all later menus one level too deep.
class MenuBuilder {
public:
    // In display order, parents before their children. With the depths this is enough to rebuild
    // the tree: the parent of an entry is the nearest one before it whose depth is one less.
    std::vector<MenuEntry> entries;
    // 0 is the menu bar itself; "FileMenu" is at 0, "ReadMenu" at 1 and "ReadQvMenu" at 2.
    int depth = 0;
    // Runs on through the whole bar, not anew for each menu, so that separator names stay unique.
    int separators = 0;

    // A control outside any indexed group: stored with index -1, which ControlName turns into the
    // bare name.
    MenuBuilder& item(const char* name, const char* caption, const char* shortcut = "", unsigned flags = 0) {
        return element(name, -1, caption, shortcut, flags);
    }
    MenuBuilder& element(const char* name, int index, const char* caption, const char* shortcut = "",
                         unsigned flags = 0) {
        entries.push_back({depth, U(name), index, U(caption), U(shortcut), flags});
        return *this;
    }
    // For captions put together at run time. The fourth argument is the flags here, not the
    // shortcut as in the overload above, and the entry gets no shortcut.
    MenuBuilder& element(const char* name, int index, const QString& caption, unsigned flags = 0) {
        entries.push_back({depth, U(name), index, caption, QString(), flags});
        return *this;
    }
    // Separators are numbered; the document menus hide two of them by name.
    MenuBuilder& separator(unsigned flags = 0) {
        // Counted before use, so the first is "separator11". Hidden separators take a number as
        // well: the File menu uses 11 to 16 and the Edit menu starts at 17. A separator added or
        // removed in the middle therefore renames all that follow, and code that looks one up by
        // name would then hit another.
        ++separators;
        entries.push_back({depth, QStringLiteral("separator") + QString::number(10 + separators), -1, QString(),
                           QString(), flags | kMenuSeparator});
        return *this;
    }
    // Goes after the entry that opens the submenu: that entry is already stored at the outer
    // depth, and only what follows lies deeper.
    MenuBuilder& in() {
        ++depth;
        return *this;
    }
    // Chained to the last child, or called alone after a loop. It affects only later entries, so
    // the child it is chained to keeps its depth.
    MenuBuilder& out() {
        --depth;
        return *this;
    }
};

// The calls below are in the order the menus are shown. Indexes are part of a control's identity,
// not its position: they may start at 1 or leave gaps, and must not be renumbered to close them.
std::vector<MenuEntry> BuildMenus() {
    MenuBuilder m;
    const unsigned H = kMenuHidden, C = kMenuChecked;

    // The letter after '&' is the access key by Qt's convention; those directly in one menu should
    // differ, as they do here.
    m.item("FileMenu", "ﾌｧｲﾙ(&F)").in();
    m.item("InitMenu", "新規作成(&N)", "Ctrl+N");
    m.item("OpenMenu", "開く...(&O)", "Ctrl+O");
    // A hidden entry is still in the table, so its control name exists and can be looked up.
    m.item("OpenScriptMenu", "スクリプトを開く...", "", H);
    m.item("ReadMenu", "パーツを読み込む(&L)").in();
    m.item("ReadQvMenu", "パーツ(*.qvm)...(&P)");
    m.item("ReadDxfMenu", "ＤＸＦ(*.dxf)...(&D)").out();
    m.separator();  // separator11
    m.element("WriteMenu", 0, "上書き保存(&S)", "Ctrl+S");
    m.element("WriteMenu", 1, "名前を付けて保存...(&A)");
    m.element("WriteMenu", 2, "現在の階層を保存...", "", H);
    m.separator();  // separator12
    m.item("ImageWriteMenu", "イメージ保存...(&I)", "Ctrl+I");
    m.item("OutputFileMenu", "ファイル出力(&E)").in();
    m.item("VrmlWriteMenu", "VRMLファイル...(&V)");
    m.item("RayWriteMenu", "レンダリングファイル...(&R)");
    m.item("XFileWriteMenu", "DirectXファイル...(&X)").out();
    m.item("CopyClipboardMenu", "図面をクリップボードへコピー(&C)").in();
    m.element("CopyClipboard", 0, "前から見た図(&F)");
    m.element("CopyClipboard", 1, "横から見た図(&S)");
    m.element("CopyClipboard", 2, "上から見た図(&T)");
    m.element("CopyClipboard", 3, "パース図(&P)").out();
    m.separator();
    m.item("PrinterSetMenu", "プリンタ設定...(&U)", "", H);
    m.item("PrintMenu", "印刷(&P)").in();
    m.item("PrintPersMenu", "パース図...(&P)", "Ctrl+P");
    m.item("PrintTopMenu", "上から見た図...(&T)").out();
    m.separator();
    // Eight hidden entries with the captions "OFile0" to "OFile7"; the QString caption selects the
    // overload whose fourth argument is the flags.
    for (int i = 0; i < 8; ++i) m.element("OpenFileName", i, QStringLiteral("OFile%1").arg(i), H);
    m.separator(H);
    for (int i = 0; i < 3; ++i) m.element("AutoSaveFile", i, QStringLiteral("AFile%1").arg(i), H);
    m.separator(H);
    m.item("QuitMenu", "システム終了(&X)", "Ctrl+Q").out();

    m.item("EditMenu", "編集(&E)").in();
    m.item("UndoMenu", "元に戻す(&U)", "Ctrl+Z");
    m.separator();
    m.item("EditModeMenu", "選択モード(&B)", "Ctrl+B");
    m.item("DeselectMenu", "選択解除(&R)");
    m.separator();
    m.item("ModelCreateMenu", "新規形状(&N)").in();
    // The position in this list is the ModelCreate index, and the modeling tool bar uses the same
    // 0 to 10 with its own list of tips. A shape put in the middle shifts the meaning of both, so
    // the two lists must change together.
    const char* shapes[] = {"床／天井(&0)",   "壁(&1)",       "屋根(&2)",     "球体(&3)",
                            "直方体(&4)",     "円柱／円錐(&5)", "角柱／角錐(&6)", "輪(&7)",
                            "回転体(&8)",     "押し出し(&9)",   "掃引体(&A)"};
    for (int i = 0; i < 11; ++i) m.element("ModelCreate", i, shapes[i]);
    // Index 11 follows the eleven shapes but is hidden and has no tool button. The out() here
    // closes the submenu that the loop could not close itself.
    m.element("ModelCreate", 11, "プラグイン...(&P)", "", H).out();
    m.item("OpenWindowMode", "壁穴開けモード(&H)", "F2");
    m.item("AllocateMenu", "形状編集／配置...(&E)", "Ctrl+E");
    m.item("PartsOriginMenu", "パーツ原点調整...(&G)", "Ctrl+G");
    m.item("LockMenu", "ロック(&L)", "Ctrl+L");
    m.separator();
    m.item("CutMenu", "切り取り(&X)", "Ctrl+X");
    m.element("CopyMenu", 0, "コピー(&C)", "Ctrl+C");
    // Hidden, yet its shortcut is stored like that of a visible entry.
    m.element("CopyMenu", 1, "リンクコピー", "Ctrl+D", H);
    m.item("PasteMenu", "貼り付け(&V)", "Ctrl+V");
    m.item("DeleteMenu", "削除(&A)", "Del");
    m.separator();
    m.item("SetColorMenu", "色編集...(&M)", "Ctrl+M");
    m.item("SetTextureMenu", "テクスチャ設定...(&T)", "Ctrl+T");
    m.item("ColorPickMenu", "色を塗る...(&P)");
    m.separator();
    m.item("SensorSet", "センサー設定...(&S)");
    m.item("RouteSet", "動作伝播ルート設定...(&W)");
    m.item("SetObject", "リンクファイルの設定...(&K)");
    m.item("Anchor", "VRMLアンカー設定...(&J)");
    m.item("Inline", "VRMLインライン設定...(&I)");
    m.separator();
    m.item("AlignModelMenu", "他のオブジェクトに沿わせる(&O)").in();
    m.element("AlignModelToMenu", 0, "奥方向（Ｙ軸＋方向） (&E)");
    m.element("AlignModelToMenu", 1, "手前方向（Ｙ軸－方向） (&F)");
    m.element("AlignModelToMenu", 2, "右方向（Ｘ軸＋方向） (&R)");
    m.element("AlignModelToMenu", 3, "左方向（Ｘ軸－方向） (&L)");
    m.element("AlignModelToMenu", 4, "上方向（Ｚ軸＋方向） (&T)");
    // Two levels end here: the first out() leaves the align submenu, the second the Edit menu, so
    // that the next menu is back at depth 0.
    m.element("AlignModelToMenu", 5, "下方向（Ｚ軸－方向） (&B)").out().out();

    m.item("LevelMenu", "階層(&L)").in();
    m.item("SetTransparentToPartsMenu", "選択パーツ階層を表示(&V)", "Ctrl+F12");
    m.separator();
    m.item("CreateChildPartsMenu", "下層パーツの作成(&N)", "Ctrl+H");
    m.separator();
    m.element("MoveUpMenu", 0, "最上層のパーツ階層へ移る(&T)");
    m.element("MoveUpMenu", 1, "上のパーツ階層へ移る(&J)", "Ctrl+J");
    m.item("MoveDownMenu", "このパーツ階層へ移る(&D)", "Ctrl+K");
    m.separator();
    m.item("AddPartsToListMenu", "選択パーツ階層をリストに表示(&L)", "Ctrl+F11").out();

    m.item("DispMenu", "表示(&V)").in();
    m.item("ResetSplitMenu", "分割線をリセット(&R)");
    m.separator();
    m.element("SplitAMenu", 0, "２面表示(&D)");
    m.element("SplitAMenu", 1, "４面表示(&Q)");
    m.separator();
    m.element("SplitBMenu", 0, "パース図(&P)");
    m.element("SplitBMenu", 1, "前から見た図(&F)");
    m.element("SplitBMenu", 2, "横から見た図(&S)");
    m.element("SplitBMenu", 3, "上から見た図(&T)");
    m.separator();
    m.item("AllViewBaseMenu", "全体表示(&U)").in();
    m.element("AllViewMenu", 0, "全ての図面(&A)");
    m.element("AllViewMenu", 1, "パース図(&P)");
    m.element("AllViewMenu", 2, "三面図(&T)").out();
    m.separator();
    m.item("ShadingModeMenu", "シェイディング表示(&H)", "", C);
    m.item("TextureModeMenu", "テクスチャ表示(&X)", "", C);
    m.separator();
    m.item("PartsDispModeSelectMenu", "非表示階層の表示方法(&V)").in();
    m.element("PartsDispModeSelect", 0, "全て表示(&A)");
    m.element("PartsDispModeSelect", 1, "半透明(&S)");
    m.element("PartsDispModeSelect", 2, "非表示(&N)").out();
    m.separator();
    m.item("GridModeMenu", "グリッド表示(&G)", "", C);
    m.item("GuideGridModeMenu", "ガイドグリッド表示(&I)", "", C).out();

    m.item("ViewMenu", "視点(&S)").in();
    m.element("BothViewChange", 1, "拡大(&W)");
    m.element("BothViewChange", 2, "縮小(&N)");
    m.separator();
    m.element("OrthogonalViewChange", 1, "スクロール(&S)", "Ctrl+F1");
    m.element("OrthogonalViewChange", 2, "視点ドラッグ(&P)", "Ctrl+F2");
    m.separator();
    m.element("PerspectiveViewChange", 1, "水平移動(&H)", "Ctrl+F3");
    m.element("PerspectiveViewChange", 2, "垂直移動(&V)", "Ctrl+F4");
    // The indexes jump from 2 to 4 and from 6 to 8. The tool buttons name the same numbers, with 6
    // left without a button.
    m.element("PerspectiveViewChange", 4, "視線方向への移動(&F)", "Ctrl+F5");
    m.element("PerspectiveViewChange", 5, "視線方向の変更(&D)", "Ctrl+F6");
    m.element("PerspectiveViewChange", 6, "画角変更(&Z)", "Ctrl+F7");
    m.element("PerspectiveViewChange", 8, "回転(&R)", "Ctrl+F8");
    m.separator();
    m.item("RegisterView", "視点登録...(&M)");
    m.item("ViewNumericSet", "視点の数値設定...(&T)");
    m.item("ViewDatabase", "視点呼び出し(&C)").in();
    const char* fixed[] = {"保存時の視点", "真上から", "正面から20°", "左側から20°",
                           "右側から20°", "斜め左から45°", "斜め右から45°"};
    // Indexes run from 1 while the array starts at 0, hence i - 1: index 1 is the view as saved,
    // index 7 the last caption.
    for (int i = 1; i <= 7; ++i) m.element("FixedViewMenu", i, fixed[i - 1]);
    m.separator();
    m.element("ViewData", 1, "視点1");
    const char* fullDigits[] = {"２", "３", "４", "５", "６", "７", "８", "９", "１０"};
    // Entry 1 is already added above and visible; 2 to 10 start hidden. The digits array begins at
    // two, so i = 2 reads element 0 and i = 10 reads element 8, its last.
    for (int i = 2; i <= 10; ++i) m.element("ViewData", i, U("視点") + U(fullDigits[i - 2]), H);
    m.item("OtherViewData", "その他....").out();
    m.item("DeleteViewMenu", "視点削除...(&E)").out();

    m.item("WalkThroughMenu", "ｳｫｰｸｽﾙｰ(&W)").in();
    m.item("StartWalkThrough", "開始(&S)");
    m.item("StopWalkThrough", "終了(&X)");
    m.separator();
    m.item("WalkUndoMenu", "少し前の視点に戻す(&U)");
    m.item("WalkHomeMenu", "ｳｫｰｸｽﾙｰ開始時の視点に戻す(&H)");
    m.separator();
    m.item("PollingCheck", "壁を通り抜けない(&C)");
    m.item("MethodMenu", "方法(&M)").in();
    m.element("MethodCheck", 0, "ｳｫｰｸｽﾙｰ(&W)");
    m.element("MethodCheck", 1, "ﾌﾗｲｽﾙｰ(&F)");
    m.element("MethodCheck", 2, "ﾊﾞｰﾄﾞﾋﾞｭｰ(&B)").out();
    m.item("SpeedMenu", "速度(&V)").in();
    // Captions run against the indexes: index 1 shows "10" and index 10 shows "1". Code that
    // handles the choice gets the index, not the number shown.
    for (int i = 1; i <= 10; ++i) m.element("SpeedSelectMenu", i, QString::number(11 - i));
    m.out();
    m.item("FovyMenu", "画角(&F)").in();
    // Ten steps of ten degrees: index 1 shows 30° and index 10 shows 120°.
    for (int i = 1; i <= 10; ++i) m.element("FovySelectMenu", i, QString::number(20 + i * 10) + U("°"));
    m.out();
    m.separator();
    m.item("RegisterWalkThrough", "記録開始(&R)");
    m.item("StopRegister", "記録停止...(&Q)");
    m.item("PlayWalkThrough", "再生開始(&P)");
    m.item("ExitPlay", "再生停止(&E)");
    m.item("RemoveLead", "導線削除....(&D)");
    m.separator();
    m.item("Path", "導線の編集...(&T)");
    m.item("NewPath", "新規導線の作成...(&N)");
    m.item("ModelAction", "パーツの動作設定...(&O)");
    m.separator();
    m.item("AVIOutputMenu", "ビデオ出力...(&A)").out();

    m.item("EnvironmentMenu", "その他(&O)").in();
    m.item("EnvMenu", "環境設定...(&E)");
    m.item("ViewEasySetMenu", "視点設定...(&S)");
    m.item("LightMenu", "光源設定...(&L)");
    m.item("RunEnvSet", "ファイルの関連付け...(&A)");
    m.separator();
    m.item("PartsLevelViewMenu", "パーツ階層図...(&P)");
    m.separator();
    m.item("AlignToGridMenu", "グリッドに吸着(&G)", "F8");
    m.item("GravityMenu", "重力あり(&F)");
    m.separator();
    m.item("MeasureMenu", "メジャーモード(&M)");
    m.separator();
    m.item("ModelCreateDefaultMenu", "新規形状作成方法の設定...(&N)");
    m.item("AllocateBaseSet", "配置基準位置の設定...(&B)");
    m.item("PersAxisMenu", "パース図上移動方向(&D)").in();
    // Of the three directions only this one starts checked, so the table itself sets the initial
    // choice.
    m.element("PersAxisSetMenu", 0, "Ｘ－Ｙ方向(&A)", "", C);
    m.element("PersAxisSetMenu", 1, "Ｘ－Ｚ方向(&B)");
    m.element("PersAxisSetMenu", 2, "Ｙ－Ｚ方向(&C)").out();
    // Only the parent carries the hidden flag; its three children are stored without it.
    m.item("RunModeMenu", "ﾌｧｲﾙﾄﾞﾛｯﾌﾟ時の起動モード(&I)", "", H).in();
    m.element("RunModeTypeMenu", 0, "通常モード(&N)");
    m.element("RunModeTypeMenu", 1, "ウォークスルー専用モード(&W)");
    m.element("RunModeTypeMenu", 2, "ウォークスルー起動モード(&T)").out().out();

    m.item("HelpMenu", "ﾍﾙﾌﾟ(&H)").in();
    m.item("HelpKeywordMenu", "オンラインマニュアル...(&H)", "F1");
    m.item("VersionInfoMenu", "バージョン情報...(&A)").out();

    // A hidden menu at the level of the bar whose 28 entries, "Popup1" to "Popup28", are not
    // flagged hidden themselves.
    m.item("DemandMenu", "DemandMenu", "", H).in();
    for (int i = 1; i <= 28; ++i) m.element("DemandMenuEntry", i, QStringLiteral("Popup%1").arg(i));
    m.out();
    return m.entries;
}

// Lists the buttons of both bars in one table, each entry naming its bar; within a bar the order
// of the calls is the order of the entries.
std::vector<ToolButtonEntry> BuildToolButtons() {
    std::vector<ToolButtonEntry> t;
    const QString main = QStringLiteral("MainToolBar"), modeling = QStringLiteral("ModelingToolBar");
    // A button has its own name and index, and separately those of its command, since the two can
    // differ: "WriteMenuTB" has index -1 but stands for "WriteMenu" 0, plain saving. The last
    // argument is left out for buttons that start visible.
    auto add = [&](const QString& bar, const char* name, int index, ToolKind kind, const char* tip, const char* command,
                   int commandIndex, bool hidden = false) {
        t.push_back({bar, U(name), index, kind, U(tip), U(command), commandIndex, hidden});
    };
    const ToolKind S = ToolKind::TwoState, K = ToolKind::Command;
    add(main, "InitMenuTB", -1, S, "新規作成", "InitMenu", -1);
    add(main, "OpenMenuTB", -1, S, "ファイルを開く", "OpenMenu", -1);
    add(main, "WriteMenuTB", -1, S, "上書き保存", "WriteMenu", 0);
    add(main, "PrintMenuTB", -1, S, "パース図印刷", "PrintPersMenu", -1);
    add(main, "AllViewMenuTB", -1, S, "全体表示", "AllViewMenu", 0);
    add(main, "BothViewChangeTB", 1, S, "拡大", "BothViewChange", 1);
    add(main, "BothViewChangeTB", 2, S, "縮小", "BothViewChange", 2);
    add(main, "AlignToGridMenuTB", -1, S, "グリッドに吸着", "AlignToGridMenu", -1);
    add(main, "GridModeMenuTB", -1, S, "グリッド表示", "GridModeMenu", -1);
    add(main, "ShadingModeMenuTB", -1, S, "シェイディング表示", "ShadingModeMenu", -1);
    add(main, "TextureModeMenuTB", -1, S, "テクスチャ表示", "TextureModeMenu", -1);
    add(main, "SplitBMenuTB", 0, S, "パース図表示", "SplitBMenu", 0);
    add(main, "SplitAMenuTB", 0, S, "２面表示", "SplitAMenu", 0);
    add(main, "SplitAMenuTB", 1, S, "４面表示", "SplitAMenu", 1);
    // This and the next five buttons start hidden. The first five of them are the only ones of the
    // Command kind; the gravity button is two-state like the rest.
    add(main, "PartsLevelViewMenuTB", -1, K, "パーツ階層図", "PartsLevelViewMenu", -1, true);
    add(main, "CreateChildPartsMenuTB", -1, K, "下層パーツの作成", "CreateChildPartsMenu", -1, true);
    add(main, "MoveUpMenuTB", 0, K, "最上層のパーツ階層へ移る", "MoveUpMenu", 0, true);
    add(main, "MoveUpMenuTB", 1, K, "上のパーツ階層へ移る", "MoveUpMenu", 1, true);
    add(main, "MoveDownMenuTB", -1, K, "このパーツ階層へ移る", "MoveDownMenu", -1, true);
    add(main, "GravityMenuTB", -1, S, "重力あり", "GravityMenu", -1, true);
    add(main, "EditModeMenuTB", -1, S, "選択モード", "EditModeMenu", -1);
    add(main, "DeselectMenuTB", -1, S, "選択解除", "DeselectMenu", -1);
    add(main, "UndoMenuTB", -1, S, "元に戻す", "UndoMenu", -1);
    add(main, "OrthogonalViewChangeTB", 1, S, "スクロール", "OrthogonalViewChange", 1);
    add(main, "OrthogonalViewChangeTB", 2, S, "視点ドラッグ", "OrthogonalViewChange", 2);
    add(main, "PerspectiveViewChangeTB", 1, S, "水平移動", "PerspectiveViewChange", 1);
    add(main, "PerspectiveViewChangeTB", 2, S, "垂直移動", "PerspectiveViewChange", 2);
    add(main, "PerspectiveViewChangeTB", 4, S, "視線方向へ移動", "PerspectiveViewChange", 4);
    add(main, "PerspectiveViewChangeTB", 5, S, "視線方向の変更", "PerspectiveViewChange", 5);
    add(main, "PerspectiveViewChangeTB", 8, S, "回転", "PerspectiveViewChange", 8);
    add(main, "MeasureMenuTB", -1, S, "メジャー機能", "MeasureMenu", -1);
    add(main, "ViewEasySetMenuTB", -1, S, "視点設定", "ViewEasySetMenu", -1);
    add(main, "RegisterViewTB", -1, S, "視点登録", "RegisterView", -1);
    // The command index is -1 here while the menu entries of this name are 0 to 2, so this button
    // names none of the three in particular.
    add(main, "PartsDispModeSelectTB", -1, S, "非表示階層の表示方法", "PartsDispModeSelect", -1);
    add(modeling, "OpenWindowModeTB", -1, S, "壁穴あけモード", "OpenWindowMode", -1);
    const char* tips[] = {"床／天井", "壁",   "屋根", "球",     "直方体",  "円柱／円錐",
                          "角柱／角錐", "輪", "回転体", "押し出し", "掃引体"};
    // The button index and the command index are the same number, which ties each tip to the shape
    // at that place in the menu.
    for (int i = 0; i < 11; ++i) add(modeling, "ModelCreateTB", i, S, tips[i], "ModelCreate", i);
    return t;
}

}  // namespace

// The table is a local static: built once, at the first call, even if threads race for it, and not
// changed afterwards. References and pointers into it stay valid until the program's statics are
// destroyed.
const std::vector<MenuEntry>& MainMenuTable() {
    static const std::vector<MenuEntry> table = BuildMenus();
    return table;
}

// Built at its first call and kept, independently of the menu table; neither needs the other to
// exist first.
const std::vector<ToolButtonEntry>& ToolButtonTable() {
    static const std::vector<ToolButtonEntry> table = BuildToolButtons();
    return table;
}

// Seven panels in a fixed order, kept in a local static like the other tables. "Message" is the
// only one with the last flag set, and "Status1" to "Status3" are the only ones with the first.
const std::vector<StatusPanelEntry>& StatusPanelTable() {
    static const std::vector<StatusPanelEntry> table = {
        {QStringLiteral("Message"), false, true},     {QStringLiteral("CurrentParts"), false, false},
        {QStringLiteral("Status1"), true, false},     {QStringLiteral("Status2"), true, false},
        {QStringLiteral("Status3"), true, false},     {QStringLiteral("GridInterval"), false, false},
        {QStringLiteral("BaseSize"), false, false},
    };
    return table;
}

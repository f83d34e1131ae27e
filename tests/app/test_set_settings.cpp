/*
 * Checks the settings layer by calling its functions and then reading back the store, the engine's
 * search-path row or the menu items. Each test starts with its own sandbox and menu fixture, made
 * in init() and dropped in cleanup(). The recent-file tests add paths through Set_AddRecentFile
 * and compare all eight stored slots as one list. The menu tests store entries first and then call
 * Set_LoadFileMenus, since captions and visibility are checked only after that load.
 */
#include <QAction>
#include <QtTest>

#include "core/autosave.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "support/file_menu_fixture.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

using setstore::IndexedName;

// Settings with defaults, the user's search folders and the recent-file
// and auto-save items of the File menu.
class SetSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each test function, so these two names must
    // stay as they are.
    void init();
    void cleanup();
    void longDefaultWrittenOnFirstRead();
    void searchPaths();
    void reopenedMovesToTop();
    void ninthDropsTheLast();
    void letterCaseMakesSecondEntry();
    void saveListIsSeparate();
    void recentMenus();
    void autoSaveMenusOnlyAfterAbnormalEnd();

private:
    QStringList OpenList();
    void FillOpenList(int count);
    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<FileMenuFixture> menus_;
};

void SetSettingsTest::init() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    menus_ = std::make_unique<FileMenuFixture>();
    // This flag lives outside the sandbox and the last test sets it to 1, so it is cleared here
    // for each test.
    AutoSave().g_systemAbend = 0;
}

void SetSettingsTest::cleanup() {
    // Torn down in the reverse of the order in init(): the menus go while the settings sandbox
    // still exists.
    menus_.reset();
    sandbox_.reset();
}

// Reads slots 0 to 7 in order; a slot with no stored value becomes "-", which keeps it apart from
// one holding an empty text.
QStringList SetSettingsTest::OpenList() {
    setstore::Key key("Files");
    QStringList list;
    for (int i = 0; i < 8; ++i)
        list << (key.has(IndexedName("OpenFile", i)) ? key.text(IndexedName("OpenFile", i)) : QStringLiteral("-"));
    return list;
}

// Adds from the highest number down because each new path goes to the top: a count of 2 adds f1,
// then f0, leaving f0 in slot 0.
void SetSettingsTest::FillOpenList(int count) {
    for (int i = count - 1; i >= 0; --i) Set_AddRecentFile(0, QStringLiteral("/s/f%1.vxs").arg(i));
}

void SetSettingsTest::longDefaultWrittenOnFirstRead() {
    setstore::Key key("Environment");
    // Starts at -1, so the 7 below can only have come from the call.
    int32_t value = -1;
    QCOMPARE(Set_GetLongDefault(key.handle(), "GridMode", value, 7), 0);
    QCOMPARE(value, 7);
    QVERIFY(key.has("GridMode"));
    // A stored value wins over the default: the same call with default 7 now yields 3.
    key.setNumber("GridMode", 3);
    QCOMPARE(Set_GetLongDefault(key.handle(), "GridMode", value, 7), 0);
    QCOMPARE(value, 3);
}

void SetSettingsTest::searchPaths() {
    // Missing count: written as 0, nothing loaded, the old row emptied.
    Vxi_SetSearchPath(1, 0, "/stale");
    Set_LoadSearchPaths();
    QCOMPARE(Vxi_GetSearchPathNum(1), 0);
    {
        setstore::Key key("Directories");
        QVERIFY(key.has("SearchPathNum"));
        QCOMPARE(key.number("SearchPathNum", -1), 0);
        // The count is 3 but SearchPath1 is left out on purpose: the gap must load as an empty
        // folder, keeping the third in row 2. The spaces around the first must be trimmed.
        key.setNumber("SearchPathNum", 3);
        key.setText("SearchPath0", QStringLiteral("  /lib/parts  "));
        key.setText("SearchPath2", QStringLiteral("/lib/テクスチャ"));
    }
    Set_LoadSearchPaths();
    QCOMPARE(Vxi_GetSearchPathNum(1), 3);
    const QStringList expected{QStringLiteral("/lib/parts"), QString(), QStringLiteral("/lib/テクスチャ")};
    for (int i = 0; i < 3; ++i) {
        char* folder = nullptr;
        Vxi_GetSearchPath(1, i, &folder);
        // The engine hands out its text in code page 932, so it is decoded before comparing; the
        // Japanese folder name exercises this.
        QCOMPARE(vxb::FromCp932(QByteArray(folder)), expected[i]);
        Vxi_FreeString(folder);
    }
    // Neither init() nor cleanup() touches the engine's row, so the test empties it itself.
    Vxi_ClearSearchPath(1);
}

void SetSettingsTest::reopenedMovesToTop() {
    FillOpenList(8);  // f0 newest ... f7 oldest
    // f5 sits in slot 5, so slots 0 to 4 move down by one while f6 and f7 stay put.
    Set_AddRecentFile(0, QStringLiteral("/s/f5.vxs"));
    QCOMPARE(OpenList(), (QStringList{"/s/f5.vxs", "/s/f0.vxs", "/s/f1.vxs", "/s/f2.vxs", "/s/f3.vxs",
                                      "/s/f4.vxs", "/s/f6.vxs", "/s/f7.vxs"}));
    // A partial list fills its first empty slot.
    sandbox_ = std::make_unique<SettingsSandbox>();
    FillOpenList(2);
    Set_AddRecentFile(0, QStringLiteral("/s/new.vxs"));
    QCOMPARE(OpenList(), (QStringList{"/s/new.vxs", "/s/f0.vxs", "/s/f1.vxs", "-", "-", "-", "-", "-"}));
}

void SetSettingsTest::ninthDropsTheLast() {
    FillOpenList(8);
    // All eight slots are full, so each path moves down one and f7 falls off the end.
    Set_AddRecentFile(0, QStringLiteral("/s/ninth.vxs"));
    QCOMPARE(OpenList(), (QStringList{"/s/ninth.vxs", "/s/f0.vxs", "/s/f1.vxs", "/s/f2.vxs", "/s/f3.vxs",
                                      "/s/f4.vxs", "/s/f5.vxs", "/s/f6.vxs"}));
}

void SetSettingsTest::letterCaseMakesSecondEntry() {
    Set_AddRecentFile(0, QStringLiteral("/s/House.vxs"));
    Set_AddRecentFile(0, QStringLiteral("/s/house.vxs"));
    // Repeats the path already on top, which must leave the list as it is; the "-" in the third
    // slot proves no extra entry was made.
    Set_AddRecentFile(0, QStringLiteral("/s/house.vxs"));
    QCOMPARE(OpenList().mid(0, 3), (QStringList{"/s/house.vxs", "/s/House.vxs", "-"}));
}

void SetSettingsTest::saveListIsSeparate() {
    // The first argument picks the list: 1 writes the SaveFile values, 0 the OpenFile values.
    Set_AddRecentFile(1, QStringLiteral("/s/saved.vxs"));
    setstore::Key key("Files");
    QCOMPARE(key.text("SaveFile0"), QStringLiteral("/s/saved.vxs"));
    QVERIFY(!key.has("OpenFile0"));
}

void SetSettingsTest::recentMenus() {
    Set_LoadFileMenus();  // no "Files" key yet: nothing changes
    QVERIFY(!menus_->items.OpenFileName[0]->isVisible());
    // Loading the menus must not create the key as a side effect.
    QVERIFY(!setstore::KeyExists("Files"));

    Set_AddRecentFile(0, QStringLiteral("/short.vxs"));
    Set_AddRecentFile(0, QStringLiteral("/home/user/Sample/house/plan01.vxs"));
    Set_LoadFileMenus();
    // The newest file comes first, and its leading folders "/home/user" are shortened to "/..." in
    // the caption.
    QCOMPARE(menus_->items.OpenFileName[0]->text(), QStringLiteral("/.../Sample/house/plan01.vxs"));
    QCOMPARE(menus_->items.OpenFileName[1]->text(), QStringLiteral("/short.vxs"));
    QVERIFY(menus_->items.OpenFileName[0]->isVisible() && menus_->items.OpenFileName[1]->isVisible());
    QVERIFY(!menus_->items.OpenFileName[2]->isVisible());
    QVERIFY(menus_->items.separatorSFile->isVisible());
}

void SetSettingsTest::autoSaveMenusOnlyAfterAbnormalEnd() {
    {
        setstore::Key key("Files");
        key.setText("AutoSaveDate0", QStringLiteral(" 2026/12/13 "));
        key.setText("AutoSaveTime0", QStringLiteral("10:35:07"));
    }
    Set_LoadFileMenus();
    QVERIFY(!menus_->items.AutoSaveFile[0]->isVisible());
    QVERIFY(!menus_->items.separatorAFile->isVisible());

    // The stored entries are unchanged; this flag alone makes the second load show them.
    AutoSave().g_systemAbend = 1;
    Set_LoadFileMenus();
    // The date was stored with spaces around it; the caption has it trimmed and joined to the time
    // by one space.
    QCOMPARE(menus_->items.AutoSaveFile[0]->text(), QStringLiteral("自動保存（2026/12/13 10:35:07）"));
    QVERIFY(menus_->items.AutoSaveFile[0]->isVisible());
    QVERIFY(!menus_->items.AutoSaveFile[1]->isVisible());
    QVERIFY(menus_->items.separatorAFile->isVisible());
    // No recent files are stored here, so their separator stays hidden: the two separators follow
    // their own lists.
    QVERIFY(!menus_->items.separatorSFile->isVisible());
}

QTEST_MAIN(SetSettingsTest)
#include "test_set_settings.moc"

/*
 * Drives the auto-save routines without an engine or a real timer, and checks what they leave in
 * the settings, on disk, in the menu and in the status bar. init installs a writer and a modified
 * check through Utl_SetAutoSaveHooks; both read members of the test object, so a test steers the
 * next save by setting modified_, writerResult_ and writerWhy_. Saves start either from
 * Utl_AutoSaveTimerTick, which counts minutes, or from Save, which raises the due flag itself. The
 * writer and the status sink record what reached them in string lists that the tests compare. The
 * state behind AutoSave() is shared by the tests, so init has to reset it each time.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "core/autosave.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/status_sink.h"
#include "support/file_menu_fixture.h"
#include "support/settings_sandbox.h"

using setstore::IndexedName;

// Auto-save with a clock the test sets and a scene writer that only makes
// a small file: when saves happen, the three generations in "Files", the
// copies deleted, the menu items and the status texts.
class AutoSaveTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileName();
    void keepsThreeGenerations();
    void deletesOnlyItsOwnCopies();
    void unmodifiedStaysDueUntilChanged();
    void intervalZeroNeverDue();
    void waitsForNextActionWhenAsked();
    void failedSaveChangesNothing();
    void failureToldOncePerCause();
    void abnormalEndCopiesMoveDown();

private:
    // Gives "-" for a value that is absent, which keeps a missing entry apart from one stored as
    // empty text.
    QString Entry(const char* stem, int i);
    void Save();  // one due save, a minute later than the last
    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<Plt::ManualClock> clock_;
    std::unique_ptr<FileMenuFixture> menus_;
    // The three lists record successful writes only for written_ and comments_, so index n of both
    // belongs to the same save; messages_ also holds the texts of failures.
    QStringList written_, comments_, messages_;
    bool modified_ = true;
    // Zero lets the writer make its file; any other value is returned as the save's result, with
    // writerWhy_ as the cause.
    int32_t writerResult_ = 0;
    QString writerWhy_;
};

void AutoSaveTest::init() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    clock_ = std::make_unique<Plt::ManualClock>(QDateTime(QDate(2026, 12, 13), QTime(10, 35, 7)));
    // Qt Test runs every slot on one object, so members keep their values from the previous test
    // unless they are reset here.
    written_.clear();
    comments_.clear();
    messages_.clear();
    modified_ = true;
    writerResult_ = 0;
    writerWhy_.clear();
    // A cause remembered from an earlier test would keep the first failure of this one from
    // showing its box.
    AutoSave().toldFailure.clear();
    menus_ = std::make_unique<FileMenuFixture>();

    AutoSaveState& st = AutoSave();
    st.g_autoSaveInterval = 10;
    st.g_autoSaveExecTiming = 0;
    st.g_autoSaveMinutes = 0;
    st.g_autoSaveDue = 0;
    st.g_systemAbend = 0;
    Utl_SetAutoSaveHooks({[this](const QString& path, const QString& comment, QString& why, QString*) {
                              // Leaves before the lists are touched, so a scripted failure creates
                              // no file and does not count in written_.
                              if (writerResult_ != 0) {
                                  why = writerWhy_;
                                  return writerResult_;
                              }
                              QFile f(path);
                              if (!f.open(QIODevice::WriteOnly)) return int32_t(-11);
                              f.write("scene");
                              written_ << path;
                              comments_ << comment;
                              return int32_t(0);
                          },
                          [this] { return modified_; }});
    Plt::SetStatusMessageSink([this](const QString& text) { messages_ << text; });
}

void AutoSaveTest::cleanup() {
    // The hooks and the sink capture this and use its members, so they are taken out before the
    // fixtures go.
    Utl_SetAutoSaveHooks({});
    Plt::SetStatusMessageSink({});
    menus_.reset();
    clock_.reset();
    sandbox_.reset();
}

QString AutoSaveTest::Entry(const char* stem, int i) {
    setstore::Key key("Files");
    return key.has(IndexedName(stem, i)) ? key.text(IndexedName(stem, i)) : QStringLiteral("-");
}

void AutoSaveTest::Save() {
    // File names are built from the date and the second of the day, so without this step two saves
    // would get the same name.
    clock_->advance(qint64(60) * 1000);
    AutoSave().g_autoSaveDue = 1;
    Utl_AutoSave();
}

void AutoSaveTest::fileName() {
    // The digits are the day number counted from 1899/12/30, then the second of the day: 46369 for
    // 2026/12/13, and 10*3600 + 35*60 + 7 = 38107.
    QCOMPARE(Utl_AutoSaveFileName(QDateTime(QDate(2026, 12, 13), QTime(10, 35, 7))), QStringLiteral("~qvtmp4636938107"));
    // Neither number is padded: day 1 and second 0 give just "10".
    QCOMPARE(Utl_AutoSaveFileName(QDateTime(QDate(1899, 12, 31), QTime(0, 0, 0))), QStringLiteral("~qvtmp10"));
    // The copies go to the per-user data folder.
    QCOMPARE(Utl_AutoSaveDir(), sandbox_->dataHome() + QStringLiteral("/domora2/autosave/"));
}

void AutoSaveTest::keepsThreeGenerations() {
    // Ten ticks make the save due and, with exec timing 0, save at once.
    for (int i = 0; i < 9; ++i) Utl_AutoSaveTimerTick();
    QVERIFY(written_.isEmpty());
    Utl_AutoSaveTimerTick();
    QCOMPARE(written_.size(), 1);
    // Ticks do not move the manual clock, so the file name, the comment and the status text all
    // carry the time set in init.
    QCOMPARE(written_[0], Utl_AutoSaveDir() + QStringLiteral("~qvtmp4636938107"));
    QCOMPARE(comments_[0], QStringLiteral("自動保存ファイル  (2026/12/13 10:35:07)"));
    QCOMPARE(messages_, (QStringList{QStringLiteral("自動保存中．．．しばらくお待ちください。"),
                                     QStringLiteral("自動保存しました[2026/12/13 10:35:07]")}));
    QCOMPARE(AutoSave().g_autoSaveMinutes, 0);
    QCOMPARE(AutoSave().g_autoSaveDue, int16_t(0));
    QCOMPARE(Entry("AutoSaveDate", 0), QStringLiteral("2026/12/13"));
    QCOMPARE(Entry("AutoSaveTime", 0), QStringLiteral("10:35:07"));

    Save();
    Save();
    Save();  // the fourth deletes the first copy
    QCOMPARE(written_.size(), 4);
    QVERIFY(!QFile::exists(written_[0]));
    for (int i = 1; i < 4; ++i) QVERIFY(QFile::exists(written_[i]));
    for (int i = 0; i < 3; ++i) {
        // Entry 0 is the newest. After saves at 10:35 to 10:38, entry 0 names written_[3] with
        // 10:38:07 and entry 2 names written_[1] with 10:36:07.
        QCOMPARE(Entry("AutoSaveFile", i), written_[3 - i]);
        QCOMPARE(Entry("AutoSaveTime", i), QTime(10, 38 - i, 7).toString(QStringLiteral("HH:mm:ss")));
    }
    QCOMPARE(Entry("AutoSaveFile", 3), QStringLiteral("-"));
    QCOMPARE(QDir(Utl_AutoSaveDir()).entryList(QDir::Files).size(), 3);
}

void AutoSaveTest::deletesOnlyItsOwnCopies() {
    // Entry 2 names files that are not this program's copies: a user file,
    // a copy-like name outside the folder, and the folder itself.
    const QString userFile = sandbox_->path() + QStringLiteral("/plan.vxs");
    const QString lookalike = sandbox_->path() + QStringLiteral("/~qvtmp123");
    // Utl_AutoSaveDir ends in a slash; cutting it off leaves the path of the folder itself.
    const QString folderItself = Utl_AutoSaveDir().chopped(1);
    for (const QString& path : {userFile, lookalike}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    for (const QString& victim : {userFile, lookalike, folderItself}) {
        {
            setstore::Key key("Files");
            // Fills all three generations again on each round, because the save before moved the
            // entries down; the victim has to sit in entry 2, the one the next save drops.
            for (int i = 0; i < 3; ++i) {
                key.setText(IndexedName("AutoSaveDate", i), QStringLiteral("2026/12/01"));
                key.setText(IndexedName("AutoSaveTime", i), QStringLiteral("09:00:00"));
            }
            key.setText("AutoSaveFile2", victim);
        }
        Save();
        QVERIFY2(QFileInfo::exists(victim), qPrintable(victim));
    }
    // A copy that a newer entry still names is kept too.
    Save();
    {
        setstore::Key key("Files");
        // Entries 0 and 2 now name the same file. The next save drops entry 2 while the former
        // entry 0 lives on as entry 1, so deleting by the dropped entry alone would lose a copy
        // still listed.
        key.setText("AutoSaveFile2", key.text("AutoSaveFile0"));
    }
    Save();
    // The last element is the save just made; the one before it is the copy that was named twice.
    QVERIFY(QFile::exists(written_[written_.size() - 2]));
}

void AutoSaveTest::unmodifiedStaysDueUntilChanged() {
    modified_ = false;
    for (int i = 0; i < 12; ++i) Utl_AutoSaveTimerTick();
    QVERIFY(written_.isEmpty());
    QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));
    // The due flag went up at the tenth tick, but the count runs on to 12, since only a save that
    // is made sets it back to 0.
    QCOMPARE(AutoSave().g_autoSaveMinutes, 12);
    modified_ = true;
    Utl_AutoSave();  // as from the next edit-state change
    QCOMPARE(written_.size(), 1);
    QCOMPARE(AutoSave().g_autoSaveMinutes, 0);
}

void AutoSaveTest::intervalZeroNeverDue() {
    AutoSave().g_autoSaveInterval = 0;
    for (int i = 0; i < 100; ++i) Utl_AutoSaveTimerTick();
    QCOMPARE(AutoSave().g_autoSaveDue, int16_t(0));
    // Called directly with a modified scene, it still writes nothing, because the due flag is
    // down.
    Utl_AutoSave();
    QVERIFY(written_.isEmpty());
}

void AutoSaveTest::waitsForNextActionWhenAsked() {
    // With timing 1 the tenth tick only raises the flag; the save itself waits for a call of
    // Utl_AutoSave.
    AutoSave().g_autoSaveExecTiming = 1;
    for (int i = 0; i < 10; ++i) Utl_AutoSaveTimerTick();
    QVERIFY(written_.isEmpty());
    QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));
    Utl_AutoSave();
    QCOMPARE(written_.size(), 1);
}

void AutoSaveTest::failedSaveChangesNothing() {
    Save();
    const QString first = Entry("AutoSaveFile", 0);
    writerResult_ = -13;
    writerWhy_ = QStringLiteral("disk full");
    Plt::ScriptedMessageBoxes boxes;
    Save();
    QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));
    QCOMPARE(Entry("AutoSaveFile", 0), first);
    // Had the failed save shifted the entries, the first copy would now stand in entry 1.
    QCOMPARE(Entry("AutoSaveFile", 1), QStringLiteral("-"));
    QCOMPARE(messages_.last(), QStringLiteral("自動保存できませんでした。disk full"));
    QCOMPARE(boxes.asked().size(), 1);
    // Without a writer nothing is attempted and the save stays due.
    Utl_SetAutoSaveHooks({nullptr, [] { return true; }});
    Utl_AutoSave();
    QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));
}

// A failed save is told once per cause, in a box that names the file and
// the cause; while that cause lasts, the next saves tell it in the status
// bar only. A new cause, or the same one after a save that succeeded, is
// told again.
void AutoSaveTest::failureToldOncePerCause() {
    Plt::ScriptedMessageBoxes boxes;
    // Rows 1, 4 and 7 expect a box: the first failure, a new cause, and a cause that comes back
    // after row 6 succeeded. Row 7 has the same text as row 5, so it is the success between them
    // that makes it count as new.
    const struct {
        int32_t result;
        const char* why;
        bool box;
    } saves[] = {{-13, "disk full", true},  {-13, "disk full", false}, {-13, "disk full", false},
                 {-13, "read-only", true},  {-13, "read-only", false}, {0, "", false},
                 {-13, "read-only", true}, {0, "", false}};
    int boxesBefore = 0;
    for (const auto& save : saves) {
        writerResult_ = save.result;
        writerWhy_ = QString::fromUtf8(save.why);
        const int writtenBefore = written_.size();
        Save();
        QCOMPARE(boxes.asked().size(), boxesBefore + (save.box ? 1 : 0));
        if (save.result == 0) {
            QCOMPARE(written_.size(), writtenBefore + 1);
            QCOMPARE(AutoSave().g_autoSaveDue, int16_t(0));
            QVERIFY(messages_.last().startsWith(QStringLiteral("自動保存しました[")));
            // A success shows no box, so boxesBefore is still right for the next row.
            continue;
        }
        QCOMPARE(AutoSave().g_autoSaveDue, int16_t(1));
        QCOMPARE(messages_.last(), QStringLiteral("自動保存できませんでした。") + writerWhy_);
        if (save.box) {
            const Plt::MessageRequest& box = boxes.asked().last();
            // The clock has not moved since Save, so this rebuilds the very name the failed save
            // tried.
            const QString file = QDir::toNativeSeparators(Utl_AutoSaveDir() + Utl_AutoSaveFileName(clock_->now()));
            QCOMPARE(box.text, QStringLiteral("自動保存ファイル「") + file + QStringLiteral("」を保存できませんでした。\n") +
                                   writerWhy_ +
                                   QStringLiteral("\n原因が解消されるまで、自動保存の失敗はステータスバーでお知らせします。"));
            QCOMPARE(box.icon, Plt::MsgIcon::Warning);
        }
        boxesBefore = boxes.asked().size();
    }
}

void AutoSaveTest::abnormalEndCopiesMoveDown() {
    // Start-up after an abnormal end showed one copy as the first item.
    {
        setstore::Key key("Files");
        key.setText("AutoSaveDate0", QStringLiteral("2026/12/12"));
        key.setText("AutoSaveTime0", QStringLiteral("18:00:00"));
        // 46368 is the day number of 2026/12/12 and 64800 is 18:00:00 in seconds.
        key.setText("AutoSaveFile0", Utl_AutoSaveDir() + QStringLiteral("~qvtmp4636864800"));
    }
    menus_->items.AutoSaveFile[0]->setText(Utl_AutoSaveCaption(QStringLiteral("2026/12/12"), QStringLiteral("18:00:00")));
    menus_->items.AutoSaveFile[0]->setVisible(true);
    menus_->items.separatorAFile->setVisible(true);

    Save();
    // The new save takes entry 0 but is not offered in the menu: item 0 is hidden, and the older
    // copy moves to item 1 with its caption, in step with its settings entry.
    QVERIFY(!menus_->items.AutoSaveFile[0]->isVisible());
    QVERIFY(menus_->items.AutoSaveFile[1]->isVisible());
    QCOMPARE(menus_->items.AutoSaveFile[1]->text(), QStringLiteral("自動保存（2026/12/12 18:00:00）"));
    QVERIFY(!menus_->items.separatorAFile->isVisible());
    QCOMPARE(Entry("AutoSaveDate", 1), QStringLiteral("2026/12/12"));
}

QTEST_MAIN(AutoSaveTest)
#include "test_autosave.moc"

#include <QtTest>

#include <QAbstractButton>
#include <QTimer>

#include <memory>
#include <set>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

const QString kSampleHouse = QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs");

// The key of the picture an icon shows at `size`: an icon that shows the
// same picture gives the same key, one drawn anew another.
qint64 PictureKey(const QIcon& icon, QSize size) { return icon.pixmap(size).cacheKey(); }

// Every QObject the application holds.
int CountObjects() {
    int n = int(qApp->findChildren<QObject*>().size());
    for (QWidget* w : QApplication::topLevelWidgets()) n += 1 + int(w->findChildren<QObject*>().size());
    return n;
}

// Records the icon of each wait box ("ファイルを読み込んでいます") as it shows.
class WaitBoxIcons : public QObject {
public:
    WaitBoxIcons() { qApp->installEventFilter(this); }
    ~WaitBoxIcons() override { qApp->removeEventFilter(this); }
    QList<qint64> keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("WaitForm"))
            keys << PictureKey(static_cast<QWidget*>(watched)->windowIcon(), QSize(32, 32));
        return false;
    }
};

}  // namespace

// Rounds of a user's day in one started main window: open the sample
// house, four views and one, walk-through on and off, New. What a round
// makes for itself is let go by the next one: the program keeps no objects
// and no pictures per round.
class RoundsTest : public QObject {
    Q_OBJECT

    SettingsSandbox box_;
    Plt::ScriptedModalForms forms_;  // the first start's start panel is closed
    Plt::ScriptedMessageBoxes boxes_;
    std::unique_ptr<MainWindow> w_;

    static void Run(const char* command, int index = -1) {
        QVERIFY2(Ui().commands().run(QString::fromLatin1(command), index), command);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    QList<QAbstractButton*> KindTabs() const {
        QList<QAbstractButton*> tabs;
        for (int i = 1; i <= 4; ++i)
            if (auto* b = w_->findChild<QAbstractButton*>(QStringLiteral("TabStrip1_%1").arg(i))) tabs << b;
        return tabs;
    }

    void Round() {
        Mai_OpenFileByPath(kSampleHouse, 0);
        QVERIFY(Vxi_GetChildPartsNum(0) > 0);
        Run("SplitAMenu", 1);
        Run("SplitBMenu", 0);
        Run("StartWalkThrough");
        Run("StopWalkThrough");
        Run("SplitAMenu", 1);
        Run("InitMenu");
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        Settle();
    }

private slots:
    void init() {
        ResetAppState();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        FileDialogs() = {};
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        // New makes an empty scene without the start panel.
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
    }
    void cleanup() { w_.reset(); }

    void roundsKeepNoObjects() {
        for (int i = 0; i < 2; ++i) Round();
        const int objects = CountObjects();
        for (int i = 0; i < 4; ++i) Round();
        QCOMPARE(CountObjects(), objects);
    }

    // A picture drawn anew each time is kept by the pixmap cache (scaled
    // for its button or handed to the window manager) until the cache is
    // full: the palette's kind tabs show one of two drawings each, and the
    // wait box of every open has the program's own icon.
    void roundsDrawNoPicturesAnew() {
        const QList<QAbstractButton*> tabs = KindTabs();
        QCOMPARE(tabs.size(), 4);
        std::set<qint64> tabPictures;
        WaitBoxIcons waitIcons;
        for (int i = 0; i < 3; ++i) {
            Mai_OpenFileByPath(kSampleHouse, 0);
            for (QAbstractButton* b : tabs) tabPictures.insert(PictureKey(b->icon(), b->iconSize()));
            Run("StartWalkThrough");
            for (QAbstractButton* b : tabs) tabPictures.insert(PictureKey(b->icon(), b->iconSize()));
            Run("StopWalkThrough");
            for (QAbstractButton* b : tabs) tabPictures.insert(PictureKey(b->icon(), b->iconSize()));
            Run("InitMenu");
        }
        QVERIFY2(tabPictures.size() <= 2 * size_t(tabs.size()), qPrintable(QString::number(tabPictures.size())));
        QVERIFY(waitIcons.keys.size() >= 3);
        const qint64 program = PictureKey(w_->windowIcon(), QSize(32, 32));
        for (qint64 k : waitIcons.keys) QCOMPARE(k, program);
    }
};

QTEST_MAIN(RoundsTest)
#include "test_rounds.moc"

#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QPushButton>
#include <QtGui/qguiapplication_platform.h>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/main_window_tables.h"
#include "core/set_store.h"
#include "dialogs/file_select_form.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "hierarchy/lev_window_form.h"
#include "materials/pal_palette.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Empty when all of `w` shows: it is visible and its rectangle lies inside
// each of its parents up to `window`, and inside the window; else what cuts
// it.
QString Cut(QWidget* w, QWidget* window) {
    if (!w->isVisible()) return w->objectName() + QStringLiteral(" is hidden");
    QRect r = w->rect();
    for (QWidget* c = w; c != window; c = c->parentWidget()) {
        r.translate(c->pos());
        QWidget* p = c->parentWidget();
        if (!p) return w->objectName() + QStringLiteral(" is not in the window");
        if (!p->rect().contains(r))
            return QStringLiteral("%1 at %2,%3 %4x%5 is cut by %6 (%7x%8)")
                .arg(w->objectName())
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                .arg(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName())
                .arg(p->width()).arg(p->height());
    }
    return {};
}

// What the window tells the window manager in _MOTIF_WM_HINTS about
// minimise and maximise: empty when it asks for neither button and for
// neither function.
QString MinMaxAsked(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return QStringLiteral("no X display");
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, Window(window->winId()), hints, 0, 5, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        !data || format != 32 || count < 3) {
        if (data) XFree(data);
        return window->objectName() + QStringLiteral(": no hints (the window manager's defaults)");
    }
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    const unsigned long flags = v[0], functions = v[1], decorations = v[2];
    XFree(data);
    // The Motif hints' bits: flags, functions, decorations.
    constexpr unsigned long kFunctions = 1, kDecorations = 2, kAll = 1, kMinimizeFunc = 8, kMaximizeFunc = 16;
    constexpr unsigned long kMinimizeDecor = 32, kMaximizeDecor = 64;
    QStringList asked;
    if (!(flags & kFunctions) || (functions & (kAll | kMinimizeFunc | kMaximizeFunc)))
        asked << QStringLiteral("minimise and maximise functions");
    if (!(flags & kDecorations) || (decorations & (kAll | kMinimizeDecor | kMaximizeDecor)))
        asked << QStringLiteral("minimise and maximise buttons");
    return asked.isEmpty() ? QString() : window->objectName() + QStringLiteral(": ") + asked.join(QStringLiteral(", "));
}

}  // namespace

// The main window on an X server over the sample house, at its first
// start's size (800 x 600) and larger: every tool button and both lists of
// the tool bars show whole (none lies in the tool bar's extension menu),
// and so does the walk panel's edit button in walk-through.
class X11Layout : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;
    SettingsSandbox box_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<MainWindow> w_;

private slots:
    void init() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Mai_OpenFileByPath(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"), 0);
    }
    void cleanup() {
        w_.reset();
        boxes_.reset();
    }

    void toolBarsAndWalkPanelShowWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first start") << QSize();
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1260x960") << QSize(1260, 960);
    }
    void toolBarsAndWalkPanelShowWhole() {
        QFETCH(QSize, size);
        if (size.isValid())
            w_->resize(size);
        else
            QCOMPARE(w_->size(), QSize(800, 600));
        QTest::qWait(100);
        QStringList cut;
        const auto check = [&](const QString& name) {
            auto* w = w_->findChild<QWidget*>(name);
            const QString problem = w ? Cut(w, w_.get()) : name + QStringLiteral(" is missing");
            if (!problem.isEmpty()) cut << problem;
        };
        for (const ToolButtonEntry& e : ToolButtonTable())
            if (!e.hidden) check(ControlName(e.name, e.index));
        for (const char* name : {"ViewNameCombo_1", "ViewSpinBtn_0", "ViewSpinBtn_1", "PartsLayerCombo",
                                 "LayerSpinBtn_0", "LayerSpinBtn_1"})
            check(QString::fromLatin1(name));
        // The lists are wide enough to read a viewpoint's name.
        auto* views = w_->findChild<QComboBox*>(QStringLiteral("ViewNameCombo_1"));
        QVERIFY(views->width() >= views->fontMetrics().horizontalAdvance(QString::fromUtf8("保存時の視点")));

        QVERIFY(Ui().commands().run(QStringLiteral("StartWalkThrough"), -1));
        w_->mainTimer()->stop();
        QTest::qWait(100);
        check(QStringLiteral("PathEditCmd"));
        check(QStringLiteral("WalkNameCombo"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QVERIFY(Ui().commands().run(QStringLiteral("StopWalkThrough"), -1));
    }

    // The hierarchy window and the comment pop-up ask the window manager
    // for a title and a close box only.
    void treeAndCommentAskForNoMinimiseOrMaximise() {
        QStringList asked;
        QVERIFY(Ui().commands().run(QStringLiteral("PartsLevelViewMenu"), -1));
        Lev_WindowForm* tree = Lev_WindowForm::instance();
        QVERIFY(tree && QTest::qWaitForWindowExposed(tree));
        if (const QString a = MinMaxAsked(tree); !a.isEmpty()) asked << a;
        tree->close();
        QVERIFY(Pal_SelectCell(0, 0));  // a parts file of the bundled library
        auto* comment = w_->findChild<QPushButton*>(QStringLiteral("CommentViewCmd"));
        QVERIFY(comment && comment->isEnabled());
        comment->click();
        auto* popup = w_->findChild<QWidget*>(QStringLiteral("Pal_ComViewForm"));
        QVERIFY(popup && QTest::qWaitForWindowExposed(popup));
        if (const QString a = MinMaxAsked(popup); !a.isEmpty()) asked << a;
        popup->close();
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QStringLiteral("; "))));
    }

    // The thumbnail browser names its files under their cells, at both
    // sizes that show names: each name as it is drawn fits its label (whole,
    // or shortened in the middle with "…", its tip holding it whole), and
    // the labels lie inside the thumbnail area, clear of each other.
    void fileBrowserShowsWholeNames() {
        QTemporaryDir dir;
        QFile sample(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray scene = sample.readAll();
        const QStringList names = {QStringLiteral("truncated2.vxs"), QStringLiteral("a.vxs"),
                                   QString::fromUtf8("二階建ての家の間取り案.vxs"),
                                   QStringLiteral("a-rather-long-scene-name-7.vxs"), QStringLiteral("house.vxs")};
        for (const QString& name : names) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(scene);
        }
        setstore::Key("Directories").setPath("LastQvmPath", dir.path());
        QvmFileChoice choice;
        QCOMPARE(FileSelectForm::QvmFileSelect(choice.folder, choice.fileName, choice.dataOffset, 1, 1), int16_t(2));
        FileSelectForm* form = FileSelectForm::instance();
        QVERIFY(form && QTest::qWaitForWindowExposed(form));
        QStringList faults;
        for (int option : {1, 2}) {
            form->findChild<QRadioButton*>(QStringLiteral("SizeOption_%1").arg(option))->click();
            QTest::qWait(50);
            QList<QRect> taken;
            int shown = 0;
            for (QLabel* label : form->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^FName_\\d+$")))) {
                if (!label->isVisible()) continue;
                ++shown;
                const QString whole = option == 1 ? label->toolTip().chopped(4) : label->toolTip();
                const QString text = label->text();
                const qsizetype dots = text.indexOf(u'…');
                const bool named = text == whole || (dots > 0 && dots < text.size() - 1 &&
                                                     whole.startsWith(text.left(dots)) &&
                                                     whole.endsWith(text.mid(dots + 1)));
                const int width = label->fontMetrics().horizontalAdvance(text);
                if (!named || width > label->contentsRect().width() ||
                    !label->parentWidget()->rect().contains(label->geometry()) ||
                    std::any_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(label->geometry()); }))
                    faults << QStringLiteral("size %1: \"%2\" for %3, %4 px in %5,%6 %7x%8")
                                  .arg(option).arg(text, label->toolTip()).arg(width)
                                  .arg(label->x()).arg(label->y()).arg(label->width()).arg(label->height());
                taken << label->geometry();
            }
            // A page of names: the first page of either size.
            QCOMPARE(shown, option == 1 ? int(names.size()) : 2);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        form->findChild<QPushButton*>(QStringLiteral("CancelCommand"))->click();
        QTRY_VERIFY(!FileSelectForm::instance() || !FileSelectForm::instance()->isVisible());
    }
};

QTEST_MAIN(X11Layout)
#include "test_x11_layout.moc"

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QListWidget>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/crt_create.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "mainwindow/draw_area_mouse.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "core/set_store.h"
#include "shapes/mdl_plugin_form.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_edit_form.h"
#include "shapes/mdl_route_form.h"
#include "shapes/mdl_sweep_form.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

bool Near(float a, float b) { return std::fabs(a - b) <= 0.0001f; }

// The outline of an extrusion, revolution or sweep as the engine holds it.
struct EngineOutline {
    int32_t section = -1;
    QVector<float> xy;
    QVector<int32_t> flags;
    // revolution
    int32_t divisions = 0, smoothing = -1;
    float start = 0, end = 0;
    // sweep route (world points)
    QVector<float> route;
    QVector<int32_t> routeFlags;
};

EngineOutline ReadOutline(int32_t m, int32_t s) {
    EngineOutline o;
    int32_t n = 0, r = 0;
    const int32_t kind = Vxi_GetShapeType(m, s);
    if (kind == 7) Vxi_GetPullPointNum(m, s, &n);
    if (kind == 6) Vxi_GetRevolvePointNum(m, s, &n);
    if (kind == 8) Vxi_GetSweepPointNum(m, s, &r, &n);
    o.xy.resize(2 * n);
    o.flags.resize(n);
    o.route.resize(3 * r);
    o.routeFlags.resize(r);
    VxArray p{8, n, o.xy.data()}, f{4, n, o.flags.data()};
    VxArray rp{12, r, o.route.data()}, rf{4, r, o.routeFlags.data()};
    if (kind == 7) Vxi_GetPullParameter(m, s, &o.section, n, &p, &f);
    if (kind == 6)
        Vxi_GetRevolveParameter(m, s, &o.divisions, &o.start, &o.end, &o.smoothing, &o.section, n, &p, &f);
    if (kind == 8) {
        Vxi_GetSweepParameter(m, s, &o.section, r, &rp, &rf, n, &p, &f);
        Vxi_GetSweepPoint(m, s, r, &rp, &rf);
    }
    return o;
}

}  // namespace

// The extrusion, revolution and sweep dialogs on a selected shape, the
// cross-section editor opened from them, and the route editing of a sweep
// in the plan areas with its route point panel.
class OutlineDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    int32_t model_ = -1, shape_ = -1;

    // A shape of the kind at (1, 2, 0), sized 4 x 2 x 3, picked.
    Mdl_ShapeForm* Open(int kind) {
        model_ = Crt_LevelModel();
        shape_ = Vxi_CreateShape(model_, kind);
        const float loc[3] = {1, 2, 0}, rot[3] = {0, 0, 0}, size[3] = {4, 2, 3};
        Vxi_SetShapeOffset(model_, shape_, loc, rot, size);
        g_sel.g_currentModel = model_;
        g_sel.g_currentShape = shape_;
        g_sel.g_currentShapeType = static_cast<int16_t>(kind);
        Vxi_SelectShape(model_, shape_);
        Mai_AllocateObject(-1, model_, shape_, kind);
        return Mdl_OpenShapeForm();
    }
    template <class T = QLineEdit>
    static T* In(QWidget* form, const char* name) {
        T* w = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!w) qWarning("no control %s", name);
        return w;
    }
    static void Type(QWidget* form, const char* box, const char* text) {
        QLineEdit* b = In(form, box);
        b->setText(QString::fromLatin1(text));
        QTest::keyClick(b, Qt::Key_Return);
    }
    static void Press(QWidget* form, const char* button) { In<QPushButton>(form, button)->click(); }
    void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Press and release of the left button at a world point of a plan area.
    static void ClickAt(int16_t area, const float* world) {
        const QPointF p = Drw_ProjectToArea(area, world);
        const auto x = static_cast<float>(p.x()), y = static_cast<float>(p.y());
        // The areas have been drawn since the panel's forced redraw (a press
        // right after one is ignored).
        Drw_RedrawAll();
        Mai_AreaMouseDown(area, 1, 0, x, y);
        Mai_AreaMouseUp(area, 1, 0, x, y);
    }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->resize(900, 700);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Vxi_SetUnit(2);
        g_mai.g_numberFormat = QStringLiteral("####0.0000");
        g_mai.g_unitStep = 0.0001f;
        Cmd_SetEditState(1);
        g_plg = {};
    }
    void cleanup() {
        w_.reset();
        Settle();
        sandbox_.reset();
    }

    void openingShowsTheEnginesOutline_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("points");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("extrusion") << 7 << "Mdl_PullForm" << 4 << QStringList{"CaptionLabel_6=幅"};
        QTest::newRow("revolution") << 6 << "Mdl_RevolveForm" << 2
                                    << QStringList{"DivText=16", "HRotText_0=0.00", "HRotText_1=360.00",
                                                   "RevolveSmoothingOption_1=checked", "CaptionLabel_6=X直径"};
        QTest::newRow("sweep") << 8 << "Mdl_SweepForm" << 3 << QStringList{"CaptionLabel_7=奥行"};
    }
    void openingShowsTheEnginesOutline() {
        QFETCH(int, kind);
        QFETCH(QString, form);
        QFETCH(int, points);
        QFETCH(QStringList, controls);
        Mdl_ShapeForm* f = Open(kind);
        QVERIFY(f);
        QCOMPARE(f->objectName(), form);
        QCOMPARE(g_sel.g_openShapeDialog, int16_t(kind));
        QVERIFY(In<QRadioButton>(f, "SectTypeOption_0")->isChecked());
        QVERIFY(In<QWidget>(f, "FormPicture"));
        const EngineOutline e = ReadOutline(model_, shape_);
        QCOMPARE(g_shp.g_section.count(), points);
        for (int i = 0; i < points; ++i) {
            QVERIFY(Near(g_shp.g_section.points[i].x, e.xy[2 * i]));
            QVERIFY(Near(g_shp.g_section.points[i].y, e.xy[2 * i + 1]));
        }
        controls << QStringLiteral("LocateText_1=2.0000");
        for (const QString& c : controls) {
            const QString name = c.section(u'=', 0, 0), want = c.section(u'=', 1);
            QWidget* w = f->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            QString got;
            if (auto* b = qobject_cast<QLineEdit*>(w)) got = b->text();
            else if (auto* r = qobject_cast<QAbstractButton*>(w); r && r->isCheckable())
                got = r->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
            else if (auto* l = qobject_cast<QLabel*>(w)) got = l->text();
            QVERIFY2(got == want, qPrintable(name + ": " + got));
        }
    }

    // Typed values, the switch and an outline edited in the editor reach
    // the engine with OK; Cancel after a Preview brings the opening back.
    void valuesAndEditedOutlineReachTheEngine_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("extrusion") << 7;
        QTest::newRow("revolution") << 6;
        QTest::newRow("sweep") << 8;
    }
    void valuesAndEditedOutlineReachTheEngine() {
        QFETCH(int, kind);
        Plt::ScriptedMessageBoxes boxes;
        Mdl_ShapeForm* f = Open(kind);
        QVERIFY(f);
        const EngineOutline opening = ReadOutline(model_, shape_);
        Plt::ScriptedModalForms forms({[](QDialog& d) {
            auto* editor = qobject_cast<Mdl_EditForm*>(&d);
            QVERIFY(editor);
            editor->Shp_SetXYdata(0, 0.25f, -0.75f);
            In<QPushButton>(editor, "OKCmd")->click();
        }});
        Press(f, "EditCmd");
        QCOMPARE(forms.shown(), 1);
        QVERIFY(f->isVisible());
        QVERIFY(Near(g_shp.g_section.points[0].x, 0.25f));
        In<QRadioButton>(f, "SectTypeOption_1")->click();
        if (kind == 6) {
            Type(f, "DivText", "24");
            Type(f, "HRotText_1", "180");
        }
        Press(f, "PreviewCmd");
        EngineOutline e = ReadOutline(model_, shape_);
        QCOMPARE(e.section, 1);
        QVERIFY(Near(e.xy[0], 0.25f) && Near(e.xy[1], -0.75f));
        if (kind == 6) {
            QCOMPARE(e.divisions, 24);
            QVERIFY(Near(e.end, 180));
        }
        QVERIFY(boxes.asked().isEmpty());

        Press(f, "CancelCmd");
        Settle();
        e = ReadOutline(model_, shape_);
        QCOMPARE(e.section, opening.section);
        QCOMPARE(e.xy, opening.xy);
        QCOMPARE(e.divisions, opening.divisions);
        QCOMPARE(e.route, opening.route);

        // Again, confirmed with OK.
        f = Open(kind);
        Plt::ScriptedModalForms again({[](QDialog& d) {
            auto* editor = qobject_cast<Mdl_EditForm*>(&d);
            editor->Shp_SetXYdata(1, 0.125f, 0.0f);
            In<QPushButton>(editor, "OKCmd")->click();
        }});
        Press(f, "EditCmd");
        Press(f, "OKCmd");
        Settle();
        QVERIFY(!Mdl_OpenShapeForm());
        e = ReadOutline(model_, shape_);
        QVERIFY(Near(e.xy[2], 0.125f) && Near(e.xy[3], 0.0f));
    }

    // Route points picked and inserted in the top area, edited in the
    // panel, reach the sweep's route; the panel's and the dialog's Cancel
    // bring the route of their opening back.
    void routeEditingReachesTheSweep() {
        Plt::ScriptedMessageBoxes boxes;
        auto* f = qobject_cast<Mdl_SweepForm*>(Open(8));
        QVERIFY(f);
        const EngineOutline opening = ReadOutline(model_, shape_);
        // Unrotated: the location minus and plus half the depth along Y.
        QCOMPARE(opening.route, (QVector<float>{1, 1, 0, 1, 3, 0}));

        Press(f, "RouteCmd");
        Mdl_RouteForm* panel = f->routePanel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(!f->isVisible());
        QCOMPARE(g_drw.g_overlayKind, int16_t(1));
        QCOMPARE(In(panel, "PointText_0")->text(), QStringLiteral("1"));

        // A click on the route between the points inserts a corner point.
        const float middle[3] = {1, 2.2f, 0};
        ClickAt(2, middle);
        QCOMPARE(g_route.count(), 3);
        QCOMPARE(f->SelectedRoutePoint, int16_t(1));
        QCOMPARE(In(panel, "PointText_0")->text(), QStringLiteral("2"));
        QVERIFY(Near(g_route.point(1)[1], 2.2f));
        QCOMPARE(g_route.g_routeFlags[1], 0);

        // Typed in the panel, switched to smooth, previewed.
        Type(panel, "PointText_3", "0.5");
        Type(panel, "PointText_1", "2000000");  // beyond the bound
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(Near(g_route.point(1)[0], 1e6f));
        Type(panel, "PointText_1", "1.5");
        Press(panel, "SmoothCmd");
        Press(panel, "PreviewCmd");
        EngineOutline e = ReadOutline(model_, shape_);
        QCOMPARE(e.routeFlags, (QVector<int32_t>{0, 1, 0}));
        QVERIFY(Near(e.route[3], 1.5f) && Near(e.route[4], 2.2f) && Near(e.route[5], 0.5f));

        // A click on point 0 picks it; Delete drops it and keeps point 1.
        const float first[3] = {1, 1, 0};
        ClickAt(2, first);
        QCOMPARE(f->SelectedRoutePoint, int16_t(0));
        Press(panel, "DeleteCmd");
        QCOMPARE(g_route.count(), 2);
        QCOMPARE(f->SelectedRoutePoint, int16_t(0));
        Press(panel, "DeleteCmd");  // two points stay
        QCOMPARE(g_route.count(), 2);

        // Cancel: the route of the panel's opening, in the engine too.
        Press(panel, "CancelCmd");
        Settle();
        QVERIFY(!f->routePanel());
        QVERIFY(f->isVisible());
        QCOMPARE(g_drw.g_overlayKind, int16_t(0));
        QCOMPARE(ReadOutline(model_, shape_).route, opening.route);

        // OK keeps the edited route; the dialog's Cancel after a move of the
        // shape still brings the opening route back.
        Press(f, "RouteCmd");
        panel = f->routePanel();
        ClickAt(2, middle);
        Type(panel, "PointText_3", "0.5");
        // Point 0 dragged in the front area: its X and Z follow, Y stays.
        Drw_RedrawAll();
        const float target[3] = {2, 1, 1};
        const QPointF from = Drw_ProjectToArea(0, first), to = Drw_ProjectToArea(0, target);
        Mai_AreaMouseDown(0, 1, 0, float(from.x()), float(from.y()));
        Mai_AreaMouseMove(0, 1, 0, float(to.x()), float(to.y()));
        Mai_AreaMouseUp(0, 1, 0, float(to.x()), float(to.y()));
        QCOMPARE(f->SelectedRoutePoint, int16_t(0));
        QVERIFY(Near(g_route.point(0)[0], 2) && Near(g_route.point(0)[1], 1) && Near(g_route.point(0)[2], 1));
        QCOMPARE(In(panel, "PointText_1")->text(), QStringLiteral("2.0000"));
        Press(panel, "OKCmd");
        Settle();
        e = ReadOutline(model_, shape_);
        QCOMPARE(e.route.size(), 9);
        QVERIFY(Near(e.route[0], 2) && Near(e.route[2], 1) && Near(e.route[5], 0.5f));
        Type(f, "LocateText_0", "5");
        Press(f, "PreviewCmd");
        e = ReadOutline(model_, shape_);
        QVERIFY(Near(e.route[0], 6));  // the route moved with the shape
        Press(f, "CancelCmd");
        Settle();
        e = ReadOutline(model_, shape_);
        QCOMPARE(e.route, opening.route);
        QCOMPARE(e.routeFlags, opening.routeFlags);
    }

    // The plug-in list reads the table once ("PluginNum" written as 0 when
    // missing); a re-edit runs the program now registered under the shape's
    // plug-in id with the parameter file the shape keeps written back.
    void pluginsAreListedAndRunAgain() {
        QTemporaryDir work;
        g_mai.g_workDir = work.path() + u'/';
        Plt::ScriptedModalForms forms;  // closed as by the close box
        QVERIFY(g_crtHooks.pluginSelect);
        QVERIFY(!g_crtHooks.pluginSelect());
        QCOMPARE(setstore::Key("PLUGIN").number("PluginNum", -1), 0);
        QCOMPARE(forms.shown(), 1);

        {
            setstore::Key root("PLUGIN");
            root.setNumber("PluginNum", 1);
            setstore::Key sub("PLUGIN\\Pipe");
            sub.setNumber("PluginID", 5);
            sub.setText("ExePath", QStringLiteral("/opt/pipe/new"));
            sub.setText("PluginName", QStringLiteral("Pipe"));
        }
        g_plg = {};
        forms.push([](QDialog& d) {
            QCOMPARE(In<QListWidget>(&d, "PluginNameList")->currentItem()->text(), QStringLiteral("Pipe"));
            In<QPushButton>(&d, "OKCmd")->click();
        });
        const auto choice = g_crtHooks.pluginSelect();
        QVERIFY(choice);
        QCOMPARE(choice->program, QStringLiteral("/opt/pipe/new"));
        QCOMPARE(choice->id, 5);
        QCOMPARE(Mdl_PluginCommandLine(choice->program),
                 QStringLiteral("/opt/pipe/new ") + work.path() + QStringLiteral("/~QVPLG.QVS ") + work.path() +
                     QStringLiteral("/~QVPLG.QVP ") + work.path() + QStringLiteral("/~QVPLG.QVO"));

        // A shape made by the plug-in under its old path.
        const QString kept = work.path() + QStringLiteral("/kept.bin");
        const QByteArray bytes("\x01\x00params\xff", 9);
        {
            QFile f(kept);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const int32_t m = Crt_LevelModel();
        const int32_t s = Vxi_CreateShape(m, 11);
        Vxi_SetPlugin(m, s, 5, "Pipe", "/opt/pipe/old", kept.toLocal8Bit().constData());
        g_sel.g_currentModel = m;
        g_sel.g_currentShape = s;
        Plt::FakeProcessRunner runner;
        QByteArray seen;
        runner.onRun = [&](const Plt::ProcessRequest&) {
            QFile f(g_mai.g_workDir + QStringLiteral("~QVPLG.QVP"));
            if (f.open(QIODevice::ReadOnly)) seen = f.readAll();
        };
        Mai_AllocateObject(-1, m, s, 11);
        QCOMPARE(runner.requests().size(), 1);
        QCOMPARE(runner.requests()[0].program, QStringLiteral("/opt/pipe/new"));
        QCOMPARE(seen, bytes);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QCOMPARE(g_sel.g_openShapeDialog, int16_t(-1));

        // A shape of a plug-in that is not registered is not run.
        Plt::ScriptedMessageBoxes boxes;
        Vxi_SetPlugin(m, s, 9, "Other", "/opt/other", kept.toLocal8Bit().constData());
        Mai_AllocateObject(-1, m, s, 11);
        QCOMPARE(runner.requests().size(), 1);
        QCOMPARE(boxes.asked().size(), 1);
    }
};

QTEST_MAIN(OutlineDialogsTest)
#include "test_outline_dialogs.moc"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "shapes/mdl_edit_form.h"
#include "shapes/mdl_grid_form.h"
#include "shapes/shp_section.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

// The cross-section editor driven as the user drives it: mouse events on
// its drawing area, its menu entries and tool buttons, its point panel and
// its input box.
class SectionEditorTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openingViewAndCommands();
    void settingsReadAndWrittenByOkOnly();
    void addModeInsertsOnSegment();
    void dragSnapsAndRefusesOutside();
    void selectModeBandAndMarking();
    void groupMoveAlwaysSnaps();
    void keysMoveToggleAndDelete();
    void deletionAndUndo();
    void groupCommands_data();
    void groupCommands();
    void arcArrangementAndRefusals();
    void zoomLimitsAndBox();
    void panelSetsPointByTypedCoordinates();
    void inputBoxForms();
    void editHandsBackOnOkOnly();
    void pictureShowsTheOutline();
    void previewWritesTheShapeCancelKeepsTheOutline();
    void segmentTests();

private:
    Mdl_EditForm& Open(const ShpSection& section, int16_t type = 7);
    ShpSection Section(std::initializer_list<ShpPoint> pts);
    QPoint Px(double x, double y) const { return form_->toPixel(x, y).toPoint(); }
    void Press(double x, double y, Qt::KeyboardModifiers mods = {});
    void Move(double x, double y);
    void Release(double x, double y);
    void Click(double x, double y, Qt::KeyboardModifiers mods = {}) {
        Press(x, y, mods);
        Release(x, y);
    }
    QAction* Act(const char* name) {
        QAction* a = form_->action(QString::fromLatin1(name));
        if (!a) qFatal("no action %s", name);
        return a;
    }
    void Mark(std::initializer_list<int> indices);
    QStringList Asked() const;

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<Mdl_EditForm> form_;
};

void SectionEditorTest::init() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
}

void SectionEditorTest::cleanup() {
    form_.reset();
    boxes_.reset();
    sandbox_.reset();
}

ShpSection SectionEditorTest::Section(std::initializer_list<ShpPoint> pts) {
    ShpSection s;
    for (const ShpPoint& p : pts) {
        s.points.append(p);
        s.flags.append(0);
    }
    return s;
}

Mdl_EditForm& SectionEditorTest::Open(const ShpSection& section, int16_t type) {
    form_ = std::make_unique<Mdl_EditForm>(type);
    form_->loadSection(section);
    form_->resize(600, 480);
    // 400 pixels for the 4 units of the view below: 0.01 a pixel.
    form_->picture()->setFixedSize(400, 400);
    form_->show();
    QTest::qWait(1);
    // Grid interval 0.1: the view spans -2 to 2, the pick tolerance is 0.06.
    if (section.count() > 0) form_->Shp_SetGridSize(0.1);
    return *form_;
}

void SectionEditorTest::Press(double x, double y, Qt::KeyboardModifiers mods) {
    QTest::mousePress(form_->picture(), Qt::LeftButton, mods, Px(x, y));
}

void SectionEditorTest::Move(double x, double y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(Px(x, y)), form_->picture()->mapToGlobal(QPointF(Px(x, y))),
                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_->picture(), &e);
}

void SectionEditorTest::Release(double x, double y) {
    QTest::mouseRelease(form_->picture(), Qt::LeftButton, {}, Px(x, y));
}

void SectionEditorTest::Mark(std::initializer_list<int> indices) {
    form_->runCommand(QStringLiteral("UnAllSelect"));
    bool first = true;
    for (int i : indices) {
        const ShpPoint p = form_->section().points[i];
        if (first) Click(p.x, p.y);  // current point
        else Click(p.x, p.y, Qt::ShiftModifier);
        first = false;
    }
}

QStringList SectionEditorTest::Asked() const {
    QStringList texts;
    for (const Plt::MessageRequest& r : boxes_->asked()) texts << r.text;
    return texts;
}

static void ComparePoints(const ShpSection& s, const QVector<ShpPoint>& expected) {
    QCOMPARE(qsizetype(s.count()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (std::fabs(s.points[i].x - expected[i].x) > 0.005f || std::fabs(s.points[i].y - expected[i].y) > 0.005f)
            QFAIL(qPrintable(QStringLiteral("point %1 is (%2, %3), expected (%4, %5)")
                                 .arg(i)
                                 .arg(s.points[i].x)
                                 .arg(s.points[i].y)
                                 .arg(expected[i].x)
                                 .arg(expected[i].y)));
    }
}

void SectionEditorTest::openingViewAndCommands() {
    form_ = std::make_unique<Mdl_EditForm>(7);
    form_->loadSection(Section({{0, -0.5f}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}}));
    form_->show();
    form_->resize(500, 400);
    QTest::qWait(1);
    QCOMPARE(form_->view(), (ShpView{0.9f, -0.9f, 1.8f, -1.8f, 0.9f}));
    QCOMPARE(form_->currentPoint(), int16_t(0));
    QCOMPARE(form_->findChild<QLineEdit*>("PointText_0")->text(), QStringLiteral("1"));
    QCOMPARE(form_->findChild<QLineEdit*>("PointText_1")->text(), QStringLiteral("0.00"));
    QCOMPARE(form_->findChild<QLineEdit*>("PointText_2")->text(), QStringLiteral("-0.50"));
    for (const char* on : {"mirrorCopy", "mirrorCopyMenu", "Reverse", "ArrangeLine", "ArrangeArc", "ArrangeArcMenu"})
        QVERIFY2(Act(on)->isEnabled(), on);
    for (const char* off : {"rotate", "RotateMenu", "Undo", "undoMenu"}) QVERIFY2(!Act(off)->isEnabled(), off);
    // The status panel that lights while the drawing area takes the keys
    // speaks the program's language.
    auto* keys = form_->findChild<QLabel*>("KeyOK");
    QVERIFY(keys);
    QCOMPARE(keys->text(), QString::fromUtf8("キー入力"));

    // A closed outline disables the commands that need an open one.
    form_->loadSection(Section({{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    QVERIFY(!Act("mirrorCopy")->isEnabled());
    QVERIFY(!Act("ReverseMenu")->isEnabled());

    // A revolution profile on the negative side is framed by its largest X
    // taken on both sides of the axis.
    Mdl_EditForm revolution(6);
    revolution.loadSection(Section({{-1.0f, 0.1f}, {-0.2f, -0.1f}}));
    QCOMPARE(revolution.view().viewHalf, 1.8f * 0.2f);
    // An outline at the origin alone still gets a view.
    revolution.loadSection(Section({{0, 0}, {0, 0}}));
    QVERIFY(revolution.view().width > 0.0f);
}

void SectionEditorTest::settingsReadAndWrittenByOkOnly() {
    {
        setstore::Key env("Environment");
        env.setNumber("ShpClockwise", 0);
        env.setNumber("ShpMouseAddPoint", 0);
    }
    Open(Section({{0, 0}, {1, 0}}));
    QVERIFY(Act("R_RoundMenu")->isChecked());
    QVERIFY(!Act("L_RoundMenu")->isChecked());
    QVERIFY(!form_->addMode());
    QVERIFY(Act("SelMode")->isChecked() && Act("SelModeMenu")->isChecked());
    QVERIFY(Act("SnapGrid")->isChecked() && Act("ArcSentorMenu")->isChecked());
    QCOMPARE(form_->findChild<QLineEdit*>("R_Text")->text(), QStringLiteral("0.5"));
    QCOMPARE(form_->findChild<QLineEdit*>("SepCnt")->text(), QStringLiteral("5"));
    {
        setstore::Key env("Environment");  // missing values written with their defaults
        QCOMPARE(env.number("ShpSeparate", -1), 1);
        QCOMPARE(env.text("ShpRadius"), QStringLiteral("0.5"));
    }

    // Changes, then Cancel: nothing is written.
    Act("SnapGrid")->trigger();
    QVERIFY(!Act("snapGridMenu")->isChecked());
    QCOMPARE(form_->statusMessage(), QStringLiteral("移動した点はグリッドに吸着しません"));
    Act("ArcRadiusMenu")->trigger();
    QVERIFY(!Act("ArcSentorMenu")->isChecked());
    QVERIFY(form_->findChild<QRadioButton*>("Option1_1")->isChecked());
    Act("AddMode")->trigger();
    QVERIFY(form_->addMode() && Act("AddModeMenu")->isChecked() && !Act("SelMode")->isChecked());
    form_->findChild<QPushButton*>("CancelCmd")->click();
    {
        setstore::Key env("Environment");
        QCOMPARE(env.number("ShpSnapGrid", -1), 1);
        QCOMPARE(env.number("ShpOperationCenter", -1), 1);
    }
    // The same changes, then OK: all seven values are written.
    Open(Section({{0, 0}, {1, 0}}));
    Act("SnapGrid")->trigger();
    Act("ArcRadiusMenu")->trigger();
    Act("L_RoundMenu")->trigger();
    form_->findChild<QLineEdit*>("R_Text")->setText(QStringLiteral("2.5"));
    form_->findChild<QPushButton*>("OKCmd")->click();
    setstore::Key env("Environment");
    QCOMPARE(env.number("ShpSnapGrid", -1), 0);
    QCOMPARE(env.number("ShpOperationCenter", -1), 0);
    QCOMPARE(env.number("ShpClockwise", -1), 1);
    QCOMPARE(env.number("ShpMouseAddPoint", -1), 0);
    QCOMPARE(env.number("ShpSeparate", -1), 1);
    QCOMPARE(env.text("ShpRadius"), QStringLiteral("2.5"));
    QCOMPARE(env.text("ShpSeparateCount"), QStringLiteral("5"));
}

void SectionEditorTest::addModeInsertsOnSegment() {
    Open(Section({{-1, 0}, {0, 1}, {1, 1}, {1, -1}}));
    QVERIFY(form_->addMode());
    // On the segment from index 1 to 2, off the grid: inserted at index 2,
    // current, flag 0, snapped on release.
    Press(0.43, 1.0);
    QCOMPARE(form_->section().count(), 5);
    QCOMPARE(form_->currentPoint(), int16_t(2));
    QVERIFY(std::fabs(form_->section().points[2].x - 0.43f) < 0.011f);
    Release(0.43, 1.0);
    ComparePoints(form_->section(), {{-1, 0}, {0, 1}, {0.4f, 1}, {1, 1}, {1, -1}});
    QCOMPARE(form_->section().flags[2], 0);
    QCOMPARE(form_->findChild<QLineEdit*>("PointText_0")->text(), QStringLiteral("3"));
    QVERIFY(Act("Undo")->isEnabled());
    Act("Undo")->trigger();
    QCOMPARE(form_->section().count(), 4);
    QVERIFY(form_->currentPoint() < 4);
    QVERIFY(!Act("undoMenu")->isEnabled());
}

void SectionEditorTest::dragSnapsAndRefusesOutside() {
    Open(Section({{-1, 0}, {0, 1}, {1, 0}}));
    Press(0, 1);
    Move(0.52, 1.33);
    ComparePoints(form_->section(), {{-1, 0}, {0.5f, 1.3f}, {1, 0}});
    Release(0.57, 1.33);
    ComparePoints(form_->section(), {{-1, 0}, {0.6f, 1.3f}, {1, 0}});
    QCOMPARE(form_->findChild<QLineEdit*>("PointText_1")->text(), QStringLiteral("0.60"));

    // Without snapping the point stays where it is released.
    Act("snapGridMenu")->trigger();
    QVERIFY(!Act("SnapGrid")->isChecked());
    Press(0.6, 1.3);
    Release(0.63, 1.27);
    QVERIFY(std::fabs(form_->section().points[1].x - 0.63f) < 0.011f);

    // Released on the area's edge: outside, the point goes back.
    const ShpPoint before = form_->section().points[1];
    Press(before.x, before.y);
    QTest::mouseRelease(form_->picture(), Qt::LeftButton, {}, QPoint(0, 100));
    QCOMPARE(Asked(), QStringList{QStringLiteral("指定された座標は不正です。")});
    QCOMPARE(form_->section().points[1], before);
}

void SectionEditorTest::selectModeBandAndMarking() {
    Open(Section({{-1, 0}, {0, 1}, {1, 0}, {1.5f, -1}}));
    Act("SelMode")->trigger();
    const ShpSection before = form_->section();
    // A press on a segment in select mode changes nothing but takes a
    // snapshot.
    Press(-0.5, 0.5);
    Release(-0.5, 0.5);
    QCOMPARE(form_->section(), before);
    QVERIFY(Act("Undo")->isEnabled());

    // A band around points 1 and 2 marks them; the last becomes current.
    Press(-0.2, 1.2);
    Move(1.2, -0.2);
    Release(1.2, -0.2);
    QCOMPARE(form_->pointMarks().mid(0, 4), (QVector<int16_t>{0, 1, 1, 0}));
    QCOMPARE(form_->currentPoint(), int16_t(2));
    QCOMPARE(form_->markState(), int16_t(1));
    QVERIFY(Act("rotate")->isEnabled() && Act("ArrangeLineMenu")->isEnabled());

    // Ctrl on the only marked point that is current: no mark is left and
    // the current point becomes index 1.
    Act("UnAllSelect")->trigger();
    Click(1, 0);
    Click(1, 0, Qt::ControlModifier);
    QCOMPARE(form_->markState(), int16_t(0));
    QCOMPARE(form_->currentPoint(), int16_t(1));
    // Shift adds to the marks without moving the current point.
    Click(1.5, -1, Qt::ShiftModifier);
    QCOMPARE(form_->pointMarks().mid(0, 4), (QVector<int16_t>{0, 1, 0, 1}));
    QCOMPARE(form_->currentPoint(), int16_t(1));
}

void SectionEditorTest::groupMoveAlwaysSnaps() {
    Open(Section({{-1, 0}, {0.03f, 1.01f}, {1, 0}}));
    Act("SnapGrid")->trigger();  // off; group moves snap all the same
    Act("AllSelect")->trigger();
    Press(0.03, 1.01);
    Move(0.52, 1.44);
    Release(0.52, 1.44);
    // The current point lands on the grid, the others keep their offsets.
    ComparePoints(form_->section(), {{-0.53f, 0.39f}, {0.5f, 1.4f}, {1.47f, 0.39f}});
    QCOMPARE(form_->markState(), int16_t(1));
}

void SectionEditorTest::keysMoveToggleAndDelete() {
    Open(Section({{0, 0}, {1, 0}, {2, 0}}));
    QWidget* area = form_->picture();
    QTest::keyClick(area, Qt::Key_Right);
    QTest::keyClick(area, Qt::Key_Up, Qt::ControlModifier);
    ComparePoints(form_->section(), {{0.05f, 0.01f}, {1, 0}, {2, 0}});
    QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(form_->currentPoint(), int16_t(1));
    QTest::keyClick(area, Qt::Key_Space);
    QCOMPARE(form_->section().flags, (QVector<int32_t>{0, 1, 0}));
    // Delete asks first; Cancel keeps the point, OK removes it.
    boxes_->push(Plt::MsgAnswer::Cancel);
    QTest::keyClick(area, Qt::Key_Delete);
    QCOMPARE(form_->section().count(), 3);
    QTest::keyClick(area, Qt::Key_Delete);
    ComparePoints(form_->section(), {{0.05f, 0.01f}, {2, 0}});
    QCOMPARE(form_->currentPoint(), int16_t(0));
    QCOMPARE(boxes_->asked().last().title, QStringLiteral("編集"));
    // Two points are the least.
    QTest::keyClick(area, Qt::Key_Delete);
    QCOMPARE(Asked().last(), QStringLiteral("指定された点は削除出来ません。"));
    QCOMPARE(form_->section().count(), 2);
}

void SectionEditorTest::deletionAndUndo() {
    Open(Section({{0, 0}, {1, 0}, {1, 1}}));
    Mark({1, 2});
    // Three points with two marked: deleting them would leave one.
    Act("DeleteMenu")->trigger();
    QCOMPARE(Asked().last(), QStringLiteral("指定された点は削除出来ません。"));
    form_->runCommand(QStringLiteral("UnAllSelect"));
    Click(1, 1);
    Click(1, 1, Qt::ShiftModifier);  // one marked point, markState 1
    Act("Delete")->trigger();
    ComparePoints(form_->section(), {{0, 0}, {1, 0}});
    QCOMPARE(form_->markState(), int16_t(0));
    QCOMPARE(form_->currentPoint(), int16_t(1));

    // "スムーズ解除" takes no snapshot: undo reverts the deletion before it.
    QTest::keyClick(form_->picture(), Qt::Key_Space);
    Act("SmoothOff")->trigger();
    QCOMPARE(form_->section().flags, (QVector<int32_t>{0, 0}));
    Act("undoMenu")->trigger();
    ComparePoints(form_->section(), {{0, 0}, {1, 0}, {1, 1}});
    QVERIFY(!Act("Undo")->isEnabled());
}

void SectionEditorTest::groupCommands_data() {
    QTest::addColumn<QVector<ShpPoint>>("points");
    QTest::addColumn<QVector<int>>("marked");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("divide");
    QTest::addColumn<QVector<ShpPoint>>("expected");
    const QVector<ShpPoint> line4{{0, 0}, {1, 0}, {1.5f, 0}, {2, 0}};
    QTest::newRow("rotate 90 about the chord's midpoint")
        << QVector<ShpPoint>{{0, 0}, {0.5f, 0}, {1, 0}, {1.5f, 0}} << QVector<int>{0, 1, 2, 3}
        << "Rotate90Menu" << false << QVector<ShpPoint>{{0.75f, -0.75f}, {0.75f, -0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}};
    QTest::newRow("rotate 180 only the marked")
        << QVector<ShpPoint>{{0, 0}, {1, 1}, {1, 0}} << QVector<int>{1, 2} << "Rotate180Menu" << false
        << QVector<ShpPoint>{{0, 0}, {1, 0}, {1, 1}};
    QTest::newRow("reverse across the chord")
        << QVector<ShpPoint>{{0, 0}, {1, 1}, {1.5f, 0}} << QVector<int>{0, 1, 2} << "Reverse" << false
        << QVector<ShpPoint>{{0, 0}, {1, -1}, {1.5f, 0}};
    QTest::newRow("mirror copy closes the outline")
        << QVector<ShpPoint>{{0, 0}, {1, 1}, {1.5f, 0}} << QVector<int>{} << "mirrorCopy" << false
        << QVector<ShpPoint>{{0, 0}, {1, 1}, {1.5f, 0}, {1, -1}, {0, 0}};
    QTest::newRow("line, no division")
        << QVector<ShpPoint>{{0, 0}, {0.4f, 0.3f}, {0.9f, 0.9f}, {1, 0}} << QVector<int>{0, 1, 2, 3}
        << "ArrangeLine" << false << QVector<ShpPoint>{{0, 0}, {0.3333f, 0}, {0.6667f, 0}, {1, 0}};
    QTest::newRow("line, five equal steps")
        << QVector<ShpPoint>{{0, 0}, {1.5f, 0}} << QVector<int>{0, 1} << "ArrangeLineMenu" << true
        << QVector<ShpPoint>{{0, 0}, {0.3f, 0}, {0.6f, 0}, {0.9f, 0}, {1.2f, 0}, {1.5f, 0}};
    QTest::newRow("line, five steps over three marked")
        << QVector<ShpPoint>{{0, 0}, {0.5f, 0.5f}, {2, 0}} << QVector<int>{0, 1, 2} << "ArrangeLine" << true
        << QVector<ShpPoint>{{0, 0}, {0.4f, 0}, {0.8f, 0}, {1.2f, 0}, {1.6f, 0}, {2, 0}};
    QTest::newRow("one marked point: nothing")
        << line4 << QVector<int>{1} << "Rotate45Menu" << false << line4;
}

void SectionEditorTest::groupCommands() {
    QFETCH(QVector<ShpPoint>, points);
    QFETCH(QVector<int>, marked);
    QFETCH(QString, command);
    QFETCH(bool, divide);
    QFETCH(QVector<ShpPoint>, expected);
    ShpSection s;
    s.points = points;
    s.flags.fill(0, points.size());
    Open(s);
    auto* chk = form_->findChild<QCheckBox*>("SepChk");
    if (chk->isChecked() != divide) chk->click();
    QCOMPARE(Act("SepareteMenu")->isChecked(), divide);
    form_->runCommand(QStringLiteral("UnAllSelect"));
    bool first = true;
    for (int i : marked) {
        Click(points[i].x, points[i].y, first ? Qt::NoModifier : Qt::ShiftModifier);
        first = false;
    }
    if (marked.size() == 1) Click(points[marked[0]].x, points[marked[0]].y, Qt::ShiftModifier);
    const ShpSection before = form_->section();
    Act(command.toLatin1().constData())->trigger();
    ComparePoints(form_->section(), expected);
    if (command == QLatin1String("mirrorCopy")) {
        QVERIFY(form_->section().isClosed());
        QVERIFY(!Act("mirrorCopy")->isEnabled());
    }
    // Every one of them can be undone.
    Act("Undo")->trigger();
    QCOMPARE(form_->section(), before);
}

void SectionEditorTest::arcArrangementAndRefusals() {
    Open(Section({{-1, 0}, {-0.5f, 0.3f}, {0.2f, 0.1f}, {1, 0}}));
    form_->findChild<QCheckBox*>("SepChk")->click();  // no division
    Act("AllSelect")->trigger();
    // By centre point, centre left on the chord's midpoint, counter-clockwise:
    // the half circle below the chord, starting from P0.
    Act("ArrangeArc")->trigger();
    QCOMPARE(form_->arcMode(), int16_t(-1));
    QCOMPARE(form_->statusMessage(), QStringLiteral("円の中心となる点を指定してください。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
    QTest::mouseDClick(form_->picture(), Qt::LeftButton, {}, Px(0.4, 0));
    // The press of the double click chose the centre on the bisector: (0, 0).
    QCOMPARE(form_->arcMode(), int16_t(0));
    const float h = std::sqrt(3.0f) / 2.0f;
    ComparePoints(form_->section(), {{-1, 0}, {-0.5f, -h}, {0.5f, -h}, {1, 0}});

    // Clockwise with the centre moved up to (0, 1): the centre is left of
    // the chord, so clockwise takes the longer arc, over the top.
    Act("Undo")->trigger();
    Act("R_RoundMenu")->trigger();
    QVERIFY(!Act("L_RoundMenu")->isChecked());
    Act("ArrangeArcMenu")->trigger();
    Move(0.7, 1);
    QCOMPARE(form_->arcCentre(), QPointF(0, 1));
    QCOMPARE(form_->findChild<QLineEdit*>("PointText_2")->text(), QStringLiteral("1.00"));
    QTest::keyClick(form_.get(), Qt::Key_Return);
    const double r = std::sqrt(2.0);
    for (int i = 1; i <= 2; ++i) {
        const ShpPoint p = form_->section().points[i];
        QVERIFY(std::fabs(std::hypot(p.x, p.y - 1.0) - r) < 1e-4);
        QVERIFY(p.y > 1.0f);  // clockwise from P0 over the top
    }

    // Escape ends the mode and leaves the outline.
    const ShpSection before = form_->section();
    Act("ArrangeArc")->trigger();
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    QCOMPARE(form_->arcMode(), int16_t(0));
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->section(), before);

    // By radius, a radius below half the chord is refused.
    Act("ArcRadiusMenu")->trigger();
    form_->findChild<QLineEdit*>("R_Text")->setText(QStringLiteral("0.5"));
    Act("ArrangeArc")->trigger();
    QCOMPARE(Asked().last(), QStringLiteral("半径の値が不正です"));
    QCOMPARE(form_->arcMode(), int16_t(0));
    // By radius 1.25 over the chord of length 2: the centre above it.
    form_->findChild<QLineEdit*>("R_Text")->setText(QStringLiteral("1.25"));
    Act("ArrangeArc")->trigger();
    QCOMPARE(form_->arcMode(), int16_t(-1));
    QVERIFY(std::fabs(form_->arcCentre().y() - 0.75) < 1e-6);

    // Free rotation: the handle turned by a quarter turn about the midpoint.
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    Act("rotate")->trigger();
    QCOMPARE(form_->rotateMode(), int16_t(-1));
    const ShpSection unturned = form_->section();
    Move(0, 1.5);
    QVERIFY(form_->statusMessage().startsWith(QStringLiteral("角度")));
    form_->pictureDoubleClick();
    QCOMPARE(form_->rotateMode(), int16_t(0));
    for (int i = 0; i < 4; ++i) {
        const ShpPoint a = unturned.points[i], b = form_->section().points[i];
        QVERIFY(std::fabs(b.x - (-a.y)) < 1e-4 && std::fabs(b.y - a.x) < 1e-4);
    }

    // Coincident chord ends.
    form_->loadSection(Section({{0, 0}, {1, 1}, {0, 0}}));
    form_->Shp_SetGridSize(0.1);
    Act("AllSelect")->trigger();
    form_->runCommand(QStringLiteral("ArrangeArc"));
    QCOMPARE(Asked().last(), QStringLiteral("始点と終点が同じ座標です"));
    QCOMPARE(form_->arcMode(), int16_t(0));
}

void SectionEditorTest::zoomLimitsAndBox() {
    Open(Section({{0, 0}, {1, 0}}));
    // Zoom out around the click: the view doubles.
    Act("ReduceMenu")->trigger();
    QCOMPARE(form_->statusMessage(), QStringLiteral("縮小:ﾋﾟｯｸした点を中心に縮小。右ｸﾘｯｸでｷｬﾝｾﾙ"));
    Click(1, 0);
    QCOMPARE(form_->view().width, 8.0f);
    QVERIFY(std::fabs(form_->view().left - (1.0f - 4.0f)) < 0.02f);
    QCOMPARE(form_->zoomMode(), int16_t(0));
    // A view 64 wide still zooms out, one wider refuses.
    form_->Shp_SetGridSize(1.6);
    Act("Reduce")->trigger();
    Click(0, 0);
    QCOMPARE(form_->view().width, 128.0f);
    Act("Reduce")->trigger();
    Click(0, 0);
    QCOMPARE(Asked().last(), QStringLiteral("これ以上縮小できません"));
    QCOMPARE(form_->view().width, 128.0f);
    QCOMPARE(form_->zoomMode(), int16_t(0));
    // Zoom in by a box: a flat box becomes square at its shorter side.
    form_->Shp_SetGridSize(0.1);
    Act("Magni")->trigger();
    Press(-1, -0.5);
    Move(1, 0.5);
    Release(1, 0.5);
    QVERIFY(std::fabs(form_->view().width - 1.0f) < 0.02f);
    QVERIFY(std::fabs(form_->view().left + 1.0f) < 0.02f);
    QVERIFY(std::fabs(form_->view().top - 0.5f) < 0.02f);
    QCOMPARE(form_->view().height, -form_->view().width);
    // The right button ends a zoom mode.
    Act("Magni")->trigger();
    QTest::mousePress(form_->picture(), Qt::RightButton, {}, Px(0, 0));
    QCOMPARE(form_->zoomMode(), int16_t(0));
    // Fit all goes back to the view around the origin.
    Act("ViewAll")->trigger();
    QCOMPARE(form_->view(), (ShpView{1.8f, -1.8f, 3.6f, -3.6f, 1.8f}));
    QCOMPARE(form_->statusMessage(), QStringLiteral("全体が表示されるように表示しました。"));
    // Scroll bars: +-10 K / viewHalf at both ends (K = 1.8 x largest |X|);
    // a step moves the centre by viewHalf^2 / 10 K, and the range grows at
    // the end reached.
    auto* bar = form_->findChild<QScrollBar*>("HScroll1");
    QCOMPARE(bar->minimum(), -10);
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(bar->value(), 0);
    bar->setValue(5);
    QVERIFY(std::fabs(form_->view().left - (-0.9f - 1.8f)) < 1e-5f);
    bar->setValue(-10);
    QCOMPARE(bar->minimum(), -20);
    form_->findChild<QScrollBar*>("VScroll1")->setValue(10);
    QVERIFY(std::fabs(form_->view().top - (1.8f + 1.8f)) < 1e-5f);
}

void SectionEditorTest::panelSetsPointByTypedCoordinates() {
    Open(Section({{0, 0}, {1, 0}, {1, 1}}));
    auto* number = form_->findChild<QLineEdit*>("PointText_0");
    auto* x = form_->findChild<QLineEdit*>("PointText_1");
    auto* y = form_->findChild<QLineEdit*>("PointText_2");
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("3"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(form_->currentPoint(), int16_t(2));
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("0.25"));
    QTest::keyClick(x, Qt::Key_Return);
    ComparePoints(form_->section(), {{0, 0}, {1, 0}, {0.25f, 1}});
    // Out of range: clamped with the range message.
    y->selectAll();
    QTest::keyClicks(y, QStringLiteral("2e6"));
    QTest::keyClick(y, Qt::Key_Return);
    QCOMPARE(form_->section().points[2].y, 1e6f);
    QCOMPARE(Asked().last(), QStringLiteral("入力値は -1E+10～1000000 の範囲で指定してください"));
    // A point number beyond the count is clamped to the last point.
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("9"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(form_->currentPoint(), int16_t(2));
    QCOMPARE(number->text(), QStringLiteral("3"));
    // A text that is no number does nothing.
    const ShpSection before = form_->section();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("abc"));
    QTest::keyClick(x, Qt::Key_Return);
    QCOMPARE(form_->section(), before);
}

void SectionEditorTest::inputBoxForms() {
    Open(Section({{0, 0}, {1, 0}, {1, 1}}));
    auto type = [](QDialog& d, const QString& text) {
        auto* box = d.findChild<QLineEdit*>("ScaleValue");
        box->setText(text);
        box->setModified(true);
    };
    auto ok = [](QDialog& d) { d.findChild<QPushButton*>("OkCmd")->click(); };
    QString shownText, shownTitle;
    {
        // Grid form: not a number, then OK: the number message, 0.1 back.
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            shownText = d.findChild<QLineEdit*>("ScaleValue")->text();
            shownTitle = d.windowTitle();
            type(d, QStringLiteral("abc"));
            ok(d);
        }});
        Act("GridIntervalMenu")->trigger();
    }
    QCOMPARE(shownTitle, QStringLiteral("グリッド間隔"));
    QCOMPARE(shownText, QStringLiteral("0.1000"));
    QCOMPARE(Asked().last(), QStringLiteral(" 0.0001～100000 の範囲で数値を入力してください"));
    QCOMPARE(form_->view().width, 4.0f);
    {
        // 0.00005 is clamped to 0.0001: a view 0.004 wide.
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            type(d, QStringLiteral("0.00005"));
            ok(d);
        }});
        Act("GridIntervalMenu")->trigger();
    }
    QCOMPARE(form_->view().width, 0.004f);
    form_->Shp_SetGridSize(0.1);
    Act("AllSelect")->trigger();
    bool stayed = false;
    {
        // Angle form: 0 does nothing; an angle over 360 given without
        // leaving the box is refused; 90 rotates.
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            shownTitle = d.windowTitle();
            shownText = d.findChild<QLineEdit*>("ScaleValue")->text();
            type(d, QStringLiteral("0"));
            ok(d);
            stayed = d.isVisible();
            d.findChild<QLineEdit*>("ScaleValue")->setText(QStringLiteral("400"));
            ok(d);
            stayed = stayed && d.isVisible();
            type(d, QStringLiteral("90"));
            ok(d);
        }});
        Act("RotateAngleMenu")->trigger();
    }
    QCOMPARE(shownTitle, QStringLiteral("角度入力"));
    QCOMPARE(shownText, QStringLiteral("180"));
    QVERIFY(stayed);
    QCOMPARE(Asked().last(), QStringLiteral("角度は０～３６０で指定してください。"));
    ComparePoints(form_->section(), {{1, 0}, {1, 1}, {0, 1}});
    {
        // 400 typed and the box left: clamped to 360 with the range message.
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            type(d, QStringLiteral("400"));
            ok(d);
        }});
        Act("RotateAngleMenu")->trigger();
    }
    QCOMPARE(Asked().last(), QStringLiteral("入力値は 0～360 の範囲で指定してください"));
    ComparePoints(form_->section(), {{1, 0}, {1, 1}, {0, 1}});
    {
        // The next grid entry has its grid caption again; Cancel changes nothing.
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            shownTitle = d.windowTitle();
            type(d, QStringLiteral("1"));
            d.findChild<QPushButton*>("CancelCmd")->click();
        }});
        Act("GridIntervalMenu")->trigger();
    }
    QCOMPARE(shownTitle, QStringLiteral("グリッド間隔"));
    QCOMPARE(form_->view().width, 4.0f);
}

void SectionEditorTest::editHandsBackOnOkOnly() {
    const ShpSection original = Section({{0, 0}, {0.5f, 0.5f}, {1, 0}});
    ShpSection edited = original;
    ShpSection shown;
    int changes = 0;
    auto edit = [&](const char* button) {
        return [&, button](QDialog& d) {
            auto& f = static_cast<Mdl_EditForm&>(d);
            QObject::connect(&f, &Mdl_EditForm::sectionChanged, [&] { ++changes; });
            f.findChild<QAction*>("AllSelect")->trigger();
            f.findChild<QAction*>("Rotate180Menu")->trigger();
            shown = f.section();
            f.findChild<QPushButton*>(button)->click();
        };
    };
    {
        Plt::ScriptedModalForms modal({edit("CancelCmd")});
        QVERIFY(!Mdl_EditForm::Edit(edited, 7));
    }
    QCOMPARE(edited, original);
    QVERIFY(changes > 0);
    {
        Plt::ScriptedModalForms modal({edit("OKCmd")});
        QVERIFY(Mdl_EditForm::Edit(edited, 7));
    }
    QCOMPARE(edited, shown);
    ComparePoints(edited, {{1, 0}, {0.5f, -0.5f}, {0, 0}});

    // OK and Preview refuse an outline whose points all coincide.
    ShpSection dot = Section({{0.2f, 0.2f}, {0.2f, 0.2f}});
    bool stayed = false;
    {
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            d.findChild<QPushButton*>("PreviewCmd")->click();
            d.findChild<QPushButton*>("OKCmd")->click();
            stayed = d.isVisible();
        }});
        QVERIFY(!Mdl_EditForm::Edit(dot, 7));
    }
    QVERIFY(stayed);
    QCOMPARE(int(Asked().count(QStringLiteral("すべての頂点が重なっているため、形状作成できません。"))), 2);
}

void SectionEditorTest::pictureShowsTheOutline() {
    Open(Section({{-1, -1}, {1, -1}, {1, 1}}));
    Act("SmoothOn")->trigger();  // the current point becomes a circle
    const QImage image = form_->picture()->grab().toImage();
    auto colourNear = [&](double x, double y, QColor c) {
        const QPoint p = Px(x, y);
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (image.pixelColor(p + QPoint(dx, dy)) == c) return true;
        return false;
    };
    // Red mark on the current point, black marks on the others, black
    // segments, no closing segment, the grey axes.
    QVERIFY(colourNear(-1, -1, QColor(255, 0, 0)));
    QVERIFY(!colourNear(1, 1, QColor(255, 0, 0)));
    QVERIFY(colourNear(1, 1, Qt::black));
    QVERIFY(colourNear(0, -1, Qt::black));
    QVERIFY(!colourNear(0, 0, Qt::black));
    QCOMPARE(image.pixelColor(Px(0, 0.55)), QColor(200, 200, 200));
}

void SectionEditorTest::previewWritesTheShapeCancelKeepsTheOutline() {
    QCOMPARE(Vxi_Initialize(), 0);
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(0, model);
    const int32_t shape = Vxi_CreateShape(model, 7);
    QVERIFY(shape >= 0);
    g_sel.g_currentParts = -1;
    g_sel.g_currentModel = model;
    g_sel.g_currentShape = shape;
    Sel_LoadObjectFields();
    ShpSection section = Section({{0, 0}, {1, 0}, {1, 1}});
    section.flags[1] = 1;
    const ShpSection opening = section;
    {
        Plt::ScriptedModalForms modal({[&](QDialog& d) {
            d.findChild<QAction*>("AllSelect")->trigger();
            d.findChild<QAction*>("Rotate180Menu")->trigger();
            d.findChild<QPushButton*>("PreviewCmd")->click();
            d.findChild<QPushButton*>("CancelCmd")->click();
        }});
        QVERIFY(!Mdl_EditForm::Edit(section, 7, nullptr, [] {
            ShpOwnerParams p;
            p.sectionSwitch = 1;
            return p;
        }));
    }
    QCOMPARE(section, opening);
    // The shape keeps the previewed outline.
    int32_t count = 0;
    QCOMPARE(Vxi_GetPullPointNum(model, shape, &count), 0);
    QCOMPARE(count, 3);
    QVector<float> xy(2 * count);
    QVector<int32_t> flags(count);
    VxArray pts{8, count, xy.data()}, fl{4, count, flags.data()};
    int32_t sectionSwitch = -1;
    QCOMPARE(Vxi_GetPullParameter(model, shape, &sectionSwitch, count, &pts, &fl), 0);
    QCOMPARE(sectionSwitch, 1);
    QCOMPARE(flags, (QVector<int32_t>{0, 1, 0}));
    const QVector<float> turned{1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) QVERIFY2(std::fabs(xy[i] - turned[i]) < 1e-5f, qPrintable(QString::number(i)));
    Vxi_Terminate();
}

void SectionEditorTest::segmentTests() {
    float d = 0;
    Shp_DistPLin(3, 1, 0, 0, 2, 0, d);  // beyond the end E: distance to E
    QCOMPARE(d, std::sqrt(2.0f));
    Shp_DistPLin(1, 2, 0, 0, 2, 0, d);  // between the ends: to the line
    QCOMPARE(d, 2.0f);
    Shp_DistPLin(0, 1, 0, 0, 2, 0, d);  // foot on an end: the nearer end
    QCOMPARE(d, 1.0f);
    struct Case {
        float c[6];
        int16_t expected;
    };
    for (const Case& k : {Case{{1, 1, 0, 0, 2, 2}, -1}, Case{{3, 3, 0, 0, 2, 2}, 1}, Case{{2, 2, 0, 0, 2, 2}, 0},
                          Case{{1, 0, 0, 0, 2, 0}, -1}, Case{{0, 5, 0, 0, 0, 2}, 1}, Case{{1, 1, 1, 1, 1, 1}, 0},
                          Case{{0, 0, 1, 1, 1, 1}, 1}}) {
        int16_t r = 9;
        Shp_ChkPLin(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], r);
        QCOMPARE(r, k.expected);
    }
}

QTEST_MAIN(SectionEditorTest)
#include "test_section_editor.moc"

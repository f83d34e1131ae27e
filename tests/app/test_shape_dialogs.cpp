/*
 * Drives the shape dialogs through their own widgets and compares what the boxes show, what the
 * form's record holds and what the engine returns. Before each test the engine is restarted and a
 * new main window is shown; a test then creates a shape, makes it the current one and opens its
 * dialog. The helpers look up the form that is open at the moment of the call, so a test that
 * opens a second dialog has to be done with the first. Typed text and drags normally stay in the
 * form until Preview or OK hands them to the engine. The new-shape defaults dialog is modal, so
 * its steps are queued as a script before the menu command runs.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cmath>
#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_input.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "shapes/mdl_angle_dial.h"
#include "shapes/mdl_cylinder_form.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_picture_box.h"
#include "shapes/mdl_roof_form.h"
#include "shapes/mdl_shape_form.h"
#include "shapes/mdl_wall_form.h"
#include "shapes/model_create_default_form.h"
#include "support/shown_main_window.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

// The literals hold UTF-8 bytes, so the expected Japanese messages only match while the source
// stays in that encoding.
QString U(const char* s) { return QString::fromUtf8(s); }

// The tolerance is absolute, which suits ratios and small lengths. A NaN on either side gives
// false, since comparisons with NaN do.
bool Near(float a, float b) { return std::fabs(a - b) <= 0.0001f; }

struct Offset {
    float loc[3], rot[3], size[3];
};

Offset ReadOffset(int32_t model, int32_t shape) {
    Offset o{};
    Vxi_GetShapeOffset(model, shape, o.loc, o.rot, o.size);
    return o;
}

// Every parameter of a shape, as the engine gives them, for comparisons.
QList<float> EngineParams(int32_t m, int32_t s) {
    // Everything starts at zero, so slots that a shape's type does not fill are equal in two
    // readings and do not disturb a comparison.
    float f[6] = {};
    int32_t i[4] = {};
    switch (Vxi_GetShapeType(m, s)) {
    case 0: Vxi_GetPolygonParameter(m, s, &i[0], &i[1]); break;
    case 1: Vxi_GetSphereParameter(m, s, &i[0], &i[1], &f[0], &f[1], &f[2], &f[3], &i[2]); break;
    case 3: Vxi_GetCylinderParameter(m, s, &f[0], &i[0], &f[1], &f[2], &i[1]); break;
    case 4: Vxi_GetPoleParameter(m, s, &f[0], &i[0], &i[1]); break;
    case 5: Vxi_GetRingParameter(m, s, &f[0], &i[0], &i[1], &f[1], &f[2], &f[3], &f[4], &i[2]); break;
    case 9: Vxi_GetWallParameter(m, s, &i[0], &f[0], &f[1], &f[2], &f[3], &i[1], &i[2]); break;
    case 10: Vxi_GetRoofParameter(m, s, &i[0], &f[0], &f[1], &f[2], &i[1]); break;
    default: break;
    }
    // The list has 19 entries: f at 0 to 5, i at 6 to 9, then location, rotation and size for x, y
    // and z in turn. The x size is therefore at 12 and the z location at 16. Expected rows rely on
    // these positions, so a new parameter must not shift them.
    const Offset o = ReadOffset(m, s);
    QList<float> all(std::begin(f), std::end(f));
    for (int32_t v : i) all.append(static_cast<float>(v));
    for (int k = 0; k < 3; ++k) all << o.loc[k] << o.rot[k] << o.size[k];
    return all;
}

// Records what a picture's painting draws: its lines (rectangles as their
// four sides) and the ink of its texts.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming all features makes QPainter pass its drawing on to this engine instead of emulating
    // parts of it through other calls.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Polygons are left out of the record, so a label lying on a filled figure does not count as
    // crossed.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    // Whole-number lines arrive here too, because the base class turns them into QLineF before
    // calling this overload. The parameter hides the member of the same name, hence this->lines.
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) this->lines << lines[i];
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF& r = rects[i];
            this->lines << QLineF(r.topLeft(), r.topRight()) << QLineF(r.topRight(), r.bottomRight())
                        << QLineF(r.bottomRight(), r.bottomLeft()) << QLineF(r.bottomLeft(), r.topLeft());
        }
    }
    // The point is the start of the text's baseline. tightBoundingRect() is relative to that
    // origin, so shifting it by the point gives the area the glyphs cover in picture coordinates,
    // without the line spacing a plain bounding box would add.
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        texts << qMakePair(item.text(), QFontMetricsF(item.font()).tightBoundingRect(item.text()).translated(at));
    }
    QList<QLineF> lines;
    QList<QPair<QString, QRectF>> texts;
};

class RecordingDevice : public QPaintDevice {
public:
    // Keeps only a reference, so the widget has to outlive the device.
    explicit RecordingDevice(const QWidget& like) : like_(like) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but has to hand out a pointer through which the
    // engine can be changed.
    mutable RecordingEngine engine;

protected:
    // Size and resolution are the widget's own, so layout and fonts come out as they would on the
    // widget. The pixel ratio is fixed at 1, plain and scaled form alike, which keeps recorded
    // coordinates in the widget's logical units.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return like_.width();
        case PdmHeight: return like_.height();
        case PdmDpiX: case PdmPhysicalDpiX: return like_.logicalDpiX();
        case PdmDpiY: case PdmPhysicalDpiY: return like_.logicalDpiY();
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    const QWidget& like_;
};

// The labels of a dimensioned picture that touch one of its lines or stand
// off the picture: "label: what it meets".
QStringList CrossedLabels(Mdl_PictureBox& picture) {
    RecordingDevice device(picture);
    {
        // The inner block ends the painter before the record is read and before the device it
        // paints on is destroyed.
        QPainter p(&device);
        p.setFont(picture.font());
        picture.paint(p);
    }
    QStringList crossed;
    const QRectF room(0, 0, picture.width(), picture.height());
    for (const auto& [text, ink] : device.engine.texts) {
        if (!room.contains(ink)) crossed << text + QStringLiteral(": the picture's edge");
        for (const QLineF& line : device.engine.lines) {
            // A horizontal or vertical line spans a rectangle without height or width, which
            // QRectF::intersects() never reports as meeting anything. Half a pixel on each side
            // gives it the area of a one pixel pen: (10,20)-(50,20) becomes x 9.5 to 50.5 and y
            // 19.5 to 20.5. A slanted line counts as its whole bounding box.
            const QRectF stroke = QRectF(line.p1(), line.p2()).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
            if (stroke.intersects(ink))
                crossed << QStringLiteral("%1: line %2,%3-%4,%5")
                               .arg(text).arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2());
        }
    }
    return crossed;
}

}  // namespace

// The shape dialogs opened on a selected shape of each kind, their fields,
// their commands and the new-shape defaults dialog.
class ShapeDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    // Both are overwritten by each Open(), so engine checks after a second Open() concern the
    // second shape.
    int32_t model_ = -1, shape_ = -1;

    // Makes a shape of the kind in the shown level at (1, 2, 0), sized
    // 4 x 2 x 3, and opens its dialog as a pick does.
    Mdl_ShapeForm* Open(int kind, int dialogCode = -1) {
        // The offset is set before the dialog opens because the opening values come from the
        // engine. The three unequal sizes, 4, 2 and 3, let a test tell which side a ratio was
        // measured against. A dialog code below zero stands for the kind itself; passing another
        // code opens the same shape under that code.
        model_ = Crt_LevelModel();
        shape_ = Vxi_CreateShape(model_, kind);
        const float loc[3] = {1, 2, 0}, rot[3] = {0, 0, 0}, size[3] = {4, 2, 3};
        Vxi_SetShapeOffset(model_, shape_, loc, rot, size);
        g_sel.g_currentModel = model_;
        g_sel.g_currentShape = shape_;
        g_sel.g_currentShapeType = kind;
        Vxi_SelectShape(model_, shape_);
        Mai_AllocateObject(-1, model_, shape_, dialogCode < 0 ? kind : dialogCode);
        return Mdl_OpenShapeForm();
    }
    // Searches the open form anew on each call, so no pointer into a closed dialog is kept.
    // Without a form or a matching control the result is null, and the warning names the control
    // because most callers use the pointer straight away.
    template <class T = QLineEdit>
    T* Find(const char* name) {
        Mdl_ShapeForm* form = Mdl_OpenShapeForm();
        T* w = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!w) qWarning("no control %s", name);
        return w;
    }
    // setText() alone does not emit editingFinished or returnPressed. The Return key does, and so
    // makes the box check and take its value as it would for a user.
    void Type(const char* box, const QString& text) {
        QLineEdit* b = Find(box);
        b->setText(text);
        QTest::keyClick(b, Qt::Key_Return);
    }
    void Press(const char* button) { Find<QPushButton>(button)->click(); }
    // Objects given to deleteLater() are only deleted by an event loop, and none runs between the
    // steps of a test. Sending the deferred deletions by hand makes a closed dialog really go
    // away.
    void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }
    // The sandbox is created before the window and released after it in cleanup(), so it covers
    // the window's whole life. Restarting the engine drops the shapes of the previous test.
    void init() {
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        // Unit, number format and step belong together: 2 is metres, shown with four decimals and
        // a step of 0.0001. They are set after the window is up, and the expected texts and range
        // messages below depend on them.
        Vxi_SetUnit(2);
        g_mai.g_numberFormat = QStringLiteral("####0.0000");
        g_mai.g_unitStep = 0.0001f;
        // Edit state 1 is the starting point. An open shape dialog has state 5, closing it with
        // the shape still there gives 4, and deleting the shape returns to 1.
        Cmd_SetEditState(1);
    }
    void cleanup() {
        w_.reset();
        Settle();
        sandbox_.reset();
    }

    // Each row lists only what is particular to its dialog; location, size and rotation are
    // checked for all of them in the test body. Radius boxes show the engine's ratio as a
    // percentage, so a ratio of 0.4 reads 40.
    void openingShowsTheEnginesValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("controls");  // name=text, name=checked/unchecked
        QTest::newRow("polygon") << 0 << "Mdl_PolygonForm"
                                 << QStringList{"SmoothSwitch=unchecked", "BackcullingSwitch=unchecked"};
        QTest::newRow("sphere") << 1 << "Mdl_SphereForm"
                                << QStringList{"VDivText=8",         "HDivText=16",         "VRotText_0=90.00",
                                               "VRotText_1=-90.00",  "HRotText_0=0.00",     "HRotText_1=360.00",
                                               "SectTypeOption_0=checked", "CaptionLabel_8=Z直径"};
        QTest::newRow("box") << 2 << "Mdl_CubeForm" << QStringList{"CaptionLabel_6=幅"};
        QTest::newRow("cylinder") << 3 << "Mdl_CylinderForm"
                                  << QStringList{"RadiusValue=100", "DivText=16", "HRotText_0=0.00",
                                                 "HRotText_1=360.00", "SectTypeOption_0=checked",
                                                 "CaptionLabel_6=X直径"};
        QTest::newRow("prism") << 4 << "Mdl_PoleForm"
                               << QStringList{"RadiusValue=100", "SquareValue=8", "SectTypeOption_0=checked"};
        QTest::newRow("ring") << 5 << "Mdl_RingForm"
                              << QStringList{"RadiusValue=50", "SDivText=8", "RDivText=16", "SRotText_1=360.00",
                                             "RRotText_0=0.00"};
        QTest::newRow("wall") << 9 << "Mdl_WallForm"
                              << QStringList{"SectionCheck=checked", "OffsetCheck=unchecked", "ParamText_0=0.0000"};
        QTest::newRow("roof") << 10 << "Mdl_RoofForm" << QStringList{"ParamText_0=0.0000", "DirCheck=unchecked"};
    }
    void openingShowsTheEnginesValues() {
        QFETCH(int, kind);
        QFETCH(QString, form);
        QFETCH(QStringList, controls);
        Mdl_ShapeForm* f = Open(kind);
        QVERIFY(f);
        QCOMPARE(f->objectName(), form);
        QCOMPARE(g_sel.g_openShapeDialog, int16_t(kind));
        QCOMPARE(g_cmd.g_editState, int16_t(5));
        QCOMPARE(Find("LocateText_1")->text(), QStringLiteral("2.0000"));
        QCOMPARE(Find("SizeText_0")->text(), QStringLiteral("4.0000"));
        QCOMPARE(Find("RotateText_2")->text(), QStringLiteral("0.00"));
        for (const QString& c : controls) {
            // Splits at the first equals sign only, so a wanted text could itself contain one.
            const QString name = c.section(u'=', 0, 0), want = c.section(u'=', 1);
            QWidget* w = f->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // Buttons that cannot be checked fall through to the label test, and a control of
            // another sort leaves the text empty, which fails against a wanted text that is not
            // empty.
            QString got;
            if (auto* e = qobject_cast<QLineEdit*>(w)) got = e->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
                got = b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
            else if (auto* l = qobject_cast<QLabel*>(w)) got = l->text();
            QVERIFY2(got == want, qPrintable(name + ": " + got));
        }
    }

    // The shape is an ordinary box, kind 2, opened under dialog code 99. It shares the box form,
    // but the selection state has to keep 99 and not fall back to 2.
    void slabOpensInTheBoxDialogAndRefreshesAfterAHandleMove() {
        Mdl_ShapeForm* f = Open(2, 99);
        QVERIFY(f);
        QCOMPARE(f->objectName(), QStringLiteral("Mdl_CubeForm"));
        QCOMPARE(g_sel.g_openShapeDialog, int16_t(99));
        const float loc[3] = {7, 2, 0}, rot[3] = {0, 0, 0}, size[3] = {4, 2, 3};
        Vxi_SetShapeOffset(model_, shape_, loc, rot, size);
        // The shape was moved in the engine behind the dialog's back. This call makes the open
        // form read it again, so the x box goes from 1 to 7.
        Sel_NotifyDialogs();
        QCOMPARE(Find("LocateText_0")->text(), QStringLiteral("7.0000"));
    }

    // Fields typed, then Preview or OK: the engine's parameters and offsets.
    void typedValuesReachTheEngine_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("typed");  // box=text
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<float>>("want");  // engine parameters as EngineParams lists them; NaN: any
        // NaN marks a slot the row does not care about. Rows may also be shorter than the full
        // list, because only as many values as the row holds are compared.
        const float x = NAN;
        // EngineParams: f0..f5, i0..i3, then loc/rot/size interleaved.
        QTest::newRow("box size and name") << 2 << QStringList{"SizeText_0=2.5", "LocateText_2=1.5"} << "OKCmd"
                                           << QList<float>{x, x, x, x, x, x, x, x, x, x, 1, 0, 2.5f, 2, 0, 2, 1.5f,
                                                           0, 3};
        // Percent becomes a ratio, 40 to 0.4, and the end angle 180 lands next to the untouched
        // start angle 0. The 24 divisions stand at index 6, the first whole-number slot.
        QTest::newRow("cylinder") << 3 << QStringList{"RadiusValue=40", "DivText=24", "HRotText_1=180"} << "PreviewCmd"
                                  << QList<float>{0.4f, 0, 180, x, x, x, 24, 0};
        QTest::newRow("prism") << 4 << QStringList{"SquareValue=6", "RadiusValue=0"} << "OKCmd"
                               << QList<float>{0, x, x, x, x, x, 6, 0};
        QTest::newRow("sphere") << 1 << QStringList{"VRotText_0=45", "HDivText=20"} << "OKCmd"
                                << QList<float>{45, -90, 0, 360, x, x, 8, 20, 0};
        QTest::newRow("ring") << 5 << QStringList{"RadiusValue=30", "SDivText=12", "RRotText_1=90"} << "OKCmd"
                              << QList<float>{0.3f, 0, 360, 0, 90, x, 12, 16, 0};
        // The roof boxes take lengths while the engine keeps fractions: 2 on a roof 4 wide is 0.5.
        QTest::newRow("roof ridge") << 10 << QStringList{"ParamText_0=2"} << "OKCmd"
                                    << QList<float>{0.5f, 0, x, x, x, x, 0};
    }
    void typedValuesReachTheEngine() {
        QFETCH(int, kind);
        QFETCH(QStringList, typed);
        QFETCH(QString, button);
        QFETCH(QList<float>, want);
        // Catches message boxes so that none waits for a user. It must exist before the dialog can
        // raise one.
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Open(kind));
        for (const QString& t : typed) {
            // The text is set without Return, so it is the button that has to read the boxes.
            QLineEdit* b = Find(t.section(u'=', 0, 0).toLatin1().constData());
            b->setText(t.section(u'=', 1));
        }
        Press(button.toLatin1().constData());
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        const QList<float> got = EngineParams(model_, shape_);
        // The explicit NaN test is needed because Near() is false for NaN and would fail every
        // slot that is meant to be ignored.
        for (int i = 0; i < want.size(); ++i)
            QVERIFY2(std::isnan(want[i]) || Near(got[i], want[i]),
                     qPrintable(QStringLiteral("value %1: %2").arg(i).arg(got[i])));
        // Only OK closes the form; after Preview it stays open and goes away with the window in
        // cleanup().
        if (button == QLatin1String("OKCmd")) {
            Settle();
            QVERIFY(!Mdl_OpenShapeForm());
            QCOMPARE(g_sel.g_openShapeDialog, int16_t(-1));
            QCOMPARE(g_cmd.g_editState, int16_t(4));
        }
    }

    void polygonSwitchesAndWallOpeningReachTheEngine() {
        QVERIFY(Open(0));
        Find<QCheckBox>("SmoothSwitch")->setChecked(true);
        Press("PreviewCmd");
        int32_t smooth = 0, back = 0;
        Vxi_GetPolygonParameter(model_, shape_, &smooth, &back);
        QCOMPARE(smooth, 1);
        // Preview has already written smooth = 1 to the engine, so Cancel has to write the opening
        // value back, not just close.
        Press("CancelCmd");
        Vxi_GetPolygonParameter(model_, shape_, &smooth, &back);
        QCOMPARE(smooth, 0);
        // Lets the cancelled form be deleted before the next dialog opens, so lookups cannot reach
        // the old one.
        Settle();

        auto* wall = qobject_cast<Mdl_WallForm*>(Open(9));
        QVERIFY(wall);
        // A new window starts in the middle of the wall at half its size: W 0.5 leaves 0.25 at the
        // left, H 0.5 leaves 0.25 below. W and L are fractions of the wall's width, H and D of its
        // height.
        wall->typeChanged(2);  // a new window
        QVERIFY(Near(wall->param().w, 0.5f) && Near(wall->param().l, 0.25f));
        QVERIFY(Near(wall->param().h, 0.5f) && Near(wall->param().d, 0.25f));
        QVERIFY(Find("ParamText_3")->isEnabled());
        Find("ParamText_0")->setText(QStringLiteral("1"));  // 1 of a 4 long wall
        Press("OKCmd");
        int32_t type = 0, section = 0, offset = 0;
        float w = 0, h = 0, l = 0, d = 0;
        Vxi_GetWallParameter(model_, shape_, &type, &w, &h, &l, &d, &section, &offset);
        QCOMPARE(type, 2);
        // Typing 1 for W on a wall 4 long gives 0.25. L stays at 0.25, so the opening keeps its
        // left edge and is no longer centred.
        QVERIFY(Near(w, 0.25f) && Near(h, 0.5f) && Near(l, 0.25f) && Near(d, 0.25f));
    }

    void wallOpeningTypeChangesKeepTheTop() {
        auto* wall = qobject_cast<Mdl_WallForm*>(Open(9));
        QVERIFY(wall);
        wall->typeChanged(2);
        Find("ParamText_1")->setText(QStringLiteral("0.9"));  // H 0.3 of a 3 high wall
        Find("ParamText_3")->setText(QStringLiteral("1.2"));  // D 0.4
        // Only the D box gets Return, yet the H typed before it counts in the results below as
        // well.
        QTest::keyClick(Find("ParamText_3"), Qt::Key_Return);
        // A door stands on the floor, so its height takes in the space that was below the window:
        // 0.3 + 0.4 = 0.7. The D box has nothing to set and is disabled.
        wall->typeChanged(1);
        QVERIFY2(Near(wall->param().h, 0.7f), qPrintable(QString::number(wall->param().h)));
        QVERIFY(!Find("ParamText_3")->isEnabled());
        wall->typeChanged(2);
        // Back to a window, the height is split again but the top stays: 0.15 + 0.55 = 0.7, which
        // is 2.1 on this wall 3 high.
        QVERIFY(Near(wall->param().d, 0.15f) && Near(wall->param().h, 0.55f));
    }

    void roofDirectionReducesTheThickness() {
        auto* roof = qobject_cast<Mdl_RoofForm*>(Open(10));
        QVERIFY(roof);
        roof->typeChanged(1);  // a gable: only H and the thickness
        QVERIFY(Find("ParamText_1")->isEnabled() && !Find("ParamText_0")->isEnabled());
        // The W box is disabled at this point, but its text can still be set from code and is
        // taken; OK later hands the engine 0.5.
        Find("ParamText_0")->setText(QStringLiteral("2"));    // W 0.5 of the 4 wide roof
        Find("ParamText_2")->setText(QStringLiteral("0.6"));  // 0.3 of the 2 deep span
        QTest::keyClick(Find("ParamText_2"), Qt::Key_Return);
        QVERIFY(Near(roof->param().thickness, 0.3f));
        Find<QCheckBox>("DirCheck")->click();
        // The thickness ratio changes its reference with the direction, from the depth of 2 to the
        // width of 4. Before the click 0.6 / 2 = 0.3; afterwards 0.125 * 4 = 0.5, so the length
        // itself has been cut from 0.6 to 0.5 too.
        QVERIFY2(Near(roof->param().thickness, 0.125f), qPrintable(QString::number(roof->param().thickness)));
        QCOMPARE(Find("ParamText_2")->text(), QStringLiteral("0.5000"));  // measured against the width
        // The direction also swaps which of W and H can be edited.
        QVERIFY(Find("ParamText_0")->isEnabled() && !Find("ParamText_1")->isEnabled());
        Press("OKCmd");
        int32_t type = 0, dir = 0;
        float w = 0, h = 0, t = 0;
        Vxi_GetRoofParameter(model_, shape_, &type, &w, &h, &t, &dir);
        QCOMPARE(type, 1);
        QCOMPARE(dir, 1);
        QVERIFY(Near(w, 0.5f) && Near(t, 0.125f));
    }

    // Drags in the roof plan and the wall face change the record and the
    // boxes, not the engine.
    void pictureDragsMoveTheRidgeAndTheOpening() {
        auto* roof = qobject_cast<Mdl_RoofForm*>(Open(10));
        QVERIFY(roof);
        Type("ParamText_0", QStringLiteral("2"));  // W 0.5 of the 4 wide roof
        auto* plan = Find<Mdl_PictureBox>("RoofPicture");
        // Computes the figure's place the way the picture does, from the same layout and the
        // roof's 4 by 2 plan, so the mouse can hit it at whatever size the widget has.
        const Mdl_FittedFigure r = Mdl_FittedFigure::fit(Mdl_PictureLayout::compute(*plan), 4, 2);
        // A centred ridge of 0.5 runs from 1/4 to 3/4 of the width, so its right end is at 3/4.
        const int rightEnd = r.left + r.width * 3 / 4, y = r.top + 2;
        QTest::mousePress(plan, Qt::LeftButton, {}, QPoint(rightEnd, y));
        QTest::mouseMove(plan, QPoint(rightEnd + r.width / 8, y));
        QTest::mouseRelease(plan, Qt::LeftButton, {}, QPoint(rightEnd + r.width / 8, y));
        // Both ends move in step: the right end goes out by 1/8, the left one too, and 0.5 + 2 *
        // 0.125 = 0.75. The margin absorbs the rounding to whole pixels, and the text is compared
        // with the record instead of a fixed number for the same reason.
        QVERIFY2(std::fabs(roof->param().w - 0.75f) < 0.02f, qPrintable(QString::number(roof->param().w)));
        QCOMPARE(Find("ParamText_0")->text(), Utl_FormatNumber(roof->param().w * 4, g_mai.g_numberFormat));
        int32_t type = 0, dir = 0;
        // Starts at 1 so that the 0 expected below must have come from the engine. It also shows
        // that the Return in the W box had not reached the engine either.
        float w = 1, h = 0, t = 0;
        Vxi_GetRoofParameter(model_, shape_, &type, &w, &h, &t, &dir);
        QCOMPARE(w, 0.0f);
        Press("CancelCmd");
        Settle();

        auto* wall = qobject_cast<Mdl_WallForm*>(Open(9));
        wall->typeChanged(2);  // W 0.5, L 0.25, H 0.5, D 0.25
        auto* face = Find<Mdl_PictureBox>("WallPicture");
        const Mdl_FittedFigure f = Mdl_FittedFigure::fit(Mdl_PictureLayout::compute(*face), 4, 3);
        // The centre of the wall lies within the opening, which covers 0.25 to 0.75 both ways, so
        // the drag takes hold of the whole opening.
        const QPoint inside(f.left + f.width / 2, f.top + f.height / 2);
        QTest::mousePress(face, Qt::LeftButton, {}, inside);
        QTest::mouseMove(face, inside + QPoint(f.width, 0));  // past the wall's right end
        QTest::mouseRelease(face, Qt::LeftButton, {}, inside + QPoint(f.width, 0));
        // The drag asks for far more than there is room for. The opening stops at the wall's end,
        // L = 1 - 0.5 = 0.5 or 2 of 4, and keeps its width instead of shrinking.
        QVERIFY(Near(wall->param().l, 0.5f) && Near(wall->param().w, 0.5f));
        QCOMPARE(Find("ParamText_2")->text(), QStringLiteral("2.0000"));
    }

    // The labels of the wall face stand clear of the dimension lines and
    // their ticks, also where an opening leaves a stretch shorter than its
    // label, and within the picture.
    void wallDimensionLabelsStandClearOfTheLines_data() {
        QTest::addColumn<QList<float>>("wall");     // width, height
        QTest::addColumn<int>("type");              // 1 door, 2 window
        QTest::addColumn<QList<float>>("opening");  // W, H, L, D as lengths
        // Openings are in the order of the boxes ParamText_0 to ParamText_3. The door leaves 2200
        // to its left and 4000 - 2200 - 900 = 900 to its right. The narrow window leaves only 100
        // of 3000 at the left, the stretch too short for its label.
        QTest::newRow("door") << QList<float>{4000, 2400} << 1 << QList<float>{900, 2100, 2200, 0};
        QTest::newRow("window of a long wall") << QList<float>{8000, 2400} << 2 << QList<float>{1800, 1200, 4800, 840};
        QTest::newRow("narrow window near the corner")
            << QList<float>{3000, 2400} << 2 << QList<float>{300, 300, 100, 150};
    }
    void wallDimensionLabelsStandClearOfTheLines() {
        QFETCH(QList<float>, wall);
        QFETCH(int, type);
        QFETCH(QList<float>, opening);
        g_mai.g_numberFormat = QStringLiteral("####0.0");
        auto* form = qobject_cast<Mdl_WallForm*>(Open(9));
        QVERIFY(form);
        // The wall's size goes in first, because the opening lengths typed afterwards are turned
        // into fractions of it.
        Type("SizeText_0", QString::number(wall[0]));
        Type("SizeText_2", QString::number(wall[1]));
        form->typeChanged(type);
        // A door has its D box disabled, so that value is passed over.
        for (int i = 0; i < 4; ++i)
            if (Find(qPrintable(QStringLiteral("ParamText_%1").arg(i)))->isEnabled())
                Type(qPrintable(QStringLiteral("ParamText_%1").arg(i)), QString::number(opening[i]));
        // Makes sure the opening was taken as meant; otherwise the label check would examine a
        // different picture from the one the row describes.
        QVERIFY(std::fabs(form->param().w * wall[0] - opening[0]) < 0.5f);
        QVERIFY(std::fabs(form->param().l * wall[0] - opening[2]) < 0.5f);
        const QStringList crossed = CrossedLabels(*Find<Mdl_PictureBox>("WallPicture"));
        QVERIFY2(crossed.isEmpty(), qPrintable(crossed.join(QStringLiteral("; "))));
    }

    // Bad entries: the message, the corrected box, the engine untouched.
    void badEntriesAreRefused_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A number outside the range is replaced by the nearest bound, 400 by 360 and 2 divisions
        // by 3, while text that is no number brings back the former value, here the x location 1
        // set by Open().
        QTest::newRow("rotation") << 2 << "RotateText_0" << "400" << U("入力値は -360～360 の範囲で指定してください")
                                  << "360.00";
        QTest::newRow("location letters") << 2 << "LocateText_0" << "abc"
                                          << U(" -1E+10～1E+10 の範囲で数値を入力してください") << "1.0000";
        QTest::newRow("size below the step") << 2 << "SizeText_1" << "0.00001"
                                             << U("入力値は 0.0001～1E+10 の範囲で指定してください") << "0.0001";
        QTest::newRow("cylinder divisions") << 3 << "DivText" << "2" << U("入力値は 3～80 の範囲で指定してください")
                                            << "3";
        QTest::newRow("ring section divisions") << 5 << "SDivText" << "2"
                                                << U("入力値は 3～40 の範囲で指定してください") << "3";
        QTest::newRow("percentage") << 3 << "RadiusValue" << "120" << U("入力値は 0～100 の範囲で指定してください")
                                    << "100";
        QTest::newRow("prism corners") << 4 << "SquareValue" << "101" << U("入力値は 3～100 の範囲で指定してください")
                                       << "100";
    }
    void badEntriesAreRefused() {
        QFETCH(int, kind);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Open(kind));
        const QList<float> before = EngineParams(model_, shape_);
        Type(box.toLatin1().constData(), typed);
        // Exactly one message also rules out that a single Return raises the refusal twice.
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, U("入力値範囲オーバー"));
        QCOMPARE(boxes.asked()[0].text, message);
        QCOMPARE(Find(box.toLatin1().constData())->text(), shown);
        // The lists are compared exactly, without a tolerance, since nothing may have been written
        // at all.
        QCOMPARE(EngineParams(model_, shape_), before);
    }

    void commandValidationStopsPreviewAndOk() {
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Open(4));
        const QList<float> before = EngineParams(model_, shape_);
        // No Return is sent, so the box's own range check does not step in and the buttons have to
        // find the bad value.
        Find("SquareValue")->setText(QStringLiteral("2"));
        Press("PreviewCmd");
        Press("OKCmd");
        QCOMPARE(boxes.asked().size(), 2);
        // The two texts differ in the digit: Preview writes a half-width 3, OK a full-width one.
        // They cannot be merged into a single constant.
        QCOMPARE(boxes.asked()[0].text, U("角数は3以上を指定して下さい"));
        QCOMPARE(boxes.asked()[1].text, U("角数は３以上を指定して下さい"));
        QCOMPARE(boxes.asked()[1].title, U("確認"));
        QVERIFY(Mdl_OpenShapeForm());
        QCOMPARE(EngineParams(model_, shape_), before);
        Press("CancelCmd");
        Settle();

        auto* wall = qobject_cast<Mdl_WallForm*>(Open(9));
        wall->typeChanged(1);
        // Read after the type change, which stays in the record, so the refused OK must leave the
        // engine as it is here.
        const QList<float> wallBefore = EngineParams(model_, shape_);
        // A door of 4 by 3 would cover this wall 4 long and 3 high completely, and OK has to
        // refuse that.
        Find("ParamText_0")->setText(QStringLiteral("4"));
        Find("ParamText_1")->setText(QStringLiteral("3"));
        QTest::keyClick(Find("ParamText_1"), Qt::Key_Return);
        Press("OKCmd");
        // The list still holds the two messages of the prism part, hence last().
        QCOMPARE(boxes.asked().last().text, U("穴の大きさは、壁の大きさと同じにはできません。"));
        QVERIFY(Mdl_OpenShapeForm());
        QCOMPARE(EngineParams(model_, shape_), wallBefore);
    }

    void restoreAndCancelGoBackToTheOpeningState() {
        QVERIFY(Open(3));
        const QList<float> before = EngineParams(model_, shape_);
        // The slider takes effect in the record at once, not in the engine.
        Find<QSlider>("RadiusSlider")->setValue(40);
        QCOMPARE(Find("RadiusValue")->text(), QStringLiteral("40"));
        // Looks into the record itself, since the box's text alone would not prove that the
        // slider's value was taken.
        QVERIFY(Near(qobject_cast<Mdl_CylinderForm*>(Mdl_OpenShapeForm())->param().topRatio, 0.4f));
        QCOMPARE(EngineParams(model_, shape_), before);
        Find("DivText")->setText(QStringLiteral("30"));
        Find("SizeText_2")->setText(QStringLiteral("9"));
        Press("PreviewCmd");
        QVERIFY(EngineParams(model_, shape_) != before);
        // Restore refills the boxes with the opening values and leaves the engine alone. Cancel is
        // what writes those values to the engine.
        Press("RestoreCmd");
        QCOMPARE(Find("DivText")->text(), QStringLiteral("16"));
        QCOMPARE(Find("RadiusValue")->text(), QStringLiteral("100"));
        QCOMPARE(Find("SizeText_2")->text(), QStringLiteral("3.0000"));
        QVERIFY(EngineParams(model_, shape_) != before);  // the preview stays until Cancel
        // A handle drag meanwhile is undone too.
        const float loc[3] = {5, 5, 5}, rot[3] = {0, 0, 0}, size[3] = {4, 2, 3};
        // The move bypasses the dialog, so Cancel has to put back the opening offset and not
        // merely undo what its own Preview wrote.
        Vxi_SetShapeOffset(model_, shape_, loc, rot, size);
        Press("CancelCmd");
        QCOMPARE(EngineParams(model_, shape_), before);
        QCOMPARE(g_cmd.g_editState, int16_t(4));
        QCOMPARE(g_sel.g_openShapeDialog, int16_t(-1));
    }

    void cancelDeletesAShapeMadeByTheRunningCreation() {
        // Made before Open(), so this box is not the current shape and must survive the deletion.
        Vxi_CreateShape(Crt_LevelModel(), 2);  // the model keeps a shape
        QVERIFY(Open(1));
        // This flag turns Cancel from putting values back into deleting the shape. With no shape
        // left to select, the edit state returns to 1 instead of 4.
        g_crt.g_shapeJustCreated = 1;
        const int32_t shapes = Vxi_GetShapeNum(model_);
        Mdl_OpenShapeForm()->close();  // the close box acts as Cancel
        QCOMPARE(Vxi_GetShapeNum(model_), shapes - 1);
        QCOMPARE(g_sel.g_currentShape, -1);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
    }

    void angleRangesAreNormalised_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start2");
        QTest::addColumn<QString>("end2");
        // A range without extent means the full circle, also when both angles are 360.
        QTest::newRow("equal") << "0" << "0" << "0.00" << "360.00";
        QTest::newRow("full turns") << "360" << "360" << "0.00" << "360.00";
        // From -300 to 300 is 600 degrees, more than a turn, so the end drops by 360 to -60.
        QTest::newRow("past a turn") << "-300" << "300" << "-300.00" << "-60.00";
        // Angles become whole degrees, and a half goes to the even neighbour: 45.5 up to 46, 44.5
        // down to 44.
        QTest::newRow("halves to even") << "45.5" << "44.5" << "46.00" << "44.00";
        // A start above the end is legal and is not swapped.
        QTest::newRow("kept") << "180" << "-180" << "180.00" << "-180.00";
    }
    void angleRangesAreNormalised() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, start2);
        QFETCH(QString, end2);
        // The function needs nothing but two line edits, so no dialog or shape is opened.
        QLineEdit s(start), e(end);
        Mdl_NormalizeAngleRange(&s, &e);
        QCOMPARE(s.text(), start2);
        QCOMPARE(e.text(), end2);
    }

    void dialDragMovesTheNearerAngle() {
        QVERIFY(Open(3));
        auto* dial = Find<Mdl_AngleDial>("HRotPicture");
        Find("HRotText_0")->setText(QStringLiteral("0"));
        Find("HRotText_1")->setText(QStringLiteral("90"));
        const int cx = dial->centreX(), cy = dial->centreY();
        // Widget y grows downwards, so this point is slightly above the centre line, at about 6
        // degrees and thus nearer to 0 than to 90.
        QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(cx + 20, cy - 2));  // near 0
        QCOMPARE(Find("HRotText_1")->text(), QStringLiteral("90.00"));
        // The choice made at the press holds for the whole drag. The point is at about 92.9
        // degrees, closer to the end angle of 90, but the start is what moves, to the whole degree
        // 93.
        QTest::mouseMove(dial, QPoint(cx - 1, cy - 20));  // past the end: still the start
        QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(cx - 1, cy - 20));
        QCOMPARE(Find("HRotText_0")->text(), QStringLiteral("93.00"));
        QCOMPARE(Find("HRotText_1")->text(), QStringLiteral("90.00"));
        // The latitude dial: left of the centre and above it, the upper one.
        Settle();
        QVERIFY(Open(1));
        auto* lat = Find<Mdl_AngleDial>("VRotPicture");
        Find("VRotText_0")->setText(QStringLiteral("30"));
        // The upper angle goes from 30 to its limit of 90, although the point is only 45 degrees
        // above the horizontal; the lower angle must not move.
        QTest::mouseClick(lat, Qt::LeftButton, {}, QPoint(lat->centreX() - 10, lat->centreY() - 10));
        QCOMPARE(Find("VRotText_0")->text(), QStringLiteral("90.00"));
        QCOMPARE(Find("VRotText_1")->text(), QStringLiteral("-90.00"));
    }

    void defaultsDialogStoresItsValues() {
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        // The script runs inside the menu command, while the dialog is open, so it has to be
        // queued beforehand. A failed check in it returns from the lambda only, before the OK
        // click, and the test function goes on.
        forms.push([](QDialog& d) {
            QCOMPARE(d.findChild<QLabel*>(QStringLiteral("UnitLabel_3"))->text(), QStringLiteral("m"));
            auto* wallHeight = d.findChild<QLineEdit*>(QStringLiteral("WallDefaultText_0"));
            wallHeight->setText(QStringLiteral("3"));
            QTest::keyClick(wallHeight, Qt::Key_Return);
            auto* thick = d.findChild<QLineEdit*>(QStringLiteral("WallDefaultText_1"));
            // The entry is refused with one message and replaced by the bound, which is why 1 is
            // stored at the end.
            thick->setText(QStringLiteral("2"));  // above 1 m
            QTest::keyClick(thick, Qt::Key_Return);
            d.findChild<QRadioButton*>(QStringLiteral("DefaultHeightOption_0"))->click();
            QVERIFY(d.findChild<QLineEdit*>(QStringLiteral("DefaultHeightText"))->isEnabled());
            d.findChild<QCheckBox*>(QStringLiteral("UseDefaultOnPerseCheck_1"))->setChecked(false);
            d.findChild<QPushButton*>(QStringLiteral("OKCommand"))->click();
        });
        QVERIFY(Ui().commands().run(QStringLiteral("ModelCreateDefaultMenu"), 0));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("入力値は 0.0001～1 の範囲で指定してください"));
        setstore::Key env("Environment");
        QCOMPARE(env.text("WallDefaultHeight"), QStringLiteral("3"));
        QCOMPARE(env.text("WallDefaultThickness"), QStringLiteral("1"));
        // The fallback of -1 tells a missing entry from the stored 0 of the first height option.
        QCOMPARE(env.number("ModelDefaultHeightSW", -1), 0);
        QCOMPARE(g_crt.g_useDefaultOnPers[1], 0);

        // Cancel puts back what a left box had already changed.
        forms.push([](QDialog& d) {
            auto* floor = d.findChild<QLineEdit*>(QStringLiteral("FloorDefaultText"));
            floor->setText(QStringLiteral("0.5"));
            QTest::keyClick(floor, Qt::Key_Return);
            // Here Return changes the global default at once, before OK, so Cancel needs the
            // earlier value to put back.
            QVERIFY(Near(g_crt.g_floorDefaultHeight, 0.5f));
            d.findChild<QPushButton*>(QStringLiteral("CancelCommand"))->click();
        });
        // Still reads the old value, because the queued script does not start before the command
        // runs.
        const float floorBefore = g_crt.g_floorDefaultHeight;
        Ui().commands().run(QStringLiteral("ModelCreateDefaultMenu"), 0);
        QCOMPARE(g_crt.g_floorDefaultHeight, floorBefore);
    }

    // The four length boxes take 100 m (fixed height, wall height) and 1 m
    // (wall and slab thickness) in every unit, and refuse one step more
    // with the bound in the message; the bound the message writes is
    // itself taken.
    void defaultsLengthLimitsAreTakenExactly_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("limit");  // as typed, and as the message writes it
        QTest::addColumn<QString>("above");  // one step of the unit more
        QTest::addColumn<QString>("lowest");
        struct Row {
            const char* tag;
            int unit;
            const char *limit100, *above100, *limit1, *above1, *lowest;
        };
        // 100 m is 3937.007874 inches and 1 m is 39.370079. The limits written here round to the
        // same floats as those lengths; neighbouring floats near 3937 are about 0.00024 apart. The
        // inch step is 0.01, so the values above are the next multiples after the limit that
        // clearly exceed it.
        const Row rows[] = {
            {"mm", 0, "100000", "100000.1", "1000", "1000.1", "0.1"},
            {"cm", 1, "10000", "10000.01", "100", "100.01", "0.01"},
            {"m", 2, "100", "100.0001", "1", "1.0001", "0.0001"},
            {"inch", 3, "3937.0078", "3937.02", "39.37008", "39.38", "0.01"},
        };
        for (const Row& r : rows) {
            // Each unit gives four rows, two for the 100 m boxes and two for the 1 m boxes, with
            // unit and box in the row's name.
            for (const char* box : {"DefaultHeightText", "WallDefaultText_0"})
                QTest::addRow("%s %s", r.tag, box) << r.unit << box << r.limit100 << r.above100 << r.lowest;
            for (const char* box : {"WallDefaultText_1", "FloorDefaultText"})
                QTest::addRow("%s %s", r.tag, box) << r.unit << box << r.limit1 << r.above1 << r.lowest;
        }
    }
    void defaultsLengthLimitsAreTakenExactly() {
        QFETCH(int, unit);
        QFETCH(QString, box);
        QFETCH(QString, limit);
        QFETCH(QString, above);
        QFETCH(QString, lowest);
        QCOMPARE(Vxi_SetUnit(unit), 0);
        // Format and step have to match the unit before the dialog opens: the step is the lower
        // bound that the message quotes, 0.1 for mm and 0.01 for inches.
        QVERIFY(Mai_UnitNumberFormat(unit, g_mai.g_numberFormat, g_mai.g_unitStep));
        // Maps the box under test to the global it sets, so the result can be read while the
        // dialog is still open.
        const auto stored = [&box]() -> float {
            if (box == QLatin1String("DefaultHeightText")) return g_crt.g_defaultHeight;
            if (box == QLatin1String("WallDefaultText_0")) return g_crt.g_wallDefaultHeight;
            if (box == QLatin1String("WallDefaultText_1")) return g_crt.g_wallDefaultThickness;
            return g_crt.g_floorDefaultHeight;
        };
        // Parsed from the same text that is typed. The comparison with the stored float is then
        // exact, so a limit rounded down on the way in would show up.
        const float bound = Utl_ParseNumber(limit).value_or(0.0);
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;
        // Captures by reference, which works because the command below runs the script while these
        // locals still exist.
        forms.push([&](QDialog& d) {
            // The fixed height box can only be edited with this option chosen. For the other boxes
            // the click makes no difference.
            d.findChild<QRadioButton*>(QStringLiteral("DefaultHeightOption_0"))->click();
            auto* edit = d.findChild<QLineEdit*>(box);
            edit->setText(limit);
            QTest::keyClick(edit, Qt::Key_Return);
            // The limit itself must pass in silence. Only the entry one step higher brings the
            // message, and the stored value then stays at the bound.
            QCOMPARE(boxes.asked().size(), 0);
            QCOMPARE(stored(), bound);
            edit->setText(above);
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].text, U("入力値は ") + lowest + U("～") + limit + U(" の範囲で指定してください"));
            QCOMPARE(stored(), bound);
            d.findChild<QPushButton*>(QStringLiteral("CancelCommand"))->click();
        });
        QVERIFY(Ui().commands().run(QStringLiteral("ModelCreateDefaultMenu"), 0));
        // Confirms that the dialog was shown, without which none of the checks in the script would
        // have run.
        QCOMPARE(forms.shown(), 1);
    }
};

// The test class with its Q_OBJECT macro is declared in this source file, so its moc output has to
// be included here, after the class.
QTEST_MAIN(ShapeDialogsTest)
#include "test_shape_dialogs.moc"

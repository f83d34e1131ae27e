/*
 * Drives the item, origin, placement base, list, attribute and texture dialogs through their real
 * widgets and checks the engine, the global state and the stored settings afterwards. A typical
 * test builds a small scene, selects an item or a shape, runs a menu command by name and compares
 * what the engine then reports. Modal dialogs hold up the call that opens them, so their answers
 * are queued in a ScriptedModalForms before the command runs. The placement dialog is not modal:
 * the command returns while it is open, and the test reaches it through instance(). The engine and
 * the globals are shared by the whole process, so init() and cleanup() rebuild them around every
 * test.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextLayout>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "hierarchy/atr_set_form.h"
#include "dialogs/parts_list_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "dialogs/prt_common.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "support/scene_selection.h"
#include "support/shown_main_window.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

using Plt::ScriptedModalForms;

// The tolerance is absolute. QCOMPARE compares floats relative to their size, which near 0 asks
// for practically exact equality, and many bounds and positions here are expected to be 0. With
// the default, 1.501 passes for 1.5 and 1.503 does not.
bool Near(float a, float b, float tolerance = 0.002f) { return std::fabs(a - b) <= tolerance; }

bool Run(const char* command, int index = -1) { return Ui().commands().run(QString::fromLatin1(command), index); }

// The name is the Qt object name, and findChild also matches on the type, so a wrong T fails just
// like a misspelt name. Callers use the result without a null check, so the warning tells which
// control was asked for.
template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("control %s not found", name);
    return w;
}

// QAbstractButton covers push buttons, check boxes and radio buttons alike. click() runs the
// connected handlers before it returns, toggles a check box instead of setting it, and does
// nothing on a disabled button.
void Click(QWidget& form, const char* name) { Find<QAbstractButton>(form, name)->click(); }

// Replaces the whole text. setText emits textChanged but not textEdited or editingFinished, so
// only handlers that listen to the former react at this point.
void Type(QWidget& form, const char* name, const QString& text) { Find<QLineEdit>(form, name)->setText(text); }

// Picks a combo entry as the user does (the handler runs).
void Pick(QWidget& form, const char* name, int index) {
    QComboBox* c = Find<QComboBox>(form, name);
    // Qt emits activated only for a choice made by the user, so it is sent by hand. The index goes
    // first because a handler that reads the current index must already see the new one. The
    // signal is sent even if the index was already selected.
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// A box shape of the model whose bounds are lo..hi, whatever its own origin.
int32_t AddBox(int32_t model, std::array<float, 3> lo, std::array<float, 3> hi) {
    // Works in two passes, since the box's position relative to its own origin is not assumed. The
    // first pass sets only the size at offset 0 and reads the lower corner; the second adds the
    // missing distance. If a box of size 2 reads -1 as its minimum and lo is 0, the offset becomes
    // 0 - (-1) = 1.
    const int32_t s = Vxi_CreateShape(model, 2);
    float loc[3] = {0, 0, 0}, size[3], min[3];
    const float rot[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) size[i] = hi[i] - lo[i];
    Vxi_SetShapeOffset(model, s, loc, rot, size);
    Vxi_GetShapeBoundary(model, s, 0, min);
    for (int i = 0; i < 3; ++i) loc[i] = lo[i] - min[i];
    Vxi_SetShapeOffset(model, s, loc, rot, size);
    return s;
}

// Makes an item with its own model holding a single box, so the tests can address that box as
// shape 0 of the item's model. Parent 0 puts the item directly under the root. The returned number
// is that of the item, not of the model.
int32_t PartsWithBox(int32_t parent, std::array<float, 3> lo, std::array<float, 3> hi) {
    const int32_t p = Vxi_CreateChildParts(parent);
    const int32_t m = Vxi_CreateModel();
    Vxi_AddModel(p, m);
    AddBox(m, lo, hi);
    return p;
}

// The third triple holds scale factors, not lengths: an item 2 wide that is to measure 3 has size
// 1.5 here.
struct Offset {
    float loc[3], rot[3], size[3];
};
Offset PartsOffset(int32_t parts) {
    Offset o{};
    Vxi_GetPartsOffset(parts, o.loc, o.rot, o.size);
    return o;
}

struct Bounds {
    float lo[3], hi[3];
};
// Selectors 2 and 3 give the lower and upper corner of the contents in the item's own coordinates.
// The item's placement is not included: an item placed at x = 10 can still read -1 to 1.
Bounds InnerBounds(int32_t parts) {
    Bounds b{};
    Vxi_GetPartsBoundary(parts, 2, b.lo);
    Vxi_GetPartsBoundary(parts, 3, b.hi);
    return b;
}

QString PartsName(int32_t parts) {
    QString name;
    vxb::GetPartsName(parts, &name);
    return name;
}

// A negative result means the engine has no such texture. The marker text returned then cannot
// equal a real path, so one string comparison covers both a replaced and a dropped texture.
QString TextureFile(int32_t texture) {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(texture, name.out()) < 0) return QStringLiteral("<none>");
    return name.text();
}

}  // namespace

// Qt Test runs the private slots as tests in the order of declaration, with init() before and
// cleanup() after each one. The helpers above the slots section are not run as tests.
class PartsDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> sandbox_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    // One directory serves all tests and goes away with the test object. Files from an earlier
    // test are still there, so a test that writes a file under a used name overwrites it.
    QTemporaryDir dir_;

    // The size matches the 64 by 64 that AnswerImage reports. The path is returned even if saving
    // failed; the failure shows only as a warning.
    QString MakeBitmap(const char* name, QColor colour) {
        QImage image(64, 64, QImage::Format_RGB888);
        image.fill(colour);
        const QString path = dir_.filePath(QString::fromLatin1(name));
        if (!image.save(path, "BMP")) qWarning("cannot write %s", name);
        return path;
    }

    // The image browser answers with `file` as a bitmap.
    static void AnswerImage(const QString& file) {
        // The path is captured by value because the hook is called later, when the argument may be
        // gone. Returning 1 reports that a file was chosen. The hook stays in force until it is
        // replaced or cleanup() clears all file dialogs.
        FileDialogs().imgFileSelect = [file](ImgFileChoice& c, int16_t) {
            c.file = file;
            c.width = c.height = 64;
            c.format = 2;
            return int16_t(1);
        };
    }

private slots:
    // Leaves the engine running so that the Vxi_Terminate at the start of the first init() has
    // something to end.
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        // The drawing side is shut down only here; between tests just the engine itself is
        // restarted.
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    void init() {
        // The sandbox comes before the state reset and the window, so settings read or written
        // from here on go to it and not to the user's own store.
        sandbox_ = std::make_unique<SettingsSandbox>();
        ResetAppState();
        // The restart empties the scene. Tests rely on that, for instance the list test, which
        // expects exactly the root and its own two items.
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        // Unit, number format and step are set once the window is up, so the starting values
        // cannot replace them. The format decides the expected texts: a length of 2 must read
        // "2.000".
        Vxi_SetUnit(2);
        g_mai.g_numberFormat = QStringLiteral("####0.000");
        g_mai.g_unitStep = 0.001f;
        Cmd_SetEditState(1);
    }
    void cleanup() {
        // The window goes first, while the scripted message boxes, the hooks and the sandbox are
        // still in place for whatever it does on closing. Clearing the hooks also drops lambdas
        // that refer to locals of the finished test.
        w_.reset();
        boxes_.reset();
        FileDialogs() = {};
        g_prtHooks = {};
        sandbox_.reset();
    }

    // ---- placement dialog -----------------------------------------------------------

    void placementShowsTheItemAndTypedValuesMoveIt() {
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {2, 1, 0.5f});
        const float at[3] = {1, 2, 0}, rot[3] = {0, 0, 30}, scale[3] = {1, 1, 2};
        Vxi_SetPartsOffset(p, at, rot, scale);
        SelectParts(p);
        QVERIFY(Run("AllocateMenu"));
        // instance() gives the open form and is null again once OK or Cancel has closed it, so the
        // pointer must not be used after those clicks.
        Prt_AllocateForm* form = Prt_AllocateForm::instance();
        QVERIFY(form && form->isVisible());
        QCOMPARE(g_sel.g_openPartsDialog, int16_t(1));
        QCOMPARE(g_cmd.g_editState, int16_t(3));
        QCOMPARE(Find<QLineEdit>(*form, "LocateText_1")->text(), QStringLiteral("2.000"));
        QCOMPARE(Find<QLineEdit>(*form, "RotateText_2")->text(), QStringLiteral("30.00"));
        // Sizes are scale times the item's own extent.
        QCOMPARE(Find<QLineEdit>(*form, "SizeText_0")->text(), QStringLiteral("2.000"));
        // The box is 0.5 deep and scaled by 2, so the field shows 1.000; along x it is 2 times 1.
        QCOMPARE(Find<QLineEdit>(*form, "SizeText_2")->text(), QStringLiteral("1.000"));
        // Restore stays off until a field is changed, and the wizard button is off because this
        // item carries no wizard data.
        QVERIFY(!Find<QPushButton>(*form, "RestoreCmd")->isEnabled());
        QVERIFY(!Find<QPushButton>(*form, "WizardCmd")->isEnabled());

        // A drag elsewhere refreshes the open dialog.
        const float moved[3] = {4, 2, 0};
        // The engine is changed directly, as a drag would do. The form rereads the item only when
        // Sel_NotifyDialogs tells it to.
        Vxi_SetPartsOffset(p, moved, rot, scale);
        Sel_NotifyDialogs();
        QCOMPARE(Find<QLineEdit>(*form, "LocateText_0")->text(), QStringLiteral("4.000"));

        // The x position is left untyped on purpose. OK must then write the 4 from the refresh and
        // not the 1 the form opened with.
        Type(*form, "NameText", QStringLiteral("机"));
        Type(*form, "LocateText_2", QStringLiteral("0.75"));
        Type(*form, "RotateText_2", QStringLiteral("90"));
        Type(*form, "SizeText_0", QStringLiteral("3"));
        Click(*form, "OKCmd");
        QVERIFY(!Prt_AllocateForm::instance());
        QCOMPARE(g_sel.g_openPartsDialog, int16_t(0));
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        QCOMPARE(g_mai.g_docModified, int16_t(1));
        const Offset o = PartsOffset(p);
        QVERIFY(Near(o.loc[0], 4) && Near(o.loc[2], 0.75f));
        QVERIFY(Near(o.rot[2], 90));
        QVERIFY(Near(o.size[0], 1.5f));  // 3 over the extent 2
        // The depth was not typed either: the 1.000 shown over the extent 0.5 gives back the scale
        // of 2.
        QVERIFY(Near(o.size[2], 2));
        QCOMPARE(PartsName(p), QStringLiteral("机"));
    }

    void placementCancelPutsBackWhatPreviewMoved() {
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        SelectParts(p);
        QVERIFY(Run("AllocateMenu"));
        Prt_AllocateForm* form = Prt_AllocateForm::instance();
        QVERIFY(form);
        Type(*form, "LocateText_0", QStringLiteral("5"));
        QVERIFY(Find<QPushButton>(*form, "RestoreCmd")->isEnabled());
        // Typing alone only changes the form. Preview is what writes the 5 into the engine, so
        // Cancel has something to put back.
        Click(*form, "PreviewCmd");
        QVERIFY(Near(PartsOffset(p).loc[0], 5));
        // Locking the handles takes resizing by the mouse away.
        Click(*form, "LockCheck");
        QVERIFY(!Find<QCheckBox>(*form, "SizeChangeCheck")->isEnabled());
        Click(*form, "CancelCmd");
        QVERIFY(!Prt_AllocateForm::instance());
        QVERIFY(Near(PartsOffset(p).loc[0], 0));
        QCOMPARE(g_sel.g_openPartsDialog, int16_t(0));
    }

    void placementFlatAxisTakesTheSizeAsScale() {
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        // An item without a model has an extent of 0, so the typed size cannot be divided by it to
        // get a scale. The number is taken as the scale itself: 2.5 typed gives 2.5. The box item
        // beside it shows that only the selected item changes.
        const int32_t empty = Vxi_CreateChildParts(0);
        SelectParts(empty);
        QVERIFY(Run("AllocateMenu"));
        Prt_AllocateForm* form = Prt_AllocateForm::instance();
        QVERIFY(form);
        QCOMPARE(Find<QLineEdit>(*form, "SizeText_0")->text(), QStringLiteral("0.000"));
        Type(*form, "SizeText_0", QStringLiteral("2.5"));
        Click(*form, "OKCmd");
        QVERIFY(Near(PartsOffset(empty).size[0], 2.5f));
        QVERIFY(Near(PartsOffset(p).size[0], 1));
    }

    void placementWizardReEditRunsTheWizard() {
        // The trailing slash is needed because file names are appended to this directory directly.
        g_mai.g_workDir = dir_.path() + QStringLiteral("/");
        QFile stored(dir_.filePath(QStringLiteral("stored.qvp")));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write("rooms=3\n");
        // Closing flushes the data to disk, so the form can read the complete file later.
        stored.close();
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        // The converted name is kept in a variable so that the pointer from c_str() stays valid
        // during the call.
        const vxb::EngineText storedName(stored.fileName());
        QCOMPARE(Vxi_SetWizard(p, 7, "House", "/opt/old/house", storedName.c_str()), 0);
        SelectParts(p);
        // The hook refers to this flag by reference, so the test can switch the wizard from
        // missing to installed between two clicks on the same form.
        bool installed = false;
        g_prtHooks.findWizard = [&](int32_t id, QString& name, QString& program) {
            if (!installed || id != 7) return false;
            name = QStringLiteral("House 2");
            program = QStringLiteral("/opt/new/house");
            return true;
        };
        Plt::FakeProcessRunner runner;
        QByteArray handedOver;
        // The second argument names the exchange file with the wizard's data. It is read during
        // the pretended run, when a real program would read it, so the test does not depend on the
        // file remaining afterwards.
        runner.onRun = [&](const Plt::ProcessRequest& r) {
            QFile f(r.arguments.value(1));
            if (f.open(QIODevice::ReadOnly)) handedOver = f.readAll();
        };
        QVERIFY(Run("AllocateMenu"));
        Prt_AllocateForm* form = Prt_AllocateForm::instance();
        QVERIFY(form);
        QVERIFY(Find<QPushButton>(*form, "WizardCmd")->isEnabled());

        // Not installed: the message, and no run.
        boxes_->push(Plt::MsgAnswer::Yes);
        Click(*form, "WizardCmd");
        // Two boxes appear: the question that the queued Yes answers, then the message that the
        // wizard is not installed.
        QCOMPARE(boxes_->asked().size(), 2);
        QVERIFY(boxes_->asked().last().text.contains(QStringLiteral("インストールされていない")));
        QVERIFY(runner.requests().isEmpty());

        // Installed: the wizard gets the exchange files; without a script
        // back the old item keeps its place and takes the typed fields.
        installed = true;
        boxes_->push(Plt::MsgAnswer::Yes);
        Type(*form, "LocateText_0", QStringLiteral("2"));
        Click(*form, "WizardCmd");
        QCOMPARE(runner.requests().size(), 1);
        // The program path comes from the lookup by number 7, not from the older path stored with
        // the item, so a wizard that has moved is still found.
        QCOMPARE(runner.requests()[0].program, QStringLiteral("/opt/new/house"));
        QCOMPARE(runner.requests()[0].arguments,
                 (QStringList{g_mai.g_workDir + QStringLiteral("~QVWIZ.QVS"), g_mai.g_workDir + QStringLiteral("~QVWIZ.QVP")}));
        // The item's stored data file reaches the wizard unchanged.
        QCOMPARE(handedOver, QByteArray("rooms=3\n"));
        QCOMPARE(g_sel.g_currentParts, p);
        QVERIFY(Near(PartsOffset(p).loc[0], 2));
        QVERIFY(form->isVisible());
        Click(*form, "CancelCmd");
    }

    // ---- origin dialog ---------------------------------------------------------------------

    void originChoicesMoveTheContents() {
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {2, 4, 6});
        const int32_t child = PartsWithBox(p, {0, 0, 0}, {1, 1, 1});
        const float at[3] = {10, 0, 0}, none[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        Vxi_SetPartsOffset(p, at, none, one);
        SelectParts(p);
        // Runs while the dialog is open inside Run below, which returns only after the dialog has
        // closed.
        ScriptedModalForms forms({[](QDialog& d) {
            Pick(d, "AdjustCombo_0", 0);  // centre
            Pick(d, "AdjustCombo_1", 1);  // plus side
            Pick(d, "AdjustCombo_2", 2);  // minus side
            Click(d, "OKCmd");
        }});
        QVERIFY(Run("PartsOriginMenu"));
        QCOMPARE(forms.shown(), 1);
        const Bounds b = InnerBounds(p);
        // The contents spanned 0 to 2, 0 to 4 and 0 to 6. Centring x shifts it by -1, the plus
        // side of y shifts it by -4 so that its upper end lies at 0, and the minus side of z
        // already lies at 0.
        QVERIFY(Near(b.lo[0], -1) && Near(b.hi[0], 1));
        QVERIFY(Near(b.lo[1], -4) && Near(b.hi[1], 0));
        QVERIFY(Near(b.lo[2], 0) && Near(b.hi[2], 6));
        // The item itself stays; its child moved with the contents.
        QVERIFY(Near(PartsOffset(p).loc[0], 10));
        const Offset c = PartsOffset(child);
        QVERIFY(Near(c.loc[0], -1) && Near(c.loc[1], -4));
        setstore::Key env("Environment");
        // The stored value is the index of the combo entry. The fallback of -1 matches no entry,
        // so a missing key cannot pass for a choice.
        QCOMPARE(env.number("OriginAdjustTypeY", -1), 1);
        QCOMPARE(env.number("OriginAdjustTypeZ", -1), 2);
    }

    void originCancelRestoresTheBackup() {
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {2, 4, 6});
        SelectParts(p);
        bool previewMoved = false;
        ScriptedModalForms forms({[&](QDialog& d) {
            Pick(d, "AdjustCombo_0", 1);
            Pick(d, "AdjustCombo_2", 0);
            Click(d, "PreviewCmd");
            const Bounds b = InnerBounds(p);
            // Must be read inside the script, between Preview and Cancel, because Cancel undoes
            // it. The plus side moves x from 0..2 to -2..0, and centring moves z from 0..6 to
            // -3..3.
            previewMoved = Near(b.hi[0], 0) && Near(b.lo[2], -3);
            Click(d, "CancelCmd");
        }});
        QVERIFY(Run("PartsOriginMenu"));
        QVERIFY(previewMoved);
        const Bounds b = InnerBounds(p);
        QVERIFY(Near(b.lo[0], 0) && Near(b.hi[0], 2));
        QVERIFY(Near(b.lo[2], 0) && Near(b.hi[2], 6));
        setstore::Key env("Environment");
        QCOMPARE(env.number("OriginAdjustTypeX", -1), 0);  // stored only on OK
    }

    // ---- placement base ----------------------------------------------------------------------

    void placementBaseStoresTheBase() {
        ScriptedModalForms forms({[](QDialog& d) {
            Click(d, "AllocateOption_0");
            Type(d, "BaseText_2", QStringLiteral("1.5"));
            Type(d, "BaseText_0", QStringLiteral("-2"));
            // Of the two direction options of an axis, number 0 stands for -1 and number 1 for +1,
            // as the checks on g_allocBaseDir show.
            Click(d, "DirOptionZ_0");
            Click(d, "DirOptionY_1");
            Click(d, "OKCmd");
        }});
        QVERIFY(Run("AllocateBaseSet"));
        QCOMPARE(g_crt.g_allocateType, 0);
        QCOMPARE(g_crt.g_allocBasePoint[2], 1.5f);
        QCOMPARE(g_crt.g_allocBasePoint[0], -2.0f);
        QCOMPARE(g_crt.g_allocBaseDir[2], -1);
        QCOMPARE(g_crt.g_allocBaseDir[1], 1);
        setstore::Key env("Environment");
        QCOMPARE(env.number("AllocateType", -1), 0);
        QCOMPARE(env.text("BasePlaneZ").toFloat(), 1.5f);
        // The key for a direction starts with the axis number, here 2 for z, while the key for a
        // base plane ends with the axis letter.
        QCOMPARE(env.text("2BaseDir"), QStringLiteral("-1"));
    }

    void placementBaseCancelKeepsEverything() {
        // The starting values differ from what the script enters, so a value that slipped through
        // despite Cancel would be noticed. The x direction relies on the fresh state, where it is
        // +1.
        g_crt.g_allocateType = 1;
        g_crt.g_allocBasePoint[1] = 0.25f;
        ScriptedModalForms forms({[](QDialog& d) {
            Click(d, "AllocateOption_0");
            Type(d, "BaseText_1", QStringLiteral("7"));
            Click(d, "DirOptionX_0");
            Click(d, "CancelCmd");
        }});
        QVERIFY(Run("AllocateBaseSet"));
        QCOMPARE(g_crt.g_allocateType, 1);
        QCOMPARE(g_crt.g_allocBasePoint[1], 0.25f);
        QCOMPARE(g_crt.g_allocBaseDir[0], 1);
        setstore::Key env("Environment");
        // The key must be missing altogether, not merely unchanged; this works because the
        // settings sandbox is new for every test.
        QVERIFY(!env.has("AllocateType"));
    }

    // ---- new part ------------------------------------------------------------------------------

    void newPartGetsItsNameUnderTheShownLevel() {
        const int32_t level = Vxi_CreateChildParts(0);
        g_sel.g_levelParts = level;
        ScriptedModalForms forms({[](QDialog& d) {
            QCOMPARE(Find<QLineEdit>(d, "NewNameText")->text(), QStringLiteral("新規パーツ"));
            Type(d, "NewNameText", QStringLiteral("棚"));
            Click(d, "OKCmd");
        }});
        QVERIFY(Run("CreateChildPartsMenu"));
        const int32_t made = g_sel.g_levelParts;
        // After OK the new item becomes the shown level. Had none been made, the level would still
        // be the old one and this comparison would fail.
        QVERIFY(made > level);
        QCOMPARE(Vxi_GetParentPartsIndex(made), level);
        QCOMPARE(PartsName(made), QStringLiteral("棚"));
        QCOMPARE(g_cmd.g_undoKind, int16_t(18));

        // Cancel makes nothing.
        const int32_t count = Vxi_GetPartsNum();
        forms.push([](QDialog& d) { Click(d, "CancelCmd"); });
        QVERIFY(Run("CreateChildPartsMenu"));
        QCOMPARE(Vxi_GetPartsNum(), count);
        QCOMPARE(g_sel.g_levelParts, made);
    }

    void partsListPicksAnItem() {
        // The number takes four places and keeps only its last four digits, so 12345 shows as
        // 2345. With the three characters of the separator, every name starts at character 7.
        QCOMPARE(PartsListForm::LineText(12345, QStringLiteral("x")), QStringLiteral("2345 | x"));
        const int32_t a = Vxi_CreateChildParts(0);
        const int32_t b = Vxi_CreateChildParts(a);
        Vxi_SetPartsName(b, "shelf");
        QStringList lines;
        ScriptedModalForms forms({[&](QDialog& d) {
            QListWidget* list = Find<QListWidget>(d, "PartsList");
            for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
            QVERIFY(!Find<QPushButton>(d, "Command_1")->isEnabled());
            // Row 0 is the root, row 1 the first item and row 2 its child. The accepting button
            // works only once a row is selected.
            list->setCurrentRow(2);
            Click(d, "Command_1");
        }});
        // A start value that is neither an item of this scene nor the -1 of a cancelled choice, so
        // the result must have been written by the call.
        int32_t picked = 99;
        PartsListForm::selectPartsIndex(picked);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("   0 | ")));
        QCOMPARE(lines[2], QStringLiteral("%1 | shelf").arg(b, 4));
        QCOMPARE(picked, b);

        // The names stand in one column whatever script the row holds: the
        // rows are set in a fixed-pitch font that has the Japanese glyphs
        // (the toolkit would set a whole row that holds Japanese in another
        // font, digits and blanks included).
        const QString japanese = QString::fromUtf8("テーブル");
        Vxi_SetPartsName(a, vxb::EngineText(japanese).c_str());
        QFont font;
        forms.push([&](QDialog& d) {
            QListWidget* list = Find<QListWidget>(d, "PartsList");
            lines.clear();
            for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
            font = list->font();
            Click(d, "Command_0");
        });
        PartsListForm::selectPartsIndex(picked);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].endsWith(japanese));
        // Asks the list's own font for the glyph. A glyph borrowed from another font could have a
        // different width and push the names out of line.
        QVERIFY(QFontMetrics(font).inFontUcs4(japanese[0].unicode()));
        const auto nameColumn = [&font](const QString& line) {
            QTextLayout layout(line, font);
            layout.beginLayout();
            const QTextLine row = layout.createLine();
            layout.endLayout();
            // Gives the horizontal position in front of character 7, so the number and separator
            // have to be equally wide in each of the compared rows.
            return row.cursorToX(7);  // after "####", " | "
        };
        QCOMPARE(nameColumn(lines[1]), nameColumn(lines[2]));
        QCOMPARE(nameColumn(lines[0]), nameColumn(lines[2]));

        // Without the root the list starts at the first item; Cancel gives -1.
        lines.clear();
        forms.push([&](QDialog& d) {
            QListWidget* list = Find<QListWidget>(d, "PartsList");
            for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
            // A row is selected before cancelling, to show that Cancel gives -1 whatever is
            // selected.
            list->setCurrentRow(0);
            Click(d, "Command_0");
        });
        PartsListForm::selectPartsIndexWithoutRoot(picked);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("%1 | ").arg(a, 4)));
        QCOMPARE(picked, -1);
    }

    // ---- attribute dialog -------------------------------------------------------------------

    void attributeRecordComesBackFromTheEngine() {
        const int32_t p = Vxi_CreateChildParts(0);  // no model yet
        // Exactly fills the 48 places of the name field, so no padding separates it from the next
        // field and a shift by one character would show.
        const QString name(48, u'N');
        ScriptedModalForms forms({[&](QDialog& d) {
            QVERIFY(!Find<QPushButton>(d, "DeleteCmd")->isEnabled());
            Type(d, "AtrNameText", name);
            Type(d, "AtrNoText", QStringLiteral("型-12"));
            Type(d, "AtrMnyText", QStringLiteral("15000"));
            Type(d, "AtrBikouText", QStringLiteral("壁付け"));
            Click(d, "AtrSw");
            Click(d, "OKCmd");
        }});
        Atr_SetForm::Mdl_AttrSetLoad(p);
        // The item had no model when the dialog opened. Attributes belong to a model, so accepting
        // the dialog has to give the item one first.
        const int32_t model = Vxi_GetPartsModelIndex(p);
        QVERIFY(model >= 0);
        const int32_t attribute = Vxi_GetAttributeIndex(model);
        QVERIFY(attribute >= 0);
        vxb::EngineString text;
        int32_t flag = 0;
        QCOMPARE(Vxi_GetAttribute(attribute, text.out(), &flag), attribute);
        QCOMPARE(flag, 1);
        const QString record = text.text();
        // Fields at fixed places: the number starts right after a full name.
        QCOMPARE(record.left(48), name);
        // Places are counted in characters, a Japanese one as a single place: this four-character
        // text is padded with blanks up to place 96, where the price starts. The remark follows at
        // 112.
        QCOMPARE(record.mid(48, 5), QStringLiteral("型-12 "));
        QCOMPARE(record.mid(96, 16).trimmed(), QStringLiteral("15000"));
        QCOMPARE(record.mid(112, 3), QStringLiteral("壁付け"));

        // Reopened: the fields come back; Delete clears the record.
        QStringList shown;
        forms.push([&](QDialog& d) {
            for (const char* box : {"AtrNameText", "AtrNoText", "AtrMnyText", "AtrBikouText"})
                shown << Find<QLineEdit>(d, box)->text();
            QVERIFY(Find<QCheckBox>(d, "AtrSw")->isChecked());
            Click(d, "DeleteCmd");
        });
        Atr_SetForm::Mdl_AttrSetLoad(p);
        QCOMPARE(shown, (QStringList{name, QStringLiteral("型-12"), QStringLiteral("15000"), QStringLiteral("壁付け")}));
        QCOMPARE(Vxi_GetAttributeIndex(model), -1);

        // A text the engine's code page cannot hold is not stored.
        bool stayedOpen = false;
        forms.push([&](QDialog& d) {
            Type(d, "AtrNameText", QString::fromUtf8("\xF0\x9F\x98\x80"));
            Click(d, "OKCmd");
            // Has to be read inside the script, since the dialog is closed by the time the call
            // returns. Still being visible after OK shows that the input was refused.
            stayedOpen = d.isVisible();
        });
        Atr_SetForm::Mdl_AttrSetLoad(p);
        QVERIFY(stayedOpen);
        QCOMPARE(Vxi_GetAttributeIndex(model), -1);
    }

    // ---- texture mapping dialog ----------------------------------------------------------

    void textureSettingsReachTheShape() {
        const QString image = MakeBitmap("wood.bmp", Qt::darkYellow);
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        const int32_t m = Vxi_GetPartsModelIndex(p);
        SelectShape(m, 0);
        ScriptedModalForms forms({[&](QDialog& d) {
            // OK becomes available only when a file name is entered, so the script types that
            // first.
            QVERIFY(!Find<QPushButton>(d, "OKCmd")->isEnabled());
            Type(d, "filenameText", image);
            Pick(d, "DirectionCombo", 1);
            Click(d, "SizeModeOption_1");
            Type(d, "WidthText", QStringLiteral("0.5"));
            Type(d, "HeightText", QStringLiteral("0.25"));
            Pick(d, "ReverseCombo", 2);
            Pick(d, "RotateCombo", 3);
            Click(d, "ModulationCheck");
            Click(d, "OKCmd");
        }});
        QVERIFY(Run("SetTextureMenu"));
        QCOMPARE(forms.shown(), 1);
        const int32_t t = Vxi_GetShapeTexture(m, 0);
        QVERIFY(t >= 0);
        // Starting at -1 keeps a value the engine failed to fill in from passing for a valid 0.
        int32_t method = -1, axis = -1, switches = -1, flip = -1;
        float h = 0, v = 0, rotation = -1;
        QCOMPARE(Vxi_GetTextureInfo(t, &method, &axis, &h, &v, &switches, &flip, &rotation), 0);
        QCOMPARE(method, 4);  // parallel projection, sized
        QCOMPARE(axis, 1);
        QCOMPARE(h, 0.5f);
        QCOMPARE(v, 0.25f);
        QCOMPARE(switches, 1);
        QCOMPARE(flip, 2);
        // The combo counts quarter turns: entry 3 gives 3 times 90 = 270 degrees.
        QCOMPARE(rotation, 270.0f);
        QCOMPARE(TextureFile(t), image);
        // The edit-state refresh hands the kind to the undo command.
        QCOMPARE(g_cmd.g_undoKind, int16_t(9));
        QCOMPARE(Ui()[Ctl("UndoMenu")].caption(), QStringLiteral("元に戻す(&U)ﾃｸｽﾁｬ"));
        QCOMPARE(g_cmd.g_editState, int16_t(4));

        // Reopened, a sphere falls back to repeats; Preview then Cancel
        // leaves the texture as it was.
        forms.push([&](QDialog& d) {
            // The stored method 4 has to be split again into its two controls, the parallel
            // projection and the sizing by width and height.
            QVERIFY(Find<QRadioButton>(d, "SizeModeOption_1")->isChecked());
            QCOMPARE(Find<QComboBox>(d, "DirectionCombo")->currentIndex(), 1);
            Pick(d, "MethodCombo", 2);
            QVERIFY(Find<QRadioButton>(d, "SizeModeOption_0")->isChecked());
            QVERIFY(!Find<QRadioButton>(d, "SizeModeOption_1")->isEnabled());
            Type(d, "HDivText", QStringLiteral("31"));  // beyond 30: corrected
            Click(d, "PreviewCmd");
            Click(d, "CancelCmd");
        });
        QVERIFY(Run("SetTextureMenu"));
        QVERIFY(!boxes_->asked().isEmpty());  // the range message
        // The index is asked for again instead of reusing t, because Cancel may put the settings
        // back under a different texture number.
        const int32_t back = Vxi_GetShapeTexture(m, 0);
        QVERIFY(back >= 0);
        Vxi_GetTextureInfo(back, &method, &axis, &h, &v, &switches, &flip, &rotation);
        QCOMPARE(method, 4);
        QCOMPARE(h, 0.5f);
    }

    void textureOnOneFaceAndRemoveUndoneByCancel() {
        const QString image = MakeBitmap("tile.bmp", Qt::white);
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        const int32_t m = Vxi_GetPartsModelIndex(p);
        // The test needs a second face, because face 1 gets the texture and face 0 must stay
        // without.
        QVERIFY(Vxi_GetPrimitiveListNum(m, 0) > 1);
        SelectShape(m, 0);
        ScriptedModalForms forms({[&](QDialog& d) {
            QComboBox* faces = Find<QComboBox>(d, "PrimitiveCombo");
            QCOMPARE(faces->count(), Vxi_GetPrimitiveListNum(m, 0));
            QVERIFY(!faces->isEnabled());
            Click(d, "PrimitiveCheck");
            QVERIFY(faces->isEnabled());
            Pick(d, "PrimitiveCombo", 1);
            Type(d, "filenameText", image);
            Click(d, "OKCmd");
        }});
        QVERIFY(Run("SetTextureMenu"));
        QVERIFY(Vxi_GetPrimitiveTexture(m, 0, 1) >= 0);
        QCOMPARE(Vxi_GetPrimitiveTexture(m, 0, 0), -1);
        // A texture on a single face does not count as one of the shape, so the shape itself still
        // reports -1.
        QCOMPARE(Vxi_GetShapeTexture(m, 0), -1);

        // Remove on the shape takes the face's texture too; Cancel brings it back.
        bool removed = false;
        forms.push([&](QDialog& d) {
            Click(d, "RemoveCmd");
            // Read before Cancel, because afterwards the texture is there again and the removal
            // could no longer be seen.
            removed = Vxi_GetPrimitiveTexture(m, 0, 1) == -1;
            Click(d, "CancelCmd");
        });
        QVERIFY(Run("SetTextureMenu"));
        QVERIFY(removed);
        QVERIFY(Vxi_GetPrimitiveTexture(m, 0, 1) >= 0);
    }

    void textureOnAPartsItemSetsUndoKindEight() {
        const QString image = MakeBitmap("stone.bmp", Qt::gray);
        const int32_t p = PartsWithBox(0, {0, 0, 0}, {1, 1, 1});
        SelectParts(p);
        ScriptedModalForms forms({[&](QDialog& d) {
            // Choosing a single face makes sense only for a selected shape, so this is off when a
            // whole item is selected.
            QVERIFY(!Find<QCheckBox>(d, "PrimitiveCheck")->isEnabled());
            Type(d, "filenameText", image);
            Pick(d, "MethodCombo", 3);
            // Method 3 has no projection direction to choose, so picking it has to switch the
            // combo off.
            QVERIFY(!Find<QComboBox>(d, "DirectionCombo")->isEnabled());
            Type(d, "HDivText", QStringLiteral("3"));
            Type(d, "VDivText", QStringLiteral("2"));
            Click(d, "OKCmd");
        }});
        QVERIFY(Run("SetTextureMenu"));
        const int32_t t = Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(p), 0);
        QVERIFY(t >= 0);
        int32_t method = -1, axis = -1, switches = -1, flip = -1;
        float h = 0, v = 0, rotation = -1;
        Vxi_GetTextureInfo(t, &method, &axis, &h, &v, &switches, &flip, &rotation);
        QCOMPARE(method, 3);
        // Here the two numbers are repeat counts from the division fields; with method 4 the same
        // two values hold a width and a height.
        QCOMPARE(h, 3.0f);
        QCOMPARE(v, 2.0f);
        // A texture set on an item leaves undo kind 8 and edit state 2, while the same command on
        // a single shape leaves 9 and 4.
        QCOMPARE(g_cmd.g_undoKind, int16_t(8));
        QCOMPARE(g_cmd.g_editState, int16_t(2));
        // Undo puts back the copy taken when the dialog opened.
        QVERIFY(Run("UndoMenu"));
        QCOMPARE(Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(p), 0), -1);
    }

    // ---- missing texture query ------------------------------------------------------------

    void missingTextureReplacedOrDiscarded() {
        const QString lost = MakeBitmap("lost.bmp", Qt::red);
        const QString found = MakeBitmap("found.bmp", Qt::blue);
        const vxb::EngineText lostName(lost);
        const int32_t kept = Vxi_CreateTexture(lostName.c_str());
        const int32_t dropped = Vxi_CreateTexture(lostName.c_str());
        // Both textures name the same file but need separate numbers, otherwise replacing one and
        // dropping the other could not be told apart.
        QVERIFY(kept >= 0 && dropped >= 0 && kept != dropped);
        QVERIFY(g_filHooks.queryUnloadedTexture);

        AnswerImage(found);
        ScriptedModalForms forms({[](QDialog& d) {
            QVERIFY(d.windowTitle() == QStringLiteral("テクスチャ"));
            Click(d, "ReferenceCmd");
        }});
        g_filHooks.queryUnloadedTexture(kept, lost);
        QCOMPARE(TextureFile(kept), found);
        QCOMPARE(g_mai.g_docModified, int16_t(1));

        // A cancelled browser keeps the question open; 破棄 drops the texture.
        FileDialogs().imgFileSelect = nullptr;
        // Reset so that the 1 checked at the end can only come from dropping the texture, not from
        // the replacement before.
        g_mai.g_docModified = 0;
        forms.push([](QDialog& d) {
            Click(d, "ReferenceCmd");
            QVERIFY(d.isVisible());
            Click(d, "DiscardCmd");
        });
        g_filHooks.queryUnloadedTexture(dropped, lost);
        QCOMPARE(TextureFile(dropped), QStringLiteral("<none>"));
        QCOMPARE(TextureFile(kept), found);
        QCOMPARE(g_mai.g_docModified, int16_t(1));
    }
};

// Supplies main() with a QApplication, which widgets need. The class is declared in a source file,
// so its generated meta-object code has to be included below it; without that the program would
// not link.
QTEST_MAIN(PartsDialogsTest)
#include "test_parts_dialogs.moc"

#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/crt_create.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "hierarchy/atr_set_form.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "hierarchy/tre_tree.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "materials/lgt_light_table.h"
#include "materials/lit_main_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "shapes/mdl_dialogs.h"
#include "shapes/mdl_shape_form.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/schedule_form.h"
#include "walk/sensor_define_form.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_numeric_form.h"
#include "walk/viw_views.h"
#include "walk/walk_palette_panel.h"

namespace {

using Plt::ScriptedModalForms;

QString U(const char* s) { return QString::fromUtf8(s); }

template <typename T = QLineEdit>
T* Find(QWidget* form, const char* name) {
    T* w = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!w) qWarning("control %s not found", name);
    return w;
}

void Click(QWidget* form, const char* name) {
    if (auto* b = Find<QAbstractButton>(form, name)) b->click();
}

// Types into a box and presses Enter, as a user finishes an entry.
void Type(QWidget* form, const char* name, const QString& text) {
    QLineEdit* box = Find(form, name);
    if (!box) return;
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

QString PartsName(int32_t parts) {
    QString name;
    vxb::GetPartsName(parts, &name);
    return name;
}

int32_t TopParts(const char* name) {
    for (int32_t i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
        const int32_t p = Vxi_GetChildPartsIndex(0, i);
        if (PartsName(p) == U(name)) return p;
    }
    return -1;
}

// Answers every box as a user who stays in the program: Cancel where it is
// offered, else No; records the questions.
class StayingAnswers : public Plt::MessageBoxService {
public:
    StayingAnswers() : previous_(&Plt::Messages()) { Plt::SetMessages(this); }
    ~StayingAnswers() override { Plt::SetMessages(previous_); }
    StayingAnswers(const StayingAnswers&) = delete;
    StayingAnswers& operator=(const StayingAnswers&) = delete;
    Plt::MsgAnswer show(QWidget*, const Plt::MessageRequest& r) override {
        asked << r.text;
        return r.buttons == Plt::MsgButtons::YesNoCancel ? Plt::MsgAnswer::Cancel : Plt::MsgAnswer::No;
    }
    QStringList asked;

private:
    Plt::MessageBoxService* previous_;
};

// What the user does in the dialog before closing it.
enum class Step { Change, ChangeThenCancel, NothingThenOk };

}  // namespace

// Every dialog that changes the scene marks it changed when its change is
// applied, as an edit in the drawing areas does: the caption carries
// "（変更）" and quitting asks whether to save. A change cancelled, or a
// dialog closed with OK without a change, leaves the scene unchanged. All
// on the sample house, the dialogs opened from the main window's menus
// and the hierarchy window as a user opens them.
class SceneChangesTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<MainWindow> w_;

public:
    // One dialog: what it works on, then opening it, the change and the
    // closing by the step.
    struct Case {
        const char* name;
        std::function<void(SceneChangesTest&, Step)> run;
        // OK on the dialog as it opens makes the object it edits (an action
        // for a part that has none).
        bool okAloneMakes = false;
        // The change takes effect as it is made, and Cancel leaves it (the
        // handle lock).
        bool keptOnCancel = false;
    };
    static const std::vector<Case>& Cases();

    // A control of the walk panel or the walk menu used while walking
    // through the house, and whether the scene file keeps what it changes.
    struct WalkControl {
        const char* name;
        std::function<void(SceneChangesTest&, QWidget& panel)> use;
        bool kept;
    };
    static const std::vector<WalkControl>& WalkControls();

    QAction* Menu(const char* name) { return w_->findChild<QAction*>(QString::fromLatin1(name)); }
    void Choose(const char* name) {
        QAction* a = Menu(name);
        QVERIFY2(a && a->isVisible() && a->isEnabled(), name);
        a->trigger();
    }
    Lev_WindowForm* OpenTree() {
        if (!Lev_WindowForm::instance()) Menu("PartsLevelViewMenu")->trigger();
        return Lev_WindowForm::instance();
    }
    // Runs an entry of the node menu of a parts item in the hierarchy window.
    void TreeEntry(int32_t parts, const char* entry) {
        QVERIFY(OpenTree());
        QTreeWidgetItem* node = Tre_FindPartsNode(0, parts);
        QVERIFY(node);
        OpenTree()->selectNode(node);
        Tre_UpdateNodeMenus(0);
        QAction* a = Lev_WindowForm::instance()->action(QString::fromLatin1(entry));
        QVERIFY2(a && a->isVisible() && a->isEnabled(), entry);
        a->trigger();
    }
    // Selects a parts item of the house as the hierarchy window does.
    void SelectParts(const char* name) {
        const int32_t parts = TopParts(name);
        QVERIFY2(parts > 0, name);
        TreeEntry(parts, "PartsSelect");
        if (QTest::currentTestFailed()) return;
        Lev_WindowForm::instance()->close();
        QCOMPARE(g_sel.g_currentParts, parts);
    }
    // A shape of the kind in the shown level, picked: at (1000, 2000, 0),
    // 4000 x 2000 x 3000 in whole millimetres.
    void PickNewShape(int kind) {
        const int32_t model = Crt_LevelModel();
        const int32_t shape = Vxi_CreateShape(model, kind);
        QVERIFY(shape >= 0);
        const float loc[3] = {1000, 2000, 0}, rot[3] = {0, 0, 0}, size[3] = {4000, 2000, 3000};
        Vxi_SetShapeOffset(model, shape, loc, rot, size);
        g_sel.g_currentModel = model;
        g_sel.g_currentShape = shape;
        g_sel.g_currentShapeType = kind;
        Vxi_SelectShape(model, shape);
        Sel_ApplyShapeHandles(model, shape);
        Cmd_SetEditState(4);
    }
    // Closes a dialog by the step: OK, or Cancel after the change.
    static void Close(QWidget* form, Step step, const char* ok = "OKCmd", const char* cancel = "CancelCmd") {
        Click(form, step == Step::ChangeThenCancel ? cancel : ok);
    }

    bool Marked() const { return w_->windowTitle().contains(U("（変更）")); }
    // The question quitting asks, answered so that the program stays.
    QString QuitQuestion() {
        StayingAnswers answers;
        Choose("QuitMenu");
        if (!w_->isVisible() || answers.asked.size() != 1) return QStringLiteral("(program ended)");
        return answers.asked.front();
    }

private slots:
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Mai_OpenFileByPath(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"), 0);
        QVERIFY(TopParts("テーブル") > 0);
        QVERIFY(!Marked());
    }
    void cleanup() {
        if (Lev_WindowForm* tree = Lev_WindowForm::instance()) tree->close();
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        boxes_.reset();
        FileDialogs() = {};
    }

    void dialogChangesAskForASave_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("step");
        const std::pair<const char*, Step> steps[] = {
            {"OK", Step::Change}, {"Cancel", Step::ChangeThenCancel}, {"OK unchanged", Step::NothingThenOk}};
        for (std::size_t i = 0; i < Cases().size(); ++i)
            for (const auto& [tag, step] : steps)
                QTest::addRow("%s, %s", Cases()[i].name, tag) << int(i) << int(step);
    }
    void dialogChangesAskForASave() {
        QFETCH(int, dialog);
        QFETCH(int, step);
        const Step s = Step(step);
        const Case& c = Cases()[std::size_t(dialog)];
        c.run(*this, s);
        if (QTest::currentTestFailed()) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool changed = s == Step::Change || (s == Step::NothingThenOk && c.okAloneMakes) ||
                             (s == Step::ChangeThenCancel && c.keptOnCancel);
        QCOMPARE(Marked(), changed);
        QCOMPARE(QuitQuestion(), changed ? U("終了する前に変更を保存しますか？") : U("終了します。よろしいですか？"));
    }

    // The walk panel works on the scene while walk-through runs: a value the
    // scene file keeps (the eye height, the walk method, the collision
    // switch) marks the scene changed as soon as it changes; moving the eye,
    // the speed and the step height, which the file does not keep, leave it
    // unchanged, as walking with the mouse does.
    void walkPanelMarksWhatTheFileKeeps_data() {
        QTest::addColumn<int>("control");
        for (std::size_t i = 0; i < WalkControls().size(); ++i)
            QTest::addRow("%s", WalkControls()[i].name) << int(i);
    }
    void walkPanelMarksWhatTheFileKeeps() {
        QFETCH(int, control);
        const WalkControl& c = WalkControls()[std::size_t(control)];
        Choose("StartWalkThrough");
        if (QTest::currentTestFailed()) return;
        QCOMPARE(g_cmd.g_editState, int16_t(15));
        WalkPalettePanel* panel = WalkPalettePanel::instance();
        QVERIFY(panel && panel->isVisible());
        c.use(*this, *panel);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(Marked(), c.kept);
        Choose("StopWalkThrough");
        QCOMPARE(g_cmd.g_editState, int16_t(0));
        QCOMPARE(Marked(), c.kept);
        QCOMPARE(QuitQuestion(), c.kept ? U("終了する前に変更を保存しますか？") : U("終了します。よろしいですか？"));
    }
};

const std::vector<SceneChangesTest::Case>& SceneChangesTest::Cases() {
    using T = SceneChangesTest;
    // The shape dialogs, opened with 形状編集／配置 on a picked shape.
    // The change is a new width, or `box` set to `text`, or with no text a
    // click of the check box `box`.
    const auto shape = [](int kind, const char* box = "SizeText_0", const char* text = "2345") {
        return [=](T& t, Step step) {
            t.PickNewShape(kind);
            if (QTest::currentTestFailed()) return;
            t.Choose("AllocateMenu");
            Mdl_ShapeForm* form = Mdl_OpenShapeForm();
            QVERIFY(form);
            if (step != Step::NothingThenOk && text) Type(form, box, QString::fromLatin1(text));
            if (step != Step::NothingThenOk && !text) Click(form, box);
            Close(form, step);
        };
    };
    static const std::vector<Case> cases = {
        {"polygon", shape(0)},
        {"sphere", shape(1)},
        {"box", shape(2)},
        {"cylinder", shape(3)},
        {"cylinder divisions", shape(3, "DivText", "24")},
        {"prism", shape(4)},
        {"ring", shape(5)},
        {"revolution", shape(6)},
        {"extrusion", shape(7)},
        {"sweep", shape(8)},
        {"wall", shape(9)},
        {"roof", shape(10)},
        {"box handle lock", shape(2, "LockCheck", nullptr), false, true},
        {"parts placement",
         [](T& t, Step step) {
             t.SelectParts("テーブル");
             if (QTest::currentTestFailed()) return;
             t.Choose("AllocateMenu");
             Prt_AllocateForm* form = Prt_AllocateForm::instance();
             QVERIFY(form);
             if (step != Step::NothingThenOk) Type(form, "LocateText_0", QStringLiteral("1234"));
             Close(form, step);
         }},
        {"light",
         [](T& t, Step step) {
             t.Choose("LightMenu");
             Lit_MainForm* form = g_lgt.editor;
             QVERIFY(form);
             if (step != Step::NothingThenOk) Type(form, "RGBValue_0", QStringLiteral("17"));
             Close(form, step);
         }},
        {"light name",
         [](T& t, Step step) {
             t.Choose("LightMenu");
             Lit_MainForm* form = g_lgt.editor;
             QVERIFY(form);
             auto* name = Find<QComboBox>(form, "LightName");
             QVERIFY(name && name->lineEdit());
             if (step != Step::NothingThenOk) {
                 // Typed over the name, as a user renames the light.
                 name->lineEdit()->selectAll();
                 QTest::keyClicks(name->lineEdit(), QStringLiteral("Porch lamp"));
                 QTest::keyClick(name->lineEdit(), Qt::Key_Return);
                 QCOMPARE(name->currentText(), QStringLiteral("Porch lamp"));
             }
             Close(form, step);
         }},
        {"colour",
         [](T& t, Step step) {
             t.PickNewShape(2);
             ScriptedModalForms forms({[step](QDialog& d) {
                 if (step != Step::NothingThenOk) Find<QSlider>(&d, "ValueSlider_0")->setValue(17);
                 Close(&d, step);
             }});
             t.Choose("SetColorMenu");
             QCOMPARE(forms.shown(), 1);
         }},
        {"texture",
         [](T& t, Step step) {
             t.PickNewShape(2);
             ScriptedModalForms forms({[step](QDialog& d) {
                 if (step != Step::NothingThenOk)
                     Find(&d, "filenameText")->setText(U(VX_RESOURCE_DIR "/palette/texture/02wall/れんが.bmp"));
                 Close(&d, step);
             }});
             t.Choose("SetTextureMenu");
             QCOMPARE(forms.shown(), 1);
         }},
        {"attributes",
         [](T& t, Step step) {
             // The table has a record already, as a saved scene keeps it.
             const int32_t model = Vxi_GetPartsModelIndex(TopParts("テーブル"));
             const int32_t attribute = Vxi_CreateAttribute();
             Vxi_AddAttribute(model, attribute);
             const vxb::EngineText record(Atr_SetForm::BuildRecord({U("机"), U("T-1"), U("12000"), U("")}));
             Vxi_SetAttribute(attribute, record.c_str(), 1);
             ScriptedModalForms forms({[step](QDialog& d) {
                 if (step != Step::NothingThenOk) Find(&d, "AtrNameText")->setText(U("食卓"));
                 Close(&d, step);
             }});
             t.TreeEntry(TopParts("テーブル"), "SetAttributeMenu");
             QCOMPARE(forms.shown(), 1);
         }},
        {"part action",
         [](T& t, Step step) {
             t.SelectParts("椅子２");
             if (QTest::currentTestFailed()) return;
             t.Choose("ModelAction");
             ScheduleForm* form = ScheduleForm::instance();
             QVERIFY(form);
             if (step != Step::NothingThenOk) {
                 form->trackPress(ScheduleForm::ActionTrack, 8);
                 form->menuAction(QStringLiteral("AddMenu"))->trigger();
             }
             Close(form, step);
         },
         true},
        {"walk path frame rate",
         [](T& t, Step step) {
             // The house's first walk path with its first two keys 0.1 s
             // apart: at four frames a second they share a cell.
             vxb::EngineString name;
             const int32_t lead = Vxi_GetViewNameTop(2, name.out());
             QVERIFY(lead >= 0);
             float eye[3], dir[3], fov = 0, roll = 0, distance = 0;
             double time = 0;
             QCOMPARE(Vxi_GetViewWithTime(lead, 0, eye, dir, &fov, &roll, &distance, &time), 0);
             Vxi_SetViewWithTime(lead, 0, eye, dir, fov, roll, distance, 0.1);
             const int32_t keys = Vxi_GetLeadPointNum(lead);
             t.Choose("Path");
             ScheduleForm* form = ScheduleForm::instance();
             QVERIFY(form);
             QCOMPARE(form->lead(), lead);
             if (step != Step::NothingThenOk) {
                 // "キーが重なって表示されています。重なったキーを削除しますか？": yes.
                 t.boxes_->push(Plt::MsgAnswer::Yes);
                 form->menuAction(QStringLiteral("FPSMenu"), 0)->trigger();
                 QCOMPARE(Vxi_GetLeadPointNum(lead), keys - 1);
             }
             Close(form, step);
             QCOMPARE(Vxi_GetLeadPointNum(lead), step == Step::Change ? keys - 1 : keys);
         }},
        {"new level",
         [](T& t, Step step) {
             ScriptedModalForms forms({[step](QDialog& d) {
                 if (step != Step::NothingThenOk) Find(&d, "NewNameText")->setText(U("二階"));
                 Close(&d, step);
             }});
             t.Choose("CreateChildPartsMenu");
             QCOMPARE(forms.shown(), 1);
         },
         true},
        {"sensors",
         [](T& t, Step step) {
             t.Choose("SensorSet");
             SensorDefineForm* form = SensorDefineForm::instance();
             QVERIFY(form);
             if (step != Step::NothingThenOk) Click(form, "AddCommand");
             Close(form, step, "OKCommand", "CancelCommand");
         }},
        {"action route",
         [](T& t, Step step) {
             t.SelectParts("椅子");
             if (QTest::currentTestFailed()) return;
             const int32_t table = TopParts("テーブル");
             ScriptedModalForms forms;
             forms.push([step](QDialog& d) {
                 if (step != Step::NothingThenOk) Click(&d, "AddCommand");
                 Close(&d, step, "OKCommand", "CancelCommand");
             });
             if (step != Step::NothingThenOk)
                 forms.push([table](QDialog& d) {
                     QListWidget* list = Find<QListWidget>(&d, "PartsList");
                     for (int i = 0; i < list->count(); ++i)
                         if (list->item(i)->text().startsWith(QStringLiteral("%1 |").arg(table, 4)))
                             list->setCurrentRow(i);
                     Click(&d, "Command_1");
                 });
             t.Choose("RouteSet");
         }},
        {"numeric view",
         [](T& t, Step step) {
             t.Choose("ViewNumericSet");
             Viw_NumericForm* form = g_viw.numericForm;
             QVERIFY(form);
             if (step != Step::NothingThenOk) Type(form, "ViewDataText_0", QStringLiteral("-4321"));
             Close(form, step);
         }},
        {"easy view",
         [](T& t, Step step) {
             t.Choose("ViewEasySetMenu");
             Viw_EasyForm* form = g_viw.easyForm;
             QVERIFY(form);
             if (step != Step::NothingThenOk) Type(form, "ViewDataText_4", QStringLiteral("55"));
             Close(form, step);
         }},
        {"environment",
         [](T& t, Step step) {
             ScriptedModalForms forms({[step](QDialog& d) {
                 if (step != Step::NothingThenOk) Type(&d, "IntervalText", QStringLiteral("333"));
                 Close(&d, step);
             }});
             t.Choose("EnvMenu");
             QCOMPARE(forms.shown(), 1);
         }},
        {"anchor",
         [](T& t, Step step) {
             t.SelectParts("椅子");
             if (QTest::currentTestFailed()) return;
             const vxb::EngineText description(U("椅子")), url(QStringLiteral("http://example.org/"));
             Vxi_SetPartsAnchor(g_sel.g_currentParts, description.c_str(), url.c_str());
             ScriptedModalForms forms({[step](QDialog& d) {
                 if (step != Step::NothingThenOk)
                     Find(&d, "UrlText")->setText(QStringLiteral("http://example.org/chair"));
                 Close(&d, step);
             }});
             t.Choose("Anchor");
             QCOMPARE(forms.shown(), 1);
         }},
    };
    return cases;
}

const std::vector<SceneChangesTest::WalkControl>& SceneChangesTest::WalkControls() {
    using T = SceneChangesTest;
    // Holds a picture button of the panel down for a few repeats.
    const auto hold = [](const char* name, QPoint at = {}) {
        return [=](T&, QWidget& panel) {
            QWidget* button = Find<QWidget>(&panel, name);
            QVERIFY(button);
            const QPoint point = at.isNull() ? button->rect().center() : at;
            QTest::mousePress(button, Qt::LeftButton, {}, point);
            QTest::qWait(200);
            QTest::mouseRelease(button, Qt::LeftButton, {}, point);
        };
    };
    const auto menu = [](const char* name) { return [=](T& t, QWidget&) { t.Choose(name); }; };
    const auto type = [](const char* box, const char* text) {
        return [=](T&, QWidget& panel) { Type(&panel, box, QString::fromLatin1(text)); };
    };
    static const std::vector<WalkControl> controls = {
        {"nothing", [](T&, QWidget&) {}, false},
        {"eye height typed", type("TallText", "1700"), true},
        {"eye height typed as it was",
         [](T&, QWidget& panel) {
             QLineEdit* box = Find(&panel, "TallText");
             QVERIFY(box && !box->text().isEmpty());
             Type(&panel, "TallText", box->text());
         },
         false},
        {"step height typed", type("ThreshText", "300"), false},
        {"walk method list",
         [](T&, QWidget& panel) {
             auto* list = Find<QComboBox>(&panel, "MethodCombo");
             QVERIFY(list);
             const int before = list->currentIndex();
             QTest::keyClick(list, before < 2 ? Qt::Key_Down : Qt::Key_Up);
             QVERIFY(list->currentIndex() != before);
         },
         true},
        {"walk method menu",
         [](T& t, QWidget&) {
             int32_t collision = 0, method = 0;
             Vxi_GetWalkThroughMode(&collision, &method);
             t.Choose(method == 0 ? "MethodCheck_0" : "MethodCheck_1");
         },
         true},
        {"collision box",
         [](T&, QWidget& panel) {
             auto* box = Find<QCheckBox>(&panel, "PollingChk");
             QVERIFY(box);
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
         },
         true},
        {"collision menu", menu("PollingCheck"), true},
        {"speed menu", menu("SpeedSelectMenu_3"), false},
        {"speed button", hold("WalkPaletteBtn_6"), false},
        {"field of view menu", menu("FovySelectMenu_6"), false},
        {"field of view button", hold("WalkPaletteBtn_4"), false},
        {"look up button", hold("WalkPaletteBtn_2"), false},
        {"eye height button", hold("WalkPaletteBtn_0"), false},
        {"pad forward", hold("WalkJoyBtn_0", QPoint(47, 10)), false},
    };
    return controls;
}

QTEST_MAIN(SceneChangesTest)
#include "test_scene_changes.moc"

#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/utl_fatal.h"
#include "core/utl_input.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "hierarchy/atr_set_form.h"
#include "hierarchy/lev_window_form.h"
#include "hierarchy/tre_tree.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "materials/col_main_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "walk/schedule_form.h"
#include "walk/sensor_define_form.h"
#include "walk/viw_views.h"
#include "walk/viw_numeric_form.h"

namespace {

using Plt::ScriptedModalForms;

QString U(const char* s) { return QString::fromUtf8(s); }

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("control %s not found", name);
    return w;
}

void Click(QWidget& form, const char* name) { Find<QAbstractButton>(form, name)->click(); }

QString PartsName(int32_t parts) {
    QString name;
    vxb::GetPartsName(parts, &name);
    return name;
}

// The top-level parts item of that name (the sample house's furniture).
int32_t TopParts(const char* name) {
    for (int32_t i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
        const int32_t p = Vxi_GetChildPartsIndex(0, i);
        if (PartsName(p) == QString::fromUtf8(name)) return p;
    }
    return -1;
}

// Rows of view list `row` (1 viewpoints, 2 walk paths) by name.
int32_t ViewRow(int32_t list, const QString& name) {
    vxb::EngineString text;
    for (int32_t i = Vxi_GetViewNameTop(list, text.out()); i >= 0; i = Vxi_GetViewNameNext(list, text.out()))
        if (text.text() == name) return i;
    return -1;
}

// Picks `parts` in the parts list picker.
ScriptedModalForms::Step Pick(int32_t parts) {
    return [parts](QDialog& d) {
        QListWidget* list = Find<QListWidget>(d, "PartsList");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("%1 |").arg(parts, 4))) list->setCurrentRow(i);
        Click(d, "Command_1");
    };
}

}  // namespace

// The dialogs of views, walk paths, part actions, sensors, routes, linked
// files and VRML nodes opened from the main window's menus, the hierarchy
// window's node menus and the walk panel, on the sample house.
class InteractionMenusTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    QTemporaryDir dir_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<MainWindow> w_;

    QAction* Menu(const char* name) { return w_->findChild<QAction*>(QString::fromLatin1(name)); }
    void Choose(const char* name) {
        QAction* a = Menu(name);
        QVERIFY2(a, name);
        QVERIFY2(a->isVisible() && a->isEnabled(), name);
        a->trigger();
    }
    Lev_WindowForm* OpenTree() {
        if (!Lev_WindowForm::instance()) Menu("PartsLevelViewMenu")->trigger();
        return Lev_WindowForm::instance();
    }
    void SelectNode(QTreeWidgetItem* node) {
        QVERIFY(node);
        OpenTree()->selectNode(node);
        Tre_UpdateNodeMenus(0);
    }
    void TreeEntry(const char* entry) {
        QAction* a = Lev_WindowForm::instance()->action(QString::fromLatin1(entry));
        QVERIFY2(a->isVisible() && a->isEnabled(), entry);
        a->trigger();
    }
    // Selects a parts item in the main window through the hierarchy window.
    void SelectParts(int32_t parts) {
        QVERIFY(OpenTree());
        SelectNode(Tre_FindPartsNode(0, parts));
        TreeEntry("PartsSelect");
        Lev_WindowForm::instance()->close();
        QCOMPARE(g_sel.g_currentParts, parts);
        QCOMPARE(int(g_cmd.g_editState), 2);
    }
    QString House() { return QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"); }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        Mai_OpenFileByPath(House(), 0);
        QVERIFY(TopParts("椅子２") > 0);
    }
    void cleanup() {
        if (Lev_WindowForm* tree = Lev_WindowForm::instance()) tree->close();
        w_.reset();
        boxes_.reset();
        FileDialogs() = {};
    }

    // Each dialog opened from its menu makes its object; the scene saved and
    // opened again still holds them all.
    void menusMakeObjectsThatASavedSceneKeeps() {
        const int32_t table = TopParts("テーブル"), chair = TopParts("椅子"), chair2 = TopParts("椅子２");
        const int32_t door = ViewRow(2, U("玄関から"));
        QVERIFY(table > 0 && chair > 0 && door >= 2);
        const int32_t doorKeys = Vxi_GetLeadPointNum(door);
        // Without a selection the dialogs of a parts item cannot be chosen.
        for (const char* name : {"ModelAction", "RouteSet", "SetObject", "Anchor", "Inline"})
            QVERIFY2(!Menu(name)->isEnabled(), name);

        // 視点 > the numeric view dialog registers a viewpoint.
        {
            ScriptedModalForms forms({[](QDialog& d) {
                Find<QLineEdit>(d, "NameText")->setText(U("数値の視点"));
                Click(d, "NewCmd");
            }});
            Choose("ViewNumericSet");
            Viw_NumericForm* numeric = g_viw.numericForm;
            QVERIFY(numeric && numeric->isVisible());
            QVERIFY(!Menu("ViewNumericSet")->isEnabled());  // one view dialog at a time
            Click(*numeric, "RegisterCmd");
            Click(*numeric, "OKCmd");
        }
        QVERIFY(ViewRow(1, U("数値の視点")) >= 0);

        // ｳｫｰｸｽﾙｰ > the walk-path page of the first path: a key added at 0.5 s.
        Choose("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->lead(), door);
        form->trackPress(ScheduleForm::KeyTrack, 2);
        form->menuAction(QStringLiteral("AddMenu"))->trigger();
        Click(*form, "OKCmd");
        QCOMPARE(Vxi_GetLeadPointNum(door), doorKeys + 1);

        // ... and a new path of three keys under its own name.
        Choose("NewPath");
        form = ScheduleForm::instance();
        QVERIFY(form);
        form->walkNameCombo()->setEditText(U("新しい導線"));
        form->trackPress(ScheduleForm::KeyTrack, 4);
        form->menuAction(QStringLiteral("AddMenu"))->trigger();
        Click(*form, "OKCmd");
        QCOMPARE(Vxi_GetLeadPointNum(ViewRow(2, U("新しい導線"))), 3);

        // ... and the action page of a parts item that has no action yet.
        SelectParts(chair2);
        if (QTest::currentTestFailed()) return;
        const int32_t chairModel = Vxi_GetPartsModelIndex(chair2);
        QCOMPARE(Vxi_CheckAction(chairModel), 1);
        Choose("ModelAction");
        form = ScheduleForm::instance();
        QVERIFY(form && form->page() == 1 && form->part() == chair2);
        form->trackPress(ScheduleForm::ActionTrack, 8);
        form->menuAction(QStringLiteral("AddMenu"))->trigger();
        form->locateText(2)->setText(QStringLiteral("300"));
        form->commitKeyFields();
        Click(*form, "OKCmd");
        QCOMPARE(Vxi_GetActionNum(chairModel), 2);

        // 編集 > sensors of the shown level (the top).
        Choose("SensorSet");
        SensorDefineForm* sensors = SensorDefineForm::instance();
        QVERIFY(sensors && sensors->isVisible());
        Click(*sensors, "AddCommand");
        Click(*sensors, "OKCommand");
        QCOMPARE(Vxi_GetSensorNum(0), 1);

        // 編集 > the route, the anchor of one chair; the linked file and the
        // inline of the table.
        SelectParts(chair);
        if (QTest::currentTestFailed()) return;
        {
            ScriptedModalForms forms;
            forms.push([](QDialog& d) {
                Click(d, "AddCommand");
                Click(d, "OKCommand");
            });
            forms.push(Pick(table));
            forms.push([](QDialog& d) {
                Find<QLineEdit>(d, "UrlText")->setText(QStringLiteral("http://example.org/chair"));
                Find<QLineEdit>(d, "DescriptionText")->setText(U("椅子"));
                Click(d, "OKCmd");
            });
            Choose("RouteSet");
            Choose("Anchor");
            QCOMPARE(forms.shown(), 3);
        }
        QCOMPARE(Vxi_GetActionRouteNum(chair), 1);
        QCOMPARE(Vxi_GetActionRoute(chair, 0), table);

        SelectParts(table);
        if (QTest::currentTestFailed()) return;
        const QString linked = dir_.filePath(QStringLiteral("plan.txt"));
        {
            QFile f(linked);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        {
            ScriptedModalForms forms;
            forms.push([](QDialog& d) {
                Click(d, "ADDCmd");
                QCOMPARE(Find<QListWidget>(d, "FileList")->count(), 1);
                Click(d, "OKCmd");
            });
            forms.push([this](QDialog& d) {
                QVERIFY(Find<FdlFolderList>(d, "DirView")->setPath(dir_.path()));
                Find<QLineEdit>(d, "Filename")->setText(QStringLiteral("plan.txt"));
                Click(d, "OKCmd");
            });
            forms.push([](QDialog& d) {
                Find<QLineEdit>(d, "UrlText")->setText(QStringLiteral("table.wrl"));
                Click(d, "OKCmd");
            });
            Choose("SetObject");
            Choose("Inline");
            QCOMPARE(forms.shown(), 3);
        }

        // Saved, then opened again.
        const QString saved = dir_.filePath(QStringLiteral("house2.vxs"));
        FileDialogs().qvFileInput = [saved](QvFileRequest& r) {
            r.file = saved;
            return int16_t(1);
        };
        Choose("WriteMenu_1");
        QVERIFY(QFile::exists(saved));
        Mai_OpenFileByPath(saved, 0);
        QCOMPARE(g_mai.g_docPath, saved);

        const int32_t table2 = TopParts("テーブル"), chairAgain = TopParts("椅子"), chair2Again = TopParts("椅子２");
        QVERIFY(ViewRow(1, U("数値の視点")) >= 0);
        QCOMPARE(Vxi_GetLeadPointNum(ViewRow(2, U("玄関から"))), doorKeys + 1);
        QCOMPARE(Vxi_GetLeadPointNum(ViewRow(2, U("新しい導線"))), 3);
        const int32_t model = Vxi_GetPartsModelIndex(chair2Again);
        QCOMPARE(Vxi_GetActionNum(model), 2);
        float t = 0, position[3], rotation[3], size[3];
        Vxi_GetActionOffset(model, 1, &t, position, rotation, size);
        QCOMPARE(t, 2.0f);
        QCOMPARE(position[2], 300.0f);
        QCOMPARE(Vxi_GetSensorNum(0), 1);
        QCOMPARE(Vxi_GetActionRouteNum(chairAgain), 1);
        QCOMPARE(Vxi_GetActionRoute(chairAgain, 0), table2);
        vxb::EngineString description, url, object;
        QCOMPARE(Vxi_GetPartsAnchor(chairAgain, description.out(), url.out()), 0);
        QCOMPARE(url.text(), QStringLiteral("http://example.org/chair"));
        int32_t exported = 0;
        QCOMPARE(Vxi_GetPartsInline(table2, url.out(), &exported), 0);
        QCOMPARE(url.text(), QStringLiteral("table.wrl"));
        const int32_t attribute = Vxi_GetAttributeIndex(Vxi_GetPartsModelIndex(table2));
        QCOMPARE(Vxi_GetObjectNum(attribute), 1);
        QCOMPARE(Vxi_GetObject(attribute, 0, object.out()), 0);
        QCOMPARE(object.text(), linked);
    }

    // The node menus of a parts node and a shape node show the dialogs of
    // their object and open them for that object.
    void treeNodeMenusOpenTheDialogsOfTheirObject() {
        const int32_t table = TopParts("テーブル");
        Lev_WindowForm* tree = OpenTree();
        QVERIFY(tree);
        // The root lists its sensors only.
        SelectNode(Tre_FindPartsNode(0, 0));
        QVERIFY(tree->action(QStringLiteral("SenserMenu"))->isEnabled());
        QVERIFY(!tree->action(QStringLiteral("RuteMenu"))->isEnabled());

        SelectNode(Tre_FindPartsNode(0, table));
        QStringList opened;
        {
            ScriptedModalForms forms;
            for (int i = 0; i < 2; ++i)
                forms.push([&opened](QDialog& d) {
                    opened << d.objectName();
                    d.reject();
                });
            forms.push([&opened](QDialog& d) {
                opened << d.objectName();
                Find<QLineEdit>(d, "UrlText")->setText(QStringLiteral("http://example.org/table"));
                Click(d, "OKCmd");
            });
            forms.push([&opened](QDialog& d) {
                opened << d.objectName();
                Find<QLineEdit>(d, "UrlText")->setText(QStringLiteral("t.wrl"));
                Click(d, "OKCmd");
            });
            for (const char* entry : {"RuteMenu", "SetObjectMenu", "VrmlAnchorMenu", "VRMLInlineMenu"})
                TreeEntry(entry);
        }
        QCOMPARE(opened, (QStringList{"RouteForm", "Run_ObjectRelSetForm", "Vrm_AnchorForm", "Vrm_InlineForm"}));
        vxb::EngineString description, url;
        QCOMPARE(Vxi_GetPartsAnchor(table, description.out(), url.out()), 0);
        QCOMPARE(url.text(), QStringLiteral("http://example.org/table"));
        int32_t exported = 0;
        QCOMPARE(Vxi_GetPartsInline(table, url.out(), &exported), 0);
        QCOMPARE(url.text(), QStringLiteral("t.wrl"));
        // The selection of the main window is put back.
        QCOMPARE(g_sel.g_currentParts, -1);

        // The table's sensors: its level is shown while the dialog is open.
        TreeEntry("SenserMenu");
        SensorDefineForm* sensors = SensorDefineForm::instance();
        QVERIFY(sensors);
        QCOMPARE(g_sel.g_levelParts, table);
        Click(*sensors, "AddCommand");
        Click(*sensors, "OKCommand");
        QCOMPARE(Vxi_GetSensorNum(table), 1);
        QTRY_VERIFY(!SensorDefineForm::instance());

        // Its action page.
        SelectNode(Tre_FindPartsNode(0, table));
        TreeEntry("ModelActionMenu");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form && form->page() == 1 && form->part() == table);
        form->cancel();

        // A shape of the table has its own anchor.
        SelectNode(Tre_FindPartsNode(1, Vxi_GetPartsModelIndex(table)));
        const int32_t model = Vxi_GetPartsModelIndex(table);
        SelectNode(Tre_FindShapeNode(model, 0));
        QVERIFY(!tree->action(QStringLiteral("SenserMenu"))->isVisible());
        {
            ScriptedModalForms forms({[](QDialog& d) {
                Find<QLineEdit>(d, "UrlText")->setText(QStringLiteral("http://example.org/top"));
                Click(d, "OKCmd");
            }});
            TreeEntry("VrmlAnchorMenu");
        }
        QCOMPARE(Vxi_GetShapeAnchor(model, 0, description.out(), url.out()), 0);
        QCOMPARE(url.text(), QStringLiteral("http://example.org/top"));
    }

    // The walk panel's edit button ends walk-through and opens the timeline
    // editor on the path the panel has chosen.
    void walkPanelEditsTheChosenPath() {
        const int32_t door = ViewRow(2, U("玄関から"));
        Choose("StartWalkThrough");
        w_->mainTimer()->stop();
        QCOMPARE(int(g_cmd.g_editState), 15);
        auto* edit = w_->findChild<QPushButton*>(QStringLiteral("PathEditCmd"));
        QVERIFY(edit && edit->isVisible() && edit->isEnabled());
        QCOMPARE(g_wlk.selectedPath, door);
        edit->click();
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->lead(), door);
        QCOMPARE(int(g_cmd.g_editState), 14);
        form->cancel();
        QCOMPARE(int(g_cmd.g_editState), 0);
    }

    // After the sensor dialog of a part its level is shown, so the action
    // editor opened next for that part deselects it when it closes: however
    // it closes, nothing is selected then and the engine is not asked about
    // a part (the engine's boxes reach the program's message service while
    // the editor closes).
    void actionEditorAfterTheSensorsOfItsPartClosesQuietly() {
        const auto quiet = qScopeGuard([] { Vxi_SetMessageHandler(nullptr, nullptr); });
        const int32_t table = TopParts("テーブル");
        const std::function<void(ScheduleForm*)> closings[] = {[](ScheduleForm* f) { f->close(); },
                                                                [](ScheduleForm* f) { f->cancel(); },
                                                                [](ScheduleForm* f) { f->ok(); }};
        for (const auto& closeIt : closings) {
            QVERIFY(OpenTree());
            SelectNode(Tre_FindPartsNode(0, table));
            TreeEntry("SenserMenu");
            QVERIFY(SensorDefineForm::instance());
            Click(*SensorDefineForm::instance(), "OKCommand");
            QTRY_VERIFY(!SensorDefineForm::instance());
            QCOMPARE(g_sel.g_levelParts, table);
            SelectNode(Tre_FindPartsNode(0, table));
            TreeEntry("ModelActionMenu");
            ScheduleForm* form = ScheduleForm::instance();
            QVERIFY(form && form->part() == table);
            Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
            closeIt(form);
            Vxi_SetMessageHandler(nullptr, nullptr);
            QTRY_VERIFY(!ScheduleForm::instance());
            QVERIFY2(boxes_->asked().isEmpty(), qPrintable(boxes_->asked().value(0).text));
            QCOMPARE(g_sel.g_currentParts, -1);
            QCOMPARE(int(g_cmd.g_editState), 1);
            for (const char* item : {"DeselectMenu", "CutMenu", "DeleteMenu", "AllocateMenu"})
                QVERIFY2(!Menu(item)->isEnabled(), item);
        }
    }

    // The program's icon is on its windows that have no owner too: the
    // range boxes (real message boxes here), the attribute dialog and the
    // colour editor.
    void boxesAndDialogsCarryTheProgramIcon() {
        const QImage icon = w_->windowIcon().pixmap(32).toImage();
        QVERIFY(!icon.isNull());
        QStringList without;
        const auto check = [&](QWidget& window) {
            if (window.windowIcon().pixmap(32).toImage() != icon) without << window.objectName();
        };
        {
            ScriptedModalForms forms({[&](QDialog& d) {
                                          check(d);
                                          d.reject();
                                      },
                                      [&](QDialog& d) {
                                          check(d);
                                          d.reject();
                                      }});
            Atr_SetForm::Mdl_AttrSetLoad(TopParts("テーブル"), nullptr);
            Col_MainForm::OpenUsingPaletteFromMenu(0);
            QCOMPARE(forms.shown(), 2);
        }
        // The real box of the toolkit, closed as soon as it shows.
        boxes_.reset();
        int boxes = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->setObjectName(QStringLiteral("range box"));
                check(*box);
                ++boxes;
                box->done(QMessageBox::Ok);
            }
        });
        closer.start(10);
        QLineEdit entry;
        entry.setText(QStringLiteral("5000"));
        Utl_CheckRealText(&entry, 1, 0, 100, QStringLiteral("####0"));
        closer.stop();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        QCOMPARE(boxes, 1);
        QVERIFY2(without.isEmpty(), qPrintable(without.join(u',')));
    }

    // The sample's walk path has its keys seconds apart: no frame rate
    // finds keys that overlap. Its last key's time (0) is no segment of the
    // path and does not count.
    void frameRatesOfTheSamplePathFindNoOverlap() {
        Choose("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form);
        float eye[3], dir[3], fov, roll, distance;
        double time = 0;
        int32_t keys = 0;
        while (Vxi_GetViewWithTime(form->lead(), keys, eye, dir, &fov, &roll, &distance, &time) == 0) ++keys;
        QVERIFY(keys >= 3);
        QCOMPARE(Vxi_GetViewWithTime(form->lead(), keys - 1, eye, dir, &fov, &roll, &distance, &time), 0);
        QVERIFY(time < 1.0 / 20);
        for (int rate : {1, 2, 0, 2}) form->menuAction(QStringLiteral("FPSMenu"), rate)->trigger();
        QVERIFY2(boxes_->asked().isEmpty(), qPrintable(boxes_->asked().value(0).text));
        // All keys are still there.
        QCOMPARE(Vxi_GetViewWithTime(form->lead(), keys - 1, eye, dir, &fov, &roll, &distance, &time), 0);
        form->cancel();
    }
};

QTEST_MAIN(InteractionMenusTest)
#include "test_interaction_menus.moc"

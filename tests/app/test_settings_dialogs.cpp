#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/wzl_wizards.h"
#include "core/joy_state.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "dialogs/env_main_form.h"
#include "dialogs/fdl_common.h"
#include "dialogs/wiz_open_form.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "support/shown_main_window.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

using Plt::ScriptedModalForms;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

template <typename T>
T* Find(QWidget& parent, const QString& name) {
    T* w = parent.findChild<T*>(name);
    if (!w) qWarning("no control %s", qPrintable(name));
    return w;
}

void Click(QWidget& dialog, const QString& button) { Find<QPushButton>(dialog, button)->click(); }

// Types into a box and presses Enter (runs its check).
void TypeEnter(QWidget& dialog, const QString& box, const QString& text) {
    auto* e = Find<QLineEdit>(dialog, box);
    e->setFocus();
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
}

QString Stored(const char* key, const char* name) {
    setstore::Key k(key);
    return k.has(name) ? k.text(name) : QString();
}
int32_t StoredNumber(const char* key, const char* name) {
    setstore::Key k(key);
    return k.number(name, -999);
}

QString SearchPath(int i) {
    vxb::EngineString folder;
    Vxi_GetSearchPath(1, i, folder.out());
    return folder.text();
}

float EngineValue(const QString& which) {
    float v = 0;
    if (which == QLatin1String("grid")) Vxi_GetGridInterval(&v);
    if (which == QLatin1String("degree")) Vxi_GetUnitDegree(&v);
    if (which == QLatin1String("tall")) Vxi_GetTall(&v);
    if (which == QLatin1String("threshold")) Vxi_GetThreshold(&v);
    if (which == QLatin1String("base")) Vxi_GetBaseSize(&v);
    if (which == QLatin1String("autosave")) v = float(AutoSave().g_autoSaveInterval);
    return v;
}

// A house wizard program in `install`, made the installation folder.
void InstallHouseWizard(QTemporaryDir& install) {
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("WIZARD/QVHOUSE")));
    QFile exe(install.filePath(QStringLiteral("WIZARD/QVHOUSE/QVHOUSE.EXE")));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    QVERIFY(exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner));
    setstore::SelectRoot(setstore::kUserRoot);
    setstore::Key("Directories").setText("InstallDir", install.path());
    g_installInfo = InstallInfoClass();
}

// The contrast (1 to 21) between the text of a label and the colour behind
// it, as the panel shows them: the darkest and the most common colour of
// the label's place in a picture of the whole panel.
double TextContrast(QWidget& panel, QWidget* label) {
    const QImage image = panel.grab().toImage();
    const QRect place(label->mapTo(&panel, QPoint(0, 0)), label->size());
    QHash<QRgb, int> counts;
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            ++counts[p];
            if (qGray(p) < qGray(darkest)) darkest = p;
        }
    QRgb back = darkest;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(back)) back = it.key();
    auto luminance = [](QRgb c) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        const int channels[3] = {qRed(c), qGreen(c), qBlue(c)};
        for (int i = 0; i < 3; ++i) {
            const double v = channels[i] / 255.0;
            sum += weights[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double a = luminance(back), b = luminance(darkest);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// The environment settings dialog and the start panel on a shown main
// window with a private settings store; the engine holds the settings.
class SettingsDialogsTest : public QObject {
    Q_OBJECT

    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;

    // Opens the settings dialog through its menu command and runs `step`
    // on it; the step ends it with OK or Cancel.
    void RunEnv(const std::function<void(QDialog&)>& step) {
        ScriptedModalForms forms({step});
        QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
        QCOMPARE(forms.shown(), 1);
    }

private slots:
    void initTestCase() { QCOMPARE(Vxi_Initialize(), 0); }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    void init() {
        ResetAppState();
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        Vxi_SetUnit(0);
        const float grid = 1000, degree = 15, tall = 1500, base = 800;
        Vxi_SetGridInterval(&grid);
        Vxi_SetUnitDegree(&degree);
        Vxi_SetTall(&tall);
        Vxi_SetThreshold(450);
        Vxi_SetBaseSizeMode(0);
        Vxi_SetBaseSize(&base);
        Vxi_SetWalkThroughMode(1, 1);
        g_joy = {};
        for (const char* key : {"Environment", "Directories", "Joystick"}) setstore::DeleteKeyTree(key);
        setstore::Key env("Environment");
        env.setNumber("AutoSaveInterval", 10);
        env.setNumber("AutoSaveExecTiming", 0);
    }
    void cleanup() {
        w_.reset();
        g_installInfo = InstallInfoClass();
    }

    void okStoresEditedValue_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("grid interval") << "IntervalText" << "1000.0" << "2500" << "grid" << 2500.0f << "GridInterval";
        QTest::newRow("rotation step") << "DegreeText" << "15.0" << "22.5" << "degree" << 22.5f << "UnitDegree";
        QTest::newRow("eye height") << "TallText" << "1500.0" << "1620" << "tall" << 1620.0f << "Tall";
        QTest::newRow("climbable height") << "ThreshText" << "450.0" << "300" << "threshold" << 300.0f << "Threshold";
        QTest::newRow("base size") << "UnitLenText" << "800.0" << "1200" << "base" << 1200.0f << "BaseSize";
        QTest::newRow("auto-save interval") << "AutoSaveIntervalText" << "10" << "25" << "autosave" << 25.0f
                                            << "AutoSaveInterval";
    }
    // The dialog shows the current values; OK gives the edited one to the
    // engine (or the program) and writes it to the settings store.
    void okStoresEditedValue() {
        QFETCH(QString, box);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, engine);
        QFETCH(float, value);
        QFETCH(QString, stored);
        g_mai.g_docModified = 0;
        QString before;
        RunEnv([&](QDialog& d) {
            before = Find<QLineEdit>(d, box)->text();
            TypeEnter(d, box, typed);
            Click(d, QStringLiteral("OKCmd"));
        });
        QCOMPARE(before, shown);
        QCOMPARE(EngineValue(engine), value);
        const QByteArray name = stored.toLatin1();
        if (stored == QLatin1String("AutoSaveInterval"))
            QCOMPARE(StoredNumber("Environment", name.constData()), int32_t(value));
        else
            QCOMPARE(Stored("Environment", name.constData()), typed);
        QCOMPARE(int(g_mai.g_docModified), 1);
    }

    // Values the user did not touch are not written; the auto-save pair
    // always is.
    void okWithoutEditsWritesOnlyAutoSave() {
        RunEnv([](QDialog& d) { Click(d, QStringLiteral("OKCmd")); });
        QVERIFY(Stored("Environment", "GridInterval").isEmpty());
        QVERIFY(Stored("Environment", "Tall").isEmpty());
        QCOMPARE(StoredNumber("Environment", "Unit"), -999);
        QCOMPARE(StoredNumber("Environment", "AutoSaveInterval"), 10);
        QCOMPARE(StoredNumber("Environment", "AutoSaveExecTiming"), 0);
    }

    // Millimetres to metres: the heights are converted and shown with four
    // decimals, the grid interval keeps its number.
    void unitChangeConvertsHeights() {
        QString tall, grid;
        RunEnv([&](QDialog& d) {
            Find<QRadioButton>(d, QStringLiteral("UnitOption_10"))->click();
            tall = Find<QLineEdit>(d, QStringLiteral("TallText"))->text();
            grid = Find<QLineEdit>(d, QStringLiteral("IntervalText"))->text();
            Click(d, QStringLiteral("OKCmd"));
        });
        QCOMPARE(tall, QStringLiteral("1.5000"));
        QCOMPARE(grid, QStringLiteral("1000.0000"));
        int32_t unit = -1;
        Vxi_GetUnit(&unit);
        QCOMPARE(unit, 2);
        QCOMPARE(StoredNumber("Environment", "Unit"), 2);
        QCOMPARE(Stored("Environment", "Tall"), QStringLiteral("1.5"));
        QCOMPARE(EngineValue(QStringLiteral("tall")), 1.5f);
        QCOMPARE(g_mai.g_numberFormat, QStringLiteral("####0.0000"));
    }

    void badInputRefused_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        QTest::newRow("interval not a number") << 3 << "IntervalText" << "abc" << "1000.0"
                                               << "の範囲で数値を入力してください";
        QTest::newRow("interval below the step") << 3 << "IntervalText" << "0" << "0.1" << "入力値は 0.1～";
        QTest::newRow("fog density above 1") << 1 << "FogDensityText" << "1.5" << "1.00" << "入力値は 0～1 の範囲で指定してください";
        QTest::newRow("auto-save above 60") << 8 << "AutoSaveIntervalText" << "99" << "60"
                                            << "入力値は 1～60 の範囲で指定してください";
    }
    // A refused entry shows the range message and leaves the old value or
    // the nearer bound in the box.
    void badInputRefused() {
        QFETCH(int, tab);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QString, message);
        Vxi_SetFogMode(2);
        Plt::ScriptedMessageBoxes boxes;
        QString shown;
        RunEnv([&](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(tab);
            TypeEnter(d, box, typed);
            shown = Find<QLineEdit>(d, box)->text();
            Click(d, QStringLiteral("CancelCmd"));
        });
        QCOMPARE(shown, after);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].title, U("入力値範囲オーバー"));
        QVERIFY2(boxes.asked()[0].text.contains(U(message.toUtf8().constData())), qPrintable(boxes.asked()[0].text));
    }

    // A folder opened in the folder picker through a symbolic link (a
    // link to a sibling of its folder, a link to the folder above) is shown
    // where it is: the list runs from the root down to that folder, each
    // step one deeper, with its sub-folders one step in, and it is the
    // folder the search path takes.
    void folderPickerShowsALinkedFolderWhereItIs_data() {
        QTest::addColumn<QString>("from");    // the folder that holds the link
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");  // where the link leads, written into it
        QTest::newRow("sibling's folder") << "docs" << "lib" << "@/lib";
        QTest::newRow("folder above") << "lib/tex" << "up" << "..";
    }
    void folderPickerShowsALinkedFolderWhereItIs() {
        QFETCH(QString, from);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        for (const char* made : {"docs", "lib/tex"}) QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(made)));
        QVERIFY(QFile::link(QString(target).replace(u'@', root), root + u'/' + from + u'/' + link));
        // Where the folder is: the chain from the root, then its one
        // sub-folder.
        QStringList rows{QStringLiteral("/")};
        const QStringList steps = (root + QStringLiteral("/lib")).split(u'/', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < steps.size(); ++i) rows << QString(2 * (i + 1), u' ') + steps[i];
        rows << QString(2 * (steps.size() + 1), u' ') + QStringLiteral("tex");

        QStringList shown;
        QString taken;
        Vxi_ClearSearchPath(1);
        ScriptedModalForms forms;
        forms.push([&](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(7);
            Click(d, QStringLiteral("PathCommand_0"));
            taken = Find<QListWidget>(d, QStringLiteral("PathList"))->item(0)->text();
            Click(d, QStringLiteral("OKCmd"));
        });
        forms.push([&](QDialog& picker) {
            auto* list = Find<FdlFolderList>(picker, QStringLiteral("DirView"));
            QVERIFY(list->setPath(root + u'/' + from));
            // The link opened as the user opens it: a double click on its row.
            const QList<QListWidgetItem*> rowsOfLink = list->findItems(link, Qt::MatchEndsWith);
            QCOMPARE(rowsOfLink.size(), 1);
            list->scrollToItem(rowsOfLink[0]);
            const QPoint at = list->visualItemRect(rowsOfLink[0]).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
            Click(picker, QStringLiteral("OKCmd"));
        });
        QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
        QCOMPARE(forms.shown(), 2);
        QCOMPARE(shown, rows);
        QCOMPARE(taken, root + QStringLiteral("/lib"));
        QCOMPARE(SearchPath(0), root + QStringLiteral("/lib"));
    }

    // Adding folders reaches the engine at once (the second before the
    // selected first); OK stores the row, Cancel puts the stored row back.
    void searchPathsReachEngineAndSettings() {
        QTemporaryDir dir;
        const QString a = QDir(dir.path()).filePath(QStringLiteral("Tex")), b = QDir(dir.path()).filePath(QStringLiteral("snd"));
        QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
        const auto pick = [](const QString& folder) {
            return [folder](QDialog& picker) {
                QVERIFY(Find<FdlFolderList>(picker, QStringLiteral("DirView"))->setPath(folder));
                Click(picker, QStringLiteral("OKCmd"));
            };
        };
        Vxi_ClearSearchPath(1);
        {
            ScriptedModalForms forms;
            forms.push([&](QDialog& d) {
                Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(7);
                Click(d, QStringLiteral("PathCommand_0"));
                QCOMPARE(SearchPath(0), a);
                Click(d, QStringLiteral("PathCommand_0"));  // the first stays selected: inserted before it
                auto* list = Find<QListWidget>(d, QStringLiteral("PathList"));
                QCOMPARE(list->count(), 2);
                QCOMPARE(list->item(0)->text(), b);
                Click(d, QStringLiteral("OKCmd"));
            });
            forms.push(pick(a));
            forms.push(pick(b));
            QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
        }
        QCOMPARE(Vxi_GetSearchPathNum(1), 2);
        QCOMPARE(SearchPath(0), b);
        QCOMPARE(SearchPath(1), a);
        QCOMPARE(StoredNumber("Directories", "SearchPathNum"), 2);
        QCOMPARE(Stored("Directories", "SearchPath0"), b);
        QCOMPARE(Stored("Directories", "SearchPath1"), a);

        // Delete the first, then Cancel: the engine gets the stored row back.
        RunEnv([](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(7);
            Find<QListWidget>(d, QStringLiteral("PathList"))->setCurrentRow(0);
            Click(d, QStringLiteral("PathCommand_2"));
            QCOMPARE(Vxi_GetSearchPathNum(1), 1);
            Click(d, QStringLiteral("CancelCmd"));
        });
        QCOMPARE(Vxi_GetSearchPathNum(1), 2);
        QCOMPARE(SearchPath(0), b);
    }

    // The palette page: the installation's first texture folder is copied
    // for a user without one; shortening a kind deletes the values past its
    // end; the palette is reloaded.
    void paletteFolders() {
        box_.WriteMachine({{QStringLiteral("Directories"), {QStringLiteral("\"TextureLibDir0\"=sz:\"/opt/lib/tex\"")}}});
        {
            setstore::Key dirs("Directories");
            for (int i = 0; i < 5; ++i)
                dirs.setText(setstore::IndexedName("ColorLibDir", i), QStringLiteral("/lib/col%1").arg(i));
        }
        int reloads = 0;
        g_envHooks.updatePaletteTab = [&] { ++reloads; };
        QStringList textures;
        RunEnv([&](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(9);
            Find<QComboBox>(d, QStringLiteral("PalCombo"))->setCurrentIndex(1);
            auto* tex = Find<QListWidget>(d, QStringLiteral("PalList_1"));
            for (int i = 0; i < tex->count(); ++i) textures << tex->item(i)->text();
            Find<QComboBox>(d, QStringLiteral("PalCombo"))->setCurrentIndex(0);
            auto* colours = Find<QListWidget>(d, QStringLiteral("PalList_0"));
            for (int row : {4, 1}) {
                colours->setCurrentRow(row);
                Click(d, QStringLiteral("PalPathCommand_2"));
            }
            Click(d, QStringLiteral("OKCmd"));
        });
        g_envHooks.updatePaletteTab = nullptr;
        QCOMPARE(textures, QStringList{QStringLiteral("/opt/lib/tex")});
        QCOMPARE(Stored("Directories", "TextureLibDir0"), QStringLiteral("/opt/lib/tex"));
        QCOMPARE(Stored("Directories", "ColorLibDir0"), QStringLiteral("/lib/col0"));
        QCOMPARE(Stored("Directories", "ColorLibDir1"), QStringLiteral("/lib/col2"));
        QCOMPARE(Stored("Directories", "ColorLibDir2"), QStringLiteral("/lib/col3"));
        QVERIFY(Stored("Directories", "ColorLibDir3").isEmpty());
        QCOMPARE(reloads, 1);
    }

    // With fresh settings the palette page lists the folders the palette
    // shows: the installation's library of each kind, whether or not the
    // palette has shown that kind yet. A folder added goes beside the
    // library; what OK stores shows in the palette at once.
    void paletteFoldersAreThoseThePaletteShows() {
        w_.reset();
        box_.WriteMachine({});  // no machine-wide settings, as here always
        setstore::DeleteKeyTree("Directories");
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QTemporaryDir dir;
        const QString mine = dir.filePath(U("石材"));
        QVERIFY(QDir().mkpath(mine));
        const auto pick = [](const QString& folder) {
            return [folder](QDialog& picker) {
                QVERIFY(Find<FdlFolderList>(picker, QStringLiteral("DirView"))->setPath(folder));
                Click(picker, QStringLiteral("OKCmd"));
            };
        };
        const auto listed = [](QDialog& d, int kind) {
            Find<QComboBox>(d, QStringLiteral("PalCombo"))->setCurrentIndex(kind);
            auto* list = Find<QListWidget>(d, QStringLiteral("PalList_%1").arg(kind));
            QStringList folders;
            for (int i = 0; i < list->count(); ++i) folders << list->item(i)->text();
            return folders;
        };
        const auto tab = [&](int kind) {
            w_->findChild<QToolButton*>(QStringLiteral("TabStrip1_%1").arg(kind))->click();
        };
        QCOMPARE(g_pal.kind, int16_t(3));  // the parts

        // The lists, then a folder of textures added (nothing selected: at
        // the end).
        QList<QStringList> lists;
        {
            ScriptedModalForms forms;
            forms.push([&](QDialog& d) {
                Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(9);
                for (int kind = 0; kind < 3; ++kind) lists << listed(d, kind);
                Find<QComboBox>(d, QStringLiteral("PalCombo"))->setCurrentIndex(1);
                Click(d, QStringLiteral("PalPathCommand_0"));
                QCOMPARE(listed(d, 1), (QStringList{Pal_InstallLibrary(2), mine}));
                Click(d, QStringLiteral("OKCmd"));
            });
            forms.push(pick(mine));
            QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
            QCOMPARE(forms.shown(), 2);
        }
        QCOMPARE(lists, (QList<QStringList>{{Pal_InstallLibrary(1)}, {Pal_InstallLibrary(2)}, {Pal_InstallLibrary(3)}}));
        QCOMPARE(Stored("Directories", "TextureLibDir0"), Pal_InstallLibrary(2));
        QCOMPARE(Stored("Directories", "TextureLibDir1"), mine);
        // The textures: the library's tabs and the added folder's after them.
        tab(2);
        QCOMPARE(g_pal.kind, int16_t(2));
        QStringList starter = g_pal.tabCaptions;
        QCOMPARE(starter.takeLast(), U("石材"));
        for (const char* name : {"床", "壁", "屋根"}) QVERIFY2(starter.contains(U(name)), name);
        // The colours: the colours in use and the library's.
        tab(3);
        QCOMPARE(g_pal.tabFolders.mid(1), QStringList{Pal_InstallLibrary(1)});

        // Shown on the textures, the folder removed: gone from the palette as
        // OK closes the dialog.
        tab(2);
        RunEnv([&](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(9);
            Find<QComboBox>(d, QStringLiteral("PalCombo"))->setCurrentIndex(1);
            Find<QListWidget>(d, QStringLiteral("PalList_1"))->setCurrentRow(1);
            Click(d, QStringLiteral("PalPathCommand_2"));
            Click(d, QStringLiteral("OKCmd"));
        });
        QCOMPARE(g_pal.kind, int16_t(2));
        QCOMPARE(g_pal.tabCaptions, starter);
        QVERIFY(Stored("Directories", "TextureLibDir1").isEmpty());
    }

    // A calibration run through to its end without a readable stick: the
    // two centre readings agree (dead zone 0), no switch was pressed (all
    // unassigned), the throttle did not move (absent); OK stores it.
    void joystickCalibrationStored() {
        g_joy.g_joystickState = 1;
        Plt::ScriptedMessageBoxes boxes;
        RunEnv([](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(6);
            auto* button = Find<QPushButton>(d, QStringLiteral("CalibrateButton"));
            QVERIFY(button->isEnabled());
            for (int step = 0; step <= 8; ++step) {
                button->click();
                QTest::qWait(5);  // a few timer ticks read the stick
            }
            QCOMPARE(button->text(), U("調整"));
            Click(d, QStringLiteral("OKCmd"));
        });
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked()[0].text, U("ジョイスティックの調整が終了しました。"));
        QCOMPARE(Stored("Joystick", "Calibrate"), QStringLiteral("Yes"));
        QCOMPARE(StoredNumber("Joystick", "ThresholdX"), 0);
        QCOMPARE(StoredNumber("Joystick", "Throttle"), 0);
        for (const char* name : {"Button1", "Button2", "ButtonUp", "ButtonRight"}) QCOMPARE(StoredNumber("Joystick", name), -1);
        QCOMPARE(StoredNumber("Joystick", "HatSwitch"), 0);
        QCOMPARE(int(g_joy.g_joystickState), 2);
    }

    // Without a joystick the page says so and calibration is off.
    void joystickWithoutDevice() {
        g_joy.g_joystickState = 0;
        RunEnv([](QDialog& d) {
            Find<QTabBar>(d, QStringLiteral("Env_Tab"))->setCurrentIndex(6);
            auto* caption = Find<QLabel>(d, QStringLiteral("CaptionLabel_10"));
            QTRY_COMPARE(caption->text(), U("ジョイスティックは利用できません"));
            QVERIFY(!Find<QPushButton>(d, QStringLiteral("CalibrateButton"))->isEnabled());
            Click(d, QStringLiteral("OKCmd"));
        });
        QCOMPARE(StoredNumber("Joystick", "Calibrate"), -999);
    }

    // The start panel's three ways: the house wizard and an empty scene from
    // the work menu, a file from the file page; the page shown is stored.
    void startPanelChoices() {
        QVERIFY(g_filHooks.wizardSelect);
        QTemporaryDir install;
        InstallHouseWizard(install);
        QTemporaryDir dir;
        QFile scene(QDir(dir.path()).filePath(QStringLiteral("plan.vxs")));
        QVERIFY(scene.open(QIODevice::WriteOnly));
        scene.write("not a scene");
        scene.close();

        struct Case {
            const char* name;
            std::function<void(QDialog&)> step;
            int16_t result, choice;
        };
        const QList<Case> cases = {
            {"house wizard",
             [](QDialog& d) {
                 QCOMPARE(static_cast<Wiz_OpenForm&>(d).page(), 3);
                 Click(d, QStringLiteral("MakeOkCmd"));
             },
             1, 1},
            {"empty scene",
             [](QDialog& d) {
                 QTest::mouseClick(Find<QLabel>(d, QStringLiteral("MakeLabel_2")), Qt::LeftButton);
                 Click(d, QStringLiteral("MakeOkCmd"));
             },
             1, 0},
            {"file",
             [&](QDialog& d) {
                 QTest::mouseClick(Find<QLabel>(d, QStringLiteral("SelTabImg_2")), Qt::LeftButton);
                 auto& panel = static_cast<Wiz_OpenForm&>(d);
                 QVERIFY(Find<FdlFolderList>(d, QStringLiteral("Dir1"))->setPath(dir.path()));
                 QCOMPARE(panel.listedFiles(), QStringList{QStringLiteral("plan.vxs")});
                 panel.selectFile(QStringLiteral("plan.vxs"));
                 Click(d, QStringLiteral("OKCommand"));
             },
             1, 2},
            {"cancel on the page last shown", [](QDialog& d) { Click(d, QStringLiteral("CancelCommand")); }, 0, -1},
        };
        for (const Case& c : cases) {
            WizSelection s;
            ScriptedModalForms forms({c.step});
            QCOMPARE(g_filHooks.wizardSelect(s), c.result);
            if (c.choice >= 0) QCOMPARE(s.choice, c.choice);
            if (QLatin1String(c.name) == QLatin1String("house wizard")) {
                QVERIFY(s.path.endsWith(QStringLiteral("WIZARD/QVHOUSE/QVHOUSE.EXE")));
                QCOMPARE(s.wizardId, 10000);
                QCOMPARE(s.wizardName, U("ドモラ簡易作成"));
            }
            if (QLatin1String(c.name) == QLatin1String("file")) {
                QCOMPARE(s.path, Fdl_WithSeparator(dir.path()));
                QCOMPARE(s.fileName, QStringLiteral("plan.vxs"));
                QCOMPARE(StoredNumber("Environment", "WizardTabIndex"), 2);
                QCOMPARE(Stored("Directories", "LastQvmPath"), dir.path());
            }
        }
    }

    // New with the start panel on runs the chosen wizard program in the
    // program folder.
    void newCommandRunsChosenWizard() {
        QTemporaryDir install;
        InstallHouseWizard(install);
        {
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 1);
            env.setNumber("WizardTabIndex", 3);
        }
        QVERIFY(w_->makeWorkFolder());
        Plt::FakeProcessRunner runner;
        Plt::ScriptedMessageBoxes boxes;
        ScriptedModalForms forms({[](QDialog& d) { Click(d, QStringLiteral("MakeOkCmd")); }});
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QCOMPARE(runner.requests().size(), 1);
        QVERIFY(runner.requests()[0].program.endsWith(QStringLiteral("WIZARD/QVHOUSE/QVHOUSE.EXE")));
        QCOMPARE(runner.requests()[0].workingDirectory, g_installInfo.ProgramDir());
        QVERIFY(!runner.requests()[0].workingDirectory.isEmpty());
        w_->removeWorkFolder();
    }

    // On a machine without the house wizard the panel offers it greyed with
    // a tip, and an installed wizard whose program is gone likewise; the
    // sample houses come first, and OK opens the bundled sample house.
    void startPanelOpensTheBundledSampleHouse() {
        {
            setstore::Key env("Environment");
            env.setNumber("WizardMenuShow", 1);
            env.setNumber("WizardTabIndex", 3);
        }
        const QString samples = QDir::cleanPath(Inst_ResourceDir() + QStringLiteral("sample/house"));
        QVERIFY(QFileInfo::exists(samples + QStringLiteral("/house.vxs")));
        QVERIFY(!QFileInfo::exists(Wiz_OpenForm::HouseWizardProgram()));
        bool checked = false;
        ScriptedModalForms forms({[&](QDialog& d) {
            auto& panel = static_cast<Wiz_OpenForm&>(d);
            for (const char* name : {"MakeImage_0", "MakeLabel_0"}) {
                auto* item = Find<QLabel>(d, QString::fromLatin1(name));
                QVERIFY(!item->isEnabled());
                QVERIFY(item->toolTip().contains(U("インストールされていません")));
            }
            // Greyed, its title can still be read.
            const double contrast = TextContrast(d, Find<QLabel>(d, QStringLiteral("MakeLabel_0")));
            QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            QCOMPARE(panel.makeItem(), 1);
            QTest::mouseClick(Find<QLabel>(d, QStringLiteral("MakeLabel_0")), Qt::LeftButton);
            QCOMPARE(panel.makeItem(), 1);
            Click(d, QStringLiteral("MakeOkCmd"));
            QCOMPARE(panel.page(), 2);
            QCOMPARE(QDir::cleanPath(panel.folderPath()), samples);
            QVERIFY(panel.listedFiles().contains(QStringLiteral("house.vxs")));
            panel.selectFile(QStringLiteral("house.vxs"));
            checked = true;
            Click(d, QStringLiteral("OKCommand"));
        }});
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
        QVERIFY(checked);
        QCOMPARE(QDir::cleanPath(g_mai.g_docPath), samples + QStringLiteral("/house.vxs"));
        QVERIFY(Vxi_GetChildPartsNum(0) > 0);
    }

    // Page 2 shows its thumbnails small without names, middle-sized or
    // large with names; the selected file stays chosen.
    void startPanelFilePageSizes() {
        QTemporaryDir dir;
        // Scene files behind a thumbnail of 32 x 32.
        QImage thumbnail(32, 32, QImage::Format_RGB32);
        thumbnail.fill(Qt::darkGreen);
        for (const char* name : {"a.vxs", "b.vxs", "c.vxs"}) {
            QFile scene(QDir(dir.path()).filePath(QString::fromLatin1(name)));
            QVERIFY(scene.open(QIODevice::WriteOnly));
            QVERIFY(thumbnail.save(&scene, "BMP"));
            scene.write("not a scene");
        }
        bool checked = false;
        ScriptedModalForms forms({[&](QDialog& d) {
            auto& panel = static_cast<Wiz_OpenForm&>(d);
            QTest::mouseClick(Find<QLabel>(d, QStringLiteral("SelTabImg_2")), Qt::LeftButton);
            QVERIFY(Find<FdlFolderList>(d, QStringLiteral("Dir1"))->setPath(dir.path()));
            panel.selectFile(QStringLiteral("b.vxs"));
            auto* thumbnails = Find<QListWidget>(d, QStringLiteral("Picture1"));
            QCOMPARE(thumbnails->count(), 3);
            const QStringList captions = {U("小"), U("中"), U("大")};
            for (int i = 0; i < 3; ++i)
                QCOMPARE(Find<QRadioButton>(d, QStringLiteral("SizeOption_%1").arg(i))->text(), captions[i]);
            QVERIFY(Find<QRadioButton>(d, QStringLiteral("SizeOption_1"))->isChecked());
            const int middle = thumbnails->visualItemRect(thumbnails->item(0)).height();
            QVERIFY2(middle >= 60, qPrintable(QString::number(middle)));
            QCOMPARE(thumbnails->item(1)->text(), QStringLiteral("b.vxs"));

            Find<QRadioButton>(d, QStringLiteral("SizeOption_0"))->click();
            const int small = thumbnails->visualItemRect(thumbnails->item(0)).height();
            QVERIFY2(small < 60, qPrintable(QString::number(small)));
            QVERIFY(thumbnails->item(1)->text().isEmpty());
            QCOMPARE(thumbnails->item(1)->toolTip(), QStringLiteral("b.vxs"));

            Find<QRadioButton>(d, QStringLiteral("SizeOption_2"))->click();
            QVERIFY(thumbnails->visualItemRect(thumbnails->item(0)).height() >= 130);
            QCOMPARE(thumbnails->item(1)->text(), QStringLiteral("b.vxs"));
            QCOMPARE(thumbnails->currentRow(), 1);
            checked = true;
            Click(d, QStringLiteral("OKCommand"));
        }});
        WizSelection s;
        QCOMPARE(g_filHooks.wizardSelect(s), int16_t(1));
        QVERIFY(checked);
        QCOMPARE(s.fileName, QStringLiteral("b.vxs"));
    }

    // A wizard of the list whose program is missing is greyed on page 1 and
    // cannot be chosen.
    void missingInstalledWizardIsGreyed() {
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("present"));
        QFile exe(present);
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        QVERIFY(exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner));
        g_wzl = {};
        {
            setstore::Key wizard("WIZARD");
            wizard.setNumber("WizardNum", 2);
            const QString paths[2] = {present, dir.filePath(QStringLiteral("gone"))};
            for (int i = 0; i < 2; ++i) {
                setstore::Key sub(QStringLiteral("WIZARD\\w%1").arg(i).toLatin1());
                sub.setNumber("WizardID", 20 + i);
                sub.setText("ExePath", paths[i]);
                sub.setText("WizardName", QStringLiteral("w%1").arg(i));
            }
            setstore::Key env("Environment");
            env.setNumber("WizardTabIndex", 1);
        }
        ScriptedModalForms forms({[&](QDialog& d) {
            QVERIFY(Find<QLabel>(d, QStringLiteral("NewImg_1"))->isEnabled());
            auto* gone = Find<QLabel>(d, QStringLiteral("NewImg_2"));
            QVERIFY(!gone->isEnabled());
            QVERIFY(gone->toolTip().contains(U("インストールされていません")));
            auto* name = Find<QLabel>(d, QStringLiteral("NewLabel_2"));
            QVERIFY(!name->isEnabled());
            const double contrast = TextContrast(d, name);
            QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            // It cannot be chosen: the chosen icon stays "新規".
            auto& panel = static_cast<Wiz_OpenForm&>(d);
            QTest::mouseClick(gone, Qt::LeftButton);
            QCOMPARE(panel.chosenWizard(), 0);
            Click(d, QStringLiteral("NewCancelCmd"));
        }});
        WizSelection s;
        QCOMPARE(g_filHooks.wizardSelect(s), int16_t(0));
        QCOMPARE(forms.shown(), 1);
        setstore::DeleteKeyTree("WIZARD");
        g_wzl = {};
    }
};

QTEST_MAIN(SettingsDialogsTest)
#include "test_settings_dialogs.moc"

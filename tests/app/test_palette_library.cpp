#include <QtTest>

#include <QDropEvent>
#include <QLabel>
#include <QComboBox>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/sel_selection.h"
#include "core/sel_wall.h"
#include "hierarchy/prt_allocate_form.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "mainwindow/draw_area.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/vx_binding.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "sample_house.h"
#include "vxeng_api.h"

void Mai_OpenFileByPath(const QString& path, int16_t kind);

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The bundled library as a user finds it: each palette tab with the items
// it offers.
struct Tab {
    const char* caption;
    QStringList items;  // captions, which are the file names less their extension
};

const QList<Tab>& PartsTabs() {
    static const QList<Tab> tabs = {
        {"ドア", {U("片開きドア"), U("玄関ドア"), U("引き戸")}},
        {"窓", {U("引違い窓"), U("掃出し窓"), U("小窓")}},
        {"階段", {U("直階段"), U("らせん階段")}},
        {"リビング", {U("ソファ"), U("座卓"), U("テレビ台"), U("テレビ"), U("本棚"), U("観葉植物")}},
        {"キッチン", {U("キッチン"), U("冷蔵庫"), U("食器棚"), U("食卓"), U("椅子")}},
        {"寝室", {U("ベッド"), U("洋服だんす"), U("整理だんす")}},
        {"浴室・洗面・トイレ", {U("浴槽"), U("洗面台"), U("便器"), U("洗濯機")}},
    };
    return tabs;
}

const QList<Tab>& TextureTabs() {
    static const QList<Tab> tabs = {
        {"床", {U("板張り"), U("畳"), U("タイル"), U("市松模様"), U("カーペット")}},
        {"壁", {U("れんが"), U("塗り壁"), U("羽目板"), U("石積み")}},
        {"屋根", {U("瓦"), U("スレート"), U("金属屋根")}},
    };
    return tabs;
}

const QList<Tab>& ColourTabs() {
    static const QList<Tab> tabs = {
        {"素材の色",
         {U("白"), U("アイボリー"), U("黒"), U("グレー"), U("オーク"), U("クルミ材"), U("ヒノキ"), U("ステンレス"),
          U("真鍮"), U("ガラス"), U("鏡"), U("モルタル"), U("赤れんが"), U("いぶし瓦"), U("い草"), U("芝生"),
          U("生成り"), U("紺"), U("水")}},
    };
    return tabs;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace

// The palette of a started main window over the library the installation
// carries (no library folders set: the palette takes the installation's).
class PaletteLibraryTest : public QObject {
    Q_OBJECT

    SettingsSandbox sandbox_;
    std::unique_ptr<MainWindow> w_;

    template <typename T>
    T* Find(const QString& name) {
        return w_->findChild<T*>(name);
    }

    QPointF Pixel(int area, float x, float y, float z) {
        const float p[3] = {x, y, z};
        int32_t px = 0, py = 0;
        Vxi_GetPosInWindow(area, p, &px, &py);
        return QPointF(px, py);
    }

    // The selected palette item dropped on a drawing area at `at`.
    void Drop(int area, QPointF at) {
        QWidget* target = w_->drawArea(area);
        QVERIFY2(target->rect().contains(at.toPoint()), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        QMimeData data;
        data.setData(QString::fromLatin1(kPalDragMime), "1");
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

    // Chooses the kind tab (1 parts, 2 textures, 3 colours) and the sub-tab
    // whose caption is `caption` through the tab bar.
    void ShowTab(int kindTab, const QString& caption) {
        Find<QToolButton>(QStringLiteral("TabStrip1_%1").arg(kindTab))->click();
        auto* bar = Find<QTabBar>(QStringLiteral("TabStrip2"));
        int at = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == caption) at = i;
        QVERIFY2(at >= 0, qPrintable(caption));
        bar->setCurrentIndex(at);
        if (g_pal.chosenTab != at + 1) Pal_TabStrip2Click(at + 1);
        QCOMPARE(g_pal.chosenTab, at + 1);
    }

    // Scrolls item k of the listing onto the page; its cell.
    int Reveal(int k) {
        auto* scroll = Find<QScrollBar>(QStringLiteral("VScroll1"));
        const int perRow = qMax(1, g_pal.cellsPerRow);
        if (k < g_pal.firstShown || k >= g_pal.firstShown + perRow) scroll->setValue(k / perRow);
        return k - g_pal.firstShown;
    }

    // The listed items' captions as the cells show them, every cell seen
    // with its picture: the whole listing scrolled through.
    QStringList ShownCaptions() {
        QStringList shown;
        for (int k = 0; k < int(g_pal.items.size()); ++k) {
            const int cell = Reveal(k);
            auto* label = Find<QLabel>(QStringLiteral("fname_%1").arg(cell));
            auto* img = Find<QLabel>(QStringLiteral("Img_%1").arg(cell));
            if (!label || !img || !label->isVisible() || !img->isVisible()) return {};
            // A drawn thumbnail, not a blank cell.
            const QImage picture = img->pixmap().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 4)
                for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
            if (picture.size() != QSize(64, 64) || colours.size() < 2) return {};
            shown << label->text();
        }
        return shown;
    }

    // The sample house open, the whole of it in the plan views, and the
    // walls' level shown as a user reaches it: a click on the front wall in
    // the front view selects the walls' parts item, the Edit menu adds it
    // to the level box, and the level box shows it. The walls' parts item
    // and the shape of the wall named `wall` in `*shape`.
    int32_t ShowTheHousesWalls(const QString& wall, int32_t* shape) {
        *shape = -1;
        Mai_OpenFileByPath(QStringLiteral(VX_RESOURCE_DIR "/sample/house/house.vxs"), 0);
        if (Vxi_GetChildPartsNum(0) <= 0) return -1;
        const float half = 5000, factor = 1, centre[3] = {sample_house::kLength / 2, sample_house::kDepth / 2, 0};
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
        Drw_RedrawAll();
        QTest::mouseClick(w_->drawArea(0), Qt::LeftButton, {}, Pixel(0, 1000, 0, 1200).toPoint());
        const int32_t wallsParts = g_sel.g_currentParts;
        QString wallsName;
        vxb::GetPartsName(wallsParts, &wallsName);
        if (wallsParts <= 0 || wallsName != U("壁")) return -1;
        Ui().commands().run(QStringLiteral("AddPartsToListMenu"), -1);
        auto* levels = qobject_cast<QComboBox*>(Ui()[QStringLiteral("PartsLayerCombo")].object());
        const int level = levels ? levels->findData(wallsParts) : -1;
        if (level <= 0) return -1;
        levels->setCurrentIndex(level);
        if (g_sel.g_levelParts != wallsParts) return -1;
        const int32_t model = Vxi_GetPartsModelIndex(wallsParts);
        for (int32_t s = 0; s < Vxi_GetShapeNum(model); ++s) {
            QString name;
            if (vxb::GetShapeName(model, s, &name) >= 0 && name == wall) *shape = s;
        }
        return wallsParts;
    }

    // The bundled item `item` of the parts tab `tab` dropped in wall-hole
    // mode on area `area` at the point (x, y, z); the dropped parts item.
    int32_t DropInWallHoleMode(const QString& tab, const QString& item, int area, float x, float y, float z) {
        if (!Ui()[QStringLiteral("OpenWindowMode")].checked()) Ui().commands().run(QStringLiteral("OpenWindowMode"), -1);
        if (!Ui()[QStringLiteral("OpenWindowMode")].checked()) return -1;
        ShowTab(1, tab);
        int k = -1;
        for (size_t i = 0; i < g_pal.items.size(); ++i)
            if (g_pal.items[i].name == item + QStringLiteral(".qvm")) k = int(i);
        if (k < 0 || !Pal_SelectCell(Reveal(k), 0)) return -1;
        Drw_RedrawAll();
        Drop(area, Pixel(area, x, y, z));
        return g_sel.g_currentParts;
    }

    // A box of the shown level's own model under which the drops land.
    struct Target {
        int32_t model = -1, shape = -1;
    };
    Target TargetBox() {
        Target t;
        t.model = Vxi_CreateModel();
        Vxi_AddModel(0, t.model);
        t.shape = Vxi_CreateShape(t.model, 2);
        const float at[3] = {0, 0, 50}, turn[3] = {0, 0, 0}, size[3] = {2000, 2000, 100};
        Vxi_SetShapeOffset(t.model, t.shape, at, turn, size);
        Vxi_FixShape(t.model, t.shape);
        Drw_RedrawAll();
        return t;
    }

private slots:
    void init() {
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(1000, 760)));
        QVERIFY(w_);
        FileDialogs() = {};
        const float half = 3000, centre[3] = {0, 0, 0}, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
    }
    void cleanup() {
        w_.reset();
        Vxi_Terminate();
    }
    void cleanupTestCase() { Vxi_TerminateDraw(); }

    // Each kind's sub-tabs are the bundled folders, captioned by their tab
    // names, and nothing else (the colours start with those in use).
    void tabsAreTheBundledFolders_data() {
        QTest::addColumn<int>("kindTab");
        QTest::addColumn<QStringList>("captions");
        QStringList parts, textures, colours{U("使用中")};
        for (const Tab& t : PartsTabs()) parts << U(t.caption);
        for (const Tab& t : TextureTabs()) textures << U(t.caption);
        for (const Tab& t : ColourTabs()) colours << U(t.caption);
        QTest::newRow("parts") << 1 << parts;
        QTest::newRow("textures") << 2 << textures;
        QTest::newRow("colours") << 3 << colours;
    }
    void tabsAreTheBundledFolders() {
        QFETCH(int, kindTab);
        QFETCH(QStringList, captions);
        Find<QToolButton>(QStringLiteral("TabStrip1_%1").arg(kindTab))->click();
        QCOMPARE(g_pal.tabCaptions, captions);
        auto* bar = Find<QTabBar>(QStringLiteral("TabStrip2"));
        QStringList shown;
        for (int i = 0; i < bar->count(); ++i) shown << bar->tabText(i);
        QCOMPARE(shown, captions);
    }

    // Every bundled parts file is shown with its thumbnail and name, has a
    // comment, and dropped on the top view loads as a parts item of that
    // name whose shapes stand on its origin.
    void everyPartLoadsWhereItIsDropped() {
        const Target box = TargetBox();
        for (const Tab& tab : PartsTabs()) {
            ShowTab(1, U(tab.caption));
            QCOMPARE(Sorted(ShownCaptions()), Sorted(tab.items));
            for (int k = 0; k < int(g_pal.items.size()); ++k) {
                const PalItem item = g_pal.items[size_t(k)];
                const QString name = item.name.chopped(4);
                QCOMPARE(item.format, int16_t(1));
                QCOMPARE(QSize(item.width, item.height), QSize(64, 64));
                vxb::EngineString header, comment;
                const vxb::EnginePath path(g_pal.currentFolder + item.name);
                QVERIFY(Vxi_GetFileComment(path.c_str(), item.length, header.out(), comment.out()) >= 0);
                QVERIFY2(comment.text().contains(QStringLiteral("mm")), qPrintable(name));

                const int32_t before = Vxi_GetChildPartsNum(0);
                QVERIFY(Pal_SelectCell(Reveal(k), 0));
                Drop(2, Pixel(2, 500, -400, 100));
                QVERIFY2(Vxi_GetChildPartsNum(0) == before + 1, qPrintable(name));
                const int32_t parts = g_sel.g_currentParts;
                QCOMPARE(parts, Vxi_GetChildPartsIndex(0, before));
                QString loaded;
                vxb::GetPartsName(parts, &loaded);
                QCOMPARE(loaded, name);
                QVERIFY2(Vxi_GetShapeNum(Vxi_GetPartsModelIndex(parts)) >= 3, qPrintable(name));
                float lo[3], hi[3];
                Vxi_GetPartsBoundary(parts, 2, lo);
                Vxi_GetPartsBoundary(parts, 3, hi);
                QVERIFY2(Near(lo[2], 0, 1) && hi[2] > 100,
                         qPrintable(QStringLiteral("%1: z %2..%3").arg(name).arg(lo[2]).arg(hi[2])));
                // Placed on the box it was dropped on.
                float wlo[3], whi[3];
                Vxi_GetPartsBoundary(parts, 0, wlo);
                Vxi_GetPartsBoundary(parts, 1, whi);
                QVERIFY2(Near(wlo[2], 100, 1), qPrintable(QStringLiteral("%1: at z %2").arg(name).arg(wlo[2])));
                Sel_Deselect();
                Vxi_DeleteParts(parts);
            }
        }
        QVERIFY(Vxi_GetShapeNum(box.model) == 1);
    }

    // Every bundled texture is shown, has sides that are powers of two (so
    // it can be dragged without a warning), and dropped on a shape becomes
    // its texture with that image.
    void everyTextureBecomesTheTextureOfAShape() {
        const Target box = TargetBox();
        Plt::ScriptedMessageBoxes boxes;
        for (const Tab& tab : TextureTabs()) {
            ShowTab(2, U(tab.caption));
            QCOMPARE(Sorted(ShownCaptions()), Sorted(tab.items));
            for (int k = 0; k < int(g_pal.items.size()); ++k) {
                const PalItem item = g_pal.items[size_t(k)];
                QCOMPARE(item.format, int16_t(2));
                QVERIFY2(item.width >= 16 && (item.width & (item.width - 1)) == 0 && item.height >= 16 &&
                             (item.height & (item.height - 1)) == 0,
                         qPrintable(item.name));
                QVERIFY(Pal_SelectCell(Reveal(k), 0));
                const int32_t old = Vxi_GetShapeTexture(box.model, box.shape);
                Drop(2, Pixel(2, -300, 300, 100));
                const int32_t texture = Vxi_GetShapeTexture(box.model, box.shape);
                QVERIFY2(texture >= 0 && texture != old, qPrintable(item.name));
                vxb::EngineString file;
                QCOMPARE(Vxi_GetTextureFilename(texture, file.out()), 0);
                QVERIFY2(vxb::PathFromEngine(file.bytes()).endsWith(item.name), qPrintable(file.text()));
            }
        }
        QVERIFY(boxes.asked().isEmpty());
    }

    // Every bundled colour file is shown under the colour's name, and
    // dropped on a shape gives it that colour with the file's values.
    void everyColourFileColoursAShape() {
        const Target box = TargetBox();
        for (const Tab& tab : ColourTabs()) {
            ShowTab(3, U(tab.caption));
            QCOMPARE(Sorted(ShownCaptions()), Sorted(tab.items));
            for (int k = 0; k < int(g_pal.items.size()); ++k) {
                const PalItem item = g_pal.items[size_t(k)];
                QCOMPARE(item.format, int16_t(-2));
                QCOMPARE(QSize(item.width, item.height), QSize(64, 64));
                ColorValues stored{};
                vxb::EngineString storedName;
                const vxb::EnginePath path(g_pal.currentFolder + item.name);
                QCOMPARE(Vxi_LoadColorFile(path.c_str(), item.length, &stored, storedName.out()), 0);
                QCOMPARE(storedName.text(), item.name.chopped(4));
                QVERIFY(stored.opacity > 0 && stored.opacity <= 1);

                QVERIFY(Pal_SelectCell(Reveal(k), 0));
                Drop(2, Pixel(2, 300, 300, 100));
                const int32_t colour = Vxi_GetShapeColor(box.model, box.shape);
                ColorValues given{};
                vxb::EngineString givenName;
                QCOMPARE(Vxi_GetColor(colour, &given, givenName.out()), 0);
                QCOMPARE(givenName.text(), storedName.text());
                QCOMPARE(QByteArray(reinterpret_cast<const char*>(&given), sizeof given),
                         QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored));
            }
        }
    }

    // In wall-hole mode a bundled door or window dropped on a wall of the
    // sample house (the walls' level shown, placed on the floor from the
    // top view) opens the wall by its own size where it stands, and turns
    // along the wall.
    void doorsAndWindowsOpenTheSampleHousesWalls_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("item");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<QString>("wall");
        QTest::addColumn<QPointF>("start");  // the wall's ends on the floor
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPointF>("at");     // where the item stands on it
        using namespace sample_house;
        QTest::newRow("door in the left wall")
            << U("ドア") << U("片開きドア") << 800.0f << 2000.0f << U("左側面") << QPointF(0, kDepth)
            << QPointF(0, 0) << QPointF(0, 1000);
        QTest::newRow("French window in the back wall")
            << U("窓") << U("掃出し窓") << 1690.0f << 2030.0f << U("背面") << QPointF(kLength, kDepth)
            << QPointF(0, kDepth) << QPointF(2000, kDepth);
    }
    void doorsAndWindowsOpenTheSampleHousesWalls() {
        QFETCH(QString, tab);
        QFETCH(QString, item);
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(QString, wall);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QPointF, at);
        int32_t shape = -1;
        const int32_t wallsParts = ShowTheHousesWalls(wall, &shape);
        QVERIFY(wallsParts > 0 && shape >= 0);
        const int32_t model = Vxi_GetPartsModelIndex(wallsParts);

        g_crt.g_allocateType = 0;  // "配置基準面上に配置": on the floor
        const int32_t dropped = DropInWallHoleMode(tab, item, 2, float(at.x()), float(at.y()), sample_house::kWallHeight);
        QVERIFY(dropped > 0);
        QCOMPARE(Vxi_GetParentPartsIndex(dropped), wallsParts);

        // The item stands where it was dropped (to a pixel), on the floor,
        // its width along the wall.
        float lo[3], hi[3];
        Vxi_GetPartsBoundary(dropped, 0, lo);
        Vxi_GetPartsBoundary(dropped, 1, hi);
        const QPointF along = end - start;
        const double length = std::hypot(along.x(), along.y());
        const bool alongX = std::fabs(along.x()) > std::fabs(along.y());
        const QPointF stands((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2);
        const QString bounds = QStringLiteral("%1..%2 x %3..%4 x %5..%6")
                                   .arg(lo[0]).arg(hi[0]).arg(lo[1]).arg(hi[1]).arg(lo[2]).arg(hi[2]);
        QVERIFY2(Near(lo[2], 0, 1) && Near(hi[2], height, 1), qPrintable(bounds));
        QVERIFY2(Near((alongX ? hi[0] - lo[0] : hi[1] - lo[1]), width, 1), qPrintable(bounds));
        QVERIFY2(Near(stands.x(), at.x(), 50) && Near(stands.y(), at.y(), 50), qPrintable(bounds));

        // The opening: the item's size as fractions of the wall, from where
        // it stands along the wall, on the floor.
        const double fromStart = ((stands.x() - start.x()) * along.x() + (stands.y() - start.y()) * along.y()) / length;
        SelWallParameter p;
        QVERIFY(Sel_ReadWallParameter(model, shape, &p));
        const QString seen = QStringLiteral("type %1 W %2 H %3 L %4 D %5")
                                 .arg(p.type).arg(p.width).arg(p.height).arg(p.left).arg(p.sill);
        QVERIFY2(p.type == 2 && Near(p.width, width / length, 0.001) &&
                     Near(p.height, height / sample_house::kWallHeight, 0.001) &&
                     Near(p.left, (fromStart - width / 2) / length, 0.001) && Near(p.sill, 0, 0.001),
                 qPrintable(seen));
    }

    // With the placement against the object under the pointer (the
    // default), a door dropped in wall-hole mode on the face of a wall in
    // the perspective view stands in the wall where it was dropped, its
    // sill at the height of the drop point, the opening cut there; its
    // height set in パーツの配置 takes the opening down with it. Dropped on
    // the wall in the top view, it sits on the wall's top and opens nothing.
    void doorDroppedOnTheWallsFace() {
        int32_t shape = -1;
        const int32_t wallsParts = ShowTheHousesWalls(U("左側面"), &shape);
        QVERIFY(wallsParts > 0 && shape >= 0);
        const int32_t model = Vxi_GetPartsModelIndex(wallsParts);
        g_crt.g_allocateType = 1;
        const float face = -sample_house::kWallThickness / 2;
        const int32_t door = DropInWallHoleMode(U("ドア"), U("片開きドア"), 3, face, 1000, 1200);
        QVERIFY(door > 0);
        float lo[3], hi[3];
        auto bounds = [&](int32_t parts) {
            Vxi_GetPartsBoundary(parts, 0, lo);
            Vxi_GetPartsBoundary(parts, 1, hi);
            return QStringLiteral("%1..%2 x %3..%4 x %5..%6").arg(lo[0]).arg(hi[0]).arg(lo[1]).arg(hi[1]).arg(lo[2]).arg(hi[2]);
        };
        SelWallParameter p;
        auto opening = [&] {
            Sel_ReadWallParameter(model, shape, &p);
            return QStringLiteral("type %1 W %2 H %3 L %4 D %5").arg(p.type).arg(p.width).arg(p.height).arg(p.left).arg(p.sill);
        };
        // In the wall's thickness, turned along it (800 wide along Y), the
        // sill at the height where the pointer met the wall's face; the
        // opening from there up to the wall's top.
        const double wallHeight = sample_house::kWallHeight, along = sample_house::kDepth;
        QString seen = bounds(door) + u' ' + opening();
        QVERIFY2(lo[0] >= -1 && hi[0] <= sample_house::kWallThickness + 1 && Near(hi[1] - lo[1], 800, 1) &&
                     Near(lo[1], 1000 - 400, 200) && lo[2] > 1000 && lo[2] < 1600,
                 qPrintable(seen));
        QVERIFY2(p.type == 2 && Near(p.width, 800 / along, 0.001) && Near(p.sill, lo[2] / wallHeight, 0.001) &&
                     Near(p.height, 1 - lo[2] / wallHeight, 0.001),
                 qPrintable(seen));
        const double left = p.left;
        // Its height in パーツの配置: the opening follows it down.
        QVERIFY(Ui().commands().run(QStringLiteral("AllocateMenu"), -1));
        Prt_AllocateForm* form = Prt_AllocateForm::instance();
        QVERIFY(form);
        QLineEdit* z = form->findChild<QLineEdit*>(QStringLiteral("LocateText_2"));
        QVERIFY(z);
        z->setText(QStringLiteral("0"));
        QTest::keyClick(z, Qt::Key_Return);
        form->findChild<QAbstractButton*>(QStringLiteral("OKCmd"))->click();
        seen = bounds(door) + u' ' + opening();
        QVERIFY2(Near(lo[2], 0, 1) && Near(hi[2], 2000, 1), qPrintable(seen));
        QVERIFY2(p.type == 2 && Near(p.sill, 0, 0.001) && Near(p.height, 2000 / wallHeight, 0.001) &&
                     Near(p.left, left, 0.001),
                 qPrintable(seen));
        // A second door dropped on the wall in the top view sits on its
        // top and leaves the first one's opening as it is.
        const int32_t onTop = DropInWallHoleMode(U("ドア"), U("片開きドア"), 2, 0, 2200, sample_house::kWallHeight);
        QVERIFY(onTop > 0 && onTop != door);
        seen = bounds(onTop) + u' ' + opening();
        QVERIFY2(Near(lo[2], wallHeight, 1) && Near(hi[2], wallHeight + 2000, 1), qPrintable(seen));
        QVERIFY2(p.type == 2 && Near(p.sill, 0, 0.001) && Near(p.height, 2000 / wallHeight, 0.001) &&
                     Near(p.left, left, 0.001),
                 qPrintable(seen));
    }
};

QTEST_MAIN(PaletteLibraryTest)
#include "test_palette_library.moc"

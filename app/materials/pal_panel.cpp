/*
 * Builds the palette's widgets once and afterwards redraws them from g_pal, which holds the
 * listing, the selection and the scroll position. Clicks on kind tabs, sub-tabs and option buttons
 * go straight out to free functions, while presses on cells and drops on sub-tabs arrive through
 * one event filter. The geometry comes from layout(), which drawing, selection frame and scroll
 * range share and which also writes the cells per row back to g_pal. When the code itself changes
 * the sub-tabs or the scroll bar it sets filling_, so that their signals are not taken for the
 * user's choices.
 */
#include "materials/pal_panel.h"

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_state.h"
#include "core/mai_work_folder.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "materials/clr_color_table.h"
#include "materials/col_main_form.h"
#include "materials/color_sample.h"
#include "materials/pal_palette.h"
#include "platform/bitmap_bytes.h"
#include "platform/drag_pictures.h"
#include "platform/message_box.h"
#include "materials/pal_tex_form.h"
#include "materials/pal_mdl_form.h"
#include "materials/pal_name_form.h"
#include <QMenu>
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// In bytes. A parts file of exactly this size is still read directly; one byte more and
// CellPicture() goes through the cached copy.
constexpr qint64 kDirectLoadLimit = 102400;

// Kind tab pictograms: parts (a chair), textures (a checker), colours
// (three drops of colour), walk-through (two footprints); the chosen tab
// is drawn raised on a light face, the others dimmed.
QPixmap DrawKindPicture(int tab, bool chosen) {
    // Drawn at 32 pixels although the buttons show icons at 24, so the icon scales it down.
    QPixmap pm(32, 32);
    pm.fill(chosen ? QColor(255, 255, 225) : QColor(212, 208, 200));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = chosen ? QColor(0, 0, 128) : QColor(96, 96, 96);
    p.setPen(QPen(ink, 2));
    switch (tab) {
    case 1:  // chair
        p.drawLine(10, 6, 10, 26);
        p.drawLine(10, 17, 23, 17);
        p.drawLine(23, 17, 23, 26);
        break;
    case 2:  // checker
        // Sixteen squares of 4 pixels from (8, 8), filled where column plus row is even; the
        // outline after it closes the pattern at 16 by 16.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if ((x + y) % 2 == 0) p.fillRect(8 + x * 4, 8 + y * 4, 4, 4, ink);
        p.setBrush(Qt::NoBrush);
        p.drawRect(8, 8, 16, 16);
        break;
    case 3:  // colours
        p.setPen(Qt::NoPen);
        p.setBrush(chosen ? QColor(220, 40, 40) : QColor(150, 110, 110));
        p.drawEllipse(QPoint(11, 12), 5, 5);
        p.setBrush(chosen ? QColor(40, 160, 40) : QColor(110, 140, 110));
        p.drawEllipse(QPoint(21, 12), 5, 5);
        p.setBrush(chosen ? QColor(40, 80, 220) : QColor(110, 110, 150));
        p.drawEllipse(QPoint(16, 21), 5, 5);
        break;
    default:  // footprints
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRect(8, 14, 6, 11));
        p.drawEllipse(QRect(18, 6, 6, 11));
        break;
    }
    // White lines along the top and left edges give the raised look of the chosen tab.
    if (chosen) {
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(0, 0, 31, 0);
        p.drawLine(0, 0, 0, 31);
    }
    p.end();
    return pm;
}

// The tabs' pictures are drawn once and kept: an icon scales its picture
// for the button through the pixmap cache, keyed by the picture, so a
// picture drawn anew at each change of tab would leave a scaled copy in
// the cache every time.
QIcon KindPicture(int tab, bool chosen) {
    // One key for each tab and state, so four tabs make eight entries. The cache may drop an entry
    // when it runs full; the picture is then simply drawn and inserted again.
    const QString key = QStringLiteral("vxpalkind:%1:%2").arg(tab).arg(chosen ? 1 : 0);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = DrawKindPicture(tab, chosen);
        QPixmapCache::insert(key, pm);
    }
    return QIcon(pm);
}

// The leading bitmap of a file (scene, parts, colour file or image) of
// `length` bytes (0: the whole file); null when the file holds less than
// all of it.
QImage LeadingBitmap(const QString& path, int32_t length) {
    QFile f(path);
    // A file that cannot be opened gives the same null image as a short one, and the cell then
    // stays blank.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return Plt::BitmapFromBytes(f.read(length > 0 ? length : f.size()));
}

// DXF items get this drawn placeholder without their file being opened. The margin is fixed at 6
// pixels while the lettering follows the size: a 64 pixel cell gets 16 pixel letters.
QImage DxfPicture(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawRect(6, 6, size - 12, size - 12);
    p.drawLine(6, size - 6, size - 6, 6);
    QFont font = p.font();
    font.setPixelSize(size / 4);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("DXF"));
    return image;
}

// The picture of a listed item; null when there is none.
QImage CellPicture(const PalItem& item) {
    // Plain joining works because currentFolder ends with a slash after a listing.
    const QString path = g_pal.currentFolder + item.name;
    if (item.format == -1) return DxfPicture(g_pal.cellSize);
    // Without a work folder there is nowhere to keep a copy, so even a large file falls through to
    // the direct read at the end.
    if (item.format == 1 && QFileInfo(path).size() > kDirectLoadLimit && !Mai_WorkFolder().isEmpty()) {
        // Large parts files: a copy of the head bitmap below the work folder.
        QString folder = g_pal.currentFolder;
        while (folder.startsWith(u'/')) folder.remove(0, 1);
        // With its leading slashes removed the library folder nests below the work folder, and the
        // last four characters of the name, dot and extension, give way to .BMP:
        // "/lib/parts/chair.vxs" is kept as "lib/parts/chair.BMP" under g_workDir. The joining
        // relies on g_workDir ending with a separator.
        const QString cache = g_mai.g_workDir + folder + item.name.left(item.name.size() - 4) + QStringLiteral(".BMP");
        if (!QFileInfo::exists(cache)) {
            // The library's folder tree does not exist below the work folder at first, so it is
            // made before the engine is asked to write there.
            QDir().mkpath(QFileInfo(cache).path());
            const vxb::EnginePath source(path), target(cache);
            const vxb::QuietScope quiet;  // a file that cannot be read shows no picture
            if (!source.ok() || !target.ok() || Vxi_SaveThumbnail(source.c_str(), target.c_str()) < 0) return {};
        }
        // The copy holds nothing but the bitmap, hence length 0 for the whole file.
        return LeadingBitmap(cache, 0);
    }
    // Only the leading item.length bytes are read, not the model data behind them.
    return LeadingBitmap(path, item.length);
}

// Fits an image into a cell: wide images at the top, tall ones centred.
void CalcImgSize(int cw, int ch, int iw, int ih, int& x, int& y, int& w, int& h) {
    // With a size of zero or less the results are left untouched, so the caller must preset them;
    // cellImageRect() presets the full cell.
    if (cw <= 0 || ch <= 0 || iw <= 0 || ih <= 0) return;
    // The side that is relatively longer fills the cell and the other follows in proportion. In a
    // 64 by 64 cell an image of 200 by 100 becomes 64 by 32 at (0, 0), and one of 100 by 200
    // becomes 32 by 64 at (16, 0). A square one takes the second branch and fills the cell.
    if (double(iw) / cw > double(ih) / ch) {
        w = cw;
        h = int(std::lrint(double(cw) * ih / iw));
        x = y = 0;
    } else {
        h = ch;
        w = int(std::lrint(double(ch) * iw / ih));
        y = 0;
        x = int(std::lrint((cw - w) / 2.0));
    }
}

// The object name is more than a label: loadOptions() finds the combos by it, so a name changed
// here must be changed there too.
QComboBox* Combo(const QString& name, const QStringList& entries, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(entries);
    return c;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

void PalPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!frame.isEmpty()) {
        // Two pixels wide, all of it outside the picture, which covers what
        // lies inside.
        const QColor red(255, 0, 0);
        const QRect r = frame;
        // QRect's right() and bottom() are the last pixels inside, hence the plus 1 in the bars
        // beyond them. For a picture at (10, 10) of 64 by 64 right() is 73, so the right bar
        // covers columns 74 and 75. The top and bottom bars are 4 pixels longer and fill the
        // corners.
        p.fillRect(r.left() - 2, r.top() - 2, r.width() + 4, 2, red);
        p.fillRect(r.left() - 2, r.bottom() + 1, r.width() + 4, 2, red);
        p.fillRect(r.left() - 2, r.top(), 2, r.height(), red);
        p.fillRect(r.right() + 1, r.top(), 2, r.height(), red);
    }
}

void PalPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The callback is set from outside and may be empty, for instance while build() has not
    // assigned it yet.
    if (resized) resized();
}

PalettePanel::PalettePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PalettePanel"));
    build();
}

// A width of 0 keeps the row of tabs, option panels and cells from forcing a minimum width on the
// window; the height is still what the layout needs.
QSize PalettePanel::minimumSizeHint() const { return QSize(0, QWidget::minimumSizeHint().height()); }

void PalettePanel::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* tabs = new QVBoxLayout;
    tabs->setSpacing(0);
    const char* const tips[4] = {"パーツ", "テクスチャ", "色", "ウォークスルー"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("TabStrip1_%1").arg(i + 1));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(U(tips[i]));
        // The buttons are counted from 0 and the kind tabs from 1.
        connect(b, &QToolButton::clicked, this, [i] { Pal_TabStrip1Click(int16_t(i + 1)); });
        tabs->addWidget(b);
        kindTabs_[i] = b;
    }
    tabs->addStretch();
    row->addLayout(tabs);

    // Option panels.
    auto* colours = new QWidget(this);
    colours->setObjectName(QStringLiteral("Pic_SEL_0"));
    {
        auto* l = new QVBoxLayout(colours);
        l->setContentsMargins(2, 2, 2, 2);
        auto* c = Combo(QStringLiteral("CmbColObject"), {U("全体"), U("要素"), U("形状")}, colours);
        // A stored value outside the list is brought to the nearest entry. The signal is connected
        // only afterwards, so this first setting does not write back to the settings.
        c->setCurrentIndex(qBound(0, g_palSettings.colCfg0, 2));
        connect(c, &QComboBox::currentIndexChanged, this, [](int i) { g_palSettings.colCfg0 = i; });
        l->addWidget(c);
        const char* const caps[3] = {"色追加...", "色編集...", "色削除..."};
        for (int i = 0; i < 3; ++i) {
            colMak_[i] = Button(QStringLiteral("CmdColMak_%1").arg(i), U(caps[i]), colours);
            connect(colMak_[i], &QPushButton::clicked, this, [i] {
                // Adding a colour (button 0) needs no item; editing and removing pass the item's
                // name only when the selection lies inside the list, otherwise an empty one. All
                // of this is read at the click, not when the panel is built.
                const bool withItem = g_pal.selected >= 0 && i != 0 && g_pal.selected < int32_t(g_pal.items.size());
                Clr_OpenColorEditor(int16_t(i), int16_t(g_pal.chosenTab), int16_t(g_pal.selected), g_pal.currentFolder,
                                    withItem ? g_pal.items[g_pal.selected].name : QString());
                // Lists the sub-tab again once the editor call returns, so that the cells follow
                // the folder or the colours in use as they are now.
                Pal_TabStrip2Click(g_pal.chosenTab);
            });
            l->addWidget(colMak_[i]);
        }
    }
    auto* textures = new QWidget(this);
    textures->setObjectName(QStringLiteral("Pic_SEL_1"));
    {
        auto* l = new QVBoxLayout(textures);
        l->setContentsMargins(2, 2, 2, 2);
        auto* level = Combo(QStringLiteral("CmbObjectLv"), {U("全体"), U("要素"), U("形状"), U("面")}, textures);
        level->setCurrentIndex(qBound(0, g_palSettings.texCfg[0], 3));
        connect(level, &QComboBox::currentIndexChanged, this, [](int i) { g_palSettings.texCfg[0] = i; });
        auto* method =
            Combo(QStringLiteral("CmbMethod"), {U("平行投影"), U("円筒"), U("球"), U("直方体"), U("入れ替え")}, textures);
        auto* direction = Combo(QStringLiteral("CmbDirection"), {U("Ｚ軸"), U("Ｙ軸"), U("Ｘ軸")}, textures);
        direction->setCurrentIndex(qBound(0, g_palSettings.texCfg[1], 2));
        connect(direction, &QComboBox::currentIndexChanged, this, [](int i) { g_palSettings.texCfg[1] = i; });
        // Connected before the index is set below, unlike the other combos, so that a stored
        // method also takes effect on the axis combo and on Pal_UseDefalut. Entries 3 (box) and 4
        // (replace) take no axis; entry 4 alone makes a textured target keep its mapping.
        connect(method, &QComboBox::currentIndexChanged, this, [direction](int i) {
            g_palSettings.texCfg[2] = i;
            direction->setEnabled(i != 3 && i != 4);
            g_palTex.Pal_UseDefalut = i == 4 ? 1 : 0;
        });
        method->setCurrentIndex(qBound(0, g_palSettings.texCfg[2], 4));
        // Set once more by hand: a combo that already stands at entry 0 sends no signal when 0 is
        // chosen again.
        direction->setEnabled(g_palSettings.texCfg[2] != 3 && g_palSettings.texCfg[2] != 4);
        auto* settings = Button(QStringLiteral("CmdPathSet_1"), U("その他設定"), textures);
        connect(settings, &QPushButton::clicked, this, [] { Pal_TexForm::Execute(); });
        l->addWidget(level);
        l->addWidget(method);
        l->addWidget(direction);
        l->addWidget(settings);
    }
    auto* parts = new QWidget(this);
    parts->setObjectName(QStringLiteral("Pic_SEL_2"));
    {
        auto* l = new QVBoxLayout(parts);
        l->setContentsMargins(2, 2, 2, 2);
        auto* type = Combo(QStringLiteral("CmbFileType"),
                           {U("All(*.vxs,*.qvm,*.dxf)"), U("VXSﾃﾞｰﾀ(*.vxs)"), U("QVMﾃﾞｰﾀ(*.qvm)"), U("3次元DXF(*.dxf)")},
                           parts);
        type->setCurrentIndex(qBound(0, g_palSettings.mdlCfg0, 3));
        connect(type, &QComboBox::currentIndexChanged, this, [](int i) { g_palSettings.mdlCfg0 = i; });
        commentView_ = Button(QStringLiteral("CommentViewCmd"), U("コメント表示"), parts);
        // Stays off until setCommentEnabled() turns it on.
        commentView_->setEnabled(false);
        connect(commentView_, &QPushButton::clicked, this, [] { Pal_ShowComment(); });
        auto* dxf = Button(QStringLiteral("Set_MdlCmd"), U("その他設定"), parts);
        connect(dxf, &QPushButton::clicked, this, [] {
            int16_t result = 0;
            Pal_MdlForm::SetPaletteMdl(result);
        });
        l->addWidget(type);
        l->addWidget(commentView_);
        l->addWidget(dxf);
    }
    // The order is that of the kinds 1 to 3, and showOptionPanels() depends on it when it takes
    // kind - 1 as the index.
    picSel_ = {colours, textures, parts};
    // One width for the three option panels, wide enough that every
    // choice of their lists reads whole ("All(*.vxs,*.qvm,*.dxf)").
    int optionWidth = 120;
    for (QWidget* w : picSel_) optionWidth = std::max(optionWidth, w->sizeHint().width());
    for (QWidget* w : picSel_) {
        w->setFixedWidth(optionWidth);
        row->addWidget(w, 0, Qt::AlignTop);
    }

    itemsBox_ = new QWidget(this);
    auto* items = new QVBoxLayout(itemsBox_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    tabStrip2_ = new QTabBar(itemsBox_);
    tabStrip2_->setObjectName(QStringLiteral("TabStrip2"));
    tabStrip2_->setExpanding(false);
    tabStrip2_->setDrawBase(false);
    tabStrip2_->setUsesScrollButtons(true);
    // The index is -1 when the bar loses its last tab, which is no choice. The bar counts from 0,
    // g_pal.chosenTab from 1.
    connect(tabStrip2_, &QTabBar::currentChanged, this, [this](int i) {
        if (!filling_ && i >= 0) Pal_TabStrip2Click(i + 1);
    });
    tabStrip2_->installEventFilter(this);
    // Without this Qt would deliver no drag or drop events to the bar, and the event filter would
    // never see them.
    tabStrip2_->setAcceptDrops(true);
    items->addWidget(tabStrip2_);
    auto* area = new QHBoxLayout;
    area->setSpacing(0);
    picture1_ = new PalPicture(itemsBox_);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    // Room for one row: the picture plus 18 pixels for the caption line and gaps, 82 for a 64
    // pixel cell.
    picture1_->setMinimumHeight(g_pal.cellSize + 18);
    // The cells are laid out over the area's width: the option panels
    // beside it change that width without the panel changing size.
    picture1_->resized = [this] {
        // While a listing is still running the items are incomplete, so a change of size then
        // draws nothing.
        if (g_pal.listingDone && isVisible()) DispImage();
    };
    // A fixed stock of 32 cells, made once and reused for every page. An item's place in the list
    // is g_pal.firstShown plus the cell number, so no cell is tied to an item.
    for (int i = 0; i < 32; ++i) {
        img_[i] = new QLabel(picture1_);
        img_[i]->setObjectName(QStringLiteral("Img_%1").arg(i));
        // The label stretches its pixmap over its whole area, so the proportions of a picture
        // depend entirely on the geometry that cellImageRect() gives it.
        img_[i]->setScaledContents(true);
        img_[i]->installEventFilter(this);
        img_[i]->hide();
        fname_[i] = new QLabel(picture1_);
        fname_[i]->setObjectName(QStringLiteral("fname_%1").arg(i));
        fname_[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        fname_[i]->hide();
    }
    // The colour sample drawer's window: hidden, the cells take copies.
    colPicture_ = new QLabel(this);
    colPicture_->setObjectName(QStringLiteral("ColPicture"));
    colPicture_->hide();
    vScroll1_ = new QScrollBar(Qt::Vertical, itemsBox_);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    connect(vScroll1_, &QScrollBar::valueChanged, this, [this](int value) {
        if (filling_) return;
        // The bar counts rows, not items: at 8 cells a row the value 3 makes item 24 the first one
        // shown.
        g_pal.firstShown = value * qMax(1, g_pal.cellsPerRow);
        const int32_t r = qMax(1, g_pal.cellsPerRow);
        if (g_pal.selected >= 0 && (g_pal.selected < g_pal.firstShown || g_pal.selected >= g_pal.firstShown + r * r / 2))
            g_pal.selected = -1;
        if (g_pal.listingDone) DispImage();
    });
    area->addWidget(picture1_, 1);
    area->addWidget(vScroll1_);
    items->addLayout(area, 1);
    row->addWidget(itemsBox_, 1);

    walkHost_ = new QWidget(this);
    walkHost_->setObjectName(QStringLiteral("WalkPaletteHost"));
    auto* walk = new QHBoxLayout(walkHost_);
    walk->setContentsMargins(0, 0, 0, 0);
    walkHost_->hide();
    row->addWidget(walkHost_, 1);
    // Must come last, as it touches the kind tabs, the option panels, the items box and the
    // walk-through host made above.
    showKind(g_pal.kind);
}

void PalettePanel::loadOptions() {
    // Copies the values before any combo is touched, because setting a combo runs its handler,
    // which writes to g_palSettings. The method's handler also switches the axis combo and
    // Pal_UseDefalut, so those follow the loaded settings.
    const struct {
        const char* name;
        int32_t value;
    } combos[] = {{"CmbColObject", g_palSettings.colCfg0},
                  {"CmbObjectLv", g_palSettings.texCfg[0]},
                  {"CmbDirection", g_palSettings.texCfg[1]},
                  {"CmbMethod", g_palSettings.texCfg[2]},
                  {"CmbFileType", g_palSettings.mdlCfg0}};
    for (const auto& c : combos) {
        if (auto* box = findChild<QComboBox*>(QString::fromLatin1(c.name)))
            box->setCurrentIndex(qBound(0, c.value, box->count() - 1));
    }
}

void PalettePanel::showKind(int16_t kind) {
    // The library tabs run opposite to the kinds: parts are kind 3 but tab 1, colours kind 1 but
    // tab 3.
    const int chosenTab = kind == 3 ? 1 : kind == 2 ? 2 : kind == 1 ? 3 : 4;
    for (int i = 0; i < 4; ++i) kindTabs_[i]->setIcon(KindPicture(i + 1, i + 1 == chosenTab));
    const bool library = kind != 4;
    itemsBox_->setVisible(library);
    walkHost_->setVisible(!library);
    // This shows all three option panels together for a library kind; showOptionPanels() is what
    // narrows them to one.
    for (QWidget* w : picSel_) w->setVisible(library);
}

void PalettePanel::showOptionPanels(int16_t kind, bool any) {
    // Kind 1 shows the colour panel, 2 the textures, 3 the parts. With `any` false, or with kind
    // 4, all three are hidden.
    for (int i = 0; i < 3; ++i) picSel_[i]->setVisible(any && i == kind - 1);
}

void PalettePanel::setTabs(const QStringList& captions) {
    // Removing tabs moves the current one and the first tab added becomes current, and each such
    // change would otherwise start a listing. The caller has to choose and list a sub-tab itself.
    filling_ = true;
    while (tabStrip2_->count() > 0) tabStrip2_->removeTab(0);
    for (const QString& c : captions) tabStrip2_->addTab(c);
    filling_ = false;
}

void PalettePanel::selectTab(int32_t tab) {
    filling_ = true;
    // Only moves the mark on the bar, without listing anything. Tab 0 becomes index -1, which
    // QTabBar ignores, so the bar stays as it was.
    tabStrip2_->setCurrentIndex(tab - 1);
    filling_ = false;
}

int32_t PalettePanel::tabCount() const { return tabStrip2_->count(); }
// An empty bar has index -1 and so gives 0, the same value that means no sub-tab in
// g_pal.chosenTab.
int32_t PalettePanel::currentTab() const { return tabStrip2_->currentIndex() + 1; }

void PalettePanel::setCommentEnabled(bool on) { commentView_->setEnabled(on); }

// The add button is left out, since it needs no selected item.
void PalettePanel::setColorButtonsEnabled(bool edit, bool remove) {
    colMak_[1]->setEnabled(edit);
    colMak_[2]->setEnabled(remove);
}

// Works out the cell grid from the present size of the picture area. Although const, it also
// stores the cells per row in g_pal, where the scroll bar's handler reads them, so a call has an
// effect beyond its result.
PalettePanel::Layout PalettePanel::layout() const {
    Layout l{};
    l.W = picture1_->width();
    l.H = picture1_->height();
    l.L = fname_[0]->fontMetrics().height();
    l.c = g_pal.cellSize;
    // The cells keep two pixels from each other and from the area's sides:
    // room for the selection frame around a picture.
    l.r = qMax(1, (l.W - 2) / (l.c + 2));
    g_pal.cellsPerRow = l.r;
    // Only whole rows count. With H = 200, c = 64 and L = 16 there are 200 / 80 = 2 rows, so 9
    // cells a row make a page of 18. An area lower than one cell gives a page of 0, and nothing is
    // shown.
    l.page = l.r * (l.H / (l.c + l.L));
    l.rows = g_palSettings.palettePosition == 1 ? 1 : l.page / l.r;
    // The space left over is shared among the gaps, one more than there are cells: (600 - 9 * 64)
    // / 10 = 2.4, rounded to 2.
    l.gx = int(std::lrint(double(l.W - l.r * l.c) / (l.r + 1)));
    l.gy = g_palSettings.palettePosition == 1 ? 2
                                              : int(std::lrint(double(l.H - l.rows * (l.c + l.L)) / (l.rows + 1)));
    return l;
}

// Capped at the number of cell labels that build() makes.
int32_t PalettePanel::cellsOnPage() const { return qMin(32, layout().page); }

QRect PalettePanel::cellImageRect(const Layout& l, int cell) const {
    const int k = g_pal.firstShown + cell;
    // Starts from the full cell, which stands when the item is out of range or has no size.
    int x = 0, y = 0, w = l.c, h = l.c;
    if (k >= 0 && k < int(g_pal.items.size())) CalcImgSize(l.c, l.c, g_pal.items[k].width, g_pal.items[k].height, x, y, w, h);
    const int col = cell % l.r, rowN = cell / l.r;
    // The caption line lies above the picture, hence the extra l.L. With r = 9, gx = 2, gy = 13, c
    // = 64 and L = 16, cell 10 is column 1 of row 1, and its square begins at x = 2 + 66 = 68 and
    // y = 13 + 93 + 16 = 122.
    return QRect(l.gx + col * (l.gx + l.c) + x, l.gy + rowN * (l.gy + l.c + l.L) + l.L + y, w, h);
}

// Draws the page that begins at g_pal.firstShown into the fixed cells and ends by putting the
// selection frame back. It neither lists files nor moves the scroll bar.
void PalettePanel::DispImage() {
    picture1_->frame = QRect();
    if (g_pal.items.empty()) {
        for (int i = 0; i < 32; ++i) {
            img_[i]->clear();
            img_[i]->hide();
            fname_[i]->clear();
            fname_[i]->hide();
        }
        picture1_->update();
        return;
    }
    const Layout l = layout();
    // The file browser's thumbnail cache goes first.
    if (!g_mai.g_workDir.isEmpty()) {
        // Reached only with a work folder set: an empty path would make QDir mean the current
        // directory, and files would be deleted there.
        const QDir work(g_mai.g_workDir);
        for (const QString& f : work.entryList({QStringLiteral("~qvimg*.bmp")}, QDir::Files)) QFile::remove(work.filePath(f));
    }
    // The colours in use are drawn by the colour sample drawer, so that
    // their transparency, highlight and emission show; the drawer works on
    // the current colour record, which is given back afterwards.
    const bool samples = g_pal.filetype == 3 && g_pal.chosenTab == 1;
    const ColorRecord kept = g_clr.g_currentColor;
    if (samples) {
        // The hidden label takes the cell's size before the drawer is bound to it, so that its
        // samples come out at the size of a cell.
        colPicture_->resize(l.c, l.c);
        vxcol::Vxi_SetCheckerMode(1);
        vxcol::Vxi_InitColorSample(colPicture_, l.c, l.c);
    }
    for (int i = 0; i < 32; ++i) {
        img_[i]->hide();
        fname_[i]->hide();
        const int k = g_pal.firstShown + i;
        if (k >= int(g_pal.items.size()) || i >= l.page) {
            // The label is used again for other pages, so the picture, text and tip of an earlier
            // item must go with it.
            img_[i]->clear();
            img_[i]->setToolTip(QString());
            fname_[i]->clear();
            fname_[i]->setToolTip(QString());
            continue;
        }
        // A reference, because the name of a colour in use is refreshed in the list itself below.
        PalItem& item = g_pal.items[k];
        QImage picture;
        if (samples) {
            vxb::EngineString name;
            ColorValues v{};
            // For a colour in use the length holds the negated engine index, so -12 asks for
            // colour 12. When the engine does not return 0 the old name stays and the cell has no
            // picture.
            if (Vxi_GetColor(-item.length, &v, name.out()) == 0) {
                item.name = name.text();
                g_clr.g_currentColor = Clr_Normalised(v);
                Clr_SetColorSamples();
                // Taken at once, since the next colour is drawn into the same label.
                picture = colPicture_->pixmap().toImage();
            }
        } else {
            picture = CellPicture(item);
        }
        // A caption that does not fit its cell ends in an ellipsis; the
        // cell's tip shows it whole.
        const QString caption = Pal_CellCaption(item);
        const QString shown =
            fname_[i]->fontMetrics().elidedText(Pal_CutCaption(caption), Qt::ElideRight, l.c - 2);
        fname_[i]->setText(shown);
        // Compared with the whole caption, so a name shortened by Pal_CutCaption() without an
        // ellipsis gets its tip as well.
        const QString tip = shown == caption ? QString() : caption;
        fname_[i]->setToolTip(tip);
        img_[i]->setToolTip(tip);
        const int col = i % l.r, rowN = i / l.r;
        fname_[i]->setGeometry(l.gx + col * (l.gx + l.c) + 1, l.gy + rowN * (l.gy + l.c + l.L), l.c, l.L);
        fname_[i]->show();
        img_[i]->setGeometry(cellImageRect(l, i));
        // A cell without a picture is still shown, as an empty label that can be pressed, selected
        // and dragged.
        if (picture.isNull()) img_[i]->clear();
        else img_[i]->setPixmap(QPixmap::fromImage(picture));
        img_[i]->show();
    }
    if (samples) {
        vxcol::Vxi_TermColorSample(colPicture_);
        g_clr.g_currentColor = kept;
        // An open colour editor gets its own sample window back.
        if (g_clr.editor) g_clr.editor->rebindSample();
    }
    // The cell number is relative to the page. With nothing selected, or a selection before this
    // page, it is negative and DispSelect() leaves the frame off.
    DispSelect(g_pal.selected - g_pal.firstShown);
}

// Moves the frame to cell p of the page and makes that item the selected one. A cell before the
// page or past the end of the list only removes the frame; g_pal.selected keeps its value.
void PalettePanel::DispSelect(int32_t p) {
    picture1_->frame = QRect();
    picture1_->update();
    if (p < 0 || g_pal.firstShown + p >= int32_t(g_pal.items.size())) return;
    // Around the picture as it is shown.
    picture1_->frame = p < 32 && img_[p]->isVisibleTo(picture1_) ? img_[p]->geometry() : cellImageRect(layout(), p);
    // The frame set just before uses the cell's own geometry if it is laid out, else a computed
    // one. isVisibleTo() asks about the cell alone, so it also holds while the whole palette is
    // hidden.
    g_pal.selected = g_pal.firstShown + p;
    Pal_ShowItemStatus();
}

void PalettePanel::ScrollSet() {
    if (g_pal.items.empty()) {
        vScroll1_->setEnabled(false);
        return;
    }
    const Layout l = layout();
    const int32_t r = l.r;
    // The number of the last row, counted from 0: 20 items at 8 a row give 27 / 8 - 1 = 2. The bar
    // can thus bring the last row to the top of the area.
    int32_t last = qMax(0, (int32_t(g_pal.items.size()) + r - 1) / r - 1);
    const int32_t value = g_pal.firstShown / r;
    // If the position lies past the end of a shorter list the range is stretched to it; otherwise
    // the bar would clamp its value and no longer agree with g_pal.firstShown.
    if (last < value) last = value;
    // Both setters can send valueChanged, whose handler would change firstShown and redraw.
    filling_ = true;
    vScroll1_->setMaximum(last);
    vScroll1_->setValue(value);
    // A page is the number of rows in view, but at least 1, so that paging still moves when not
    // even one row fits.
    vScroll1_->setPageStep(g_palSettings.palettePosition == 1 || l.rows == 0 ? 1 : l.rows);
    filling_ = false;
    vScroll1_->setEnabled(true);
}

bool PalettePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabStrip2_ && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves both.
        // They are accepted only while the colours in use are listed, as only those can be saved
        // into a folder this way.
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData()->hasFormat(QString::fromLatin1(kPalDragMime)) || g_pal.kind != 1 || g_pal.chosenTab != 1)
            return false;
        e->acceptProposedAction();
        return true;
    }
    if (watched == tabStrip2_ && event->type() == QEvent::Drop) {
        // The selected colour in use dropped on a colour folder's sub-tab
        // is saved there as a colour file.
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData()->hasFormat(QString::fromLatin1(kPalDragMime)) || g_pal.kind != 1 || g_pal.chosenTab != 1)
            return false;
        e->acceptProposedAction();
        const int tab = tabStrip2_->tabAt(e->position().toPoint()) + 1;
        // A drop beside the tabs gives tab 0, and tab 1 is the colours in use themselves; neither
        // is a folder. The event still counts as handled.
        if (tab <= 1 || g_pal.selected < 0 || g_pal.selected >= int32_t(g_pal.items.size())) return true;
        // Mode 0 is the one the add button passes, here with the target sub-tab and its folder.
        // The folder is taken by the tab's index, so tabFolders must run parallel to the bar, and
        // it gets the slash that the editor's other callers have from currentFolder.
        if (Plt::ShowMessage(this, QString(),
                             U("この色を[") + tabStrip2_->tabText(tab - 1) + U("]にファイルとして保存しますか？"),
                             Plt::MsgIcon::None, Plt::MsgButtons::YesNo, Plt::MsgAnswer::Yes) == Plt::MsgAnswer::Yes)
            Clr_OpenColorEditor(0, int16_t(tab), int16_t(g_pal.selected), g_pal.tabFolders[tab - 1] + u'/',
                                g_pal.items[g_pal.selected].name);
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(watched, event);
    if (watched == tabStrip2_) {
        // The right button offers the sub-tab folder commands (not for the
        // colours in use, which have no folder).
        auto* me = static_cast<QMouseEvent*>(event);
        // Returning false hands the press on to the bar, so the left button goes on choosing
        // sub-tabs.
        if (me->button() != Qt::RightButton || (g_pal.kind == 1 && g_pal.chosenTab == 1) || g_pal.chosenTab < 1)
            return false;
        // The commands apply to the chosen sub-tab, even when the pointer is over another one.
        g_pal.rightClickedTab = g_pal.chosenTab;
        const int16_t saved = g_cmd.g_editState;
        g_cmd.g_editState = 18;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("TabEditMenu"));
        const char* const entries[3] = {"フォルダの追加...", "名前の変更...", "フォルダの削除..."};
        QAction* chosen = nullptr;
        QList<QAction*> acts;
        for (const char* e : entries) acts << menu.addAction(U(e));
        chosen = menu.exec(me->globalPosition().toPoint());
        // The edit state is 18 only while the menu is open and is put back before the command
        // runs.
        g_cmd.g_editState = saved;
        // The entries count from 1 in the order of the menu; a menu closed without a choice does
        // nothing.
        if (chosen) Mai_TabEdit(int16_t(acts.indexOf(chosen) + 1));
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (watched != img_[i]) continue;
        auto* me = static_cast<QMouseEvent*>(event);
        // Bit 1 is Shift and bit 2 Ctrl, so both together give 3.
        const int16_t shift = int16_t(((me->modifiers() & Qt::ShiftModifier) ? 1 : 0) |
                                      ((me->modifiers() & Qt::ControlModifier) ? 2 : 0));
        // An item that may not be dragged ends the press here, for the right button too.
        if (!Pal_SelectCell(i, shift)) return true;
        if (me->button() == Qt::RightButton) {
            // The right button opens the editor in mode 1, as the edit button does, but only for
            // colours. For textures and parts it selects the cell and nothing more.
            if (g_pal.kind == 1 && g_pal.selected >= 0) {
                Clr_OpenColorEditor(1, int16_t(g_pal.chosenTab), int16_t(g_pal.selected), g_pal.currentFolder,
                                    g_pal.items[g_pal.selected].name);
                Pal_TabStrip2Click(g_pal.chosenTab);
            }
            return true;
        }
        // Selected first, dragged second: the mime data does not name the item, so a target that
        // asks gets whatever is selected in g_pal.
        startDrag(i);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QDrag* PalettePanel::makeDrag(int cell) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // Carries only the file type as a decimal number. The drag object takes ownership of the mime
    // data.
    data->setData(QString::fromLatin1(kPalDragMime), QByteArray::number(g_pal.filetype));
    drag->setMimeData(data);
    // The label keeps its pixmap at full size and scales it only on screen, so it is brought to
    // the size the user sees. Without a picture the drag has none either.
    if (!img_[cell]->pixmap().isNull()) drag->setPixmap(img_[cell]->pixmap().scaled(img_[cell]->size()));
    // File type 2 leads to DragBMP.ico and DragBMP2.ico; any type other than 2 and 3 uses the
    // parts pointers.
    const QString stem = g_pal.filetype == 2 ? QStringLiteral("DragBMP")
                         : g_pal.filetype == 3 ? QStringLiteral("DragCOL")
                                               : QStringLiteral("DragQVM");
    Plt::SetDragPointers(drag, stem + QStringLiteral(".ico"), stem + QStringLiteral("2.ico"));
    return drag;
}

// exec() returns only when the drag has ended, so the drop is dealt with while the mouse press is
// still being handled.
void PalettePanel::startDrag(int cell) { makeDrag(cell)->exec(Qt::CopyAction); }

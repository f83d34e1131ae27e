/*
 * Runs the modal start menu, with a page of wizard icons, a file browser and a menu of three ways
 * to begin, and hands the choice back through the reference arguments of Wiz_Select. Wiz_Select
 * builds the form, loads the wizards, opens the remembered tab, runs the dialog and then reads
 * page_, chosenWizard_, selected_ and makeItem_. The buttons end in finish or fileOk, which store
 * the tab and set result_ before closing. On the file page, files_ and the rows of picture1_ run
 * in parallel, so SearchFile has to rebuild both together.
 */
#include "dialogs/wiz_open_form.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/install_info.h"
#include "core/set_store.h"
#include "core/utl_helpers.h"
#include "platform/vx_binding.h"
#include "core/wzl_wizards.h"
#include "dialogs/fdl_common.h"
#include "dialogs/file_select_form.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

// The wizards of the list that are registered, in list order.
QList<WizardEntry> InstalledWizards() {
    QList<WizardEntry> list;
    // The loop is bounded by the count as well as by the list's size, so a count larger than the
    // list does no harm. Entries without a key are left out, so a position in the result need not
    // be the position in g_wizards.
    for (int32_t i = 0; i < g_wzl.g_wizardCount && i < static_cast<int32_t>(g_wzl.g_wizards.size()); ++i)
        if (!g_wzl.g_wizards[static_cast<std::size_t>(i)].key.isEmpty())
            list.append(g_wzl.g_wizards[static_cast<std::size_t>(i)]);
    return list;
}


QString U(const char* s) { return QString::fromUtf8(s); }

// Set only while Wiz_Select runs its form, which lives on the stack there; instance() gives null
// at other times.
Wiz_OpenForm* g_instance = nullptr;

constexpr int32_t kHouseWizardId = 10000;
const char* const kHouseWizardName = "ドモラ簡易作成";
const char* const kScriptName = "~QVWIZ.QVS";

// Joins base and number with an underscore, so "NewImg" and 2 give "NewImg_2".
QString Named(const char* base, int index) { return QString::fromLatin1(base) + u'_' + QString::number(index); }

QString Bitmap(const char* name) { return g_installInfo.ProgramDir() + QStringLiteral("bitmap/") + QLatin1String(name); }

// A picture of the program folder, or the drawn stand-in when the file is
// not there.
QPixmap Picture(const char* file, const QPixmap& drawn) {
    // A pixmap is null when its file is missing or cannot be decoded, so both cases fall back to
    // the drawing.
    QPixmap p(Bitmap(file));
    return p.isNull() ? drawn : p;
}

// A tab of the panel: a rounded tab with its caption, light for the page
// shown and grey (the background's drawing of it) for the others.
QPixmap TabPicture(const QSize& size, const QString& caption, bool shown = true) {
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QFont font = g.font();
    font.setPixelSize(qMax(8, size.height() - 9));
    g.setFont(font);
    g.setBrush(shown ? QColor(255, 250, 230) : QColor(176, 176, 176));
    g.setPen(QPen(QColor(120, 90, 40), 1));
    // The rectangle reaches below the pixmap, which cuts off its lower rounded corners and leaves
    // a tab rounded only at the top. At a height of 21 it ends at 27.5, and the lower curves start
    // at 21.5, just outside.
    g.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() + 6), 6, 6);
    g.setPen(Qt::black);
    g.drawText(p.rect(), Qt::AlignCenter, caption);
    return p;
}

// A house: grey for an item not chosen, coloured for the chosen one.
QPixmap HousePicture(bool chosen) {
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor wall = chosen ? QColor(250, 220, 150) : QColor(200, 200, 200);
    const QColor roof = chosen ? QColor(200, 40, 30) : QColor(120, 120, 120);
    g.setPen(QPen(Qt::black, 1.5));
    g.setBrush(wall);
    g.drawRect(QRectF(10, 22, 28, 22));
    g.setBrush(roof);
    const QPointF top[3] = {{4, 24}, {24, 6}, {44, 24}};
    g.drawPolygon(top, 3);
    g.setBrush(chosen ? QColor(120, 170, 230) : QColor(160, 160, 160));
    g.drawRect(QRectF(15, 28, 8, 8));
    g.drawRect(QRectF(27, 30, 7, 14));
    return p;
}

// The plain "new" icon: a sheet with a folded corner.
QPixmap NewIcon() {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(Qt::white);
    const QPointF sheet[5] = {{6, 2}, {20, 2}, {26, 8}, {26, 30}, {6, 30}};
    g.drawPolygon(sheet, 5);
    g.drawLine(QPointF(20, 2), QPointF(20, 8));
    g.drawLine(QPointF(20, 8), QPointF(26, 8));
    return p;
}

struct Filter {
    const char* text;
    QStringList extensions;
};
const QList<Filter>& Filters() {
    // The order is that of the entries in combo1_: SearchFile uses the combo's index to find the
    // extensions, and the stored WizardComboIndex refers to it too.
    static const QList<Filter> filters = {
        {"すべてのデータ(*.vxs;*.qvm)", {QStringLiteral("vxs"), QStringLiteral("qvm")}},
        {"VXSデータ(*.vxs)", {QStringLiteral("vxs")}},
        {"QVMデータ(*.qvm)", {QStringLiteral("qvm")}},
    };
    return filters;
}

}  // namespace

// Page 1's icon area: the red outline around the chosen icon.
class WizIconPicture : public QWidget {
public:
    using QWidget::QWidget;
    // In the coordinates of this widget; a null rectangle draws no outline. chooseIcon sets it and
    // then asks for the repaint.
    QRect frame;

protected:
    void paintEvent(QPaintEvent*) override {
        if (frame.isNull()) return;
        QPainter p(this);
        p.setPen(Qt::red);
        p.drawRect(frame);
    }
};

Wiz_OpenForm* Wiz_OpenForm::instance() { return g_instance; }

QString Wiz_OpenForm::Wiz_GetQVPath() { return g_installInfo.InstallDir(); }

// The parts are joined without a separator, so the path from Wiz_GetQVPath has to end with one.
QString Wiz_OpenForm::HouseWizardProgram() { return Wiz_GetQVPath() + QStringLiteral("WIZARD/QVHOUSE/QVHOUSE.EXE"); }

// A folder or a file without execute permission counts as not installed, just as a missing file
// does.
bool Wiz_OpenForm::WizardInstalled(const QString& program) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}

namespace {
const char* const kNotInstalled = "このウィザードはインストールされていません。";
}  // namespace

Wiz_OpenForm::Wiz_OpenForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Wiz_OpenForm"));
    setWindowTitle(U("ドモラ２ 作業メニュー"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    // Greyed items (a wizard that is not installed) stay legible on the
    // grey panel: their text keeps a contrast of more than 4.5 to 1.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(0x4d, 0x4d, 0x4d));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QHBoxLayout;
    // Indexed by page number, which starts at 1, so the first entry is a filler. The divisions
    // give 75, 124 and 80 pixels of width at a height of 21.
    const QSize sizes[4] = {{}, {1125 / 15, 315 / 15}, {1860 / 15, 315 / 15}, {960 / 15 + 16, 315 / 15}};
    // The reverse order puts the menu tab of page 3 at the left.
    for (int page : {3, 2, 1}) {
        selTabImg_[page] = new QLabel(this);
        selTabImg_[page]->setObjectName(Named("SelTabImg", page));
        selTabImg_[page]->setFixedSize(sizes[page]);
        // Labels have no clicked signal, so eventFilter turns mouse presses on them into tabClick
        // calls.
        selTabImg_[page]->installEventFilter(this);
        tabs->addWidget(selTabImg_[page]);
    }
    tabs->addStretch();
    layout->addLayout(tabs);
    // Being a child of tab 1, the cover can take that tab's rect() as its own geometry. It stays
    // hidden until Wiz_Select finds fewer than two wizards.
    coverShape_ = new QWidget(selTabImg_[1]);
    coverShape_->setGeometry(selTabImg_[1]->rect());
    coverShape_->setObjectName(QStringLiteral("CoverShape"));
    coverShape_->setAutoFillBackground(true);
    coverShape_->setPalette(pal);
    coverShape_->hide();

    pages_ = new QStackedWidget(this);
    // The array and the stack count from 0 while page_ counts from 1, so page p is found at p - 1.
    pagePicture_[0] = buildNewPage();
    pagePicture_[1] = buildFilePage();
    pagePicture_[2] = buildMakePage();
    for (int i = 0; i < 3; ++i) {
        pagePicture_[i]->setObjectName(Named("PagePicture", i));
        pages_->addWidget(pagePicture_[i]);
    }
    layout->addWidget(pages_);
    const QSize hint = sizeHint();
    // The size is at least 513 by 328 pixels and grows when the fonts in use make the layout ask
    // for more room. It is read after the pages are added, because they decide the hint.
    setFixedSize(qMax(7695 / 15, hint.width()), qMax(4920 / 15, hint.height()));
}

Wiz_OpenForm::~Wiz_OpenForm() {
    if (g_instance == this) g_instance = nullptr;
}

QWidget* Wiz_OpenForm::buildNewPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    picture2_ = new WizIconPicture(page);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setMinimumHeight(100);
    layout->addWidget(picture2_, 1);
    auto* img = new QLabel(picture2_);
    img->setObjectName(Named("NewImg", 0));
    img->setGeometry(16, 16, 32, 32);
    img->setScaledContents(true);
    const QPixmap icon(Bitmap("domora2.ico"));
    img->setPixmap(icon.isNull() ? NewIcon() : icon);
    img->installEventFilter(this);
    auto* label = new QLabel(U("新規"), picture2_);
    label->setObjectName(Named("NewLabel", 0));
    label->setAlignment(Qt::AlignHCenter);
    label->setGeometry(0, 52, 64, 16);
    // Entry 0 of both lists is the plain "new" item. LoadWizardInfo appends the wizards behind it
    // and places each one relative to the entry before, so this one must exist first.
    newImg_.append(img);
    newLabel_.append(label);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    newOk_ = new QPushButton(U("ＯＫ"), page);
    newOk_->setObjectName(QStringLiteral("NewOKCmd"));
    newCancel_ = new QPushButton(U("ｷｬﾝｾﾙ"), page);
    newCancel_->setObjectName(QStringLiteral("NewCancelCmd"));
    buttons->addWidget(newOk_);
    buttons->addWidget(newCancel_);
    layout->addLayout(buttons);
    connect(newOk_, &QPushButton::clicked, this, &Wiz_OpenForm::newOk);
    connect(newCancel_, &QPushButton::clicked, this, [this] { finish(0); });
    return page;
}

QWidget* Wiz_OpenForm::buildFilePage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    drive1_ = new FdlDriveList(page);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    dir1_ = new FdlFolderList(page);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    combo1_ = new QComboBox(page);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    picture1_ = new QListWidget(page);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setViewMode(QListView::IconMode);
    picture1_->setIconSize(QSize(60, 60));
    picture1_->setResizeMode(QListView::Adjust);
    picture1_->setMovement(QListView::Static);
    picture1_->setDragEnabled(false);
    fileNameText_ = new QLineEdit(page);
    fileNameText_->setObjectName(QStringLiteral("FileNameText"));
    fileNameText_->setReadOnly(true);
    fileComment_ = new QPlainTextEdit(page);
    fileComment_->setObjectName(QStringLiteral("Filecomment"));
    fileComment_->setReadOnly(true);
    fileComment_->setFixedHeight(40);
    okCommand_ = new QPushButton(U("ＯＫ"), page);
    okCommand_->setObjectName(QStringLiteral("OKCommand"));
    cancelCommand_ = new QPushButton(U("ｷｬﾝｾﾙ"), page);
    cancelCommand_->setObjectName(QStringLiteral("CancelCommand"));
    grid->addWidget(drive1_, 0, 0);
    grid->addWidget(dir1_, 1, 0, 2, 1);
    grid->addWidget(combo1_, 3, 0);
    grid->addWidget(picture1_, 0, 1, 3, 2);
    grid->addWidget(fileNameText_, 3, 1, 1, 2);
    auto* frame1 = new QGroupBox(U("表示"), page);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* sizes = new QHBoxLayout(frame1);
    const char* const captions[3] = {"小", "中", "大"};
    for (int i = 0; i < 3; ++i) {
        sizeOption_[i] = new QRadioButton(U(captions[i]), frame1);
        sizeOption_[i]->setObjectName(Named("SizeOption", i));
        sizes->addWidget(sizeOption_[i]);
        connect(sizeOption_[i], &QRadioButton::clicked, this, &Wiz_OpenForm::sizeOptionClick);
    }
    sizeOption_[1]->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand to set the first icon and
    // grid sizes. It needs picture1_ and all three radio buttons to exist already.
    sizeOptionClick();
    grid->addWidget(frame1, 5, 0, 1, 2);
    grid->addWidget(fileComment_, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okCommand_);
    buttons->addWidget(cancelCommand_);
    grid->addLayout(buttons, 4, 2);
    connect(drive1_, &FdlDriveList::driveChosen, this, [this](const QString& drive) {
        // When the drive is not ready and the user gives up retrying, the drive list goes back to
        // the last drive that worked and the folder list is not touched.
        if (!Fdl_DriveReady(drive) && !Fdl_AskDriveRetry(this, drive)) {
            drive1_->setDrive(lastGoodDrive_);
            return;
        }
        lastGoodDrive_ = drive;
        dir1_->setPath(dir1_->folderOnDrive(drive));
    });
    // A new folder brings the drive list into line and refills the file list, whether the user or
    // ChangeDriveAndFolder caused the change.
    connect(dir1_, &FdlFolderList::pathChanged, this, [this](const QString& folder) {
        drive1_->follow(folder);
        SearchFile();
    });
    // activated comes from the user's choice only, not from setCurrentIndex, so SetCombo can fill
    // the box without starting a search.
    connect(combo1_, qOverload<int>(&QComboBox::activated), this, [this] { SearchFile(); });
    connect(picture1_, &QListWidget::itemSelectionChanged, this, &Wiz_OpenForm::fileSelected);
    connect(picture1_, &QListWidget::itemDoubleClicked, this, [this] { fileOk(1); });
    connect(okCommand_, &QPushButton::clicked, this, [this] { fileOk(1); });
    connect(cancelCommand_, &QPushButton::clicked, this, [this] { fileOk(0); });
    return page;
}

QWidget* Wiz_OpenForm::buildMakePage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(U("家作りをはじめましょう。"), page), 0, 0, 1, 3);
    const char* const titles[3] = {"家を作る準備をする", "モデルハウスを開く", "新規作成"};
    const char* const notes[3] = {"敷地や建物の大きさ、壁の厚さ、階層などを指定してから作成します。",
                                  "一戸建て、マンション、事務所といったサンプルを開きます。",
                                  "新しく作成を始めます。階層などの設定が必要です。"};
    for (int i = 0; i < 3; ++i) {
        makeImage_[i] = new QLabel(page);
        makeImage_[i]->setObjectName(Named("MakeImage", i));
        makeImage_[i]->setPixmap(Picture("house1.bmp", HousePicture(false)));
        makeImage_[i]->installEventFilter(this);
        makeLabel_[i] = new QLabel(U(titles[i]), page);
        makeLabel_[i]->setObjectName(Named("MakeLabel", i));
        makeLabel_[i]->installEventFilter(this);
        auto* note = new QLabel(U(notes[i]), page);
        note->setWordWrap(true);
        // Each choice takes two grid rows: titles are in rows 1, 3 and 5 with their notes below in
        // 2, 4 and 6, and the picture spans both.
        grid->addWidget(makeImage_[i], 1 + 2 * i, 0, 2, 1);
        grid->addWidget(makeLabel_[i], 1 + 2 * i, 1);
        grid->addWidget(note, 2 + 2 * i, 1);
    }
    makeOk_ = new QPushButton(U("ＯＫ"), page);
    makeOk_->setObjectName(QStringLiteral("MakeOkCmd"));
    makeCancel_ = new QPushButton(U("ｷｬﾝｾﾙ"), page);
    makeCancel_->setObjectName(QStringLiteral("MakeCancelCmd"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(makeOk_);
    buttons->addWidget(makeCancel_);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2, 6, 1);
    auto* note = new QLabel(U("作業ファイルの履歴や自動保存ファイルから始めるときは、キャンセルを押してください。"), page);
    note->setWordWrap(true);
    grid->addWidget(note, 7, 0, 1, 3);
    connect(makeOk_, &QPushButton::clicked, this, &Wiz_OpenForm::makeOk);
    connect(makeCancel_, &QPushButton::clicked, this, [this] { finish(0); });
    return page;
}

// ---- choosing ------------------------------------------------------------------------

int16_t Wiz_OpenForm::Wiz_Select(QString& path, QString& fileName, int32_t& offset, int16_t& selflg, int32_t& wid,
                                  QString& wname) {
    Wiz_OpenForm form(Mai_Window());
    g_instance = &form;
    if (QWidget* main = form.parentWidget()) {
        const QRect m = main->frameGeometry();
        // Centred on the main window's outer frame: a form 513 wide over a window 1000 wide at x
        // 100 goes to 100 + 487 / 2 = 343. Without a parent the form is not moved here.
        form.move(m.left() + (m.width() - form.width()) / 2, m.top() + (m.height() - form.height()) / 2);
    }
    form.lastGoodDrive_ = form.drive1_->drive();
    form.lastGoodFolder_ = form.dir1_->path();
    form.chosenWizard_ = -1;
    // This loads the wizard list, so it has to come before the count is read on the next line. It
    // also needs the "new" icon that the constructor made.
    form.LoadWizardInfo();
    form.newPageAvailable_ = g_wzl.g_wizardCount >= 2;
    if (!form.newPageAvailable_) {
        form.coverShape_->show();
        form.coverShape_->raise();
    }
    // A house wizard that is not installed cannot be chosen; the sample
    // houses come first then.
    const bool houseWizard = WizardInstalled(HouseWizardProgram());
    for (QLabel* l : {form.makeImage_[0], form.makeLabel_[0]}) {
        l->setEnabled(houseWizard);
        l->setToolTip(houseWizard ? QString() : U(kNotInstalled));
    }
    // With -1 no page counts as current, so tabClick does not take its early return for the page
    // already shown and really sets up the first one.
    form.page_ = -1;
    form.tabClick(form.Wiz_GetTabIndex());
    // makeItemClick redraws the item chosen before, so makeItem_ needs a valid index first. If the
    // house wizard is missing, item 0 is disabled and would be refused, hence item 1.
    form.makeItem_ = 0;
    form.makeItemClick(houseWizard ? 0 : 1);
    form.result_ = 0;
    Plt::RunModal(form);
    g_instance = nullptr;

    const int16_t result = form.result_;
    // The arguments are filled according to the page last shown, even after a cancel, so a caller
    // has to look at the returned result before using them. Arguments that a page does not concern
    // keep the values they came in with.
    switch (form.page_) {
    case 1:
        if (form.chosenWizard_ <= 0) {
            selflg = 0;
        } else if (form.chosenWizard_ - 1 < InstalledWizards().size()) {
            const WizardEntry w = InstalledWizards()[form.chosenWizard_ - 1];
            selflg = 1;
            path = w.ExePath;
            fileName = QString::fromLatin1(kScriptName);
            wid = w.WizardID;
            wname = w.WizardName;
        }
        break;
    case 2:
        selflg = 2;
        path = Fdl_WithSeparator(form.folderPath());
        if (form.selected_ >= 0) {
            fileName = form.files_[form.selected_].name;
            // The offset is the length that Fdl_BmpSize reported for this file in SearchFile; the
            // comment and thumbnail readers are given the same value.
            offset = form.files_[form.selected_].length;
        }
        break;
    case 3:
        if (form.makeItem_ == 0) {
            selflg = 1;
            path = HouseWizardProgram();
            fileName = QString::fromLatin1(kScriptName);
            wid = kHouseWizardId;
            wname = U(kHouseWizardName);
        } else if (form.makeItem_ == 2) {
            selflg = 0;
        }
        break;
    default:
        break;
    }
    return result;
}

bool Wiz_OpenForm::LoadWizardInfo() {
    Wzl_LoadWizardList();
    const QList<WizardEntry> wizards = InstalledWizards();
    for (int k = 1; k <= wizards.size(); ++k) {
        auto* img = new QLabel(picture2_);
        img->setObjectName(Named("NewImg", k));
        // Each icon stands 64 pixels to the right of the one before: 16, 80, 144 and so on. The
        // labels follow the same step from 0, which keeps every caption centred under its icon.
        img->setGeometry(newImg_[k - 1]->x() + 64, 16, 32, 32);
        img->setScaledContents(true);
        img->setPixmap(QPixmap(wizards[k - 1].Icon));
        img->installEventFilter(this);
        img->show();
        auto* label = new QLabel(wizards[k - 1].WizardName, picture2_);
        label->setObjectName(Named("NewLabel", k));
        label->setAlignment(Qt::AlignHCenter);
        label->setGeometry(newLabel_[k - 1]->x() + 64, 52, 64, 16);
        label->show();
        // A wizard whose program is missing is shown greyed and cannot be
        // chosen.
        if (!WizardInstalled(wizards[k - 1].ExePath)) {
            for (QLabel* l : {img, label}) {
                l->setEnabled(false);
                l->setToolTip(U(kNotInstalled));
            }
        }
        newImg_.append(img);
        newLabel_.append(label);
    }
    return true;
}

// Gives a page from 1 to 3 whatever is stored, and writes 3 when nothing is stored yet. The order
// of the tests matters: a stored 0 first becomes 1 and then 2 if the page of new wizards is not
// available, while a 7 becomes 3.
int32_t Wiz_OpenForm::Wiz_GetTabIndex() {
    setstore::Key env("Environment");
    if (!env.has("WizardTabIndex")) env.setNumber("WizardTabIndex", 3);
    int32_t page = env.number("WizardTabIndex", 3);
    if (page < 1) page = 1;
    if (page == 1 && !newPageAvailable_) page = 2;
    if (page > 3) page = 3;
    return page;
}

void Wiz_OpenForm::Wiz_SetTabIndex(int32_t page) {
    setstore::Key env("Environment");
    env.setNumber("WizardTabIndex", page);
}

void Wiz_OpenForm::Wiz_GetFilePath(QString& drv, QString& dirpath) { FileSelectForm::LoadData(drv, dirpath); }

void Wiz_OpenForm::Wiz_SetFilePath(const QString& drv, const QString& dirpath) {
    // The sample folder opened from the menu page is not remembered, so the user's own folder
    // comes back next time. cleanPath drops a trailing slash and the comparison ignores case, so
    // "Sample/House/" matches as well. Any other folder is saved, even with that menu item chosen.
    if (makeItem_ == 1 && QDir::cleanPath(dirpath).toLower().endsWith(QStringLiteral("sample/house"))) return;
    FileSelectForm::SaveData(drv, dirpath);
}

// Enters the file page on the remembered folder, or on the installation folder when none is
// remembered. The filter box is filled first because changing the folder starts a search that
// reads it. The result is always 0.
int16_t Wiz_OpenForm::Wiz_QvmFileSelect() {
    SetCombo();
    Wiz_GetFilePath(g_fdl.g_lastSceneDrive, g_fdl.g_lastSceneFolder);
    if (g_fdl.g_lastSceneFolder.isEmpty()) {
        g_fdl.g_lastSceneFolder = Wiz_GetQVPath();
        g_fdl.g_lastSceneDrive = Fdl_DriveOf(g_fdl.g_lastSceneFolder);
    }
    ChangeDriveAndFolder(g_fdl.g_lastSceneDrive, g_fdl.g_lastSceneFolder);
    return 0;
}

void Wiz_OpenForm::showTabPictures(int32_t page) {
    const char* const files[4] = {nullptr, "MkSelTb3.bmp", "MkSelTb2.bmp", "MkSelTb1.bmp"};
    const char* const captions[4] = {nullptr, "新規", "ファイルを開く", "メニュー"};
    for (int p = 1; p <= 3; ++p) {
        // Only the tab of the shown page tries its bitmap file; the others are drawn in grey. File
        // names and captions are indexed by page, with slot 0 unused.
        if (p == page)
            selTabImg_[p]->setPixmap(Picture(files[p], TabPicture(selTabImg_[p]->size(), U(captions[p]))));
        else
            selTabImg_[p]->setPixmap(TabPicture(selTabImg_[p]->size(), U(captions[p]), false));
        selTabImg_[p]->setToolTip(U(captions[p]));
    }
}

// Ignores the current page, numbers outside 1 to 3, and page 1 while it is not available. Entering
// page 2 loads the saved drive and folder again, so a folder browsed to but not yet saved is
// replaced. Entering page 1 puts the choice back on the "new" icon.
void Wiz_OpenForm::tabClick(int32_t page) {
    if (page == page_ || page < 1 || page > 3) return;
    if (page == 1 && !newPageAvailable_) return;
    showTabPictures(page);
    // Return presses the default button, so the menu page's button may hold that role only while
    // its page is shown.
    makeOk_->setDefault(page == 3);
    page_ = page;
    pages_->setCurrentWidget(pagePicture_[page - 1]);
    if (page == 2) Wiz_QvmFileSelect();
    if (page == 1) {
        chooseIcon(0);
        newOk_->setDefault(true);
    }
}

void Wiz_OpenForm::chooseIcon(int32_t index) {
    if (index < 0 || index >= newImg_.size() || !newImg_[index]->isEnabled()) return;
    const QRect r = newImg_[index]->geometry();
    // The outline lies one pixel outside the icon on all sides. For an icon covering 16 to 47 the
    // rectangle is 33 wide from 15, and drawRect puts its far edge at 15 + 33 = 48.
    picture2_->frame = QRect(QPoint(r.left() - 1, r.top() - 1), r.bottomRight());
    picture2_->update();
    chosenWizard_ = index;
}

void Wiz_OpenForm::makeItemClick(int32_t item) {
    if (!makeImage_[item]->isEnabled()) return;
    // The old picture is reset before the new one is set, so choosing the same item again still
    // ends with the coloured house. The item must be 0 to 2, as the range is not checked.
    makeImage_[makeItem_]->setPixmap(Picture("house1.bmp", HousePicture(false)));
    makeItem_ = item;
    makeImage_[item]->setPixmap(Picture("house2.bmp", HousePicture(true)));
}

// Closes from page 1 or 3. The current tab is stored on a cancel too, so the dialog opens there
// next time; only a result of 1 counts as accepted.
void Wiz_OpenForm::finish(int16_t result) {
    Wiz_SetTabIndex(page_);
    result_ = result;
    hide();
    done(result == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void Wiz_OpenForm::newOk() { finish(1); }

void Wiz_OpenForm::makeOk() {
    // The first and third items end the dialog, and Wiz_Select works out from makeItem_ what was
    // meant.
    if (makeItem_ != 1) {
        finish(1);
        return;
    }
    // The sample houses: page 2 on the installation's sample folder.
    showTabPictures(2);
    makeOk_->setDefault(false);
    // The page is switched by hand because tabClick would call Wiz_QvmFileSelect and open the
    // remembered folder instead of the samples. What tabClick does besides, such as the tab
    // pictures and the default button, is therefore repeated here.
    page_ = 2;
    pages_->setCurrentWidget(pagePicture_[1]);
    SetCombo();
    const QString folder = Wiz_GetQVPath() + QStringLiteral("sample/house/");
    // This needs the filter box filled by SetCombo, since the folder change ends in a search.
    ChangeDriveAndFolder(Fdl_DriveOf(folder), folder);
}

// Closes from the file page and stores the tab and the folder on a cancel too. Asking for 1
// without a selected file gives 0, so an accepted result from here has a valid row in selected_
// for Wiz_Select.
void Wiz_OpenForm::fileOk(int16_t result) {
    Wiz_SetTabIndex(page_);
    Wiz_SetFilePath(drive1_->drive(), dir1_->path());
    result_ = result == 1 && selected_ >= 0 ? 1 : 0;
    hide();
    done(result_ == 1 ? QDialog::Accepted : QDialog::Rejected);
}

// Stands in for the click signals the labels lack. A double click arrives as a press followed by a
// double-click event, so the item is already chosen when the second event confirms it. Handled
// events return true and go no further.
bool Wiz_OpenForm::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool twice = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !twice) return QDialog::eventFilter(watched, event);
    for (int p = 1; p <= 3; ++p)
        if (watched == selTabImg_[p] && press) {
            tabClick(p);
            return true;
        }
    for (int i = 0; i < newImg_.size(); ++i)
        if (watched == newImg_[i]) {
            chooseIcon(i);
            if (twice) newOk();
            return true;
        }
    for (int i = 0; i < 3; ++i)
        if (watched == makeImage_[i] || watched == makeLabel_[i]) {
            makeItemClick(i);
            // Only a double click on the picture confirms; one on the caption just chooses the
            // item.
            if (twice && watched == makeImage_[i]) makeOk();
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

void Wiz_OpenForm::reject() {
    // QDialog sends Esc and the close button here. A visible form takes the same way as its cancel
    // buttons, so the tab, and on page 2 the folder, are stored; a form already hidden needs just
    // the base class.
    if (!isVisible()) {
        QDialog::reject();
        return;
    }
    if (page_ == 2)
        fileOk(0);
    else
        finish(0);
}

// ---- page 2 ------------------------------------------------------------------------------

void Wiz_OpenForm::SetCombo() {
    setstore::Key env("Environment");
    if (!env.has("WizardComboIndex")) env.setNumber("WizardComboIndex", 0);
    filterIndex_ = env.number("WizardComboIndex", 0);
    // Clearing and refilling changes the current index, and the blocker keeps those changes from
    // reaching listeners.
    QSignalBlocker block(combo1_);
    combo1_->clear();
    for (const Filter& f : Filters()) combo1_->addItem(U(f.text));
    // A stored index outside the list, such as 5 with three filters, shows the first filter.
    combo1_->setCurrentIndex(filterIndex_ >= 0 && filterIndex_ < combo1_->count() ? filterIndex_ : 0);
}

QString Wiz_OpenForm::folderPath() const { return dir1_->path(); }

QStringList Wiz_OpenForm::listedFiles() const {
    QStringList names;
    for (const FileRow& r : files_) names << r.name;
    return names;
}

// Rebuilds the list for the current folder and filter. Files are added one extension after the
// other, so with the first filter the vxs files come before the qvm files. Each list item is added
// together with its entry in files_, because the row number is the only link between them.
void Wiz_OpenForm::SearchFile() {
    files_.clear();
    selected_ = -1;
    {
        // Clearing the list could report a selection change and run fileSelected halfway through
        // the rebuild.
        QSignalBlocker block(picture1_);
        picture1_->clear();
    }
    const QString folder = Fdl_WithSeparator(folderPath());
    // An empty combo box has index -1, which is raised to 0 so that a search before SetCombo still
    // has a filter.
    const int index = qBound(0, combo1_->currentIndex(), int(Filters().size()) - 1);
    for (const QString& extension : Filters()[index].extensions) {
        for (const QString& name : Fdl_ListFiles(folder, QStringLiteral("*.") + extension)) {
            FileRow row;
            row.name = name;
            int32_t w = 0, h = 0, bits = 0;
            // Fdl_BmpSize fills row.length, which the thumbnail reader below needs, so this call
            // has to come first.
            Fdl_BmpSize(folder + name, w, h, bits, row.length);
            new QListWidgetItem(name, picture1_);
            row.thumbnail = Fdl_ReadHeadBitmap(folder + name, row.length);
            files_.append(row);
        }
    }
    showThumbnails();
    // With no row chosen yet, this clears the name and comment and disables the OK button, so
    // nothing of the previous folder stays behind.
    fileSelected();
}

namespace {
// Cell size and names of the thumbnail sizes, as in the thumbnail browser.
struct WizSize {
    int cell;
    bool names;
};
// The index is that of the size buttons: small, medium, large.
constexpr WizSize kWizSizes[3] = {{30, false}, {60, true}, {130, true}};
}  // namespace

void Wiz_OpenForm::sizeOptionClick() {
    for (int i = 0; i < 3; ++i)
        if (sizeOption_[i]->isChecked()) sizeChoice_ = i;
    const WizSize& size = kWizSizes[sizeChoice_];
    picture1_->setIconSize(QSize(size.cell, size.cell));
    const int text = size.names ? picture1_->fontMetrics().height() + 4 : 0;
    // Cells with names are at least 64 wide to leave room for the text, plus a margin of 8. Size
    // 30 gives 38 by 38; size 60 gives a width of 72 and, with a font height of 16, a height of 60
    // + 20 + 8 = 88.
    picture1_->setGridSize(QSize(std::max(size.cell, size.names ? 64 : 0) + 8, size.cell + text + 8));
    showThumbnails();
    // The selected file stays in sight.
    if (QListWidgetItem* current = picture1_->currentItem()) picture1_->scrollToItem(current);
}

// The thumbnails fitted into the cell, their proportions kept; names
// under them except at the smallest size (the name is the tip then).
void Wiz_OpenForm::showThumbnails() {
    const WizSize& size = kWizSizes[sizeChoice_];
    for (int i = 0; i < picture1_->count() && i < files_.size(); ++i) {
        QListWidgetItem* item = picture1_->item(i);
        const FileRow& row = files_[i];
        item->setText(size.names ? row.name : QString());
        item->setToolTip(row.name);
        // Scaling starts from the image kept in the row, not from the icon shown, so going from
        // small to large loses no detail. A file without a thumbnail simply gets no icon.
        if (!row.thumbnail.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(
                row.thumbnail.scaled(size.cell, size.cell, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    }
}

// The name must match exactly, including case; an unknown name leaves the selection as it is.
// Changing the row runs fileSelected through the list's signal, so selected_ need not be set here.
void Wiz_OpenForm::selectFile(const QString& name) {
    for (int i = 0; i < files_.size(); ++i)
        if (files_[i].name == name) picture1_->setCurrentRow(i);
}

void Wiz_OpenForm::fileSelected() {
    const int row = picture1_->currentRow();
    // No usable row means nothing can be opened, so the fields are emptied and the OK button is
    // disabled along with selected_.
    if (row < 0 || row >= files_.size()) {
        selected_ = -1;
        fileNameText_->clear();
        fileComment_->clear();
        okCommand_->setEnabled(false);
        return;
    }
    selected_ = row;
    const QString path = Fdl_WithSeparator(folderPath()) + files_[row].name;
    QString shortName;
    Utl_ShortPath(path, 30, shortName);
    fileNameText_->setText(shortName);
    // A file that cannot be read shows no comment; one of a newer version
    // gets the warning below.
    QString text;
    const int32_t status = vxb::ShownFileComment(path, files_[row].length, &text);
    if (status < 0) text.clear();
    fileComment_->setPlainText(text);
    // The button is enabled whatever the status, so a file with an unreadable comment, or one that
    // brings the warning, can still be opened. The warning comes last, when the page already shows
    // the new selection.
    okCommand_->setEnabled(true);
    if (status == -2300)
        Plt::ShowMessage(this, U("ドモラ２"),
                         U("このファイルは、より新しいバージョンで作成されています。\n"
                           "読み込んだ場合、読み込めないか異常終了する可能性があります。\n"
                           "新しいバージョンのシステムを入手して下さい。"),
                         Plt::MsgIcon::Warning);
}

// Sets the drive before the folder and remembers each only when its list accepts it. A changed
// path refills the files through pathChanged; if the path is the same as before, the search is
// started here, because the filter may have changed or the list may never have been filled.
void Wiz_OpenForm::ChangeDriveAndFolder(const QString& drive, const QString& folder) {
    if (!drive.isEmpty() && drive1_->setDrive(drive)) lastGoodDrive_ = drive;
    const QString before = dir1_->path();
    if (dir1_->setPath(QDir::cleanPath(folder))) lastGoodFolder_ = dir1_->path();
    if (dir1_->path() == before) SearchFile();
}

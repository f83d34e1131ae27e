/*
 * Lets the user set printer, paper, margins, title and output size beside a live preview, then
 * prints one picture on one page. Execute drives it: saved settings first, then the printer list,
 * then modal runs until the dialog is accepted or cancelled, and at last saving and printing.
 * Lengths live in UnitClass members and appear in the boxes as numbers of the chosen unit. A new
 * printer, paper or orientation goes through recomputePage, whose steps build on each other. The
 * flag filling_ keeps list changes made by the code from being handled as the user's choices.
 */
#include "dialogs/print_set_form.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "core/cmd_status.h"
#include "core/file_dialogs.h"
#include "core/set_store.h"
#include "core/utl_input.h"
#include "core/utl_write_target.h"
#include "dialogs/prn_printers.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/window_place.h"
#include "vxeng_api.h"

// The page preview: the printable area, the margin rectangle and the
// picture stretched to the output size, all scaled by the preview factor.
class PrnPreview : public QWidget {
public:
    explicit PrnPreview(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PaperSizePicture")); }
    QRectF marginRect;  // MarginSizeImage
    QRectF imageRect;   // ImageSizeImage
    QImage image;

protected:
    // The order matters: the picture may cover the dashed margin line, and the black frame goes on
    // last so that nothing hides it. The frame is one pixel smaller because the pen would
    // otherwise put its right and bottom lines outside the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.drawRect(marginRect);
        if (!image.isNull() && imageRect.width() > 0 && imageRect.height() > 0) p.drawImage(imageRect, image);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The dialog's controls above its buttons. Where the screen has room they
// show whole, as large as they ask to be; on a screen too low for them the
// dialog is made as high as the screen lets it (the program fits every
// window to its screen) and they scroll, the buttons staying in view. The
// width takes the scroll bar too, so that nothing is cut at the side when
// it shows.
class PrnBodyArea : public QScrollArea {
public:
    explicit PrnBodyArea(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("BodyArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    void setBody(QWidget* body) {
        // setWidget switches the body's background filling on, so it has to come before the lines
        // that switch it off.
        setWidget(body);
        // The dialog paints the page's state (its paint event works it out)
        // behind its controls: nothing in between fills the background.
        body->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        body->installEventFilter(this);
    }
    QSize sizeHint() const override { return whole(widget() ? widget()->sizeHint() : QSize()); }
    // Only the width is held to what the body needs. The height may shrink to the scroll area's
    // own minimum, which lets a low screen cut the dialog and bring up the bar.
    QSize minimumSizeHint() const override {
        return QSize(whole(widget() ? widget()->minimumSizeHint() : QSize()).width(),
                     QScrollArea::minimumSizeHint().height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The controls asked for another size (a preview turned, a longer
        // paper name): the dialog lays itself out anew around them.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Turns the body's size into the area's: a body of 500 by 700 with a bar 16 wide and no frame
    // gives 516 by 700. expandedTo makes the invalid size of a missing body (-1 by -1) count as 0
    // by 0.
    QSize whole(QSize body) const {
        const int frame = 2 * frameWidth();
        return body.expandedTo(QSize(0, 0)) +
               QSize(verticalScrollBar()->sizeHint().width() + frame, frame);
    }
};

namespace {

// Form-level memory kept across openings.
int s_lastPrinter = 0;
int s_lastPaperMatch = 0;

// The position is the unit's number: the row in the unit box, the value saved as PrnUnit and the
// index given to UnitClass. Another order would change the meaning of settings already saved.
const char* const kUnitWords[4] = {"cm", "mm", "inch", "point"};

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLabel* Label(QWidget* parent, const QString& text, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// Auto-default is off because QDialog would otherwise press a button when Enter is typed in a text
// box, for instance while a margin is being entered.
QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QString Whole(double v) {
    return QString::number(Prn_Round(v));
}

void ShowPrintError(int number, const QString& tail) {
    QString text = U("エラー番号 ") + (number >= 0 ? QStringLiteral(" ") : QString()) + QString::number(number) +
                   U(" でエラーが発生しました。 ") + tail;
    Plt::ShowMessage(nullptr, U("エラー"), text, Plt::MsgIcon::Warning);
}

// The PDF printer says nothing of a write that failed: the file is whole
// when it ends with the document's end mark. False with the cause the file
// gives in `error` (0 when it tells none).
bool PdfWhole(const QString& file, int& error) {
    error = 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A file under 64 bytes is not taken for a whole document. Otherwise the last 32 bytes are
    // enough to hold the mark and the line end after it, which trimmed() removes.
    if (f.size() < 64 || !f.seek(f.size() - 32)) return false;
    return f.read(32).trimmed().endsWith("%%EOF");
}

}  // namespace

PrintSetForm::PrintSetForm(int16_t view, const QImage& picture, QWidget* owner)
    : QDialog(owner), view_(view), picture_(picture), printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("PrintSetForm"));
    setWindowTitle(U("印刷"));
    build();
}

// Puts the settings into the scrolling body and the buttons below it. The signals are connected at
// the end, so filling the fixed lists here reaches no handler. Object names matter: the font
// button is found again as FontCmd.
void PrintSetForm::build() {
    auto* outer = new QVBoxLayout(this);
    auto* bodyArea = new PrnBodyArea(this);
    auto* body = new QWidget(bodyArea);
    body->setObjectName(QStringLiteral("Body"));
    auto* top = new QVBoxLayout(body);
    top->setContentsMargins(0, 0, 0, 0);

    auto* printerBox = new QGroupBox(U("ﾌﾟﾘﾝﾀ"), this);
    auto* pg = new QGridLayout(printerBox);
    pg->addWidget(Label(printerBox, U("ﾌﾟﾘﾝﾀ名：")), 0, 0);
    printerCombo_ = new QComboBox(printerBox);
    printerCombo_->setObjectName(QStringLiteral("PrinterCombo"));
    pg->addWidget(printerCombo_, 0, 1);
    auto* printerCmd = Button(printerBox, "ﾌﾟﾘﾝﾀ設定", "PrinterCmd");
    pg->addWidget(printerCmd, 0, 2);
    pg->addWidget(Label(printerBox, U("ﾎﾟｰﾄ名：")), 1, 0);
    portLabel_ = Label(printerBox, QString(), QStringLiteral("PortNameLabel"));
    pg->addWidget(portLabel_, 1, 1, 1, 2);
    top->addWidget(printerBox);

    auto* paperBox = new QGroupBox(U("用紙"), this);
    auto* ag = new QGridLayout(paperBox);
    ag->addWidget(Label(paperBox, U("ｻｲｽﾞ：")), 0, 0);
    sizeCombo_ = new QComboBox(paperBox);
    sizeCombo_->setObjectName(QStringLiteral("SizeCombo"));
    ag->addWidget(sizeCombo_, 0, 1);
    orientation[0] = new QRadioButton(U("縦"), paperBox);
    orientation[1] = new QRadioButton(U("横"), paperBox);
    for (int i = 0; i < 2; ++i) {
        orientation[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("OrientationOption_%1").arg(i));
        ag->addWidget(orientation[static_cast<std::size_t>(i)], 0, 2 + i);
    }
    top->addWidget(paperBox);

    auto* outBox = new QGroupBox(U("出力ｵﾌﾟｼｮﾝ"), this);
    auto* og = new QGridLayout(outBox);
    og->addWidget(Label(outBox, U("ｻｲｽﾞ：")), 0, 0);
    outputCombo_ = new QComboBox(outBox);
    outputCombo_->setObjectName(QStringLiteral("OutputSizeCombo2"));
    outputCombo_->addItem(U("現在のｻｲｽﾞ"), kPrnCurrentSize);
    outputCombo_->addItem(U("縦横比固定で最大ｻｲｽﾞ"), kPrnLargestSize);
    og->addWidget(outputCombo_, 0, 1);
    og->addWidget(Label(outBox, U("画像ピクセル数：")), 1, 0);
    imageSizeLabel_ = Label(outBox, QString(), QStringLiteral("ImageSizeLabel"));
    og->addWidget(imageSizeLabel_, 1, 1);
    og->addWidget(Label(outBox, U("配置：")), 2, 0);
    layoutCombo_ = new QComboBox(outBox);
    layoutCombo_->setObjectName(QStringLiteral("LayoutCombo"));
    layoutCombo_->addItems({U("用紙の左上"), U("用紙の中央")});
    og->addWidget(layoutCombo_, 2, 1);
    top->addWidget(outBox);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* marginBox = new QGroupBox(U("余白："), this);
    auto* mg = new QGridLayout(marginBox);
    // The order has to agree with kPrnTop, kPrnBottom, kPrnLeft and kPrnRight, because box i is
    // read into margin_[i] and i is also passed to Prn_CheckMargin.
    const char* const sides[4] = {"上", "下", "左", "右"};
    for (int i = 0; i < 4; ++i) {
        const auto s = static_cast<std::size_t>(i);
        mg->addWidget(Label(marginBox, U(sides[i])), i, 0);
        marginText_[s] = new QLineEdit(marginBox);
        marginText_[s]->setObjectName(QStringLiteral("MarginText_%1").arg(i));
        marginText_[s]->installEventFilter(this);
        mg->addWidget(marginText_[s], i, 1);
        // Unit labels are numbered across both groups: 2 to 5 belong to the margins, 6 and 7 to
        // the title. unitChosen writes to 2 through 7 and needs all six to exist.
        unitLabel_[s + 2] = Label(marginBox, QString(), QStringLiteral("UnitLabel_%1").arg(i + 2));
        mg->addWidget(unitLabel_[s + 2], i, 2);
    }
    left->addWidget(marginBox);

    auto* titleBox = new QGroupBox(U("ﾀｲﾄﾙ"), this);
    auto* tg = new QGridLayout(titleBox);
    titleCheck_ = new QCheckBox(U("ﾀｲﾄﾙを印刷する"), titleBox);
    titleCheck_->setObjectName(QStringLiteral("TitleCheck"));
    tg->addWidget(titleCheck_, 0, 0, 1, 3);
    titleText_ = new QLineEdit(U("図面イメージ"), titleBox);
    titleText_->setObjectName(QStringLiteral("TitleText"));
    tg->addWidget(titleText_, 1, 0, 1, 3);
    const char* const titleCaptions[2] = {"左から", "上から"};
    for (int i = 0; i < 2; ++i) {
        const auto s = static_cast<std::size_t>(i);
        tg->addWidget(Label(titleBox, U(titleCaptions[i])), 2 + i, 0);
        titleMarginText_[s] = new QLineEdit(titleBox);
        titleMarginText_[s]->setObjectName(QStringLiteral("TitleMarginText_%1").arg(i));
        titleMarginText_[s]->installEventFilter(this);
        tg->addWidget(titleMarginText_[s], 2 + i, 1);
        unitLabel_[s + 6] = Label(titleBox, QString(), QStringLiteral("UnitLabel_%1").arg(i + 6));
        tg->addWidget(unitLabel_[s + 6], 2 + i, 2);
    }
    tg->addWidget(Button(titleBox, "ﾌｫﾝﾄ...", "FontCmd"), 4, 0, 1, 3);
    left->addWidget(titleBox);

    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(Label(this, U("単位")));
    unitCombo_ = new QComboBox(this);
    unitCombo_->setObjectName(QStringLiteral("UnitCombo"));
    for (const char* w : kUnitWords) unitCombo_->addItem(QString::fromLatin1(w));
    unitRow->addWidget(unitCombo_);
    left->addLayout(unitRow);
    middle->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* areaBox = new QGroupBox(U("印刷可能範囲"), this);
    auto* rg = new QGridLayout(areaBox);
    const char* const rows[4] = {"point", "", "mm", "inch"};
    // Row 1 gets no labels, so paperW_[1] and paperH_[1] must not be used; SetPointSize keeps to
    // the same three rows.
    for (int row : {0, 2, 3}) {
        const auto s = static_cast<std::size_t>(row);
        paperW_[s] = Label(areaBox, QString(), QStringLiteral("PaperSizeLabelW_%1").arg(row));
        paperH_[s] = Label(areaBox, QString(), QStringLiteral("PaperSizeLabelH_%1").arg(row));
        rg->addWidget(paperW_[s], row, 0);
        rg->addWidget(Label(areaBox, QStringLiteral("×")), row, 1);
        rg->addWidget(paperH_[s], row, 2);
        rg->addWidget(Label(areaBox, QString::fromLatin1(rows[row])), row, 3);
    }
    right->addWidget(areaBox);
    preview_ = new PrnPreview(this);
    preview_->resize(previewShort_ * 210 / 297, previewShort_);
    preview_->setMinimumSize(previewShort_, previewShort_);
    preview_->image = picture_;
    right->addWidget(preview_, 1);
    middle->addLayout(right);
    top->addLayout(middle);
    bodyArea->setBody(body);
    outer->addWidget(bodyArea, 1);

    auto* buttons = new QHBoxLayout;
    saveSettingCmd_ = Button(this, "設定を保存", "SaveSettingCmd");
    okCmd_ = Button(this, "ＯＫ", "OKCmd");
    auto* cancelCmd = Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    buttons->addWidget(saveSettingCmd_);
    buttons->addStretch(1);
    buttons->addWidget(okCmd_);
    buttons->addWidget(cancelCmd);
    outer->addLayout(buttons);

    // The list handlers that change the page look at filling_ first, so the code can refill a list
    // or select a row without starting a recalculation halfway through.
    connect(printerCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_) printerChosen(i);
    });
    connect(printerCmd, &QPushButton::clicked, this, [this] { printerSetup(); });
    connect(sizeCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_ || i < 0) return;
        paperCode_ = sizeCombo_->itemData(i).toInt();
        applyPaper();
        recomputePage();
    });
    for (int i = 0; i < 2; ++i) {
        connect(orientation[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // Switching from one button to the other sends two toggled signals, and only the
            // button turned on acts. Button 0 gives orientation 1 (portrait), button 1 gives 2
            // (landscape). With an empty paper list nothing is recomputed.
            if (!on || filling_ || sizeCombo_->count() == 0) return;
            orientation_ = i + 1;
            applyPaper();
            recomputePage();
        });
    }
    connect(outputCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_) outputChosen(outputCombo_->itemData(i).toInt());
    });
    connect(layoutCombo_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) SetPrintOffset();
    });
    connect(unitCombo_, &QComboBox::currentIndexChanged, this, [this](int i) { unitChosen(i); });
    for (int i = 0; i < 4; ++i) {
        QLineEdit* box = marginText_[static_cast<std::size_t>(i)];
        // textEdited comes only from the user's typing, not from setText, so the corrected values
        // that setBox writes do not call the handler again.
        connect(box, &QLineEdit::textEdited, this, [this, i] {
            marginEdited_[static_cast<std::size_t>(i)] = true;
            marginTyped(i);
        });
        connect(box, &QLineEdit::editingFinished, this, [this, box] { marginLeft(box); });
    }
    for (int i = 0; i < 2; ++i) {
        QLineEdit* box = titleMarginText_[static_cast<std::size_t>(i)];
        connect(box, &QLineEdit::textEdited, this, [this, i] {
            titleEdited_[static_cast<std::size_t>(i)] = true;
            titleTyped(i);
        });
        connect(box, &QLineEdit::editingFinished, this, [this, box] { marginLeft(box); });
    }
    connect(findChild<QPushButton*>(QStringLiteral("FontCmd")), &QPushButton::clicked, this, [this] { fontSetup(); });
    connect(saveSettingCmd_, &QPushButton::clicked, this, [this] { SaveSetting(); });
    connect(okCmd_, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancelCmd, &QPushButton::clicked, this, &PrintSetForm::reject);
}

// ---- Execute ----------------------------------------------------------------

bool PrintSetForm::Execute(int16_t view, const QImage& picture, QWidget* owner) {
    if (Prn::Printers().names().isEmpty()) {
        Plt::ShowMessage(owner, QString(), U("プリンタが設定されていません"));
        return false;
    }
    if (view < 0 || view > 3) view = 3;
    PrintSetForm form(view, picture, owner);
    // LoadSetting comes first because it supplies the printer name, paper code and orientation
    // that LoadPrinterInfo then looks up in the lists.
    form.LoadSetting();
    form.LoadPrinterInfo();
    if (!form.printer_.isValid()) {
        // The chosen printer cannot be used: the next opening starts from the
        // defaults.
        ShowPrintError(482, U("\rプリンタが使用できない状態になっています。\r次に表示するダイアログでプリンタ状態を確認し、"
                              "\r必要に応じてプリンタを変更してください。"));
        setstore::Key env("Environment");
        env.setNumber("PrintSetting", 0);
        Cmd_ShowMessage(U("印刷できません"));
        return false;
    }
    // It opens as large as its controls ask, also on a screen on which a
    // window opens smaller by default; one too low for it cuts it to fit.
    form.resize(form.sizeHint());
    // The font and printer buttons hide the dialog, which ends its modal
    // run; once their own dialog is done it runs again where it stood.
    do {
        // On a repeated run the window returns to the place stepAside recorded. The flag is
        // cleared before each run, so only a new step aside leads to another round.
        if (form.steppedAside_) Plt::PlaceWindow(&form, form.asidePlace_, owner);
        form.steppedAside_ = false;
        Plt::RunModal(form);
    } while (form.steppedAside_);
    // Saving comes before printing, so the settings are kept even when the printing fails. The
    // result only says that OK was accepted: ExecutePrint reports its own failures and returns
    // nothing.
    if (form.accepted_) {
        form.SaveSetting();
        form.ExecutePrint();
    }
    return form.accepted_;
}

// ---- settings ---------------------------------------------------------------

void PrintSetForm::LoadSetting() {
    // Held until everything is loaded, so that setting the lists on the way does not start work on
    // half-loaded values; outputChosen and applyPaper are called directly where their effect is
    // needed.
    filling_ = true;
    // At 72 pixels an inch one pixel is one point, so a picture 800 pixels wide is 800 points
    // wide. The output size starts from this and returns to it whenever the output option is
    // chosen.
    imageW_.setPPI(72);
    imageH_.setPPI(72);
    imageW_.setPixel(static_cast<float>(picture_.width()));
    imageH_.setPixel(static_cast<float>(picture_.height()));
    setstore::Key env("Environment");
    const bool saved = env.number("PrintSetting", 0) == 1;
    int32_t shading = 0;
    Vxi_GetShadingMode(&shading);
    // Only view 3 with a shading mode other than 0 takes over the saved output option and
    // resolution; otherwise they are set to 0 and 72.
    const bool free = view_ == 3 && shading != 0;
    outW_.setPoint(imageW_.Point());
    outH_.setPoint(imageH_.Point());
    outW_.setPPI(72);
    outH_.setPPI(72);
    if (saved) {
        // The names are crossed just as in SaveSetting: PrnMarginL holds the top, PrnMarginR the
        // bottom, PrnMarginT the left and PrnMarginB the right. Changing only one of the two
        // functions would swap margins between sessions. The values are whole points.
        margin_[kPrnTop].setPoint(static_cast<float>(env.number("PrnMarginL", 0)));
        margin_[kPrnBottom].setPoint(static_cast<float>(env.number("PrnMarginR", 0)));
        margin_[kPrnLeft].setPoint(static_cast<float>(env.number("PrnMarginT", 0)));
        margin_[kPrnRight].setPoint(static_cast<float>(env.number("PrnMarginB", 0)));
        const QStringList names = Prn::Printers().names();
        int index = env.number("PrnIndex", 0);
        if (index < 0 || index >= names.size()) index = 0;
        s_lastPrinter = index;
        printerName_ = names.value(index);
        Prn::Printers().select(printer_, printerName_);
        paperCode_ = env.number("PrnPaperSize", 9);
        orientation_ = env.number("PrnOrientation", 1);
        if (orientation_ < 1 || orientation_ > 2) orientation_ = 1;
        // The printable area depends on paper and orientation, so both must be on the printer
        // before SetPointSize reads it, and outputChosen below needs that area to work out the
        // largest size.
        applyPaper();
        SetPointSize();
        option_ = env.number("PrnOutputSizeOption", 0);
        if (option_ < 0 || option_ > 5 || !free) option_ = 0;
        outputCombo_->setCurrentIndex(option_ == kPrnLargestSize ? 1 : 0);
        outputChosen(option_ == kPrnLargestSize ? kPrnLargestSize : kPrnCurrentSize);
        SetPointSizeByPpi(static_cast<int16_t>(free ? env.number("PrnPpi", 72) : 72));
        int layout = env.number("PrnLayoutOption", 0);
        if (layout < 0 || layout > 1) layout = 0;
        layoutCombo_->setCurrentIndex(layout);
        titleCheck_->setChecked(env.number("PrnTitlePrint", 0) != 0);
        titleText_->setText(env.text("PrnTitle"));
        titleX_.setPoint(static_cast<float>(env.number("PrnTitleMarginL", 0)));
        titleY_.setPoint(static_cast<float>(env.number("PrnTitleMarginT", 0)));
        fontName_ = env.text("PrnFontName");
        fontSize_ = env.number("PrnFontSize", 9);
        fontBold_ = env.number("PrnFontBold", 0) != 0;
        fontItalic_ = env.number("PrnFontItalic", 0) != 0;
        fontUnderline_ = env.number("PrnFontUnderline", 0) != 0;
    } else {
        printerName_ = Prn::Printers().defaultName();
        Prn::Printers().select(printer_, printerName_);
        option_ = kPrnLargestSize;
        outputCombo_->setCurrentIndex(1);
        layoutCombo_->setCurrentIndex(1);
        for (UnitClass& m : margin_) m.setPoint(0);
        titleX_.setPoint(0);
        titleY_.setPoint(0);
        titleCheck_->setChecked(false);
        titleText_->setText(U("図面イメージ"));
        fontName_.clear();
    }
    showImageSizeLabel();
    int unitIndex = env.number("PrnUnit", 0);
    if (unitIndex < 0 || unitIndex > 3) unitIndex = 0;
    filling_ = false;
    // setCurrentIndex sends no signal when the row stays the same, so unitChosen is called
    // directly in that case. It must run either way: it writes the loaded margins into the boxes,
    // and from then on SetPreviewMarginSize reads the margins from there.
    if (unitCombo_->currentIndex() == unitIndex) unitChosen(unitIndex);
    else unitCombo_->setCurrentIndex(unitIndex);
}

void PrintSetForm::SaveSetting() {
    setstore::Key env("Environment");
    env.setNumber("PrintSetting", 1);
    env.setNumber("PrnPpi", outW_.PPI() > 0 ? outW_.PPI() : 72);
    // The stored names do not follow the sides; readers rely on this order.
    env.setNumber("PrnMarginL", Prn_Round(margin_[kPrnTop].Point()));
    env.setNumber("PrnMarginR", Prn_Round(margin_[kPrnBottom].Point()));
    env.setNumber("PrnMarginT", Prn_Round(margin_[kPrnLeft].Point()));
    env.setNumber("PrnMarginB", Prn_Round(margin_[kPrnRight].Point()));
    env.setNumber("PrnIndex", printerCombo_->currentIndex() >= 0 ? printerCombo_->currentIndex() : 0);
    env.setNumber("PrnPaperSize", paperCode_);
    env.setNumber("PrnOrientation", orientation_);
    env.setNumber("PrnLayoutOption", layoutCombo_->currentIndex());
    env.setNumber("PrnOutputSizeOption", option_);
    env.setNumber("PrnImageWidth", Prn_Round(outW_.pixel()));
    env.setNumber("PrnImageHeight", Prn_Round(outH_.pixel()));
    env.setNumber("PrnTitlePrint", titleCheck_->isChecked() ? 1 : 0);
    env.setText("PrnTitle", titleText_->text());
    env.setNumber("PrnTitleMarginL", Prn_Round(titleX_.Point()));
    env.setNumber("PrnTitleMarginT", Prn_Round(titleY_.Point()));
    env.setText("PrnFontName", fontName_);
    env.setNumber("PrnFontSize", fontSize_);
    env.setNumber("PrnFontBold", fontBold_ ? -1 : 0);
    env.setNumber("PrnFontItalic", fontItalic_ ? -1 : 0);
    env.setNumber("PrnFontUnderline", fontUnderline_ ? -1 : 0);
    env.setNumber("PrnUnit", unit());
}

// ---- printers and papers ----------------------------------------------------

void PrintSetForm::LoadPrinterInfo() {
    // printerChosen reloads the paper list and may replace paperCode_ with the paper of a fallback
    // row, so the loaded values are put aside here and applied again once the printer is settled.
    const int code = paperCode_;
    const int orient = orientation_;
    const QStringList names = Prn::Printers().names();
    filling_ = true;
    printerCombo_->clear();
    printerCombo_->addItems(names);
    filling_ = false;
    int current = static_cast<int>(names.indexOf(printerName_));
    if (current < 0) current = static_cast<int>(names.indexOf(Prn::Printers().defaultName()));
    if (current < 0) current = 0;
    printerCombo_->setCurrentIndex(current);
    // The first item added becomes current by itself, so choosing row 0 sends no signal, and this
    // direct call sets the printer up in that case too. If the row differs here, the choice failed
    // and the printer dialog has already moved to another printer.
    if (printerCombo_->currentIndex() == current) printerChosen(current);
    paperCode_ = code;
    LoadPaperSize();
    orientation_ = orient;
    filling_ = true;
    orientation[orient == 1 ? 0 : 1]->setChecked(true);
    filling_ = false;
    applyPaper();
    recomputePage();
}

// Refills the list for the current printer and selects the paper whose code is in paperCode_. If
// the printer does not list it, the row matched last is used and paperCode_ takes that row's code:
// with row 3 remembered and five papers, the fourth is selected. Without papers the user is told
// and paperCode_ stays as it is.
void PrintSetForm::LoadPaperSize() {
    const int code = paperCode_;
    filling_ = true;
    sizeCombo_->clear();
    const QList<Prn::Paper> papers = Prn::Printers().papers(printerCombo_->currentText());
    if (papers.isEmpty()) {
        filling_ = false;
        Plt::ShowMessage(this, U("用紙サイズの機能"), U("使用可能な用紙サイズの情報が取得できません。"));
        return;
    }
    int selection = s_lastPaperMatch;
    for (int i = 0; i < papers.size(); ++i) {
        sizeCombo_->addItem(papers[i].name, papers[i].code);
        if (papers[i].code == code) selection = s_lastPaperMatch = i;
    }
    if (selection >= 0 && selection < sizeCombo_->count()) {
        sizeCombo_->setCurrentIndex(selection);
        paperCode_ = sizeCombo_->itemData(selection).toInt();
    }
    filling_ = false;
}

bool PrintSetForm::selectPrinter(int index) {
    printerName_ = printerCombo_->itemText(index);
    Prn::Printers().select(printer_, printerName_);
    return printer_.isValid();
}

void PrintSetForm::applyPaper() {
    // QPageSize::id(int) takes a Windows paper number. A code it does not know gives an invalid
    // size; the printer then keeps its page size, and only the orientation is applied.
    const QPageSize size(QPageSize::id(paperCode_));
    if (size.isValid()) printer_.setPageSize(size);
    printer_.setPageOrientation(orientation_ == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrintSetForm::printerChosen(int index) {
    if (index < 0) return;
    saveSettingCmd_->setEnabled(true);
    const QString name = printerCombo_->itemText(index);
    portLabel_->setText(Prn::Printers().port(name));
    // After a failure the remembered printer is selected again and the printer dialog opens for
    // another choice. Saving stays off until a later choice works, and the failed printer becomes
    // neither the remembered row nor the default.
    if (!selectPrinter(index)) {
        Plt::ShowMessage(this, QString(), U("プリンターエラーです。プリンタ情報を取得できません。"));
        saveSettingCmd_->setEnabled(false);
        selectPrinter(s_lastPrinter);
        printerSetup();
        return;
    }
    LoadPaperSize();
    filling_ = true;
    orientation[orientation_ == 1 ? 0 : 1]->setChecked(true);
    filling_ = false;
    applyPaper();
    recomputePage();
    s_lastPrinter = index;
    Prn::Printers().setDefault(name);
}

// The dialog steps aside while the font or printer dialog is up; Execute
// shows it again.
void PrintSetForm::stepAside() {
    // A hidden form is left alone. It is either not shown yet, as when LoadPrinterInfo reaches the
    // printer dialog before the first run, or already aside, and then the place recorded first
    // must be kept.
    if (!isVisible()) return;
    asidePlace_ = Plt::FramePlace(this);
    steppedAside_ = true;
    hide();
}

void PrintSetForm::printerSetup() {
    stepAside();
    QPrintDialog dialog(&printer_, parentWidget());
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());  // no page numbers, no selection
    if (Plt::RunModal(dialog) == QDialog::Accepted) {
        const int index = printerCombo_->findText(printer_.printerName());
        if (index >= 0) {
            // The row is set silently and printerChosen called by hand, so it also runs when the
            // user confirms the printer already shown, which would send no signal.
            filling_ = true;
            printerCombo_->setCurrentIndex(index);
            filling_ = false;
            printerChosen(index);
        }
    }
}

void PrintSetForm::fontSetup() {
    stepAside();
    QFont font(fontName_.isEmpty() ? U("ＭＳ ゴシック") : fontName_, fontSize_ < 1 ? 9 : fontSize_);
    font.setBold(fontBold_);
    font.setItalic(fontItalic_);
    font.setUnderline(fontUnderline_);
    QFontDialog dialog(font, parentWidget());
    if (Plt::RunModal(dialog) == QDialog::Accepted) {
        const QFont chosen = dialog.selectedFont();
        fontName_ = chosen.family();
        fontSize_ = Prn_Round(chosen.pointSizeF());
        fontBold_ = chosen.bold();
        fontItalic_ = chosen.italic();
        fontUnderline_ = chosen.underline();
    }
}

void PrintSetForm::ok() {
    if (!CheckSetting()) return;
    accepted_ = true;
    accept();
}

// A cancel ends Execute's runs also when it comes while the dialog stands
// aside (stepAside() hides the dialog without coming here).
void PrintSetForm::reject() {
    steppedAside_ = false;
    accepted_ = false;
    Cmd_ShowMessage(U("印刷を中止しました"));
    QDialog::reject();
}

// ---- page arithmetic --------------------------------------------------------

int PrintSetForm::unit() const {
    return unitCombo_->currentIndex() < 0 ? 0 : unitCombo_->currentIndex();
}

// Text that is not a number counts as 0. The reading does not follow the system's locale: "12.5"
// is read, "12,5" gives 0.
double PrintSetForm::boxValue(const QLineEdit* box) const {
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

std::array<double, 4> PrintSetForm::marginBoxes() const {
    std::array<double, 4> b{};
    for (std::size_t i = 0; i < 4; ++i) b[i] = boxValue(marginText_[i]);
    return b;
}

std::array<double, 4> PrintSetForm::storedMargins() {
    std::array<double, 4> s{};
    for (std::size_t i = 0; i < 4; ++i) s[i] = margin_[i].GetValue(static_cast<int16_t>(unit()));
    return s;
}

// Writes the value as a whole number. The earlier filling_ is put back rather than false, so a
// call made during a larger fill does not lift that fill's guard too early.
void PrintSetForm::setBox(QLineEdit* box, double value) {
    const bool was = filling_;
    filling_ = true;
    box->setText(Whole(value));
    filling_ = was;
}

// Gathers the page in points, whatever unit the boxes show. The margins come from margin_, so a
// typed number counts only after SetPreviewMarginSize or ResizeAllMarginText has taken it over.
// Without a layout row the picture counts as centred.
PrnPage PrintSetForm::page() const {
    auto* self = const_cast<PrintSetForm*>(this);
    PrnPage p;
    p.W = self->prnW_.Point();
    p.H = self->prnH_.Point();
    for (std::size_t i = 0; i < 4; ++i) p.margin[i] = self->margin_[i].Point();
    p.w = self->outW_.Point();
    p.h = self->outH_.Point();
    p.layout = layoutCombo_->currentIndex() < 0 ? 1 : layoutCombo_->currentIndex();
    return p;
}

// Reads the area from printer_, so after a change applyPaper must have run. The labels show it as
// whole numbers: a width of 595 points appears as 595, 210 mm and 8 inches.
void PrintSetForm::SetPointSize() {
    const QRectF area = printer_.pageLayout().paintRect(QPageLayout::Point);
    prnW_.setPoint(static_cast<float>(area.width()));
    prnH_.setPoint(static_cast<float>(area.height()));
    const std::pair<int, int16_t> rows[3] = {{0, UnitClass::kPoint}, {2, UnitClass::kMm}, {3, UnitClass::kInch}};
    for (const auto& [row, index] : rows) {
        paperW_[static_cast<std::size_t>(row)]->setText(Whole(prnW_.GetValue(index)));
        paperH_[static_cast<std::size_t>(row)]->setText(Whole(prnH_.GetValue(index)));
    }
}

void PrintSetForm::SetPreviewPrintableSize() {
    const double W = prnW_.Point(), H = prnH_.Point();
    if (W <= 0 || H <= 0) return;
    const int s = previewShort_;
    // The shorter side gets previewShort_ pixels and the longer one follows in proportion: with
    // 200 for the short side, an area of 500 by 800 points gives a preview of 200 by 320.
    if (H > W) preview_->setFixedSize(s, Prn_Round(s * H / W));
    else preview_->setFixedSize(Prn_Round(s * W / H), s);
}

void PrintSetForm::SetPreviewFact() {
    const double W = prnW_.Point(), H = prnH_.Point();
    if (W <= 0 || H <= 0) return;
    // Pixels per point, from the height in portrait and from the width otherwise: 320 pixels for
    // 800 points give 0.4. The preview must have its size before this runs.
    previewFact_ = orientation[0]->isChecked() ? preview_->height() / H : preview_->width() / W;
}

void PrintSetForm::SetPreviewMarginSize() {
    const auto boxes = marginBoxes();
    // The boxes are the source here and margin_ the copy, so the boxes must hold numbers of the
    // current unit whenever this runs, and paintEvent runs it at each repaint.
    for (std::size_t i = 0; i < 4; ++i) margin_[i].SetValue(static_cast<int16_t>(unit()), static_cast<float>(boxes[i]));
    const PrnPage p = page();
    const double f = previewFact_;
    // With a factor of 0.4, margins of 50 left and 25 right in a preview 320 wide give a rectangle
    // starting at 20 and 290 wide. Margins too large for the page end in a size of 0, not a
    // negative one.
    preview_->marginRect = QRectF(p.margin[kPrnLeft] * f, p.margin[kPrnTop] * f,
                                  std::max(0.0, preview_->width() - p.margin[kPrnLeft] * f - p.margin[kPrnRight] * f),
                                  std::max(0.0, preview_->height() - p.margin[kPrnTop] * f - p.margin[kPrnBottom] * f));
    preview_->update();
}

void PrintSetForm::ExpandPointSize() {
    // An empty label means that SetPointSize has not run and the area is still unknown. The
    // enlargement starts from the current output size, which is why outputChosen and marginTyped
    // return to the picture's own size first.
    if (paperW_[0]->text().isEmpty()) SetPointSize();
    PrnPage p = page();
    Prn_ExpandPointSize(p);
    outW_.setPoint(static_cast<float>(p.w));
    outH_.setPoint(static_cast<float>(p.h));
}

void PrintSetForm::SetOutputSize() {
    const double w = outW_.Point(), h = outH_.Point();
    if (w <= 0 || h <= 0) return;
    preview_->imageRect.setSize(QSizeF(w * previewFact_, h * previewFact_));
    preview_->update();
}

void PrintSetForm::SetPrintOffset() {
    // The corner is kept in whole points, and ExecutePrint draws at the same one. It depends on
    // margins, output size and layout, so this comes after the steps that change them.
    const QPoint at = Prn_PrintOffset(page());
    imageX_ = at.x();
    imageY_ = at.y();
    preview_->imageRect.moveTopLeft(QPointF(imageX_ * previewFact_, imageY_ * previewFact_));
    preview_->update();
}

void PrintSetForm::SetPointSizeByPpi(int16_t ppi) {
    const int16_t old = outW_.PPI();
    // A resolution of 0 means no change. The new one has to be in place before CheckSetting, which
    // judges the pixel counts that follow from it; if the check fails, both sides go back to the
    // old value.
    if (ppi == 0) ppi = old;
    outW_.setPPI(ppi);
    outH_.setPPI(ppi);
    if (!CheckSetting()) {
        outW_.setPPI(old);
        outH_.setPPI(old);
    }
    showImageSizeLabel();
}

void PrintSetForm::ResizeAllMarginText() {
    const int16_t u = static_cast<int16_t>(unit());
    auto boxes = marginBoxes();
    std::array<double, 2> title = {boxValue(titleMarginText_[0]), boxValue(titleMarginText_[1])};
    Prn_ResizeMargins(boxes, storedMargins(), title, prnW_.GetValue(u), prnH_.GetValue(u));
    for (std::size_t i = 0; i < 4; ++i) {
        // Only a box whose value was corrected is rewritten, so typed text such as 1.5 is not
        // rounded without need. margin_ is set for all four sides either way.
        if (boxes[i] != boxValue(marginText_[i])) setBox(marginText_[i], boxes[i]);
        margin_[i].SetValue(u, static_cast<float>(boxes[i]));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (title[i] == 0 && boxValue(titleMarginText_[i]) != 0) {
            setBox(titleMarginText_[i], 0);
            (i == 0 ? titleX_ : titleY_).SetValue(u, 0);
        }
    }
}

// Each step uses earlier results: the area gives the preview size, that gives the factor, the
// corrected margins go into the largest size, and the corner follows from the final size. A change
// to the page of printer_ has to be followed by this.
void PrintSetForm::recomputePage() {
    SetPointSize();
    SetPreviewPrintableSize();
    SetPreviewFact();
    ResizeAllMarginText();
    SetPreviewMarginSize();
    if (option_ == kPrnLargestSize) ExpandPointSize();
    SetOutputSize();
    SetPrintOffset();
}

void PrintSetForm::outputChosen(int option) {
    option_ = option;
    outW_.setPoint(imageW_.Point());
    outH_.setPoint(imageH_.Point());
    if (option == kPrnLargestSize) ExpandPointSize();
    SetOutputSize();
    SetPrintOffset();
}

void PrintSetForm::unitChosen(int unitIndex) {
    if (unitIndex < 0) return;
    const QString word = QString::fromLatin1(kUnitWords[unitIndex]);
    for (std::size_t i = 2; i < 8; ++i) unitLabel_[i]->setText(word);
    const auto u = static_cast<int16_t>(unitIndex);
    // The boxes must be rewritten at once because they are read in the unit now selected: a 25
    // left over from mm would count as 25 inches at the next repaint. A margin of 72 points shows
    // as 25 in mm and as 1 in inches.
    for (std::size_t i = 0; i < 4; ++i) setBox(marginText_[i], margin_[i].GetValue(u));
    setBox(titleMarginText_[0], titleX_.GetValue(u));
    setBox(titleMarginText_[1], titleY_.GetValue(u));
}

void PrintSetForm::marginTyped(int index) {
    if (filling_) return;
    QLineEdit* box = marginText_[static_cast<std::size_t>(index)];
    bool number = false;
    box->text().trimmed().toDouble(&number);
    // Text that is not a number, such as a lone minus sign, leaves the box empty, which reads as
    // 0; marginLeft writes the 0 when the user leaves the box.
    if (!number) {
        setBox(box, 0);
        box->clear();
    } else {
        const int16_t u = static_cast<int16_t>(unit());
        const PrnMarginCheck check =
            Prn_CheckMargin(index, marginBoxes(), storedMargins(), prnW_.GetValue(u), prnH_.GetValue(u),
                            outW_.GetValue(u), outH_.GetValue(u), option_);
        if (check.refused)
            Plt::ShowMessage(this, QString(), U("余白の値が大きすぎます。設定し直してください。"));
        // Text the check accepts is left as typed, so an unfinished "1." can be continued. A
        // correction must be in the box before SetPreviewMarginSize, which reads it from there.
        if (check.refused || check.value != boxValue(box)) setBox(box, check.value);
        SetPreviewMarginSize();
    }
    if (option_ == kPrnLargestSize) {
        outW_.setPoint(imageW_.Point());
        outH_.setPoint(imageH_.Point());
        ExpandPointSize();
    }
    SetOutputSize();
    SetPrintOffset();
}

void PrintSetForm::titleTyped(int index) {
    if (filling_) return;
    QLineEdit* box = titleMarginText_[static_cast<std::size_t>(index)];
    bool number = false;
    const double typed = box->text().trimmed().toDouble(&number);
    if (!number) {
        box->clear();
        return;
    }
    const int16_t u = static_cast<int16_t>(unit());
    const double kept = Prn_CheckTitle(index, typed, prnW_.GetValue(u), prnH_.GetValue(u));
    if (kept != typed) setBox(box, kept);
    titleX_.SetValue(u, static_cast<float>(boxValue(titleMarginText_[0])));
    titleY_.SetValue(u, static_cast<float>(boxValue(titleMarginText_[1])));
}

// Tidies a margin or title box when the user is done with it: an empty box becomes 0 and a typed
// fraction a whole number.
void PrintSetForm::marginLeft(QLineEdit* box) {
    setBox(box, box->text().trimmed().isEmpty() ? 0 : boxValue(box));
}

void PrintSetForm::showImageSizeLabel() {
    imageSizeLabel_->setText(QString::number(Prn_Round(outW_.pixel())) + U("× ") +
                             QString::number(Prn_Round(outH_.pixel())) + U(" pixel"));
}

bool PrintSetForm::CheckSetting() {
    const int16_t u = static_cast<int16_t>(unit());
    // The output size goes in as pixels, while margins and printable area must be in the same
    // current unit. Each failure comes back as a text, and all of them are shown one after
    // another.
    const QStringList failed =
        Prn_CheckSetting(Prn_Round(outW_.pixel()), Prn_Round(outH_.pixel()), boxValue(marginText_[kPrnTop]),
                         boxValue(marginText_[kPrnLeft]),
                         {boxValue(titleMarginText_[0]), boxValue(titleMarginText_[1])}, prnW_.GetValue(u),
                         prnH_.GetValue(u));
    for (const QString& text : failed) Plt::ShowMessage(this, U("確認"), text, Plt::MsgIcon::Warning);
    return failed.isEmpty();
}

bool PrintSetForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the title boxes restrict their keys; the margin boxes share this filter but their
        // keys go through. A letter, a period or Enter tidies the title box through marginLeft and
        // is swallowed, so it reaches neither the box nor the dialog.
        for (QLineEdit* box : titleMarginText_) {
            if (watched != box) continue;
            const QString text = key->text();
            const bool digit = text.size() == 1 && text[0].isDigit();
            // Escape goes on to the dialog, which ends as by Cancel; Tab and
            // Shift+Tab move on to the next control, as they do from any box.
            const bool passes = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape ||
                                key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (!digit && !passes) {
                marginLeft(box);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PrintSetForm::paintEvent(QPaintEvent* event) {
    // The factor comes first, since both following steps multiply by it. A repaint thereby also
    // carries the contents of the margin boxes into margin_.
    SetPreviewFact();
    SetPreviewMarginSize();
    SetOutputSize();
    QDialog::paintEvent(event);
}

// ---- printing ---------------------------------------------------------------

void PrintSetForm::ExecutePrint() {
    if (Prn::Printers().names().isEmpty()) {
        Plt::ShowMessage(this, QString(), U("プリンタが設定されていません"));
        return;
    }
    // The PDF printer writes into a file the user names now: beside it first,
    // and over it only once the page is whole.
    std::unique_ptr<UtlFileBeside> pdf;
    QString pdfTarget;
    if (printerName_ == Prn::PdfPrinterName()) {
        PdfFileRequest request;
        for (;;) {
            if (Fdl_PdfFileInput(request) != 1 || request.file.isEmpty()) {
                Cmd_ShowMessage(U("印刷を中止しました"));
                return;
            }
            if (Utl_CheckTarget(this, request.file) != UtlTarget::Again) break;
        }
        pdfTarget = QFileInfo(request.file).absoluteFilePath();
        pdf = std::make_unique<UtlFileBeside>(pdfTarget);
        if (pdf->path().isEmpty()) {
            Utl_TargetWriteFailed(this, pdfTarget, pdf->error());
            Cmd_ShowMessage(U("印刷を中断しました"));
            return;
        }
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(pdf->path());
    }
    Cmd_ShowMessage(U("印刷を開始します"));
    // From here on each way out must restore the cursor; the failed begin below and the normal end
    // both do.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Cmd_ShowMessage(U("印刷を実行中．．．しばらくお待ちください"));
    QPainter painter;
    if (!painter.begin(&printer_)) {
        ShowPrintError(482, U("\rプリンタが使用できない状態になっています。\rプリンタの電源や用紙を確認の上、"
                              "再度印刷を行ってください。"));
        Cmd_ShowMessage(U("印刷を中断しました"));
        QApplication::restoreOverrideCursor();
        return;
    }
    // One unit = one point from the top-left corner of the printable area.
    const double scale = printer_.resolution() / 72.0;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const PrnPage p = page();
    painter.drawImage(QRect(imageX_, imageY_, Prn_Round(p.w), Prn_Round(p.h)), picture_);
    if (titleCheck_->isChecked()) {
        // The painter's unit is already one point, so the font's size in
        // points is given as its size in the painter's units: a point size
        // would be scaled to the printer's resolution a second time.
        QFont font = painter.font();
        int points = qRound(font.pointSizeF() > 0 ? font.pointSizeF() : 9.0);
        // Without a chosen font the painter's own font is used, and the saved size and styles are
        // not looked at.
        if (!fontName_.isEmpty()) {
            font = QFont(fontName_);
            points = fontSize_ < 1 ? 9 : fontSize_;
            font.setItalic(fontItalic_);
            font.setBold(fontBold_);
            font.setUnderline(fontUnderline_);
        }
        font.setPixelSize(std::max(1, points));
        painter.setFont(font);
        const QPointF at(titleX_.Point(), titleY_.Point());
        // drawText places the baseline, so the ascent is added to make titleY_ the distance to the
        // top of the text.
        painter.drawText(at + QPointF(0, painter.fontMetrics().ascent()), titleText_->text());
    }
    // The PDF is finished only by end(), so it must not be checked for its end mark before this.
    painter.end();
    QApplication::restoreOverrideCursor();
    if (pdf) {
        int error = 0;
        // The check runs before commit, and a file that fails it is not committed, so an
        // incomplete page does not replace the user's target.
        if (!PdfWhole(pdf->path(), error) || !pdf->commit(error)) {
            Utl_TargetWriteFailed(this, pdfTarget, error);
            Cmd_ShowMessage(U("印刷を中断しました"));
            return;
        }
    }
    Cmd_ShowMessage(U("印刷を終了しました"));
}

// Printing through the print dialog into PDF files (read back by pdfinfo),
// the page arithmetic, the stored print settings, clipboard copies, the
// fatal-error path, the wizard list and linked files.
#include <QtTest>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_picture.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/prc_process.h"
#include "core/utl_run_object.h"
#include "core/set_store.h"
#include "core/unit_class.h"
#include "core/utl_fatal.h"
#include "core/wzl_wizards.h"
#include "dialogs/print_set_form.h"
#include "dialogs/prn_layout.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

using Plt::ScriptedModalForms;

namespace {

// The source holds its Japanese labels as UTF-8, so expected texts pass through here before they
// are compared with the dialog's.
QString U(const char* s) { return QString::fromUtf8(s); }

// "Pages" and "Page size" of a PDF as pdfinfo reads them.
QMap<QString, QString> PdfInfo(const QString& file) {
    // Returns an empty map when the tool is missing or fails, so the caller's comparison of
    // "Pages" or "Page size" then reports the failure.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(20000);
    QMap<QString, QString> info;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Splits at the first colon, so a value may hold colons itself: "Pages:   1" gives "Pages"
        // and "1". Lines without a colon, or with nothing before it, are skipped.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) info[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return info;
}

template <typename T>
T* Find(QDialog& d, const char* name) {
    // Searches all levels below the dialog by object name and type. Callers use the result at
    // once, so a name given here has to match a control of that type in the dialog.
    return d.findChild<T*>(QString::fromLatin1(name));
}

void Type(QDialog& d, const char* box, const QString& text) {
    auto* e = Find<QLineEdit>(d, box);
    // Selecting first makes the keys replace the old text. Real key events also pass through the
    // box's validator and edit signals, which setText would partly bypass.
    e->selectAll();
    QTest::keyClicks(e, text);
}

QImage Picture(int w, int h) {
    // The pixels of a new QImage are undefined until they are filled.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    return image;
}

int32_t EnvNumber(const char* name) {
    setstore::Key env("Environment");
    // The default -99 is a value none of the tests expects, so an entry that was never written
    // cannot pass for a stored one.
    return env.number(name, -99);
}

// The names of the fonts a PDF carries, as pdffonts reads them.
QStringList PdfFonts(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {file});
    p.waitForFinished(20000);
    // The name is the first column of each line. An embedded subset carries a prefix, as in
    // ABCDEF+IPAPGothic, so callers have to allow for one.
    QStringList names;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i)  // after the heading and its rule
        if (!lines[i].trimmed().isEmpty()) names << lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return names;
}

// The words of a PDF's first page with their boxes in points, as
// pdftotext -bbox reads them.
struct PdfWord {
    // The box is measured from the top left corner of the page with y growing downwards, the same
    // sense as Qt's page rectangles, so the two can be compared directly.
    QString text;
    QRectF box;
};
QList<PdfWord> PdfWords(const QString& file) {
    QProcess p;
    // The page range 1 to 1 limits the output to the first page, and the final dash sends it to
    // standard output, where it is read.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                           QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Groups 1 to 4 are the edges in the order left, top, right, bottom, and group 5 is the word.
    // The word is taken as written in the HTML, without undoing character entities. Being static,
    // the expression is compiled once.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

}  // namespace

// Tests of the print path from the settings arithmetic up to finished PDF files. QtTest calls
// init() and cleanup() around each test function and each data row, so no row sees settings or
// files of another.
class PrintTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<QTemporaryDir> out_;

private slots:
    void init() {
        box_ = std::make_unique<SettingsSandbox>();
        out_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        // Taken down in the reverse order of init().
        out_.reset();
        box_.reset();
    }

    void unitConversions() {
        UnitClass a;
        // 25.4 mm is one inch, which is 72 points or 2.54 cm.
        a.setMm(25.4f);
        QCOMPARE(a.inch(), 1.0f);
        QCOMPARE(a.Point(), 72.0f);
        QCOMPARE(a.cm(), 2.54f);
        UnitClass b;
        b.setPPI(300);
        b.setInch(2);
        QCOMPARE(b.pixel(), 600.0f);
        UnitClass c;  // a held pixel length read without a resolution takes 72
        c.setPixel(144);
        QCOMPARE(c.inch(), 2.0f);
        QCOMPARE(c.PPI(), int16_t(72));
        UnitClass d;  // a new resolution rescales held pixels, same length
        // The held 100 pixels become 100 * 144 / 72 = 200, while the length stays at 100/72 inch.
        d.setPPI(72);
        d.setPixel(100);
        d.setPPI(144);
        QCOMPARE(d.heldValue(), 200.0f);
        QCOMPARE(d.inch(), 100.0f / 72.0f);
        UnitClass e;
        QCOMPARE(e.cm(), 0.0f);
        // A value held under unit number 5 reads as 0, both when asked for in points and when
        // asked for under that same number.
        e.SetValue(5, 3);
        QCOMPARE(e.GetValue(5), 0.0f);
        QCOMPARE(e.GetValue(UnitClass::kPoint), 0.0f);
        UnitClass f;  // pixels from another unit without a resolution: 0
        f.setInch(1);
        QCOMPARE(f.pixel(), 0.0f);
    }

    void layoutMath_data() {
        // Option 4 enlarges or shrinks the picture to the page before its place is worked out;
        // option 0 keeps its size. Layout 1 centres it and layout 0 puts it at the top left.
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("layout");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<QPoint>("at");
        // The width allows 540 / 640 = 0.84375 and the height 780 / 480 = 1.625. The smaller
        // factor wins and gives 540 x 405; the centred top is (780 - 405) / 2 = 187.5, rounded to
        // 188.
        QTest::newRow("largest, centred") << 4 << 1 << 0.0 << 0.0 << 540.0 << 405.0 << QPoint(0, 188);
        // A picture wider than the page keeps its size and hangs over equally on both sides: (540
        // - 640) / 2 = -50.
        QTest::newRow("current size, centred") << 0 << 1 << 0.0 << 0.0 << 640.0 << 480.0 << QPoint(-50, 150);
        // The margins leave 540 - 20 - 40 = 480 points of width, a factor of 0.75, so the height
        // becomes 360 and the picture starts at the left margin.
        QTest::newRow("largest, top-left, margins") << 4 << 0 << 20.0 << 40.0 << 480.0 << 360.0 << QPoint(20, 0);
        QTest::newRow("current size, top-left") << 0 << 0 << 10.0 << 0.0 << 640.0 << 480.0 << QPoint(10, 0);
    }
    void layoutMath() {
        QFETCH(int, option);
        QFETCH(int, layout);
        QFETCH(double, left);
        QFETCH(double, right);
        PrnPage p;
        p.W = 540;
        p.H = 780;
        p.margin = {0, 0, left, right};
        p.w = 640;
        p.h = 480;
        p.layout = layout;
        if (option == kPrnLargestSize) Prn_ExpandPointSize(p);
        QTEST(p.w, "w");
        QTEST(p.h, "h");
        QTEST(Prn_PrintOffset(p), "at");
    }

    void marginAndSettingChecks() {
        // A typed left margin that with the right one passes W is cut to
        // the whole part of W minus the right margin.
        PrnMarginCheck c = Prn_CheckMargin(kPrnLeft, {0, 0, 15, 4}, {0, 0, 0, 4}, 19.05, 27.5, 10, 7, 4);
        // 15 + 4 = 19 still fits into 19.05, so the typed value stands.
        QVERIFY(!c.refused);
        QCOMPARE(c.value, 15.0);
        // 16 + 4 = 20 passes 19.05. What is left is 19.05 - 4 = 15.05, cut to 15; the margin is
        // corrected, not refused.
        c = Prn_CheckMargin(kPrnLeft, {0, 0, 16, 4}, {0, 0, 0, 4}, 19.05, 27.5, 10, 7, 4);
        QCOMPARE(c.value, 15.0);
        // Option 0: an output that no longer fits refuses the margin.
        c = Prn_CheckMargin(kPrnTop, {25, 0, 0, 0}, {2, 0, 0, 0}, 19.05, 27.5, 10, 7, 0);
        // The output is 7 high, and 25 + 7 = 32 passes the 27.5 of the page. The value handed back
        // is the earlier margin, 2, from the second list.
        QVERIFY(c.refused);
        QCOMPARE(c.value, 2.0);
        // A smaller paper: title positions and margins beyond it become 0.
        std::array<double, 4> boxes = {30, 1, 2, 15};
        std::array<double, 2> title = {20, 5};
        Prn_ResizeMargins(boxes, {30, 1, 2, 3}, title, 19, 27);
        // The first pair becomes 0, its 30 alone being past the new height of 27, while 2 and 15
        // together stay within the width of 19. The title's 20 is past that width and its 5 is
        // within the height.
        QCOMPARE(boxes, (std::array<double, 4>{0, 0, 2, 15}));
        QCOMPARE(title, (std::array<double, 2>{0, 5}));
        // 700 points at 144 pixels per inch are 1400 pixels; all rules run.
        QCOMPARE(Prn_Pixels(700, 144), 1400);
        const QStringList failed = Prn_CheckSetting(1400, 100, 800, 0, {0, 900}, 540, 780);
        QCOMPARE(failed.size(), 3);
        QVERIFY(failed[0].startsWith(U("画像ピクセル数の最大値を超えています。\n")));
        // Lengths equal to the page's 540 and 780 are still accepted, as are 1280 pixels each way.
        QVERIFY(Prn_CheckSetting(1280, 1280, 780, 540, {540, 780}, 540, 780).isEmpty());
    }

    // A first print opens with the defaults and prints one A4 page; the
    // settings are stored.
    void firstPrintGoesToAPdfPage() {
        // While this object lives, the dialog offers the two named printers, and what they print
        // lands as PDF files in the test's own directory.
        Prn::PdfPrinters printers({QStringLiteral("pdfA"), QStringLiteral("pdfB")}, out_->path());
        Plt::ScriptedMessageBoxes boxes;
        QStringList seen;
        ScriptedModalForms forms({[&](QDialog& d) {
            // The texts are gathered here and compared after Execute() has returned, because a
            // failing QCOMPARE inside a step would leave only the lambda, not the test.
            seen << Find<QComboBox>(d, "OutputSizeCombo2")->currentText() << Find<QComboBox>(d, "LayoutCombo")->currentText()
                 << Find<QComboBox>(d, "UnitCombo")->currentText() << Find<QLineEdit>(d, "MarginText_0")->text()
                 << Find<QLineEdit>(d, "TitleText")->text() << Find<QComboBox>(d, "SizeCombo")->currentText();
            // If this fails, the step ends before OK is pressed.
            QVERIFY(!Find<QCheckBox>(d, "TitleCheck")->isChecked());
            Find<QCheckBox>(d, "TitleCheck")->setChecked(true);
            Find<QPushButton>(d, "OKCmd")->click();
        }});
        QVERIFY(PrintSetForm::Execute(3, Picture(640, 480)));
        QCOMPARE(seen, (QStringList{U("縦横比固定で最大ｻｲｽﾞ"), U("用紙の中央"), QStringLiteral("cm"), QStringLiteral("0"),
                                    U("図面イメージ"), QStringLiteral("A4")}));
        QCOMPARE(printers.written().size(), 1);
        const auto info = PdfInfo(printers.written().first());
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        // pdfinfo adds the unit and the paper's name after the numbers, so only the beginning is
        // compared.
        QVERIFY2(info.value(QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")), qPrintable(info.value("Page size")));
        QCOMPARE(EnvNumber("PrintSetting"), 1);
        QCOMPARE(EnvNumber("PrnTitlePrint"), 1);
        // 4 is the largest-size option, the same number layoutMath uses.
        QCOMPARE(EnvNumber("PrnOutputSizeOption"), 4);
        // Printing without touching the printer list leaves the first printer as the default.
        QVERIFY(printers.defaultName() == QStringLiteral("pdfA"));
        QVERIFY(boxes.asked().isEmpty());
    }

    // Typed margins are stored under the crossed names and read back into
    // the same boxes; the top view opens with the current size; landscape
    // prints a landscape page; an unknown printer number opens printer 0.
    void settingsAreStoredAndReadBack() {
        Prn::PdfPrinters printers({QStringLiteral("pdfA"), QStringLiteral("pdfB")}, out_->path());
        Plt::ScriptedMessageBoxes boxes;
        ScriptedModalForms forms({[&](QDialog& d) {
            Find<QComboBox>(d, "PrinterCombo")->setCurrentIndex(1);
            Find<QComboBox>(d, "UnitCombo")->setCurrentIndex(1);  // mm
            // Typed after the unit was switched, so that 20 and 10 are taken as millimetres.
            Type(d, "MarginText_0", QStringLiteral("20"));
            Type(d, "MarginText_2", QStringLiteral("10"));
            // Saving stores the settings at once. The Cancel that follows makes Execute() return
            // false and prints nothing, yet does not undo them.
            Find<QPushButton>(d, "SaveSettingCmd")->click();
            Find<QPushButton>(d, "CancelCmd")->click();
        }});
        QVERIFY(!PrintSetForm::Execute(3, Picture(320, 240)));
        QCOMPARE(printers.defaultName(), QStringLiteral("pdfB"));
        // Margins are stored in whole points: 20 mm is 20 / 25.4 * 72 = 56.7, stored as 57, and 10
        // mm is 28.3, stored as 28. Read back, they must still show as 20 and 10.
        QCOMPARE(EnvNumber("PrnMarginL"), 57);  // top: 20 mm
        QCOMPARE(EnvNumber("PrnMarginT"), 28);  // left: 10 mm
        QCOMPARE(EnvNumber("PrnIndex"), 1);
        QCOMPARE(EnvNumber("PrnUnit"), 1);
        QVERIFY(printers.written().isEmpty());

        QStringList seen;
        // Reads the boxes before changing anything, so the texts come from the stored settings of
        // the first run.
        forms.push([&](QDialog& d) {
            seen << Find<QLineEdit>(d, "MarginText_0")->text() << Find<QLineEdit>(d, "MarginText_2")->text()
                 << Find<QComboBox>(d, "OutputSizeCombo2")->currentText()
                 << Find<QComboBox>(d, "PrinterCombo")->currentText();
            Find<QRadioButton>(d, "OrientationOption_1")->click();
            Find<QPushButton>(d, "OKCmd")->click();
        });
        // Called with 2 instead of 3: this area opens with the current size rather than the
        // largest one.
        QVERIFY(PrintSetForm::Execute(2, Picture(320, 240)));
        QCOMPARE(seen, (QStringList{QStringLiteral("20"), QStringLiteral("10"), U("現在のｻｲｽﾞ"), QStringLiteral("pdfB")}));
        // The second orientation button, number 1, is stored as 2.
        QCOMPARE(EnvNumber("PrnOrientation"), 2);
        const auto info = PdfInfo(printers.written().last());
        QVERIFY2(info.value(QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")), qPrintable(info.value("Page size")));

        {
            setstore::Key env("Environment");
            // 7 is beyond the two printers there are, as when a printer was removed after the
            // settings were stored.
            env.setNumber("PrnIndex", 7);
        }
        forms.push([&](QDialog& d) {
            seen << Find<QComboBox>(d, "PrinterCombo")->currentText();
            Find<QPushButton>(d, "CancelCmd")->click();
        });
        QVERIFY(!PrintSetForm::Execute(3, Picture(320, 240)));
        QCOMPARE(seen.last(), QStringLiteral("pdfA"));
    }

    void noPrinterRefuses() {
        Prn::PdfPrinters printers({}, out_->path());
        Plt::ScriptedMessageBoxes boxes;
        // No steps are scripted because the dialog must not appear; shown() staying 0 proves that
        // the refusal comes before it.
        ScriptedModalForms forms;
        QVERIFY(!PrintSetForm::Execute(3, Picture(10, 10)));
        QCOMPARE(forms.shown(), 0);
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked().first().text, U("プリンタが設定されていません"));
    }

    // The main window's commands: the top area prints with paper colours
    // and gets its own back; a clipboard copy holds the area's picture.
    void mainWindowPrintAndClipboard() {
        // The drawing engine has to be up before the window is shown, and is shut down only after
        // the window is gone.
        QCOMPARE(Vxi_Initialize(), 0);
        std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w);
        // Drops the file dialog handlers set before this point, including any that refer to the
        // locals of an earlier test.
        FileDialogs() = {};
        Drw_RedrawAll();
        Prn::PdfPrinters printers({QStringLiteral("pdfA")}, out_->path());
        Plt::ScriptedMessageBoxes boxes;
        uint32_t back = 0, grid = 0, seenBack = 0;
        // The colours are read three times: here, while the print dialog is open, and after the
        // command. The middle reading must be white and the last must equal this one.
        Vxi_GetBackColor(4, &back);
        Vxi_GetGridColor(&grid);
        ScriptedModalForms forms({[&](QDialog& d) {
            // Read while the dialog is open, which shows that the paper colours are in force
            // before it appears.
            Vxi_GetBackColor(4, &seenBack);
            Find<QPushButton>(d, "OKCmd")->click();
        }});
        // Set to 0 so that the 1 expected after the command is surely the command's own doing.
        Cmd_SetEditState(0);
        QVERIFY(Ui().commands().run(QStringLiteral("PrintTopMenu"), -1));
        QCOMPARE(seenBack, 0xFFFFFFFFu);
        uint32_t after = 0;
        Vxi_GetBackColor(4, &after);
        QCOMPARE(after, back);
        Vxi_GetGridColor(&after);
        QCOMPARE(after, grid);
        QCOMPARE(g_cmd.g_editState, int16_t(1));
        QCOMPARE(printers.written().size(), 1);
        QCOMPARE(PdfInfo(printers.written().first()).value(QStringLiteral("Pages")), QStringLiteral("1"));

        QVERIFY(Ui().commands().run(QStringLiteral("CopyClipboard"), 3));
        const QImage copied = QApplication::clipboard()->image();
        // Taken afresh from the same area as the reference; only the sizes are compared, not the
        // pixels.
        const QImage area = Drw_CopyPicture(3);
        QVERIFY(!area.isNull());
        QCOMPARE(copied.size(), area.size());

        QVERIFY(Ui().commands().run(QStringLiteral("RunModeTypeMenu"), 2));
        QCOMPARE(EnvNumber("RunOption"), 2);
        // Choosing an entry must store its number and also move the check mark away from the first
        // entry.
        QVERIFY(Ui()[Ctl("RunModeTypeMenu", 2)].checked());
        QVERIFY(!Ui()[Ctl("RunModeTypeMenu", 0)].checked());
        // The window goes first, while the engine it draws with still runs.
        w.reset();
        Vxi_Terminate();
        Vxi_TerminateDraw();
    }

    // Without a printer the system's list still offers PDF output: the
    // perspective area printed through the menu into a file named when
    // printing, one A4 page whose picture lies where the layout puts it.
    void perspectiveAreaPrintsToAPdfFile() {
        QCOMPARE(Vxi_Initialize(), 0);
        std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w);
        FileDialogs() = {};
        // A box before a blue sky, the whole scene in view.
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        Vxi_SetBackColor(3, 0x00C85A28u);  // 0x00BBGGRR: (40, 90, 200)
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        Vxi_SetGridMode(0);  // plain faces and sky, no thin lines to miss
        // Axes are thin lines too, and would upset the comparison of single pixels below.
        g_drw.g_showAxes = 0;
        Drw_RedrawAll();
        // The reference picture, taken before printing. The plain RGB format drops any alpha
        // channel, so its pixels compare with those of the rendered page.
        const QImage area = Drw_CopyPicture(3).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!area.isNull());

        QVERIFY(Prn::Printers().names().contains(Prn::PdfPrinterName()));
        const QString target = out_->filePath(QStringLiteral("house.pdf"));
        int asked = 0;
        // Takes the place of the file dialog: it fills in the name and returns 1 for a confirmed
        // choice. The count shows that one print asks for a name once.
        FileDialogs().pdfFileInput = [&](PdfFileRequest& r) {
            ++asked;
            r.file = target;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        ScriptedModalForms forms({[&](QDialog& d) {
            auto* printers = Find<QComboBox>(d, "PrinterCombo");
            printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
            // findText() gives -1 for a missing entry, which clears the box; this check catches
            // that before OK is pressed.
            QCOMPARE(printers->currentText(), Prn::PdfPrinterName());
            QCOMPARE(Find<QComboBox>(d, "SizeCombo")->currentText(), QStringLiteral("A4"));
            Find<QPushButton>(d, "OKCmd")->click();
        }});
        QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        QCOMPARE(asked, 1);
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("印刷を終了しました"));
        const auto info = PdfInfo(target);
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        QVERIFY2(info.value(QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")),
                 qPrintable(info.value(QStringLiteral("Page size"))));

        // The page at 72 dots per inch: one pixel a point.
        QProcess render;
        // With -singlefile the image is named page.png, without a page number, so it can be opened
        // by a fixed name.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), target,
                                                   out_->filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(30000));
        const QImage page(out_->filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        // First print: the largest size keeping the proportions, centred in
        // the printable area of A4 portrait.
        QPrinter printer(QPrinter::HighResolution);
        // A second printer with the same format and paper supplies the printable area, so the
        // expected place does not come from the code under test.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
        const double W = printable.width(), H = printable.height();
        // The smaller of the two factors keeps the whole picture on the page in its proportions.
        const double scale = std::min(W / area.width(), H / area.height());
        const double pw = area.width() * scale, ph = area.height() * scale;
        // The offsets are rounded to whole points as in the layout arithmetic, then moved by the
        // printable area's corner, because the rendered page starts at the paper's edge.
        const QRectF placed(printable.left() + std::round((W - pw) / 2), printable.top() + std::round((H - ph) / 2), pw, ph);
        auto near = [](QColor a, QColor b) {
            // Scaling the picture blends neighbouring pixels, so each colour channel may differ by
            // up to 23.
            return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
                   std::abs(a.blue() - b.blue()) < 24;
        };
        // The points are fractions of the picture's size, so one pair finds the matching pixel in
        // the reference and on the page: the centre, four points near the corners and one higher
        // up.
        for (const QPointF f : {QPointF(0.5, 0.5), QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.1, 0.9),
                                QPointF(0.9, 0.9), QPointF(0.5, 0.2)}) {
            const QColor want = area.pixelColor(int(f.x() * area.width()), int(f.y() * area.height()));
            const QColor got = page.pixelColor(int(placed.left() + f.x() * pw), int(placed.top() + f.y() * ph));
            QVERIFY2(near(want, got), qPrintable(QStringLiteral("at %1,%2: %3 for %4")
                                                     .arg(f.x()).arg(f.y()).arg(got.name(), want.name())));
        }
        // Paper outside the picture stays white.
        QCOMPARE(page.pixelColor(int(placed.center().x()), std::max(0, int(placed.top()) - 6)), QColor(Qt::white));
        QVERIFY(boxes.asked().isEmpty());
        w.reset();
        Vxi_Terminate();
    }

    // The title prints whole, at its place and in its size: the printer's
    // own font, or the font chosen with "ﾌｫﾝﾄ...", on a PDF page printed
    // from the main window. The font and printer buttons bring the print
    // dialog back as it was left, whether their own dialog was confirmed or
    // cancelled, and the page then prints.
    void titlePrintsWholeAtItsPlaceAndSize_data() {
        // An empty family with 0 points stands for the font used when none was chosen; the test
        // then expects the size of the application's font.
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("button");  // pressed before OK, or none
        QTest::addColumn<bool>("confirmed");  // how that button's dialog ends
        QTest::newRow("printer's font") << QString() << 0 << QString() << false;
        QTest::newRow("chosen font") << QStringLiteral("IPAPGothic") << 24 << QStringLiteral("FontCmd") << true;
        QTest::newRow("font dialog cancelled") << QString() << 0 << QStringLiteral("FontCmd") << false;
        QTest::newRow("printer dialog cancelled") << QString() << 0 << QStringLiteral("PrinterCmd") << false;
    }
    void titlePrintsWholeAtItsPlaceAndSize() {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        QCOMPARE(Vxi_Initialize(), 0);
        std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w);
        FileDialogs() = {};
        const int32_t model = Vxi_CreateModel();
        Vxi_CreateShape(model, 2);
        Vxi_AddModel(Vxi_CreateChildParts(0), model);
        Vxi_ViewWholePerspective(1, 0.0f, 1.0f);
        const QString target = out_->filePath(QStringLiteral("titled.pdf"));
        FileDialogs().pdfFileInput = [&](PdfFileRequest& r) {
            r.file = target;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        // Turns null if the dialog is deleted, so the later steps can tell that the same dialog
        // has survived the nested one.
        QPointer<QDialog> printDialog;
        ScriptedModalForms forms({[&](QDialog& d) {
            printDialog = &d;
            auto* printers = Find<QComboBox>(d, "PrinterCombo");
            printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
            // The expected place below is worked out from 2 and 3 centimetres, so the unit has to
            // be cm here.
            QCOMPARE(Find<QComboBox>(d, "UnitCombo")->currentText(), QStringLiteral("cm"));
            Find<QCheckBox>(d, "TitleCheck")->setChecked(true);
            QCOMPARE(Find<QLineEdit>(d, "TitleText")->text(), U("図面イメージ"));
            Type(d, "TitleMarginText_0", QStringLiteral("2"));
            Type(d, "TitleMarginText_1", QStringLiteral("3"));
            Find<QPushButton>(d, qPrintable(button.isEmpty() ? QStringLiteral("OKCmd") : button))->click();
        }});
        QString nested;
        if (!button.isEmpty()) {
            // Steps are used in the order they are listed and pushed: the print dialog, the dialog
            // of its button, then the print dialog again. A row that presses OK directly needs
            // just the first.
            forms.push([&](QDialog& d) {
                nested = QString::fromLatin1(d.metaObject()->className());
                QVERIFY(printDialog);
                QVERIFY(!printDialog->isVisible());  // stepped aside meanwhile
                // The font is set in the cancelled row as well; rejecting the dialog must keep it
                // from reaching the title.
                if (auto* fonts = qobject_cast<QFontDialog*>(&d)) fonts->setCurrentFont(QFont(family, points));
                if (confirmed)
                    d.accept();
                else
                    d.reject();
            });
            // The print dialog again, as it was left: OK prints.
            forms.push([&](QDialog& d) {
                QCOMPARE(&d, printDialog.data());
                QVERIFY(d.isVisible());
                QCOMPARE(Find<QComboBox>(d, "PrinterCombo")->currentText(), Prn::PdfPrinterName());
                QVERIFY(Find<QCheckBox>(d, "TitleCheck")->isChecked());
                QCOMPARE(Find<QLineEdit>(d, "TitleMarginText_0")->text(), QStringLiteral("2"));
                QCOMPARE(Find<QLineEdit>(d, "TitleMarginText_1")->text(), QStringLiteral("3"));
                Find<QPushButton>(d, "OKCmd")->click();
            });
        }
        QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("印刷を終了しました"));
        // From here on points is the size wanted on the page, whichever font was used.
        if (points == 0) points = qRound(QApplication::font().pointSizeF());

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
        // Title positions count from the corner of the printable area, not of the paper: 2 cm is
        // 56.7 points and 3 cm is 85.0.
        const QPointF at = printable.topLeft() + QPointF(2 / 2.54 * 72, 3 / 2.54 * 72);
        QString text;
        QRectF box;
        // pdftotext may split the title into several words, so the texts are joined and the boxes
        // united before they are compared.
        for (const PdfWord& word : PdfWords(target)) {
            // Skips text that starts more than three font sizes under the wanted top, 72 points
            // for a 24 point font. Anything higher up is counted as part of the title and would
            // make the text comparison fail.
            if (word.box.top() > at.y() + 3 * points) continue;  // below the title's line
            text += word.text;
            box = box.isNull() ? word.box : box.united(word.box);
        }
        QCOMPARE(text, U("図面イメージ"));
        const QString where = QStringLiteral("title box %1,%2 to %3,%4, wanted at %5,%6 in %7 points")
                                  .arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom())
                                  .arg(at.x()).arg(at.y()).arg(points);
        QVERIFY2(std::abs(box.left() - at.x()) < 3 && std::abs(box.top() - at.y()) < 3, qPrintable(where));
        // Six full-width characters of the font's size, inside the page.
        QVERIFY2(box.height() >= 0.8 * points && box.height() <= 1.6 * points, qPrintable(where));
        // Six characters at 24 points are nominally 144 wide; 120 to 168 is accepted. A title that
        // was cut off or scaled falls outside.
        QVERIFY2(box.width() >= 5 * points && box.width() <= 7 * points, qPrintable(where));
        QVERIFY2(box.right() < printable.right(), qPrintable(where));
        if (!button.isEmpty()) {
            QCOMPARE(forms.shown(), 3);
            QCOMPARE(nested, QString::fromLatin1(button == QLatin1String("FontCmd") ? "QFontDialog" : "QPrintDialog"));
        }
        // The page carries the chosen font, and only then.
        const QStringList fonts = PdfFonts(target);
        // Checked first because an empty list would pass below for a page without the chosen font.
        QVERIFY2(!fonts.isEmpty(), qPrintable(target));
        const bool chosenFont = std::any_of(fonts.begin(), fonts.end(), [](const QString& f) {
            return f.endsWith(QLatin1String("+IPAPGothic")) || f == QLatin1String("IPAPGothic");
        });
        // Must hold both ways: the font is there when a family was chosen, and absent when the
        // dialog was cancelled or never opened.
        QVERIFY2(chosenFont == !family.isEmpty(), qPrintable(fonts.join(u' ')));
        QVERIFY(boxes.asked().isEmpty());
        w.reset();
        Vxi_Terminate();
    }

    // The same under the dialogs' own modal loops (no scripted forms): a
    // user at the print dialog presses the font or printer button, ends that
    // dialog, finds the print dialog back and prints, or ends it by Escape:
    // then nothing prints and the status bar says so.
    void fontAndPrinterButtonsUnderRealModalLoops_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        // Says whether the second visit to the print dialog ends with OK or with Escape.
        QTest::addColumn<bool>("printed");
        QTest::newRow("font chosen") << QStringLiteral("FontCmd") << true << true;
        QTest::newRow("printer dialog cancelled") << QStringLiteral("PrinterCmd") << false << true;
        QTest::newRow("font chosen, then Escape") << QStringLiteral("FontCmd") << true << false;
    }
    void fontAndPrinterButtonsUnderRealModalLoops() {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        QFETCH(bool, printed);
        QCOMPARE(Vxi_Initialize(), 0);
        std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w);
        FileDialogs() = {};
        const QString target = out_->filePath(QStringLiteral("real.pdf"));
        FileDialogs().pdfFileInput = [&](PdfFileRequest& r) {
            r.file = target;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes;
        // The user: acts on whichever modal window is in front, one step
        // after another; gives up (closing what is open) when a step never
        // comes, so that the test cannot hang.
        QStringList seen;
        // Counts the user's progress: 0 waits for the print dialog, 1 for the dialog of its
        // button, 2 for the print dialog again, and 3 is finished.
        int step = 0;
        QElapsedTimer since;
        since.start();
        QObject alive;  // takes the user's pending turns along when the row ends
        std::function<void()> user = [&] {
            if (step == 3) return;
            // Has to be queued before anything is pressed: a click that opens a modal dialog does
            // not return until that dialog ends, and without a pending turn nobody would act in
            // it.
            QTimer::singleShot(5, &alive, user);  // comes again inside nested loops too
            auto* front = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Between two dialogs there may be no modal window, or one that is just hidden; the
            // turn then passes without counting.
            if (!front || !front->isVisible()) return;
            // Past 120 seconds each turn rejects the dialog in front until the command returns;
            // the check for step 3 afterwards then reports the failure.
            if (since.elapsed() > 120000) {
                front->reject();
                return;
            }
            seen << QString::fromLatin1(front->metaObject()->className());
            if (step == 0 && qobject_cast<PrintSetForm*>(front)) {
                auto* printers = Find<QComboBox>(*front, "PrinterCombo");
                printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
                Find<QCheckBox>(*front, "TitleCheck")->setChecked(true);
                // Set before the click, because the next turn may already run inside the nested
                // dialog's loop, before the click returns.
                step = 1;
                Find<QPushButton>(*front, qPrintable(button))->click();
            } else if (step == 1 && !qobject_cast<PrintSetForm*>(front)) {
                if (auto* fonts = qobject_cast<QFontDialog*>(front)) fonts->setCurrentFont(QFont(QStringLiteral("IPAPGothic"), 20));
                step = 2;
                if (confirmed)
                    front->accept();
                else
                    front->reject();
            } else if (step == 2 && qobject_cast<PrintSetForm*>(front)) {
                QVERIFY(Find<QCheckBox>(*front, "TitleCheck")->isChecked());
                // Finishes the user before the last action, so the turn still pending does nothing
                // more.
                step = 3;
                if (printed)
                    Find<QPushButton>(*front, "OKCmd")->click();
                else
                    QTest::keyClick(front, Qt::Key_Escape);
            } else {
                seen.removeLast();  // the same window again, before its step took
            }
        };
        // Queued before the command, which blocks in the modal loops until the user has ended
        // them.
        QTimer::singleShot(0, &alive, user);
        QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        QCOMPARE(step, 3);
        // One entry for each step that was taken, so an extra or missing dialog shows up here.
        QCOMPARE(seen, (QStringList{QStringLiteral("PrintSetForm"),
                                    QString::fromLatin1(button == QLatin1String("FontCmd") ? "QFontDialog" : "QPrintDialog"),
                                    QStringLiteral("PrintSetForm")}));
        if (printed) {
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("印刷を終了しました"));
            QCOMPARE(PdfInfo(target).value(QStringLiteral("Pages")), QStringLiteral("1"));
            const QStringList fonts = PdfFonts(target);
            const bool chosenFont = std::any_of(fonts.begin(), fonts.end(), [](const QString& f) {
                return f.endsWith(QLatin1String("+IPAPGothic")) || f == QLatin1String("IPAPGothic");
            });
            // The confirmed dialog of the printed rows is the font dialog, so this flag also tells
            // whether the chosen font belongs on the page.
            QVERIFY2(chosenFont == confirmed, qPrintable(fonts.join(u' ')));
        } else {
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("印刷を中止しました"));
            // A cancelled print must not leave even an empty file under the target name.
            QVERIFY(!QFile::exists(target));
        }
        QVERIFY(boxes.asked().isEmpty());
        w.reset();
        Vxi_Terminate();
    }

    // A print that cannot start leaves no progress text behind.
    void refusedPrintClearsTheProgressText() {
        QCOMPARE(Vxi_Initialize(), 0);
        std::unique_ptr<MainWindow> w(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w);
        Prn::PdfPrinters none({}, out_->path());
        Plt::ScriptedMessageBoxes boxes;
        // The command itself still reports that it ran; the refusal shows in the one message box.
        QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(!Ui()[QStringLiteral("Message")].caption().contains(U("画面イメージを取得中")));
        w.reset();
        Vxi_Terminate();
    }

    void fatalErrorShowsItsBoxSavesAndEnds() {
        // A positive number is written with a blank in the place of its sign, hence two blanks
        // before 53 and, below, one before -5.
        QCOMPARE(Utl_ErrorText(53, U("ファイルが見つかりません。"), QStringLiteral("FileSelectForm.Form_Load")),
                 U("エラー番号  53 でエラーが発生しました。 \rファイルが見つかりません。[FileSelectForm.Form_Load]\r\r"
                   "現在作業中のファイルを保存後、強制終了します。\r(致命的なエラーの場合は保存できない場合があります)"));
        QVERIFY(Utl_ErrorText(-5, QString(), QStringLiteral("A.B")).startsWith(U("エラー番号 -5 で")));
        Plt::ScriptedMessageBoxes boxes;
        // Filled by the two hooks, which note the calls instead of writing a file or ending the
        // program.
        QList<int> saves, ends;
        // The user's file is never saved over on this path (the recovery
        // copy is tested with the real window).
        g_maiHooks.writeQvFile = [&](int16_t mode) {
            saves << mode;
            return int16_t(0);
        };
        // Without this hook the call below would end the test program itself.
        g_utlFatalHooks.endProcess = [&](int code) { ends << code; };
        Utl_FatalError(QStringLiteral("Wiz_OpenForm.dir1_DragOver"), 5, U("説明"));
        // Both hooks refer to the local lists and are cleared before those go out of scope.
        g_maiHooks.writeQvFile = nullptr;
        g_utlFatalHooks.endProcess = nullptr;
        // At least one box: the first is fixed by the checks below, and others may follow it.
        QVERIFY(boxes.asked().size() >= 1);
        QCOMPARE(boxes.asked().first().title, U("エラー"));
        QCOMPARE(boxes.asked().first().icon, Plt::MsgIcon::Warning);
        QVERIFY(saves.isEmpty());
        QCOMPARE(ends, QList<int>{1});
        const qsizetype shown = boxes.asked().size();
        // Number 0 means no error: the call returns 0 and shows no box, so the count stays as it
        // was.
        QCOMPARE(Utl_ErrorBox(0, QString(), QString()), 0);
        QCOMPARE(boxes.asked().size(), shown);
    }

    void wizardListAndMenuFlags() {
        // The list is held in this global after the first reading, so it has to be emptied to make
        // the settings count.
        g_wzl = {};
        setstore::SelectRoot(setstore::kUserRoot);
        {
            setstore::Key wizard("WIZARD");
            // One more than the entries written below, so the third has no key of its own.
            wizard.setNumber("WizardNum", 3);
        }
        const char* names[2] = {"WIZARD\\House", "WIZARD\\Villa"};
        for (int i = 0; i < 2; ++i) {
            setstore::Key sub(names[i]);
            // Both entries carry the same number on purpose: the search must return the first,
            // wiz0.
            sub.setNumber("WizardID", 7);
            sub.setText("WizardName", i == 0 ? U("家") : U("別荘"));
            sub.setText("ExePath", QStringLiteral("/opt/wiz%1").arg(i));
        }
        QVERIFY(Wzl_LoadWizardList());
        QString name, program;
        QVERIFY(Wzl_FindWizard(7, name, program));
        QCOMPARE(program, QStringLiteral("/opt/wiz0"));
        QCOMPARE(name, U("家"));
        QVERIFY(!Wzl_FindWizard(0, name, program));  // the surplus third entry matches nothing
        {
            setstore::Key wizard("WIZARD");
            // A count of -1 would make a fresh reading fail. The next call still succeeds because
            // the list is already held, and fails once the global is emptied.
            wizard.setNumber("WizardNum", -1);
        }
        QVERIFY(Wzl_LoadWizardList());  // read once per run
        g_wzl = {};
        QVERIFY(!Wzl_LoadWizardList());
        Wzl_LoadMenuFlags();
        // With the wizard list unreadable, the flag is written as 0.
        QCOMPARE(EnvNumber("WizardMenuShow"), 0);
        QCOMPARE(EnvNumber("PluginMenuShow"), 0);  // no plug-ins
        {
            setstore::Key wizard("WIZARD");
            wizard.setNumber("WizardNum", 0);
            setstore::Key env("Environment");
            // With a count of 0 instead of -1, a flag stored as 1 is kept.
            env.setNumber("WizardMenuShow", 1);
        }
        Wzl_LoadMenuFlags();
        QCOMPARE(EnvNumber("WizardMenuShow"), 1);
        QCOMPARE(g_mai.g_pluginMenuShow, int16_t(0));
    }

    void linkedFilesOpenWithTheirProgram() {
        Plt::FakeProcessRunner runner;
        // Every linked file is opened only after the user agrees.
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes, Plt::MsgAnswer::No});
        {
            setstore::Key key("RunObject");
            // The key is the extension with its dot. The blanks around the program's path must be
            // gone when it is run.
            key.setText(".txt", QStringLiteral("  /usr/bin/editor "));
        }
        Utl_RunObjectFile(QStringLiteral("/home/u/my notes/a.txt"));
        QCOMPARE(runner.requests().size(), 1);
        QCOMPARE(runner.requests().first().program, QStringLiteral("/usr/bin/editor"));
        // The path holds a blank and still has to arrive as one argument.
        QCOMPARE(runner.requests().first().arguments, QStringList{QStringLiteral("/home/u/my notes/a.txt")});
        QCOMPARE(boxes.asked().size(), 1);
        Utl_RunObjectFile(QStringLiteral("/home/u/tool.Exe"));  // asked first, never run
        QCOMPARE(boxes.asked().size(), 2);
        // The count is unchanged from the text file, so the second call started nothing; the mixed
        // case of .Exe makes no difference.
        QCOMPARE(runner.requests().size(), 1);
        QVERIFY(runner.documents().isEmpty());
        // Either choice is a file that exists: a system file when no test data directory is set,
        // otherwise the running test program itself.
        QVERIFY(Prc_FileCanOpen(QString::fromLocal8Bit(qgetenv("VX_TEST_DATA")).isEmpty()
                                    ? QStringLiteral("/etc/hostname")
                                    : QCoreApplication::applicationFilePath()));
        QVERIFY(!Prc_FileCanOpen(out_->filePath(QStringLiteral("missing"))));
    }
};

QTEST_MAIN(PrintTest)
#include "test_print.moc"

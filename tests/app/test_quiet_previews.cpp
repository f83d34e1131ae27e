#include <QtTest>

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QToolButton>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "materials/pal_palette.h"
#include "materials/pal_panel.h"
#include "platform/message_box.h"
#include "platform/engine_path.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QByteArray Bitmap(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A parts file: a box behind a picture of `head`, with a comment.
void WritePartsFile(const QString& path, const QByteArray& head, const QString& comment) {
    WriteFile(path, head);
    const int32_t parts = Vxi_CreateChildParts(0);
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(parts, model);
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float zero[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    Vxi_SetShapeOffset(model, shape, zero, zero, size);
    QCOMPARE(Vxi_SaveFile(parts, QFile::encodeName(path).constData(), vxb::EngineText(comment).c_str(),
                          int32_t(head.size()), 0),
             0);
    Vxi_DeleteParts(parts);
}

// A colour file: a sample picture, then the colour under `name`.
void WriteColourFile(const QString& path, const QByteArray& head, const QString& name) {
    WriteFile(path, head);
    ColorValues v{};
    v.diffuse[0] = 0.7f;
    v.opacity = 1;
    QCOMPARE(Vxi_SaveColorFile(QFile::encodeName(path).constData(), int32_t(head.size()), &v,
                               vxb::EngineText(name).c_str()),
             0);
}

// `whole` damaged as named: "empty", "cut" (at `keep` bytes) or "random"
// (as many bytes of noise as the file had).
QByteArray Damaged(const QByteArray& whole, const QString& damage, int keep) {
    if (damage == QLatin1String("empty")) return {};
    if (damage == QLatin1String("cut")) return whole.left(keep);
    QRandomGenerator noise(51);
    QByteArray bytes(whole.size(), '\0');
    for (char& b : bytes) b = char(noise.bounded(256));
    return bytes;
}

QString Texts(const QList<Plt::MessageRequest>& asked) {
    QStringList texts;
    for (const auto& r : asked) texts << r.text;
    return texts.join(QStringLiteral(" | "));
}

}  // namespace

// A started main window whose palette libraries and background picture
// hold damaged files. Pictures, captions and comments that are read only to
// be shown say nothing when the file cannot be read; a file the user takes
// into the scene still reports why it cannot be read.
class QuietPreviewsTest : public QObject {
    Q_OBJECT

    SettingsSandbox sandbox_;
    std::unique_ptr<QTemporaryDir> lib_;
    std::unique_ptr<MainWindow> w_;

    template <typename T>
    T* Find(const QString& name) {
        return w_->findChild<T*>(name);
    }

    int ItemNamed(const QString& name) {
        for (size_t i = 0; i < g_pal.items.size(); ++i)
            if (g_pal.items[i].name == name) return int(i);
        return -1;
    }

    QLabel* Picture(const QString& name) { return Find<QLabel>(QStringLiteral("Img_%1").arg(ItemNamed(name))); }
    QLabel* Caption(const QString& name) { return Find<QLabel>(QStringLiteral("fname_%1").arg(ItemNamed(name))); }

    // Opens the palette's kind tab and the sub-tab of `folder` with the
    // mouse.
    void ShowFolder(int kindTab, const QString& folder) {
        QTest::mouseClick(Find<QToolButton>(QStringLiteral("TabStrip1_%1").arg(kindTab)), Qt::LeftButton);
        auto* tabs = Find<QTabBar>(QStringLiteral("TabStrip2"));
        const int tab = int(g_pal.tabFolders.indexOf(folder));
        QVERIFY(tab >= 0);
        // Another sub-tab first, so that the click lists the folder anew.
        if (tabs->currentIndex() == tab) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab == 0 ? 1 : 0).center());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCOMPARE(g_pal.currentFolder, folder + u'/');
    }

    void Drop(QPointF at) {
        QMimeData data;
        data.setData(QString::fromLatin1(kPalDragMime), "1");
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &enter);
        QDropEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w_->drawArea(2), &e);
    }

private slots:
    void initTestCase() {
        // The engine's messages come from the installation's table.
        sandbox_.WriteMachine({{QStringLiteral("Directories"),
                                {QStringLiteral("\"ProgramDir\"=sz:\"%1\"").arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
    }
    void init() {
        QCOMPARE(Vxi_Initialize(), 0);
        lib_ = std::make_unique<QTemporaryDir>();
        for (const char* sub : {"parts/good", "tex/good", "colours/good"}) QDir().mkpath(lib_->filePath(QLatin1String(sub)));
        {
            setstore::Key dirs("Directories");
            dirs.setText("PartsLibDir0", lib_->filePath(QStringLiteral("parts")));
            dirs.setText("TextureLibDir0", lib_->filePath(QStringLiteral("tex")));
            dirs.setText("ColorLibDir0", lib_->filePath(QStringLiteral("colours")));
            setstore::Key pal("Palette");
            pal.setNumber("DefaultPalettePos2", 1);
        }
        w_.reset(ShowFreshMainWindow());
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        Vxi_SetUnit(2);
        const float half = 5, centre[3] = {0, 0, 0}, factor = 1;
        Vxi_SetUnitLength(&half);
        Vxi_SetUnitFactor(&factor);
        Vxi_SetTheCenter(centre);
        Drw_SetClippingVolume();
        Cmd_SetEditState(1);
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
    }
    void cleanup() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        if (w_) w_->removeWorkFolder();
        w_.reset();
        lib_.reset();
        Vxi_Terminate();
    }

    // A damaged file beside a good one in a library folder: the palette
    // lists both without a box; the damaged one shows no picture where its
    // picture is gone, its caption is its file name, and chosen it shows
    // no comment. The good one shows its own. A damaged parts file dropped
    // into the scene still says why it cannot be read.
    void damagedLibraryFilesAreListedQuietly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("pictured");
        for (const char* damage : {"empty", "cut", "random"}) {
            const QString d = QLatin1String(damage);
            // Parts cut behind their picture keep it.
            QTest::addRow("parts, %s", damage) << "parts" << d << (d == QLatin1String("cut"));
            QTest::addRow("large parts, %s", damage) << "large parts" << d << false;
            QTest::addRow("texture, %s", damage) << "texture" << d << false;
            QTest::addRow("colour, %s", damage) << "colour" << d << (d == QLatin1String("cut"));
        }
    }
    void damagedLibraryFilesAreListedQuietly() {
        QFETCH(QString, kind);
        QFETCH(QString, damage);
        QFETCH(bool, pictured);
        const bool parts = kind.endsWith(QLatin1String("parts"));
        const QString sub = parts ? QStringLiteral("parts/good") : kind == QLatin1String("texture") ? QStringLiteral("tex/good")
                                                                                                 : QStringLiteral("colours/good");
        const QString folder = lib_->filePath(sub);
        const QString ext = parts ? QStringLiteral(".qvm") : kind == QLatin1String("texture") ? QStringLiteral(".bmp")
                                                                                            : QStringLiteral(".qvc");
        const QString good = QStringLiteral("good") + ext, broken = QStringLiteral("broken") + ext;
        // Large parts files have their picture copied out by the engine.
        const QByteArray head = kind == QLatin1String("large parts") ? Bitmap(200, 200, Qt::red) : Bitmap(32, 32, Qt::red);
        QVERIFY(head.size() > 102400 || kind != QLatin1String("large parts"));
        int keep = 20;  // textures: inside the picture's header
        if (parts) {
            WritePartsFile(folder + u'/' + good, head, U("良い部品"));
            keep = kind == QLatin1String("large parts") ? 110000 : int(head.size()) + 40;
        } else if (kind == QLatin1String("colour")) {
            WriteColourFile(folder + u'/' + good, head, U("良い色"));
            keep = int(head.size()) + 10;
        } else {
            WriteFile(folder + u'/' + good, head);
        }
        WriteFile(folder + u'/' + broken, Damaged(ReadAll(folder + u'/' + good), damage, keep));

        Plt::ScriptedMessageBoxes boxes;
        ShowFolder(parts ? 1 : kind == QLatin1String("texture") ? 2 : 3, folder);
        QCOMPARE(int(g_pal.items.size()), 2);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes.asked())));
        QCOMPARE(Picture(good)->pixmap().isNull(), false);
        QCOMPARE(Picture(broken)->pixmap().isNull(), !pictured);
        QCOMPARE(Caption(broken)->text(), QStringLiteral("broken"));
        if (kind == QLatin1String("colour")) QCOMPARE(Caption(good)->text(), U("良い色"));

        if (kind == QLatin1String("texture")) return;  // a texture's choice checks only its size
        for (const QString& name : {broken, good}) {
            QVERIFY(Pal_SelectCell(ItemNamed(name), 0));
            QCOMPARE(g_pal.items[g_pal.selected].name, name);
            if (!parts) continue;
            // The status bar and the comment pop-up.
            const QString comment = name == good ? U("良い部品") : QString();
            QCOMPARE(Ui()[QStringLiteral("Message")].caption(), comment + QStringLiteral(" [") + name + u']');
            QTest::mouseClick(Find<QPushButton>(QStringLiteral("CommentViewCmd")), Qt::LeftButton);
            auto* popup = w_->findChild<QWidget*>(QStringLiteral("Pal_ComViewForm"));
            QVERIFY(popup);
            QCOMPARE(popup->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(), comment);
            delete popup;
        }
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes.asked())));

        if (!parts) return;
        // Taken into the scene, the damaged file is read for real.
        QVERIFY(Pal_SelectCell(ItemNamed(broken), 0));
        Drop(QPointF(w_->drawArea(2)->width() / 2.0, w_->drawArea(2)->height() / 2.0));
        QVERIFY2(!boxes.asked().isEmpty(), qPrintable(g_pal.items[g_pal.selected].name));
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
    }

    // A parts file of a newer version is no damaged file: chosen, its
    // comment shows and the warning about the version follows.
    void newerPartsFileWarnsWhenChosen() {
        const QString folder = lib_->filePath(QStringLiteral("parts/good"));
        const QString path = folder + QStringLiteral("/newer.qvm");
        const QByteArray head = Bitmap(32, 32, Qt::red);
        WritePartsFile(path, head, U("新しい部品"));
        // The version word follows the header and the comment.
        QByteArray bytes = ReadAll(path);
        const qsizetype lengthAt = head.size() + 64;
        qint32 length = 0;
        memcpy(&length, bytes.constData() + lengthAt, 4);
        const qint32 newer = 11;
        bytes.replace(lengthAt + 4 + length, 4, QByteArray(reinterpret_cast<const char*>(&newer), 4));
        WriteFile(path, bytes);

        Plt::ScriptedMessageBoxes boxes;
        ShowFolder(1, folder);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes.asked())));
        QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("newer.qvm")), 0));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("新しい部品 [newer.qvm]"));
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY2(boxes.asked()[0].text.startsWith(U("このファイルは、より新しいバージョンで作成されています。")),
                 qPrintable(boxes.asked()[0].text));
    }

    // The environment dialog shows the scene's background picture; once
    // the picture is damaged or gone, the dialog opens without a box and
    // shows none. A damaged picture chosen and confirmed is reported.
    void damagedBackgroundPictureOpensTheEnvironmentDialogQuietly_data() {
        QTest::addColumn<QString>("damage");
        for (const char* damage : {"empty", "cut", "random", "gone"}) QTest::newRow(damage) << QString::fromLatin1(damage);
    }
    void damagedBackgroundPictureOpensTheEnvironmentDialogQuietly() {
        QFETCH(QString, damage);
        const QString picture = lib_->filePath(QStringLiteral("back.bmp")), other = lib_->filePath(QStringLiteral("other.bmp"));
        const QByteArray whole = Bitmap(64, 32, Qt::blue);
        WriteFile(picture, whole);
        QAction* env = Find<QAction>(QStringLiteral("EnvMenu"));
        QVERIFY(env);
        Plt::ScriptedMessageBoxes boxes;
        QSize shown;
        Plt::ScriptedModalForms forms;
        auto choose = [&](const QString& file) {
            forms.push([&, file](QDialog& d) {
                d.findChild<QRadioButton*>(QStringLiteral("BackTypeOption_1"))->setChecked(true);
                d.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->setText(file);
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            });
        };
        choose(picture);
        env->trigger();
        QCOMPARE(forms.shown(), 1);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes.asked())));
        int32_t on = 0, mode = 0;
        vxb::EngineString name;
        Vxi_GetBackInfo(&on, &mode, name.out());
        QCOMPARE(on, 1);
        QCOMPARE(vxb::PathFromEngine(name.bytes()), picture);

        if (damage == QLatin1String("gone")) QVERIFY(QFile::remove(picture));
        else WriteFile(picture, Damaged(whole, damage, 20));
        QString named;
        bool pictured = true;
        forms.push([&](QDialog& d) {
            named = d.findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
            pictured = !d.findChild<QLabel*>(QStringLiteral("PreviewPicture"))->pixmap().isNull();
            d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
        });
        env->trigger();
        QCOMPARE(forms.shown(), 2);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes.asked())));
        QCOMPARE(named, picture);
        QVERIFY(!pictured);

        // Chosen on purpose, a damaged picture is read and reported.
        if (damage != QLatin1String("gone")) WriteFile(other, Damaged(whole, damage, 20));
        choose(other);
        env->trigger();
        QCOMPARE(forms.shown(), 3);
        QVERIFY(!boxes.asked().isEmpty());
    }

    // Opened in the colour editor from the palette, a damaged colour file
    // is reported once, by the box that says what is wrong with it, and the
    // editor stays closed: the size of its picture is looked up quietly
    // before the colour is read.
    void damagedColourFileOpenedForEditingIsReportedOnce_data() {
        QTest::addColumn<QString>("damage");
        for (const char* damage : {"empty", "cut", "random"}) QTest::newRow(damage) << QString::fromLatin1(damage);
    }
    void damagedColourFileOpenedForEditingIsReportedOnce() {
        QFETCH(QString, damage);
        const QString folder = lib_->filePath(QStringLiteral("colours/good"));
        const QByteArray head = Bitmap(16, 16, Qt::red);
        WriteColourFile(folder + QStringLiteral("/good.qvc"), head, U("良い色"));
        const QByteArray whole = ReadAll(folder + QStringLiteral("/good.qvc"));
        // Cut inside the picture's header, so that its size is unknown too.
        WriteFile(folder + QStringLiteral("/broken.qvc"), Damaged(whole, damage, 20));
        Plt::ScriptedMessageBoxes boxes;
        ShowFolder(3, folder);
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes.asked())));
        Plt::ScriptedModalForms forms({[](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click(); }});
        QVERIFY(Pal_SelectCell(ItemNamed(QStringLiteral("broken.qvc")), 0));
        QTest::mouseClick(Find<QPushButton>(QStringLiteral("CmdColMak_1")), Qt::LeftButton);
        QCOMPARE(forms.shown(), 0);
        QVERIFY2(boxes.asked().size() == 1, qPrintable(Texts(boxes.asked())));
    }
};

QTEST_MAIN(QuietPreviewsTest)
#include "test_quiet_previews.moc"

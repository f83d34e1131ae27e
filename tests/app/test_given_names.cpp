// Names the user gives files: the program started in one folder with its
// house in another. A picture named without a folder in the texture dialog
// or for the background is the file every later save finds by that name
// (beside the house or in a search folder), never one of the folder the
// program was started in, or OK refuses it; a name the scene keeps for a
// picture found nowhere is never read from there either. A file linked to
// a part keeps the name it was given through saves and openings: a
// picture some file carries under its base name never answers it.
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <memory>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/sel_selection.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "mainwindow/main_window.h"
#include "platform/engine_path.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "platform/vx_binding.h"
#include "support/box_texts.h"
#include "support/carried_files.h"
#include "support/file_bytes.h"
#include "support/installation.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool RunCommand(const QString& command, int index = -1) { return Ui().commands().run(command, index); }

QString EngineName(const vxb::EngineString& name) { return vxb::PathFromEngine(name.bytes()); }

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("control %s not found", name);
    return w;
}

void Click(QWidget& form, const char* name) {
    if (auto* b = Find<QAbstractButton>(form, name)) b->click();
}

// The picture of the first shape of the top-level parts `child`, as the
// engine names it.
QString TextureName(int32_t child = 0) {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(Vxi_GetShapeTexture(ModelOfChild(child), 0), name.out()) < 0) return U("<none>");
    return EngineName(name);
}

QString BackgroundName() {
    int32_t on = 0, mode = 0;
    vxb::EngineString name;
    Vxi_GetBackInfo(&on, &mode, name.out());
    return on ? EngineName(name) : U("<off>");
}

// The files linked to the top-level parts `child`, as the engine names them.
QStringList Links(int32_t child = 0) {
    QStringList names;
    const int32_t attribute = Vxi_GetAttributeIndex(ModelOfChild(child));
    const int32_t count = attribute < 0 ? 0 : Vxi_GetObjectNum(attribute);
    for (int32_t i = 0; i < count; ++i) {
        vxb::EngineString name;
        if (Vxi_GetObject(attribute, i, name.out()) == 0) names << EngineName(name);
    }
    return names;
}

// The house's shape picked, as a click on it picks it.
void PickShape() {
    g_sel.g_currentModel = ModelOfChild(0);
    g_sel.g_currentShape = 0;
    g_sel.g_currentShapeType = 2;
    Vxi_SelectShape(g_sel.g_currentModel, 0);
    Sel_ApplyShapeHandles(g_sel.g_currentModel, 0);
    Cmd_SetEditState(4);
}

void Choose(QWidget& window, const char* action) {
    auto* a = window.findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(a && a->isEnabled(), action);
    a->trigger();
}

}  // namespace

class GivenNames : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<SettingsSandbox> box_;
    std::unique_ptr<MainWindow> w_;
    QString before_;

    QString At(const char* name) const { return root_->filePath(QString::fromUtf8(name)); }
    QString House() const { return At("h/house.vxs"); }

    // The files of a test: in the start folder "a/s" and the house's folder
    // "h", pictures of the same names (red in the start folder, blue where
    // the saves look); in the library folder "lib" another one.
    void WritePictures() {
        const QByteArray red = Bitmap(Qt::red), blue = Bitmap(Qt::blue);
        for (const char* name : {"a/s/w2.bmp", "a/s/near.bmp", "a/s/lib.bmp", "a/t/pics/wood.bmp", "a/s/gone.bmp"})
            QVERIFY(WriteFile(At(name), red));
        for (const char* name : {"h/near.bmp", "t/pics/wood.bmp", "lib/lib.bmp", "h/wall.bmp"})
            QVERIFY(WriteFile(At(name), blue));
    }

    // The house: a box wearing "h/wall.bmp", saved naming it where it lies.
    void MakeHouse() {
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(MakeBox(At("h/wall.bmp"), QString()));
        QVERIFY(SaveThroughFileDialog(House(), 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        QCOMPARE(g_mai.g_docPath, House());
    }

    // Ctrl+S, then the house opened anew: false after a box.
    bool SaveAndReopen() {
        Plt::ScriptedMessageBoxes boxes;
        g_mai.g_docModified = 1;
        if (!RunCommand(QStringLiteral("WriteMenu"), 0) || !boxes.asked().isEmpty() || g_mai.g_docModified != 0) {
            qWarning().noquote() << "Ctrl+S:" << Texts(boxes);
            return false;
        }
        RunCommand(QStringLiteral("InitMenu"));
        Open(House());
        if (!boxes.asked().isEmpty()) qWarning().noquote() << "opened:" << Texts(boxes);
        return boxes.asked().isEmpty() && g_mai.g_docPath == House();
    }

private slots:
    void initTestCase() { Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr); }
    void cleanupTestCase() { Vxi_SetMessageHandler(nullptr, nullptr); }

    // The program as a user starts it in the folder "a/s", with the library
    // folder "lib".
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        QVERIFY(QDir().mkpath(At("a/s")) && QDir().mkpath(At("lib")) && QDir().mkpath(At("install")));
        box_ = std::make_unique<SettingsSandbox>();
        WriteInstallation(*box_, At("install"));
        {
            setstore::Key directories("Directories");
            directories.setNumber("SearchPathNum", 1);
            directories.setPath(setstore::IndexedName("SearchPath", 0), At("lib"));
        }
        before_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(At("a/s")));
        ResetAppState();
        g_maiHooks = {};
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        {
            Plt::ScriptedModalForms startPanel;
            w_->load({});
        }
        FileDialogs() = {};
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        // 新規作成 makes an empty scene without the start panel.
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) {
            g_mai.g_docModified = 0;
            w_->removeWorkFolder();
        }
        w_.reset();
        QDir::setCurrent(before_);
        box_.reset();
        root_.reset();
    }

    // テクスチャ設定 (Ctrl+T) and 環境設定 > 背景, a picture's name typed
    // without a folder: OK takes the file beside the house or in the
    // library folder, whatever the start folder holds of that name, and
    // Ctrl+S keeps it; a name only the start folder holds is refused at OK,
    // saying that it is found nowhere. Either way the house stays savable.
    void typedPictureNamesAreFoundWhereTheSavesLook_data() {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");  // below the root; empty: refused
        const struct {
            const char *row, *typed, *found;
        } rows[] = {
            {"beside the house", "near.bmp", "h/near.bmp"},
            {"up from the house", "../t/pics/wood.bmp", "t/pics/wood.bmp"},
            {"in the library", "lib.bmp", "lib/lib.bmp"},
            {"only in the start folder", "w2.bmp", ""},
        };
        for (bool background : {false, true})
            for (const auto& r : rows)
                QTest::addRow("%s, %s", background ? "background" : "texture", r.row)
                    << background << QString::fromLatin1(r.typed) << QString::fromLatin1(r.found);
    }
    void typedPictureNamesAreFoundWhereTheSavesLook() {
        QFETCH(bool, background);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        WritePictures();
        MakeHouse();
        const QString wanted = found.isEmpty() ? QString() : root_->filePath(found);
        const QString textureBefore = TextureName(), backgroundBefore = BackgroundName();

        Plt::ScriptedMessageBoxes boxes;
        bool stayed = false;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            if (background) {
                Find<QRadioButton>(d, "BackTypeOption_1")->setChecked(true);
                Find<QLineEdit>(d, "FilenameText")->setText(typed);
            } else {
                Find<QLineEdit>(d, "filenameText")->setText(typed);
            }
            Click(d, "OKCmd");
            stayed = d.isVisible();
            if (stayed) Click(d, "CancelCmd");
        }});
        if (background) {
            Choose(*w_, "EnvMenu");
        } else {
            PickShape();
            Choose(*w_, "SetTextureMenu");
        }
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(stayed, wanted.isEmpty());
        if (wanted.isEmpty()) {
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY2(boxes.asked()[0].text.startsWith(U("「") + typed + U("」が見付かりません。")),
                     qPrintable(Texts(boxes)));
            QCOMPARE(TextureName(), textureBefore);
            QCOMPARE(BackgroundName(), backgroundBefore);
        } else {
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
            QCOMPARE(background ? BackgroundName() : TextureName(), wanted);
        }

        QVERIFY(SaveAndReopen());
        QCOMPARE(TextureName(), background || wanted.isEmpty() ? textureBefore : wanted);
        QCOMPARE(BackgroundName(), !background || wanted.isEmpty() ? backgroundBefore : wanted);
        vxb::EngineString unloaded;
        QCOMPARE(Vxi_GetUnloadedImageTop(unloaded.out()), -1);
    }

    // The house's background "gone.bmp" is found nowhere when it is opened
    // (the start folder has a picture of that name): the environment
    // dialog shows no preview of it, and its OK says the file is not there
    // (as it does wherever the program was started) and leaves it unread;
    // Ctrl+S keeps the name.
    void aNameFoundNowhereIsNeverReadFromTheStartFolder() {
        WritePictures();
        QVERIFY(WriteFile(At("h/gone.bmp"), Bitmap(Qt::blue)));
        MakeHouse();
        const vxb::EnginePath gone(At("h/gone.bmp"));
        const int32_t on = 1, mode = 0;
        QCOMPARE(Vxi_SetBackImage(gone.c_str()), 0);
        Vxi_SetBackInfo(&on, &mode, gone.c_str());
        QVERIFY(SaveAndReopen());
        QVERIFY(QFile::remove(At("h/gone.bmp")));
        const auto reopen = [this] {
            Plt::ScriptedMessageBoxes boxes;
            RunCommand(QStringLiteral("InitMenu"));
            Open(House());
            // The one box that names the picture not read.
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(BackgroundName(), U("gone.bmp"));
        };
        reopen();

        Plt::ScriptedMessageBoxes boxes;
        bool previewShown = true;
        Plt::ScriptedModalForms forms({[&](QDialog& d) {
            const QLabel* preview = Find<QLabel>(d, "PreviewPicture");
            previewShown = preview && !preview->pixmap().isNull();
            Click(d, "OKCmd");
        }});
        Choose(*w_, "EnvMenu");
        QCOMPARE(forms.shown(), 1);
        QVERIFY(!previewShown);
        QVERIFY2(!boxes.asked().isEmpty() && boxes.asked().back().text == U("ファイルがありません。"),
                 qPrintable(Texts(boxes)));
        QCOMPARE(BackgroundName(), U("gone.bmp"));
        int16_t width = 0, height = 0;
        Vxi_GetBackImageSize(&width, &height);
        QCOMPARE(width, int16_t(0));

        g_mai.g_docModified = 1;
        QVERIFY(RunCommand(QStringLiteral("WriteMenu"), 0));
        QCOMPARE(g_mai.g_docModified, int16_t(0));
        reopen();
    }

    // A part linked to "docs/back.bmp" and to "plan.bmp" beside the house,
    // which carries a picture "plan.bmp" of its own; a parts file that
    // carries a "back.bmp" read in. Saved and opened again, with "docs"
    // there, moved away (twice) and back: リンクファイルの設定 lists the
    // names as they were given and 確認 opens the linked file, never a
    // carried picture. A link found nowhere keeps its name and opens
    // nothing of the start folder.
    void aLinkKeepsTheNameItWasGiven() {
        WritePictures();
        const QString docs = At("docs/back.bmp"), plan = At("h/plan.bmp");
        QVERIFY(WriteFile(docs, Bitmap(Qt::green)) && WriteFile(plan, Bitmap(Qt::cyan)));
        QVERIFY(WriteFile(At("a/s/back.bmp"), Bitmap(Qt::red)) && WriteFile(At("a/s/plan.bmp"), Bitmap(Qt::red)));
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(WriteFile(At("part/back.bmp"), Bitmap(Qt::yellow)));
            QVERIFY(MakeBox(At("part/back.bmp"), QString()));
            QVERIFY(SaveThroughFileDialog(At("part/part.qvm"), 1));
            QVERIFY(QFile::remove(At("part/back.bmp")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(WriteFile(At("w/plan.bmp"), Bitmap(Qt::magenta)));
            QVERIFY(MakeBox(At("w/plan.bmp"), QString()));
            QVERIFY(SaveThroughFileDialog(House(), 1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        const int32_t attribute = Vxi_CreateAttribute();
        Vxi_AddAttribute(ModelOfChild(0), attribute);
        Vxi_SetObject(attribute, 0, vxb::EnginePath(docs).c_str());
        Vxi_SetObject(attribute, 1, vxb::EnginePath(plan).c_str());
        {
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Import(At("part/part.qvm")));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(Texts(boxes)));
        }
        QCOMPARE(ReadAll(TextureName(1)), Bitmap(Qt::yellow));

        // What リンクファイルの設定 lists, what 確認 opens for each row and
        // the boxes on the way.
        struct Linked {
            QStringList listed, opened, said;
        };
        const auto linked = [this] {
            Linked seen;
            g_sel.g_currentParts = Vxi_GetChildPartsIndex(0, 0);
            Plt::FakeProcessRunner runner;
            Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Yes, Plt::MsgAnswer::Yes});
            Plt::ScriptedModalForms forms({[&seen](QDialog& d) {
                QListWidget* list = Find<QListWidget>(d, "FileList");
                for (int i = 0; list && i < list->count(); ++i) {
                    seen.listed << list->item(i)->text();
                    list->setCurrentRow(i);
                    Click(d, "RunCmd");
                }
                Click(d, "CancelCmd");
            }});
            RunCommand(QStringLiteral("SetObject"));
            seen.opened = runner.documents();
            for (const Plt::MessageRequest& r : boxes.asked()) seen.said << r.text;
            return seen;
        };
        const QStringList given{docs, plan};
        for (const char* step : {"there", "moved away", "moved away, saved again", "back"}) {
            if (qstrcmp(step, "moved away") == 0) QVERIFY(QDir().rename(At("docs"), At("away")));
            if (qstrcmp(step, "back") == 0) QVERIFY(QDir().rename(At("away"), At("docs")));
            QVERIFY2(SaveAndReopen(), step);
            QVERIFY2(Links() == given, qPrintable(Links().join(u'|')));
            const Linked seen = linked();
            QCOMPARE(seen.listed, given);
            // Each opens after its question.
            QCOMPARE(seen.opened, given);
            QCOMPARE(seen.said.size(), 2);
        }

        // The plan gone: its name stays as the file keeps it, and 確認 says
        // that it is found nowhere.
        QVERIFY(QFile::remove(plan));
        QVERIFY(SaveAndReopen());
        QCOMPARE(Links(), (QStringList{docs, U("plan.bmp")}));
        const Linked seen = linked();
        QCOMPARE(seen.opened, QStringList{docs});
        QCOMPARE(seen.said.size(), 2);
        QCOMPARE(seen.said[1], U("「plan.bmp」が見付かりません。"));
    }
};

QTEST_MAIN(GivenNames)
#include "test_given_names.moc"

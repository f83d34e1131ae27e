#include <QtTest>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/mai_shared.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "dialogs/fdl_common.h"
#include "dialogs/fdl_install.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/vx_binding.h"
#include "support/file_bytes.h"
#include "support/settings_sandbox.h"
#include "support/shown_main_window.h"
#include "vxeng_api.h"

using Plt::ScriptedModalForms;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

int32_t BitmapSize(const QString& path) {
    int32_t w = 0, h = 0, bits = 0, size = 0;
    return Vxi_GetBmpSize(vxb::EngineText(path).c_str(), &w, &h, &bits, &size) < 0 ? -1 : size;
}

bool CopyInto(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

template <typename T>
T* Find(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

// What a file dialog showed when it came up: its folder and its name.
struct Shown {
    QString folder, name;
};

// Records the save dialog's start and leaves it by `button`.
ScriptedModalForms::Step Note(Shown& shown, const char* button = "CancelCmd") {
    return [&shown, button](QDialog& d) {
        shown.folder = Find<FdlFolderList>(d, "DirView")->path();
        shown.name = Find<QLineEdit>(d, "Filename")->text();
        Find<QPushButton>(d, button)->click();
    };
}

}  // namespace

// Where the user's files go. The installation folder (here a writable copy
// of it named by the settings, holding the sample house) is the program's
// own: saving a sample asks for a name, saves and outputs start in the
// user's documents folder ($XDG_DOCUMENTS_DIR) or the open file's folder,
// and a target inside it is refused. The file dialogs' drive list follows
// their folder list, a path typed whole is remembered as the last folder,
// and recent files of one name in different folders read apart.
class SavePlacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsSandbox> box_;
    QTemporaryDir tmp_;
    QString install_, docs_, own_, sample_;
    QByteArray pristine_;
    std::unique_ptr<MainWindow> w_;

    void OpenDocument(const QString& path) {
        if (path.isEmpty()) {
            QVERIFY(Ui().commands().run(QStringLiteral("InitMenu"), -1));
            QVERIFY(g_mai.g_docPath.isEmpty());
            return;
        }
        g_maiHooks.openFileByPath(path, 0);
        QCOMPARE(g_mai.g_docPath, path);
    }
    // The last scene folder, as the browser or the save dialog leave it.
    void Remember(const QString& lastFolder) {
        g_fdl.g_lastSceneFolder = lastFolder;
        g_fdl.g_lastSceneDrive = lastFolder.isEmpty() ? QString() : Fdl_DriveOf(lastFolder);
        setstore::Key key("Directories");
        key.setPath("LastQvmPath", lastFolder);
        key.setPath("LastQvmDrive", lastFolder.isEmpty() ? QString() : Fdl_DriveOf(lastFolder));
    }

private slots:
    void initTestCase() {
        box_ = std::make_unique<SettingsSandbox>();
        install_ = tmp_.filePath(QStringLiteral("share/domora2"));
        docs_ = tmp_.filePath(QStringLiteral("Dokumente"));
        own_ = tmp_.filePath(QStringLiteral("häuser"));
        sample_ = install_ + QStringLiteral("/sample/house/house.vxs");
        QVERIFY(CopyInto(qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs"), sample_));
        QVERIFY(QFile::setPermissions(sample_, QFile::ReadOwner | QFile::WriteOwner));
        pristine_ = ReadAll(sample_);
        box_->WriteMachine({{QStringLiteral("Directories"), {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(install_)}}});
        // The desktop names the documents folder.
        QFile dirs(box_->configHome() + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(docs_) + "\"\n");
        dirs.close();
        QCOMPARE(Vxi_Initialize(), 0);
        QCOMPARE(QDir::cleanPath(g_installInfo.InstallDir()), install_);
    }
    void cleanupTestCase() {
        Vxi_Terminate();
        Vxi_TerminateDraw();
        box_.reset();
    }

    void init() {
        g_filHooks = {};
        g_fdl = FdlGlobals{};
        Vxi_Terminate();
        QCOMPARE(Vxi_Initialize(), 0);
        w_.reset(ShowFreshMainWindow(QSize(900, 700)));
        QVERIFY(w_);
        QVERIFY(w_->makeWorkFolder());
        Fdl_InstallDialogs();
        for (const QString& d : {docs_, own_}) {
            QDir(d).removeRecursively();
            QVERIFY(QDir().mkpath(d));
        }
        Remember(QString());
    }
    void cleanup() {
        FileDialogs() = {};
        if (w_) w_->removeWorkFolder();
        w_.reset();
        // Whatever a test did, the installation's sample stays as it was.
        QCOMPARE(ReadAll(sample_), pristine_);
        QCOMPARE(QDir(QFileInfo(sample_).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("house.vxs")});
    }

    // Ctrl+S of the sample house asks for a name in the documents folder;
    // the copy saved there is the document from then on, and the next
    // Ctrl+S writes over it without asking.
    void saveOfASampleAsksForAName() {
        OpenDocument(sample_);
        g_mai.g_docModified = 1;
        Shown shown;
        ScriptedModalForms forms({Note(shown, "OKCmd")});
        Plt::ScriptedMessageBoxes boxes;
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(shown.folder, docs_);
        QCOMPARE(shown.name, QStringLiteral("house.vxs"));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        const QString copy = docs_ + QStringLiteral("/house.vxs");
        QCOMPARE(g_mai.g_docPath, copy);
        QCOMPARE(int(g_mai.g_docModified), 0);
        QVERIFY(BitmapSize(copy) > 0);

        g_mai.g_docModified = 1;
        QTest::keyClick(w_.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(int(g_mai.g_docModified), 0);
        QVERIFY(boxes.asked().isEmpty());
    }

    // Save As starts in the user's documents folder, in the open file's
    // folder when that is the user's, or in the last folder the user saved
    // or opened in, but never in the installation folder.
    void saveAsStartsInTheUsersFolders_data() {
        QTest::addColumn<QString>("document");  // "sample", "own" or none
        QTest::addColumn<QString>("lastFolder");  // "sample", "own" or none
        QTest::addColumn<QString>("folder");      // "docs" or "own"
        QTest::addColumn<QString>("name");
        QTest::newRow("new scene") << "" << "" << "docs" << "NewFile.vxs";
        QTest::newRow("new scene, last folder of the samples") << "" << "sample" << "docs" << "NewFile.vxs";
        QTest::newRow("new scene, last folder the user's") << "" << "own" << "own" << "NewFile.vxs";
        QTest::newRow("sample open") << "sample" << "" << "docs" << "house.vxs";
        QTest::newRow("user's file open") << "own" << "sample" << "own" << "plan.vxs";
    }
    void saveAsStartsInTheUsersFolders() {
        QFETCH(QString, document);
        QFETCH(QString, lastFolder);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const QString plan = own_ + QStringLiteral("/plan.vxs");
        QVERIFY(CopyInto(sample_, plan));
        const QHash<QString, QString> paths = {{QStringLiteral("sample"), sample_}, {QStringLiteral("own"), plan}};
        OpenDocument(paths.value(document));
        Remember(lastFolder.isEmpty() ? QString() : QFileInfo(paths.value(lastFolder)).absolutePath());
        Shown shown;
        ScriptedModalForms forms({Note(shown)});
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(shown.folder, folder == QLatin1String("docs") ? docs_ : own_);
        QCOMPARE(shown.name, name);
    }

    // The outputs start in the documents folder while a sample is open, in
    // the open file's folder when it is the user's.
    void outputsStartInTheUsersFolders_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("sample");
        // The VRML dialog keeps its folder for the run: it is asked once.
        QTest::newRow("image, sample open") << "ImageWriteMenu" << true;
        QTest::newRow("image, user's file open") << "ImageWriteMenu" << false;
        QTest::newRow("VRML, sample open") << "VrmlWrite" << true;
        QTest::newRow("render file, sample open") << "RayWriteMenu" << true;
        QTest::newRow("render file, user's file open") << "RayWriteMenu" << false;
    }
    void outputsStartInTheUsersFolders() {
        QFETCH(QString, command);
        QFETCH(bool, sample);
        const QString plan = own_ + QStringLiteral("/plan.vxs");
        QVERIFY(CopyInto(sample_, plan));
        OpenDocument(sample ? sample_ : plan);
        // The last scene folder is where the file was opened from.
        Remember(QFileInfo(g_mai.g_docPath).absolutePath());
        Shown shown;
        ScriptedModalForms forms({Note(shown)});
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(command, -1));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(shown.folder, sample ? docs_ : own_);
    }

    // A target chosen in the installation folder is refused by name and the
    // dialog comes back; nothing is written there.
    void targetInTheInstallationFolderIsRefused() {
        OpenDocument(QString());
        const QString samples = QFileInfo(sample_).absolutePath();
        ScriptedModalForms forms({[&](QDialog& d) {
                                      QVERIFY(Find<FdlFolderList>(d, "DirView")->setPath(samples));
                                      Find<QLineEdit>(d, "Filename")->setText(QStringLiteral("mine.vxs"));
                                      Find<QPushButton>(d, "OKCmd")->click();
                                  },
                                  [&](QDialog& d) {
                                      Find<QLineEdit>(d, "Filename")->setText(sample_);
                                      Find<QPushButton>(d, "OKCmd")->click();
                                  },
                                  [](QDialog& d) { Find<QPushButton>(d, "CancelCmd")->click(); }});
        Plt::ScriptedMessageBoxes boxes({Plt::MsgAnswer::Ok, Plt::MsgAnswer::Ok, Plt::MsgAnswer::Yes});
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(forms.shown(), 3);
        QCOMPARE(boxes.asked().size(), 2);
        for (const Plt::MessageRequest& r : boxes.asked())
            QVERIFY2(r.text.contains(U("「") + samples + U("」はプログラムのインストールフォルダ")), qPrintable(r.text));
        QVERIFY(g_mai.g_docPath.isEmpty());
    }

    // A path typed whole in the name box of Save As becomes the remembered
    // folder: the next new scene's Save As starts there.
    void typedPathBecomesTheLastFolder() {
        OpenDocument(QString());
        const QString sub = own_ + QStringLiteral("/sub");
        QVERIFY(QDir().mkpath(sub));
        ScriptedModalForms forms({[&](QDialog& d) {
            QCOMPARE(Find<FdlFolderList>(d, "DirView")->path(), docs_);
            Find<QLineEdit>(d, "Filename")->setText(sub + QStringLiteral("/plan"));
            Find<QPushButton>(d, "OKCmd")->click();
        }});
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(g_mai.g_docPath, sub + QStringLiteral("/plan.vxs"));
        QCOMPARE(setstore::Key("Directories").path("LastQvmPath"), sub);

        OpenDocument(QString());
        Shown shown;
        forms.push(Note(shown));
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
        QCOMPARE(shown.folder, sub);
        QVERIFY(boxes.asked().isEmpty());
    }

    // The drive list of the file dialogs shows the volume of the folder the
    // folder list moved to.
    void driveListFollowsTheFolderList_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("drives");
        QTest::newRow("save as") << "WriteMenu_1" << "DirView" << "Drive";
        QTest::newRow("open") << "OpenMenu" << "Dir1" << "Drive1";
    }
    void driveListFollowsTheFolderList() {
        QFETCH(QString, command);
        QFETCH(QString, folders);
        QFETCH(QString, drives);
        // A volume of the usual ones besides the one of the documents.
        QString other;
        const QStringList volumes = Fdl_Drives();
        for (const char* d : {"/home", "/boot", "/tmp", "/var", "/srv", "/opt", "/usr", "/media", "/mnt"})
            if (other.isEmpty() && volumes.contains(QLatin1String(d)) && Fdl_DriveReady(QLatin1String(d)) &&
                Fdl_DriveOf(docs_) != QLatin1String(d))
                other = QLatin1String(d);
        if (other.isEmpty()) QSKIP("no second volume");
        QString before, after;
        ScriptedModalForms forms({[&](QDialog& d) {
            auto* list = d.findChild<FdlFolderList*>(folders);
            auto* drive = d.findChild<QComboBox*>(drives);
            QVERIFY(list && drive);
            before = drive->currentText();
            QVERIFY(list->setPath(other));
            after = drive->currentText();
            d.reject();
        }});
        const qsizetype cut = command.indexOf(u'_');
        QVERIFY(Ui().commands().run(command.left(cut), cut < 0 ? -1 : command.mid(cut + 1).toInt()));
        QCOMPARE(forms.shown(), 1);
        QCOMPARE(before, Fdl_DriveOf(docs_));
        QCOMPARE(after, other);
    }

    // Recent files of one name in different folders read apart in the File
    // menu, each by the folder where their paths part; each opens its own.
    void recentFilesOfOneNameReadApart() {
        const QString deep = QStringLiteral("/a long folder name/and another one/sample/house/house.vxs");
        const QStringList files = {own_ + QStringLiteral("/a/sample/house/house.vxs"),
                                   own_ + QStringLiteral("/b/sample/house/house.vxs"),
                                   own_ + QStringLiteral("/x") + deep, own_ + QStringLiteral("/y") + deep};
        for (const QString& f : files) {
            QVERIFY(CopyInto(sample_, f));
            OpenDocument(f);
        }
        QStringList captions;
        for (int i = 0; i < files.size(); ++i) {
            const UiControl& item = Ui()[Ctl("OpenFileName", i)];
            QVERIFY(item.visible());
            captions.prepend(item.caption());
        }
        const QStringList parting = {QStringLiteral("/a/"), QStringLiteral("/b/"), QStringLiteral("/x/"),
                                     QStringLiteral("/y/")};
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY2(captions[i].endsWith(QStringLiteral("/house/house.vxs")), qPrintable(captions[i]));
            QVERIFY2(captions[i].contains(parting[i]), qPrintable(captions[i]));
            QVERIFY2(captions[i].size() <= 50, qPrintable(captions[i]));
        }
        QCOMPARE(QSet<QString>(captions.begin(), captions.end()).size(), files.size());
        // The oldest of the four is the last item.
        Plt::ScriptedMessageBoxes boxes;
        QVERIFY(Ui().commands().run(QStringLiteral("OpenFileName"), 3));
        QCOMPARE(g_mai.g_docPath, files[0]);
    }
};

QTEST_MAIN(SavePlacesTest)
#include "test_save_places.moc"

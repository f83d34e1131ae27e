/*
 * Drives the file, folder and browser dialogs as a user would and checks what they leave behind. A
 * test puts files into a fresh temporary folder, queues callbacks in ScriptedModalForms, then
 * calls a dialog entry point; the callback gets the open dialog, works its controls by object name
 * and closes it. Afterwards the test compares the output arguments, the globals in g_fdl, the
 * stored settings and the recorded message boxes. Globals are reset before a test, but the
 * settings sandbox and the engine live for the whole run, so tests forget or set the stored values
 * they depend on.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/file_dialogs.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "dialogs/dir_new_form.h"
#include "dialogs/dir_select_form.h"
#include "dialogs/etc_file_form.h"
#include "dialogs/fdl_common.h"
#include "dialogs/fdl_install.h"
#include "dialogs/file_select_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

#include "../common/owner_permissions.h"

using Plt::ScriptedModalForms;

namespace {

// Searches the whole tree below the parent, by object name and by type, so T must be the control's
// class or one of its bases. A wrong name or type shows up as the warning with the name looked
// for, and a null pointer comes back.
template <typename T>
T* Find(QWidget& parent, const QString& name) {
    T* w = parent.findChild<T*>(name);
    if (!w) qWarning("no control %s", qPrintable(name));
    return w;
}

// click() does nothing on a disabled button, so a script that relies on a button being enabled
// checks that on its own. The button's handlers run before the call returns, including a dialog
// they open modally.
void Click(QWidget& dialog, const char* button) { Find<QPushButton>(dialog, QString::fromLatin1(button))->click(); }

// QVERIFY returns from this helper alone: a folder that is refused marks the test as failed, but
// the script that called goes on with its next step.
void SetFolder(QWidget& dialog, const char* list, const QString& folder) {
    QVERIFY(Find<FdlFolderList>(dialog, QString::fromLatin1(list))->setPath(folder));
}

QString Text(QWidget& dialog, const char* box) { return Find<QLineEdit>(dialog, QString::fromLatin1(box))->text(); }

// Replaces the whole text without a key press. A check that runs on Enter therefore needs Enter()
// afterwards; file names are typed without it, as OK takes them from the box.
void Type(QWidget& dialog, const char* box, const QString& text) {
    auto* e = Find<QLineEdit>(dialog, QString::fromLatin1(box));
    e->setText(text);
}

// Sends Enter to a box (runs its check).
void Enter(QWidget& dialog, const char* box) {
    QTest::keyClick(Find<QLineEdit>(dialog, QString::fromLatin1(box)), Qt::Key_Return);
}

// Gives the entries in list order, so tests can compare the order and look up an index by its
// text.
QStringList Entries(QWidget& dialog, const char* combo) {
    auto* c = Find<QComboBox>(dialog, QString::fromLatin1(combo));
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

QStringList Items(QListWidget* list) {
    QStringList l;
    for (int i = 0; i < list->count(); ++i) l << list->item(i)->text();
    return l;
}

// The default of -999 tells a value that was never stored from a stored 0. has() is asked first,
// because number() alone would give its fallback of 0 for both.
int32_t Stored(const char* key, const char* name, int32_t missing = -999) {
    setstore::Key k(key);
    return k.has(name) ? k.number(name, 0) : missing;
}

// Makes a dialog start from its built-in default, whatever an earlier test stored. The result is
// not looked at, so the value need not exist.
void Forget(const char* key, const char* name) {
    setstore::Key k(key);
    Vxi_RegDeleteValue(k.handle(), name);
}

// A bitmap made by QImage: a solid picture of the size and format given.
QByteArray Bitmap(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    // Formats with a colour table need the colours set before the fill, and here fill() takes an
    // index: 1 is the reddish entry, while black at 0 stays in the table without being used by a
    // pixel.
    if (format == QImage::Format_Mono || format == QImage::Format_Indexed8) {
        image.setColorCount(2);
        image.setColor(0, qRgb(0, 0, 0));
        image.setColor(1, qRgb(200, 40, 40));
        image.fill(1);
    } else {
        // Formats without a colour table are filled with the colour itself.
        image.fill(QColor(200, 40, 40));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Opening with WriteOnly empties an existing file. The file is closed when f goes out of scope, so
// the bytes are on disk for a dialog or the engine that reads the path next.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A scene file: the thumbnail made by QImage, then the engine's scene data
// with the comment.
void WriteScene(const QString& path, int width, int height, const char* comment) {
    // The length of the bitmap is handed to the engine as the place where its data starts, so the
    // bitmap has to be written first. The browser tests expect the same number back as the data
    // offset.
    const QByteArray head = Bitmap(width, height);
    WriteFile(path, head);
    QCOMPARE(Vxi_SaveFile(0, QFile::encodeName(path).constData(), comment, int32_t(head.size()), 0), 0);
}

}  // namespace

// Qt Test runs the private slots in the order declared here: initTestCase once, init before each
// test function and again before each row of a data-driven one. A slot whose name ends in _data
// fills the table for the test of the same name.
class FileDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void namesAndFitting();
    void installsIntoSlots();
    void sceneSaveStartsInDocuments();
    void sceneSaveWithNameCommentAndOldFormat();
    void kindListAndFilters();
    void namesAcrossFolders();
    void dxfSwitchesAndUnitSetting();
    void vrmlStorageFoldersAndOptions();
    void vrmlCancelStoresNothing();
    void videoNeedsWalkPath();
    void videoTimesAndSizes();
    void folderPickerBelowBase();
    void folderPickerBelowALinkedBase();
    void newFolderDialog();
    void noFolderWhereNoneCanBeMade();
    void browserListsScenesWithThumbnails();
    void browserShowsCommentsOfProgramFilesOnly_data();
    void browserShowsCommentsOfProgramFilesOnly();
    void browserPagingAndTextureTest();
    void dragBrowser();

private:
    // Made once in initTestCase, so what one test stores is still there for the next. As the first
    // member it is destroyed last.
    std::unique_ptr<SettingsSandbox> sandbox_;
    // Stands in for the installation folder in the machine settings for the whole run.
    QTemporaryDir install_;
    // The program's work folder, where the browser puts its cached thumbnails. It is not renewed
    // between tests, unlike root_.
    QTemporaryDir work_;
    QString root_;  // a fresh folder per test
    // Owns the folder that root_ names; replacing it removes the folder of the previous test
    // together with its files.
    std::unique_ptr<QTemporaryDir> folder_;
    // Boxes and dialogs a test does not script are answered by default.
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    std::unique_ptr<ScriptedModalForms> forms_;
};

// The settings have to be in place before the engine starts. A failing check here makes Qt Test
// skip the tests, which would otherwise run against a wrong installation folder.
void FileDialogsTest::initTestCase() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    // The value is written in the notation of a registry export: quoted name, type, quoted text.
    sandbox_->WriteMachine(
        {{QStringLiteral("Directories"), {QStringLiteral("\"InstallDir\"=sz:\"%1\"").arg(install_.path())}}});
    QCOMPARE(Vxi_Initialize(), 0);
    // cleanPath drops a trailing separator, so the two spellings of one folder compare equal.
    QCOMPARE(QDir::cleanPath(g_installInfo.InstallDir()), QDir::cleanPath(install_.path()));
}

// Puts the shared state back to its start before a test. The dialog slots are emptied before they
// are filled, so a function left there by a previous test does not survive.
void FileDialogsTest::init() {
    ResetAppState();
    g_fdl = FdlGlobals{};
    FileDialogs() = {};
    Fdl_InstallDialogs();
    g_mai.g_workDir = Fdl_WithSeparator(work_.path());
    folder_ = std::make_unique<QTemporaryDir>();
    root_ = folder_->path();
    // The old script objects are destroyed first, in the reverse of the order they were made.
    // Assigning the make_unique result straight away would build the new object while the old one
    // still existed.
    forms_.reset();
    boxes_.reset();
    boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
    forms_ = std::make_unique<ScriptedModalForms>();
}

// Checks the path and fitting helpers without opening a dialog. ChangeExtension cuts at the first
// dot, not the last, so "a.b.c" loses both endings, and a name without a dot gets the extension
// added.
void FileDialogsTest::namesAndFitting() {
    QCOMPARE(Etc_FileForm::ChangeExtension(QStringLiteral("a.b.c"), QStringLiteral("vxs")), QStringLiteral("a.vxs"));
    QCOMPARE(Etc_FileForm::ChangeExtension(QStringLiteral("house"), QStringLiteral("bmp")),
             QStringLiteral("house.bmp"));
    // The root folder already ends in a separator, so joining must not add a second one.
    QCOMPARE(Fdl_JoinPath(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
    QVERIFY(Fdl_IsBelow(QStringLiteral("/data/out/tex"), QStringLiteral("/data/out")));
    // Sharing the leading text is not enough: "/data/outer" starts with "/data/out", but the next
    // character is no separator, so it is a sibling and not a folder below.
    QVERIFY(!Fdl_IsBelow(QStringLiteral("/data/outer"), QStringLiteral("/data/out")));
    // A wide 200 x 100 picture in a 1575-twip box: 787.5 rounds to 788,
    // the frame moves down by half of what it lost.
    QRectF frame;
    QVERIFY(Fdl_PreviewFrame(QRectF(0, 0, 1575, 1575), 200, 100, frame));
    QCOMPARE(frame.height(), 788.0);
    QCOMPARE(frame.top(), 393.5);
    QCOMPARE(frame.width(), 1575.0);
    // A picture with a zero side has no proportion to fit, so the helper answers false.
    QVERIFY(!Fdl_PreviewFrame(QRectF(0, 0, 10, 10), 0, 5, frame));
    // The height sets the scale for a tall picture: 60 / 100 = 0.6, so the width is 50 x 0.6 = 30,
    // and half of the remaining 30 goes to the left as x = 15.
    const FdlFit tall = Fdl_CalcImgSize(60, 60, 50, 100);
    QCOMPARE(tall.width, 30);
    QCOMPARE(tall.x, 15);
    QCOMPARE(tall.height, 60);
    // The width sets the scale here: 30 / 200 = 0.15 gives a height of 15, which leaves 15 to
    // share above and below.
    const FdlFit wide = Fdl_CalcImgSize(30, 30, 200, 100);
    QCOMPARE(wide.height, 15);
    QCOMPARE(wide.y, 8);  // 7.5 to even
}

// Callers reach the dialogs through function slots, and this test covers both states of them. The
// slots that init filled are emptied again first, so that the first call meets an empty one.
void FileDialogsTest::installsIntoSlots() {
    FileDialogs() = {};
    // One script is enough for two calls: the call through the empty slot opens no dialog and
    // leaves the script for the call after the install.
    ScriptedModalForms forms({[](QDialog& d) { Click(d, "CancelCmd"); }});
    DxfFileChoice choice;
    QCOMPARE(Fdl_DxfFileSelect(choice), int16_t(0));  // an empty slot answers Cancel
    QCOMPARE(forms.shown(), 0);
    Fdl_InstallDialogs();
    QCOMPARE(Fdl_DxfFileSelect(choice), int16_t(0));
    QCOMPARE(forms.shown(), 1);
    QVERIFY(FileDialogs().qvFileInput && FileDialogs().qvmFileSelect && FileDialogs().bmpFileInput &&
            FileDialogs().wrlFileInput && FileDialogs().aviFileInput);
}

// With no folder remembered, the scene dialog has to start in the user's documents folder. Both
// stored values are removed, since a remembered folder would otherwise decide the start.
void FileDialogsTest::sceneSaveStartsInDocuments() {
    Forget("Directories", "LastQvmPath");
    Forget("Directories", "LastQvmDrive");
    // The desktop's documents folder; the installation folder is no place
    // for the user's files.
    const QString documents = root_ + QStringLiteral("/Documents");
    QVERIFY(QDir().mkpath(documents));
    // On Linux, Qt takes the documents folder from this file in the configuration folder. That
    // folder belongs to the sandbox, so the file of the real user is not touched.
    WriteFile(sandbox_->configHome() + QStringLiteral("/user-dirs.dirs"),
              "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    QString shownName;
    ScriptedModalForms forms({[&](QDialog& d) {
        shownName = Text(d, "Filename");
        QCOMPARE(Find<FdlFolderList>(d, QStringLiteral("DirView"))->path(), documents);
        QVERIFY(Find<QPushButton>(d, QStringLiteral("OKCmd"))->isEnabled());
        Click(d, "CancelCmd");
    }});
    QvFileRequest r;
    QCOMPARE(Fdl_QvFileInput(r), int16_t(0));
    // Removed before the comparisons below, because a failing QCOMPARE leaves the function at once
    // and later tests would then start in a documents folder that no longer exists.
    QFile::remove(sandbox_->configHome() + QStringLiteral("/user-dirs.dirs"));
    QCOMPARE(shownName, QStringLiteral("NewFile.vxs"));
    // Cancel answers 0, yet the request still gets the proposed path, and the folder is remembered
    // both in the settings and in g_fdl.
    QCOMPARE(r.file, documents + QStringLiteral("/NewFile.vxs"));
    setstore::Key key("Directories");
    QCOMPARE(key.text("LastQvmPath"), documents);
    QCOMPARE(g_fdl.g_lastSceneFolder, documents);
}

// Follows one save request through the dialog twice: first with the older format preselected by
// the setting, then with the version of the last save deciding. The request is reused, so the
// second dialog starts from the results of the first.
void FileDialogsTest::sceneSaveWithNameCommentAndOldFormat() {
    QDir(root_).mkdir(QStringLiteral("sub"));
    const QString preview = root_ + QStringLiteral("/preview.bmp");
    WriteFile(preview, Bitmap(200, 100));
    {
        // Has to be stored before the dialog opens, which then preselects the second entry of the
        // kind list. The temporary key object is gone at the end of the statement.
        setstore::Key("Environment").setNumber("LowerCompatible", 1);
    }
    QStringList kinds;
    QRect frame;
    bool pictureShown = false;
    ScriptedModalForms forms({[&](QDialog& d) {
        kinds = Entries(d, "KindCombo");
        QCOMPARE(Find<QComboBox>(d, QStringLiteral("KindCombo"))->currentText(), QStringLiteral("VXS V1.06(*.vxs)"));
        // The box shows the bare name although the request carries a full path; the folder part
        // goes to the folder list.
        QCOMPARE(Text(d, "Filename"), QStringLiteral("plan.vxs"));
        frame = Find<QFrame>(d, QStringLiteral("PictureFrame"))->geometry();
        pictureShown = !Find<QLabel>(d, QStringLiteral("PreviewImage"))->pixmap().isNull();
        auto* comment = Find<QPlainTextEdit>(d, QStringLiteral("FileComment"));
        QCOMPARE(comment->toPlainText(), QStringLiteral("old"));
        // The box itself cuts a long comment: of 300 characters set, 256 remain, and those 256
        // come back in the request.
        comment->setPlainText(QString(300, u'x'));
        QCOMPARE(comment->toPlainText().size(), 256);
        // An extension that does not fit the chosen kind is replaced on OK, so the result is still
        // "plan.vxs".
        Type(d, "Filename", QStringLiteral("plan.old"));
        Click(d, "OKCmd");
    }});
    QvFileRequest r;
    r.preview = preview;
    r.file = root_ + QStringLiteral("/sub/plan.vxs");
    r.comment = QStringLiteral("old");
    r.textureChoice = 2;
    r.soundChoice = 0;
    QCOMPARE(Fdl_QvFileInput(r), int16_t(1));
    QCOMPARE(kinds, QStringList({QStringLiteral("VXSデータ(*.vxs)"), QStringLiteral("VXS V1.06(*.vxs)")}));
    QCOMPARE(r.file, root_ + QStringLiteral("/sub/plan.vxs"));
    QCOMPARE(r.comment, QString(256, u'x'));
    // The choice comes back as a yes or no: 2 went in and 1 comes out, while the 0 for sounds
    // stays 0.
    QCOMPARE(r.textureChoice, int16_t(1));
    QCOMPARE(r.soundChoice, int16_t(0));
    // Choosing the V1.06 entry leaves 8 as the version to save in.
    QCOMPARE(g_fdl.g_saveFormatVersion, int16_t(8));
    // 200 x 100 in the 105-pixel box: 52.5 rounds to 52, centred.
    QVERIFY(pictureShown);
    QCOMPARE(frame.height(), 52);
    QCOMPARE(frame.width(), 105);
    QCOMPARE(frame.top(), 27);  // 26.5 down

    // After a save in the current format the new format is preselected.
    g_fdl.g_saveFormatVersion = 10;
    QString chosen;
    // push adds a script to the same object; it serves the next dialog that opens.
    forms.push([&](QDialog& d) {
        chosen = Find<QComboBox>(d, QStringLiteral("KindCombo"))->currentText();
        Click(d, "OKCmd");
    });
    QCOMPARE(Fdl_QvFileInput(r), int16_t(1));
    QCOMPARE(chosen, QStringLiteral("VXSデータ(*.vxs)"));
    // Later tests share the settings, so the preselection of the older format must not stay
    // behind.
    Forget("Environment", "LowerCompatible");
}

// Checks how the kind list filters the files shown, and that the file clicked in the filtered list
// is the one returned.
void FileDialogsTest::kindListAndFilters() {
    for (const char* f : {"a.avi", "b.AVI", "c.wrl", "noext"}) WriteFile(root_ + u'/' + QLatin1String(f), "x");
    // A folder whose name matches the filter must not turn up among the files; neither list below
    // contains it.
    QDir(root_).mkdir(QStringLiteral("folder.avi"));
    QStringList kinds, all, videos;
    ScriptedModalForms forms({[&](QDialog& d) {
        kinds = Entries(d, "KindCombo");
        SetFolder(d, "DirView", root_);
        auto* list = Find<QListWidget>(d, QStringLiteral("FileList"));
        all = Items(list);
        // Changing the kind refills the list at once, so the items can be read again on the next
        // line. The filter ignores case: "b.AVI" matches "*.avi".
        Find<QComboBox>(d, QStringLiteral("KindCombo"))->setCurrentIndex(kinds.indexOf(QStringLiteral("ビデオ(*.avi)")));
        videos = Items(list);
        list->item(1)->setSelected(true);
        // Selecting an item from code does not send the click signal, so the test sends it itself
        // to run the handler that a mouse click would reach.
        emit list->itemClicked(list->item(1));
        QVERIFY(Find<QPushButton>(d, QStringLiteral("OKCmd"))->isEnabled());
        Click(d, "OKCmd");
    }});
    QString file;
    QCOMPARE(Etc_FileForm::EtcFileSelect(file), int16_t(1));
    QCOMPARE(kinds.size(), 11);
    QCOMPARE(kinds.first(), QStringLiteral("すべて(*.*)"));
    QCOMPARE(all, QStringList({QStringLiteral("a.avi"), QStringLiteral("b.AVI"), QStringLiteral("c.wrl"),
                               QStringLiteral("noext")}));
    QCOMPARE(videos, QStringList({QStringLiteral("a.avi"), QStringLiteral("b.AVI")}));
    QCOMPARE(file, root_ + QStringLiteral("/b.AVI"));
}

// The dialogs treat a typed name differently when the folder changes: the image dialog keeps it,
// the VRML dialog clears it and disables OK until there is a name again. The two scripts are used
// in the order in which the dialogs open.
void FileDialogsTest::namesAcrossFolders() {
    QDir(root_).mkdir(QStringLiteral("pics"));
    QString keptInImage, keptInVrml;
    ScriptedModalForms forms({[&](QDialog& d) {
                                  SetFolder(d, "DirView", root_);
                                  Type(d, "Filename", QStringLiteral("a.b"));
                                  SetFolder(d, "DirView", root_ + QStringLiteral("/pics"));
                                  keptInImage = Text(d, "Filename");
                                  Click(d, "OKCmd");
                              },
                              [&](QDialog& d) {
                                  Type(d, "Filename", QStringLiteral("x"));
                                  SetFolder(d, "DirView", root_);
                                  keptInVrml = Text(d, "Filename");
                                  QVERIFY(!Find<QPushButton>(d, QStringLiteral("OKCmd"))->isEnabled());
                                  Click(d, "CancelCmd");
                              }});
    BmpFileRequest bmp;
    bmp.width = 320;
    bmp.height = 200;
    QCOMPARE(Etc_FileForm::BmpFileInput(bmp.file, QString(), bmp.width, bmp.height), int16_t(1));
    QCOMPARE(keptInImage, QStringLiteral("a.b"));
    // OK joins the new folder with the name kept and replaces everything after the first dot:
    // "a.b" becomes "a.bmp".
    QCOMPARE(bmp.file, root_ + QStringLiteral("/pics/a.bmp"));
    // The size passed in comes back unchanged when the script does not touch it.
    QCOMPARE(bmp.width, 320);
    QCOMPARE(g_fdl.g_lastImageFolder, root_ + QStringLiteral("/pics"));
    WrlFileRequest wrl;
    QCOMPARE(Fdl_WrlFileInput(wrl), int16_t(0));
    QCOMPARE(keptInVrml, QString());
}

// Checks the switches of the DXF dialog and that the unit is remembered. With nothing stored, the
// unit list starts at index 1.
void FileDialogsTest::dxfSwitchesAndUnitSetting() {
    Forget("Environment", "DxfUnit");
    int shownUnit = -1;
    ScriptedModalForms forms({[&](QDialog& d) {
        shownUnit = Find<QComboBox>(d, QStringLiteral("DxfUnit"))->currentIndex();
        QCOMPARE(Entries(d, "DxfUnit").last(), QStringLiteral(" ｉｎｃｈ"));
        QCOMPARE(Entries(d, "KindCombo"), QStringList({QStringLiteral("3次元DXFデータ(*.dxf)")}));
        Find<QCheckBox>(d, QStringLiteral("DxfPoly"))->setChecked(false);
        Find<QComboBox>(d, QStringLiteral("DxfUnit"))->setCurrentIndex(3);
        SetFolder(d, "DirView", root_);
        Type(d, "Filename", QStringLiteral("plan.dxf"));
        Click(d, "OKCmd");
    }});
    QString file;
    // The starting values differ from the results expected below: 0 to 1, 1 to 0, 0 to 1 and 0 to
    // 3. An argument the dialog left unwritten would therefore fail its comparison.
    int16_t face = 0, poly = 1, mesh = 0, unit = 0;
    QCOMPARE(Etc_FileForm::DxfFileSelect(file, face, poly, mesh, unit), int16_t(1));
    QCOMPARE(shownUnit, 1);
    QCOMPARE(file, root_ + QStringLiteral("/plan.dxf"));
    QCOMPARE(face, int16_t(1));
    QCOMPARE(poly, int16_t(0));
    QCOMPARE(mesh, int16_t(1));
    QCOMPARE(unit, int16_t(3));
    QCOMPARE(Stored("Environment", "DxfUnit"), 3);
    // The next showing starts with the stored unit, in the folder of the last.
    QString startFolder;
    forms.push([&](QDialog& d) {
        shownUnit = Find<QComboBox>(d, QStringLiteral("DxfUnit"))->currentIndex();
        startFolder = Find<FdlFolderList>(d, QStringLiteral("DirView"))->path();
        Click(d, "CancelCmd");
    });
    // Cancel answers 0, but the start values seen by the script show that the earlier OK stored
    // both the unit and the folder.
    QCOMPARE(Etc_FileForm::DxfFileSelect(file, face, poly, mesh, unit), int16_t(0));
    QCOMPARE(shownUnit, 3);
    QCOMPARE(startFolder, root_);
}

// Works through the storage folders and options of the VRML dialog and leaves it by the close box.
// That answers 0 like Cancel, but the request is filled and the options are stored, which is why
// the checks after the call look at both.
void FileDialogsTest::vrmlStorageFoldersAndOptions() {
    Forget("Environment", "VRMLOutput");
    Forget("Environment", "VRMLTextureFormat");
    // With no stored word, the start state of the check boxes comes from a known engine option
    // word and not from what an earlier test left in the engine.
    Vxi_SetVRMLOption(1, 0xBBEE);
    // A recorder of its own, so that the count and order of the boxes below belong to this dialog
    // alone.
    Plt::ScriptedMessageBoxes boxes;
    QStringList ticked;
    bool indent = false, vrmlScript = false, insideDisabled = false;
    ScriptedModalForms forms({[&](QDialog& d) {
        for (int i = 0; i < 11; ++i) {
            auto* b = Find<QCheckBox>(d, QStringLiteral("VrmlType_%1").arg(i));
            // isHidden() asks for the box's own flag. A box can be ticked while hidden, and such a
            // box is left out of the list of what the user sees.
            if (b->isChecked() && !b->isHidden()) ticked << b->text();
        }
        indent = Find<QCheckBox>(d, QStringLiteral("VrmlType_10"))->isChecked();
        vrmlScript = Find<QRadioButton>(d, QStringLiteral("ActionFormatOption_1"))->isChecked();
        insideDisabled = !Find<QRadioButton>(d, QStringLiteral("TexSaveOption_0"))->isEnabled();
        SetFolder(d, "DirView", root_);
        // Two levels below the save folder are one too many: Enter brings up the first message and
        // the folder is cut to "/tex".
        Type(d, "TexPathText", root_ + QStringLiteral("/tex/big"));
        Enter(d, "TexPathText");
        // This folder is not below the save folder at all. Enter brings up the second message, and
        // the path is put under the save folder: "/other/snd" becomes root_ + "/other/snd", still
        // two levels deep.
        Type(d, "SoundPathText", QStringLiteral("/other/snd"));
        Enter(d, "SoundPathText");
        // With this option the script folder cannot be edited, and the request comes back with
        // choice 2 and the save folder itself.
        Find<QRadioButton>(d, QStringLiteral("ScriptSaveOption_1"))->setChecked(true);
        QVERIFY(!Find<QLineEdit>(d, QStringLiteral("ScriptPathText"))->isEnabled());
        Find<QRadioButton>(d, QStringLiteral("ActionFormatOption_0"))->setChecked(true);
        Find<QRadioButton>(d, QStringLiteral("TexFormatOption_0"))->setChecked(true);
        Type(d, "Filename", QStringLiteral("out.x"));
        d.close();  // the close box: 0, and the options are kept
    }});
    WrlFileRequest r;
    QCOMPARE(Etc_FileForm::WrlFileInput(r.file, r.textureChoice, r.textureFolder, r.soundChoice, r.soundFolder,
                                        r.scriptChoice, r.scriptFolder, r.autoNames),
             int16_t(0));
    QCOMPARE(ticked, QStringList({QStringLiteral("動作"), QStringLiteral("光源"), QStringLiteral("視点"),
                                  QStringLiteral("ﾃｸｽﾁｬ"), QStringLiteral("ｲﾝﾗｲﾝ"), QStringLiteral("ｱﾝｶｰ"),
                                  QStringLiteral("ｾﾝｻｰ"), QStringLiteral("ｲﾝﾃﾞﾝﾄあり")}));
    QVERIFY(indent && vrmlScript && insideDisabled);
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("VRML保存時のフォルダ指定は、１階層のみ可能です。"));
    QVERIFY(boxes.asked()[1].text.startsWith(QStringLiteral("ファイルを保存するフォルダの下のフォルダ名")));
    QCOMPARE(r.file, root_ + QStringLiteral("/out.wrl"));
    QCOMPARE(r.textureChoice, int16_t(3));
    QCOMPARE(r.textureFolder, root_ + QStringLiteral("/tex"));
    QCOMPARE(r.soundChoice, int16_t(3));
    QCOMPARE(r.soundFolder, root_ + QStringLiteral("/other/snd"));  // the check ends with the message
    QCOMPARE(r.scriptChoice, int16_t(2));
    QCOMPARE(r.scriptFolder, root_);
    QCOMPARE(r.autoNames, int16_t(1));
    // The word: the ticked boxes, Java now, all bits from 15 up.
    const int32_t word = Stored("Environment", "VRMLOutput");
    QVERIFY(word < 0);
    // The mask keeps the bits below 15, and the sum is 0x7EE. Compared with the 0xBBEE set at the
    // start, 0x400 is new and 0x800, 0x1000 and 0x2000 are gone.
    QCOMPARE(word & 0x7FFF, 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400);
    QCOMPARE(Stored("Environment", "VRMLTextureFormat"), 3);
    QCOMPARE(g_mai.g_vrmlTextureFormat, 3);
    int32_t engineWord = 0;
    Vxi_GetVRMLOption(1, &engineWord);
    // The engine must hold the same word as the settings, or the next export and the next dialog
    // would work with different options.
    QCOMPARE(engineWord, word);
}

// The counterpart to leaving by the close box: after Cancel a changed option must not reach the
// settings. The box is unticked first so that there is a change to lose.
void FileDialogsTest::vrmlCancelStoresNothing() {
    Forget("Environment", "VRMLOutput");
    ScriptedModalForms forms({[](QDialog& d) {
        Find<QCheckBox>(d, QStringLiteral("VrmlType_1"))->setChecked(false);
        Click(d, "CancelCmd");
    }});
    WrlFileRequest r;
    QCOMPARE(Etc_FileForm::WrlFileInput(r.file, r.textureChoice, r.textureFolder, r.soundChoice, r.soundFolder,
                                        r.scriptChoice, r.scriptFolder, r.autoNames),
             int16_t(0));
    // -999 means that no value exists at all, which is stricter than finding the old one
    // unchanged.
    QCOMPARE(Stored("Environment", "VRMLOutput"), -999);
    // The storage choices are still written on Cancel, here with their defaults: choice 3 and a
    // folder named "data".
    QCOMPARE(r.scriptChoice, int16_t(3));
    QVERIFY(r.scriptFolder.endsWith(QStringLiteral("/data")));
}

// Without a walk path the function reports the error and returns before a dialog opens, so the
// script list is empty and shown() stays 0. This depends on no walk path being left in the engine
// by another test.
void FileDialogsTest::videoNeedsWalkPath() {
    Plt::ScriptedMessageBoxes boxes;
    ScriptedModalForms forms;
    AviFileRequest r;
    QCOMPARE(Etc_FileForm::AviFileInput(r.file, r.walkPath, r.startTime, r.endTime, r.framesPerSecond, 800, 600,
                                        r.width, r.height),
             int16_t(0));
    QCOMPARE(forms.shown(), 0);
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("導線が定義されていないので、ビデオ出力できません。"));
    QCOMPARE(boxes.asked()[0].icon, Plt::MsgIcon::Critical);
}

// Needs a walk path in the engine to get past the check covered by the previous test, then tries
// values above the limits for the end time and the height.
void FileDialogsTest::videoTimesAndSizes() {
    const int32_t row = Vxi_CreateLead();
    const float eye[3] = {0, 0, 0}, dir[3] = {1, 0, 0};
    for (int i = 0; i < 2; ++i) {
        const int32_t c = Vxi_CreateView(row);
        // The first view carries 12.34 and the second 0, so the whole path lasts 12.34.
        QCOMPARE(Vxi_SetViewWithTime(row, c, eye, dir, 40, 0, 1, i == 0 ? 12.34 : 0), 0);
    }
    Plt::ScriptedMessageBoxes boxes;
    QString endShown;
    // Starts as true so that the check after the call fails if the script did not run or the size
    // was on offer.
    bool bigOffered = true;
    ScriptedModalForms forms({[&](QDialog& d) {
        endShown = Text(d, "EndTimeText");
        QCOMPARE(Text(d, "StartTimeText"), QStringLiteral("0.0"));
        QCOMPARE(Text(d, "FpsText"), QStringLiteral("15"));
        bigOffered = Find<QRadioButton>(d, QStringLiteral("SizeOption_2"))->isEnabled();
        // 20 is past the end of the path. Enter sets it back to 12.3 with a message box, so this
        // is also the value returned.
        Type(d, "EndTimeText", QStringLiteral("20"));
        Enter(d, "EndTimeText");
        Type(d, "FpsText", QStringLiteral("30"));
        Enter(d, "FpsText");
        // The fourth size option opens the width and height boxes, which start with the request's
        // own 500 x 300.
        Find<QRadioButton>(d, QStringLiteral("SizeOption_3"))->setChecked(true);
        QCOMPARE(Text(d, "WidthText"), QStringLiteral("500"));
        // The limit is the height of 480 passed to the call, so 9999 becomes 480 with a second
        // message box.
        Type(d, "HeightText", QStringLiteral("9999"));
        Enter(d, "HeightText");
        SetFolder(d, "DirView", root_);
        Type(d, "Filename", QStringLiteral("walk"));
        Click(d, "OKCmd");
    }});
    AviFileRequest r;
    r.width = 500;
    r.height = 300;
    QCOMPARE(Etc_FileForm::AviFileInput(r.file, r.walkPath, r.startTime, r.endTime, r.framesPerSecond, 630, 480,
                                        r.width, r.height),
             int16_t(1));
    QCOMPARE(endShown, QStringLiteral("12.3"));
    QVERIFY(!bigOffered);
    // The end time is read back from the text with its one decimal, so the result is 12.3 and not
    // the 12.34 of the path.
    QCOMPARE(r.endTime, 12.3);
    QCOMPARE(r.framesPerSecond, 30.0);
    QCOMPARE(r.width, 500);
    QCOMPARE(r.height, 480);
    QCOMPARE(r.walkPath, row);
    QCOMPARE(r.file, root_ + QStringLiteral("/walk.avi"));
    QCOMPARE(boxes.asked().size(), 2);  // end time and height clamped
    // The engine outlives the test; a walk path left there would open the dialog in tests that
    // expect none.
    Vxi_DeleteLead(row);
}

// The second argument of GetDir decides whether the starting folder is also a limit. With 1, the
// drive list is disabled and a folder outside the base is refused with a message; with 0, neither
// holds.
void FileDialogsTest::folderPickerBelowBase() {
    QDir(root_).mkpath(QStringLiteral("out/tex"));
    const QString base = root_ + QStringLiteral("/out");
    Plt::ScriptedMessageBoxes boxes;
    bool driveFixed = false;
    QString afterRefusal;
    ScriptedModalForms forms({[&](QDialog& d) {
        driveFixed = !Find<QComboBox>(d, QStringLiteral("Drive"))->isEnabled();
        auto* list = Find<FdlFolderList>(d, QStringLiteral("DirView"));
        list->setPath(root_);  // above the base: refused
        // After the refusal the list is back at the base folder, and the script can go on to a
        // folder that is allowed.
        afterRefusal = list->path();
        list->setPath(base + QStringLiteral("/tex"));
        Click(d, "OKCmd");
    }});
    // The same variable carries the base in and the chosen folder out, so the base is kept in a
    // constant of its own for the comparisons.
    QString path = base;
    int16_t ret = 0;
    DirSelectForm::GetDir(path, 1, ret);
    QCOMPARE(ret, int16_t(1));
    QVERIFY(driveFixed);
    QCOMPARE(afterRefusal, base);
    QCOMPARE(path, base + QStringLiteral("/tex"));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text,
             QStringLiteral("データを保存するフォルダ（") + base + QStringLiteral("）\nより下のフォルダを指定して下さい。"));
    // Without the limit any folder is taken; Enter in the list cancels, and
    // the folder shown still comes back.
    forms.push([&](QDialog& d) {
        QVERIFY(Find<QComboBox>(d, QStringLiteral("Drive"))->isEnabled());
        auto* list = Find<FdlFolderList>(d, QStringLiteral("DirView"));
        list->setPath(root_);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!d.isVisible());
    });
    DirSelectForm::GetDir(path, 0, ret);
    QCOMPARE(ret, int16_t(0));
    // The answer is 0, but the path has been overwritten: a caller has to look at the answer
    // before using the path.
    QCOMPARE(path, root_);
}

// A base folder given through a symbolic link: the picker shows the folders
// where they are and takes those below the folder the link leads to; the
// folder chosen comes back below the base as it was given.
void FileDialogsTest::folderPickerBelowALinkedBase() {
    QDir(root_).mkpath(QStringLiteral("out/tex"));
    // QFile::link takes the target first and the name of the link second.
    QVERIFY(QFile::link(root_ + QStringLiteral("/out"), root_ + QStringLiteral("/outlink")));
    const QString base = root_ + QStringLiteral("/outlink");
    Plt::ScriptedMessageBoxes boxes;
    QString first, afterRefusal, chosen;
    ScriptedModalForms forms({[&](QDialog& d) {
        auto* list = Find<FdlFolderList>(d, QStringLiteral("DirView"));
        first = list->path();
        list->setPath(root_);  // above the base: refused
        afterRefusal = list->path();
        QVERIFY(list->setPath(base + QStringLiteral("/tex")));
        chosen = list->path();
        Click(d, "OKCmd");
    }});
    QString path = base;
    int16_t ret = 0;
    DirSelectForm::GetDir(path, 1, ret);
    QCOMPARE(ret, int16_t(1));
    // The temporary folder may itself be reached through a link, so its canonical path is taken
    // before "/out" is added.
    const QString real = QFileInfo(root_).canonicalFilePath() + QStringLiteral("/out");
    QCOMPARE(first, real);
    QCOMPARE(afterRefusal, real);
    QCOMPARE(chosen, real + QStringLiteral("/tex"));
    // The path is translated back: the list showed the real folder, and the caller gets the one
    // spelled through the link, still below the base it passed.
    QCOMPARE(path, base + QStringLiteral("/tex"));
    QCOMPARE(boxes.asked().size(), 1);
    QCOMPARE(boxes.asked()[0].text,
             QStringLiteral("データを保存するフォルダ（") + base + QStringLiteral("）\nより下のフォルダを指定して下さい。"));
}

// Covers the new-folder dialog on its own and then as opened from a file dialog. On its own it
// reports an empty or existing name and stays open, so one script can try three names in a row.
void FileDialogsTest::newFolderDialog() {
    // A plain file, not a folder: a name used by either counts as taken.
    WriteFile(root_ + QStringLiteral("/taken"), "x");
    Plt::ScriptedMessageBoxes boxes;
    ScriptedModalForms forms({[](QDialog& d) {
        Click(d, "OkCmd");  // empty: stays open
        Type(d, "NewName", QStringLiteral("taken"));
        Click(d, "OkCmd");  // exists: stays open
        QVERIFY(d.isVisible());
        Type(d, "NewName", QStringLiteral("new"));
        Click(d, "OkCmd");
    }});
    // Filled beforehand, so that the comparison shows the name was replaced by the one typed.
    QString name = QStringLiteral("stale");
    Dir_NewForm::SetNewDirName(root_ + u'/', name);
    QCOMPARE(name, QStringLiteral("new"));
    QVERIFY(QFileInfo(root_ + QStringLiteral("/new")).isDir());
    QCOMPARE(boxes.asked().size(), 2);
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("新規ﾌｫﾙﾀﾞ名を入力してください"));
    QCOMPARE(boxes.asked()[1].text, QStringLiteral("入力されたﾌｫﾙﾀﾞ名は既に存在しています"));

    // From the file dialog's button the list moves into the new folder.
    QString shown;
    forms.push([&](QDialog& d) {
        SetFolder(d, "DirView", root_);
        // The click opens the second dialog inside this one and returns after it has closed, so
        // the folder read on the next line is the one after the move.
        Find<QToolButton>(d, QStringLiteral("NewFolderCmd"))->click();
        shown = Find<FdlFolderList>(d, QStringLiteral("DirView"))->path();
        Click(d, "CancelCmd");
    });
    // This script belongs to the inner dialog. It has to be queued before BmpFileInput is called,
    // as that call does not return until both dialogs are closed.
    forms.push([](QDialog& d) {
        Type(d, "NewName", QStringLiteral("images"));
        Click(d, "OkCmd");
    });
    QString file;
    int32_t w = 0, h = 0;
    Etc_FileForm::BmpFileInput(file, QString(), w, h);
    QCOMPARE(shown, root_ + QStringLiteral("/images"));
}

// The new-folder button and the save-folder picker refuse a folder that
// this user cannot write in and a folder that has gone since it was listed;
// no new-folder dialog opens then.
void FileDialogsTest::noFolderWhereNoneCanBeMade() {
    const QString refusal = QStringLiteral("このドライブには新規フォルダを作成することはできません");
    const QString locked = root_ + QStringLiteral("/locked"), gone = root_ + QStringLiteral("/gone");
    QVERIFY(QDir(root_).mkpath(QStringLiteral("locked")) && QDir(root_).mkpath(QStringLiteral("gone")));
    // Reading and entering stay allowed, so the folder can be shown in the list but nothing can be
    // made in it.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QStringList shown;
    auto tryNewFolder = [&](const QString& folder, bool vanish) {
        // The folder and the flag are captured by value because the script runs after tryNewFolder
        // has returned, when its parameters are gone. The rest is captured by reference and lives
        // in the test function.
        return [&, folder, vanish](QDialog& d) {
            SetFolder(d, "DirView", folder);
            // Removed after the list has moved there, so the button meets a folder that was valid
            // when it was shown.
            if (vanish) QVERIFY(QDir(folder).removeRecursively());
            const qsizetype asked = boxes_->asked().size();
            Find<QToolButton>(d, QStringLiteral("NewFolderCmd"))->click();
            // Exactly one more box: the click is refused once and opens nothing else.
            QCOMPARE(boxes_->asked().size(), asked + 1);
            shown << Find<FdlFolderList>(d, QStringLiteral("DirView"))->path();
            Click(d, "CancelCmd");
        };
    };
    {
        ScopedOwnerPermissions owner;  // the folder's permission binds root too
        forms_->push(tryNewFolder(locked, false));
        QString file;
        int32_t w = 0, h = 0;
        Etc_FileForm::BmpFileInput(file, QString(), w, h);
        QCOMPARE(forms_->shown(), 1);  // the file dialog alone, no new-folder dialog
        // No folder with the default name may have been left behind by an attempt to create one.
        QVERIFY(!QFileInfo::exists(locked + QStringLiteral("/新しいフォルダ")));

        // The save-folder picker keeps its dialog open on OK there.
        bool stayed = false;
        forms_->push([&](QDialog& d) {
            Find<FdlFolderList>(d, QStringLiteral("DirView"))->setPath(locked);
            Click(d, "OKCmd");
            // Recorded between OK and Cancel, since after the call the dialog would be closed
            // either way.
            stayed = d.isVisible();
            Click(d, "CancelCmd");
        });
        QString path = root_;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int16_t ret = -1;
        DirSelectForm::GetSaveDir(path, 0, ret);
        QCOMPARE(forms_->shown(), 2);
        QVERIFY(stayed);
        QCOMPARE(ret, int16_t(0));
    }
    forms_->push(tryNewFolder(gone, true));
    QString file;
    int32_t w = 0, h = 0;
    Etc_FileForm::BmpFileInput(file, QString(), w, h);
    QCOMPARE(forms_->shown(), 3);

    // One refusal from the file dialog and one from the picker in the locked folder, and one from
    // the file dialog in the removed folder.
    QCOMPARE(boxes_->asked().size(), 3);
    for (const auto& box : boxes_->asked()) QCOMPARE(box.text, refusal);
    // The list stays on its folder after a refusal, even on the one that is gone. The picker
    // script does not record a folder, hence two entries.
    QCOMPARE(shown, (QStringList{locked, gone}));
    // A folder that can be written takes a new folder as before.
    forms_->push([&](QDialog& d) {
        SetFolder(d, "DirView", root_);
        Find<QToolButton>(d, QStringLiteral("NewFolderCmd"))->click();
        Click(d, "CancelCmd");
    });
    forms_->push([](QDialog& d) {
        Type(d, "NewName", QStringLiteral("made"));
        Click(d, "OkCmd");
    });
    Etc_FileForm::BmpFileInput(file, QString(), w, h);
    QVERIFY(QFileInfo(root_ + QStringLiteral("/made")).isDir());
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Opens the browser on a folder with two scenes and a parts file and follows a selection to the
// returned choice. It also covers the thumbnail cache in the work folder and the stored filter
// index.
void FileDialogsTest::browserListsScenesWithThumbnails() {
    WriteScene(root_ + QStringLiteral("/house.vxs"), 40, 20, "the house");
    WriteScene(root_ + QStringLiteral("/big.vxs"), 200, 200, "big one");  // head bitmap above 100 KB
    WriteFile(root_ + QStringLiteral("/chair.qvm"), Bitmap(16, 32));
    // Left over from an imagined earlier run. Its number is beyond those this browser needs, so it
    // disappears by being cleaned up, not by being overwritten.
    WriteFile(work_.path() + QStringLiteral("/~qvimg7.bmp"), "old cache");
    {
        // The block closes the key before the dialog reads the folder from the settings.
        setstore::Key key("Directories");
        key.setText("LastQvmPath", root_);
        key.setText("LastQvmDrive", Fdl_DriveOf(root_));
    }
    Forget("Environment", "ModelComboIndex");
    QStringList labels;
    QString comment, nameShown;
    QSize bigCell;
    bool cachedBig = false, oldCacheGone = false;
    ScriptedModalForms forms({[&](QDialog& d) {
        // The cast is unchecked and relies on the browser being the dialog that this script gets.
        auto* form = static_cast<FileSelectForm*>(&d);
        QCOMPARE(form->fileCount(), 3);
        QCOMPARE(Entries(d, "Combo1").size(), 3);
        for (int i = 0; i < 3; ++i) {
            auto* img = Find<QLabel>(d, QStringLiteral("Img_%1").arg(i));
            QVERIFY(img->isVisible());
            QVERIFY(!img->pixmap().isNull());
            labels << Find<QLabel>(d, QStringLiteral("FName_%1").arg(i))->text();
        }
        QVERIFY(!Find<QLabel>(d, QStringLiteral("Img_3"))->isVisible());
        bigCell = Find<QLabel>(d, QStringLiteral("Img_0"))->size();
        // The large scene is listed first, so its cached thumbnail has the number 0.
        cachedBig = QFileInfo::exists(work_.path() + QStringLiteral("/~qvimg0.BMP"));
        oldCacheGone = !QFileInfo::exists(work_.path() + QStringLiteral("/~qvimg7.bmp"));
        QVERIFY(!Find<QPushButton>(d, QStringLiteral("OKCommand"))->isEnabled());
        // One click selects and fills the comment and name boxes; the double click further down
        // acts as OK and ends the dialog with 1. Cell 1 is the house, as the big scene comes
        // before it.
        QTest::mouseClick(Find<QLabel>(d, QStringLiteral("Img_1")), Qt::LeftButton);
        comment = Find<QPlainTextEdit>(d, QStringLiteral("Filecomment"))->toPlainText();
        nameShown = Find<QLineEdit>(d, QStringLiteral("FileNameText"))->text();
        QTest::mouseDClick(Find<QLabel>(d, QStringLiteral("Img_1")), Qt::LeftButton);
    }});
    QvmFileChoice c;
    QCOMPARE(Fdl_QvmFileSelect(c, 0, 0), int16_t(1));
    // Scene files first, then parts files; the medium size drops the extension.
    QCOMPARE(labels, QStringList({QStringLiteral("big"), QStringLiteral("house"), QStringLiteral("chair")}));
    QCOMPARE(bigCell, QSize(60, 60));
    QVERIFY(cachedBig);
    QVERIFY(oldCacheGone);
    QCOMPARE(comment, QStringLiteral("the house"));
    QVERIFY(nameShown.endsWith(QStringLiteral("house.vxs")));
    QCOMPARE(c.folder, root_ + u'/');
    QCOMPARE(c.fileName, QStringLiteral("house.vxs"));
    // The scene data starts right behind the thumbnail, so the offset equals the size of the
    // bitmap that WriteScene put in front.
    QCOMPARE(c.dataOffset, int32_t(Bitmap(40, 20).size()));
    QCOMPARE(Stored("Environment", "ModelComboIndex"), 0);
    QCOMPARE(g_fdl.g_fileBrowserOpen, int16_t(0));
    QVERIFY(!FileSelectForm::instance());

    // A stored filter index beyond the list selects the first entry.
    setstore::Key("Environment").setNumber("ModelComboIndex", 5);
    int entry = -1;
    forms.push([&](QDialog& d) {
        entry = Find<QComboBox>(d, QStringLiteral("Combo1"))->currentIndex();
        Click(d, "CancelCommand");
    });
    QCOMPARE(Fdl_QvmFileSelect(c, 0, 0), int16_t(0));
    QCOMPARE(entry, 0);
}

// The comment of a scene shows when its 64-byte header is the program's
// text: printable, with " Version " in it. Any other header is a damaged
// file, whose comment is not shown, although the engine reads one there.
void FileDialogsTest::browserShowsCommentsOfProgramFilesOnly_data() {
    // Each replacement has the same length as the text it replaces, because the header must stay
    // 64 bytes long. An empty text leaves the file as the engine wrote it.
    QTest::addColumn<QByteArray>("from");  // replaced in the header ...
    QTest::addColumn<QByteArray>("to");    // ... by this
    QTest::addColumn<QString>("shown");
    QTest::newRow("the program's header") << QByteArray() << QByteArray() << QStringLiteral("the house");
    QTest::newRow("another word for Version") << QByteArray(" Version ") << QByteArray(" Release ") << QString();
    QTest::newRow("Version without the blank before")
        << QByteArray(" Version ") << QByteArray("_Version ") << QString();
    QTest::newRow("version in small letters") << QByteArray(" Version ") << QByteArray(" version ") << QString();
    QTest::newRow("a tab in the header") << QByteArray(" Version ") << QByteArray(" Version\t") << QString();
    QTest::newRow("a DEL in the header") << QByteArray("Version") << QByteArray("Versio\x7f") << QString();
}

// Writes a good scene, changes its header as the row says and looks at the comment the browser
// shows. The file is listed and its name appears in each case; the comment alone depends on the
// header.
void FileDialogsTest::browserShowsCommentsOfProgramFilesOnly() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, shown);
    const QString path = root_ + QStringLiteral("/house.vxs");
    WriteScene(path, 40, 20, "the house");
    // The header follows the thumbnail, so its position is the size of the same bitmap made again.
    const qsizetype headerAt = Bitmap(40, 20).size();
    if (!from.isEmpty()) {
        QFile f(path);
        // ReadWrite keeps the contents, which are needed for the rest of the file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        QByteArray header = bytes.mid(headerAt, 64);
        // Fails with the header as its message if the text to replace is not there; otherwise an
        // unchanged file would be tested as a damaged one.
        QVERIFY2(header.contains(from), header.constData());
        header.replace(from, to);
        QCOMPARE(header.size(), qsizetype(64));
        bytes.replace(headerAt, 64, header);
        // readAll has moved the position to the end, so without the seek the bytes would be
        // appended.
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    {
        setstore::Key key("Directories");
        key.setText("LastQvmPath", root_);
        key.setText("LastQvmDrive", Fdl_DriveOf(root_));
    }
    // Starts with a text that no row expects, so an empty comment must come from the dialog's box
    // and not from a script that did not run.
    QString comment = QStringLiteral("(not read)"), nameShown;
    ScriptedModalForms forms({[&](QDialog& d) {
        QCOMPARE(static_cast<FileSelectForm*>(&d)->fileCount(), 1);
        QTest::mouseClick(Find<QLabel>(d, QStringLiteral("Img_0")), Qt::LeftButton);
        comment = Find<QPlainTextEdit>(d, QStringLiteral("Filecomment"))->toPlainText();
        nameShown = Find<QLineEdit>(d, QStringLiteral("FileNameText"))->text();
        Click(d, "CancelCommand");
    }});
    QvmFileChoice c;
    QCOMPARE(Fdl_QvmFileSelect(c, 0, 0), int16_t(0));
    QVERIFY(nameShown.endsWith(QStringLiteral("house.vxs")));
    QCOMPARE(comment, shown);
}

// The first part checks scrolling, selection and cell sizes without choosing a file; the second
// checks which pictures are accepted as textures.
void FileDialogsTest::browserPagingAndTextureTest() {
    // Two digits in each number make the order by name the same as the order by number, so a
    // cell's file can be worked out from its position.
    for (int i = 0; i < 40; ++i) WriteFile(root_ + QStringLiteral("/p%1.bmp").arg(i, 2, 10, QChar(u'0')), Bitmap(8, 8));
    g_fdl.g_lastImageFolder = root_;
    ScriptedModalForms forms({[](QDialog& d) {
        auto* form = static_cast<FileSelectForm*>(&d);
        auto* bar = Find<QScrollBar>(d, QStringLiteral("VScroll1"));
        // 40 files in rows of 4 make 10 rows, and two of them are visible. The bar counts rows, so
        // at 8 the first file shown is 8 x 4 = 32.
        QCOMPARE(bar->maximum(), 8);  // 10 rows - 2
        bar->setValue(8);
        QCOMPARE(form->firstShown(), 32);
        QCOMPARE(Find<QLabel>(d, QStringLiteral("FName_0"))->text(), QStringLiteral("p32"));
        QCOMPARE(Find<QLabel>(d, QStringLiteral("FName_7"))->text(), QStringLiteral("p39"));
        // Selecting, then scrolling the selection away, drops it.
        QTest::mouseClick(Find<QLabel>(d, QStringLiteral("Img_1")), Qt::LeftButton);
        // The selection is an index into the whole file list: first shown 32 plus cell 1.
        QCOMPARE(form->selectedIndex(), 33);
        bar->setValue(0);
        QCOMPARE(form->selectedIndex(), -1);
        QVERIFY(!Find<QPushButton>(d, QStringLiteral("OKCommand"))->isEnabled());
        // "大": two cells a page, whole names.
        bar->setValue(1);
        QTest::mouseClick(Find<QLabel>(d, QStringLiteral("Img_5")), Qt::LeftButton);  // file 9
        // With two cells a page, the page that holds file 9 begins at 8. The selection survives
        // the change of size, and its name moves to cell 1.
        Find<QRadioButton>(d, QStringLiteral("SizeOption_2"))->click();
        QCOMPARE(form->firstShown(), 8);
        QCOMPARE(form->selectedIndex(), 9);
        QCOMPARE(Find<QLabel>(d, QStringLiteral("FName_1"))->text(), QStringLiteral("p09.bmp"));
        QVERIFY(!Find<QLabel>(d, QStringLiteral("Img_2"))->isVisible());
        Find<QRadioButton>(d, QStringLiteral("SizeOption_0"))->click();
        QVERIFY(!Find<QLabel>(d, QStringLiteral("FName_0"))->isVisible());
        Click(d, "CancelCommand");
    }});
    QString file;
    int32_t w = 0, h = 0, len = 0;
    int16_t type = 0;
    QCOMPARE(FileSelectForm::ImgFileSelect(file, w, h, len, type, 0, 0, 1), int16_t(0));

    // The texture test: colour and power-of-two sides.
    QDir(root_).removeRecursively();
    QDir().mkpath(root_);
    // One side is a power of two and the other is not, so this picture is refused for its size.
    // The other two are 64 x 64 and differ in their format alone.
    WriteFile(root_ + QStringLiteral("/a.bmp"), Bitmap(256, 100));
    WriteFile(root_ + QStringLiteral("/b.bmp"), Bitmap(64, 64, QImage::Format_Mono));
    WriteFile(root_ + QStringLiteral("/c.bmp"), Bitmap(64, 64, QImage::Format_Indexed8));
    Plt::ScriptedMessageBoxes boxes;
    forms.push([](QDialog& d) {
        // The first two pictures are refused with a message box and the browser stays open. The
        // third is accepted and closes it, so one script serves all three.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(Find<QLabel>(d, QStringLiteral("Img_%1").arg(i)), Qt::LeftButton);
            Click(d, "OKCommand");
        }
    });
    QCOMPARE(FileSelectForm::ImgFileSelect(file, w, h, len, type, 0, 0, 1), int16_t(1));
    QCOMPARE(boxes.asked().size(), 2);
    QVERIFY(boxes.asked()[0].text.contains(QStringLiteral("256×100")));
    QVERIFY(boxes.asked()[1].text.startsWith(QStringLiteral("このイメージは、白黒です。")));
    QCOMPARE(boxes.asked()[1].title, QStringLiteral("ドモラ２"));
    QCOMPARE(file, root_ + QStringLiteral("/c.bmp"));
    QCOMPARE(w, 64);
    QCOMPARE(type, int16_t(2));
    QCOMPARE(len, int32_t(Bitmap(64, 64, QImage::Format_Indexed8).size()));
    QCOMPARE(g_fdl.g_lastImageFolder, root_);
}

// The drag browser is not modal: the call returns 2 at once and leaves the form open behind
// instance(). The test therefore works the form directly instead of queueing a script.
void FileDialogsTest::dragBrowser() {
    WriteScene(root_ + QStringLiteral("/desk.qvm"), 30, 30, "desk");
    {
        setstore::Key key("Directories");
        key.setText("LastQvmPath", root_);
    }
    QvmFileChoice c;
    QCOMPARE(FileSelectForm::QvmFileSelect(c.folder, c.fileName, c.dataOffset, 1, 1), int16_t(2));
    FileSelectForm* form = FileSelectForm::instance();
    QVERIFY(form && form->isVisible());
    QCOMPARE(g_fdl.g_fileBrowserOpen, int16_t(-1));
    QCOMPARE(g_cmd.g_editState, int16_t(11));
    QTest::mouseClick(Find<QLabel>(*form, QStringLiteral("Img_0")), Qt::LeftButton);
    // Starting the drag hides the form but keeps it, since the file's data is still to be fetched.
    // The edit state goes from 11 to 1, and the folder is remembered.
    FileSelectForm::Dragstart();
    QVERIFY(!form->isVisible());
    QCOMPARE(g_cmd.g_editState, int16_t(1));
    QCOMPARE(g_fdl.g_lastSceneFolder, root_);
    QString path, name;
    int32_t w = 0, h = 0, len = 0;
    // Hands over the dragged file and ends the form, so instance() is null afterwards and a second
    // call answers 0.
    QCOMPARE(FileSelectForm::DragFileInfo(path, name, w, h, len), int16_t(1));
    QCOMPARE(path, root_ + u'/');
    QCOMPARE(name, QStringLiteral("desk.qvm"));
    QCOMPARE(w, 30);
    QCOMPARE(len, int32_t(Bitmap(30, 30).size()));
    QVERIFY(!FileSelectForm::instance());
    QCOMPARE(g_fdl.g_fileBrowserOpen, int16_t(0));
    QCOMPARE(FileSelectForm::DragFileInfo(path, name, w, h, len), int16_t(0));

    // OK of a drag browser reads the parts file through the main window.
    QString readFolder, readName;
    int32_t readOffset = 0;
    // The hook takes the place of the main window and records what it is asked to read.
    g_fdlHooks.readQvFile = [&](const QString& f, const QString& n, int32_t o) {
        readFolder = f;
        readName = n;
        readOffset = o;
    };
    QCOMPARE(FileSelectForm::QvmFileSelect(c.folder, c.fileName, c.dataOffset, 1, 1), int16_t(2));
    // The form has to be fetched again, as the earlier pointer belongs to a form that has ended.
    form = FileSelectForm::instance();
    QTest::mouseClick(Find<QLabel>(*form, QStringLiteral("Img_0")), Qt::LeftButton);
    // The double click acts as OK. No caller is waiting for a result here, so the choice goes to
    // the hook and the form closes.
    QTest::mouseDClick(Find<QLabel>(*form, QStringLiteral("Img_0")), Qt::LeftButton);
    QCOMPARE(readName, QStringLiteral("desk.qvm"));
    QCOMPARE(readFolder, root_ + u'/');
    QCOMPARE(readOffset, len);
    QVERIFY(!FileSelectForm::instance());
    // The hook refers to local variables of this function and must not remain callable after it
    // returns.
    g_fdlHooks = {};
}

// Supplies main() with the application object that the widgets need. The generated file is
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(FileDialogsTest)
#include "test_file_dialogs.moc"

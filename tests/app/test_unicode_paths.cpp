// The program on a desktop whose folders are named in UTF-8, as Linux users
// name them: the home folder, the settings and data folders and the
// documents below a name with an accent, one in Cyrillic and one with an
// emoji. Every file road runs through the real main window, and every
// file written is read back by a reader of its own.
#include <QtTest>

#include <QComboBox>
#include <QRadioButton>
#include <QImage>
#include <QRegularExpression>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/cmd_edit_state.h"
#include "core/sel_selection.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/file_dialogs.h"
#include "core/mai_shared.h"
#include "core/set_store.h"
#include "core/utl_fatal.h"
#include "materials/clr_color_table.h"
#include "materials/col_main_form.h"
#include "mainwindow/mai_file.h"
#include "dialogs/fdl_common.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/engine_path.h"
#include "platform/folder_removal.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/process_runner.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "platform/vx_binding.h"
#include "walk/run_object_rel_set_form.h"
#include "walk/sound_form.h"
#include "vxeng_api.h"
#include "support/scene_selection.h"
#include "support/walk_path.h"
#include "support/wave_file.h"
#include "../common/owner_permissions.h"

using Plt::MsgAnswer;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const char* const kVariables[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_DATA_HOME",      "XDG_CACHE_HOME",
                                  "VXENG_USER_SETTINGS", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

// A home folder below `name`: HOME, the settings (VXENG_USER_SETTINGS and
// XDG_CONFIG_HOME), the data folder (auto-saved copies) and the documents
// folder of the desktop (user-dirs.dirs) all lie below it. The
// environment is put back afterwards.
class OddHome {
public:
    explicit OddHome(const QString& name) {
        for (const char* v : kVariables)
            if (qEnvironmentVariableIsSet(v)) saved_.append({v, qgetenv(v)});
        home = root_.path() + u'/' + name + QStringLiteral("/home");
        documents = home + u'/' + name + U(" 文書");
        config = home + QStringLiteral("/.config");
        data = home + QStringLiteral("/.local/share");
        for (const QString& f : {documents, config, data, home + QStringLiteral("/.cache")}) QDir().mkpath(f);
        Set("HOME", home);
        Set("XDG_CONFIG_HOME", config);
        Set("XDG_DATA_HOME", data);
        Set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        Set("VXENG_USER_SETTINGS", config + QStringLiteral("/domora2"));
        Set("XDG_DATA_DIRS", root_.path() + QStringLiteral("/system"));
        Set("XDG_CONFIG_DIRS", root_.path() + QStringLiteral("/xdg"));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + (name + U(" 文書")).toUtf8() + "\"\n");
        Vxi_RegSetProductCode(6702);
        Vxi_RegSetDefaultRoot(1);
    }
    ~OddHome() {
        for (const char* v : kVariables) qunsetenv(v);
        for (const auto& [name, value] : saved_) qputenv(name, value);
        // The home holds names that are not UTF-8, which the temporary
        // folder's own removal cannot name: it goes name by name as bytes.
        Plt::RemoveFolderTree(root_.path());
    }
    OddHome(const OddHome&) = delete;
    OddHome& operator=(const OddHome&) = delete;

    // The environment of a second start of the program.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : kVariables) env.insert(QString::fromLatin1(v), qEnvironmentVariable(v));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QString home, documents, config, data;

private:
    static void Set(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }
    QTemporaryDir root_;
    QList<std::pair<const char*, QByteArray>> saved_;
};

// A parts with a model of a box and a sphere under the root.
void MakeScene() {
    const int32_t parts = Vxi_CreateChildParts(0);
    Vxi_SetPartsName(parts, vxb::EngineText(U("家")).c_str());
    const int32_t model = Vxi_CreateModel();
    Vxi_AddModel(parts, model);
    const float turn[3] = {0, 0, 0};
    const float boxAt[3] = {1000, 2000, 0}, boxSize[3] = {2000, 1500, 1000};
    Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 2), boxAt, turn, boxSize);
    const float ballAt[3] = {-3000, 500, 800}, ballSize[3] = {600, 600, 600};
    Vxi_SetShapeOffset(model, Vxi_CreateShape(model, 1), ballAt, turn, ballSize);
}

// The root's children with their shapes: kind and placement.
QStringList Signature() {
    QStringList out;
    for (int i = 0; i < Vxi_GetChildPartsNum(0); ++i) {
        const int32_t parts = Vxi_GetChildPartsIndex(0, i);
        QString line;
        vxb::GetPartsName(parts, &line);
        const int32_t model = Vxi_GetPartsModelIndex(parts);
        for (int s = 0; model >= 0 && s < Vxi_GetShapeNum(model); ++s) {
            float at[3], turn[3], size[3];
            Vxi_GetShapeOffset(model, s, at, turn, size);
            line += QStringLiteral(" | %1 %2,%3,%4 %5,%6,%7")
                        .arg(Vxi_GetShapeType(model, s))
                        .arg(at[0])
                        .arg(at[1])
                        .arg(at[2])
                        .arg(size[0])
                        .arg(size[1])
                        .arg(size[2]);
        }
        out << line;
    }
    return out;
}

// Runs a program; its standard output and error, or a null string when it
// failed.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The scene a saved file holds, read by a fresh engine from a copy under a
// plain name (so that nothing of the program's own name handling takes
// part; `searchFolder`, when given, resolves the names the scene keeps):
// the thumbnail's size and the signature of the scene.
bool ReadBack(const QString& file, QSize& thumbnail, QStringList& scene, QString& comment,
              const QString& searchFolder = QString()) {
    QTemporaryDir plain;
    const QString copy = plain.filePath(QStringLiteral("copy.vxs"));
    if (!QFile::copy(file, copy)) return false;
    const QImage picture(copy, "BMP");
    thumbnail = picture.size();
    int32_t w = 0, h = 0, bits = 0, size = 0;
    if (Vxi_GetBmpSize(copy.toUtf8().constData(), &w, &h, &bits, &size) != 0) return false;
    Vxi_Terminate();
    if (Vxi_Initialize() != 0) return false;
    if (!searchFolder.isEmpty()) Vxi_SetSearchPath(0, 0, vxb::EngineText(searchFolder).c_str());
    vxb::EngineString text;
    int32_t flags = 0;
    const bool ok = Vxi_LoadFile(-1, copy.toUtf8().constData(), text.out(), size, &flags) == 0;
    scene = Signature();
    comment = text.text();
    return ok;
}

QAction* Action(QWidget& w, const QString& name) { return w.findChild<QAction*>(name); }

template <typename T>
T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("control %s not found", name);
    return w;
}

// A parts under the root showing one box of `size` at x.
int32_t BoxParts(float x, float size) {
    const int32_t model = Vxi_CreateModel();
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float at[3] = {x, 0, 0}, turn[3] = {0, 0, 0}, dims[3] = {size, size, size};
    Vxi_SetShapeOffset(model, shape, at, turn, dims);
    Vxi_FixShape(model, shape);
    const int32_t parts = Vxi_CreateChildParts(0);
    Vxi_AddModel(parts, model);
    return parts;
}

void LookAtBoxes() {
    const float eye[3] = {0, -6000, 1500}, dir[3] = {0, 6000, -1000};
    Vxi_SetView(0, 0, eye, dir, 40, 0, 1000, vxb::EngineText(U("現在の視点")).c_str());
    Drw_RedrawAll();
}

// A small 24-bit bitmap.
QString MakeBitmap(const QString& path, QColor colour) {
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(colour);
    return image.save(path, "BMP") ? path : QString();
}

// The image name the engine keeps for a texture.
QString TextureFile(int32_t texture) {
    vxb::EngineString name;
    if (Vxi_GetTextureFilename(texture, name.out()) < 0) return QStringLiteral("<none>");
    return vxb::PathFromEngine(name.bytes());
}

bool Fits(const QString& text) { return vxb::UnfitCharacter(text).isEmpty(); }

// Where a file of the name `name` whose own name a scene cannot keep is
// taken in.
QString TakenIn(const OddHome& home, const QString& name) {
    return home.data + QStringLiteral("/domora2/imported/") + vxb::FittingText(name);
}

// The names in a folder as the bytes they are, in order.
QList<QByteArray> RawNames(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0) names << QByteArray(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The text of the box that refuses a name a file cannot keep.
QString RefusalOf(const QString& path) {
    return U("「") + path + U("」は、文字「") + vxb::UnfitCharacter(path) + U("」を含むため");
}

}  // namespace

class UnicodePaths : public QObject {
    Q_OBJECT
    // A first start would show the start panel.
    Plt::ScriptedModalForms modalForms_;
    Plt::RecordedSounds sounds_;
    QTemporaryDir temporary_;
    QByteArray savedTemporary_;
    bool hadTemporary_ = false, setRuntime_ = false;

    std::unique_ptr<MainWindow> Start(const QStringList& arguments = {}) {
        ResetAppState();
        g_maiHooks = {};
        // New makes an empty scene, without the start panel.
        setstore::Key("Environment").setNumber("WizardMenuShow", 0);
        auto w = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w->load(arguments);
        return w;
    }

    // Quits without saving.
    static bool Quit(MainWindow& w) {
        g_mai.g_docModified = 0;
        Plt::ScriptedMessageBoxes yes({MsgAnswer::Yes});
        return w.quitProgram();
    }

    // Save As of the shown scene into `file` through the menu.
    static void SaveAs(const QString& file, const QString& comment = QString()) {
        FileDialogs().qvFileInput = [file, comment](QvFileRequest& r) {
            r.file = file;
            r.comment = comment;
            return int16_t(1);
        };
        Plt::ScriptedMessageBoxes boxes({MsgAnswer::Yes});
        Ui().commands().run(QStringLiteral("WriteMenu"), 1);
        FileDialogs().qvFileInput = nullptr;
    }

    static void NewScene() {
        Plt::ScriptedMessageBoxes no({MsgAnswer::No});
        Ui().commands().run(QStringLiteral("InitMenu"), -1);
    }

private slots:
    void initTestCase() {
        // The engine's boxes go the way the program sends them.
        Vxi_SetMessageHandler(Utl_ShowEngineMessage, nullptr);
        // The temporary folder of this run, of the program and of its second
        // starts: one of their own, which must be empty at the end.
        QVERIFY(temporary_.isValid());
        // The toolkit's run-time folder stays the one it takes in the
        // system's temporary folder when the desktop names none.
        if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
            const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            QVERIFY(!runtime.isEmpty());
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
            setRuntime_ = true;
        }
        savedTemporary_ = qgetenv("TMPDIR");
        hadTemporary_ = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary_.path()));
        QCOMPARE(QDir::tempPath(), temporary_.path());
    }
    void cleanupTestCase() {
        Vxi_SetMessageHandler(nullptr, nullptr);
        if (hadTemporary_)
            qputenv("TMPDIR", savedTemporary_);
        else
            qunsetenv("TMPDIR");
        if (setRuntime_) qunsetenv("XDG_RUNTIME_DIR");
        // Nothing of the run is left in the temporary folder.
        const QList<QByteArray> left = RawNames(QFile::encodeName(temporary_.path()));
        Plt::RemoveFolderTree(temporary_.path());
        QVERIFY2(left.isEmpty(), left.join(' ').toPercentEncoding(" /").constData());
    }
    void init() { vxb::ClearEngineProcOverrides(); }

    void names_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("accent") << U("zoë") << U("café");
        QTest::newRow("Cyrillic") << U("андрей") << U("дом");
        QTest::newRow("emoji") << U("😀 家") << U("家😀");
    }

    // Save As, the recent files (now and after a restart), the command
    // line; the settings and the work folder live where they should.
    void saveReopenRecentAndCommandLine_data() { names_data(); }
    void saveReopenRecentAndCommandLine() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        OddHome home(folder);
        const QString path = home.documents + u'/' + file + QStringLiteral(".vxs");
        QStringList scene;
        {
            auto w = Start();
            QVERIFY(QFileInfo(home.config + QStringLiteral("/domora2/settings.txt")).isFile());
            QVERIFY(vxb::UnfitCharacter(g_mai.g_workDir).isEmpty());
            MakeScene();
            scene = Signature();
            g_mai.g_docModified = 1;
            SaveAs(path, U("見本"));
            QCOMPARE(g_mai.g_docPath, path);
            QVERIFY(w->windowTitle().contains(file));

            // The recent file, in the settings and in the File menu.
            QCOMPARE(setstore::Key("Files").path("OpenFile0"), path);
            QAction* recent = Action(*w, QStringLiteral("OpenFileName_0"));
            QVERIFY(recent && recent->isVisible());
            QVERIFY2(recent->text().contains(file), qPrintable(recent->text()));
            NewScene();
            QCOMPARE(Signature(), QStringList());
            Plt::ScriptedMessageBoxes boxes;
            recent->trigger();
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QCOMPARE(Signature(), scene);
            QCOMPARE(g_mai.g_docPath, path);
            QVERIFY(w->windowTitle().contains(file));
            QVERIFY(recent->isVisible());
            QVERIFY(Quit(*w));
        }
        {
            QSize thumbnail;
            QStringList read;
            QString comment;
            QVERIFY(ReadBack(path, thumbnail, read, comment));
            QCOMPARE(read, scene);
            QCOMPARE(comment, U("見本"));
            QVERIFY(!thumbnail.isEmpty());
            Vxi_Terminate();
        }
        {
            // After a restart the menu shows the file again.
            auto w = Start();
            QAction* recent = Action(*w, QStringLiteral("OpenFileName_0"));
            QVERIFY(recent && recent->isVisible());
            QVERIFY2(recent->text().contains(file), qPrintable(recent->text()));
            QVERIFY(Quit(*w));
        }
        {
            Plt::ScriptedMessageBoxes boxes;
            auto w = Start({path});
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QCOMPARE(Signature(), scene);
            QCOMPARE(g_mai.g_docPath, path);
            QVERIFY(Quit(*w));
        }
    }

    // A second start hands its file over to the first, which opens it.
    void handOverFromSecondStart_data() { names_data(); }
    void handOverFromSecondStart() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        OddHome home(folder);
        const QString path = home.documents + u'/' + file + QStringLiteral(".vxs");
        QStringList scene;
        {
            auto w = Start();
            MakeScene();
            scene = Signature();
            SaveAs(path);
            QVERIFY(QFileInfo(path).isFile());
            QVERIFY(Quit(*w));
        }
        ResetAppState();
        OpnStart first = Opn_Start({});
        QVERIFY(first.window);
        QCOMPARE(first.link->role(), Plt::InstanceLink::Role::First);
        QCOMPARE(Signature(), QStringList());
        Plt::ScriptedMessageBoxes boxes;
        QProcess second;
        second.setProcessEnvironment(home.environment());
        second.setWorkingDirectory(home.documents);
        second.start(QStringLiteral(DOMORA2_BINARY), {file + QStringLiteral(".vxs")});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(Signature(), scene, 15000);
        if (second.state() != QProcess::NotRunning) QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(g_mai.g_docPath, path);
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(Quit(*first.window));
    }

    // Files handed over by a second start that cannot be opened as they
    // are: the box names each and says what is wrong with it (the engine's
    // box for bytes that are no scene file); nothing of the scene changes.
    // A file whose name is not UTF-8 (Latin-1 bytes, passed as bytes on the
    // second start's command line) opens by those bytes and is saved back
    // under them; two such names that read alike are named as such.
    void handedOverFilesSayWhatIsWrong_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("folder") << "folder" << U("はフォルダです");
        QTest::newRow("empty file") << "empty" << U("は空のファイル（0 バイト）");
        QTest::newRow("pipe") << "pipe" << U("は通常のファイルではない");
        QTest::newRow("no permission") << "unreadable" << U("を読み込む権限がない");
        // Refused as the start refuses it: no scene in it.
        QTest::newRow("random bytes") << "random" << U("は、シーンまたはパーツのファイルではありません。");
        QTest::newRow("Latin-1 names alike") << "twins" << U("名前が UTF-8 でないファイル");
        QTest::newRow("Latin-1 name") << "latin1" << QString();
    }
    void handedOverFilesSayWhatIsWrong() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        OddHome home(U("zoë"));
        const QByteArray folder = QFile::encodeName(home.documents) + '/';
        const QString plain = home.documents + QStringLiteral("/plain.vxs");
        QStringList scene;
        {
            auto w = Start();
            MakeScene();
            scene = Signature();
            SaveAs(plain);
            QVERIFY(QFileInfo(plain).isFile());
            QVERIFY(Quit(*w));
        }
        // A copy of the plain scene under a name given as bytes.
        const auto copyTo = [&](const QByteArray& bytes) {
            std::ofstream out(bytes.constData(), std::ios::binary);
            out << Bytes(plain).toStdString();
            return out.good();
        };
        QByteArray handed;  // the bytes of the name handed over
        if (kind == QLatin1String("folder")) {
            handed = folder + "dossier.vxs";
            QVERIFY(::mkdir(handed.constData(), 0700) == 0);
        } else if (kind == QLatin1String("empty")) {
            handed = folder + "vide.vxs";
            QFile f(QFile::decodeName(handed));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("pipe")) {
            handed = folder + "tube.vxs";
            QVERIFY(::mkfifo(handed.constData(), 0600) == 0);
        } else if (kind == QLatin1String("unreadable")) {
            handed = folder + "secret.vxs";
            QVERIFY(QFile::copy(plain, QFile::decodeName(handed)));
            QVERIFY(::chmod(handed.constData(), 0) == 0);
        } else if (kind == QLatin1String("random")) {
            handed = folder + "bruit.vxs";
            QByteArray noise(4096, '\0');
            quint32 seed = 7;
            for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 16);
            noise[0] = 'x';  // no bitmap at its head
            QFile f(QFile::decodeName(handed));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noise);
        } else {
            handed = folder + "caf\xe9.vxs";
            QVERIFY(copyTo(handed));
            if (kind == QLatin1String("twins")) QVERIFY(copyTo(folder + "caf\xe8.vxs"));
        }
        const QString shown = QFile::decodeName(handed);

        ResetAppState();
        OpnStart first = Opn_Start({});
        QVERIFY(first.window);
        QCOMPARE(Signature(), QStringList());
        Plt::ScriptedMessageBoxes boxes;
        {
            ScopedOwnerPermissions owner;  // the file's rights bind root too
            // The name goes on the second start's command line as bytes.
            QString escaped;
            for (char c : handed)
                escaped += QStringLiteral("\\0%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
            QProcess second;
            second.setProcessEnvironment(home.environment());
            second.start(QStringLiteral("bash"),
                         {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%b' \"$1\")\""),
                          QStringLiteral(DOMORA2_BINARY), escaped});
            QVERIFY(second.waitForStarted());
            if (kind == QLatin1String("latin1"))
                QTRY_COMPARE_WITH_TIMEOUT(Signature(), scene, 15000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(!boxes.asked().isEmpty(), 15000);
            if (second.state() != QProcess::NotRunning) QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitCode(), 0);
        }
        if (kind != QLatin1String("latin1")) {
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY2(boxes.asked()[0].text.contains(says), qPrintable(boxes.asked()[0].text));
            QVERIFY2(boxes.asked()[0].text.contains(shown), qPrintable(boxes.asked()[0].text));
            QCOMPARE(Signature(), QStringList());
            QVERIFY(g_mai.g_docPath.isEmpty());
            QVERIFY(Quit(*first.window));
            return;
        }
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(g_mai.g_docPath, shown);
        // Saved back under the same bytes, beside no new file.
        BoxParts(5000, 700);
        const QStringList changed = Signature();
        g_mai.g_docModified = 1;
        QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 0));
        QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
        QCOMPARE(int(g_mai.g_docModified), 0);
        QVERIFY(Quit(*first.window));
        QCOMPARE(RawNames(folder), (QList<QByteArray>{"caf\xe9.vxs", "plain.vxs"}));
        QTemporaryDir readable;
        QByteArray bytes;
        {
            std::ifstream in(handed.constData(), std::ios::binary);
            bytes = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
        }
        const QString copy = readable.filePath(QStringLiteral("copy.vxs"));
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QSize thumbnail;
        QStringList read;
        QString comment;
        QVERIFY(ReadBack(copy, thumbnail, read, comment));
        QCOMPARE(read, changed);
        Vxi_Terminate();
    }

    // Every output of the File menu into the documents folder under a name
    // of the same kind, each read back by a reader of its own.
    void outputsAreReadBack_data() { names_data(); }
    void outputsAreReadBack() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        OddHome home(folder);
        auto w = Start();
        const int32_t left = BoxParts(-800, 1000);
        BoxParts(800, 1000);
        LookAtBoxes();
        Cmd_SetEditState(1);
        const QString stem = home.documents + u'/' + file;
        Plt::ScriptedMessageBoxes boxes;

        // The picture of the perspective area.
        FileDialogs().bmpFileInput = [&](BmpFileRequest& r) {
            r.file = stem + QStringLiteral(".bmp");
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("ImageWriteMenu"), -1));
        const QString identified = Run(QStringLiteral("identify"), {QStringLiteral("-regard-warnings"), stem + QStringLiteral(".bmp")});
        QVERIFY2(identified.contains(QStringLiteral(" BMP3 ")) || identified.contains(QStringLiteral(" BMP ")),
                 qPrintable(identified));

        // The VRML world with its script prototypes beside it.
        FileDialogs().wrlFileInput = [&](WrlFileRequest& r) {
            r.file = stem + QStringLiteral(".wrl");
            r.textureChoice = r.soundChoice = 0;
            r.scriptChoice = 2;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("VrmlWriteMenu"), -1));
        QProcess reader;
        reader.start(QStringLiteral("tovrmlx3d"), {stem + QStringLiteral(".wrl")});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardError()).trimmed(), QString());
        QVERIFY(reader.readAllStandardOutput().contains("Box"));
        const QString check = qEnvironmentVariable("VX_VRML_CHECK");
        if (!check.isEmpty())
            QCOMPARE(Run(check, {QStringLiteral("--count"), QStringLiteral("Shape"), stem + QStringLiteral(".wrl")}),
                     QStringLiteral("2"));

        // The render file, binary; the text form names its folder with the
        // whole path, which it keeps only when the path fits.
        QStringList rays = {stem + QStringLiteral(".qvb"), stem + QStringLiteral(".qva")};
        FileDialogs().rayFileInput = [&](RayFileRequest& r) {
            if (rays.isEmpty()) return int16_t(0);
            r.file = rays.takeFirst();
            r.render = 0;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("RayWriteMenu"), -1));
        QFile binary(stem + QStringLiteral(".qvb"));
        QVERIFY(binary.open(QIODevice::ReadOnly));
        QCOMPARE(binary.read(8), QByteArray("#RAY\x01\0\0\0", 8));
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(Ui().commands().run(QStringLiteral("RayWriteMenu"), -1));
        const QString text = stem + QStringLiteral(".qva");
        if (Fits(text)) {
            QFile t(text);
            QVERIFY(t.open(QIODevice::ReadOnly));
            QVERIFY(t.readAll().startsWith("#VIEW"));
            QVERIFY(boxes.asked().isEmpty());
        } else {
            QVERIFY(!QFileInfo::exists(text));
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY2(boxes.asked()[0].text.startsWith(RefusalOf(text)), qPrintable(boxes.asked()[0].text));
        }

        // The DirectX mesh: two boxes of 12 triangles, the left one with a
        // picture of a Japanese name, which a reader finds from the file.
        const QString picture = MakeBitmap(home.documents + U("/れんが.bmp"), Qt::red);
        QVERIFY(!picture.isEmpty());
        SelectShape(Vxi_GetPartsModelIndex(left), 0);
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                Find<QLineEdit>(d, "filenameText")->setText(picture);
                Find<QPushButton>(d, "OKCmd")->click();
            }});
            QVERIFY(Ui().commands().run(QStringLiteral("SetTextureMenu"), -1));
            QCOMPARE(forms.shown(), 1);
        }
        QVERIFY(Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(left), 0) >= 0);
        Sel_Deselect();
        Cmd_SetEditState(1);
        FileDialogs().xFileInput = [&](XFileRequest& r) {
            r.file = stem + QStringLiteral(".x");
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("XFileWriteMenu"), -1));
        const QString info = Run(QStringLiteral("assimp"), {QStringLiteral("info"), stem + QStringLiteral(".x"), QStringLiteral("-r")});
        int faces = 0;
        static const QRegularExpression kMesh(QStringLiteral(R"(\(part\d+\): \[\d+ / \d+ / (\d+) \|)"));
        for (auto it = kMesh.globalMatch(info); it.hasNext();) faces += it.next().captured(1).toInt();
        QCOMPARE(faces, 24);
        QVERIFY(!Run(QStringLiteral("assimp"), {QStringLiteral("export"), stem + QStringLiteral(".x"), stem + QStringLiteral(".obj")})
                     .isEmpty());
        const QString materials = QString::fromUtf8(Bytes(stem + QStringLiteral(".mtl")));
        const QRegularExpressionMatch map = QRegularExpression(QStringLiteral("map_Kd (.+)")).match(materials);
        QVERIFY2(map.hasMatch(), qPrintable(materials));
        QCOMPARE(map.captured(1).trimmed(), file + U("/れんが.bmp"));
        QCOMPARE(Bytes(home.documents + u'/' + map.captured(1).trimmed()), Bytes(picture));

        // A video of a walk path.
        const int32_t path = TwoKeyWalkPath();
        QVERIFY(path >= 2);
        FileDialogs().aviFileInput = [&](AviFileRequest& r) {
            r.file = stem + QStringLiteral(".avi");
            r.walkPath = path;
            r.startTime = 0;
            r.endTime = 0.6;
            r.framesPerSecond = 5;
            r.width = 160;
            r.height = 120;
            return int16_t(1);
        };
        {
            Plt::ScriptedModalForms forms({[](QDialog& d) { Find<QPushButton>(d, "OKCmd")->click(); }});
            QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
        }
        const QString probed = Run(QStringLiteral("ffprobe"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                    QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                    QStringLiteral("stream=width,height,nb_read_frames"), QStringLiteral("-of"),
                                    QStringLiteral("csv=p=0"), stem + QStringLiteral(".avi")});
        QCOMPARE(probed, QStringLiteral("160,120,4"));

        // The perspective area printed into a PDF file.
        FileDialogs().pdfFileInput = [&](PdfFileRequest& r) {
            r.file = stem + QStringLiteral(".pdf");
            return int16_t(1);
        };
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                auto* printers = Find<QComboBox>(d, "PrinterCombo");
                printers->setCurrentIndex(printers->findText(Prn::PdfPrinterName()));
                Find<QPushButton>(d, "OKCmd")->click();
            }});
            QVERIFY(Ui().commands().run(QStringLiteral("PrintPersMenu"), -1));
        }
        QVERIFY(Run(QStringLiteral("pdfinfo"), {stem + QStringLiteral(".pdf")}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));

        // Nothing is left behind beside the outputs but what they hold.
        const QStringList written = QDir(home.documents).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : written) QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QVERIFY(Quit(*w));
    }

    // A texture chosen from such a folder is applied: one whose name the
    // scene file cannot keep is taken into the data folder under a name it
    // can (its bytes, its own name with what CP932 lacks left out). Saved
    // without carrying the image, the scene finds it again after a
    // restart without asking for a missing picture; a file of the fitting
    // name is also read back by a fresh engine.
    void textureFromSuchAFolder_data() { names_data(); }
    void textureFromSuchAFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        OddHome home(folder);
        const QString image = MakeBitmap(home.documents + u'/' + file + QStringLiteral(".bmp"), Qt::red);
        QVERIFY(!image.isEmpty());
        const QString kept = Fits(image) ? image : TakenIn(home, file + QStringLiteral(".bmp"));
        const QString scene = home.documents + QStringLiteral("/textured.vxs");
        {
            auto w = Start();
            const int32_t parts = BoxParts(0, 1000);
            const int32_t model = Vxi_GetPartsModelIndex(parts);
            SelectShape(model, 0);
            bool stayedOpen = false;
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                Find<QLineEdit>(d, "filenameText")->setText(image);
                Find<QPushButton>(d, "OKCmd")->click();
                stayedOpen = d.isVisible();
                if (stayedOpen) Find<QPushButton>(d, "CancelCmd")->click();
            }});
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Ui().commands().run(QStringLiteral("SetTextureMenu"), -1));
            QCOMPARE(forms.shown(), 1);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QVERIFY(!stayedOpen);
            const int32_t texture = Vxi_GetShapeTexture(model, 0);
            QVERIFY(texture >= 0);
            QCOMPARE(TextureFile(texture), kept);
            QCOMPARE(Bytes(kept), Bytes(image));
            FileDialogs().qvFileInput = [&](QvFileRequest& r) {
                r.file = scene;
                r.textureChoice = 0;
                return int16_t(1);
            };
            QVERIFY(Ui().commands().run(QStringLiteral("WriteMenu"), 1));
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QVERIFY(QFileInfo(scene).isFile());
            QVERIFY(Quit(*w));
        }
        {
            Plt::ScriptedModalForms noQuestion;
            Plt::ScriptedMessageBoxes boxes;
            auto w = Start({scene});
            QCOMPARE(noQuestion.shown(), 0);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            const int32_t model = Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0));
            QCOMPARE(TextureFile(Vxi_GetShapeTexture(model, 0)), kept);
            QVERIFY(Quit(*w));
        }
        Vxi_Terminate();
        if (!Fits(image)) return;
        QSize thumbnail;
        QStringList read;
        QString comment;
        QVERIFY(ReadBack(scene, thumbnail, read, comment, home.documents + u'/'));
        QCOMPARE(read.size(), 1);
        vxb::EngineString unloaded;
        QCOMPARE(Vxi_GetUnloadedImageTop(unloaded.out()), -1);
        QCOMPARE(TextureFile(Vxi_GetShapeTexture(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0)), 0)), image);
        Vxi_Terminate();
    }

    // A sound and a background picture chosen from such a folder: one whose
    // name the scene file can keep is taken as it is, any other is taken
    // into the data folder under a name it can keep; nothing is refused.
    // The same file taken in twice is one file there.
    void soundAndBackgroundFromSuchAFolder_data() { names_data(); }
    void soundAndBackgroundFromSuchAFolder() {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        OddHome home(folder);
        auto w = Start();
        const int32_t parts = BoxParts(0, 1000);
        const int32_t model = Vxi_GetPartsModelIndex(parts);
        Vxi_CreateNewAction(model);
        Vxi_SetActionNum(model, 2);
        const QString wave = home.documents + u'/' + file + QStringLiteral(".wav");
        {
            QFile f(wave);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(WaveFile({}));
        }
        const QString keptWave = Fits(wave) ? wave : TakenIn(home, file + QStringLiteral(".wav"));
        for (int round = 0; round < 2; ++round) {
            bool stayedOpen = false;
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                auto& form = static_cast<SoundForm&>(d);
                form.fileNameText(1)->setText(wave);
                Find<QPushButton>(d, "OKCmd")->click();
                stayedOpen = d.isVisible();
                if (stayedOpen) Find<QPushButton>(d, "CancelCmd")->click();
            }});
            Plt::ScriptedMessageBoxes boxes;
            SoundForm::SoundSet(model, 2);
            QCOMPARE(forms.shown(), 1);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QVERIFY(!stayedOpen);
            int32_t on = 0;
            vxb::EngineString name;
            Vxi_GetSound(model, 1, &on, name.out());
            QCOMPARE(vxb::PathFromEngine(name.bytes()), keptWave);
            QCOMPARE(Bytes(keptWave), Bytes(wave));
        }
        if (!Fits(wave))
            QCOMPARE(QDir(home.data + QStringLiteral("/domora2/imported")).entryList(QDir::Files).size(), 1);

        const QString picture = MakeBitmap(home.documents + u'/' + file + QStringLiteral(" 背景.bmp"), Qt::blue);
        QVERIFY(!picture.isEmpty());
        const QString keptPicture = Fits(picture) ? picture : TakenIn(home, file + QStringLiteral(" 背景.bmp"));
        g_mai.g_docModified = 0;
        bool stayedOpen = false;
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                Find<QRadioButton>(d, "BackTypeOption_1")->setChecked(true);
                Find<QLineEdit>(d, "FilenameText")->setText(picture);
                Find<QPushButton>(d, "OKCmd")->click();
                stayedOpen = d.isVisible();
                if (stayedOpen) Find<QPushButton>(d, "CancelCmd")->click();
            }});
            Plt::ScriptedMessageBoxes boxes;
            QVERIFY(Ui().commands().run(QStringLiteral("EnvMenu"), -1));
            QCOMPARE(forms.shown(), 1);
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QVERIFY(!stayedOpen);
            int32_t on = 0, mode = 0;
            vxb::EngineString name;
            Vxi_GetBackInfo(&on, &mode, name.out());
            QCOMPARE(on, 1);
            QCOMPARE(vxb::PathFromEngine(name.bytes()), keptPicture);
            int16_t width = 0, height = 0;
            QCOMPARE(Vxi_GetBackImageSize(&width, &height), 0);
            QVERIFY(width > 0 && height > 0);
            QCOMPARE(int(g_mai.g_docModified), 1);
        }
        QVERIFY(Quit(*w));
    }

    // A linked file chosen from such a folder: the scene keeps its name, so
    // one it can keep joins the list and is stored with the parts; any other
    // is refused with a box that names the character, and the list stays.
    void linkedFileFromSuchAFolder_data() { names_data(); }
    void linkedFileFromSuchAFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        OddHome home(folder);
        auto w = Start();
        const int32_t parts = BoxParts(0, 1000);
        const QString name = file + QStringLiteral(".txt");
        const QString linked = home.documents + u'/' + name;
        {
            QFile f(linked);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("plan");
        }
        g_sel.g_currentParts = parts;
        int rows = -1;
        bool chosen = false;
        Plt::ScriptedMessageBoxes boxes;
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                                               Find<QPushButton>(d, "ADDCmd")->click();
                                               rows = Find<QListWidget>(d, "FileList")->count();
                                               Find<QPushButton>(d, "OKCmd")->click();
                                           },
                                           [&](QDialog& d) {
                                               QVERIFY(Find<FdlFolderList>(d, "DirView")->setPath(home.documents));
                                               auto* list = Find<QListWidget>(d, "FileList");
                                               const auto found = list->findItems(name, Qt::MatchExactly);
                                               QCOMPARE(found.size(), 1);
                                               found[0]->setSelected(true);
                                               emit list->itemClicked(found[0]);
                                               Find<QPushButton>(d, "OKCmd")->click();
                                               chosen = true;
                                           }});
            Run_ObjectRelSetForm::ShowLinkedFiles(w.get());
            QCOMPARE(forms.shown(), 2);
        }
        QVERIFY(chosen);
        const int32_t attribute = Vxi_GetAttributeIndex(Vxi_GetPartsModelIndex(parts));
        if (Fits(linked)) {
            QVERIFY2(boxes.asked().isEmpty(), qPrintable(boxes.asked().value(0).text));
            QCOMPARE(rows, 1);
            QCOMPARE(Vxi_GetObjectNum(attribute), 1);
            vxb::EngineString stored;
            QCOMPARE(Vxi_GetObject(attribute, 0, stored.out()), 0);
            QCOMPARE(vxb::PathFromEngine(stored.bytes()).trimmed(), linked);
        } else {
            QCOMPARE(rows, 0);
            QCOMPARE(boxes.asked().size(), 1);
            QVERIFY2(boxes.asked()[0].text.startsWith(RefusalOf(linked)), qPrintable(boxes.asked()[0].text));
            QVERIFY(attribute < 0 || Vxi_GetObjectNum(attribute) <= 0);
        }
        QVERIFY(Quit(*w));
    }

    // Imports from such a folder: a DXF drawing, a scene as a parts, and a
    // colour file written and read back by the colour editor.
    void importsFromSuchAFolder_data() { names_data(); }
    void importsFromSuchAFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        OddHome home(folder);
        const QString script = qEnvironmentVariable("VX_TEST_DATA") + QStringLiteral("/dxf/make_fixtures.py");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, home.documents}) != 0) {
            if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1"))
                QFAIL("the DXF fixtures could not be made (python3-ezdxf)");
            QSKIP("the DXF fixtures could not be made (python3-ezdxf)");
        }
        const QString drawing = home.documents + u'/' + file + QStringLiteral(".dxf");
        QVERIFY(QFile::rename(home.documents + QStringLiteral("/faces.dxf"), drawing));
        auto w = Start();
        Plt::ScriptedMessageBoxes boxes;
        FileDialogs().dxfFileSelect = [&](DxfFileChoice& c) {
            c.file = drawing;
            c.unit = 0;
            return int16_t(1);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("ReadDxfMenu"), -1));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);
        QVERIFY(Vxi_GetShapeNum(Vxi_GetPartsModelIndex(Vxi_GetChildPartsIndex(0, 0))) > 0);
        // Named after the file chosen, as far as the scene can keep its name.
        QString partsName;
        QVERIFY(vxb::GetPartsName(Vxi_GetChildPartsIndex(0, 0), &partsName) >= 0);
        QCOMPARE(partsName, vxb::FittingText(file + QStringLiteral(".dxf")));

        // The scene saved, then read again as a parts of a new scene.
        const QString partsFile = home.documents + u'/' + file + QStringLiteral(".vxs");
        SaveAs(partsFile);
        QVERIFY(QFileInfo(partsFile).isFile());
        NewScene();
        QCOMPARE(Vxi_GetChildPartsNum(0), 0);
        int32_t w2 = 0, h2 = 0, bits = 0, offset = 0;
        {
            QTemporaryDir plain;
            QFile::copy(partsFile, plain.filePath(QStringLiteral("p.vxs")));
            QCOMPARE(Vxi_GetBmpSize(plain.filePath(QStringLiteral("p.vxs")).toUtf8().constData(), &w2, &h2, &bits, &offset), 0);
        }
        FileDialogs().qvmFileSelect = [&](QvmFileChoice&, int16_t drag, int16_t) {
            if (drag != 1) return int16_t(0);
            Mai_ReadQvFile(home.documents + u'/', file + QStringLiteral(".vxs"), offset);
            return int16_t(2);
        };
        QVERIFY(Ui().commands().run(QStringLiteral("ReadQvMenu"), -1));
        QCOMPARE(Ui()[QStringLiteral("Message")].caption(), U("読み込みが終了しました"));
        QCOMPARE(Vxi_GetChildPartsNum(0), 1);

        // A colour written into a colour file there and read back.
        const int32_t colour = Vxi_CreateColor();
        ColorValues v{};
        Vxi_GetColor(colour, &v, vxb::EngineString().out());
        v.diffuse[0] = 0.6f;
        v.opacity = 1;
        Vxi_SetColor(colour, &v, vxb::EngineText(U("木目")).c_str());
        g_clr.g_colorCount = 0;
        Clr_LoadColorList();
        int position = -1;
        for (int i = 0; i < g_clr.g_colorCount; ++i)
            if (g_clr.g_colorList[static_cast<std::size_t>(i)].index == colour) position = i;
        QVERIFY(position >= 0);
        const QString colourFile = file + QStringLiteral(".qvc");
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                Find<QLineEdit>(d, "SaveFileName")->setText(colourFile);
                emit Find<QLineEdit>(d, "SaveFileName")->editingFinished();
                Find<QLineEdit>(d, "ColorNameText")->setText(U("木目"));
                Find<QPushButton>(d, "OKCmd")->click();
            }});
            QCOMPARE(Clr_OpenColorEditor(0, 2, static_cast<int16_t>(position), home.documents, colourFile), -1);
        }
        QVERIFY(QImage(home.documents + u'/' + colourFile, "BMP").size() == QSize(64, 64));
        QString shown;
        {
            Plt::ScriptedModalForms forms({[&](QDialog& d) {
                shown = Find<QLineEdit>(d, "ColorNameText")->text();
                Find<QPushButton>(d, "CancelCmd")->click();
            }});
            Col_MainForm::OpenFilePalette(1, home.documents + u'/', colourFile);
        }
        QCOMPARE(shown, U("木目"));
        QVERIFY(boxes.asked().isEmpty());
        QVERIFY(Quit(*w));
    }

    // Auto-saved copies and the recovery copy land in the data folder below
    // such a name; after a run that ended abnormally the next start offers
    // them in the File menu, and one opens from there, untitled.
    void autoSavedCopiesAfterAnAbnormalEnd_data() { names_data(); }
    void autoSavedCopiesAfterAnAbnormalEnd() {
        QFETCH(QString, folder);
        OddHome home(folder);
        QStringList scene;
        {
            auto w = Start();
            MakeScene();
            scene = Signature();
            g_mai.g_docModified = 1;
            AutoSave().g_autoSaveDue = 1;
            Utl_AutoSave();
            const QString copy = setstore::Key("Files").path("AutoSaveFile0");
            QVERIFY2(copy.startsWith(home.data + QStringLiteral("/domora2/autosave/")), qPrintable(copy));
            QVERIFY(QFileInfo(copy).isFile());
            const QString recovery = Utl_SaveRecoveryCopy();
            QVERIFY(recovery.startsWith(home.data + QStringLiteral("/domora2/autosave/")));
            QCOMPARE(setstore::Key("Files").path("AutoSaveFile0"), recovery);
            QCOMPARE(setstore::Key("Files").path("AutoSaveFile1"), copy);
            // The run ends without its shut-down: the abnormal end stays marked.
        }
        Vxi_Terminate();
        {
            Plt::ScriptedMessageBoxes boxes;
            auto w = Start();
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(boxes.asked()[0].title, U("データの復旧"));
            for (int i = 0; i < 2; ++i) {
                QAction* item = Action(*w, QStringLiteral("AutoSaveFile_%1").arg(i));
                QVERIFY(item && item->isVisible());
                QVERIFY2(item->text().startsWith(U("自動保存（")), qPrintable(item->text()));
            }
            QVERIFY(!Action(*w, QStringLiteral("AutoSaveFile_2"))->isVisible());
            // Still there after the menus are refreshed.
            Cmd_SetEditState(1);
            QAction* copy = Action(*w, QStringLiteral("AutoSaveFile_1"));
            QVERIFY(copy->isVisible());
            copy->trigger();
            QCOMPARE(boxes.asked().size(), 1);
            QCOMPARE(Signature(), scene);
            QVERIFY(g_mai.g_docPath.isEmpty());
            QVERIFY(Quit(*w));
        }
    }
};

QTEST_MAIN(UnicodePaths)
#include "test_unicode_paths.moc"

#include <QtTest>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>

#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "platform/vx_binding.h"
#include "mainwindow/draw_area.h"
#include "mainwindow/main_window.h"
#include "mainwindow/openning_form.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "platform/sound.h"
#include "support/settings_sandbox.h"
#include "vxeng_api.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Runs a program; its standard output (null when it failed).
QByteArray Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

QString Probe(const QString& video) {
    return QString::fromUtf8(Run(QStringLiteral("ffprobe"),
                                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                  QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                  QStringLiteral("-show_entries"),
                                  QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), video}))
        .trimmed();
}

// Every frame of a video decoded by ffmpeg, as RGB images of w x h.
QList<QImage> Decode(const QString& video, int w, int h) {
    const QByteArray all =
        Run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), video,
                                       QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("rgb24"), QStringLiteral("-")});
    QList<QImage> frames;
    const qsizetype one = qsizetype(w) * h * 3;
    for (qsizetype at = 0; one > 0 && at + one <= all.size(); at += one) {
        QImage frame(reinterpret_cast<const uchar*>(all.constData() + at), w, h, w * 3, QImage::Format_RGB888);
        frames << frame.convertToFormat(QImage::Format_RGB32);
    }
    return frames;
}

// Mean difference per colour channel of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Points of a 9 x 9 grid over the picture whose colour differs from the
// picture's corner (the sky behind the house).
int DrawnPoints(const QImage& picture) {
    const QRgb sky = picture.pixel(0, 0);
    int drawn = 0;
    for (int i = 1; i <= 9; ++i)
        for (int j = 1; j <= 9; ++j)
            drawn += picture.pixel(picture.width() * i / 10, picture.height() * j / 10) != sky;
    return drawn;
}

struct View {
    float eye[3] = {}, dir[3] = {}, fov = 40, roll = 0, distance = 1000;
};

void SetCurrentView(const View& v) {
    const vxb::EngineText name(U("現在の視点"));
    Vxi_SetView(0, 0, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
}

}  // namespace

// The walk-through's video output on an X server with GLX windows: the
// sample house recorded through the menu shows in the video's frames as in
// the picture output of the same view.
class X11VideoOutput : public QObject {
    Q_OBJECT
private slots:
    void videoFramesShowTheHouseAsThePictureOutputDoes() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        SettingsSandbox box;
        box.WriteMachine({{"Directories", {QStringLiteral("\"ProgramDir\"=sz:\"%1\"")
                                               .arg(qEnvironmentVariable("VX_RESOURCE_DIR"))}}});
        Plt::RecordedSounds sounds;
        Plt::ScriptedMessageBoxes boxes;
        Plt::ScriptedModalForms forms;  // the first start's start panel is closed
        const QString house = qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs");
        QVERIFY(QFileInfo::exists(house));
        OpnStart start = Opn_Start(house);
        QVERIFY(start.window);
        MainWindow& w = *start.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(200);
        QVERIFY(Vxi_GetChildPartsNum(0) > 0);
        QVERIFY(w.drawArea(3)->isVisible());
        QTemporaryDir out;

        // A walk path of one second from the house's view a little closer in.
        View first;
        vxb::EngineString name;
        QCOMPARE(Vxi_GetView(0, 0, first.eye, first.dir, &first.fov, &first.roll, &first.distance, name.out()), 0);
        View last = first;
        for (int i = 0; i < 3; ++i) last.eye[i] += 0.2f * first.distance * first.dir[i];
        const int32_t path = Vxi_CreateLead();
        QVERIFY(path >= 2);
        for (const auto& [v, time] : {std::pair{first, 1.0}, std::pair{last, 0.0}}) {
            const int32_t key = Vxi_CreateView(path);
            QVERIFY(key >= 0);
            QCOMPARE(Vxi_SetViewWithTime(path, key, v.eye, v.dir, v.fov, v.roll, v.distance, time), 0);
        }

        // The picture output of the path's first and last views.
        auto picture = [&](const View& v, const QString& file) {
            SetCurrentView(v);
            FileDialogs().bmpFileInput = [&](BmpFileRequest& r) {
                r.file = file;
                return int16_t(1);
            };
            if (!Ui().commands().run(QStringLiteral("ImageWriteMenu"), -1)) return QImage();
            return QImage(file).convertToFormat(QImage::Format_RGB32);
        };
        const QImage atStart = picture(first, out.filePath(QStringLiteral("first.bmp")));
        const QImage atEnd = picture(last, out.filePath(QStringLiteral("last.bmp")));
        QVERIFY(!atStart.isNull() && !atEnd.isNull());
        QCOMPARE(atStart.size(), w.drawArea(3)->deviceSize());
        // The pictures show the house: most points of a grid differ from the
        // sky, and the two views differ.
        QVERIFY2(DrawnPoints(atStart) > 20, qPrintable(QString::number(DrawnPoints(atStart))));
        QVERIFY(MeanDifference(atStart, atEnd) > 2);
        SetCurrentView(first);

        // The video at the area's size, 10 frames a second: 11 frames, with
        // the encoder the compression dialog is set to.
        QStringList offered;
        auto record = [&](const QString& file, const QString& codec) {
            FileDialogs().aviFileInput = [file, path](AviFileRequest& r) {
                r.file = file;
                r.walkPath = path;
                r.startTime = 0;
                r.endTime = 1.0;
                r.framesPerSecond = 10;
                return int16_t(1);
            };
            forms.push([codec, &offered](QDialog& d) {
                auto* list = d.findChild<QComboBox*>(QStringLiteral("CodecCombo"));
                QVERIFY(list);
                for (int i = 0; i < list->count(); ++i) offered << list->itemData(i).toString();
                const int at = list->findData(codec);
                QVERIFY2(at >= 0, qPrintable(codec));
                list->setCurrentIndex(at);
                d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
            });
            const int asked = boxes.asked().size();
            QVERIFY(Ui().commands().run(QStringLiteral("AVIOutputMenu"), -1));
            QCOMPARE(boxes.asked().size(), asked + 1);
            QCOMPARE(boxes.asked().last().text, U("ビデオ出力が終了しました。"));
        };
        const int vw = atStart.width(), vh = atStart.height();

        // Full frames: the first and the last frame are the pictures.
        const QString full = out.filePath(QStringLiteral("full.avi"));
        record(full, QStringLiteral("rawvideo"));
        QCOMPARE(Probe(full), QStringLiteral("rawvideo,%1,%2,11").arg(vw).arg(vh));
        QList<QImage> frames = Decode(full, vw, vh);
        QCOMPARE(frames.size(), 11);
        QCOMPARE(frames.first(), atStart);
        QCOMPARE(frames.last(), atEnd);
        // The frames between move from one to the other.
        QVERIFY(frames[5] != atStart && frames[5] != atEnd);
        QVERIFY(DrawnPoints(frames[5]) > 20);

        // Compressed as the common players take it: close to the pictures.
        const QString h264 = out.filePath(QStringLiteral("h264.avi"));
        // H.264 where this machine has its encoder.
        const QString codec = offered.contains(QStringLiteral("libx264")) ? QStringLiteral("libx264")
                                                                          : QStringLiteral("mpeg4");
        record(h264, codec);
        frames = Decode(h264, vw & ~1, vh & ~1);
        QCOMPARE(frames.size(), 11);
        const QRect even(0, 0, vw & ~1, vh & ~1);
        for (const auto& [frame, want, other] :
             {std::tuple{frames.first(), atStart.copy(even), atEnd.copy(even)},
              std::tuple{frames.last(), atEnd.copy(even), atStart.copy(even)}}) {
            const double own = MeanDifference(frame, want);
            QVERIFY2(own < 4.0, qPrintable(QString::number(own)));
            QVERIFY(own < MeanDifference(frame, other));
        }
        boxes.push(Plt::MsgAnswer::Yes);
        QVERIFY(w.quitProgram());
    }
};

QTEST_MAIN(X11VideoOutput)
#include "test_x11_video_output.moc"

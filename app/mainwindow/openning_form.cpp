#include "mainwindow/openning_form.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <thread>

#include "core/app_state.h"
#include "core/install_info.h"
#include "core/utl_helpers.h"
#include "dialogs/prn_printers.h"
#include "mainwindow/mai_start.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/vx_binding.h"
#include "platform/sound.h"
#include "vxeng_api.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

OpenningForm* g_splash = nullptr;

// 6000 x 3825 twips at 15 twips a pixel.
constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 255;

// A house: walls, a roof and a door, in a square of `side` pixels.
void DrawHouse(QPainter& p, const QRectF& box) {
    const qreal s = box.width();
    const QPointF o = box.topLeft();
    auto at = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
    QPainterPath roof;
    roof.moveTo(at(0.05, 0.5));
    roof.lineTo(at(0.5, 0.1));
    roof.lineTo(at(0.95, 0.5));
    roof.closeSubpath();
    p.setPen(QPen(QColor(0x40, 0x20, 0x10), qMax<qreal>(1.0, s / 32)));
    p.setBrush(QColor(0xC0, 0x40, 0x30));
    p.drawPath(roof);
    p.setBrush(QColor(0xF4, 0xE8, 0xC8));
    p.drawRect(QRectF(at(0.18, 0.5), at(0.82, 0.92)));
    p.setBrush(QColor(0x70, 0x48, 0x28));
    p.drawRect(QRectF(at(0.42, 0.64), at(0.58, 0.92)));
    p.setBrush(QColor(0x90, 0xC8, 0xF0));
    p.drawRect(QRectF(at(0.24, 0.58), at(0.36, 0.7)));
    p.drawRect(QRectF(at(0.64, 0.58), at(0.76, 0.7)));
}

// The first animation a thread runs makes the thread's animation timers:
// thread-local objects, and the registration of such an object waits for
// the dynamic loader's lock, which the GLX driver's load holds for its whole
// length. The splash's progress bar animates (the style's progress
// animation) while the driver loads: the timers are made before.
void MakeAnimationTimers() {
    QVariantAnimation animation;
    animation.setDuration(1000);
    animation.start();
    animation.stop();
}

// The first pattern match a thread runs makes the thread's matching stack,
// a thread-local object that waits for the loader's lock as the animation
// timers do. The parts palette lists its folder by name patterns while the
// main window shows: the stack is made before.
void MakeMatcherStack() { (void)QRegularExpression::fromWildcard(u"*.txt").match(u"a.txt").hasMatch(); }

// The image format plugins, which the main window's first pictures load
// (a picture read by its contents asks every plugin), loaded while no other
// library loads.
void LoadImagePlugins() {
    QBuffer none;
    QImageReader(&none).canRead();
}

// Joined at the latest when the program ends (a second start ends before
// its splash).
struct SessionBusThread {
    std::thread thread;
    ~SessionBusThread() { join(); }
    void join() {
        if (thread.joinable()) thread.join();
    }
} g_sessionBus;

// The first shown window asks whether assistive technology listens, which
// starts the accessibility bridge with its session bus connection (made on
// its own thread since the start: Opn_ConnectSessionBus) and its thread (a
// new thread waits for the loader's lock, for its thread-local storage).
void StartAccessibility() {
    g_sessionBus.join();
    QAccessible::isActive();
}

// The painter spreads large fills over the threads of the global pool,
// which it starts at its first such fill; a new thread waits for the same
// lock (for its thread-local storage). The pool's threads are started
// before the driver's load: each runs one empty task, held until all have
// started so that none takes two, and then idles in the pool.
void StartPaintThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = pool->maxThreadCount() - pool->activeThreadCount();
    if (count <= 0) return;
    auto started = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    started->tryAcquire(count, 500);
    go->release(count);
}

}  // namespace

void Opn_ConnectSessionBus() {
    if (!g_sessionBus.thread.joinable()) g_sessionBus.thread = std::thread([] { QDBusConnection::sessionBus(); });
}

QPixmap Opn_DrawSplashPicture(const QSize& size) {
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x50, 0x90, 0xD8));
    sky.setColorAt(0.7, QColor(0xD8, 0xEC, 0xFF));
    sky.setColorAt(0.71, QColor(0x70, 0xA8, 0x50));
    sky.setColorAt(1, QColor(0x48, 0x80, 0x38));
    p.fillRect(picture.rect(), sky);
    const qreal side = size.height() * 0.62;
    DrawHouse(p, QRectF(size.width() * 0.06, size.height() * 0.1, side, side));
    QFont font = p.font();
    font.setPixelSize(qMax(12, size.height() / 6));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(size.width() * 0.45, 0, size.width() * 0.5, size.height() * 0.6), Qt::AlignCenter,
               U(kProductName));
    return picture;
}

namespace {

QIcon MakeProgramIcon() {
    const QString file = g_installInfo.ProgramDir() + QStringLiteral("bitmap/domora2.ico");
    if (QFileInfo::exists(file)) {
        QIcon icon(file);
        if (!icon.isNull()) return icon;
    }
    QIcon icon;
    for (int side : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(Opn_ProgramPicture(side)));
    return icon;
}

}  // namespace

QIcon Opn_ProgramIcon() {
    // Made once for the application: a window's icon is handed to the
    // window manager through the pixmap cache, keyed by the icon's
    // pictures, so an icon made anew for each window (the wait box of
    // every open) would leave its pictures in the cache each time.
    static constexpr char kKept[] = "vxProgramIcon";
    if (qApp) {
        const QVariant kept = qApp->property(kKept);
        if (kept.metaType() == QMetaType::fromType<QIcon>()) return kept.value<QIcon>();
    }
    const QIcon icon = MakeProgramIcon();
    if (qApp) qApp->setProperty(kKept, QVariant::fromValue(icon));
    return icon;
}

QImage Opn_ProgramPicture(int side) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    DrawHouse(p, QRectF(0, 0, side, side));
    p.end();
    return picture;
}

OpenningForm::OpenningForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("OpenningForm"));
    setFixedSize(kSplashWidth, kSplashHeight);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    image_->setScaledContents(true);
    image_->setGeometry(rect());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 10);
    layout->addStretch(1);
    loadingInfo_ = new QLabel(U("ただいまロード中です．．．"), this);
    loadingInfo_->setObjectName(QStringLiteral("LoadingInfo"));
    loadingInfo_->setAlignment(Qt::AlignCenter);
    layout->addWidget(loadingInfo_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    layout->addWidget(progress_);
    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->hide();
    // Holds the file name a later start hands over; never shown.
    auto* handOver = new QLabel(this);
    handOver->setObjectName(QStringLiteral("DDELabel"));
    handOver->hide();
    g_splash = this;
}

OpenningForm::~OpenningForm() {
    if (g_splash == this) g_splash = nullptr;
}

OpenningForm* OpenningForm::current() { return g_splash && g_splash->isVisible() ? g_splash : nullptr; }

void OpenningForm::Opn_LoadStatus(int value, const QString& text) {
    if (progress_->value() == value && loadingInfo_->text() == text) return;
    progress_->setValue(value);
    loadingInfo_->setText(text);
    // Every paint of the form waits for the display to take the last one.
    // The last step (100) is always painted.
    constexpr qint64 kFrameMs = 16;
    if (value < 100 && painted_.isValid() && !painted_.hasExpired(kFrameMs)) return;
    repaint(loadingInfo_->geometry().united(progress_->geometry()));
    painted_.start();
}

OpnStart::OpnStart() = default;
OpnStart::OpnStart(OpnStart&&) noexcept = default;
OpnStart::~OpnStart() = default;

bool Opn_ColorDepthDialogue() {
    using Plt::MsgAnswer;
    const QString title = U(kProductName);
    const MsgAnswer first = Plt::ShowMessage(
        nullptr, title,
        U("２５６色モードになっています。32000色以上に設定し直して下さい。\n"
          "２５６色モードでは、ファイルの保存ができません。\n"
          "また、正常に動作しない場合があります｡ （［いいえ］で強行します）"),
        Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, MsgAnswer::Yes);
    if (first == MsgAnswer::No) {
        const MsgAnswer second = Plt::ShowMessage(nullptr, title,
                                                  U("２５６色モードでは、保存ができません。\n"
                                                    "また、操作中に異常終了する可能性があります。\n"
                                                    "よろしいですか？"),
                                                  Plt::MsgIcon::Warning, Plt::MsgButtons::YesNo, MsgAnswer::Yes);
        if (second == MsgAnswer::Yes) return true;
    }
    Plt::ShowMessage(nullptr, title,
                     U("「コントロールパネル」の「画面」－「ディスプレイの詳細」で\n"
                       "カラーパッレットを32000色以上に設定して下さい。"),
                     Plt::MsgIcon::Information);
    return false;
}

OpnStart Opn_Start(const QStringList& arguments) {
    OpnStart start;
    g_installInfo.setProductCode(kProductCode);
    Vxi_RegSetDefaultRoot(1);

    QString switchText, fileName;
    Utl_ParseArguments(arguments, switchText, fileName);

    // The GLX driver loads in the background while the instance link is
    // claimed and the splash and the main window are built. One library
    // loads at a time, and what this thread needs of the loader meanwhile (a
    // library, a new thread, a thread-local object) waits for the whole of
    // theirs: what the splash and the main window need of it is done first,
    // the image plugins on a thread of their own meanwhile. The driver loads
    // on the toolkit's connection, which the drawing areas use: its screen is
    // set up once, and the first area bound meanwhile gets its context from
    // the loading thread without waiting for it.
    std::thread plugins(LoadImagePlugins);
    MakeAnimationTimers();
    MakeMatcherStack();
    StartPaintThreads();
    StartAccessibility();
    plugins.join();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        vxb::HandQtDisplayToEngine();
        Vxi_PrepareWindowDraw();
    }

    start.link = std::make_unique<Plt::InstanceLink>();
    if (start.link->claim() == Plt::InstanceLink::Role::Second) {
        // The running instance gets the full path: its working folder is
        // not ours. A file that is not there goes over all the same, so
        // that the running window says so.
        const QString handed = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
        start.exitCode = start.link->handOver(handed) ? 0 : 1;
        start.link.reset();
        // The running program went away before the name reached it (a busy
        // one takes it later and is no failure): say so rather than end
        // without a word.
        if (start.exitCode != 0)
            Plt::ShowMessage(nullptr, U(kProductName),
                             U("実行中の") + U(kProductName) + U("にファイルを渡せませんでした。") +
                                 (handed.isEmpty() ? QString() : u'\n' + handed),
                             Plt::MsgIcon::Warning);
        return start;
    }


    start.splash = std::make_unique<OpenningForm>();
    OpenningForm& splash = *start.splash;
    splash.setWindowIcon(Opn_ProgramIcon());
    const QString picture = g_installInfo.ProgramDir() + QStringLiteral("bitmap/domora2.bmp");
    QPixmap image(picture);
    splash.findChild<QLabel*>(QStringLiteral("Image1"))
        ->setPixmap(image.isNull() ? Opn_DrawSplashPicture(splash.size()) : image);
    QPalette blue = splash.findChild<QLabel*>(QStringLiteral("LoadingInfo"))->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    splash.findChild<QLabel*>(QStringLiteral("LoadingInfo"))->setPalette(blue);

    QScreen* screen = QGuiApplication::primaryScreen();
    g_mai.g_colorDepth = static_cast<int16_t>(screen ? screen->depth() : 32);
    if (g_mai.g_colorDepth < 16 && !Opn_ColorDepthDialogue()) {
        start.exitCode = 0;
        start.splash.reset();
        start.link.reset();
        return start;
    }
    splash.findChild<QLabel*>(QStringLiteral("VersionLabel"))->setText(QStringLiteral("Ver") + QLatin1String(kProductVersion));
    if (screen) {
        const QRect s = screen->geometry();
        splash.move(s.x() + (s.width() - splash.width()) / 2, s.y() + (s.height() - splash.height()) / 2);
    }
    splash.show();
    splash.Opn_LoadStatus(0, U("ロードしています．．．"));
    Plt::Sounds().play(g_installInfo.ProgramDir() + QStringLiteral("open1.wav"), false);

    start.window = std::make_unique<MainWindow>();
    MainWindow* window = start.window.get();
    QObject::connect(start.link.get(), &Plt::InstanceLink::fileHandedOver, window,
                     [window](const QString& file) { window->receiveHandOver(file); });
    // A program on its way out opens nothing more: a later start opens its
    // own window.
    QObject::connect(window, &MainWindow::endBegins, start.link.get(), &Plt::InstanceLink::stopTakingHandOvers,
                     Qt::DirectConnection);
    window->load(arguments, &splash);
    // The printer list, which only the print settings ask for, is queried
    // once the window is loaded: its library and the thirty it brings would
    // load beside the GLX driver, and one library loads at a time.
    Prn::StartPrinterQuery();
    start.splash.reset();
    return start;
}

// The palette in the main window: its dock, the walk panel in its place,
// the drawing areas as drop targets, the comment pop-up and the slots of
// the main window that the palette fills.
#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/cmd_status.h"
#include "core/control_set.h"
#include "platform/vx_binding.h"
#include "core/mai_shell.h"
#include "core/mai_input_hooks.h"
#include "core/mai_menus.h"
#include "core/mai_shared.h"
#include "materials/pal_palette.h"
#include "materials/pal_panel.h"
#include "core/form_hooks.h"
#include "dialogs/env_main_form.h"
#include "dialogs/fdl_common.h"
#include "platform/message_box.h"
#include "vxeng_api.h"
#include "walk/walk_palette_panel.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QPointer<PalettePanel> g_panel;
QPointer<QDockWidget> g_dock;
bool g_started = false;
bool g_startCommandSeen = false;

// The drawing areas take drags from the palette and the file browser.
class AreaDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        MaiShell* shell = Mai_Shell();
        const int index = shell ? shell->areaIndexOf(watched) : -1;
        if (index < 0) return false;
        auto* area = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            const bool browser = e->mimeData()->hasFormat(QString::fromLatin1(kBrowserDragMime));
            if ((!browser && !e->mimeData()->hasFormat(QString::fromLatin1(kPalDragMime))) || (g_treHooks.dragging && g_treHooks.dragging()))
                return false;
            Mai_DragEnterArea(browser);
            e->acceptProposedAction();
            return true;
        }
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(kBrowserDragMime)) &&
                !e->mimeData()->hasFormat(QString::fromLatin1(kPalDragMime)))
                return false;
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const bool browser = e->mimeData()->hasFormat(QString::fromLatin1(kBrowserDragMime));
            if (!browser && !e->mimeData()->hasFormat(QString::fromLatin1(kPalDragMime))) return false;
            e->acceptProposedAction();
            const QPointF at = e->position() * area->devicePixelRatioF();
            Mai_DropOnArea(int16_t(index), float(at.x()), float(at.y()), browser);
            return true;
        }
        default:
            return false;
        }
    }
};

// The palette starts with the first showing of the main window, after the
// start-up has read the palette's settings.
class StartFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !g_started) Pal_Start();
        return false;
    }
};

// The walk panel hidden by the end of walk-through from elsewhere (menu,
// keys): the palette goes back to the parts kind.
class WalkHideFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, [] {
                if (g_started && g_pal.kind == 4 && g_cmd.g_editState != 15 && g_walk.g_walkRecording == 0)
                    Pal_TabStrip1Click(1);
            });
        return false;
    }
};

// The comment pop-up: a read-only text that closes as soon as it loses
// the focus. The hierarchy window steps back while it shows.
class Pal_ComViewForm : public QWidget {
public:
    explicit Pal_ComViewForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
        Fdl_LevWindowStacking(true);
        setObjectName(QStringLiteral("Pal_ComViewForm"));
        setWindowTitle(U("コメント"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        text_ = new QPlainTextEdit(this);
        text_->setObjectName(QStringLiteral("Text1"));
        text_->setReadOnly(true);
        l->addWidget(text_);
        setFixedSize(320, 160);  // a fixed window: its text scrolls
    }
    ~Pal_ComViewForm() override { Fdl_LevWindowStacking(false); }
    void ShowText(const QString& text) {
        text_->setPlainText(text);
        show();
        activateWindow();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate) close();
        return QWidget::event(event);
    }

private:
    QPlainTextEdit* text_;
};

// The comment of a parts file (empty text when it cannot be read: no box
// either) and its version code.
int32_t FileComment(const QString& path, int32_t offset, QString& comment) {
    return vxb::ShownFileComment(path, offset, &comment);
}

}  // namespace

PalettePanel* Pal_Panel() { return g_panel; }

void Pal_Install(QMainWindow* window) {
    g_pal = PalState{};
    g_palTex = PalTexSettings{};
    g_started = false;
    auto* dock = new QDockWidget(window);
    dock->setObjectName(QStringLiteral("PaletteDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock));
    g_panel = new PalettePanel(dock);
    dock->setWidget(g_panel);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    g_dock = dock;
    // The walk panel takes the place of the library while the fourth kind
    // is chosen.
    if (WalkPalettePanel* walk = WalkPalettePanel::instance()) {
        QWidget* oldDock = walk->parentWidget();
        g_panel->walkHost()->layout()->addWidget(walk);
        if (auto* d = qobject_cast<QDockWidget*>(oldDock)) d->hide();
        walk->hide();
        walk->installEventFilter(new WalkHideFilter(g_panel));
    }
    auto* drops = new AreaDropFilter(window);
    for (int i = 0; i < 4; ++i) {
        if (QWidget* a = Mai_AreaWidget(i)) {
            a->setAcceptDrops(true);
            a->installEventFilter(drops);
        }
    }
    window->installEventFilter(new StartFilter(window));
    g_maiClickHooks.paletteTab = [](int16_t tab) { Pal_TabStrip1Click(tab); };
    // The kind tabs are controls of the main window: the edit state
    // enables them; the start-up chooses the first.
    g_startCommandSeen = false;
    for (int i = 1; i <= 4; ++i) {
        if (auto* b = g_panel->findChild<QWidget*>(Ctl("TabStrip1", i)))
            Ui().bindWidget(Ctl("TabStrip1", i), b).setCommand(QStringLiteral("TabStrip1"), i);
    }
    Ui().commands().setHandler(QStringLiteral("TabStrip1"), [](int index) {
        const bool first = !g_startCommandSeen;
        g_startCommandSeen = true;
        if (!g_started) return Pal_Start();
        // A start in walk-through keeps the walk panel.
        if (first && g_pal.kind == 4) return;
        Pal_TabStrip1Click(int16_t(index));
    });
    // Walk-through started from the menu shows the walk panel in the palette.
    g_maiHooks.startWalkThrough = [] { Pal_TabStrip1Click(4); };
    // The library folders stored by the settings dialog show at once.
    g_envHooks.updatePaletteTab = [] {
        if (g_started) Mai_UpdateTab();
    };
}

void Pal_Uninstall() {
    Ui().commands().setHandler(QStringLiteral("TabStrip1"), nullptr);
    g_maiClickHooks.paletteTab = nullptr;
    g_envHooks.updatePaletteTab = nullptr;
    g_started = false;
    g_panel = nullptr;
    g_dock = nullptr;
}

void Pal_Start() {
    g_started = true;
    Pal_FollowInstallationFolders();
    g_pal.cellSize = 64;
    if (g_panel) g_panel->loadOptions();
    PaletteRegGet();
    if (g_dock) g_dock->setVisible(true);
    if (g_pal.kind == 4) return;  // walk-through began before the first showing
    Pal_TabStrip1Click(1);
}

void Mai_UpdatePalette() {
    if (!g_started || g_pal.kind == 4 || g_pal.chosenTab <= 0) return;
    Pal_TabStrip2Click(g_pal.chosenTab);
}

void Pal_ShowItemStatus() {
    if (g_pal.selected < 0 || g_pal.selected >= int32_t(g_pal.items.size())) return;
    const PalItem& item = g_pal.items[g_pal.selected];
    const QString tail = QStringLiteral(" [") + item.name + u']';
    if (g_pal.filetype != 1 || item.format == -1) return Cmd_ShowMessage(tail);
    QString comment;
    const int32_t version = FileComment(g_pal.currentFolder + item.name, item.length, comment);
    Cmd_ShowMessage(comment + tail);
    if (version == -2300)
        Plt::ShowMessage(Mai_Window(), U("ドモラ２"),
                         U("このファイルは、より新しいバージョンで作成されています。") + u'\n' +
                             U("読み込んだ場合、読み込めないか異常終了する可能性があります。") + u'\n' +
                             U("新しいバージョンのシステムを入手して下さい。"),
                         Plt::MsgIcon::Warning);
}

void Pal_ShowComment() {
    if (g_pal.filetype != 1 || g_pal.selected < 0 || g_pal.selected >= int32_t(g_pal.items.size())) return;
    const PalItem& item = g_pal.items[g_pal.selected];
    if (item.format == -1) return;
    QString comment;
    FileComment(g_pal.currentFolder + item.name, item.length, comment);
    auto* form = new Pal_ComViewForm(Mai_Window());
    form->ShowText(comment);
}

/*
 * Builds and runs the timeline editor window for walk paths (page 0) and for the action of one
 * part (page 1). Sch_Install registers the commands and hooks that open it, and one form exists at
 * a time. Time runs in cells, cw_ pixels wide and 1/fps_ second long, and cursors are kept as
 * pixel positions of cells. Walk path edits go straight to the engine, while action keys are
 * edited in keys_ and written by storeAction. Copies taken on loading let cancel() put things back
 * and let ok() decide whether the document changed. guard_ mutes the control handlers while the
 * code itself changes the controls.
 */
#include "walk/schedule_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/command_help.h"
#include "core/control_set.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/sel_selection.h"
#include "core/utl_input.h"
#include "platform/vx_binding.h"
#include "dialogs/fdl_common.h"
#include "core/form_hooks.h"
#include "dialogs/parts_list_form.h"
#include "core/mai_input_hooks.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/overlay_painter.h"
#include "platform/window_stacking.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "walk/schedule_internal.h"
#include "walk/sound_form.h"
#include "walk/viw_easy_form.h"
#include "walk/viw_views.h"

namespace {

using sch::Ask;
using sch::kCurrentView;
using sch::ReadKey;
using sch::U;
using sch::ViewRecord;
using sch::WriteKey;

// A QPointer, so it turns null when the window is destroyed. closeEvent also clears it by hand,
// because the form deletes itself some time after it has closed.
QPointer<ScheduleForm> g_form;
QWidget* g_owner = nullptr;

constexpr QRgb kCyan = qRgb(0, 255, 255);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kMagenta = qRgb(255, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// The view of walk path `lead` at `t` becomes the current view.
void ShowPathViewAt(int32_t lead, double t) {
    // Row 0, key 0 of the engine's views serves as the current view here. When the path has no
    // view for this time the call returns a negative value, and the current view stays as it was.
    ViewRecord v;
    if (Vxi_GetViewByTime(lead, t, v.eye, v.dir, &v.fov, &v.roll, &v.distance) < 0) return;
    const vxb::EngineText name(U(kCurrentView));
    Vxi_SetView(0, 0, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
    Drw_RefreshViews(3);
    Drw_DrawOrthoGuides();
}

// Decides in ActionSet whether the part gets its handles, and in closeEvent whether the part stays
// selected after the editor is gone.
bool IsDirectChildOfLevel(int32_t parts) { return Vxi_GetParentPartsIndex(parts) == g_sel.g_levelParts; }

}  // namespace

QWidget* sch::Owner() { return g_owner; }

// The name field of the walk path list. Leaving it, or Enter in it, ends
// the naming of the path being edited.
class SchNameEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool finishing() const { return finishing_; }
    const QString& named() const { return named_; }

protected:
    void focusOutEvent(QFocusEvent* event) override {
        // The scope has to open before the base handler runs, because the base class emits its
        // signals from inside that call. The combo box reacts there, and its slot asks naming()
        // whether the field is just being finished.
        const FinishScope scope(*this);
        QLineEdit::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const FinishScope scope(*this);
        QLineEdit::keyPressEvent(event);
    }

private:
    // Marks the time during which the field is handling the event and keeps the text as it stood
    // before it. The combo box may replace the text with that of a list entry while it reacts, so
    // reading it afterwards could give another path's name.
    struct FinishScope {
        explicit FinishScope(SchNameEdit& e) : edit(e) {
            edit.finishing_ = true;
            edit.named_ = edit.text();
        }
        ~FinishScope() { edit.finishing_ = false; }
        SchNameEdit& edit;
    };
    bool finishing_ = false;
    QString named_;
};

// The walk path list: its text names the path being edited. The list's
// toolkit takes the path whose name is typed into the field as chosen when
// the naming ends (the field left, as when the list opens, or Enter):
// naming() tells such an activation from a choice made in the list, with
// the arrow keys or with the wheel, before which shownBefore() keeps the
// name the field showed.
class SchPathCombo : public QComboBox {
public:
    // The typed field is a SchNameEdit instead of the combo box's default one, so that its
    // finishing state can be asked for. setLineEdit hands the field over to the combo box, which
    // then owns it.
    explicit SchPathCombo(QWidget* parent) : QComboBox(parent), edit_(new SchNameEdit(this)) {
        setEditable(true);
        setLineEdit(edit_);
        // Enter names the path; it adds no entry to the list.
        setInsertPolicy(QComboBox::NoInsert);
    }
    bool naming() const { return edit_->finishing(); }
    // The name typed, as the naming ended.
    const QString& named() const { return edit_->named(); }
    const QString& shownBefore() const { return before_; }

protected:
    void showPopup() override {
        // Kept before the base class acts, since a choice in the list overwrites the field.
        // switchPath needs the old text to save the path under it, or to show it again when the
        // user backs out.
        before_ = currentText();
        QComboBox::showPopup();
    }
    void keyPressEvent(QKeyEvent* event) override {
        before_ = currentText();
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        before_ = currentText();
        QComboBox::wheelEvent(event);
    }

private:
    SchNameEdit* edit_;
    QString before_;
};

// A row of cells (the key track, the path-action grid or the action track)
// painted by the form and passing its mouse and keys to the form.
class SchTrack : public QWidget {
public:
    // Click focus is what brings the arrow and Delete keys to the track. The minimum heights are a
    // start: load() later fixes the two single-row tracks to exactly one cell, and the grid keeps
    // its 80 pixels as a lower limit.
    SchTrack(ScheduleForm* form, int track, QWidget* parent) : QWidget(parent), form_(form), track_(track) {
        setFocusPolicy(Qt::ClickFocus);
        setMinimumHeight(track == ScheduleForm::Grid ? 80 : 20);
    }
    // Counted in cells, not pixels. The key track and the grid share the walk page's horizontal
    // bar, so they move together. A bar that is not there yet counts as not scrolled.
    int scroll() const {
        const QScrollBar* bar = track_ == ScheduleForm::ActionTrack ? form_->actionHScroll_ : form_->routeHScroll_;
        return bar ? bar->value() : 0;
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override {
        // The cell is counted from the start of the timeline, the row from the top of the visible
        // part. With cells 8 pixels wide and the bar at 5, a press at x = 50 gives 50 / 8 + 5 =
        // cell 11.
        const int cell = int(e->position().x()) / form_->cw_ + scroll();
        const int row = int(e->position().y()) / form_->ch_;
        form_->trackPress(track_, cell, row, e->modifiers() & Qt::ShiftModifier);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        // While the button is held the widget goes on getting moves from outside itself, with
        // negative positions left of it. The lower limit keeps the cell from lying before time
        // zero.
        const int cell = std::max(0, int(e->position().x()) / form_->cw_ + scroll());
        form_->trackDrag(cell, e->modifiers() & Qt::ShiftModifier);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { form_->trackRelease(e->modifiers() & Qt::ShiftModifier); }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // The menus already tell what lies under the cursor: AddMenu is enabled over an empty
        // cell, ViewEditMenu over something that can be edited. Delete in keyPressEvent relies on
        // its menu in the same way.
        if (form_->menuAction(QStringLiteral("AddMenu"))->isEnabled())
            form_->addCommand();
        else if (form_->menuAction(QStringLiteral("ViewEditMenu"))->isEnabled())
            form_->viewEditCommand();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The horizontal cursor is a position on the whole timeline, so the right limit takes off
        // the scroll; cursorRowY_ is relative to the visible rows and is compared with the height
        // directly. With 8 pixel cells, no scroll and a width of 80, x = 64 may still move to 72,
        // but 72 stays, as 72 + 16 exceeds 80.
        int& x = track_ == ScheduleForm::ActionTrack ? form_->actionCursorX_ : form_->walkCursorX_;
        if (e->key() == Qt::Key_Delete) {
            if (form_->menuAction(QStringLiteral("DeleteMenu"))->isEnabled()) form_->deleteCommand();
        } else if (e->key() == Qt::Key_Left && x >= form_->cw_) {
            x -= form_->cw_;
        } else if (e->key() == Qt::Key_Right && x >= 0 && x - scroll() * form_->cw_ + 2 * form_->cw_ <= width()) {
            x += form_->cw_;
        } else if (track_ == ScheduleForm::Grid && e->key() == Qt::Key_Up && form_->cursorRowY_ >= form_->ch_) {
            form_->cursorRowY_ -= form_->ch_;
        } else if (track_ == ScheduleForm::Grid && e->key() == Qt::Key_Down &&
                   form_->cursorRowY_ + 2 * form_->ch_ <= height()) {
            form_->cursorRowY_ += form_->ch_;
        }
        update();
    }

private:
    ScheduleForm* form_;
    int track_;
};

// A page of the editor: its controls, and the time ruler over its track.
class SchPage : public QWidget {
public:
    SchPage(ScheduleForm* form, int page, QWidget* parent) : QWidget(parent), form_(form), page_(page) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // The ruler lies on the page outside the track, so the page has to paint it. Whoever
        // scrolls or rescales a track must therefore update the page too, as repaintTracks and
        // setActionScroll do.
        QPainter p(this);
        form_->drawRuler(p, page_);
    }

private:
    ScheduleForm* form_;
    int page_;
};

// ---- painting --------------------------------------------------------------------------

void SchTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int cw = form_->cw_, ch = form_->ch_;
    const int s = scroll() * cw;
    // Takes a timeline position and subtracts the scroll itself. XOR with the inverted colour
    // gives the colour itself on white, and a mixture where marks meet: cyan over the blue cursor
    // comes out as magenta. Painting the same mark twice would bring back white.
    auto mark = [&](int cellX, int y, QRgb colour) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(cellX - s, y, cw - 2, ch - 2, QColor(colour ^ 0xFFFFFF));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    // Cursor, or the cells of the selected range.
    const auto cursor = [&](int x, const int* range, int y) {
        // A range takes the place of the single cursor. Both of its ends are pixel positions of
        // cells and both are included; a negative first value means that no range is set.
        if (range[0] >= 0) {
            for (int c = range[0]; c <= range[1]; c += cw) mark(c, y, kBlue);
        } else if (x >= 0) {
            mark(x, y, kBlue);
        }
    };
    // The key track and the grid share walkCursorX_ and walkRange_, so cursorPicture_ tells which
    // of them shows the cursor. The action track has a cursor and a range of its own.
    if (track_ == ScheduleForm::ActionTrack)
        cursor(form_->actionCursorX_, form_->actionRange_, 0);
    else if (form_->cursorPicture_ == track_)
        cursor(form_->walkCursorX_, form_->walkRange_, track_ == ScheduleForm::Grid ? form_->cursorRowY_ : 0);
    // Grid lines.
    p.setPen(Qt::black);
    // Lines take the last pixel of a cell. Marks are two pixels smaller than the cell, so they
    // leave the line and one pixel beside it free.
    for (int x = cw - 1; x < width(); x += cw) p.drawLine(x, 0, x, height());
    if (track_ == ScheduleForm::Grid)
        for (int y = ch - 1; y < height(); y += ch) p.drawLine(0, y, width(), y);
    // Marks.
    if (track_ == ScheduleForm::KeyTrack && form_->lead_ >= 0) {
        for (double start : form_->keyStarts()) mark(form_->cellOf(start) * cw, 0, kCyan);
    } else if (track_ == ScheduleForm::Grid && form_->lead_ >= 0) {
        // rowY counts from the first part row, whether or not it is scrolled out of sight, so the
        // pixels above the visible part are taken off.
        const int first = form_->routeVScroll_->value() * ch;
        for (const SchPathAction& a : form_->pathActions_) {
            // An entry with a negative start is not on the timeline. The run loop below and
            // walkHit pass over such entries as well.
            if (a.start < 0) continue;
            mark(form_->cellOf(a.start) * cw, a.rowY - first, kCyan);
        }
        // The runs of each part's action, up to the next start of the part.
        for (const int32_t parts : form_->partRows_) {
            const int32_t model = Vxi_GetPartsModelIndex(parts);
            if (model < 0 || Vxi_CheckAction(model) == 1) continue;
            float t = 0, pos[3], rot[3], size[3];
            // The time of the last key is the length of the action.
            Vxi_GetActionOffset(model, Vxi_GetActionNum(model) - 1, &t, pos, rot, size);
            int32_t type = 3;
            int16_t loop = 1;
            Vxi_GetActionType(model, &type, &loop);
            // The pixel length of the whole run: twice the time for type 2, which goes there and
            // back, times the loop count. An action of 1.5 s at 4 cells a second and 8 pixels a
            // cell is 48 pixels; with type 2 and 3 loops it is 288.
            double run = double(t) * form_->fps_ * cw * (type == 2 ? 2 : 1) * (loop > 0 ? loop : 1);
            std::vector<const SchPathAction*> own;
            for (const SchPathAction& a : form_->pathActions_)
                if (a.parts == parts && a.start >= 0) own.push_back(&a);
            for (std::size_t i = 0; i < own.size(); ++i) {
                const double from = own[i]->start * form_->fps_ * cw;
                // A loop count of 0 runs on until the next start, so without one the run reaches
                // the right edge of what is visible.
                double end = loop == 0 ? (scroll() * cw + width()) : from + run;
                bool cut = false;
                // The next start within the run cuts it one cell short of that start's own mark.
                // This works on neighbours and so needs the starts of a part in ascending order,
                // which sortPartPathActions gives.
                if (i + 1 < own.size() && own[i + 1]->start * form_->fps_ * cw <= end) {
                    end = form_->cellOf(own[i + 1]->start) * cw - cw;
                    cut = true;
                }
                for (int x = (form_->cellOf(own[i]->start) + 1) * cw; x <= end; x += cw)
                    mark(x, own[i]->rowY - first, kMagenta);
                // A start that cuts a run ends it and opens none of its own. With starts at 0, 1
                // and 2 s and a run of 5 s, the start at 1 s stops the first run and the one at 2
                // s begins another.
                if (cut) ++i;
            }
        }
    } else if (track_ == ScheduleForm::ActionTrack && form_->part_ >= 0) {
        int previous = -1;
        for (const SchActionKey& k : form_->keys_) {
            const int cell = form_->cellOf(k.time);
            // Neighbouring keys can share a cell at a coarse frame rate. The cell is marked once,
            // because a second XOR mark would wipe out the first.
            if (cell != previous) mark(cell * cw, 0, kCyan);
            previous = cell;
        }
    }
    // previewX_ is already relative to the visible track, so no scroll is taken off, and a
    // negative value means there is no preview cursor. It shows on the track of the previewed page
    // and leaves the grid out.
    if (form_->playing_ && form_->previewX_ >= 0 &&
        (track_ == ScheduleForm::ActionTrack) == (form_->previewPage_ == 1) && track_ != ScheduleForm::Grid) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(form_->previewX_, 0, cw - 2, height(), QColor(kWhite));
    }
}

// ---- the window --------------------------------------------------------------------------

ScheduleForm* ScheduleForm::instance() { return g_form; }

QWidget* ScheduleForm::actionTrack() const { return actionTrack_; }

// Hands back the open form if there is one, in which case the owner passed in is ignored. A new
// form is built and loaded but not yet shown: ActionSet, createNewPath, editPath or editPathBy
// gives it its content.
ScheduleForm* ScheduleForm::Open(QWidget* owner) {
    if (!g_form) g_form = new ScheduleForm(owner);
    return g_form;
}

// WA_DeleteOnClose makes the form go away after closing, so callers should ask instance() again
// instead of keeping the pointer. load() needs the controls and therefore comes last.
ScheduleForm::ScheduleForm(QWidget* owner)
    : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("ScheduleForm"));
    Plt::KeepInFront(this, true);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(U("導線・動作設定"));
    buildControls();
    load();
}

// Finds an action by the object name buildControls gave it; with an index of 0 or more the name is
// first combined with the index by Ctl. An unknown name gives null, and the callers here use the
// result unchecked, so names have to match exactly.
QAction* ScheduleForm::menuAction(const QString& name, int index) const {
    const QString key = index < 0 ? name : Ctl(name.toLatin1().constData(), index);
    return menuBar_->findChild<QAction*>(key);
}

void ScheduleForm::buildControls() {
    // Object names set in this method are working keys, not decoration: menuAction looks up the
    // menus by them, and the keyEditClosed hook finds the OK and Cancel buttons the same way.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    menuBar_ = new QMenuBar(this);
    top->setMenuBar(menuBar_);
    auto action = [this](QMenu* menu, const QString& name, const char* caption, auto slot) {
        QAction* a = menu->addAction(U(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* edit = menuBar_->addMenu(U("編集(&E)"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    action(edit, QStringLiteral("ViewEditMenu"), "編集", [this] { viewEditCommand(); });
    action(edit, QStringLiteral("AddMenu"), "追加", [this] { addCommand(); });
    action(edit, QStringLiteral("CutMenu"), "切り取り", [this] { cutCommand(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    action(edit, QStringLiteral("CopyMenu"), "ｺﾋﾟｰ", [this] { copyCommand(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    action(edit, QStringLiteral("PasteMenu"), "貼り付け", [this] { pasteCommand(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    action(edit, QStringLiteral("DeleteMenu"), "削除", [this] { deleteCommand(); });
    action(edit, QStringLiteral("ShiftMenu"), "ｼﾌﾄ", [this] { shiftCommand(); });
    edit->addSeparator();
    action(edit, QStringLiteral("DeleteAll"), "導線削除", [this] { deleteAllCommand(); });
    edit->addSeparator();
    action(edit, QStringLiteral("ClosePanel"), "設定終了", [this] {
        // Without changes the panel closes through cancel(), so there is nothing to ask. Otherwise
        // Yes takes the path of the OK button and No that of the Cancel button.
        if (!changed_) {
            cancel();
            return;
        }
        const auto answer = Ask(this, U("設定は変更されています。設定を保存しますか？"), U("設定保存確認"), Plt::MsgButtons::YesNo);
        if (answer == Plt::MsgAnswer::Yes)
            ok();
        else
            cancel();
    });
    QMenu* option = menuBar_->addMenu(U("設定(&S)"));
    option->setObjectName(QStringLiteral("OptionMenu"));
    QMenu* frame = option->addMenu(U("ﾌﾚｰﾑ"));
    frame->setObjectName(QStringLiteral("FrameMenu"));
    const char* const rates[3] = {"4ﾌﾚｰﾑ/秒", "10ﾌﾚｰﾑ/秒", "20ﾌﾚｰﾑ/秒"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = action(frame, Ctl("FPSMenu", i), rates[i], [this, i] { setFrameRate(i); });
        // The first rate is checked to match the fps_ of 4 that load() sets. From then on
        // setFrameRate keeps one of the three checked.
        a->setCheckable(true);
        a->setChecked(i == 0);
    }
    option->addSeparator();
    QAction* route = action(option, QStringLiteral("RouteDisplayMenu"), "導線表示", [this] {
        if (lead_ < 0) return;
        // drawPath returns at once while routeDisplay_ is off, and the same drawing takes the
        // lines away that put them up. So the flag is cleared after the last call when hiding, and
        // set before the first one when showing.
        if (routeDisplay_) {
            for (int area = 2; area >= 0; --area) drawPath(area);
            routeDisplay_ = false;
        } else {
            routeDisplay_ = true;
            for (int area = 2; area >= 0; --area) drawPath(area);
        }
        menuAction(QStringLiteral("RouteDisplayMenu"))->setChecked(routeDisplay_);
    });
    route->setCheckable(true);
    // While the views follow the editing there is no need for the manual update, so UpdatePers is
    // enabled just when SyncMenu is off.
    QAction* sync = action(option, QStringLiteral("SyncMenu"), "編集中に画面を更新", [this] {
        menuAction(QStringLiteral("UpdatePers"))->setEnabled(!menuAction(QStringLiteral("SyncMenu"))->isChecked());
    });
    sync->setCheckable(true);
    // Turns the cursor position back into seconds: pixel 80 with 8 pixel cells at 4 cells a second
    // is 80 / 8 / 4 = 2.5 s. An action needs two keys to have any motion to show.
    action(option, QStringLiteral("UpdatePers"), "画面を更新", [this] {
        if (page_ == 0 && lead_ >= 0 && walkCursorX_ >= 0)
            ShowPathViewAt(lead_, double(walkCursorX_) / cw_ / fps_);
        else if (page_ == 1 && actionCursorX_ >= 0 && keys_.size() >= 2)
            showPartAt(double(actionCursorX_) / cw_ / fps_);
    });
    // The switch is kept in sound_ and reaches the engine with the next storeAction, together with
    // the keys.
    QAction* sound = action(option, QStringLiteral("SoundMenu"), "効果音あり", [this] {
        stopPreview();
        QAction* a = menuAction(QStringLiteral("SoundMenu"));
        menuAction(QStringLiteral("SoundSetMenu"))->setEnabled(a->isChecked());
        sound_ = a->isChecked() ? 1 : 0;
    });
    sound->setCheckable(true);
    action(option, QStringLiteral("SoundSetMenu"), "効果音設定...", [this] { soundSetCommand(); });

    auto* body = new QHBoxLayout;
    top->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    tab_ = new QTabBar(this);
    tab_->setObjectName(QStringLiteral("ScheduleTab"));
    tab_->addTab(U("導線設定"));
    tab_->addTab(U("動作設定"));
    // The page is told by the tab's text and not by its index, because singleTab may have removed
    // one tab and the remaining one then has index 0 for either page.
    connect(tab_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (guard_ || index < 0) return;
        switchPage(tab_->tabText(index) == U("導線設定") ? 0 : 1);
    });
    left->addWidget(tab_);
    pages_ = new QStackedWidget(this);
    left->addWidget(pages_, 1);

    // Walk-path page. The ruler stands in the top strip beside the path's
    // name, over the key track.
    auto* walkPage = new SchPage(this, 0, pages_);
    pagePictures_[0] = walkPage;
    walkPage->setObjectName(Ctl("PagePicture", 0));
    auto* wl = new QGridLayout(walkPage);
    pathCombo_ = new SchPathCombo(walkPage);
    walkNameCombo_ = pathCombo_;
    walkNameCombo_->setObjectName(QStringLiteral("WalkNameCombo"));
    connect(walkNameCombo_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!guard_) walkPathClicked(index);
    });
    wl->addWidget(walkNameCombo_, 0, 0);
    auto* caption = new QLabel(U("導線"), walkPage);
    caption->setObjectName(Ctl("CaptionLabel", 9));
    wl->addWidget(caption, 1, 0);
    routeTrack_ = new SchTrack(this, KeyTrack, walkPage);
    routeTrack_->setObjectName(Ctl("RoutePicture", 0));
    wl->addWidget(routeTrack_, 1, 1);
    labelPicture_ = new QLabel(walkPage);
    labelPicture_->setObjectName(QStringLiteral("LabelPicture"));
    labelPicture_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    labelPicture_->setMinimumWidth(120);
    labelPicture_->installEventFilter(this);
    wl->addWidget(labelPicture_, 2, 0);
    gridTrack_ = new SchTrack(this, Grid, walkPage);
    gridTrack_->setObjectName(Ctl("RoutePicture", 1));
    wl->addWidget(gridTrack_, 2, 1);
    routeVScroll_ = new QScrollBar(Qt::Vertical, walkPage);
    routeVScroll_->setObjectName(QStringLiteral("RouteVScroll"));
    routeVScroll_->setRange(0, 20);
    routeVScroll_->setPageStep(10);
    wl->addWidget(routeVScroll_, 2, 2);
    routeHScroll_ = new QScrollBar(Qt::Horizontal, walkPage);
    routeHScroll_->setObjectName(QStringLiteral("RouteHScroll"));
    routeHScroll_->setRange(0, 20);
    routeHScroll_->setPageStep(10);
    wl->addWidget(routeHScroll_, 3, 1);
    wl->setRowStretch(2, 1);
    wl->setColumnStretch(1, 1);
    // Touching the end of a bar adds 10 cells, so the timeline and the part rows can be scrolled
    // on without a fixed limit. When the code moves a bar under guard_, it has to raise the
    // maximum and repaint by itself.
    for (QScrollBar* bar : {routeHScroll_, routeVScroll_})
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (guard_) return;
            if (value >= bar->maximum()) bar->setMaximum(bar->maximum() + 10);
            repaintTracks();
        });
    pages_->addWidget(walkPage);

    // Action page: the part's name, the ruler's strip, the track.
    auto* actionPage = new SchPage(this, 1, pages_);
    pagePictures_[1] = actionPage;
    actionPage->setObjectName(Ctl("PagePicture", 1));
    auto* al = new QGridLayout(actionPage);
    partsNameText_ = new QLabel(actionPage);
    partsNameText_->setObjectName(QStringLiteral("PartsNameText"));
    al->addWidget(partsNameText_, 0, 0, 1, 6);
    // Keeps a strip free above the action track, one text line high and 4 pixels more, for the
    // ruler that the page paints there.
    al->addItem(new QSpacerItem(0, QFontMetrics(font()).height() + 4, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
    actionTrack_ = new SchTrack(this, ActionTrack, actionPage);
    actionTrack_->setObjectName(QStringLiteral("ActionPicture"));
    al->addWidget(actionTrack_, 2, 0, 1, 6);
    // Room for the ruler's unit right of the track.
    al->addItem(new QSpacerItem(QFontMetrics(font()).horizontalAdvance(U("秒")) + 8, 0, QSizePolicy::Fixed,
                                QSizePolicy::Minimum),
                2, 6);
    actionHScroll_ = new QScrollBar(Qt::Horizontal, actionPage);
    actionHScroll_->setObjectName(QStringLiteral("ActionHScroll"));
    actionHScroll_->setRange(0, 30);
    actionHScroll_->setPageStep(10);
    connect(actionHScroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (guard_) return;
        if (value >= actionHScroll_->maximum()) actionHScroll_->setMaximum(actionHScroll_->maximum() + 10);
        actionTrack_->update();
        pagePictures_[1]->update();
    });
    al->addWidget(actionHScroll_, 3, 0, 1, 6);
    const char* const labels[3][3] = {{"Ｘ", "Ｙ", "Ｚ"}, {"ＲＸ", "ＲＹ", "ＲＺ"}, {"幅", "奥行", "高さ"}};
    const char* const names[3] = {"LocateText", "RotateText", "SizeText"};
    // Lets one loop create the nine fields and store each pointer in the member array of its row.
    QLineEdit** rows[3] = {locate_, rotate_, size_};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) {
            al->addWidget(new QLabel(U(labels[r][i]), actionPage), 4 + r, 2 * i);
            auto* edit = new QLineEdit(actionPage);
            edit->setObjectName(Ctl(names[r], i));
            connect(edit, &QLineEdit::editingFinished, this, [this] {
                // A closed editor leaves its fields as they are: the focus
                // leaving a field of it (the window hidden, the scene
                // replaced) stores nothing.
                if (guard_ || closing_ || part_ < 0) return;
                // The keys are stored first, because showPartAt reads the pose from the engine's
                // action and not from the fields or keys_. In the other order the views would show
                // the values from before the edit.
                commitKeyFields();
                if (menuAction(QStringLiteral("SyncMenu"))->isChecked() && actionCursorX_ >= 0)
                    showPartAt(double(actionCursorX_) / cw_ / fps_);
            });
            al->addWidget(edit, 4 + r, 2 * i + 1);
            rows[r][i] = edit;
        }
    typeCombo_ = new QComboBox(actionPage);
    typeCombo_->setObjectName(QStringLiteral("ActionTypeCombo"));
    typeCombo_->addItems({U("動作終了後、元に戻る"), U("往復動作"), U("動作終了後、停止")});
    connect(typeCombo_, qOverload<int>(&QComboBox::activated), this, [this](int) { typeClicked(); });
    al->addWidget(typeCombo_, 7, 0, 1, 2);
    loopCombo_ = new QComboBox(actionPage);
    loopCombo_->setObjectName(QStringLiteral("LoopCombo"));
    loopCombo_->addItems({U("１回"), U("回数指定"), U("再ｸﾘｯｸまで動作続行")});
    connect(loopCombo_, qOverload<int>(&QComboBox::activated), this, [this](int) { loopClicked(); });
    al->addWidget(loopCombo_, 7, 2, 1, 2);
    loopLabel_ = new QLabel(U("繰返し回数"), actionPage);
    loopLabel_->setObjectName(QStringLiteral("LoopLabel"));
    al->addWidget(loopLabel_, 7, 4);
    loopNum_ = new QLineEdit(actionPage);
    loopNum_->setObjectName(QStringLiteral("LoopNumText"));
    connect(loopNum_, &QLineEdit::editingFinished, this, [this] {
        // Unlike the nine pose fields, the loop count leaves the part's displayed pose alone, so
        // storing it is enough.
        if (!guard_ && part_ >= 0) commitKeyFields();
    });
    al->addWidget(loopNum_, 7, 5);
    al->setRowStretch(8, 1);
    pages_->addWidget(actionPage);

    auto* buttons = new QVBoxLayout;
    body->addLayout(buttons);
    okCmd_ = new QPushButton(QStringLiteral("OK"), this);
    okCmd_->setObjectName(QStringLiteral("OKCmd"));
    cancelCmd_ = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancelCmd_->setObjectName(QStringLiteral("CancelCmd"));
    previewCmd_ = new QPushButton(U("ﾌﾟﾚﾋﾞｭｰ"), this);
    previewCmd_->setObjectName(QStringLiteral("PreviewCmd"));
    connect(okCmd_, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancelCmd_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(previewCmd_, &QPushButton::clicked, this, [this] { previewClicked(); });
    for (QPushButton* b : {okCmd_, cancelCmd_, previewCmd_}) buttons->addWidget(b);
    buttons->addStretch(1);
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("ScheduleStatus"));
    top->addWidget(status_);
    playTimer_ = new QTimer(this);
    playTimer_->setObjectName(QStringLiteral("PlayTimer"));
    // Ticks come as often as the event loop allows. previewStep reads the clock each time instead
    // of counting ticks, so a slow redraw makes the motion coarser but does not slow it down.
    playTimer_->setInterval(1);
    connect(playTimer_, &QTimer::timeout, this, [this] { previewStep(); });
    resize(640, 360);
}

void ScheduleForm::load() {
    // Kept so that savedMeanwhile() can tell whether the document was saved while the editor was
    // open. A saved document holds the edited state, so undoing the edits is then a change in
    // itself.
    savesAtOpen_ = g_mai.docSaves;
    Vxi_CheckProfile(0, 1);
    g_drw.g_scheduleActive = -1;
    g_sel.g_openPartsDialog = 2;
    fillWalkNames();
    const QFontMetrics metrics(routeTrack_->font());
    // The cell is as large as a letter of the track's font. The lower limit of 4 keeps the marks,
    // which are cell size minus 2, visible and the many divisions by cw_ and ch_ away from zero.
    cw_ = std::max(4, metrics.horizontalAdvance(QLatin1Char('X')));
    ch_ = std::max(4, metrics.height());
    routeTrack_->setFixedHeight(ch_);
    actionTrack_->setFixedHeight(ch_);
    fps_ = 4;
    typeCombo_->setCurrentIndex(0);
    loopCombo_->setCurrentIndex(0);
    // Following the edits is on at first, so the manual update starts disabled, the same pairing
    // the SyncMenu handler keeps.
    menuAction(QStringLiteral("SyncMenu"))->setChecked(true);
    menuAction(QStringLiteral("UpdatePers"))->setEnabled(false);
    for (const char* name : {"AddMenu", "CopyMenu", "CutMenu", "DeleteMenu", "PasteMenu", "ShiftMenu"})
        menuAction(QString::fromLatin1(name))->setEnabled(false);
    // The counterpart with false is in closeEvent; the two calls belong together.
    Fdl_LevWindowStacking(true);
}

void ScheduleForm::fillWalkNames() {
    guard_ = true;
    walkNameCombo_->clear();
    // The engine row goes into the item's data and is what the rest of the form uses as lead_. The
    // position in the list is not the row, so look paths up with findData. A row of -1 ends the
    // listing.
    vxb::EngineString name;
    for (int32_t row = Vxi_GetViewNameTop(2, name.out()); row != -1; row = Vxi_GetViewNameNext(2, name.out()))
        walkNameCombo_->addItem(name.text(), row);
    guard_ = false;
}

// The small addition catches times that fall just below a cell border. A key at 0.7 s in single
// precision times 10 is about 6.9999999, which would land in cell 6 without it and lands in cell 7
// with it.
int ScheduleForm::cellOf(double seconds) const { return int(std::floor(seconds * fps_ + 0.001)); }

// Cutting, deleting and shifting share one switch, because each of them takes an entry from its
// place. Pasting depends on more than the cursor and is left to updatePasteMenu.
void ScheduleForm::setMenus(bool add, bool edit, bool copy, bool cut) {
    menuAction(QStringLiteral("AddMenu"))->setEnabled(add);
    menuAction(QStringLiteral("ViewEditMenu"))->setEnabled(edit);
    menuAction(QStringLiteral("CopyMenu"))->setEnabled(copy);
    for (const char* name : {"CutMenu", "DeleteMenu", "ShiftMenu"}) menuAction(QString::fromLatin1(name))->setEnabled(cut);
}

void ScheduleForm::repaintTracks() {
    routeTrack_->update();
    gridTrack_->update();
    actionTrack_->update();
    for (SchPage* page : pagePictures_) page->update();
    // The label column: one line per listed part, the selected row (also
    // an empty one below the parts) as a blue bar.
    const int selected = labelRow_ >= 0 ? labelRow_ / ch_ : -1;
    // labelRow_ is a pixel position like the cursors. The selection may lie below the last part,
    // and then the lines are extended up to it so that the bar can be drawn on an empty row.
    const int rows = std::max(int(partRows_.size()), selected + 1);
    // Starts at the scrolled row, so the column lines up with the grid beside it. The label shows
    // rich text, hence the escaping of part names, which might otherwise be taken for tags.
    QStringList lines;
    for (int i = routeVScroll_->value(); i < rows; ++i) {
        QString line;
        if (i < int(partRows_.size())) {
            QString name;
            vxb::GetPartsName(partRows_[std::size_t(i)], &name);
            line = (name + QLatin1Char('(') + QString::number(partRows_[std::size_t(i)]) + QLatin1Char(')'))
                       .toHtmlEscaped();
        }
        if (i == selected)
            line = QStringLiteral("<span style=\"background-color:#0000ff;color:#ffffff\">") + line +
                   QStringLiteral("&nbsp;</span>");
        lines << line;
    }
    labelPicture_->setTextFormat(Qt::RichText);
    labelPicture_->setText(QStringLiteral("<div style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>")) +
                           QStringLiteral("</div>"));
}

void ScheduleForm::singleTab(bool walkPage) {
    // Leaves the tab of the page in use and locks the tab bar. It is used when there is nothing to
    // switch to: a part's action opened by itself, a new path, or a path that starts no part.
    // guard_ covers the index changes that come with removing tabs.
    guard_ = true;
    while (tab_->count() > 1) tab_->removeTab(walkPage ? 1 : 0);
    tab_->setCurrentIndex(0);
    tab_->setEnabled(false);
    guard_ = false;
}

// ---- opening --------------------------------------------------------------------------------

void ScheduleForm::ActionSet() {
    // A lead_ of -1 together with a part marks the form as opened for an action alone. cancel and
    // deleteAllCommand branch on that, and openKind_ 2 chooses how closeEvent leaves the editor
    // state.
    openKind_ = 2;
    lead_ = -1;
    part_ = g_sel.g_currentParts;
    // Handles are given to direct children of the current level and withheld from deeper parts.
    // closeEvent turns them on again in either case.
    Vxi_SetHandleSW(IsDirectChildOfLevel(part_) ? 1 : 0);
    page_ = 1;
    pages_->setCurrentIndex(1);
    loadAction();
    show();
    singleTab(false);
    // Takes the pose of the part before the editor moves it. The keys are relative to this pose,
    // and closing puts the part back to it.
    readBaseOffset();
    menuAction(QStringLiteral("DeleteAll"))->setText(U("動作削除"));
    menuAction(QStringLiteral("ViewEditMenu"))->setEnabled(false);
    menuAction(QStringLiteral("ViewEditMenu"))->setVisible(false);
    menuAction(QStringLiteral("RouteDisplayMenu"))->setVisible(false);
    menuAction(QStringLiteral("SoundMenu"))->setEnabled(true);
    Edt_Open(EdtEditor::Timeline, 3);
    checkOverlappedKeys();
}

void ScheduleForm::checkOverlappedKeys() {
    bool found = false;
    // Action keys carry their own times, so two neighbours overlap when they fall into the same
    // cell. For a path the length of the segment counts: at 4 frames a second anything under 0.25
    // s is too short to be told apart.
    if (page_ == 1) {
        for (std::size_t i = 1; i < keys_.size() && !found; ++i)
            found = cellOf(keys_[i].time) == cellOf(keys_[i - 1].time);
    } else if (lead_ >= 0) {
        // A key's time is the segment after it: the last key has none (its
        // time is not part of the path), so it overlaps nothing.
        ViewRecord v, next;
        for (int32_t key = 0; !found && ReadKey(lead_, key, v) && ReadKey(lead_, key + 1, next); ++key)
            found = v.time < 1.0 / fps_;
    }
    if (!found || Ask(this, U("キーが重なって表示されています。重なったキーを削除しますか？"), U("削除確認"),
                      Plt::MsgButtons::YesNo) != Plt::MsgAnswer::Yes)
        return;
    if (page_ == 1) {
        // The first key of every run that shares one cell stays.
        std::vector<SchActionKey> kept;
        // At 4 frames a second keys at 0, 0.1 and 0.5 s lie in cells 0, 0 and 2, so those at 0 and
        // 0.5 s stay. The first key of the list stays in every case.
        for (const SchActionKey& k : keys_)
            if (kept.empty() || cellOf(k.time) != cellOf(kept.back().time)) kept.push_back(k);
        keys_ = kept;
        // The list may have become shorter than the current index, so the index is brought back
        // into range.
        selectKey(currentKey_);
    } else {
        ViewRecord v, next;
        for (int32_t key = 0; ReadKey(lead_, key, v); ++key)
            while (v.time < 1.0 / fps_ && ReadKey(lead_, key + 1, next)) {
                // The removed key hands its time to the one before it, so later keys keep their
                // place on the timeline. Segments of 0.1 and 0.3 s become one of 0.4 s, and the
                // key after them still starts at 0.4 s.
                Vxi_DeleteView(lead_, key + 1);
                v.time += next.time;
                WriteKey(lead_, key, v, v.time);
            }
        // The path lost keys: OK keeps that, Cancel puts them back.
        changed_ = true;
    }
    repaintTracks();
}

void ScheduleForm::openOnWalkPaths() {
    openKind_ = 0;
    // Tells closeEvent to take back the 3 that the opening command added to g_overlayKind.
    // createNewPath, editPath and editPathBy all pass through here, so the count stays balanced.
    openedOnPath_ = true;
    part_ = -1;
    page_ = 0;
    pages_->setCurrentIndex(0);
    menuAction(QStringLiteral("SoundMenu"))->setEnabled(false);
    menuAction(QStringLiteral("SoundSetMenu"))->setEnabled(false);
}

void ScheduleForm::createNewPath() {
    openOnWalkPaths();
    guard_ = true;
    walkNameCombo_->setCurrentIndex(-1);
    walkNameCombo_->setEditText(U("新規導線"));
    guard_ = false;
    // The path exists in the engine from here on, before the user has confirmed anything. That is
    // why cancel has to delete it, and why createdLead_ remembers it even after a switch to
    // another path.
    lead_ = Vxi_CreateLead();
    ViewRecord v;
    vxb::EngineString name;
    Vxi_GetView(0, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, name.out());
    // Both keys start with the current view, so the new path stands still until one is changed.
    // The time of a key is that of the segment after it: the path lasts 2.1 s, and the 1.0 of the
    // last key adds nothing.
    for (const double time : {2.1, 1.0}) {
        const int32_t key = Vxi_CreateView(lead_);
        WriteKey(lead_, key, v, time);
    }
    Vxi_SavePath(lead_);
    pathAtLoad_ = readPathState(lead_);
    pathActions_.clear();
    pathSnapshot_.clear();
    partRows_.clear();
    show();
    singleTab(true);
    newPath_ = true;
    changed_ = true;
    createdLead_ = lead_;
    repaintTracks();
}

void ScheduleForm::editPath() {
    openOnWalkPaths();
    newPath_ = false;
    show();
    guard_ = true;
    tab_->setCurrentIndex(0);
    walkNameCombo_->setCurrentIndex(walkNameCombo_->count() > 0 ? 0 : -1);
    guard_ = false;
    walkPathChosen();
    // Taking the first part the path starts gives the action tab something to open. If the path
    // starts no part there is no action to edit, and the tab is removed.
    if (!partRows_.empty())
        part_ = partRows_.front();
    else
        singleTab(true);
}

void ScheduleForm::editPathBy(int32_t n) {
    openOnWalkPaths();
    newPath_ = false;
    show();
    guard_ = true;
    tab_->setCurrentIndex(0);
    // Looks for the engine row n + 2 in the item data. If that row is not in the list, the first
    // path is taken, or none when the list is empty.
    const int at = walkNameCombo_->findData(n + 2);
    walkNameCombo_->setCurrentIndex(at < 0 ? (walkNameCombo_->count() > 0 ? 0 : -1) : at);
    guard_ = false;
    walkPathChosen();
    if (!partRows_.empty())
        part_ = partRows_.front();
    else
        singleTab(true);
}

void ScheduleForm::showEditedPath(const QString& name) {
    guard_ = true;
    // The index is set before the text, because choosing an entry fills the field with that
    // entry's name. A new path is not in the list and gets no index, just its text.
    walkNameCombo_->setCurrentIndex(newPath_ || lead_ < 0 ? -1 : walkNameCombo_->findData(lead_));
    walkNameCombo_->setEditText(name);
    guard_ = false;
}

void ScheduleForm::walkPathClicked(int index) {
    // The name typed is another path's: the path is named so, not switched.
    if (pathCombo_->naming()) {
        showEditedPath(pathCombo_->named());
        return;
    }
    // The path being edited chosen again: nothing to switch.
    if (!newPath_ && lead_ >= 0 && walkNameCombo_->itemData(index).toInt() == lead_) {
        showEditedPath(pathCombo_->shownBefore());
        return;
    }
    switchPath(pathCombo_->shownBefore());
}

void ScheduleForm::walkPathChosen() { switchPath(walkNameCombo_->currentText()); }

void ScheduleForm::switchPath(const QString& shownName) {
    // Playback, the selected range and a pending shift belong to the path being left, so they end
    // before anything else is decided.
    stopPreview();
    clearRange();
    shiftPending_ = false;
    // The path chosen, by its row (the list is filled anew below when a
    // new path stays).
    const int chosenAt = walkNameCombo_->currentIndex();
    const QVariant chosen = chosenAt < 0 ? QVariant() : walkNameCombo_->itemData(chosenAt);
    if (changed_ && lead_ >= 0) {
        const auto answer = Ask(this, U("導線は変更されています。変更を保存しますか？"), U("保存確認"), Plt::MsgButtons::YesNoCancel);
        if (answer == Plt::MsgAnswer::Cancel) {
            // The path being edited stays, under the name it had.
            showEditedPath(shownName);
            return;
        }
        // The edits are already in the engine, so saving means no more than writing the name onto
        // key 0, where a path's name is kept.
        if (answer == Plt::MsgAnswer::Yes) {
            ViewRecord v;
            vxb::EngineString old;
            Vxi_GetView(lead_, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, old.out());
            const vxb::EngineText name(shownName);
            Vxi_SetView(lead_, 0, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
            // A new path kept so is marked by OK or the close box, and taken
            // back by Cancel.
            if (!newPath_) Cmd_MarkDocModified();
        } else {
            // The path goes back to its load; a file written meanwhile
            // holds it as it was edited.
            if (savedMeanwhile() && pathEdited()) Cmd_MarkDocModified();
            // A new path has no earlier state to go back to and is removed. For another one the
            // engine returns to the copy made by Vxi_SavePath when it was loaded.
            if (newPath_) {
                Vxi_DeleteLead(lead_);
                createdLead_ = -1;
            } else {
                Vxi_RestorePath(lead_);
            }
        }
        changed_ = false;
        // The list was filled before the new path existed. It is filled anew and the choice found
        // again by its engine row, since positions in the list may have moved.
        if (newPath_) {
            fillWalkNames();
            guard_ = true;
            walkNameCombo_->setCurrentIndex(chosen.isValid() ? walkNameCombo_->findData(chosen) : -1);
            guard_ = false;
        }
    }
    if (walkNameCombo_->currentIndex() < 0 && walkNameCombo_->count() > 0) {
        guard_ = true;
        walkNameCombo_->setCurrentIndex(0);
        guard_ = false;
    }
    const int at = walkNameCombo_->currentIndex();
    lead_ = at < 0 ? -1 : walkNameCombo_->itemData(at).toInt();
    if (lead_ >= 0) {
        // Both copies are taken before the path can be edited: the engine's for Vxi_RestorePath,
        // and pathAtLoad_ for telling later whether anything differs.
        Vxi_SavePath(lead_);
        pathAtLoad_ = readPathState(lead_);
        loadPathActions();
        double total = 0;
        Vxi_GetPathTime(lead_, &total);
        guard_ = true;
        routeHScroll_->setMaximum(int(std::floor(total * fps_)) + 10);
        guard_ = false;
    }
    changed_ = newPath_ = false;
    repaintTracks();
}

// ---- walk path ---------------------------------------------------------------------------------

const std::vector<double>& ScheduleForm::keyStarts() {
    // Adds up the segments: keys with times 2.1 and 1.0 start at 0 and 2.1 s. The result stays in
    // keyStarts_, which walkHit reads without refreshing it, so call this first whenever the path
    // may have changed.
    keyStarts_.clear();
    if (lead_ < 0) return keyStarts_;
    double start = 0;
    ViewRecord v;
    for (int32_t key = 0; ReadKey(lead_, key, v); ++key) {
        keyStarts_.push_back(start);
        start += v.time;
    }
    return keyStarts_;
}

int ScheduleForm::rowOfPart(int32_t parts) const {
    const auto it = std::find(partRows_.begin(), partRows_.end(), parts);
    return it == partRows_.end() ? -1 : int(it - partRows_.begin());
}

void ScheduleForm::loadPathActions() {
    pathActions_.clear();
    partRows_.clear();
    const int32_t n = Vxi_GetPathActionNum(lead_);
    for (int32_t i = 0; i < n; ++i) {
        double time = 0;
        int32_t parts = -1;
        // Entries the engine cannot deliver, or that name no part, are left out. Rows are given to
        // parts in the order they first appear, so several starts of one part share a row.
        if (Vxi_GetPathAction(lead_, i, &time, &parts) != 0 || parts == -1) continue;
        int row = rowOfPart(parts);
        if (row < 0) {
            partRows_.push_back(parts);
            row = int(partRows_.size()) - 1;
        }
        // The engine's entry number goes along, so that a later change or removal reaches the same
        // entry.
        pathActions_.push_back({float(time), row * ch_, parts, i});
        sortPartPathActions(parts);
    }
    guard_ = true;
    routeVScroll_->setMaximum(int(partRows_.size()) + 10);
    guard_ = false;
    // The state cancel puts back. It is copied after sorting and is not touched by later edits.
    pathSnapshot_ = pathActions_;
}

void ScheduleForm::sortPartPathActions(int32_t parts) {
    // Sorts the entries of one part by start and puts them back into the places that part held, so
    // entries of other parts do not move. If a part holds places 0 and 2 with starts 3 and 1, they
    // become 1 and 3 while place 1 stays. Equal starts keep their order.
    std::vector<std::size_t> at;
    std::vector<SchPathAction> own;
    for (std::size_t i = 0; i < pathActions_.size(); ++i)
        if (pathActions_[i].parts == parts) {
            at.push_back(i);
            own.push_back(pathActions_[i]);
        }
    std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    for (std::size_t k = 0; k < at.size(); ++k) pathActions_[at[k]] = own[k];
}

void ScheduleForm::storePathAction(SchPathAction& entry) {
    // A negative entry number means that the engine does not know this start yet. The new number
    // is written into the caller's entry, hence the reference, and the next call then updates
    // instead of creating a second one.
    if (entry.entry < 0) entry.entry = Vxi_CreatePathAction(lead_);
    Vxi_SetPathAction(lead_, entry.entry, entry.start, entry.parts);
}

// Key track: the key whose cell starts at x (key 0 in the first cell);
// grid: the entry at x on the cursor row. -1 when none.
int ScheduleForm::walkHit(int track, int x, int rowY) const {
    if (track == KeyTrack) {
        if (x >= 0 && x <= cw_ - 2) return 0;
        // Reads the starts collected by the last keyStarts() call. A key answers for its cell
        // without the last pixel, which is the grid line.
        for (std::size_t i = 1; i < keyStarts_.size(); ++i) {
            const int c = cellOf(keyStarts_[i]) * cw_;
            if (x >= c && x <= c + cw_ - 2) return int(i);
        }
        return -1;
    }
    // rowY counts from the visible top and the stored rows from the first part, so the scrolled
    // rows are added before comparing. In the grid x has to be exactly the left edge of a cell, as
    // the cursor positions are.
    const int absY = routeVScroll_->value() * ch_ + rowY;
    for (std::size_t i = 0; i < pathActions_.size(); ++i)
        if (pathActions_[i].start >= 0 && cellOf(pathActions_[i].start) * cw_ == x && pathActions_[i].rowY == absY)
            return int(i);
    return -1;
}

void ScheduleForm::writeKeyTime(int32_t key, double time) {
    ViewRecord v;
    // Reads the whole key first, so that the view is written back unchanged along with the new
    // time. A key that cannot be read is left alone.
    if (ReadKey(lead_, key, v)) WriteKey(lead_, key, v, time);
}

void ScheduleForm::SetViewParamater() {
    // Puts the current view into the key under the key track's cursor. Over an empty cell
    // addCommand runs first, so that there is a key to receive it. When neither gives a key under
    // the cursor, no view is stored.
    if (cursorPicture_ != KeyTrack) return;
    // The displayed lines are drawn once with the old eye points and again at the end with the new
    // ones. Since the same drawing also removes them, leaving out the first pass would leave the
    // old lines behind.
    if (routeDisplay_)
        for (int area = 2; area >= 0; --area) drawPath(area);
    if (menuAction(QStringLiteral("AddMenu"))->isEnabled()) addCommand();
    if (lead_ >= 0) {
        keyStarts();
        const int key = walkHit(KeyTrack, walkCursorX_, 0);
        if (key >= 0) {
            ViewRecord v;
            vxb::EngineString current;
            Vxi_GetView(0, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, current.out());
            const vxb::EngineText name(walkNameCombo_->currentText());
            Vxi_SetView(lead_, key, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
        }
    }
    if (routeDisplay_)
        for (int area = 2; area >= 0; --area) drawPath(area);
}

void ScheduleForm::drawPath(int area) {
    if (!routeDisplay_ || lead_ < 0 || area < 0 || area > 2) return;
    // Gathers the eye points as x, y, z triples, because the drawing call wants the whole array
    // and the number of the segment. n points give n - 1 segments, so a path with one key draws
    // none.
    std::vector<float> eyes;
    ViewRecord v;
    for (int32_t key = 0; ReadKey(lead_, key, v); ++key) eyes.insert(eyes.end(), v.eye, v.eye + 3);
    const auto n = int32_t(eyes.size() / 3);
    for (int32_t i = 0; i + 1 < n; ++i) Drw_SegmentRubber(int16_t(area), 5, eyes.data(), n, i);
    if (Plt::OverlayPainter* p = Drw_AreaPainter(area)) p->flush();
}

void ScheduleForm::viewEditCommand() {
    stopPreview();
    if (page_ != 0 || lead_ < 0) return;
    if (cursorPicture_ == KeyTrack) {
        // Mode 2 holds the window open while the viewpoint editor is at work: ok, cancel and
        // closeEvent all give way to it. The buttons and the delete command disabled here are
        // enabled again by the keyEditClosed hook.
        g_viewModes.g_viewDialogMode = 2;
        Vxi_SetCameraMode(1);
        for (QWidget* w : {static_cast<QWidget*>(okCmd_), static_cast<QWidget*>(cancelCmd_)}) w->setEnabled(false);
        menuAction(QStringLiteral("DeleteAll"))->setEnabled(false);
        keyStarts();
        const int key = walkHit(KeyTrack, walkCursorX_, 0);
        if (Viw_EasyForm* form = Viw_EasyForm::Open()) form->ShowForm(lead_, key);
        Drw_DrawMarks();
        Edt_Open(EdtEditor::Viewpoint, 7);
        Drw_RedrawAll();
        return;
    }
    // In the grid the part of the entry under the cursor is taken, or the currently selected part
    // when the cell is empty. With the cursor in neither track, the row selected in the label
    // column decides.
    int32_t chosen = -1;
    if (cursorPicture_ == Grid)
        chosen = currentIndex_ >= 0 ? pathActions_[std::size_t(currentIndex_)].parts
                                    : std::max(0, g_sel.g_currentParts);
    else if (labelRow_ >= 0 && labelRow_ / ch_ < int(partRows_.size()))
        chosen = partRows_[std::size_t(labelRow_ / ch_)];
    if (chosen < 0) return;
    // part_ has to be set before the switch, because switchPage loads the action of whatever part_
    // names.
    part_ = chosen;
    switchPage(1);
}

// ---- action ---------------------------------------------------------------------------------------

void ScheduleForm::readBaseOffset() {
    if (part_ >= 0) Vxi_GetPartsOffset(part_, baseP_, baseR_, baseS_);
}

void ScheduleForm::loadAction() {
    QString name;
    vxb::GetPartsName(part_, &name);
    partsNameText_->setText(name + QLatin1Char('(') + QString::number(part_) + QLatin1Char(')'));
    // Has to come before a model or an action is created below, so that the remembered state says
    // whether the part had them.
    rememberAction(part_);
    model_ = Vxi_GetPartsModelIndex(part_);
    // Records what loading had to create: 0 nothing, 1 an action, 2 a model with its action.
    // cancel and deleteAllCommand use it to remove the model just when it was made here.
    created_ = 0;
    if (model_ == -1) {
        model_ = Vxi_CreateModel();
        Vxi_AddModel(part_, model_);
        created_ = 2;
    }
    if (Vxi_CheckAction(model_) == 1) {
        Vxi_CreateNewAction(model_);
        if (created_ == 0) created_ = 1;
    }
    const int32_t n = Vxi_GetActionNum(model_);
    // engineKeys_ keeps the keys as loaded, and keys_ becomes the working copy in resetActionKeys.
    // ok() compares the two, and cancel copies the first back over the second.
    engineKeys_.assign(std::size_t(std::max(0, n)), SchActionKey{});
    for (int32_t i = 0; i < n; ++i) {
        SchActionKey& k = engineKeys_[std::size_t(i)];
        Vxi_GetActionOffset(model_, i, &k.time, k.position, k.rotation, k.size);
    }
    int32_t type = 3;
    int16_t loop = 1;
    Vxi_GetActionType(model_, &type, &loop);
    engineType_ = type;
    engineLoop_ = loop;
    engineSound_ = Vxi_GetSoundSwitch(model_);
    resetActionKeys();
}

void ScheduleForm::resetActionKeys() {
    keys_ = engineKeys_;
    type_ = engineType_;
    loop_ = engineLoop_;
    sound_ = engineSound_;
    // A negative position means no cursor. The first key is shown, but its fields are disabled,
    // because nothing has been chosen yet.
    actionCursorX_ = -10;
    selectKey(0);
    showKey(false);
}

void ScheduleForm::storeAction() {
    // An empty list is not written, so an action that was just deleted does not come back through
    // a later store.
    if (model_ < 0 || keys_.empty()) return;
    // The number is set before the keys are written, so that the engine's action has as many keys
    // as keys_ when the loop fills them in.
    Vxi_SetActionNum(model_, int32_t(keys_.size()));
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const SchActionKey& k = keys_[i];
        Vxi_SetActionOffset(model_, int32_t(i), &k.time, k.position, k.rotation, k.size);
    }
    Vxi_SetActionType(model_, type_, loop_);
    Vxi_SetSoundSwitch(model_, sound_);
}

void ScheduleForm::selectKey(int i) {
    // Accepts positions outside the list, such as the insertion place after the last key that
    // actionHit may return. For an empty list the result is 0, which showKey treats as no key.
    currentKey_ = std::clamp(i, 0, std::max(0, int(keys_.size()) - 1));
}

void ScheduleForm::showKey(bool enabled) {
    guard_ = true;
    const SchActionKey* k = currentKey_ < int(keys_.size()) ? &keys_[std::size_t(currentKey_)] : nullptr;
    const QString& length = g_mai.g_numberFormat;
    const QString angle = QStringLiteral("####0.00");
    const bool atKey = k && currentKey_ < int(keys_.size());
    for (int i = 0; i < 3; ++i) {
        locate_[i]->setText(atKey ? Utl_FormatNumber(k->position[i], length) : QString());
        rotate_[i]->setText(atKey ? Utl_FormatNumber(k->rotation[i], angle) : QString());
        size_[i]->setText(atKey ? Utl_FormatNumber(k->size[i], length) : QString());
        for (QLineEdit* e : {locate_[i], rotate_[i], size_[i]}) e->setEnabled(enabled);
    }
    QAction* soundMenu = menuAction(QStringLiteral("SoundMenu"));
    soundMenu->setChecked(sound_ != 0);
    menuAction(QStringLiteral("SoundSetMenu"))->setEnabled(soundMenu->isChecked() && page_ == 1);
    const bool motion = keys_.size() > 1;
    typeCombo_->setEnabled(motion);
    loopCombo_->setEnabled(motion);
    // A type 3 action, which stops at its end, can run just once, so the other loop choices are
    // taken out of the list. They come back when another type is chosen.
    if (type_ == 3) {
        while (loopCombo_->count() > 1) loopCombo_->removeItem(loopCombo_->count() - 1);
    } else if (loopCombo_->count() == 1) {
        loopCombo_->addItems({U("回数指定"), U("再ｸﾘｯｸまで動作続行")});
    }
    // A loop_ of 0 means running until the next click, 1 means once, and 2 or more is a count. The
    // count of list entries is checked because the shortened list has no other position to show.
    if (loop_ == 0 && loopCombo_->count() > 1)
        loopCombo_->setCurrentIndex(2);
    else if (loop_ >= 2 && loopCombo_->count() > 1)
        loopCombo_->setCurrentIndex(1);
    else
        loopCombo_->setCurrentIndex(0);
    loopNum_->setText(loop_ >= 2 ? QString::number(loop_) : QString());
    loopNum_->setEnabled(motion && loop_ >= 2);
    loopLabel_->setEnabled(loopNum_->isEnabled());
    typeCombo_->setCurrentIndex(std::clamp(type_ - 1, 0, 2));
    guard_ = false;
}

void ScheduleForm::commitKeyFields() {
    if (part_ < 0 || keys_.empty()) return;
    // Key 0 is never written from the fields, and a key whose fields are disabled is left alone
    // too. The store at the end still runs, so changes of type, loop or sound reach the engine.
    if (currentKey_ > 0 && currentKey_ < int(keys_.size()) && locate_[0]->isEnabled()) {
        SchActionKey& k = keys_[std::size_t(currentKey_)];
        const QString& length = g_mai.g_numberFormat;
        // The check functions get the fields themselves and may rewrite their text, so the
        // handlers are kept quiet meanwhile.
        guard_ = true;
        for (int i = 0; i < 3; ++i) {
            k.position[i] = Utl_CheckRealText(locate_[i], k.position[i], -1e10f, 1e10f, length);
            k.rotation[i] = Utl_CheckRealText(rotate_[i], k.rotation[i], -1e10f, 1e10f, QStringLiteral("####0.00"));
            k.size[i] = Utl_CheckRealText(size_[i], k.size[i], g_mai.g_unitStep, 1e10f, length);
        }
        guard_ = false;
    }
    // The upper limit is the largest value of the 16-bit loop count the engine calls use. The
    // lower limit of 2 keeps a typed number from turning into the separate meanings of 0 and 1.
    if (loop_ > 1) {
        guard_ = true;
        loop_ = Utl_CheckIntText(loopNum_, loop_, 2, 32767);
        guard_ = false;
    }
    storeAction();
}

// The key at cursor x, or where a key at the cursor would go.
int ScheduleForm::actionHit(int x, bool* hit) const {
    *hit = false;
    // With 8 pixel cells and keys in cells 0, 4 and 8, x = 32 hits key 1, x = 40 misses and gives
    // 2 as the place for a new key, and x = 72 gives 3, after the last. The keys have to be in
    // time order.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const int c = cellOf(keys_[i].time) * cw_;
        if (c == x) {
            *hit = true;
            return int(i);
        }
        if (c > x) return int(i);
    }
    return int(keys_.size());
}

void ScheduleForm::toAbsolutePose(const SchActionKey& key, float* position, float* rotation, float* size) const {
    // A key is stored relative to the part's base pose. Its position is turned by the base
    // rotation and then moved by the base position, angles are added, and sizes are factors: 1.5
    // on a base size of 200 gives 300.
    float v[3] = {key.position[0], key.position[1], key.position[2]};
    Vxi_GetRotatedVector(baseR_, v);
    for (int i = 0; i < 3; ++i) {
        position[i] = v[i] + baseP_[i];
        rotation[i] = key.rotation[i] + baseR_[i];
        size[i] = key.size[i] * baseS_[i];
    }
}

void ScheduleForm::showRelativePose() {
    // Key 0 is left out, as in commitKeyFields.
    if (currentKey_ <= 0 || currentKey_ >= int(keys_.size())) return;
    SchActionKey& k = keys_[std::size_t(currentKey_)];
    float v[3], back[3];
    for (int i = 0; i < 3; ++i) {
        // Works from the selected object's absolute pose back to the key: first the base position
        // is taken off, then the rest is turned by the negated base angles. A base size of 0
        // allows no division, and the factor becomes 1.
        v[i] = g_sel.g_objLocation[i] - baseP_[i];
        back[i] = -baseR_[i];
    }
    Vxi_GetRotatedVector(back, v);
    for (int i = 0; i < 3; ++i) {
        k.position[i] = v[i];
        k.rotation[i] = g_sel.g_objRotation[i] - baseR_[i];
        k.size[i] = baseS_[i] != 0 ? g_sel.g_objSize[i] / baseS_[i] : 1.0f;
    }
    showKey(true);
}

void ScheduleForm::showPartAt(double t) {
    if (part_ < 0 || model_ < 0) return;
    // A running action would move the part again, so it is stopped before the part is placed by
    // hand. The pose comes from the engine's copy of the action, so recent edits have to be stored
    // beforehand.
    Vxi_StopAction(part_);
    SchActionKey k;
    Vxi_GetActionOffsetByTime(model_, t, k.position, k.rotation, k.size);
    float p[3], r[3], s[3];
    toAbsolutePose(k, p, r, s);
    Vxi_SetPartsOffset(part_, p, r, s);
    Drw_RefreshViews(5);
}

void ScheduleForm::setActionParameter() {
    if (actionCursorX_ < 0 || part_ < 0) return;
    bool hit = false;
    const int index = actionHit(actionCursorX_, &hit);
    // With no key under the cursor, or with key 0 there, the way leads through addCommand, and
    // just if the menu allows adding. An existing later key is overwritten directly.
    if (!hit || index <= 0) {
        if (!menuAction(QStringLiteral("AddMenu"))->isEnabled()) return;
        addCommand();
    }
    // This puts the pose into the key and into the fields. commitKeyFields then reads the fields
    // back, so in the other order it would store the old text.
    showRelativePose();
    commitKeyFields();
}

void ScheduleForm::typeClicked() {
    if (guard_) return;
    // Types count from 1 and the list from 0. Type 3 stops at its end and cannot repeat, so the
    // loop count goes back to 1.
    type_ = typeCombo_->currentIndex() + 1;
    if (type_ == 3) {
        loop_ = 1;
    }
    showKey(locate_[0]->isEnabled());
}

void ScheduleForm::loopClicked() {
    if (guard_) return;
    // Choosing a counted loop starts at 2, the smallest count, but keeps a larger one already set.
    // Coming from the endless choice, 0 becomes 2.
    switch (loopCombo_->currentIndex()) {
    case 0: loop_ = 1; break;
    case 1: loop_ = std::max(loop_, 2); break;
    default: loop_ = 0; break;
    }
    showKey(locate_[0]->isEnabled());
}

// ---- commands -------------------------------------------------------------------------------------

void ScheduleForm::deleteAllCommand() {
    stopPreview();
    const QString caption = U("削除確認");
    if (page_ == 0) {
        if (lead_ < 0) return;
        if (Ask(this, U("導線を削除してパネルを閉じます。よろしいですか？"), caption, Plt::MsgButtons::YesNo) != Plt::MsgAnswer::Yes)
            return;
        Vxi_DeleteLead(lead_);
        if (g_mai.g_levWindowOpen && g_viwHooks.removePathNode) g_viwHooks.removePathNode(lead_);
        // Both variables forget the deleted path before ok() runs. Otherwise ok() would write a
        // name into a path that is gone, and would count a new path as kept.
        if (lead_ == createdLead_) createdLead_ = -1;
        lead_ = -1;
        if (!newPath_) Cmd_MarkDocModified();
        ok();
        return;
    }
    if (part_ < 0) return;
    const bool actionOnly = lead_ < 0;
    const QString text = actionOnly ? U("動作を削除してパネルを閉じます。よろしいですか？") : U("動作を削除します。よろしいですか？");
    if (Ask(this, text, caption, Plt::MsgButtons::YesNo) != Plt::MsgAnswer::Yes) return;
    // A model that was created just to hold this action goes with it. One that the part had before
    // stays.
    Vxi_DeleteAction(model_);
    if (created_ == 0) Cmd_MarkDocModified();
    if (created_ == 2) {
        Vxi_DeleteModel(model_);
        model_ = -1;
    }
    // With no keys left, ok() skips its store and the deleted action is not written again.
    keys_.clear();
    if (actionOnly) {
        ok();
    } else {
        pages_->setCurrentIndex(0);
        page_ = 0;
        guard_ = true;
        tab_->setCurrentIndex(0);
        guard_ = false;
    }
}

void ScheduleForm::soundSetCommand() {
    stopPreview();
    if (part_ < 0 || model_ < 0) return;
    // The sound window works on the engine's model, so it has to find the keys as they now are.
    // This form is hidden for the length of the call.
    storeAction();
    hide();
    SoundForm::SoundSet(model_, int32_t(keys_.size()), g_owner);
    show();
}

void ScheduleForm::switchPage(int page) {
    stopPreview();
    clearRange();
    shiftPending_ = false;
    status_->clearMessage();
    // Leaving the action page stores its fields, while entering it loads the part's action. With
    // empty keys the action is loaded for the base pose, which is needed below to put the part
    // back.
    if (part_ >= 0) {
        if (page == 1 || keys_.empty()) {
            loadAction();
            readBaseOffset();
        } else if (page_ == 1) {
            commitKeyFields();
        }
    }
    page_ = page;
    pages_->setCurrentIndex(page);
    guard_ = true;
    for (int i = 0; i < tab_->count(); ++i)
        if ((tab_->tabText(i) == U("導線設定")) == (page == 0)) tab_->setCurrentIndex(i);
    guard_ = false;
    if (page == 0) {
        walkCursorX_ = -ch_;
        cursorPicture_ = -1;
        labelRow_ = -10;
        // Preview and editing may have left the part in the middle of its action, so it returns to
        // its base pose before the walk page shows.
        if (part_ >= 0) Vxi_SetPartsOffset(part_, baseP_, baseR_, baseS_);
        Vxi_StopAction(0);
        menuAction(QStringLiteral("ViewEditMenu"))->setEnabled(false);
        menuAction(QStringLiteral("ViewEditMenu"))->setVisible(true);
        menuAction(QStringLiteral("RouteDisplayMenu"))->setVisible(true);
        menuAction(QStringLiteral("DeleteAll"))->setText(U("導線削除"));
        menuAction(QStringLiteral("SoundMenu"))->setEnabled(false);
        menuAction(QStringLiteral("SoundSetMenu"))->setEnabled(false);
        Edt_SetState(EdtEditor::Timeline, 14);
    } else {
        actionCursorX_ = -ch_;
        setMenus(false, false, false, false);
        menuAction(QStringLiteral("PasteMenu"))->setEnabled(false);
        menuAction(QStringLiteral("ViewEditMenu"))->setVisible(false);
        menuAction(QStringLiteral("RouteDisplayMenu"))->setVisible(false);
        menuAction(QStringLiteral("DeleteAll"))->setText(U("動作削除"));
        menuAction(QStringLiteral("SoundMenu"))->setEnabled(true);
        Sel_Deselect();
        // If no part has been chosen yet, the last one the path starts is taken. With neither, the
        // page opens without any action loaded.
        if (part_ < 0 && !partRows_.empty()) part_ = partRows_.back();
        if (part_ >= 0) {
            // The part becomes the selected one, so that its handles appear and moving it can be
            // taken into the key. Editor state 3 goes with this page and 14 with the walk page.
            g_sel.g_currentParts = part_;
            Vxi_SelectParts(part_);
            Drw_ApplyPartsHandles(part_);
            Edt_SetState(EdtEditor::Timeline, 3);
            loadAction();
            readBaseOffset();
            Drw_RefreshViews(5);
        }
    }
    repaintTracks();
}

void ScheduleForm::setFrameRate(int index) {
    stopPreview();
    clearRange();
    static const int rates[3] = {4, 10, 20};
    // centreCursor needs the old rate to turn the cursor's pixels into a time before it can place
    // them at the new rate.
    const int old = fps_;
    fps_ = rates[std::clamp(index, 0, 2)];
    for (int i = 0; i < 3; ++i) menuAction(QStringLiteral("FPSMenu"), i)->setChecked(i == index);
    centreCursor(old);
    raiseScrollMaximum();
    repaintTracks();
    // Another rate puts other things under the cursor, so its menus are worked out again. The
    // overlap check comes last, because a coarser rate can bring keys into one cell that were
    // apart before.
    hitTestCursor();
    checkOverlappedKeys();
}

void ScheduleForm::centreCursor(int oldFps) {
    int& x = page_ == 1 ? actionCursorX_ : walkCursorX_;
    if (x <= 0) return;
    // Keeps the cursor's time. With 8 pixel cells, x = 80 at 4 a second is 2.5 s, which at 10 a
    // second is cell 25, x = 200. A track 20 cells wide is then scrolled to 15, which puts the
    // cursor in the middle.
    const int cell = int(std::floor(double(x) / cw_ / oldFps * fps_ + 1e-6));
    x = cell * cw_;
    const QWidget* track = page_ == 1 ? static_cast<QWidget*>(actionTrack_) : routeTrack_;
    QScrollBar* bar = page_ == 1 ? actionHScroll_ : routeHScroll_;
    const int scroll = std::max(0, cell - track->width() / cw_ / 2);
    guard_ = true;
    // A scroll bar cuts values down to its range, so the maximum has to grow before the value is
    // set.
    if (scroll >= bar->maximum()) bar->setMaximum(scroll + 10);
    bar->setValue(scroll);
    guard_ = false;
}

// The range reaches past the end of the page's data and past the scroll
// value.
void ScheduleForm::raiseScrollMaximum() {
    QScrollBar* bar = page_ == 1 ? actionHScroll_ : routeHScroll_;
    double end = 0;
    if (page_ == 1) {
        if (!keys_.empty()) end = keys_.back().time;
    } else if (lead_ >= 0) {
        Vxi_GetPathTime(lead_, &end);
    }
    guard_ = true;
    const int endCell = int(std::floor(end * fps_));
    if (endCell > bar->maximum()) bar->setMaximum(endCell + 10);
    if (bar->value() > bar->maximum()) bar->setMaximum(bar->value() + 10);
    guard_ = false;
}

// The menus of what now lies under the cursor, as after a click there.
void ScheduleForm::hitTestCursor() {
    if (page_ == 1) {
        if (actionCursorX_ < 0 || part_ < 0) return;
        bool hit = false;
        const int index = actionHit(actionCursorX_, &hit);
        // Key 0 stands for time zero, so it may be copied but not cut, moved or have its pose
        // edited.
        const bool movable = hit && index > 0;
        setMenus(!hit, false, hit, movable);
        dragArmed_ = movable;
        selectKey(index);
        showKey(movable);
    } else {
        if (walkCursorX_ < 0 || lead_ < 0 || (cursorPicture_ != KeyTrack && cursorPicture_ != Grid)) return;
        // walkHit works on the collected starts, so they are refreshed first.
        keyStarts();
        currentIndex_ = walkHit(cursorPicture_, walkCursorX_, cursorRowY_);
        const bool hit = currentIndex_ >= 0;
        const bool movable = hit && (cursorPicture_ == Grid || currentIndex_ > 0);
        setMenus(!hit, hit, hit, movable);
        dragArmed_ = movable;
        if (cursorPicture_ == Grid && !hit && rowPart(cursorRowY_) < 0)
            menuAction(QStringLiteral("ViewEditMenu"))->setEnabled(false);
    }
    updatePasteMenu();
}

// ---- time ruler -------------------------------------------------------------------------------

std::vector<ScheduleForm::RulerLabel> ScheduleForm::rulerLabels(int page) const {
    std::vector<RulerLabel> labels;
    const QWidget* track = page == 1 ? static_cast<QWidget*>(actionTrack_) : routeTrack_;
    const int s = (page == 1 ? actionHScroll_ : routeHScroll_)->value();
    // The first whole second at or after the track's left edge.
    int second = s / fps_;
    int x = 0;
    if (s % fps_ != 0) {
        ++second;
        x = (fps_ - s % fps_) * cw_;
    }
    for (; x < track->width() - 2 * cw_; x += fps_ * cw_, ++second) labels.push_back({x, second});
    return labels;
}

QWidget* ScheduleForm::pagePicture(int page) const { return pagePictures_[page == 1 ? 1 : 0]; }

void ScheduleForm::drawRuler(QPainter& p, int page) const {
    const QWidget* track = page == 1 ? static_cast<QWidget*>(actionTrack_) : routeTrack_;
    // Label positions count from the track, but the painter belongs to the page, so the track's
    // corner is translated into page coordinates.
    const QPoint origin = track->mapTo(pagePictures_[page == 1 ? 1 : 0], QPoint(0, 0));
    p.setFont(track->font());
    p.setPen(palette().color(QPalette::WindowText));
    // Labels stand on a line just above the track.
    const int baseline = origin.y() - QFontMetrics(track->font()).descent() - 2;
    for (const RulerLabel& l : rulerLabels(page))
        p.drawText(origin.x() + l.x, baseline, QString::number(l.second));
    p.drawText(origin.x() + track->width() + 5, baseline, U("秒"));
}

// ---- preview --------------------------------------------------------------------------------------

double ScheduleForm::now() const { return double(Plt::TheClock().elapsedMs()) / 1000.0; }

void ScheduleForm::previewClicked() {
    // The same button starts and stops. Stopping an action keeps the cursor at the moment reached,
    // whereas a walk path preview simply ends.
    if (playing_) {
        if (previewPage_ == 1) {
            const double length = keys_.empty() ? 0 : keys_.back().time;
            double t = now() - startClock_;
            // Brings the elapsed time back into the action. Two lengths make one round there and
            // back: with a length of 3 s, 8 s becomes 2 s. In the second half type 2 counts down,
            // so 4 s becomes 2 s, while for the other types it becomes 1 s.
            if (length > 0) {
                while (t > 2 * length) t -= 2 * length;
                if (t > length) t = type_ == 2 ? 2 * length - t : t - length;
            }
            stopActionPreview();
            finishActionPreview(t);
        } else {
            stopPreview();
        }
        return;
    }
    previewPage_ = page_;
    shiftPending_ = false;
    if (page_ == 1) {
        if (part_ < 0 || keys_.size() < 2) return;
        // Stores the fields while the current key is still selected, before the cursor and the
        // range are taken away.
        commitKeyFields();
        actionCursorX_ = -ch_;
        clearRange();
        // A stop-type action resting at its end plays back from there: the
        // track shows its end.
        int scroll = 0;
        if (type_ == 3 && Vxi_GetActionStatus(part_) == 2)
            scroll = std::max(0, cellOf(keys_.back().time) - actionTrack_->width() / cw_);
        setActionScroll(scroll);
        // The engine plays from the base pose and from its own copy of the action, so both are
        // brought up to date before the action is queued.
        Vxi_SetPartsOffset(part_, baseP_, baseR_, baseS_);
        storeAction();
        Vxi_SetCurrentTime();
        Vxi_QueAction(part_);
    } else {
        if (lead_ < 0) return;
        routeHScroll_->setValue(0);
        // Asks previewStep to set up the path's actions and sensors once at its first step.
        g_wlk.g_sensorReset = 1;
        startClock_ = now();
        // Moves the start into the past so that playback begins at the cursor. A cursor at 2.5 s
        // makes the first step see 2.5 s as already gone.
        if (walkCursorX_ >= 0) startClock_ -= double(walkCursorX_) / cw_ / fps_;
    }
    if (page_ == 1) startClock_ = now();
    playing_ = true;
    previewCmd_->setText(U("ｽﾄｯﾌﾟ"));
    playTimer_->start();
    repaintTracks();
}

// The action track's scroll set by the window itself (the scroll bar's
// handler stays out).
void ScheduleForm::setActionScroll(int scroll) {
    if (scroll == actionHScroll_->value()) return;
    guard_ = true;
    if (scroll >= actionHScroll_->maximum()) actionHScroll_->setMaximum(scroll + 10);
    actionHScroll_->setValue(scroll);
    guard_ = false;
    // The scroll bar's handler did nothing because of guard_, so the track and the page with the
    // ruler are repainted here.
    actionTrack_->update();
    pagePictures_[1]->update();
}

void ScheduleForm::stopActionPreview() {
    if (!playing_) return;
    playTimer_->stop();
    if (part_ >= 0) Vxi_StopAction(part_);
    playing_ = false;
    // A negative position hides the preview cursor in the track.
    previewX_ = -10;
    previewCmd_->setText(U("ﾌﾟﾚﾋﾞｭｰ"));
}

// The cursor at t of the stopped action; the part shows the action there.
void ScheduleForm::finishActionPreview(double t) {
    actionCursorX_ = cellOf(t) * cw_;
    bool hit = false;
    const int index = actionHit(actionCursorX_, &hit);
    // The same rule as after a click: the menus depend on whether a key is in that cell, and the
    // first key can be neither cut nor moved.
    setMenus(!hit, false, hit, hit && index > 0);
    selectKey(index);
    showKey(hit && index > 0);
    Vxi_NeglectActionOffset(part_);
    SchActionKey k;
    Vxi_GetActionOffsetByTime(model_, t, k.position, k.rotation, k.size);
    float p[3], r[3], s[3];
    toAbsolutePose(k, p, r, s);
    Vxi_SetPartsOffset(part_, p, r, s);
    Drw_RefreshViews(5);
    actionTrack_->update();
}

void ScheduleForm::stopPreview() {
    // Does nothing when no preview runs, which is why the commands can call it first without
    // asking.
    if (!playing_) return;
    if (previewPage_ == 1) {
        stopActionPreview();
        return;
    }
    playing_ = false;
    previewX_ = -10;
    previewCmd_->setText(U("ﾌﾟﾚﾋﾞｭｰ"));
    playTimer_->stop();
    repaintTracks();
}

void ScheduleForm::previewStep() {
    if (!playing_) return;
    const double t = now() - startClock_;
    if (previewPage_ == 1) {
        // The engine's time is set before drawing, so that the frame shows the action at the
        // present moment. The draw call's result tells whether anything is still moving.
        Vxi_SetCurrentTime();
        const int32_t running = vxb::Draw(3);
        const double length = keys_.empty() ? 0 : keys_.back().time;
        if (running < 1) {
            // Read before the stop, which could change it. Status 2 means that the action rests at
            // its end, and the cursor goes to the last key; otherwise it returns to the start.
            const int32_t status = Vxi_GetActionStatus(part_);
            stopActionPreview();
            finishActionPreview(status == 2 ? length : 0);
            return;
        }
        double u = t;
        if (length > 0) {
            while (u > 2 * length) u -= 2 * length;
            // A type 1 action begins again from its start, so the second half of the round counts
            // from 0 once more.
            if (type_ == 1 && u > length) u -= length;
        }
        // The cursor runs forward, or back from the end; the track scrolls
        // to keep it in sight.
        const int visible = actionTrack_->width() / cw_;
        const bool roundBack = type_ == 2 && u >= length;
        const bool forward = !roundBack && Vxi_GetActionStatus(part_) == 1;
        // Running back, the time is measured from the far end. With a length of 3 s and type 2, 4
        // s into the round the part is at 2 * 3 - 4 = 2 s of the action.
        const int cell = forward ? cellOf(u) : cellOf(roundBack ? 2 * length - u : length - u);
        int scroll = actionHScroll_->value();
        // Running forward off the right edge, the cursor's cell becomes the first visible one.
        // Running back past the left edge, the track scrolls so far that the cursor appears near
        // the right end.
        if (forward && (cell - scroll) * cw_ >= actionTrack_->width())
            scroll = cell;
        else if (!forward && cell < scroll)
            scroll = std::max(0, cell - visible);
        setActionScroll(scroll);
        previewX_ = (cell - scroll) * cw_;
        actionTrack_->update();
        return;
    }
    if (lead_ < 0) return;
    previewX_ = cellOf(t) * cw_ - routeHScroll_->value() * cw_;
    // Past the right edge the track turns a page: the present cell becomes the first one, and the
    // cursor starts again at the left.
    if (previewX_ > routeTrack_->width()) {
        guard_ = true;
        if (cellOf(t) >= routeHScroll_->maximum()) routeHScroll_->setMaximum(cellOf(t) + 10);
        routeHScroll_->setValue(cellOf(t));
        guard_ = false;
        previewX_ = 0;
    }
    double total = 0;
    Vxi_GetPathTime(lead_, &total);
    if (t < total) {
        ViewRecord v;
        Vxi_GetViewByTime(lead_, t, v.eye, v.dir, &v.fov, &v.roll, &v.distance);
        Vxi_DealWithPathAction(lead_, t);
        const vxb::EngineText name(U(kCurrentView));
        Vxi_SetView(0, 0, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
        Vxi_SetCurrentTime();
        Drw_RefreshViews(3);
        Vxi_CheckSensor(g_sel.g_levelParts, v.eye, g_wlk.g_sensorReset);
        // The flag is set when the preview starts and cleared here, so the path's actions are set
        // up once for each start and not at every step.
        if (g_wlk.g_sensorReset == 1) {
            Vxi_SetupPathAction(lead_);
            Vxi_CheckSensor(g_sel.g_levelParts, v.eye, 1);
            g_wlk.g_sensorReset = 0;
        }
    } else {
        // The end of the path also stops the actions that the path started on the way.
        Vxi_StopAction(0);
        stopPreview();
    }
    Drw_DrawOrthoGuides();
    repaintTracks();
}

// ---- closing ----------------------------------------------------------------------------------------

ScheduleForm::PathState ScheduleForm::readPathState(int32_t lead) {
    PathState state;
    ViewRecord v;
    for (int32_t key = 0; ReadKey(lead, key, v); ++key) {
        // The path is laid out flat so that two states can be compared as a whole. Names are
        // included, so a renamed path counts as edited.
        state.keys.insert(state.keys.end(), {v.eye[0], v.eye[1], v.eye[2], v.dir[0], v.dir[1], v.dir[2], v.fov,
                                             v.roll, v.distance});
        state.times.push_back(v.time);
        vxb::EngineString name;
        Vxi_GetView(lead, key, v.eye, v.dir, &v.fov, &v.roll, &v.distance, name.out());
        state.names.push_back(name.text());
    }
    const int32_t n = Vxi_GetPathActionNum(lead);
    for (int32_t i = 0; i < n; ++i) {
        double time = 0;
        int32_t parts = -1;
        // Starts as the editor keeps them (single precision), so that a
        // path action put back by Cancel counts as the same.
        if (Vxi_GetPathAction(lead, i, &time, &parts) == 0 && parts != -1) state.actions.emplace_back(float(time), parts);
    }
    // Sorted because the engine's order of entries has no meaning for the comparison: cancel
    // deletes and recreates them, which can give them other places.
    std::sort(state.actions.begin(), state.actions.end());
    return state;
}

ScheduleForm::ActionState ScheduleForm::readActionState(int32_t part) {
    ActionState state;
    state.part = part;
    const int32_t model = Vxi_GetPartsModelIndex(part);
    state.model = model >= 0;
    // A part without a model or without an action leaves the remaining members at their defaults.
    // The two flags still differ once an action has been created.
    state.action = state.model && Vxi_CheckAction(model) == 0;
    if (!state.action) return state;
    const int32_t n = Vxi_GetActionNum(model);
    state.keys.assign(std::size_t(std::max(0, n)), SchActionKey{});
    for (int32_t i = 0; i < n; ++i) {
        SchActionKey& k = state.keys[std::size_t(i)];
        Vxi_GetActionOffset(model, i, &k.time, k.position, k.rotation, k.size);
    }
    int32_t type = 0;
    int16_t loop = 0;
    Vxi_GetActionType(model, &type, &loop);
    state.type = type;
    state.loop = loop;
    state.sound = Vxi_GetSoundSwitch(model);
    return state;
}

void ScheduleForm::rememberAction(int32_t part) {
    if (part < 0) return;
    // The first reading of a part counts. Loading the same part again must not replace it with the
    // edited state.
    for (const ActionState& a : actionsAtOpen_)
        if (a.part == part) return;
    actionsAtOpen_.push_back(readActionState(part));
}

std::vector<ScheduleForm::ActionState> ScheduleForm::actionsNow() const {
    // Goes through the parts in the order of actionsAtOpen_, so the two lists can be compared
    // element by element.
    std::vector<ActionState> now;
    for (const ActionState& a : actionsAtOpen_) now.push_back(readActionState(a.part));
    return now;
}

// A new path counts as edited without being compared, because the document did not have it before.
bool ScheduleForm::pathEdited() const { return lead_ >= 0 && (newPath_ || readPathState(lead_) != pathAtLoad_); }

bool ScheduleForm::actionsEdited() const { return actionsNow() != actionsAtOpen_; }

bool ScheduleForm::savedMeanwhile() const { return g_mai.docSaves != savesAtOpen_; }

bool ScheduleForm::nameLeadFromCombo() {
    ViewRecord v;
    vxb::EngineString old;
    // Reads the first key's view so that it can be written back unchanged with the name. The
    // result tells whether the name differs from the old one.
    Vxi_GetView(lead_, 0, v.eye, v.dir, &v.fov, &v.roll, &v.distance, old.out());
    const vxb::EngineText name(walkNameCombo_->currentText());
    Vxi_SetView(lead_, 0, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
    return old.text() != walkNameCombo_->currentText();
}

void ScheduleForm::ok() {
    // While the viewpoint editor is open it works on a key of this path, so the form refuses to
    // close. cancel and closeEvent keep the same rule.
    if (g_viewModes.g_viewDialogMode != 0) return;
    g_sel.g_openPartsDialog = 0;
    bool changed = false;
    if (lead_ >= 0) {
        // The name is written before pathEdited() compares, so both see the state that stays.
        const bool renamed = nameLeadFromCombo();
        changed = changed_ || newPath_ || renamed || pathEdited();
    }
    // A new path kept by a switch to another one stays.
    if (createdLead_ >= 0) changed = true;
    // The comparison follows the commit, which brings a field still being typed into keys_. An
    // action or model created on loading counts as a change even if no key was touched.
    if (page_ == 1 && part_ >= 0 && !keys_.empty()) {
        commitKeyFields();
        changed = changed || created_ >= 1 || keys_ != engineKeys_ || type_ != engineType_ ||
                  loop_ != engineLoop_ || sound_ != engineSound_;
    }
    // The actions of the parts taken up on the way count as well.
    if (changed || actionsEdited()) Cmd_MarkDocModified();
    Vxi_StopAction(0);
    finishClose();
}

void ScheduleForm::cancel() {
    if (g_viewModes.g_viewDialogMode != 0) return;
    g_sel.g_openPartsDialog = 0;
    stopPreview();
    // What the scene holds before Cancel puts it back: a file written during
    // the editing holds that, and the scene then differs from it.
    const bool pathBack = pathEdited();
    const std::vector<ActionState> actionsBefore = actionsNow();
    if (lead_ < 0 && part_ >= 0) {
        // In a form opened for an action alone, whatever loading had created is removed. Otherwise
        // the loaded keys, type, loop and sound are written back.
        if (created_ >= 1 && model_ >= 0) {
            Vxi_DeleteAction(model_);
            if (created_ == 2) Vxi_DeleteModel(model_);
        } else {
            resetActionKeys();
            storeAction();
        }
        Vxi_StopAction(0);
    }
    if (lead_ >= 0) {
        if (newPath_)
            Vxi_DeleteLead(lead_);
        else
            Vxi_RestorePath(lead_);
        if (!newPath_) {
            // The starts of parts are put back by hand: the entries known to the form are removed
            // and those of the snapshot created again. Snapshot entries that never had an engine
            // number are passed over.
            for (const SchPathAction& a : pathActions_)
                if (a.entry >= 0) Vxi_DeletePathAction(lead_, a.entry);
            for (const SchPathAction& a : pathSnapshot_) {
                if (a.entry < 0) continue;
                const int32_t entry = Vxi_CreatePathAction(lead_);
                Vxi_SetPathAction(lead_, entry, a.start, a.parts);
            }
        }
    }
    // A new path of this opening goes, though a switch to another path kept
    // it; a file written meanwhile holds it.
    const bool createdGoes = createdLead_ >= 0 && !(newPath_ && createdLead_ == lead_);
    if (createdGoes) Vxi_DeleteLead(createdLead_);
    createdLead_ = -1;
    // The actions of parts taken up on a walk path's action page stay as
    // edited: the document holds changes then.
    const std::vector<ActionState> actionsAfter = actionsNow();
    // Undoing is a change of the document just when a save happened in between, since the saved
    // state then has the edits. What still differs from the opening counts in any case.
    const bool putBack = pathBack || createdGoes || actionsAfter != actionsBefore;
    if (actionsAfter != actionsAtOpen_ || (putBack && savedMeanwhile())) Cmd_MarkDocModified();
    finishClose();
}

void ScheduleForm::finishClose() {
    // One remaining tab on the action page means that the form was opened for an action.
    // closeEvent reads this value for the state it leaves behind.
    openKind_ = (tab_->count() == 1 && page_ == 1) ? 2 : 0;
    // Tells closeEvent that OK or Cancel has already settled the edits, so it does not treat them
    // as those of the close box.
    commandClose_ = true;
    close();
    Drw_RedrawAllForce();
}

// The close box keeps what already reached the engine: a new walk path stays
// under the name OK would give it, and the document holds changes when
// anything stays edited.
void ScheduleForm::keepCloseBoxEdits() {
    if (lead_ >= 0 && newPath_) nameLeadFromCombo();
    if (pathEdited() || actionsEdited() || createdLead_ >= 0) Cmd_MarkDocModified();
}

void ScheduleForm::closeEvent(QCloseEvent* event) {
    // The viewpoint editor still works on a key of this form, so the close is refused until it has
    // finished.
    if (g_viewModes.g_viewDialogMode == 2) {
        event->ignore();
        return;
    }
    if (!closing_) {
        // Set before the rest, for two reasons: the steps below run once even if another close
        // event arrives, and fields losing the focus from here on store nothing.
        closing_ = true;
        if (!commandClose_) keepCloseBoxEdits();
        Vxi_SetHandleSW(1);
        g_drw.g_scheduleActive = 0;
        g_sel.g_openPartsDialog = 0;
        if (openedOnPath_) g_drw.g_overlayKind = int16_t(g_drw.g_overlayKind - 3);
        // Gives the part its base pose back, provided it still has a model. A part below the
        // current level is deselected, because it could be selected just through this editor.
        if (page_ == 1 && part_ >= 0 && model_ >= 0 && Vxi_GetPartsModelIndex(part_) >= 0) {
            Vxi_SetPartsOffset(part_, baseP_, baseR_, baseS_);
            if (!IsDirectChildOfLevel(part_)) Sel_Deselect();
        }
        stopPreview();
        if (openKind_ == 2 && g_cmd.g_editState != 3)
            Edt_Close(EdtEditor::Timeline, g_cmd.g_editState);
        else if (openKind_ == 2 && g_sel.g_currentParts < 0)
            Edt_Close(EdtEditor::Timeline, 1);  // the part was deselected above: nothing is selected
        else
            Edt_Close(EdtEditor::Timeline, int16_t(openKind_));
        Fdl_LevWindowStacking(false);
    }
    // A closed editor is gone for its callers at once; the next opening
    // loads a fresh one.
    if (g_form == this) g_form = nullptr;
    event->accept();
}

void ScheduleForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window is resized for the first time before load() has measured the cells, and then cw_
    // must not be divided by. Later one page of a bar equals the cells or rows that fit into view.
    if (cw_ > 0 && routeTrack_->width() > 7) {
        routeHScroll_->setPageStep(std::max(1, routeTrack_->width() / cw_));
        actionHScroll_->setPageStep(std::max(1, actionTrack_->width() / cw_));
        routeVScroll_->setPageStep(std::max(1, gridTrack_->height() / ch_));
    }
}

// Label column: a click selects a part row; a double click adds or edits
// as in the tracks.
bool ScheduleForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == labelPicture_ && event->type() == QEvent::MouseButtonPress) {
        labelPress(int(static_cast<QMouseEvent*>(event)->position().y()) / ch_);
        return true;
    }
    if (watched == labelPicture_ && event->type() == QEvent::MouseButtonDblClick) {
        if (menuAction(QStringLiteral("AddMenu"))->isEnabled())
            addCommand();
        else if (menuAction(QStringLiteral("ViewEditMenu"))->isEnabled())
            viewEditCommand();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- installation -----------------------------------------------------------------------------------

void Sch_Install(QWidget* owner) {
    g_owner = owner;
    // The hooks ask for the form at the moment they are called and do nothing when none is open,
    // so they can stay installed while windows come and go.
    g_maiClickHooks.scheduleSetView = [] {
        if (ScheduleForm* f = ScheduleForm::instance()) f->SetViewParamater();
    };
    g_drwOverlayHooks.schedulePaths = [](int area) {
        if (ScheduleForm* f = ScheduleForm::instance()) f->drawPath(area);
    };
    g_levHooks.showActionDialog = [owner] { ScheduleForm::Open(owner)->ActionSet(); };
    // What the editor works on stays while it is open: the walk paths it
    // lists (from the moment it is registered on them, before its window
    // exists), the part whose action it edits and the parts its path
    // actions start.
    Edt_HeldHooks().holdsPaths = [] {
        const ScheduleForm* f = ScheduleForm::instance();
        return Edt_IsOpen(EdtEditor::Timeline) && (!f || f->onWalkPaths());
    };
    Edt_HeldHooks().heldParts = [] {
        std::vector<int32_t> held;
        const ScheduleForm* f = ScheduleForm::instance();
        if (!f || !Edt_IsOpen(EdtEditor::Timeline)) return held;
        if (f->part() >= 0) held.push_back(f->part());
        held.insert(held.end(), f->partRows().begin(), f->partRows().end());
        return held;
    };
    g_viwHooks.keyEditClosed = [] {
        if (ScheduleForm* f = ScheduleForm::instance()) {
            f->findChild<QPushButton*>(QStringLiteral("OKCmd"))->setEnabled(true);
            f->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->setEnabled(true);
            f->menuAction(QStringLiteral("DeleteAll"))->setEnabled(true);
        }
    };
    // The walk-path page: -2 a new path, -1 the first path, n >= 0 the path
    // of engine row n + 2.
    auto openOnPath = [owner](int which) {
        // Not over another editor, which holds the window in its own state.
        if (ScheduleForm::instance() || Edt_AnyOpen()) return;
        // The editor state and the overlay count are set before the form is made. closeEvent later
        // takes back both, the 3 through openedOnPath_.
        Edt_Open(EdtEditor::Timeline, 14);
        g_drw.g_overlayKind = int16_t(g_drw.g_overlayKind + 3);
        ScheduleForm* form = ScheduleForm::Open(owner);
        if (which == -2)
            form->createNewPath();
        else if (which == -1)
            form->editPath();
        else
            form->editPathBy(which);
    };
    Ui().commands().setHandler(QStringLiteral("Path"), [openOnPath](int) { openOnPath(-1); });
    Ui().commands().setHandler(QStringLiteral("NewPath"), [openOnPath](int) { openOnPath(-2); });
    // Negative numbers mean a new or the first path in openOnPath, so a command argument below 0
    // is raised to 0.
    Ui().commands().setHandler(QStringLiteral("PathBy"), [openOnPath](int n) { openOnPath(std::max(0, n)); });
    Ui().commands().setHandler(QStringLiteral("ModelAction"), [owner](int) {
        // A second editor is not opened over the first, and the command needs a selected part with
        // an index above 0.
        if (ScheduleForm::instance() || g_sel.g_currentParts <= 0) return;
        Utl_ShowCommandHelp(QStringLiteral("ModelAction"));
        ScheduleForm::Open(owner)->ActionSet();
    });
}

void Sch_Uninstall() {
    // The commands are taken away first, so none of them can open a new form while the old one is
    // being removed.
    for (const char* name : {"Path", "NewPath", "PathBy", "ModelAction"})
        Ui().commands().setHandler(QString::fromLatin1(name), nullptr);
    if (ScheduleForm* f = ScheduleForm::instance()) {
        // Deleting a window sends it no close event, so the dialog state and, below, the active
        // mark are reset by hand. Deletion also turns g_form null.
        delete f;
        g_sel.g_openPartsDialog = 0;
    }
    g_drw.g_scheduleActive = 0;
    // Some of the installed functions hold the owner window, so they are cleared along with
    // g_owner.
    g_maiClickHooks.scheduleSetView = nullptr;
    g_drwOverlayHooks.schedulePaths = nullptr;
    g_levHooks.showActionDialog = nullptr;
    g_viwHooks.keyEditClosed = nullptr;
    Edt_HeldHooks().holdsPaths = nullptr;
    Edt_HeldHooks().heldParts = nullptr;
    g_owner = nullptr;
}

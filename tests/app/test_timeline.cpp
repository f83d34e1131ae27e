#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <memory>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/file_dialogs.h"
#include "platform/vx_binding.h"
#include "dialogs/parts_list_form.h"
#include "mainwindow/main_window.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "support/settings_sandbox.h"
#include "support/wave_file.h"
#include "vxeng_api.h"
#include "walk/mai_walk.h"
#include "walk/schedule_form.h"
#include "walk/sound_form.h"

namespace {

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-3 * std::max(1.0, std::fabs(b)); }

// Start times of the keys of walk path `lead`, read from the engine.
QList<double> Starts(int32_t lead) {
    QList<double> starts;
    float eye[3], dir[3], fov, roll, distance;
    double time = 0, start = 0;
    for (int32_t key = 0; Vxi_GetViewWithTime(lead, key, eye, dir, &fov, &roll, &distance, &time) == 0; ++key) {
        starts << start;
        start += time;
    }
    return starts;
}

bool SameStarts(const QList<double>& a, const QList<double>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!Near(a[i], b[i])) return false;
    return true;
}

// The path actions of walk path `lead` in use: (start, parts).
QList<QPair<double, int32_t>> Entries(int32_t lead) {
    QList<QPair<double, int32_t>> entries;
    for (int32_t i = 0; i < Vxi_GetPathActionNum(lead); ++i) {
        double time = 0;
        int32_t parts = -1;
        if (Vxi_GetPathAction(lead, i, &time, &parts) == 0 && parts != -1) entries.append({time, parts});
    }
    return entries;
}

struct Pose {
    float position[3], rotation[3], size[3];
};

Pose PartsPose(int32_t parts) {
    Pose p{};
    Vxi_GetPartsOffset(parts, p.position, p.rotation, p.size);
    return p;
}

// A mono 8-bit wave file of a few samples.
void WriteWave(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(WaveFile(QByteArray(64, char(0x80))));
}

}  // namespace

// The timeline editor of a started main window over a scene with a walk
// path of four keys 2 s apart and one parts item that shows a box.
class TimelineTest : public QObject {
    Q_OBJECT
    // A first start runs New with the start panel: no modal form may wait.
    Plt::ScriptedModalForms modalForms_;

    SettingsSandbox box_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<Plt::ScriptedMessageBoxes> boxes_;
    int32_t lead_ = -1, parts_ = -1, model_ = -1;

    void Run(const char* command) { QVERIFY(Ui().commands().run(QString::fromLatin1(command), -1)); }
    // The editor opened by `command`, `width` pixels wide and laid out.
    ScheduleForm* OpenSized(const char* command, int width) {
        Run(command);
        ScheduleForm* form = ScheduleForm::instance();
        if (form) {
            form->resize(width, 360);
            QTest::qWait(20);
        }
        return form;
    }

private slots:
    void init() {
        QFile::remove(box_.path() + QStringLiteral("/user/settings.txt"));
        ResetAppState();
        boxes_ = std::make_unique<Plt::ScriptedMessageBoxes>();
        w_ = std::make_unique<MainWindow>();
        FileDialogs() = {};
        w_->load({});
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        parts_ = Vxi_CreateChildParts(0);
        model_ = Vxi_CreateModel();
        Vxi_AddModel(parts_, model_);
        const int32_t shape = Vxi_CreateShape(model_, 2);
        const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {500, 500, 500};
        Vxi_SetShapeOffset(model_, shape, at, turn, size);
        const float place[3] = {100, 0, 0}, none[3] = {0, 0, 0}, twice[3] = {2, 2, 2};
        Vxi_SetPartsOffset(parts_, place, none, twice);
        lead_ = Vxi_CreateLead();
        const float dir[3] = {0, 1, 0};
        for (int k = 0; k < 4; ++k) {
            const float eye[3] = {1000.0f * float(k), -5000, 1500};
            Vxi_SetViewWithTime(lead_, Vxi_CreateView(lead_), eye, dir, 40, 0, 3000, 2.0);
        }
        Vxi_SetView(lead_, 0, std::array<float, 3>{0, -5000, 1500}.data(), dir, 40, 0, 3000,
                    vxb::EngineText(QStringLiteral("walk")).c_str());
    }
    void cleanup() {
        w_.reset();
        boxes_.reset();
    }

    void walkPageListsKeysAndEditsThePath() {
        Run("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->lead(), lead_);
        QCOMPARE(int(g_drw.g_scheduleActive), -1);
        QCOMPARE(int(g_sel.g_openPartsDialog), 2);
        QCOMPARE(int(g_cmd.g_editState), 14);
        QCOMPARE(int(g_drw.g_overlayKind), 3);
        const auto& listed = form->keyStarts();
        QVERIFY(SameStarts(QList<double>(listed.begin(), listed.end()), {0, 2, 4, 6}));
        QCOMPARE(form->fps(), 4);

        // Key 2 dragged from 4 s to 3 s: key 1 lasts 1 s, key 3 stays at 6 s;
        // it cannot be dragged onto key 1's cell.
        form->trackPress(ScheduleForm::KeyTrack, 16);
        QCOMPARE(form->currentIndex(), 2);
        form->trackDrag(12, false);
        form->trackRelease(false);
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 3, 6}));
        form->trackPress(ScheduleForm::KeyTrack, 12);
        form->trackDrag(2, false);
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 2.25, 6}));
        form->trackDrag(12, false);
        form->trackRelease(false);

        // A key added at 5 s, then deleted: the later key keeps its start.
        form->trackPress(ScheduleForm::KeyTrack, 20);
        QVERIFY(form->menuAction(QStringLiteral("AddMenu"))->isEnabled());
        form->addCommand();
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 3, 5, 6}));
        form->trackPress(ScheduleForm::KeyTrack, 8);
        QVERIFY(!form->menuAction(QStringLiteral("AddMenu"))->isEnabled());
        form->deleteCommand();
        QVERIFY(SameStarts(Starts(lead_), {0, 3, 5, 6}));
        // Key 0 is never deleted.
        form->trackPress(ScheduleForm::KeyTrack, 0);
        QVERIFY(!form->menuAction(QStringLiteral("DeleteMenu"))->isEnabled());

        // The current view written into the key at the cursor.
        form->trackPress(ScheduleForm::KeyTrack, 12);
        const float eye[3] = {7, 8, 9}, dir[3] = {1, 0, 0};
        Vxi_SetView(0, 0, eye, dir, 50, 0, 1000, vxb::EngineText(QStringLiteral("x")).c_str());
        form->SetViewParamater();
        float got[3], gdir[3], fov, roll, distance;
        double time = 0;
        Vxi_GetViewWithTime(lead_, 1, got, gdir, &fov, &roll, &distance, &time);
        QVERIFY(Near(got[0], 7) && Near(got[2], 9) && Near(fov, 50) && Near(time, 2));

        // Cancel gives the path back as it was at open.
        form->cancel();
        QVERIFY(!ScheduleForm::instance());
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 4, 6}));
        QCOMPARE(int(g_drw.g_scheduleActive), 0);
        QCOMPARE(int(g_drw.g_overlayKind), 0);

        // A new path has two keys 2.1 s apart; Cancel leaves no new path.
        const int32_t paths = Vxi_GetPathNum();
        Run("NewPath");
        form = ScheduleForm::instance();
        QVERIFY(form);
        double total = 0;
        Vxi_GetPathTime(form->lead(), &total);
        QVERIFY(Near(total, 2.1));
        QCOMPARE(Vxi_GetPathNum(), paths + 1);
        form->cancel();
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Vxi_GetPathNum(), paths);
    }

    void closeKeysAreOfferedForDeletionAtALowerFrameRate() {
        // Keys 1 and 2 0.1 s apart: at 4 frames a second they overlap.
        float eye[3], dir[3], fov, roll, distance;
        double time = 0;
        Vxi_GetViewWithTime(lead_, 1, eye, dir, &fov, &roll, &distance, &time);
        Vxi_SetViewWithTime(lead_, 1, eye, dir, fov, roll, distance, 0.1);
        Run("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form);
        form->setFrameRate(2);
        QVERIFY(boxes_->asked().isEmpty());
        boxes_->push(Plt::MsgAnswer::Yes);
        form->setFrameRate(0);
        QCOMPARE(boxes_->asked().size(), 1);
        QCOMPARE(boxes_->asked().last().text, QString::fromUtf8("キーが重なって表示されています。重なったキーを削除しますか？"));
        // Key 2 is gone; the key after it keeps its start.
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 4.1}));
        form->ok();
    }

    // The ruler over each page's track labels the seconds from the scroll
    // value on, one every fps cells while they fit the track less two
    // cells, and "秒" stands right of the track.
    void rulerLabelsTheSecondsOverTheTracks() {
        ScheduleForm* form = OpenSized("Path", 520);
        QVERIFY(form);
        const int cw = form->cellWidth();
        auto* keyTrack = form->findChild<QWidget*>(QStringLiteral("RoutePicture_0"));
        // Dark pixels of the strip just above the track, between two x of
        // the track.
        auto ink = [&](int page, QWidget* track, int from, int to) {
            QWidget* picture = form->pagePicture(page);
            const QImage image = picture->grab().toImage();
            const QPoint origin = track->mapTo(picture, QPoint(0, 0));
            int dark = 0;
            for (int y = std::max(0, origin.y() - form->cellHeight() - 2); y < origin.y(); ++y)
                for (int x = origin.x() + from; x < origin.x() + to && x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            return dark;
        };
        auto check = [&](int page, QWidget* track, QScrollBar* bar) {
            auto labels = form->rulerLabels(page);
            QVERIFY(labels.size() >= 3);
            QCOMPARE(labels[0].x, 0);
            QCOMPARE(labels[0].second, 0);
            QCOMPARE(labels[1].x, 4 * cw);
            QCOMPARE(labels[1].second, 1);
            QVERIFY(labels.back().x < track->width() - 2 * cw);
            QVERIFY(labels.back().x + 4 * cw >= track->width() - 2 * cw);
            // Scrolled by 5 cells (1.25 s): the first label is the next
            // whole second, 2 s, three cells in.
            bar->setValue(5);
            labels = form->rulerLabels(page);
            QCOMPARE(labels[0].second, 2);
            QCOMPARE(labels[0].x, 3 * cw);
            QCOMPARE(labels[1].second, 3);
            QCOMPARE(labels[1].x, 7 * cw);
            // Drawn: ink over the labels, none before the first, and "秒"
            // right of the track.
            QVERIFY(ink(page, track, 3 * cw, 4 * cw) > 0);
            QVERIFY(ink(page, track, 7 * cw, 8 * cw) > 0);
            QCOMPARE(ink(page, track, 0, 3 * cw - 1), 0);
            QVERIFY(ink(page, track, track->width() + 5, track->width() + 5 + form->cellHeight()) > 0);
        };
        check(0, keyTrack, form->routeHScroll());
        // At 10 frames a second, with the scroll at 0 again, a label every
        // ten cells.
        form->routeHScroll()->setValue(0);
        form->menuAction(QStringLiteral("FPSMenu"), 1)->trigger();
        const auto tenths = form->rulerLabels(0);
        QVERIFY(tenths.size() >= 2);
        QCOMPARE(tenths[1].x, 10 * cw);
        form->cancel();

        g_sel.g_currentParts = parts_;
        form = OpenSized("ModelAction", 520);
        QVERIFY(form);
        check(1, form->actionTrack(), form->actionHScroll());
        form->cancel();
    }

    // A new frame rate keeps the cursor's time (to the cell that holds it),
    // centres it in the track, stretches the scroll range over the data and
    // sets the menus of what lies under the cursor now.
    void frameRateKeepsTheCursorInViewWithItsMenus() {
        ScheduleForm* form = OpenSized("Path", 420);
        QVERIFY(form);
        const int cw = form->cellWidth();
        auto* keyTrack = form->findChild<QWidget*>(QStringLiteral("RoutePicture_0"));
        const int half = keyTrack->width() / cw / 2;
        QVERIFY(half < 40);  // 4 s at 20 frames a second lie beyond the track
        QAction* add = form->menuAction(QStringLiteral("AddMenu"));
        QAction* cut = form->menuAction(QStringLiteral("CutMenu"));
        QScrollBar* bar = form->routeHScroll();

        form->trackPress(ScheduleForm::KeyTrack, 16);  // key 2 at 4 s
        form->menuAction(QStringLiteral("FPSMenu"), 2)->trigger();
        QCOMPARE(form->fps(), 20);
        QCOMPARE(form->cursorX(), 80 * cw);
        QCOMPARE(bar->value(), 80 - half);
        QCOMPARE(bar->maximum(), 6 * 20 + 10);  // the path's 6 s and ten cells
        QVERIFY(!add->isEnabled() && cut->isEnabled());

        // Beside the key at 4.05 s: at 10 frames a second it shares the
        // key's cell.
        form->trackPress(ScheduleForm::KeyTrack, 81);
        QVERIFY(add->isEnabled() && !cut->isEnabled());
        form->menuAction(QStringLiteral("FPSMenu"), 1)->trigger();
        QCOMPARE(form->cursorX(), 40 * cw);
        QCOMPARE(bar->value(), 40 - half);
        QVERIFY(!add->isEnabled() && cut->isEnabled());
        // At 4 frames a second the centre would lie before 0.
        form->menuAction(QStringLiteral("FPSMenu"), 0)->trigger();
        QCOMPARE(form->cursorX(), 16 * cw);
        QCOMPARE(bar->value(), std::max(0, 16 - half));
        form->cancel();

        // The action page: keys at 0 and 2 s.
        Vxi_CreateNewAction(model_);
        Vxi_SetActionNum(model_, 2);
        const float two = 2, p[3] = {100, 0, 0}, r[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        Vxi_SetActionOffset(model_, 1, &two, p, r, one);
        g_sel.g_currentParts = parts_;
        Run("ModelAction");
        form = ScheduleForm::instance();
        QVERIFY(form);
        add = form->menuAction(QStringLiteral("AddMenu"));
        cut = form->menuAction(QStringLiteral("CutMenu"));
        form->trackPress(ScheduleForm::ActionTrack, 21);  // 5.25 s at 4 frames a second
        QVERIFY(add->isEnabled());
        form->menuAction(QStringLiteral("FPSMenu"), 1)->trigger();
        QCOMPARE(form->cursorX(), 52 * cw);
        QVERIFY(form->actionHScroll()->value() > 0);
        QVERIFY(form->actionHScroll()->maximum() >= form->actionHScroll()->value());
        form->trackPress(ScheduleForm::ActionTrack, 21);  // 2.1 s
        QVERIFY(add->isEnabled());
        form->menuAction(QStringLiteral("FPSMenu"), 0)->trigger();  // 2.1 s lies in key 1's cell 8
        QCOMPARE(form->cursorX(), 8 * cw);
        QVERIFY(!add->isEnabled() && cut->isEnabled());
        QVERIFY(form->locateText(0)->isEnabled());
        form->cancel();
    }

    void pathActionsOnTheGridReachTheEngine() {
        Run("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form);
        // A start of the parts item at 1 s through the parts list.
        Plt::ScriptedModalForms answers;
        answers.push([this](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("PartsList"));
            QVERIFY(list);
            QString name;
            vxb::GetPartsName(parts_, &name);
            const auto found = list->findItems(PartsListForm::LineText(parts_, name), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            list->setCurrentItem(found.first());
            dialog.findChild<QPushButton*>(QStringLiteral("Command_1"))->click();
        });
        form->trackPress(ScheduleForm::Grid, 4, 0);
        form->addCommand();
        QCOMPARE(int(form->partRows().size()), 1);
        QCOMPARE(form->partRows()[0], parts_);
        QCOMPARE(Entries(lead_), (QList<QPair<double, int32_t>>{{1.0, parts_}}));
        // Dragged to 2 s.
        form->trackPress(ScheduleForm::Grid, 4, 0);
        form->trackDrag(8, false);
        form->trackRelease(false);
        QCOMPARE(Entries(lead_), (QList<QPair<double, int32_t>>{{2.0, parts_}}));
        // Cancel drops the new entry again.
        form->cancel();
        QVERIFY(Entries(lead_).isEmpty());
    }

    void actionPageKeysTakeThePartsPose() {
        g_sel.g_currentParts = parts_;
        Run("ModelAction");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->page(), 1);
        QCOMPARE(form->model(), model_);
        QCOMPARE(Vxi_CheckAction(model_), 0);
        QCOMPARE(int(form->actionKeys().size()), 1);
        QCOMPARE(int(g_cmd.g_editState), 3);

        // Moving the part on key 0's cell changes no key.
        form->trackPress(ScheduleForm::ActionTrack, 0);
        g_sel.g_objLocation[0] = 300;
        form->setActionParameter();
        QCOMPARE(int(form->actionKeys().size()), 1);

        // At 2 s the part moved by (10, 0, 0) and grown to (4, 2, 2): the key
        // holds the move and the ratio to the base size (2, 2, 2).
        form->trackPress(ScheduleForm::ActionTrack, 8);
        QVERIFY(form->menuAction(QStringLiteral("AddMenu"))->isEnabled());
        const float moved[3] = {110, 0, 0}, zero[3] = {0, 0, 0}, grown[3] = {4, 2, 2};
        std::copy(moved, moved + 3, g_sel.g_objLocation);
        std::copy(zero, zero + 3, g_sel.g_objRotation);
        std::copy(grown, grown + 3, g_sel.g_objSize);
        form->setActionParameter();
        QCOMPARE(Vxi_GetActionNum(model_), 2);
        float t, position[3], rotation[3], size[3];
        Vxi_GetActionOffset(model_, 1, &t, position, rotation, size);
        QVERIFY(Near(t, 2) && Near(position[0], 10) && Near(position[1], 0) && Near(size[0], 2) && Near(size[1], 1));
        QCOMPARE(form->locateText(0)->text(), QStringLiteral("10.0"));

        // Typed values reach the engine when the field is left.
        form->locateText(1)->setText(QStringLiteral("20"));
        form->commitKeyFields();
        Vxi_GetActionOffset(model_, 1, &t, position, rotation, size);
        QVERIFY(Near(position[1], 20));

        // The pose copied to 3 s makes a new key there.
        form->copyCommand();
        form->trackPress(ScheduleForm::ActionTrack, 12);
        form->pasteCommand();
        QCOMPARE(Vxi_GetActionNum(model_), 3);
        Vxi_GetActionOffset(model_, 2, &t, position, rotation, size);
        QVERIFY(Near(t, 3) && Near(position[1], 20) && Near(size[0], 2));
        form->deleteCommand();
        form->commitKeyFields();
        QCOMPARE(Vxi_GetActionNum(model_), 2);

        // "動作終了後、停止" keeps one loop item; "往復動作" brings three back.
        QComboBox* type = form->actionTypeCombo();
        type->setCurrentIndex(2);
        emit type->activated(2);
        QCOMPARE(form->loopCombo()->count(), 1);
        type->setCurrentIndex(1);
        emit type->activated(1);
        QCOMPARE(form->loopCombo()->count(), 3);
        QCOMPARE(form->loopCombo()->currentIndex(), 0);
        form->loopCombo()->setCurrentIndex(1);
        emit form->loopCombo()->activated(1);
        QCOMPARE(form->loopNumText()->text(), QStringLiteral("2"));
        type->setCurrentIndex(2);
        emit type->activated(2);

        // Preview played for 1 s and stopped: the part shows the pose of 1 s.
        Plt::ManualClock clock;
        form->previewClicked();
        QVERIFY(form->previewing());
        clock.advance(1000);
        form->previewClicked();
        QVERIFY(!form->previewing());
        const Pose at = PartsPose(parts_);
        QVERIFY(Near(at.position[0], 105) && Near(at.position[1], 10) && Near(at.size[0], 3) && Near(at.size[1], 2));

        // OK keeps the action; the part goes back to its base offset.
        form->ok();
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Vxi_GetActionNum(model_), 2);
        QVERIFY(Near(PartsPose(parts_).position[0], 100));
        QCOMPARE(int(g_sel.g_openPartsDialog), 0);

        // Cancel on a part that had no model leaves it without one.
        const int32_t bare = Vxi_CreateChildParts(0);
        g_sel.g_currentParts = bare;
        Run("ModelAction");
        form = ScheduleForm::instance();
        QVERIFY(form && form->model() >= 0);
        form->cancel();
        QVERIFY(!ScheduleForm::instance());
        QCOMPARE(Vxi_GetPartsModelIndex(bare), -1);
    }

    // Shift moves the chosen key and every later one to the clicked cell,
    // never onto the cell of the key before; Cut takes a key out for Paste.
    void shiftAndCutOnTheKeyTrack() {
        Run("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form);
        form->trackPress(ScheduleForm::KeyTrack, 16);  // key 2 at 4 s
        QAction* shift = form->menuAction(QStringLiteral("ShiftMenu"));
        QVERIFY(shift->isEnabled());
        shift->trigger();
        QVERIFY(form->shiftPending());
        QCOMPARE(form->statusBar()->currentMessage(), QString::fromUtf8("シフトする先をマウスクリックしてください"));
        form->trackPress(ScheduleForm::KeyTrack, 8);  // the cell of key 1: refused, still pending
        QCOMPARE(form->statusBar()->currentMessage(), QString::fromUtf8("１つ前のキーよりも左にはシフトできません"));
        QVERIFY(form->shiftPending());
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 4, 6}));
        form->trackPress(ScheduleForm::KeyTrack, 9);  // one cell after key 1: accepted
        QVERIFY(!form->shiftPending());
        QVERIFY(SameStarts(Starts(lead_), {0, 2, 2.25, 4.25}));
        QCOMPARE(form->cursorX(), 9 * form->cellWidth());

        // Cut key 1 and paste its view at 5 s.
        float eye[3], dir[3], fov, roll, distance;
        double time = 0;
        Vxi_GetViewWithTime(lead_, 1, eye, dir, &fov, &roll, &distance, &time);
        form->trackPress(ScheduleForm::KeyTrack, 8);
        QAction* cut = form->menuAction(QStringLiteral("CutMenu"));
        QVERIFY(cut->isEnabled());
        cut->trigger();
        QVERIFY(SameStarts(Starts(lead_), {0, 2.25, 4.25}));
        QVERIFY(!cut->isEnabled());
        form->trackPress(ScheduleForm::KeyTrack, 20);
        QVERIFY(form->menuAction(QStringLiteral("PasteMenu"))->isEnabled());
        form->menuAction(QStringLiteral("PasteMenu"))->trigger();
        QVERIFY(SameStarts(Starts(lead_), {0, 2.25, 4.25, 5}));
        float got[3];
        Vxi_GetViewWithTime(lead_, 3, got, dir, &fov, &roll, &distance, &time);
        QVERIFY(Near(got[0], eye[0]) && Near(got[1], eye[1]));
        // A path of two keys keeps them against a single Cut.
        form->cancel();
        Run("NewPath");
        form = ScheduleForm::instance();
        form->trackPress(ScheduleForm::KeyTrack, 8);
        form->cutCommand();
        QCOMPARE(Vxi_GetLeadPointNum(form->lead()), 2);
        form->cancel();
    }

    // Shift+click selects the cells from the cursor; the range is dragged as
    // a whole and copied, pasted, deleted and shifted at once.
    void rangeOnTheKeyTrack() {
        Run("Path");
        ScheduleForm* form = ScheduleForm::instance();
        form->trackPress(ScheduleForm::KeyTrack, 8);
        form->trackPress(ScheduleForm::KeyTrack, 16, 0, true);
        QCOMPARE(form->rangeFirstCell(), 8);
        QCOMPARE(form->rangeLastCell(), 16);
        QCOMPARE(form->selection(), (std::vector<int>{1, 2}));
        QVERIFY(!form->menuAction(QStringLiteral("AddMenu"))->isEnabled());
        QVERIFY(form->menuAction(QStringLiteral("CopyMenu"))->isEnabled());

        // Dragged two cells right: the keys after the range stay.
        form->trackPress(ScheduleForm::KeyTrack, 12);
        form->trackDrag(14, false);
        form->trackRelease(false);
        QVERIFY(SameStarts(Starts(lead_), {0, 2.5, 4.5, 6}));
        QCOMPARE(form->rangeFirstCell(), 10);
        // It cannot come onto the cell of the key after it.
        form->trackPress(ScheduleForm::KeyTrack, 12);
        form->trackDrag(30, false);
        form->trackRelease(false);
        QVERIFY(SameStarts(Starts(lead_), {0, 3.75, 5.75, 6}));

        // Copied with their offsets from the range's first cell, pasted at 7 s.
        form->menuAction(QStringLiteral("CopyMenu"))->trigger();
        form->trackPress(ScheduleForm::KeyTrack, 28);
        form->menuAction(QStringLiteral("PasteMenu"))->trigger();
        QVERIFY(SameStarts(Starts(lead_), {0, 3.75, 5.75, 6, 7, 9}));

        // Both pasted keys deleted at once: the keys before keep their starts.
        form->trackPress(ScheduleForm::KeyTrack, 28);
        form->trackPress(ScheduleForm::KeyTrack, 36, 0, true);
        QCOMPARE(form->selection(), (std::vector<int>{4, 5}));
        form->menuAction(QStringLiteral("DeleteMenu"))->trigger();
        QVERIFY(SameStarts(Starts(lead_), {0, 3.75, 5.75, 6}));

        // The range of keys 1 and 2 shifted: its first key goes to the click.
        form->trackPress(ScheduleForm::KeyTrack, 15);
        form->trackPress(ScheduleForm::KeyTrack, 23, 0, true);
        QCOMPARE(form->selection(), (std::vector<int>{1, 2}));
        form->menuAction(QStringLiteral("ShiftMenu"))->trigger();
        form->trackPress(ScheduleForm::KeyTrack, 4);
        QVERIFY(SameStarts(Starts(lead_), {0, 1, 3, 3.25}));
        form->ok();
    }

    // Path actions: a label row copied with its starts, deleted with its
    // row and pasted back; a placeholder row from the label column; an entry
    // pasted on another part's row; a grid range deleted.
    void pathActionRowsAndEntries() {
        const int32_t other = Vxi_CreateChildParts(0);
        Vxi_SetPartsName(other, "other");
        for (const double start : {1.0, 3.0})
            Vxi_SetPathAction(lead_, Vxi_CreatePathAction(lead_), start, parts_);
        Run("Path");
        ScheduleForm* form = ScheduleForm::instance();
        QCOMPARE(form->partRows(), (std::vector<int32_t>{parts_}));

        form->labelPress(0);
        // The chosen row shows as a bar over the part's name.
        const QString shown = form->findChild<QLabel*>(QStringLiteral("LabelPicture"))->text();
        const qsizetype bar = shown.indexOf(QStringLiteral("background-color"));
        QVERIFY(bar >= 0 && shown.indexOf(QStringLiteral("(%1)").arg(parts_), bar) > bar);
        QVERIFY(form->menuAction(QStringLiteral("CopyMenu"))->isEnabled());
        form->copyCommand();
        QVERIFY(form->menuAction(QStringLiteral("DeleteMenu"))->isEnabled());
        form->deleteCommand();
        QVERIFY(Entries(lead_).isEmpty());
        QVERIFY(form->partRows().empty());
        QVERIFY(!form->findChild<QTabBar*>(QStringLiteral("ScheduleTab"))->isEnabled());
        form->labelPress(0);  // now below the parts
        QVERIFY(form->menuAction(QStringLiteral("PasteMenu"))->isEnabled());
        form->pasteCommand();
        QCOMPARE(Entries(lead_), (QList<QPair<double, int32_t>>{{1.0, parts_}, {3.0, parts_}}));
        QCOMPARE(form->partRows(), (std::vector<int32_t>{parts_}));

        // A placeholder entry lists the other part on a row of its own.
        Plt::ScriptedModalForms answers;
        answers.push([other](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("PartsList"));
            const auto found =
                list->findItems(PartsListForm::LineText(other, QStringLiteral("other")), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            list->setCurrentItem(found.first());
            dialog.findChild<QPushButton*>(QStringLiteral("Command_1"))->click();
        });
        form->labelPress(1);
        QVERIFY(form->menuAction(QStringLiteral("AddMenu"))->isEnabled());
        form->menuAction(QStringLiteral("AddMenu"))->trigger();
        QCOMPARE(form->partRows(), (std::vector<int32_t>{parts_, other}));
        QVERIFY(Entries(lead_).contains(qMakePair(-1.0, other)));

        // The start at 1 s copied onto the other part's row at 2 s.
        form->trackPress(ScheduleForm::Grid, 4, 0);
        form->copyCommand();
        form->trackPress(ScheduleForm::Grid, 8, 1);
        form->pasteCommand();
        QCOMPARE(Entries(lead_),
                 (QList<QPair<double, int32_t>>{{1.0, parts_}, {3.0, parts_}, {-1.0, other}, {2.0, other}}));

        // A range over both starts of the first row, deleted.
        form->trackPress(ScheduleForm::Grid, 2, 0);
        form->trackPress(ScheduleForm::Grid, 13, 0, true);
        QCOMPARE(int(form->selection().size()), 2);
        form->deleteCommand();
        QCOMPARE(Entries(lead_), (QList<QPair<double, int32_t>>{{-1.0, other}, {2.0, other}}));
        form->ok();
    }

    // The action preview keeps its cursor in sight, and a stop-type action
    // resting at its end starts from the end of the track.
    void actionPreviewScrollsAlongItsCursor() {
        Vxi_CreateNewAction(model_);
        Vxi_SetActionNum(model_, 2);
        const float t1 = 30, p[3] = {100, 0, 0}, r[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        Vxi_SetActionOffset(model_, 1, &t1, p, r, one);
        Vxi_SetActionType(model_, 3, 1);
        g_sel.g_currentParts = parts_;
        Run("ModelAction");
        ScheduleForm* form = ScheduleForm::instance();
        QVERIFY(form);
        form->resize(420, form->height());
        QTest::qWait(20);
        const int visible = form->actionTrack()->width() / form->cellWidth();
        QVERIFY(visible < 120);  // 30 s at 4 frames a second do not fit

        Plt::ManualClock clock;
        form->previewClicked();
        QCOMPARE(form->actionHScroll()->value(), 0);
        clock.advance(qint64(1000.0 * (visible + 5) / 4));
        form->previewStep();
        QVERIFY(form->actionHScroll()->value() > 0);
        QVERIFY(form->previewCursorX() >= 0 && form->previewCursorX() < form->actionTrack()->width());
        form->previewClicked();
        QVERIFY(!form->previewing());
        // The part played to its end and rests there.
        Vxi_SetDisplayTime(0);
        Vxi_QueAction(parts_);
        Vxi_SetDisplayTime(31);
        Vxi_Draw(3);
        QCOMPARE(Vxi_GetActionStatus(parts_), 2);

        // Played again it runs back from the end: the track shows the end.
        form->previewClicked();
        QCOMPARE(form->actionHScroll()->value(), 120 - visible);
        clock.advance(1000);
        form->previewStep();
        QVERIFY(form->previewCursorX() >= 0 && form->previewCursorX() <= form->actionTrack()->width());
        form->previewClicked();
        form->cancel();
    }

    // The walk preview flies along the path from the cursor: the first tick
    // shows the view at the cursor time and arms the path actions (the
    // sensor test runs in reset mode), the track scrolls to keep the
    // preview cursor in sight, a path action reached starts its part, and
    // the end of the path stops the preview and every action.
    void walkPreviewFliesFromTheCursor() {
        Vxi_CreateNewAction(model_);
        Vxi_SetActionNum(model_, 2);
        const float ten = 10, p[3] = {100, 0, 0}, r[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        Vxi_SetActionOffset(model_, 1, &ten, p, r, one);
        Vxi_SetPathAction(lead_, Vxi_CreatePathAction(lead_), 2.5, parts_);
        ScheduleForm* form = OpenSized("Path", 420);
        QVERIFY(form);
        const int cw = form->cellWidth();
        auto* keyTrack = form->findChild<QWidget*>(QStringLiteral("RoutePicture_0"));
        QVERIFY(keyTrack->width() < 40 * cw);
        auto* preview = form->findChild<QPushButton*>(QStringLiteral("PreviewCmd"));
        form->menuAction(QStringLiteral("SyncMenu"))->trigger();  // clicks leave the view alone
        form->menuAction(QStringLiteral("FPSMenu"), 2)->trigger();  // 20 frames a second
        form->trackPress(ScheduleForm::KeyTrack, 40);               // 2 s
        const float away[3] = {-9000, 0, 0}, dir[3] = {1, 0, 0};
        Vxi_SetView(0, 0, away, dir, 40, 0, 100, vxb::EngineText(QStringLiteral("x")).c_str());
        auto eyeNow = [] {
            std::array<float, 3> eye{};
            float d[3], fov, roll, distance;
            vxb::EngineString name;
            Vxi_GetView(0, 0, eye.data(), d, &fov, &roll, &distance, name.out());
            return eye;
        };
        auto eyeOfPath = [this](double t) {
            std::array<float, 3> eye{};
            float d[3], fov, roll, distance;
            Vxi_GetViewByTime(lead_, t, eye.data(), d, &fov, &roll, &distance);
            return eye;
        };

        Plt::ManualClock clock;
        preview->click();
        QVERIFY(form->previewing());
        QCOMPARE(preview->text(), QString::fromUtf8("ｽﾄｯﾌﾟ"));
        QCOMPARE(form->routeHScroll()->value(), 0);
        form->previewStep();
        QVERIFY(Near(eyeNow()[0], 1000) && Near(eyeNow()[1], -5000));  // key 1 at 2 s
        QCOMPARE(int(g_wlk.g_sensorReset), 0);
        // Cell 40 lies right of the track: the track scrolls there.
        QCOMPARE(form->routeHScroll()->value(), 40);
        QCOMPARE(form->previewCursorX(), 0);
        QCOMPARE(Vxi_GetActionStatus(parts_), 0);

        clock.advance(1000);  // 3 s
        form->previewStep();
        const auto at3 = eyeOfPath(3.0);
        QVERIFY(Near(eyeNow()[0], at3[0]) && Near(eyeNow()[1], at3[1]));
        QCOMPARE(form->routeHScroll()->value(), 40);
        QCOMPARE(form->previewCursorX(), 20 * cw);
        QCOMPARE(Vxi_GetActionStatus(parts_), 1);  // started at 2.5 s

        clock.advance(3000);  // 6 s: the end of the path
        form->previewStep();
        QVERIFY(!form->previewing());
        QCOMPARE(preview->text(), QString::fromUtf8("ﾌﾟﾚﾋﾞｭｰ"));
        QCOMPARE(Vxi_GetActionStatus(parts_), 0);
        form->cancel();
    }

    void soundsAreSetPerEvent() {
        QTemporaryDir dir;
        const QString wave = dir.filePath(QStringLiteral("bell.wav"));
        WriteWave(wave);
        Vxi_CreateNewAction(model_);
        Vxi_SetActionNum(model_, 2);
        auto soundName = [this](int event) {
            int32_t on = 0;
            vxb::EngineString name;
            Vxi_GetSound(model_, event, &on, name.out());
            return name.text();
        };
        // One key: only the start sound can be set.
        Vxi_SetActionNum(model_, 1);
        Plt::ScriptedModalForms answers;
        answers.push([](QDialog& d) {
            auto& form = static_cast<SoundForm&>(d);
            QVERIFY(form.fileNameText(0)->isEnabled());
            for (int i = 1; i < 4; ++i) QVERIFY(!form.fileNameText(i)->isEnabled() && !form.refButton(i)->isEnabled());
            d.reject();
        });
        SoundForm::SoundSet(model_, 1);

        // Two keys: the end sound chosen and confirmed; Restore and Cancel
        // keep what the action had.
        Vxi_SetActionNum(model_, 2);
        answers.push([&wave](QDialog& d) {
            auto& form = static_cast<SoundForm&>(d);
            form.fileNameText(1)->setText(wave);
            d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        SoundForm::SoundSet(model_, 2);
        QVERIFY(soundName(1).endsWith(QStringLiteral("bell.wav")));
        answers.push([](QDialog& d) {
            auto& form = static_cast<SoundForm&>(d);
            const QString was = form.fileNameText(1)->text();
            form.fileNameText(1)->setText(QStringLiteral("other.wav"));
            d.findChild<QPushButton*>(QStringLiteral("RestoreCmd"))->click();
            QCOMPARE(form.fileNameText(1)->text(), was);
            form.fileNameText(0)->setText(QStringLiteral("x.wav"));
            d.findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
        });
        SoundForm::SoundSet(model_, 2);
        QVERIFY(soundName(1).endsWith(QStringLiteral("bell.wav")));
        QVERIFY(soundName(0).isEmpty());
        QCOMPARE(answers.shown(), 3);
    }
};

QTEST_MAIN(TimelineTest)
#include "test_timeline.moc"

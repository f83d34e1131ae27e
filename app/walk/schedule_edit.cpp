// The timeline editor's selection and edit commands: the cursor and the
// range of cells on both pages, a part row of the label column, dragging a
// mark or a whole range, and Add, Cut, Copy, Paste, Delete and Shift on
// whatever is selected.
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/drw_overlay.h"
#include "core/drw_redraw.h"
#include "platform/vx_binding.h"
#include "dialogs/parts_list_form.h"
#include "walk/schedule_form.h"
#include "walk/schedule_internal.h"

using sch::ReadKey;
using sch::U;
using sch::ViewRecord;
using sch::WriteKey;

namespace {

bool IsDirectChildOfLevel(int32_t parts) { return Vxi_GetParentPartsIndex(parts) == g_sel.g_levelParts; }

const char* const kShiftPrompt = "シフトする先をマウスクリックしてください";
const char* const kShiftRefused = "１つ前のキーよりも左にはシフトできません";

}  // namespace

// ---- selection ----------------------------------------------------------------------------------

int* ScheduleForm::currentRange() { return page_ == 1 ? actionRange_ : walkRange_; }

// Ranges are kept in pixels, as the left edges of their first and last cells. With cells 8 wide,
// 16 to 40 means cells 2 to 5. A negative start means that there is no range.
int ScheduleForm::rangeFirstCell() const {
    const int* r = page_ == 1 ? actionRange_ : walkRange_;
    return r[0] < 0 ? -1 : r[0] / cw_;
}

int ScheduleForm::rangeLastCell() const {
    const int* r = page_ == 1 ? actionRange_ : walkRange_;
    return r[0] < 0 ? -1 : r[1] / cw_;
}

// Resets both pages together. selected_ holds indexes found through the range, so it must not
// outlive it.
void ScheduleForm::clearRange() {
    walkRange_[0] = walkRange_[1] = actionRange_[0] = actionRange_[1] = -1;
    selected_.clear();
    rangeDrag_ = false;
}

// Turns a height within the visible grid into a part: the scroll bar counts rows, so its value is
// added to the visible row. Below the last part the result is -1.
int32_t ScheduleForm::rowPart(int rowY) const {
    const int row = routeVScroll_->value() + rowY / ch_;
    return row >= 0 && row < int(partRows_.size()) ? partRows_[std::size_t(row)] : -1;
}

// The keys (action page, key track) or the entries of the row's part (grid)
// whose frame cell lies in the range.
void ScheduleForm::collectRange() {
    // Rebuilds selected_ in ascending index order. The drag, shift and delete code relies on that
    // when it takes front() as the first mark and back() as the last.
    selected_.clear();
    const int* r = currentRange();
    if (r[0] < 0) return;
    // Compares the left edge of the mark's cell with the left edges of the range, so marks in both
    // end cells are included.
    const auto inRange = [&](double t) {
        const int x = cellOf(t) * cw_;
        return x >= r[0] && x <= r[1];
    };
    if (page_ == 1) {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (inRange(keys_[i].time)) selected_.push_back(int(i));
    } else if (cursorPicture_ == KeyTrack) {
        keyStarts();
        // Starts at 1: the first view key has no key before it whose duration could take up a move
        // or a removal.
        for (std::size_t i = 1; i < keyStarts_.size(); ++i)
            if (inRange(keyStarts_[i])) selected_.push_back(int(i));
    } else if (cursorPicture_ == Grid) {
        const int32_t parts = rowPart(cursorRowY_);
        // A negative start belongs to a placeholder that only keeps a part listed, so it is not
        // selectable.
        for (std::size_t i = 0; i < pathActions_.size(); ++i)
            if (pathActions_[i].parts == parts && pathActions_[i].start >= 0 && inRange(pathActions_[i].start))
                selected_.push_back(int(i));
    }
}

// A clip count of -1 means nothing copied, 0 a single item and more than 0 a range with offsets;
// hence the test for >= 0. The action page also needs a cursor past the first cell, where key 0
// sits.
void ScheduleForm::updatePasteMenu() {
    bool on = false;
    if (page_ == 1)
        on = actionClipCount_ >= 0 && actionCursorX_ > 0;
    else
        on = viewClipCount_ >= 0 || pathClipCount_ >= 0;
    menuAction(QStringLiteral("PasteMenu"))->setEnabled(on);
}

void ScheduleForm::trackPress(int track, int cell, int row, bool shift) {
    stopPreview();
    shiftUsed_ = false;
    rangeDrag_ = false;
    const int d = std::max(0, cell) * cw_;
    // A waiting Shift command takes this click as its destination, before the click can move the
    // cursor or clear the range.
    if (shiftPending_) {
        completeShift(d);
        return;
    }
    if (track == ActionTrack) {
        if (part_ >= 0) actionPress(d, shift);
        return;
    }
    if (lead_ < 0) return;
    // Takes the selection off the label column; a negative value fails the row tests in the
    // commands.
    labelRow_ = -10;
    walkPress(track, d, track == Grid ? row * ch_ : 0, shift);
}

// Handles three kinds of press in this order: Shift extends a range, a press inside a range picks
// it up, and other presses set a new cursor. The range test must come before clearRange(), or a
// range could not be dragged.
void ScheduleForm::walkPress(int track, int d, int rowY, bool shift) {
    keyStarts();
    // A range lies on one track, and in the grid on one row, so a press elsewhere starts afresh.
    const bool sameRow = cursorPicture_ == track && (track != Grid || rowY == cursorRowY_);
    if (shift && sameRow && d != walkCursorX_) {
        // The range from the cursor to the clicked cell.
        const int from = std::max(0, walkCursorX_);
        walkRange_[0] = std::min(from, d);
        walkRange_[1] = std::max(from, d);
        collectRange();
        const bool any = !selected_.empty();
        setMenus(false, false, any, any);
        // Making a range does not move it; the next press inside it arms the drag.
        dragArmed_ = false;
        updatePasteMenu();
        repaintTracks();
        return;
    }
    if (sameRow && walkRange_[0] >= 0 && d >= walkRange_[0] && d <= walkRange_[1] && !selected_.empty()) {
        // A press inside the range drags it as a whole.
        walkCursorX_ = d;
        dragArmed_ = rangeDrag_ = true;
        repaintTracks();
        return;
    }
    clearRange();
    walkCursorX_ = d;
    cursorPicture_ = track;
    cursorRowY_ = rowY;
    currentIndex_ = walkHit(track, d, cursorRowY_);
    const bool hit = currentIndex_ >= 0;
    // Index 0 on the key track is the start of the path and stays put. In the grid it is just the
    // first place in the list and can move like the others.
    const bool movable = hit && (track == Grid || currentIndex_ > 0);
    setMenus(!hit, hit, hit, movable);
    dragArmed_ = movable;
    if (track == Grid) {
        // An entry that was hit names its own part; an empty cell takes the part of the row, which
        // may be -1.
        part_ = hit ? pathActions_[std::size_t(currentIndex_)].parts : rowPart(rowY);
        if (!hit && part_ < 0) menuAction(QStringLiteral("ViewEditMenu"))->setEnabled(false);
    }
    updatePasteMenu();
    if (menuAction(QStringLiteral("SyncMenu"))->isChecked()) {
        // Pixels to cells to seconds: with cells 8 wide and 30 frames a second, 240 is cell 30 and
        // so 1.0.
        const double t = double(d) / cw_ / fps_;
        ViewRecord v;
        if (Vxi_GetViewByTime(lead_, t, v.eye, v.dir, &v.fov, &v.roll, &v.distance) >= 0) {
            const vxb::EngineText name(U(sch::kCurrentView));
            // Shows the walk path's view at the clicked time by copying it into view 0, 0, and
            // skips this when the path gives no view for that time.
            Vxi_SetView(0, 0, v.eye, v.dir, v.fov, v.roll, v.distance, name.c_str());
            Drw_RefreshViews(3);
            Drw_DrawOrthoGuides();
        }
    }
    repaintTracks();
}

// The action page's counterpart of walkPress(), with the same three cases. It also has to keep the
// key fields in step with the selected key.
void ScheduleForm::actionPress(int d, bool shift) {
    if (shift && d != actionCursorX_) {
        const int from = std::max(0, actionCursorX_);
        actionRange_[0] = std::min(from, d);
        actionRange_[1] = std::max(from, d);
        // Done before the selection is collected and the fields are switched over by showKey().
        commitKeyFields();
        collectRange();
        const bool any = !selected_.empty();
        // selected_ is ascending, so testing its front is enough to learn whether key 0 is in the
        // range. A range with key 0 can be copied but not cut, deleted or shifted.
        const bool movable = any && selected_.front() > 0;
        menuAction(QStringLiteral("AddMenu"))->setEnabled(false);
        menuAction(QStringLiteral("CopyMenu"))->setEnabled(any);
        for (const char* name : {"CutMenu", "DeleteMenu", "ShiftMenu"})
            menuAction(QString::fromLatin1(name))->setEnabled(movable);
        dragArmed_ = false;
        showKey(false);
        updatePasteMenu();
        repaintTracks();
        return;
    }
    if (actionRange_[0] >= 0 && d >= actionRange_[0] && d <= actionRange_[1] && !selected_.empty()) {
        // A range that begins with the key at time 0 is not armed, so the start of the action
        // stays where it is.
        if (keys_[std::size_t(selected_.front())].time > 0) {
            actionCursorX_ = d;
            dragArmed_ = rangeDrag_ = true;
        }
        repaintTracks();
        return;
    }
    clearRange();
    actionCursorX_ = d;
    bool hit = false;
    // The index is useful without a hit too: addCommand() inserts a new key at it. Whether a key
    // was really struck is told by hit alone.
    const int index = actionHit(d, &hit);
    // Runs while currentKey_ still holds the old index, before the next line replaces it.
    if (index != currentKey_) commitKeyFields();
    currentKey_ = index;
    const bool movable = hit && index > 0;
    setMenus(!hit, false, hit, movable);
    dragArmed_ = movable;
    selectKey(index);
    showKey(movable);
    updatePasteMenu();
    if (menuAction(QStringLiteral("SyncMenu"))->isChecked()) {
        Vxi_SetHandleSW(IsDirectChildOfLevel(part_) ? 1 : 0);
        showPartAt(double(d) / cw_ / fps_);
    }
    repaintTracks();
}

// Selects a row of the label column. labelRow_ counts from the top of the whole list in pixels,
// scrolling included, so it stays right when the grid is scrolled. cursorPicture_ becomes -1,
// which sends the commands to their label-row branches.
void ScheduleForm::labelPress(int row) {
    stopPreview();
    // A press on the label column gives up a waiting Shift.
    shiftPending_ = false;
    clearRange();
    labelRow_ = (std::max(0, row) + routeVScroll_->value()) * ch_;
    walkCursorX_ = -ch_;
    cursorPicture_ = -1;
    const int index = labelRow_ / ch_;
    const bool holds = index < int(partRows_.size());
    if (holds) {
        part_ = partRows_[std::size_t(index)];
        loadAction();
        readBaseOffset();
    }
    // A row with a part allows the edit commands, while an empty row below the parts offers Add.
    setMenus(!holds, holds, holds, holds);
    // A whole part row has no single start that could be shifted, so Shift goes off even for a row
    // with a part.
    menuAction(QStringLiteral("ShiftMenu"))->setEnabled(false);
    updatePasteMenu();
    repaintTracks();
}

// ---- dragging -------------------------------------------------------------------------------------

void ScheduleForm::rangeDragTo(int cell, bool shift) {
    // Moves the selected marks by whole cells while the mouse is down. Each call works from the
    // cursor's last cell, so delta is the step since the previous call and not the distance from
    // the press.
    int* r = currentRange();
    int& cursor = page_ == 1 ? actionCursorX_ : walkCursorX_;
    int delta = cell - cursor / cw_;
    if (delta == 0 || selected_.empty()) return;
    if (shift) shiftUsed_ = true;
    const std::size_t first = std::size_t(selected_.front()), last = std::size_t(selected_.back());
    // The range keeps one cell clear of the marks before and after it.
    const auto clamp = [&](int firstCell, int lowest, int lastCell, int highest) {
        // lowest and highest are the outermost cells allowed. With the first mark in cell 10,
        // lowest 8 and a step of -5, delta becomes -2.
        delta = std::max(delta, lowest - firstCell);
        // highest is -1 when nothing follows. With Shift the later marks move along, so there is
        // no upper limit.
        if (!shift && highest >= 0) delta = std::min(delta, highest - lastCell);
    };
    if (page_ == 1) {
        clamp(cellOf(keys_[first].time), first > 0 ? cellOf(keys_[first - 1].time) + 1 : 0, cellOf(keys_[last].time),
              last + 1 < keys_.size() ? cellOf(keys_[last + 1].time) - 1 : -1);
        if (delta == 0) return;
        const float dt = float(delta) / float(fps_);
        // With Shift the keys behind the range move by the same time, which keeps their distances.
        const std::size_t end = shift ? keys_.size() : last + 1;
        for (std::size_t i = first; i < end; ++i) keys_[i].time += dt;
    } else if (cursorPicture_ == KeyTrack) {
        keyStarts();
        // The first view key cannot be moved, as there is no key before it to lengthen.
        if (first < 1) return;
        clamp(cellOf(keyStarts_[first]), cellOf(keyStarts_[first - 1]) + 1, cellOf(keyStarts_[last]),
              last + 1 < keyStarts_.size() ? cellOf(keyStarts_[last + 1]) - 1 : -1);
        if (delta == 0) return;
        const double dt = double(delta) / fps_;
        ViewRecord v;
        // The key before the range lasts longer; without Shift the last key
        // of the range lasts shorter, so the keys after it stay.
        if (ReadKey(lead_, int32_t(first) - 1, v)) WriteKey(lead_, int32_t(first) - 1, v, v.time + dt);
        if (!shift && last + 1 < keyStarts_.size() && ReadKey(lead_, int32_t(last), v))
            WriteKey(lead_, int32_t(last), v, v.time - dt);
        // Starts follow from the durations just written, so they are computed again.
        keyStarts();
        changed_ = true;
    } else if (cursorPicture_ == Grid) {
        const int32_t parts = pathActions_[first].parts;
        const float firstStart = pathActions_[first].start, lastStart = pathActions_[last].start;
        // Looks for the nearest starts of the same part on either side of the selection, leaving
        // out selected entries and placeholders. -1 means no neighbour.
        float previous = -1, next = -1;
        for (std::size_t i = 0; i < pathActions_.size(); ++i) {
            const SchPathAction& a = pathActions_[i];
            if (a.parts != parts || a.start < 0 ||
                std::find(selected_.begin(), selected_.end(), int(i)) != selected_.end())
                continue;
            if (a.start < firstStart && a.start > previous) previous = a.start;
            if (a.start > lastStart && (next < 0 || a.start < next)) next = a.start;
        }
        clamp(cellOf(firstStart), previous >= 0 ? cellOf(previous) + 1 : 0, cellOf(lastStart),
              next >= 0 ? cellOf(next) - 1 : -1);
        if (delta == 0) return;
        const float dt = float(delta) / float(fps_);
        for (std::size_t i = 0; i < pathActions_.size(); ++i) {
            SchPathAction& a = pathActions_[i];
            const bool chosen = std::find(selected_.begin(), selected_.end(), int(i)) != selected_.end();
            // lastStart is a copy taken before the loop, so the test still holds after the last
            // selected entry itself has moved.
            if (chosen || (shift && a.parts == parts && a.start > lastStart)) a.start += dt;
        }
    }
    // The range and cursor follow the step really taken after clamping; the next call measures
    // from this new cursor.
    r[0] += delta * cw_;
    r[1] += delta * cw_;
    cursor += delta * cw_;
    repaintTracks();
}

// Writes the result of a range drag. Action keys and grid entries changed only in memory during
// the drag, while the key track wrote its durations to the engine on the way and has nothing left
// to do.
void ScheduleForm::rangeRelease(bool shift) {
    if (page_ == 1) {
        storeAction();
        return;
    }
    if (cursorPicture_ != Grid || selected_.empty()) return;
    const int32_t parts = pathActions_[std::size_t(selected_.front())].parts;
    const float lastStart = pathActions_[std::size_t(selected_.back())].start;
    for (std::size_t i = 0; i < pathActions_.size(); ++i) {
        SchPathAction& a = pathActions_[i];
        const bool chosen = std::find(selected_.begin(), selected_.end(), int(i)) != selected_.end();
        // shiftUsed_ remembers that Shift was held at some point of the drag. The later entries
        // have then moved in memory and must be written even if the key was let go first.
        const bool later = (shiftUsed_ || shift) && a.parts == parts && a.start > lastStart;
        if ((chosen || later) && a.entry >= 0) Vxi_SetPathAction(lead_, a.entry, a.start, a.parts);
    }
    changed_ = true;
}

// Drags a single mark, or passes on to rangeDragTo() when a range was picked up. Presses on marks
// that may not move leave dragArmed_ false and end here.
void ScheduleForm::trackDrag(int cell, bool shift) {
    if (!dragArmed_) return;
    cell = std::max(0, cell);
    if (rangeDrag_) {
        rangeDragTo(cell, shift);
        return;
    }
    if (page_ == 1) {
        // Action key: not onto the cells of its neighbours.
        const int k = currentKey_;
        if (k <= 0 || k >= int(keys_.size())) return;
        // The mouse is still in the same cell, so there is nothing to do.
        if (cell * cw_ == actionCursorX_) return;
        double l = double(cell) / fps_;
        // Stops one frame short of a neighbour. With 30 frames a second and the previous key at
        // 1.0, the earliest place is floor(31) / 30, about 1.033.
        if (l < keys_[k - 1].time + 1.0 / fps_)
            l = std::floor(keys_[k - 1].time * fps_ + 1) / fps_;
        else if (k + 1 < int(keys_.size()) && l > keys_[k + 1].time - 1.0 / fps_)
            l = std::floor(keys_[k + 1].time * fps_ - 1) / fps_;
        actionCursorX_ = cellOf(l) * cw_;
        // Taken before the key changes, since with Shift the same amount goes to this key and to
        // those after it.
        const float delta = float(l) - keys_[k].time;
        if (shift)
            for (std::size_t i = std::size_t(k); i < keys_.size(); ++i) keys_[i].time += delta;
        else
            keys_[std::size_t(k)].time = float(actionCursorX_ / cw_) / float(fps_);
        repaintTracks();
        return;
    }
    const int d = cell * cw_;
    if (d == walkCursorX_ || lead_ < 0) return;
    if (shift) shiftUsed_ = true;
    if (cursorPicture_ == KeyTrack) {
        const int k = currentIndex_;
        if (k < 1 || k >= int(keyStarts_.size())) return;
        int target = cell;
        // The target stays at least one cell past the key before it, and without Shift one cell
        // short of the key after it.
        const int before = cellOf(keyStarts_[std::size_t(k) - 1]);
        if (target <= before) target = before + 1;
        if (k + 1 < int(keyStarts_.size())) {
            const int after = cellOf(keyStarts_[std::size_t(k) + 1]);
            if (!shift && target >= after) target = after - 1;
        }
        if (target * cw_ == walkCursorX_) return;
        // The move is counted from the cursor's cell and added to the key's exact start, so a
        // start that lies between two frames keeps its fraction.
        const double delta = double(target) / fps_ - double(walkCursorX_) / cw_ / fps_;
        const double startK = keyStarts_[std::size_t(k)] + delta;
        // View keys store durations, so moving a key means lengthening the one before it. With
        // starts 0, 2 and 5, moving the second to 3 makes key 0 last 3.
        writeKeyTime(k - 1, startK - keyStarts_[std::size_t(k) - 1]);
        // Key k is shortened by as much, from 3 to 2 in that example, so the next key stays at 5.
        // With Shift it keeps its 3 and the next key goes to 6.
        if (!shift && k + 1 < int(keyStarts_.size())) writeKeyTime(k, keyStarts_[std::size_t(k) + 1] - startK);
        keyStarts();
        walkCursorX_ = target * cw_;
        changed_ = true;
    } else if (cursorPicture_ == Grid) {
        SchPathAction& a = pathActions_[std::size_t(currentIndex_)];
        double start = std::max(0.0, double(d) / cw_ / fps_);
        // Not closer than one cell to the part's neighbouring starts.
        float previous = -1, next = -1;
        for (const SchPathAction& o : pathActions_) {
            // Other parts do not limit the move, and neither do placeholders with a negative
            // start.
            if (&o == &a || o.parts != a.parts || o.start < 0) continue;
            if (o.start < a.start && (previous < 0 || o.start > previous)) previous = o.start;
            if (o.start > a.start && (next < 0 || o.start < next)) next = o.start;
        }
        // Too close to the earlier start, the entry goes to the cell right after it; the next line
        // does the same on the other side unless Shift carries the later entries along.
        if (previous >= 0 && start < previous + 1.0 / fps_) start = (cellOf(previous) + 1) / double(fps_);
        if (next >= 0 && !shift && start > next - 1.0 / fps_) start = (cellOf(next) - 1) / double(fps_);
        const float delta = float(start) - a.start;
        // The later entries move before a.start is replaced, because the test for "later" needs
        // its old value.
        if (shift)
            for (SchPathAction& o : pathActions_)
                if (&o != &a && o.parts == a.parts && o.start > a.start) o.start += delta;
        a.start = float(start);
        walkCursorX_ = cellOf(start) * cw_;
    }
    repaintTracks();
}

// Ends a drag and writes what was changed in memory. A single view key needs nothing here, as
// trackDrag() wrote its durations already.
void ScheduleForm::trackRelease(bool shift) {
    if (!dragArmed_) return;
    dragArmed_ = false;
    if (rangeDrag_) {
        rangeDrag_ = false;
        rangeRelease(shift);
        return;
    }
    if (page_ == 1) {
        storeAction();
        return;
    }
    if (cursorPicture_ == Grid && currentIndex_ >= 0) {
        SchPathAction& a = pathActions_[std::size_t(currentIndex_)];
        // The time is taken from the cursor's cell, so the stored start falls on a whole frame.
        if (a.entry >= 0) Vxi_SetPathAction(lead_, a.entry, double(walkCursorX_) / cw_ / fps_, a.parts);
        // Shift may have been released before the mouse button, so the flag from the drag counts
        // as well.
        if (shiftUsed_ || shift)
            for (SchPathAction& o : pathActions_)
                if (&o != &a && o.parts == a.parts && o.start > a.start && o.entry >= 0)
                    Vxi_SetPathAction(lead_, o.entry, o.start, o.parts);
        changed_ = true;
    }
}

// ---- part rows ---------------------------------------------------------------------------------

int32_t ScheduleForm::pickPart() {
    // The form is hidden while the parts list is open and comes back afterwards. Callers treat a
    // result of 0 or less as no choice.
    hide();
    int32_t chosen = -1;
    PartsListForm::selectPartsIndexWithoutRoot(chosen, sch::Owner());
    show();
    return chosen;
}

void ScheduleForm::addActionTab() {
    // An enabled tab bar means that the action tab is already there, so calling this for each new
    // row adds it once.
    if (tab_->isEnabled()) return;
    guard_ = true;
    tab_->addTab(U("動作設定"));
    tab_->setEnabled(true);
    guard_ = false;
}

// A new grid row for `parts`; with `takeAction` the part becomes the
// current one (given a model and an action when it has none).
int ScheduleForm::appendPartRow(int32_t parts, bool takeAction) {
    if (takeAction) {
        part_ = parts;
        readBaseOffset();
        loadAction();
    }
    partRows_.push_back(parts);
    guard_ = true;
    // Ten rows more than there are parts, so empty rows can be scrolled into view and clicked to
    // add a part.
    routeVScroll_->setMaximum(int(partRows_.size()) + 10);
    guard_ = false;
    addActionTab();
    return int(partRows_.size()) - 1;
}

void ScheduleForm::deletePartPathActions(int32_t parts) {
    // Runs from the end, so an erase does not shift the entries still to be looked at. An entry is
    // deleted in the engine first, while its number can still be read.
    for (std::size_t i = pathActions_.size(); i-- > 0;) {
        if (pathActions_[i].parts != parts) continue;
        if (pathActions_[i].entry >= 0) Vxi_DeletePathAction(lead_, pathActions_[i].entry);
        pathActions_.erase(pathActions_.begin() + std::ptrdiff_t(i));
    }
}

// The rows below move up by one row; without rows the walk-path page
// stands alone again.
void ScheduleForm::removePartRow(int row) {
    // Removes the row alone; deleteSelection() has deleted the part's entries before it calls
    // this.
    if (row < 0 || row >= int(partRows_.size())) return;
    partRows_.erase(partRows_.begin() + row);
    for (SchPathAction& a : pathActions_)
        if (a.rowY > row * ch_) a.rowY -= ch_;
    // If the current part lost its row, the first remaining one takes over, and -1 stands for no
    // parts at all.
    if (partRows_.empty()) {
        part_ = -1;
        singleTab(true);
    } else if (std::find(partRows_.begin(), partRows_.end(), part_) == partRows_.end()) {
        part_ = partRows_.front();
    }
    menuAction(QStringLiteral("ViewEditMenu"))->setEnabled(false);
}

// ---- commands --------------------------------------------------------------------------------------

void ScheduleForm::addCommand() {
    stopPreview();
    if (page_ == 1) {
        if (actionCursorX_ < 0 || part_ < 0) return;
        bool hit = false;
        // Without a hit, i is the place in time order where the new key belongs, so the insert
        // below keeps keys_ sorted.
        const int i = actionHit(actionCursorX_, &hit);
        if (hit) return;
        commitKeyFields();
        // Inside the action the key takes the pose of the key it comes before;
        // after the last key it starts at the base pose (a zero size would
        // make the part vanish while the action plays).
        SchActionKey key = i < int(keys_.size()) ? keys_[std::size_t(i)] : SchActionKey{};
        key.time = float(actionCursorX_ / cw_) / float(fps_);
        keys_.insert(keys_.begin() + i, key);
        selectKey(i);
        showKey(true);
        setMenus(false, false, true, true);
        changed_ = true;
        repaintTracks();
        return;
    }
    if (lead_ < 0) return;
    if (cursorPicture_ < 0) {
        // A label row below the parts: a part listed with a placeholder
        // entry that never starts.
        if (labelRow_ < 0 || labelRow_ / ch_ < int(partRows_.size())) return;
        const int32_t chosen = pickPart();
        // A part has one row, so choosing one that is already listed does nothing.
        if (chosen <= 0 || rowOfPart(chosen) >= 0) return;
        // The start of -1 keeps the entry out of hits, ranges and neighbour tests, while its
        // engine entry keeps the part on the path.
        SchPathAction entry{-1, int(partRows_.size()) * ch_, chosen, Vxi_CreatePathAction(lead_)};
        Vxi_SetPathAction(lead_, entry.entry, -1.0, chosen);
        pathActions_.push_back(entry);
        appendPartRow(chosen, true);
        changed_ = true;
        // labelPress() expects a visible row and adds the scroll value itself, so that value is
        // taken off here.
        labelPress(int(partRows_.size()) - 1 - routeVScroll_->value());
        return;
    }
    if (walkCursorX_ < 0) return;
    changed_ = true;
    const double t = double(walkCursorX_) / cw_ / fps_;
    if (cursorPicture_ == KeyTrack) {
        // The engine puts the key in, so the starts are read again before walkHit() can find its
        // index.
        Vxi_InsertViewByTime(lead_, t);
        keyStarts();
        currentIndex_ = walkHit(KeyTrack, walkCursorX_, 0);
        setMenus(false, true, true, true);
    } else if (cursorPicture_ == Grid) {
        int32_t parts = rowPart(cursorRowY_);
        int row = routeVScroll_->value() + cursorRowY_ / ch_;
        // An empty grid row asks for a part first. If the chosen part already has a row elsewhere,
        // the entry goes there and no second row is made.
        if (parts < 0) {
            const int32_t chosen = pickPart();
            if (chosen <= 0) return;
            parts = chosen;
            row = rowOfPart(parts);
            if (row < 0) row = appendPartRow(parts, true);
        }
        SchPathAction entry{float(t), row * ch_, parts, -1};
        storePathAction(entry);
        pathActions_.push_back(entry);
        // Sorting may move entries, so the index of the new one is looked up afterwards through
        // the cursor.
        sortPartPathActions(parts);
        currentIndex_ = walkHit(Grid, walkCursorX_, cursorRowY_);
        setMenus(false, true, true, true);
    }
    repaintTracks();
}

// Copies what the cursor, the range or the label row selects into the
// clipboard of its kind.
void ScheduleForm::copySelection() {
    if (page_ == 1) {
        if (part_ < 0) return;
        commitKeyFields();
        actionClip_.clear();
        if (actionRange_[0] >= 0) {
            // Times are kept relative to the start of the range, not to its first key. With the
            // range starting at 1.0, a key at 1.5 is kept as 0.5 and lands half a second after the
            // cursor when pasted.
            const float base = float(actionRange_[0] / cw_) / float(fps_);
            for (int i : selected_) {
                SchActionKey k = keys_[std::size_t(i)];
                k.time -= base;
                actionClip_.push_back(k);
            }
            if (!actionClip_.empty()) actionClipCount_ = int(actionClip_.size());
            return;
        }
        bool hit = false;
        const int i = actionHit(actionCursorX_, &hit);
        if (actionCursorX_ < 0 || !hit) return;
        actionClip_.push_back(keys_[std::size_t(i)]);
        // A count of 0 marks a single key, and pasteCommand() then ignores the time stored with
        // it.
        actionClipCount_ = 0;
        return;
    }
    if (lead_ < 0) return;
    const auto viewOf = [this](int32_t key, double offset, ViewClip& c) {
        ViewRecord v;
        if (!ReadKey(lead_, key, v)) return false;
        // The order is eye, direction, field of view, roll and distance. pasteCommand() takes the
        // values apart by these positions, so both must change together.
        const float values[9] = {v.eye[0], v.eye[1], v.eye[2], v.dir[0], v.dir[1], v.dir[2], v.fov, v.roll, v.distance};
        std::copy(values, values + 9, c.values);
        c.offset = offset;
        return true;
    };
    const bool range = walkRange_[0] >= 0;
    const double base = range ? double(walkRange_[0] / cw_) / fps_ : 0;
    if (cursorPicture_ == KeyTrack) {
        keyStarts();
        // Collected in a local list first, so a copy that finds nothing leaves the earlier
        // clipboard as it was.
        std::vector<ViewClip> clip;
        if (range) {
            for (int i : selected_) {
                ViewClip c;
                if (viewOf(i, keyStarts_[std::size_t(i)] - base, c)) clip.push_back(c);
            }
        } else if (currentIndex_ >= 0) {
            ViewClip c;
            if (viewOf(currentIndex_, 0, c)) clip.push_back(c);
        }
        if (clip.empty()) return;
        viewClip_ = clip;
        viewClipCount_ = range ? int(clip.size()) : 0;
    } else if (cursorPicture_ == Grid) {
        std::vector<PathClip> clip;
        if (range) {
            // The part is kept with the offset, so a paste below the rows can bring each start
            // back to its own part.
            for (int i : selected_) clip.push_back({pathActions_[std::size_t(i)].parts, pathActions_[std::size_t(i)].start - base});
        } else if (currentIndex_ >= 0) {
            clip.push_back({pathActions_[std::size_t(currentIndex_)].parts, 0});
        }
        if (clip.empty()) return;
        pathClip_ = clip;
        pathClipCount_ = range ? int(clip.size()) : 0;
    } else if (labelRow_ >= 0 && labelRow_ / ch_ < int(partRows_.size())) {
        // A part row: every start of its part, at its own time.
        const int32_t parts = partRows_[std::size_t(labelRow_ / ch_)];
        // These times are absolute, unlike those of a range, which fits a paste on the label
        // column with a base of 0.
        pathClip_.clear();
        for (const SchPathAction& a : pathActions_)
            if (a.parts == parts && a.start >= 0) pathClip_.push_back({parts, a.start});
        pathClipCount_ = pathClip_.empty() ? -1 : int(pathClip_.size());
    }
}

void ScheduleForm::copyCommand() {
    stopPreview();
    copySelection();
    updatePasteMenu();
    if (page_ == 1 ? actionClipCount_ >= 0 : viewClipCount_ >= 0 || pathClipCount_ >= 0)
        menuAction(QStringLiteral("PasteMenu"))->setEnabled(true);
}

// Removes what the cursor, the range or the label row selects; false when
// nothing was removed.
bool ScheduleForm::deleteSelection() {
    if (page_ == 1) {
        if (actionRange_[0] >= 0) {
            // Key 0 holds the start of the action and is not deleted; since selected_ is
            // ascending, its front tells whether key 0 is included.
            if (selected_.empty() || selected_.front() <= 0) return false;
            // Goes from the highest index down, so that the lower ones remain valid.
            for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) keys_.erase(keys_.begin() + *it);
            // Read before clearRange() empties selected_.
            const int at = selected_.front();
            clearRange();
            selectKey(at);
        } else {
            if (currentKey_ <= 0 || currentKey_ >= int(keys_.size())) return false;
            keys_.erase(keys_.begin() + currentKey_);
            selectKey(currentKey_);
        }
        showKey(false);
        return true;
    }
    if (lead_ < 0) return false;
    if (cursorPicture_ == KeyTrack) {
        keyStarts();
        if (walkRange_[0] >= 0) {
            if (selected_.empty() || selected_.front() < 1) return false;
            // The times of the removed keys go to the key before them.
            double sum = 0;
            ViewRecord v;
            // Deletes from the back for the same reason as above and adds up the durations. With
            // keys lasting 2, 3 and 4, removing the middle one makes the first last 5, and the
            // third still starts at 5.
            for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) {
                if (ReadKey(lead_, *it, v)) sum += v.time;
                Vxi_DeleteView(lead_, *it);
            }
            const int32_t before = selected_.front() - 1;
            if (ReadKey(lead_, before, v)) WriteKey(lead_, before, v, v.time + sum);
            clearRange();
        } else {
            const int k = currentIndex_;
            // A single key is removed only from a path of three or more, and not when it is the
            // first.
            if (keyStarts_.size() < 3 || k < 1 || k >= int(keyStarts_.size())) return false;
            ViewRecord gone, before;
            ReadKey(lead_, k, gone);
            ReadKey(lead_, k - 1, before);
            // The key before takes over the duration, so later keys keep their start times.
            WriteKey(lead_, k - 1, before, before.time + gone.time);
            Vxi_DeleteView(lead_, k);
        }
        keyStarts();
    } else if (cursorPicture_ == Grid) {
        // A single entry is treated as a range of one. With no current entry the list holds -1 and
        // the check below refuses it.
        std::vector<int> gone = walkRange_[0] >= 0 ? selected_ : std::vector<int>{currentIndex_};
        if (gone.empty() || gone.front() < 0 || gone.back() >= int(pathActions_.size())) return false;
        std::sort(gone.begin(), gone.end());
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            const SchPathAction& a = pathActions_[std::size_t(*it)];
            if (a.entry >= 0) Vxi_DeletePathAction(lead_, a.entry);
            pathActions_.erase(pathActions_.begin() + *it);
        }
        clearRange();
    } else if (labelRow_ >= 0 && labelRow_ / ch_ < int(partRows_.size())) {
        const int row = labelRow_ / ch_;
        // The part is read from the row and its entries are deleted before the row goes, because
        // afterwards this index belongs to the next part.
        deletePartPathActions(partRows_[std::size_t(row)]);
        removePartRow(row);
        labelRow_ = -10;
    } else {
        return false;
    }
    // The indexes have shifted, so the old one must not be used again.
    currentIndex_ = -1;
    changed_ = true;
    return true;
}

void ScheduleForm::deleteCommand() {
    stopPreview();
    if (!deleteSelection()) return;
    // Add is offered again when a cursor still stands on a track; after a whole row was deleted
    // there is none.
    setMenus(page_ == 1 || cursorPicture_ >= 0, false, false, false);
    updatePasteMenu();
    repaintTracks();
}

void ScheduleForm::cutCommand() {
    stopPreview();
    // A single key of a walk path of two keys is not cut.
    if (page_ == 0 && cursorPicture_ == KeyTrack && walkRange_[0] < 0 && keyStarts().size() < 3) return;
    // Copied first, as the deletion removes the marks and clears the range.
    copySelection();
    if (!deleteSelection()) return;
    setMenus(page_ == 1 || cursorPicture_ >= 0, false, false, false);
    updatePasteMenu();
    repaintTracks();
}

// Entries of the path-action clipboard on the row of `rowParts` (every
// entry becomes a start of that part), or, for -1, each on the row of its
// own part (made when missing); `base` is added to the copied times.
void ScheduleForm::pasteEntries(int32_t rowParts, double base, bool rowOwnsEntries) {
    const auto hasStart = [this](int32_t parts, double start) {
        for (const SchPathAction& a : pathActions_)
            if (a.parts == parts && a.start >= 0 && std::fabs(double(a.start) - start) < 1e-6) return true;
        return false;
    };
    for (const PathClip& c : pathClip_) {
        const int32_t parts = rowOwnsEntries ? rowParts : c.parts;
        // Base plus copied time: a cursor at 2.0 and an offset of 0.5 give 2.5. Times before 0 are
        // raised to 0, since a negative start would mean a placeholder.
        const double start = std::max(0.0, base + c.time);
        int row = rowOfPart(parts);
        // A part without a row gets one. It becomes the current part only when a single entry is
        // pasted, so a paste of several does not run through them.
        if (row < 0) row = appendPartRow(parts, pathClip_.size() == 1);
        // A start that the part already has is not doubled.
        if (hasStart(parts, start)) continue;
        SchPathAction entry{float(start), row * ch_, parts, -1};
        storePathAction(entry);
        pathActions_.push_back(entry);
        sortPartPathActions(parts);
    }
    changed_ = true;
}

// Pastes the clipboard that belongs to the selected track. The action page refuses the first cell,
// where key 0 has its place.
void ScheduleForm::pasteCommand() {
    stopPreview();
    if (page_ == 1) {
        if (actionClipCount_ < 0 || actionCursorX_ <= 0 || part_ < 0) return;
        const float cursorTime = float(actionCursorX_ / cw_) / float(fps_);
        int at = -1;
        for (const SchActionKey& clip : actionClip_) {
            // A range keeps its spacing from the cursor on, while a single key lands right on the
            // cursor.
            const float t = cursorTime + (actionClipCount_ > 0 ? clip.time : 0.0f);
            std::size_t i = 0;
            while (i < keys_.size() && keys_[i].time < t) ++i;
            SchActionKey key = clip;
            key.time = t;
            // i is the first key not earlier than t. If it has the very same time it is replaced;
            // otherwise the new key goes in before it, which keeps keys_ in order.
            if (i < keys_.size() && keys_[i].time == t) {
                if (i == 0) continue;  // key 0 keeps the base pose
                keys_[i] = key;
            } else {
                keys_.insert(keys_.begin() + std::ptrdiff_t(i), key);
            }
            if (at < 0) at = int(i);
        }
        // Nothing was pasted, so the selection and menus stay as they were.
        if (at < 0) return;
        clearRange();
        bool hit = false;
        selectKey(actionHit(actionCursorX_, &hit));
        showKey(hit && currentKey_ > 0);
        setMenus(false, false, true, true);
        storeAction();
        if (menuAction(QStringLiteral("SyncMenu"))->isChecked() && hit) {
            float p[3], r[3], s[3];
            // The part itself is set from an absolute pose, so the key's pose is converted before
            // the part is moved to show it.
            toAbsolutePose(keys_[std::size_t(currentKey_)], p, r, s);
            Vxi_SetPartsOffset(part_, p, r, s);
            Drw_RefreshViews(5);
        }
        repaintTracks();
        return;
    }
    if (lead_ < 0) return;
    if (cursorPicture_ == KeyTrack) {
        if (viewClipCount_ < 0 || walkCursorX_ < 0) return;
        const double cursorTime = double(walkCursorX_) / cw_ / fps_;
        const vxb::EngineText name(U(sch::kCurrentView));
        for (const ViewClip& c : viewClip_) {
            const double t = cursorTime + (viewClipCount_ > 0 ? c.offset : 0.0);
            // Read again for each clip, because an inserted key changes the starts and indexes
            // behind it.
            keyStarts();
            int32_t key = -1;
            for (std::size_t i = 0; i < keyStarts_.size(); ++i)
                if (std::fabs(keyStarts_[i] - t) < 1e-6) key = int32_t(i);
            // Where no key starts at this time one is inserted, and its view is then overwritten
            // by the copied one. An existing key keeps its place and duration and takes just the
            // view.
            if (key < 0) key = Vxi_InsertViewByTime(lead_, t);
            if (key < 0) continue;
            Vxi_SetView(lead_, key, c.values, c.values + 3, c.values[6], c.values[7], c.values[8], name.c_str());
        }
        clearRange();
        keyStarts();
        currentIndex_ = walkHit(KeyTrack, walkCursorX_, 0);
        changed_ = true;
    } else if (cursorPicture_ == Grid) {
        if (pathClipCount_ < 0 || walkCursorX_ < 0) return;
        // On a row with a part the copied starts all go to that part; on an empty row each goes
        // back to the part it was copied from.
        pasteEntries(rowPart(cursorRowY_), double(walkCursorX_) / cw_ / fps_, rowPart(cursorRowY_) >= 0);
        clearRange();
        currentIndex_ = walkHit(Grid, walkCursorX_, cursorRowY_);
        setMenus(false, true, true, true);
    } else if (labelRow_ >= 0) {
        if (pathClipCount_ < 0) return;
        const int row = labelRow_ / ch_;
        const int32_t parts = row < int(partRows_.size()) ? partRows_[std::size_t(row)] : -1;
        // The copied times are taken as they stand.
        pasteEntries(parts, 0, parts >= 0);
        // Selects the row that received the paste. On an empty row that is the row of the first
        // copied entry, which pasteEntries() has made if it was missing.
        labelPress(rowOfPart(parts >= 0 ? parts : pathClip_.front().parts) - routeVScroll_->value());
        return;
    }
    repaintTracks();
}

void ScheduleForm::shiftCommand() {
    stopPreview();
    // Nothing moves yet: the next trackPress() brings the destination to completeShift(), and a
    // press on the label column cancels it.
    shiftPending_ = true;
    status_->showMessage(U(kShiftPrompt));
}

// The click after Shift: the selected key or entry (or the first of the
// range) and every later one move to the clicked cell.
void ScheduleForm::completeShift(int d) {
    const double target = double(d) / cw_ / fps_;
    // A refusal leaves shiftPending_ set, so the user can click another place at once.
    const auto refuse = [this] { status_->showMessage(U(kShiftRefused)); };
    const int* r = currentRange();
    const bool range = r[0] >= 0;
    const double rangeStart = range ? double(r[0] / cw_) / fps_ : 0;
    double moved = 0;
    if (page_ == 1) {
        const int e = range ? (selected_.empty() ? -1 : selected_.front()) : currentKey_;
        // With nothing to shift, or just key 0, the command is dropped instead of waiting for
        // another click.
        if (e <= 0 || e >= int(keys_.size())) {
            shiftPending_ = false;
            status_->clearMessage();
            return;
        }
        if (cellOf(target) <= cellOf(keys_[std::size_t(e) - 1].time)) return refuse();
        // A range is measured from its start, not from its first key. With a range from 1.0, its
        // first key at 1.2 and a click at 3.0, everything moves by 2.0 and that key lands at 3.2.
        moved = target - (range ? rangeStart : keys_[std::size_t(e)].time);
        for (std::size_t i = std::size_t(e); i < keys_.size(); ++i) keys_[i].time += float(moved);
        if (!range) actionCursorX_ = d;
        storeAction();
    } else if (cursorPicture_ == KeyTrack) {
        keyStarts();
        const int e = range ? (selected_.empty() ? -1 : selected_.front()) : currentIndex_;
        if (e < 1 || e >= int(keyStarts_.size())) {
            shiftPending_ = false;
            status_->clearMessage();
            return;
        }
        // Keeps the distance between the range's start and its first key, so h is where that key
        // is to start.
        const double h = range ? target + (keyStarts_[std::size_t(e)] - rangeStart) : target;
        if (cellOf(h) <= cellOf(keyStarts_[std::size_t(e) - 1])) return refuse();
        moved = h - keyStarts_[std::size_t(e)];
        // Only the duration before the key changes; the later keys follow by themselves, because
        // their starts are sums of durations.
        writeKeyTime(e - 1, h - keyStarts_[std::size_t(e) - 1]);
        keyStarts();
        if (!range) walkCursorX_ = d;
        changed_ = true;
    } else if (cursorPicture_ == Grid) {
        const int e = range ? (selected_.empty() ? -1 : selected_.front()) : currentIndex_;
        if (e < 0 || e >= int(pathActions_.size())) {
            shiftPending_ = false;
            status_->clearMessage();
            return;
        }
        SchPathAction& first = pathActions_[std::size_t(e)];
        moved = target - (range ? rangeStart : double(walkCursorX_) / cw_ / fps_);
        const double newStart = first.start + moved;
        float previous = -1;
        for (const SchPathAction& o : pathActions_)
            if (o.parts == first.parts && o.start >= 0 && o.start < first.start && o.start > previous) previous = o.start;
        // The new start must lie in a later cell than the part's previous start, and not before 0.
        if (newStart < 0 || (previous >= 0 && cellOf(newStart) <= cellOf(previous))) return refuse();
        // A copy is needed, because first refers into the list that the loop changes, and
        // comparing with first.start would go wrong once it has moved.
        const float from = first.start;
        for (SchPathAction& o : pathActions_) {
            // The test also skips placeholders, whose start of -1 lies before a real one.
            if (o.parts != first.parts || o.start < from) continue;
            o.start += float(moved);
            if (o.entry >= 0) Vxi_SetPathAction(lead_, o.entry, o.start, o.parts);
        }
        if (!range) walkCursorX_ = d;
        changed_ = true;
    } else {
        shiftPending_ = false;
        status_->clearMessage();
        return;
    }
    if (range) {
        // The range goes with what it holds.
        const int cells = int(std::lround(moved * fps_));
        int* mr = currentRange();
        // The end is held at or after the start, so the range stays valid even when the start was
        // stopped at 0.
        mr[0] = std::max(0, mr[0] + cells * cw_);
        mr[1] = std::max(mr[0], mr[1] + cells * cw_);
        (page_ == 1 ? actionCursorX_ : walkCursorX_) = mr[0];
    }
    shiftPending_ = false;
    status_->clearMessage();
    repaintTracks();
}

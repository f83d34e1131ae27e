// The cross-section editor's point editing: mouse presses, drags and
// releases, marking, keys, the point panel, smooth flags, deletion and the
// one-level undo.
#include <QAction>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "core/utl_input.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "shapes/mdl_edit_form.h"
#include "shapes/shp_edit_picture.h"

// Replaces the coordinates alone; the point keeps its flag and mark. An index outside the outline
// is ignored.
void Mdl_EditForm::Shp_SetXYdata(int16_t index, float x, float y) {
    if (index < 0 || index >= sec_.count()) return;
    sec_.points[index] = ShpPoint{x, y};
}

// The panel counts points from 1 and the outline from 0, so index 4 is shown as 5. An index
// outside the outline leaves the old texts standing.
void Mdl_EditForm::Shp_PanelSetData(int16_t index) {
    if (index < 0 || index >= sec_.count()) return;
    pointText_[0]->setText(QString::number(index + 1));
    pointText_[1]->setText(Utl_FormatNumber(sec_.points[index].x, QStringLiteral("0.00")));
    pointText_[2]->setText(Utl_FormatNumber(sec_.points[index].y, QStringLiteral("0.00")));
    for (QLineEdit* box : pointText_) box->setModified(false);
}

// Points, flags and marks are read in parallel, so all three get a new entry at the same index.
// The new point starts with flag 0, a corner.
void Mdl_EditForm::Shp_InsertPoint(int16_t index, float x, float y) {
    if (sec_.count() >= 32767) return;  // indices are 16-bit
    if (pointMarks_.size() < sec_.count()) pointMarks_.resize(sec_.count());
    sec_.points.insert(index, ShpPoint{x, y});
    sec_.flags.insert(index, 0);
    // The new point keeps the mark its place had.
    pointMarks_.insert(index, index < pointMarks_.size() ? pointMarks_[index] : int16_t(0));
}

// There is one saved outline and each call overwrites it, so this has to run before the change
// that undo should take back. Marks and the current point are not saved.
void Mdl_EditForm::Shp_SaveUndo() {
    undo_ = sec_;
    setEnabledCommand("undoMenu", "Undo", true);
}

void Mdl_EditForm::Shp_Undo() {
    sec_ = undo_;
    // Undoing a deletion can bring back more points than there are marks; the added places start
    // unmarked.
    if (pointMarks_.size() < sec_.count()) pointMarks_.resize(sec_.count());
    // The current point stays a point of the outline.
    currentPoint_ = static_cast<int16_t>(std::min<int>(currentPoint_, sec_.count() - 1));
}

void Mdl_EditForm::undoCommand() {
    // Once restored, the outline equals undo_ and a second undo would do nothing. The next
    // Shp_SaveUndo() enables the command again.
    setEnabledCommand("undoMenu", "Undo", false);
    Shp_Undo();
    fullRedraw();
    enableOpenCommands();
    Shp_PanelSetData(currentPoint_);
}

void Mdl_EditForm::clearMarks() {
    pointMarks_.fill(0, std::max<qsizetype>(pointMarks_.size(), sec_.count()));
}

// The height is negative, so top + height is the lower edge. A point exactly on an edge counts as
// outside.
bool Mdl_EditForm::outsideView(float x, float y) const {
    return x >= view_.left + view_.width || x <= view_.left || y >= view_.top || y <= view_.top + view_.height;
}

// The right button ends a zoom, then the arc, rotation and zoom modes each take the press for
// themselves. Outside these modes it selects, marks or inserts, and leaves pointDrag_, bandState_
// or markState_ set for the move and release handlers.
void Mdl_EditForm::pictureMousePress(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF pixel) {
    const QPointF s = toSection(pixel);
    const float x = static_cast<float>(s.x()), y = static_cast<float>(s.y());
    if (button == Qt::RightButton) {
        endZoom();
        return;
    }
    if (arcMode_ != 0) {
        Shp_MoveArcCentre(x, y);
        return;
    }
    if (rotateMode_ != 0) {
        moveHandle(x, y, false);
        return;
    }
    if (zoomMode_ != 0) {
        bandState_ = 1;
        bandStart_ = bandEnd_ = s;
        return;
    }
    const int16_t p = Shp_HitPoint(x, y);
    Shp_SaveUndo();
    if (pointMarks_.size() < sec_.count()) pointMarks_.resize(sec_.count());
    if (p < 0) {
        const int16_t seg = Shp_HitSegment(x, y);
        clearMarks();
        if (seg >= 0 && addMode_ != 0) {
            pointDrag_ = 1;
            // Segment n joins points n and n + 1, so a press on segment 2 inserts the new point as
            // 3 and the old point 3 becomes 4. The new point is then dragged like an existing one.
            Shp_InsertPoint(static_cast<int16_t>(seg + 1), x, y);
            currentPoint_ = static_cast<int16_t>(seg + 1);
            Shp_PanelSetData(currentPoint_);
            dragOrigin_ = ShpPoint{x, y};
        } else if (seg < 0) {
            bandState_ = 1;
            bandStart_ = bandEnd_ = s;
        }
    } else if (mods & Qt::ShiftModifier) {
        // Shift adds the pressed point and the current one to the group; the current point stays
        // the same.
        markState_ = 1;
        pointMarks_[currentPoint_] = 1;
        pointMarks_[p] = 1;
    } else if (mods & Qt::ControlModifier) {
        // Control marks the current point, toggles the pressed one and makes the highest marked
        // index current. With point 1 current, pressing 4 marks both and selects 4; pressing 4
        // again leaves 1 marked and current. Pressing a lone current point marks and unmarks it,
        // which ends the group.
        markState_ = 1;
        pointMarks_[currentPoint_] = 1;
        pointMarks_[p] = pointMarks_[p] == 1 ? 0 : 1;
        int16_t highest = -1;
        for (int i = 0; i < sec_.count(); ++i)
            if (pointMarks_[i] == 1) highest = static_cast<int16_t>(i);
        if (highest >= 0) {
            currentPoint_ = highest;
        } else {
            markState_ = 0;
            currentPoint_ = 1;
        }
    } else if (markState_ > 0 && pointMarks_[p] == 1) {
        // Pressing a marked point starts a move of the whole group, with this point as the
        // reference. State 2 lasts until the release sets it back to 1.
        currentPoint_ = p;
        markState_ = 2;
    } else {
        clearMarks();
        markState_ = 0;
        pointDrag_ = 1;
        currentPoint_ = p;
        Shp_PanelSetData(currentPoint_);
        // The release puts the point back here if it is dropped outside the view.
        dragOrigin_ = sec_.points[p];
    }
    picture_->update();
    notifyChange();
}

void Mdl_EditForm::pictureMouseMove(Qt::MouseButtons buttons, QPointF pixel) {
    const QPointF s = toSection(pixel);
    float x = static_cast<float>(s.x()), y = static_cast<float>(s.y());
    picture_->setCursor(zoomMode_ == 1    ? Plt::LoadPointer(QStringLiteral("zoomin.ico"))
                        : zoomMode_ == -1 ? Plt::LoadPointer(QStringLiteral("zoomout.ico"))
                                          : QCursor(Qt::ArrowCursor));
    if (arcMode_ != 0) {
        Shp_MoveArcCentre(x, y);
        return;
    }
    if (rotateMode_ != 0) {
        moveHandle(x, y, true);
        return;
    }
    if (bandState_ > 0 && (buttons & ~Qt::RightButton)) {
        QPointF end = s;
        if (zoomMode_ != 0) {
            // Square at the shorter side, the moving corner pulled in.
            const double w = end.x() - bandStart_.x(), h = end.y() - bandStart_.y();
            // A zoom band from (0, 0) to (3, -2) has the shorter side 2 and ends at (2, -2);
            // copysign keeps the direction of the drag.
            const double side = std::min(std::fabs(w), std::fabs(h));
            end = QPointF(bandStart_.x() + std::copysign(side, w), bandStart_.y() + std::copysign(side, h));
        }
        // State 2 means that the band has a size. zoomRelease() takes state 1 as a plain click, so
        // the state changes only when the end differs from the start.
        if (end != bandStart_) {
            bandEnd_ = end;
            bandState_ = 2;
        }
        picture_->update();
        return;
    }
    if (pointDrag_ == 1) {
        if (snapGrid()) Shp_SnapToGrid(x, y);
        Shp_SetXYdata(currentPoint_, x, y);
        Shp_PanelSetData(currentPoint_);
        picture_->update();
    } else if (markState_ == 2) {
        // A group snaps whatever snapGrid() says. Only the current point is aligned to the grid;
        // the others keep their distances from it.
        Shp_SnapToGrid(x, y);
        // The offset is fixed before the loop, because the loop moves the current point too. With
        // that point at (1, 1) and the pointer snapped to (1.5, 1), each marked point moves by 0.5
        // in x.
        const float dx = x - sec_.points[currentPoint_].x, dy = y - sec_.points[currentPoint_].y;
        for (int i = 0; i < sec_.count(); ++i)
            if (pointMarks_[i] == 1) sec_.points[i] = ShpPoint{sec_.points[i].x + dx, sec_.points[i].y + dy};
        picture_->update();
    }
    notifyChange();
}

void Mdl_EditForm::pictureMouseRelease(Qt::MouseButton button, QPointF pixel) {
    const QPointF s = toSection(pixel);
    float x = static_cast<float>(s.x()), y = static_cast<float>(s.y());
    if (button == Qt::RightButton || arcMode_ != 0 || rotateMode_ != 0) return;
    if (zoomMode_ != 0) {
        if (bandState_ > 0) zoomRelease(x, y);
        return;
    }
    enableOpenCommands();
    if (pointDrag_ == 1) {
        // The position is tested before snapping. A refused point returns to dragOrigin_, where
        // the press found or inserted it.
        if (outsideView(x, y)) {
            Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QStringLiteral("指定された座標は不正です。"),
                             Plt::MsgIcon::Warning);
            Shp_SetXYdata(currentPoint_, dragOrigin_.x, dragOrigin_.y);
        } else {
            if (snapGrid()) Shp_SnapToGrid(x, y);
            Shp_SetXYdata(currentPoint_, x, y);
        }
        pointDrag_ = 0;
        Shp_PanelSetData(currentPoint_);
        setEnabledCommand("RotateMenu", "rotate", false);
        setEnabledCommand("ArrangeLineMenu", "ArrangeLine", false);
        setEnabledCommand("ArrangeArcMenu", "ArrangeArc", false);
    }
    if (bandState_ > 0) {
        bandState_ = 0;
        clearMarks();
        markState_ = 0;
        // The band can be drawn in any direction, so its corners are sorted first. Points on the
        // border count as inside, and the last one found becomes current.
        const double x1 = std::min(bandStart_.x(), s.x()), x2 = std::max(bandStart_.x(), s.x());
        const double y1 = std::min(bandStart_.y(), s.y()), y2 = std::max(bandStart_.y(), s.y());
        int inside = 0;
        for (int i = 0; i < sec_.count(); ++i) {
            const ShpPoint& p = sec_.points[i];
            if (p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2) {
                pointMarks_[i] = 1;
                currentPoint_ = static_cast<int16_t>(i);
                markState_ = 1;
                ++inside;
            }
        }
        setEnabledCommand("RotateMenu", "rotate", inside > 1);
        const bool arrange = inside > 1 && !sec_.isClosed();
        setEnabledCommand("ArrangeLineMenu", "ArrangeLine", arrange);
        setEnabledCommand("ArrangeArcMenu", "ArrangeArc", arrange);
        Shp_PanelSetData(currentPoint_);
    }
    if (markState_ == 2) markState_ = 1;
    picture_->update();
    notifyChange();
}

void Mdl_EditForm::pictureDoubleClick() {
    if (arcMode_ != 0) Shp_ArrangeArc();
    else if (rotateMode_ != 0) Shp_ConfirmRotation();
    notifyChange();
}

// Returns false for a key it does not use. Arrows move the current point by 0.05, or by 0.01 with
// Control; with Shift they step through the points and stop at either end. The outline must have
// at least one point.
bool Mdl_EditForm::pictureKey(int key, Qt::KeyboardModifiers mods) {
    const bool shift = mods & Qt::ShiftModifier;
    const float step = (mods & Qt::ControlModifier) ? 0.01f : 0.05f;
    const int last = sec_.count() - 1;
    if (pointMarks_.size() < sec_.count()) pointMarks_.resize(sec_.count());
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (shift) {
            const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
            currentPoint_ = static_cast<int16_t>(std::clamp(currentPoint_ + (back ? -1 : 1), 0, last));
            dragOrigin_ = sec_.points[currentPoint_];
        } else {
            ShpPoint& p = sec_.points[currentPoint_];
            if (key == Qt::Key_Left) p.x -= step;
            else if (key == Qt::Key_Right) p.x += step;
            else if (key == Qt::Key_Up) p.y += step;
            else p.y -= step;
        }
        Shp_PanelSetData(currentPoint_);
        break;
    case Qt::Key_Space:
        sec_.flags[currentPoint_] = sec_.flags[currentPoint_] == 0 ? 1 : 0;
        break;
    case Qt::Key_Delete:
        if (markState_ <= 0) Shp_DeletePoint();
        else Shp_DeleteMarked();
        Shp_PanelSetData(currentPoint_);
        break;
    default:
        return false;
    }
    picture_->update();
    notifyChange();
    return true;
}

// Refuses at two points or fewer, so that at least two are left, and asks before it deletes.
void Mdl_EditForm::Shp_DeletePoint() {
    auto refused = [&] {
        Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QStringLiteral("指定された点は削除出来ません。"),
                         Plt::MsgIcon::Warning);
    };
    if (sec_.count() <= 2) return refused();
    if (Plt::ShowMessage(this, QStringLiteral("編集"), QStringLiteral("指定された点を削除します。よろしいですか。"),
                         Plt::MsgIcon::Question, Plt::MsgButtons::OkCancel) != Plt::MsgAnswer::Ok)
        return;
    sec_.points.removeAt(currentPoint_);
    sec_.flags.removeAt(currentPoint_);
    // After deleting point 3, point 2 is current; after deleting point 0 the index stays and names
    // the former point 1.
    if (currentPoint_ > 0) --currentPoint_;
    Shp_PanelSetData(currentPoint_);
    picture_->update();
}

void Mdl_EditForm::Shp_DeleteMarked() {
    int n = 0;
    for (int i = 0; i < sec_.count(); ++i)
        if (pointMarks_.value(i) == 1) ++n;
    // At least two points must be left: of five points, three marked ones can go but four cannot.
    if (sec_.count() - n <= 1) {
        Plt::ShowMessage(this, QStringLiteral("ドモラ２"), QStringLiteral("指定された点は削除出来ません。"),
                         Plt::MsgIcon::Warning);
        return;
    }
    if (Plt::ShowMessage(this, QStringLiteral("編集"), QStringLiteral("指定された点を削除します。よろしいですか。"),
                         Plt::MsgIcon::Question, Plt::MsgButtons::OkCancel) != Plt::MsgAnswer::Ok)
        return;
    ShpSection kept;
    QVector<int16_t> marks;
    for (int i = 0; i < sec_.count(); ++i) {
        if (pointMarks_.value(i) == 1) continue;
        kept.points.append(sec_.points[i]);
        kept.flags.append(sec_.flags[i]);
        marks.append(pointMarks_.value(i));
    }
    sec_ = kept;
    pointMarks_ = marks;
    markState_ = 0;
    // The current index changes only if it lies beyond the new end, so it may now name a different
    // point.
    if (currentPoint_ > sec_.count() - 1) currentPoint_ = static_cast<int16_t>(sec_.count() - 1);
    fullRedraw();
}

void Mdl_EditForm::deleteCommand() {
    Shp_SaveUndo();
    if (markState_ <= 0) Shp_DeletePoint();
    else Shp_DeleteMarked();
    enableOpenCommands();
}

// The current point gets the flag along with the marked ones, so this works without a group.
// paintPicture() draws flag 1 as a circle.
void Mdl_EditForm::setSmooth(int32_t flag) {
    if (flag == 1) Shp_SaveUndo();
    for (int i = 0; i < sec_.count(); ++i)
        if (i == currentPoint_ || pointMarks_.value(i) == 1) sec_.flags[i] = flag;
    fullRedraw();
}

// The value serves as mark and as state: 1 marks all points and makes them a group, 0 clears both.
void Mdl_EditForm::markAll(int16_t mark) {
    pointMarks_.fill(mark, std::max<qsizetype>(pointMarks_.size(), sec_.count()));
    markState_ = mark;
    fullRedraw();
}

// Text that is not a number is ignored. Box 0 only selects a point; the other boxes store both
// coordinates in the point that box 0 names.
void Mdl_EditForm::panelEdited(int index) {
    QLineEdit* box = pointText_[index];
    if (!Utl_ParseNumber(box->text())) return;
    const int32_t number =
        Utl_CheckIntText(pointText_[0], currentPoint_ + 1, 1, static_cast<int32_t>(sec_.count()));
    currentPoint_ = static_cast<int16_t>(number - 1);
    if (index == 0) {
        Shp_PanelSetData(currentPoint_);
        dragOrigin_ = sec_.points[currentPoint_];
        picture_->update();
        return;
    }
    const ShpPoint& p = sec_.points[currentPoint_];
    const float x = Utl_CheckRealText(pointText_[1], p.x, -1e10f, 1e6f, QStringLiteral("####0.00"));
    const float y = Utl_CheckRealText(pointText_[2], p.y, -1e10f, 1e6f, QStringLiteral("####0.00"));
    Shp_SetPointFromPanel(x, y);
    notifyChange();
}

void Mdl_EditForm::Shp_SetPointFromPanel(float x, float y) {
    Shp_SaveUndo();
    Shp_SetXYdata(currentPoint_, x, y);
    Shp_PanelSetData(currentPoint_);
    picture_->update();
}

/*
 * Edits a wall's opening, whose place and size are held in param_ as fractions of the wall: w and
 * l of g_objSize[0], h and d of g_objSize[2]. Loading takes the values from the engine and
 * applying writes them back. In between, the number boxes and the picture are two views of the
 * same param_. Leaving a box turns its length back into a fraction, and a drag in the picture
 * changes the fractions and rewrites the boxes. figure() turns the fractions into pixels for both
 * drawing and hit testing, so the two agree on where the edges are.
 */
#include "shapes/mdl_wall_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/utl_input.h"
#include "core/mai_shared.h"
#include "platform/message_box.h"
#include "vxeng_api.h"

namespace {

// Rounds to the nearest whole pixel, with halves going away from zero.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

Mdl_WallForm::Mdl_WallForm(QWidget* parent)
    : Mdl_ShapeForm(9, "Mdl_WallForm", "壁パラメータ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {
    auto* row = new QHBoxLayout;
    kindArea()->addLayout(row);
    auto* left = new QVBoxLayout;
    row->addLayout(left);
    typeCombo_ = new QComboBox(this);
    typeCombo_->setObjectName(QStringLiteral("TypeCombo"));
    typeCombo_->addItems({QStringLiteral("開口部なし"), QStringLiteral("ドア開口"), QStringLiteral("窓開口")});
    left->addWidget(typeCombo_);
    auto* grid = new QGridLayout;
    left->addLayout(grid);
    // The order W, H, L, D is shared by the box indexes in Mdl_ReadParamBoxes and the value arrays
    // in Mdl_ShowParamBoxes and move(), so a change here must be made there too.
    const char* const labels[4] = {"W", "H", "L", "D"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), this);
        label->setObjectName(Ctl("ParamLabel", i));
        paramText_[static_cast<size_t>(i)] = numberBox(Ctl("ParamText", i));
        grid->addWidget(label, i, 0);
        grid->addWidget(paramText_[static_cast<size_t>(i)], i, 1);
        // Any box rereads all of them, because the limit of L depends on W and that of D on H.
        onEnterOrLeave(paramText_[static_cast<size_t>(i)], [this] { Mdl_ReadParamBoxes(); });
    }
    sectionCheck_ = new QCheckBox(QStringLiteral("断面"), this);
    sectionCheck_->setObjectName(QStringLiteral("SectionCheck"));
    offsetCheck_ = new QCheckBox(QStringLiteral("内壁のオフセット"), this);
    offsetCheck_->setObjectName(QStringLiteral("OffsetCheck"));
    left->addWidget(sectionCheck_);
    left->addWidget(offsetCheck_);
    picture_ = new Mdl_PictureBox(QStringLiteral("WallPicture"), QSize(300, 200), this);
    picture_->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    row->addWidget(picture_);

    // activated, like clicked below, comes from the user's action and not from setCurrentIndex or
    // setChecked, so Mdl_ShowParamBoxes can set the controls without calling back into these
    // handlers.
    connect(typeCombo_, &QComboBox::activated, this, [this](int index) { typeChanged(index); });
    connect(sectionCheck_, &QCheckBox::clicked, this, [this](bool on) { param_.section = on ? 1 : 0; });
    connect(offsetCheck_, &QCheckBox::clicked, this, [this](bool on) { param_.offset = on ? 1 : 0; });
    picture_->paint = [this](QPainter& p) { draw(p); };
    picture_->pressed = [this](QPointF at) { press(at); };
    picture_->moved = [this](QPointF at) { move(at); };
    picture_->released = [this] { dragging_ = false; };
}

void Mdl_WallForm::Mdl_LoadShapeParam() {
    Vxi_GetWallParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.type, &param_.w, &param_.h, &param_.l,
                         &param_.d, &param_.section, &param_.offset);
    // The loaded values become the backup, so Mdl_ShapeParamChanged starts out false and a restore
    // returns to this state.
    Mdl_BackupShapeParam();
}

void Mdl_WallForm::Mdl_ApplyShapeParam() {
    Vxi_SetWallParameter(g_sel.g_currentModel, g_sel.g_currentShape, param_.type, &param_.w, &param_.h, &param_.l,
                         &param_.d, param_.section, param_.offset);
}

void Mdl_WallForm::Mdl_ShowParamBoxes() {
    const float width = g_sel.g_objSize[0], height = g_sel.g_objSize[2];
    const float values[4] = {param_.w * width, param_.h * height, param_.l * width, param_.d * height};
    for (size_t i = 0; i < 4; ++i) {
        paramText_[i]->setText(Mdl_LengthText(values[i]));
        // Without an opening all four boxes are disabled. D is enabled for a window alone, since a
        // door stands on the wall's bottom edge.
        paramText_[i]->setEnabled(param_.type != 0 && (i < 3 || param_.type == 2));
    }
    typeCombo_->setCurrentIndex(param_.type);
    sectionCheck_->setChecked(param_.section != 0);
    offsetCheck_->setChecked(param_.offset != 0);
    picture_->update();
}

// Reads the boxes as lengths, limits them to the wall and stores them as fractions. W and H come
// before L and D because the room left for the latter follows from the new sizes: on a wall 4
// wide, W = 3 gives w = 0.75, and L may then go up to 4 * 0.25 = 1.
void Mdl_WallForm::Mdl_ReadParamBoxes() {
    const float width = g_sel.g_objSize[0], height = g_sel.g_objSize[2];
    const QString& fmt = g_mai.g_numberFormat;
    if (param_.type == 1 || param_.type == 2) {
        param_.w = Utl_CheckRealText(paramText_[0], param_.w * width, 0, width, fmt) / width;
        param_.h = Utl_CheckRealText(paramText_[1], param_.h * height, 0, height, fmt) / height;
        if (param_.w < 1) {
            param_.l = Utl_CheckRealText(paramText_[2], param_.l * width, 0, width * (1 - param_.w), fmt) / width;
        } else {
            // An opening of full width leaves no room beside it, so the distance is forced to 0
            // and the box is rewritten to match.
            param_.l = 0;
            paramText_[2]->setText(Mdl_LengthText(0));
        }
        if (param_.type == 2) {
            if (param_.h < 1) {
                param_.d =
                    Utl_CheckRealText(paramText_[3], param_.d * height, 0, height * (1 - param_.h), fmt) / height;
            } else {
                param_.d = 0;
                paramText_[3]->setText(Mdl_LengthText(0));
            }
        }
    }
    param_.section = sectionCheck_->isChecked() ? 1 : 0;
    param_.offset = offsetCheck_->isChecked() ? 1 : 0;
    picture_->update();
}

// Switches the opening type and adjusts the fractions so that the new kind fits the wall. Changing
// to "none" leaves the sizes alone, so they are still there when an opening is chosen again.
void Mdl_WallForm::typeChanged(int type) {
    if (type == param_.type || type < 0 || type > 2) return;
    Param& p = param_;
    if (type != 0) {
        // A width that is unset or wider than the wall becomes half the wall, centred: 0.25 on the
        // left, 0.5 opening, 0.25 on the right.
        if (p.w > 1 || p.w == 0) {
            p.w = 0.5f;
            p.l = 0.25f;
        }
        if (1 - p.w < p.l) p.l = 1 - p.w;
        if (type == 1) {
            if (p.h > 1 || p.h == 0)
                p.h = 0.6666667f;
            else if (p.type == 2 && p.h + p.d < 1)
                p.h = p.h + p.d;
        } else {
            if (p.h > 1 || p.h == 0) p.h = 0.5f;
            // d must be settled before the height is cut by it. A door with h = 0.6666667 and d =
            // 0 gets d = 0.1666667 and then h = 0.5, so the top edge stays at 0.6666667.
            if (p.h + p.d > 1 || p.d == 0) p.d = (1 - p.h) / 2;
            if (p.type == 1 && p.h > p.d) p.h = p.h - p.d;
        }
    }
    // Set last, because the branches above still compare p.type as the previous type.
    p.type = type;
    Mdl_ShowParamBoxes();
}

// Refuses an opening that covers the whole wall, with a tolerance of 0.000001 on both fractions.
// Full width with a lower height, or full height with a smaller width, passes.
bool Mdl_WallForm::validate(bool) {
    if (std::fabs(param_.w - 1.0f) >= 0.000001f || std::fabs(param_.h - 1.0f) >= 0.000001f) return true;
    Plt::ShowMessage(this, QString::fromUtf8(kProductName),
                     QStringLiteral("穴の大きさは、壁の大きさと同じにはできません。"));
    return false;
}

Mdl_WallForm::Figure Mdl_WallForm::figure() const {
    Figure f;
    f.wall = Mdl_FittedFigure::fit(Mdl_PictureLayout::compute(*picture_), g_sel.g_objSize[0], g_sel.g_objSize[2]);
    // With the wall at pixel 50 and 200 pixels wide, l = 0.25 and w = 0.5 give left = 100 and
    // right = 200. The width is rounded apart from the position, so the opening keeps its pixel
    // width while it is moved sideways.
    f.left = f.wall.left + Round(f.wall.width * param_.l);
    f.right = f.left + Round(f.wall.width * param_.w);
    // Pixel y grows downwards, so heights are subtracted. A door's bottom is the wall's bottom
    // whatever d holds.
    f.bottom = param_.type == 1 ? f.wall.bottom() : f.wall.bottom() - Round(f.wall.height * param_.d);
    f.top = f.bottom - Round(f.wall.height * param_.h);
    return f;
}

void Mdl_WallForm::draw(QPainter& p) {
    const Mdl_PictureLayout l = Mdl_PictureLayout::compute(*picture_);
    const Figure f = figure();
    const Mdl_FittedFigure& w = f.wall;
    const float width = g_sel.g_objSize[0], height = g_sel.g_objSize[2];
    const QColor fore = picture_->palette().color(QPalette::WindowText);
    p.setPen(fore);
    p.setBrush(QBrush(fore, Qt::DiagCrossPattern));
    p.drawRect(w.left, w.top, w.width, w.height);
    const bool opening = param_.type != 0;
    if (opening) {
        // The hatched wall is painted first and the opening is then cut out in the background
        // colour, so this order must stay.
        p.fillRect(QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)), picture_->palette().color(QPalette::Window));
        p.setPen(Qt::black);
        // An edge gets a line where it lies inside the wall. One that falls on the wall's border
        // is left open, as the bottom of a door is.
        if (f.bottom < w.bottom()) p.drawLine(f.left, f.bottom, f.right, f.bottom);
        if (f.right < w.right()) p.drawLine(f.right, f.top, f.right, f.bottom);
        if (f.top > w.top) p.drawLine(f.left, f.top, f.right, f.top);
        if (f.left > w.left) p.drawLine(f.left, f.top, f.left, f.bottom);
    }
    p.setPen(fore);
    p.setBrush(Qt::NoBrush);
    // Height dimension.
    p.drawLine(l.xv2, w.top, l.xv2, w.bottom());
    p.drawLine(l.xv - l.t, w.top, l.xv2 + l.t, w.top);
    p.drawLine(l.xv - l.t, w.bottom(), l.xv2 + l.t, w.bottom());
    Mdl_TextUpDown(p, Mdl_LengthText(height), l.xv2 + l.t / 2, w.top, w.bottom());
    if (opening) {
        p.drawLine(l.xv, w.top, l.xv, w.bottom());
        if (f.top > w.top) p.drawLine(l.xv - l.t, f.top, l.xv + l.t, f.top);
        const int inner = l.xv + l.labelGap();
        if (f.bottom > f.top)
            Mdl_TextUpDown(p, Mdl_LengthText(param_.h * height), inner, f.top, f.bottom, w.top, w.bottom());
        // False for a door, whose bottom equals the wall's, so no sill dimension appears.
        if (f.bottom < w.bottom()) {
            p.drawLine(l.xv - l.t, f.bottom, l.xv + l.t, f.bottom);
            Mdl_TextUpDown(p, Mdl_LengthText(param_.d * height), inner, f.bottom, w.bottom(), w.top, w.bottom());
        }
    }
    // Width dimension.
    p.drawLine(w.left, l.yh2, w.right(), l.yh2);
    p.drawLine(w.left, l.yh - l.t, w.left, l.yh2 + l.t);
    p.drawLine(w.right(), l.yh - l.t, w.right(), l.yh2 + l.t);
    Mdl_TextAcross(p, Mdl_LengthText(width), w.left, w.right(), l.yh2);
    if (opening) {
        const int th = QFontMetrics(p.font()).height();
        p.drawLine(w.left, l.yh, w.right(), l.yh);
        if (f.left > w.left) {
            p.drawLine(f.left, l.yh - l.t, f.left, l.yh + l.t);
            // The text height is taken off as well, which puts the L label on the other side of
            // the dimension line from the W label and keeps the two from running into each other.
            Mdl_TextAcross(p, Mdl_LengthText(param_.l * width), w.left, f.left, l.yh - l.labelGap() - th);
        }
        if (f.right > f.left)
            Mdl_TextAcross(p, Mdl_LengthText(param_.w * width), f.left, f.right, l.yh + l.labelGap(), w.left,
                           w.right());
        if (f.right < w.right()) p.drawLine(f.right, l.yh - l.t, f.right, l.yh + l.t);
    }
}

// Decides what a drag will change. A hit value of 1 means the edge itself, 2 the whole opening, 0
// nothing. Two edges can be hit together, so a corner resizes in both directions.
void Mdl_WallForm::press(QPointF at) {
    if (param_.type == 0) return;
    const Figure f = figure();
    const double x = at.x(), y = at.y();
    // The edge tests compare one coordinate each, so an edge can also be picked on its extension
    // outside the opening.
    hitLeft_ = std::fabs(x - f.left) <= kMdlEdgeHit ? 1 : 0;
    hitRight_ = std::fabs(x - f.right) <= kMdlEdgeHit ? 1 : 0;
    hitBottom_ = std::fabs(y - f.bottom) <= kMdlEdgeHit ? 1 : 0;
    hitTop_ = std::fabs(y - f.top) <= kMdlEdgeHit ? 1 : 0;
    if (!hitLeft_ && !hitRight_ && !hitBottom_ && !hitTop_ && x > f.left && x < f.right && y > f.top && y < f.bottom) {
        hitLeft_ = hitRight_ = hitBottom_ = 2;
        hitTop_ = param_.type == 2 ? 2 : 0;
    }
    // Keeps a door on the floor: it can be moved sideways, and its top edge dragged, but its
    // bottom stays.
    if (param_.type == 1) hitBottom_ = 0;
    last_ = at.toPoint();
    dragging_ = true;
}

// Applies the pointer's step since the last event to the fractions, limiting them so that the
// opening stays within the wall.
void Mdl_WallForm::move(QPointF at) {
    if (!dragging_ || param_.type == 0) return;
    const Figure f = figure();
    if (f.wall.width <= 0 || f.wall.height <= 0) return;
    const QPoint now = at.toPoint();
    // A step in pixels becomes a fraction of the drawn wall: 20 pixels on a wall 200 wide is 0.1.
    // The check above keeps this from dividing by zero.
    const float dx = static_cast<float>(now.x() - last_.x()) / static_cast<float>(f.wall.width);
    const float dy = static_cast<float>(now.y() - last_.y()) / static_cast<float>(f.wall.height);
    last_ = now;
    Param& p = param_;
    if (hitLeft_ == 2) {
        p.l += dx;
        if (p.l < 0) p.l = 0;
        if (p.w + p.l > 1) p.l = 1 - p.w;
    } else if (hitLeft_ == 1) {
        if (dx < 0) {
            if (p.l + dx < 0) {
                p.w += p.l;
                p.l = 0;
            } else {
                p.l += dx;
                p.w -= dx;
            }
        } else if (dx > p.w) {
            p.l += p.w;
            p.w = 0;
        } else {
            p.l += dx;
            p.w -= dx;
        }
    } else if (hitRight_ == 1) {
        if (dx < 0)
            p.w = std::max(0.0f, p.w + dx);
        else if (p.w + p.l + dx < 1)
            p.w += dx;
        else
            p.w = 1 - p.l;
    }
    if (hitBottom_ == 2) {
        // Moving down is a positive dy but a smaller distance from the floor, hence the minus.
        p.d -= dy;
        if (p.d < 0) p.d = 0;
        if (p.h + p.d > 1) p.d = 1 - p.h;
    } else if (hitBottom_ == 1) {
        // Dragging the bottom edge keeps the top, so h + d is unchanged: whatever d loses, h
        // gains.
        if (dy > 0) {
            if (p.d - dy < 0) {
                p.h += p.d;
                p.d = 0;
            } else {
                p.d -= dy;
                p.h += dy;
            }
        } else if (p.h + dy < 0) {
            p.d += p.h;
            p.h = 0;
        } else {
            p.d -= dy;
            p.h += dy;
        }
    } else if (hitTop_ == 1) {
        // Dragging the top edge keeps d and limits h to between 0 and 1 - d.
        if (dy > 0)
            p.h = std::max(0.0f, p.h - dy);
        else if (p.h + p.d - dy < 1)
            p.h -= dy;
        else
            p.h = 1 - p.d;
    }
    const float width = g_sel.g_objSize[0], height = g_sel.g_objSize[2];
    const float values[4] = {p.w * width, p.h * height, p.l * width, p.d * height};
    for (size_t i = 0; i < 4; ++i) paramText_[i]->setText(Mdl_LengthText(values[i]));
    picture_->update();
}

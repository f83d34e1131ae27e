/*
 * Edits a hip or gable roof through number boxes and a plan picture that both work on param_,
 * where the ridge's extents and the thickness are fractions of the shape's size.
 * Mdl_ReadParamBoxes turns typed lengths into fractions, and Mdl_ShowParamBoxes turns them back
 * into lengths after a type or direction click. In the picture, press notes which edges are hit
 * and move turns pointer travel into fractions. Both draw and press take the ridge from figure, so
 * the lines on screen are the ones that can be grabbed.
 */
#include "shapes/mdl_roof_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/control_set.h"
#include "core/utl_input.h"
#include "vxeng_api.h"

namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

Mdl_RoofForm::Mdl_RoofForm(QWidget* parent)
    : Mdl_ShapeForm(10, "Mdl_RoofForm", "屋根パラメータ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {
    auto* row = new QHBoxLayout;
    kindArea()->addLayout(row);
    auto* left = new QVBoxLayout;
    row->addLayout(left);
    typeCombo_ = new QComboBox(this);
    typeCombo_->setObjectName(QStringLiteral("TypeCombo"));
    typeCombo_->addItems({QStringLiteral("寄せ棟"), QStringLiteral("切り妻")});
    left->addWidget(typeCombo_);
    auto* grid = new QGridLayout;
    left->addLayout(grid);
    const char* const labels[3] = {"W", "H", "厚み"};
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<size_t>(i);
        paramLabel_[k] = new QLabel(QString::fromUtf8(labels[i]), this);
        paramLabel_[k]->setObjectName(Ctl("ParamLabel", i));
        paramText_[k] = numberBox(Ctl("ParamText", i));
        grid->addWidget(paramLabel_[k], i, 0);
        grid->addWidget(paramText_[k], i, 1);
        onEnterOrLeave(paramText_[k], [this] { Mdl_ReadParamBoxes(); });
    }
    dirCheck_ = new QCheckBox(QStringLiteral("屋根方向変更"), this);
    dirCheck_->setObjectName(QStringLiteral("DirCheck"));
    left->addWidget(dirCheck_);
    picture_ = new Mdl_PictureBox(QStringLiteral("RoofPicture"), QSize(300, 200), this);
    picture_->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 7));
    row->addWidget(picture_);

    // The activated and clicked signals come from user actions only, so the setCurrentIndex and
    // setChecked calls in Mdl_ShowParamBoxes do not start these handlers again.
    connect(typeCombo_, &QComboBox::activated, this, [this](int index) { typeChanged(index); });
    connect(dirCheck_, &QCheckBox::clicked, this, [this] { directionClicked(); });
    picture_->paint = [this](QPainter& p) { draw(p); };
    picture_->pressed = [this](QPointF at) { press(at); };
    picture_->moved = [this](QPointF at) { move(at); };
    picture_->released = [this] { dragging_ = false; };
}

void Mdl_RoofForm::Mdl_LoadShapeParam() {
    Vxi_GetRoofParameter(g_sel.g_currentModel, g_sel.g_currentShape, &param_.type, &param_.w, &param_.h,
                         &param_.thickness, &param_.direction);
    Mdl_BackupShapeParam();
}

void Mdl_RoofForm::Mdl_ApplyShapeParam() {
    Vxi_SetRoofParameter(g_sel.g_currentModel, g_sel.g_currentShape, param_.type, &param_.w, &param_.h,
                         &param_.thickness, param_.direction);
}

// Shows the fractions as lengths, so a width of 8 and w of 0.25 put 2 in the first box. A hip
// enables both extents and locks the thickness; a gable enables the thickness and just the extent
// that its direction uses.
void Mdl_RoofForm::Mdl_ShowParamBoxes() {
    const float width = g_sel.g_objSize[0], depth = g_sel.g_objSize[1];
    paramText_[0]->setText(Mdl_LengthText(param_.w * width));
    paramText_[1]->setText(Mdl_LengthText(param_.h * depth));
    const bool gable = param_.type != 0, across = param_.direction != 0;
    if (gable) {
        paramText_[0]->setEnabled(across);
        paramText_[1]->setEnabled(!across);
        // The same fraction stands for another length once the direction changes, because it
        // refers to the width when direction is set and to the depth otherwise.
        paramText_[2]->setText(Mdl_LengthText(param_.thickness * (across ? width : depth)));
        paramText_[2]->setEnabled(true);
    } else {
        paramText_[0]->setEnabled(true);
        paramText_[1]->setEnabled(true);
        paramText_[2]->setText(Mdl_LengthText(param_.thickness * depth));
        paramText_[2]->setEnabled(false);
    }
    dirCheck_->setEnabled(gable);
    for (size_t i = 0; i < 3; ++i) paramLabel_[i]->setEnabled(paramText_[i]->isEnabled());
    typeCombo_->setCurrentIndex(gable ? 1 : 0);
    dirCheck_->setChecked(across);
    picture_->update();
}

void Mdl_RoofForm::Mdl_ReadParamBoxes() {
    const float width = g_sel.g_objSize[0], depth = g_sel.g_objSize[1];
    const QString& fmt = g_mai.g_numberFormat;
    param_.w = Utl_CheckRealText(paramText_[0], param_.w * width, 0, width, fmt) / width;
    param_.h = Utl_CheckRealText(paramText_[1], param_.h * depth, 0, depth, fmt) / depth;
    // The extents are read first because they set the limit for the thickness, which is the strip
    // left on one side of the ridge. With direction 0, depth 10 and h 0.4 the upper limit is 3.
    if (param_.type != 0) {
        param_.direction = dirCheck_->isChecked() ? 1 : 0;
        if (param_.direction != 0)
            param_.thickness = Utl_CheckRealText(paramText_[2], param_.thickness * width, 0,
                                                 width * (1 - param_.w) / 2, fmt) / width;
        else
            param_.thickness = Utl_CheckRealText(paramText_[2], param_.thickness * depth, 0,
                                                 depth * (1 - param_.h) / 2, fmt) / depth;
    }
    picture_->update();
}

// Pulls an oversized thickness back to half of its limit, not to the limit itself. With direction
// 0 and h 0.8 the limit is 0.1, so 0.2 becomes 0.05, while smaller values than the limit stay. At
// h 1 no room is left and the thickness becomes 0.
void Mdl_RoofForm::reduceThickness() {
    Param& p = param_;
    if (p.direction == 0 && p.thickness > (1 - p.h) / 2) p.thickness = (1 - p.h) / 4;
    if (p.direction != 0 && p.thickness > (1 - p.w) / 2) p.thickness = (1 - p.w) / 4;
}

void Mdl_RoofForm::typeChanged(int type) {
    if (type == param_.type || type < 0 || type > 1) return;
    // Capping the extents at 1 comes first, so that the limits in reduceThickness cannot turn
    // negative.
    param_.w = std::min(param_.w, 1.0f);
    param_.h = std::min(param_.h, 1.0f);
    if (type == 1) reduceThickness();
    param_.type = type;
    Mdl_ShowParamBoxes();
}

void Mdl_RoofForm::directionClicked() {
    param_.direction = dirCheck_->isChecked() ? 1 : 0;
    // The limit depends on the direction, so the thickness is checked again before the boxes are
    // refilled.
    reduceThickness();
    Mdl_ShowParamBoxes();
}

Mdl_RoofForm::Figure Mdl_RoofForm::figure() const {
    Figure f;
    f.roof = Mdl_FittedFigure::fit(Mdl_PictureLayout::compute(*picture_), g_sel.g_objSize[0], g_sel.g_objSize[1]);
    const Mdl_FittedFigure& r = f.roof;
    f.left = Round(r.left + r.width * (1 - param_.w) / 2);
    f.right = Round(r.right() - r.width * (1 - param_.w) / 2);
    f.top = Round(r.top + r.height * (1 - param_.h) / 2);
    f.bottom = Round(r.bottom() - r.height * (1 - param_.h) / 2);
    // A gable varies along one axis only, so along the other one the ridge edges are moved out to
    // the edges of the plan.
    if (param_.type != 0) {
        if (param_.direction != 0) {
            f.top = r.top;
            f.bottom = r.bottom();
        } else {
            f.left = r.left;
            f.right = r.right();
        }
    }
    return f;
}

void Mdl_RoofForm::draw(QPainter& p) {
    const Mdl_PictureLayout l = Mdl_PictureLayout::compute(*picture_);
    const Figure f = figure();
    const Mdl_FittedFigure& r = f.roof;
    const float width = g_sel.g_objSize[0], depth = g_sel.g_objSize[1];
    const bool gable = param_.type != 0, across = param_.direction != 0;
    const auto box = [&p](int x1, int y1, int x2, int y2) { p.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2))); };
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    if (gable && !across) {
        box(r.left, r.top, r.right(), f.top);
        box(r.left, f.bottom, r.right(), r.bottom());
    } else if (gable) {
        box(r.left, r.top, f.left, r.bottom());
        box(f.right, r.top, r.right(), r.bottom());
    } else {
        box(r.left, r.top, r.right(), r.bottom());
        box(f.left, f.top, f.right, f.bottom);
        p.drawLine(r.left, r.top, f.left, f.top);
        p.drawLine(r.right(), r.top, f.right, f.top);
        p.drawLine(r.left, r.bottom(), f.left, f.bottom);
        p.drawLine(r.right(), r.bottom(), f.right, f.bottom);
    }
    // Depth dimension.
    p.drawLine(l.xv2, r.top, l.xv2, r.bottom());
    p.drawLine(l.xv - l.t, r.top, l.xv2 + l.t, r.top);
    p.drawLine(l.xv - l.t, r.bottom(), l.xv2 + l.t, r.bottom());
    Mdl_TextUpDown(p, Mdl_LengthText(depth), l.xv2 + l.t / 2, r.top, r.bottom());
    // This inner line splits the depth at the ridge's ends, which a gable with direction set does
    // not have on this axis. Depth 10 and h 0.4 give a run of 3 on both sides of a middle part of
    // 4.
    if (!gable || !across) {
        p.drawLine(l.xv, r.top, l.xv, r.bottom());
        p.drawLine(l.xv - l.t, f.top, l.xv + l.t, f.top);
        p.drawLine(l.xv - l.t, f.bottom, l.xv + l.t, f.bottom);
        const QString run = Mdl_LengthText((1 - param_.h) * depth / 2);
        const int inner = l.xv + l.labelGap();
        Mdl_TextUpDown(p, run, inner, r.top, f.top, r.top, r.bottom());
        Mdl_TextUpDown(p, run, inner, f.bottom, r.bottom(), r.top, r.bottom());
        if (param_.h > 0)
            Mdl_TextUpDown(p, Mdl_LengthText(param_.h * depth), inner, f.top, f.bottom, r.top, r.bottom());
    }
    // Width dimension.
    p.drawLine(r.left, l.yh2, r.right(), l.yh2);
    p.drawLine(r.left, l.yh - l.t, r.left, l.yh2 + l.t);
    p.drawLine(r.right(), l.yh - l.t, r.right(), l.yh2 + l.t);
    Mdl_TextAcross(p, Mdl_LengthText(width), r.left, r.right(), l.yh2);
    if (!gable || across) {
        const int th = QFontMetrics(p.font()).height();
        p.drawLine(r.left, l.yh, r.right(), l.yh);
        p.drawLine(f.left, l.yh - l.t, f.left, l.yh + l.t);
        p.drawLine(f.right, l.yh - l.t, f.right, l.yh + l.t);
        const QString run = Mdl_LengthText((1 - param_.w) * width / 2);
        Mdl_TextAcross(p, run, r.left, f.left, l.yh - l.labelGap() - th);
        Mdl_TextAcross(p, run, f.right, r.right(), l.yh - l.labelGap() - th);
        if (param_.w > 0)
            Mdl_TextAcross(p, Mdl_LengthText(param_.w * width), f.left, f.right, l.yh + l.labelGap(), r.left,
                           r.right());
    }
}

// Marks the ridge edges within kMdlEdgeHit of the pointer, testing just the axes that this type
// and direction let change. One coordinate is compared per edge, so an edge can also be grabbed
// beyond its ends. Near a corner of a hip's ridge an edge is marked on both axes, and the drag
// then changes w and h together.
void Mdl_RoofForm::press(QPointF at) {
    const Figure f = figure();
    const bool gable = param_.type != 0, across = param_.direction != 0;
    hitLeft_ = hitRight_ = hitBottom_ = hitTop_ = 0;
    if (!gable || across) {
        hitLeft_ = std::fabs(at.x() - f.left) <= kMdlEdgeHit ? 1 : 0;
        hitRight_ = std::fabs(at.x() - f.right) <= kMdlEdgeHit ? 1 : 0;
    }
    if (!gable || !across) {
        hitBottom_ = std::fabs(at.y() - f.bottom) <= kMdlEdgeHit ? 1 : 0;
        hitTop_ = std::fabs(at.y() - f.top) <= kMdlEdgeHit ? 1 : 0;
    }
    last_ = at.toPoint();
    dragging_ = true;
}

void Mdl_RoofForm::move(QPointF at) {
    if (!dragging_) return;
    const Figure f = figure();
    // The travel is divided by the plan's size below, so a plan without extent ends the move here.
    if (f.roof.width <= 0 || f.roof.height <= 0) return;
    const QPoint now = at.toPoint();
    // The ridge stays centred, so both of its ends move when one is dragged and the travel counts
    // twice. In a plan 200 wide, pulling the right edge 10 pixels outward adds 0.1 to w.
    const float dx = 2.0f * static_cast<float>(now.x() - last_.x()) / static_cast<float>(f.roof.width);
    const float dy = 2.0f * static_cast<float>(now.y() - last_.y()) / static_cast<float>(f.roof.height);
    // Travel is measured from the previous event. What goes past a limit is dropped by the clamp,
    // and the edge follows again as soon as the pointer turns back.
    last_ = now;
    // When both edges are marked, as with w near 0, the left one wins. Moving it to the right
    // narrows the ridge, hence the minus sign.
    if (hitLeft_)
        param_.w -= dx;
    else if (hitRight_)
        param_.w += dx;
    param_.w = std::clamp(param_.w, 0.0f, 1.0f);
    if (hitBottom_)
        param_.h += dy;
    else if (hitTop_)
        param_.h -= dy;
    param_.h = std::clamp(param_.h, 0.0f, 1.0f);
    paramText_[0]->setText(Mdl_LengthText(param_.w * g_sel.g_objSize[0]));
    paramText_[1]->setText(Mdl_LengthText(param_.h * g_sel.g_objSize[1]));
    picture_->update();
}

/*
 * Keeps a section switch in the form and an outline in the global g_shp.g_section, and carries
 * both between controls, backup, preview picture and shape. Editing changes the shared outline,
 * after which the controls are read into the record and the picture is repainted. Applying sends
 * the outline with the recorded switch to the current shape. Since outline and backup are global,
 * the outline forms share a single backup level.
 */
#include "shapes/mdl_outline_form.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "shapes/mdl_edit_form.h"
#include "shapes/mdl_picture_box.h"

namespace {
constexpr int kPreviewPixels = 80;  // 1200 twips
}

void Mdl_OutlineForm::addOutlineControls(QPushButton* extra) {
    kindArea()->addWidget(makeSectionFrame());
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("断面形状"), this);
    label->setObjectName(QStringLiteral("Label2"));
    formPicture_ = new Mdl_PictureBox(QStringLiteral("FormPicture"), QSize(kPreviewPixels, kPreviewPixels), this);
    // The outline is read at paint time, not copied here, so after any change to g_shp.g_section
    // an update() of the picture is enough to show it.
    formPicture_->paint = [this](QPainter& p) { Mdl_DrawSectionPreview(p, formPicture_->size(), g_shp.g_section); };
    auto* buttons = new QVBoxLayout;
    auto* edit = new QPushButton(QString::fromUtf8("断面編集"), this);
    edit->setObjectName(QStringLiteral("EditCmd"));
    edit->setAutoDefault(false);
    connect(edit, &QPushButton::clicked, this, [this] { editClick(); });
    buttons->addWidget(edit);
    if (extra) {
        extra->setAutoDefault(false);
        buttons->addWidget(extra);
    }
    buttons->addStretch(1);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(formPicture_);
    row->addLayout(buttons);
    kindArea()->addLayout(row);
}

void Mdl_OutlineForm::editClick() {
    // The editor receives a callback instead of a finished record, so each call of it reads the
    // controls as they are at that moment.
    Mdl_EditForm::Edit(g_shp.g_section, shapeType(), this, [this] { return controlParams(); });
    Mdl_ReadControls();
    formPicture_->update();
}

ShpOwnerParams Mdl_OutlineForm::controlParams() const {
    ShpOwnerParams p;
    p.sectionSwitch = sectionSwitch();
    return p;
}

ShpOwnerParams Mdl_OutlineForm::recordParams() const {
    ShpOwnerParams p;
    p.sectionSwitch = section_;
    return p;
}

void Mdl_OutlineForm::Mdl_ApplyShapeParam() {
    Shp_ApplySectionToShape(shapeType(), g_sel.g_currentModel, g_sel.g_currentShape, g_shp.g_section,
                            recordParams());
}

// Compares with the last backup, so the answer is only meaningful once backupOutline has run on
// the loaded values.
bool Mdl_OutlineForm::Mdl_ShapeParamChanged() const {
    return section_ != sectionBackup_ || !(g_shp.g_section == g_shp.g_sectionBackup);
}

void Mdl_OutlineForm::readKindControls() {
    section_ = sectionSwitch();
    // A size box re-read redraws the preview too.
    formPicture_->update();
}

void Mdl_OutlineForm::fillKindControls() {
    setSectionSwitch(section_, false);
    formPicture_->update();
}

// Switch and outline are saved as a pair and must be restored as a pair. With only one of them put
// back, Mdl_ShapeParamChanged could still report a change after a restore.
void Mdl_OutlineForm::backupOutline() {
    sectionBackup_ = section_;
    g_shp.g_sectionBackup = g_shp.g_section;
}

void Mdl_OutlineForm::restoreOutline() {
    section_ = sectionBackup_;
    g_shp.g_section = g_shp.g_sectionBackup;
}

ShpSection Mdl_OutlineForm::SectionFromArrays(int32_t count, const QVector<float>& xy, const QVector<int32_t>& flags) {
    ShpSection s;
    // Stops at whichever of the count, the coordinates or the flags runs out first, so short
    // arrays are never read past their end. A count of 4 with six floats and four flags gives
    // three points. A zero or negative count gives an empty section, and points and flags stay
    // equally long.
    for (int32_t i = 0; i < count && 2 * i + 1 < xy.size() && i < flags.size(); ++i) {
        s.points.append(ShpPoint{xy[2 * i], xy[2 * i + 1]});
        s.flags.append(flags[i]);
    }
    return s;
}

// formPicture_ is null until addOutlineControls has run, and an activation change may come before
// that, hence the null test.
void Mdl_OutlineForm::changeEvent(QEvent* e) {
    // Shown again or given the focus back (also when the editor closes).
    if (e->type() == QEvent::ActivationChange && formPicture_) formPicture_->update();
    Mdl_ShapeForm::changeEvent(e);
}

void Mdl_OutlineForm::Mdl_DrawSectionPreview(QPainter& p, QSize size, const ShpSection& section) {
    float mx = 0, my = 0;
    for (const ShpPoint& pt : section.points) {
        mx = std::max(mx, std::fabs(pt.x));
        my = std::max(my, std::fabs(pt.y));
    }
    // s is half the side of the visible square: the largest absolute coordinate plus a fifth as
    // margin. Using one value for both axes keeps the proportions in a square picture.
    double s = 1.2 * (mx > my ? mx : my);
    // An outline with every point at the origin still gets a scale.
    if (!(s > 0)) s = 1.0;
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Maps -s..s to the picture and turns y over, because widget y grows downwards. With the
    // farthest point at (2, 1), s is 2.4, and in an 80 pixel picture the point lands at about
    // (73.3, 23.3).
    auto at = [&](double x, double y) {
        return QPointF((x + s) / (2 * s) * size.width(), (s - y) / (2 * s) * size.height());
    };
    p.setPen(QPen(QColor(240, 240, 240), 2));
    p.drawLine(at(0, s), at(0, -s));
    p.drawLine(at(-s, 0), at(s, 0));
    p.setPen(QPen(Qt::black, 1));
    // Starts at the second point, so an outline of no points or one point draws just the axes.
    for (qsizetype i = 1; i < section.points.size(); ++i)
        p.drawLine(at(section.points[i - 1].x, section.points[i - 1].y), at(section.points[i].x, section.points[i].y));
}

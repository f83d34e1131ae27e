// The roof dialog (shape type 10): the frame, hip or gable, the ridge's
// extent along the width and depth as fractions, the gable's slab thickness
// and direction, and the plan picture in which the ridge's ends are dragged.
#ifndef DOMORA2_SHAPES_MDL_ROOF_FORM_H
#define DOMORA2_SHAPES_MDL_ROOF_FORM_H

#include <array>

#include "shapes/mdl_picture_box.h"
#include "shapes/mdl_shape_form.h"

class QComboBox;

class Mdl_RoofForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_RoofForm(QWidget* parent);

    struct Param {
        int32_t type = 0;  // 0 hip, 1 gable
        float w = 0, h = 0, thickness = 0.05f;
        int32_t direction = 0;
        bool operator==(const Param&) const = default;
    };
    const Param& param() const { return param_; }
    void Mdl_SetParam() { Mdl_SetData(); }
    // TypeCombo's and DirCheck's clicks.
    void typeChanged(int type);
    void directionClicked();

protected:
    void Mdl_LoadShapeParam() override;
    void Mdl_BackupShapeParam() override { backup_ = param_; }
    void Mdl_RestoreShapeParam() override { param_ = backup_; }
    bool Mdl_ShapeParamChanged() const override { return !(param_ == backup_); }
    void Mdl_ApplyShapeParam() override;
    void readKindControls() override { Mdl_ShowParamBoxes(); }
    void fillKindControls() override { Mdl_ShowParamBoxes(); }
    void beforeOkRead() override { Mdl_ReadParamBoxes(); }
    void redrawAfterRestore() override { picture_->update(); }

private:
    void Mdl_ShowParamBoxes();
    void Mdl_ReadParamBoxes();
    void reduceThickness();
    void draw(QPainter& p);
    void press(QPointF at);
    void move(QPointF at);
    struct Figure {
        Mdl_FittedFigure roof;
        int left = 0, right = 0, top = 0, bottom = 0;  // the ridge
    };
    Figure figure() const;

    Param param_, backup_;
    QComboBox* typeCombo_ = nullptr;
    std::array<QLineEdit*, 3> paramText_{};
    std::array<QLabel*, 3> paramLabel_{};
    QCheckBox* dirCheck_ = nullptr;
    Mdl_PictureBox* picture_ = nullptr;
    bool dragging_ = false;
    QPoint last_;
    int hitLeft_ = 0, hitRight_ = 0, hitBottom_ = 0, hitTop_ = 0;
};

#endif

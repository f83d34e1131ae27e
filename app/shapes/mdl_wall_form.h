// The wall dialog (shape type 9): the frame, the opening (none, door or
// window) held as fractions of the wall and shown as lengths, the section
// and inner-offset switches, and the wall face picture in which the
// opening is moved and its edges dragged.
#ifndef DOMORA2_SHAPES_MDL_WALL_FORM_H
#define DOMORA2_SHAPES_MDL_WALL_FORM_H

#include <array>

#include "shapes/mdl_picture_box.h"
#include "shapes/mdl_shape_form.h"

class QComboBox;

class Mdl_WallForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_WallForm(QWidget* parent);

    struct Param {
        int32_t type = 0;  // 0 none, 1 door, 2 window
        float w = 0, h = 0, l = 0, d = 0;
        int32_t section = 1, offset = 0;
        bool operator==(const Param&) const = default;
    };
    const Param& param() const { return param_; }
    // The object fields into the boxes, then the opening boxes.
    void Mdl_SetParam() { Mdl_SetData(); }
    // The opening type chosen in TypeCombo.
    void typeChanged(int type);

protected:
    void Mdl_LoadShapeParam() override;
    void Mdl_BackupShapeParam() override { backup_ = param_; }
    void Mdl_RestoreShapeParam() override { param_ = backup_; }
    bool Mdl_ShapeParamChanged() const override { return !(param_ == backup_); }
    void Mdl_ApplyShapeParam() override;
    void readKindControls() override { Mdl_ShowParamBoxes(); }
    void fillKindControls() override { Mdl_ShowParamBoxes(); }
    bool validate(bool ok) override;
    void beforeOkRead() override { Mdl_ReadParamBoxes(); }
    void redrawAfterRestore() override { picture_->update(); }

private:
    void Mdl_ShowParamBoxes();
    void Mdl_ReadParamBoxes();
    void draw(QPainter& p);
    void press(QPointF at);
    void move(QPointF at);
    // The wall and opening rectangles in the picture.
    struct Figure {
        Mdl_FittedFigure wall;
        int left = 0, right = 0, bottom = 0, top = 0;  // the opening's edges
    };
    Figure figure() const;

    Param param_, backup_;
    QComboBox* typeCombo_ = nullptr;
    std::array<QLineEdit*, 4> paramText_{};
    QCheckBox* sectionCheck_ = nullptr;
    QCheckBox* offsetCheck_ = nullptr;
    Mdl_PictureBox* picture_ = nullptr;
    bool dragging_ = false;
    QPoint last_;
    int hitLeft_ = 0, hitRight_ = 0, hitBottom_ = 0, hitTop_ = 0;
};

#endif

// The cylinder and cone dialog (shape type 3): top ratio, side divisions,
// angle range about the axis and the section switch.
#ifndef DOMORA2_SHAPES_MDL_CYLINDER_FORM_H
#define DOMORA2_SHAPES_MDL_CYLINDER_FORM_H

#include "shapes/mdl_shape_form.h"

// Holds the cylinder's values in two copies, one being edited and one to go back to, and overrides
// the base form's steps that load, compare, restore and apply them.
class Mdl_CylinderForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_CylinderForm(QWidget* parent);

    struct Param {
        float topRatio = 1.0f;
        int32_t divisions = 16;
        float start = 0.0f, end = 360.0f;
        int32_t section = 0;
        // Exact comparison member by member, floats included, so Mdl_ShapeParamChanged reports
        // even the smallest difference in an angle or the ratio.
        bool operator==(const Param&) const = default;
    };
    const Param& param() const { return param_; }

protected:
    void Mdl_LoadShapeParam() override;
    void Mdl_BackupShapeParam() override { backup_ = param_; }
    void Mdl_RestoreShapeParam() override { param_ = backup_; }
    bool Mdl_ShapeParamChanged() const override { return !(param_ == backup_); }
    void Mdl_ApplyShapeParam() override;
    void readKindControls() override;
    void fillKindControls() override;
    void redrawAfterRestore() override { hrot_.dial->update(); }

private:
    Param param_, backup_;
    DialGroup hrot_;
};

#endif

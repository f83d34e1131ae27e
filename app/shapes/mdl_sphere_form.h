// The sphere dialog (shape type 1): latitude and longitude divisions and
// ranges and the section switch, with a latitude dial and a longitude dial.
#ifndef DOMORA2_SHAPES_MDL_SPHERE_FORM_H
#define DOMORA2_SHAPES_MDL_SPHERE_FORM_H

#include "shapes/mdl_shape_form.h"

class Mdl_SphereForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_SphereForm(QWidget* parent);

    struct Param {
        int32_t vDivisions = 8, hDivisions = 16;
        float upper = 90.0f, lower = -90.0f;
        float start = 0.0f, end = 360.0f;
        int32_t section = 0;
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
    void redrawAfterRestore() override;
    void beforeCreatedShapeDeleted() override;

private:
    Param param_, backup_;
    DialGroup vrot_, hrot_;
};

#endif

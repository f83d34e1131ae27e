// The ring dialog (shape type 5): inner ratio, the tube's section range and
// the ring's rotation range with their divisions, and the section switch.
#ifndef DOMORA2_SHAPES_MDL_RING_FORM_H
#define DOMORA2_SHAPES_MDL_RING_FORM_H

#include "shapes/mdl_shape_form.h"

class Mdl_RingForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_RingForm(QWidget* parent);

    struct Param {
        float innerRatio = 0.5f;
        int32_t sDivisions = 8, rDivisions = 16;
        float sStart = 0.0f, sEnd = 360.0f, rStart = 0.0f, rEnd = 360.0f;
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

private:
    Param param_, backup_;
    DialGroup srot_, rrot_;
};

#endif

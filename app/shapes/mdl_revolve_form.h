// The surface of revolution dialog (shape type 6): the profile turned about
// the shape's axis through an angle range in a number of divisions, with
// the smoothing switch and the section switch.
#ifndef DOMORA2_SHAPES_MDL_REVOLVE_FORM_H
#define DOMORA2_SHAPES_MDL_REVOLVE_FORM_H

#include "shapes/mdl_outline_form.h"

class Mdl_RevolveForm : public Mdl_OutlineForm {
    Q_OBJECT
public:
    explicit Mdl_RevolveForm(QWidget* parent);

    struct Param {
        int32_t divisions = 16;
        float start = 0.0f, end = 360.0f;
        int32_t smoothing = 1;
        bool operator==(const Param&) const = default;
    };
    const Param& param() const { return param_; }

protected:
    void Mdl_LoadShapeParam() override;
    void Mdl_BackupShapeParam() override;
    void Mdl_RestoreShapeParam() override;
    bool Mdl_ShapeParamChanged() const override;
    void readKindControls() override;
    void fillKindControls() override;
    void redrawAfterRestore() override;
    ShpOwnerParams controlParams() const override;
    ShpOwnerParams recordParams() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Param param_, backup_;
    DialGroup hrot_;
    QButtonGroup* smoothGroup_ = nullptr;
};

#endif

// The prism and pyramid dialog (shape type 4): top ratio, corner count and
// the section switch.
#ifndef DOMORA2_SHAPES_MDL_POLE_FORM_H
#define DOMORA2_SHAPES_MDL_POLE_FORM_H

#include "shapes/mdl_shape_form.h"

// Keeps the dialog's values in one small record with a second copy as backup, so backing up,
// restoring and change detection are plain copies and comparisons of the whole record. The load,
// apply and control overrides move that record to and from the engine and the widgets.
class Mdl_PoleForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_PoleForm(QWidget* parent);

    struct Param {
        float topRatio = 1.0f;
        int32_t corners = 8;
        int32_t section = 0;
        // Compares every member, so a field added to the record joins change detection by itself.
        // The ratio is compared exactly, without tolerance.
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
    bool validate(bool ok) override;

private:
    Param param_, backup_;
    QLineEdit* squareValue_ = nullptr;
};

#endif

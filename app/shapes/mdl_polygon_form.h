// The polyhedron dialog (shape type 0, a polygon patch): the frame and the
// smoothing and back-face switches of the mesh.
#ifndef DOMORA2_SHAPES_MDL_POLYGON_FORM_H
#define DOMORA2_SHAPES_MDL_POLYGON_FORM_H

#include "shapes/mdl_shape_form.h"

class Mdl_PolygonForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_PolygonForm(QWidget* parent);

    struct Param {
        int32_t smoothing = 0, hideBackFaces = 0;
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

private:
    Param param_, backup_;
    QCheckBox* smooth_ = nullptr;
    QCheckBox* backculling_ = nullptr;
};

#endif

// The box dialog: the shape dialog frame alone (a box is its transform);
// also serves the floor/ceiling slab (open-dialog code 99).
#ifndef DOMORA2_SHAPES_MDL_CUBE_FORM_H
#define DOMORA2_SHAPES_MDL_CUBE_FORM_H

#include "shapes/mdl_shape_form.h"

class Mdl_CubeForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    explicit Mdl_CubeForm(QWidget* parent)
        : Mdl_ShapeForm(2, "Mdl_CubeForm", "直方体パラメータ設定", Mdl_SizeLabels::WidthDepthHeight, parent) {}
};

#endif

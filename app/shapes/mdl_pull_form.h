// The extrusion dialog (shape type 7): the outline pulled into a solid and
// the switch of its end faces.
#ifndef DOMORA2_SHAPES_MDL_PULL_FORM_H
#define DOMORA2_SHAPES_MDL_PULL_FORM_H

#include "shapes/mdl_outline_form.h"

class Mdl_PullForm : public Mdl_OutlineForm {
    Q_OBJECT
public:
    explicit Mdl_PullForm(QWidget* parent);

protected:
    void Mdl_LoadShapeParam() override;
    void Mdl_BackupShapeParam() override { backupOutline(); }
    void Mdl_RestoreShapeParam() override { restoreOutline(); }
};

#endif

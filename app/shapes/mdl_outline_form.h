// What the extrusion, revolution and sweep dialogs share: the outline in
// g_shp.g_section with its backup, the section switch, the outline preview
// picture FormPicture and the button EditCmd that opens the cross-section
// editor on the shared outline.
#ifndef DOMORA2_SHAPES_MDL_OUTLINE_FORM_H
#define DOMORA2_SHAPES_MDL_OUTLINE_FORM_H

#include <QVector>

#include "shapes/mdl_shape_form.h"
#include "shapes/shp_section.h"

class QPainter;
class QPushButton;
class Mdl_PictureBox;

class Mdl_OutlineForm : public Mdl_ShapeForm {
    Q_OBJECT
public:
    using Mdl_ShapeForm::Mdl_ShapeForm;

    // EditCmd: the cross-section editor modal on the shared outline, then
    // Mdl_ReadControls.
    void editClick();
    // The section switch of the parameter record.
    int32_t sectionValue() const { return section_; }

    // Draws an outline into a square picture: axes through the origin, the
    // outline as an open polyline (a closed outline repeats its first point).
    static void Mdl_DrawSectionPreview(QPainter& p, QSize size, const ShpSection& section);

protected:
    // The section frame, the preview with its label and EditCmd; `extra`
    // (the sweep's RouteCmd) goes below EditCmd.
    void addOutlineControls(QPushButton* extra = nullptr);
    // What the editor's preview writes with the outline, read from the
    // dialog's controls as they stand.
    virtual ShpOwnerParams controlParams() const;
    // The same from the parameter record (what Preview and OK write).
    virtual ShpOwnerParams recordParams() const;

    void Mdl_ApplyShapeParam() override;
    // The outline or the section switch differ from their backups.
    bool Mdl_ShapeParamChanged() const override;
    void readKindControls() override;
    void fillKindControls() override;
    void backupOutline();
    void restoreOutline();
    // The outline of `count` points from engine arrays (x, y pairs, flags).
    static ShpSection SectionFromArrays(int32_t count, const QVector<float>& xy, const QVector<int32_t>& flags);
    void changeEvent(QEvent* e) override;

    int32_t section_ = 0, sectionBackup_ = 0;
    Mdl_PictureBox* formPicture_ = nullptr;
};

#endif

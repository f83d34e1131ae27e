// The drawing area of the cross-section editor and the pictograms of the
// editor's tool buttons.
#ifndef DOMORA2_SHAPES_SHP_EDIT_PICTURE_H
#define DOMORA2_SHAPES_SHP_EDIT_PICTURE_H

#include <QIcon>
#include <QWidget>

class Mdl_EditForm;

// Paints the editor's figures and hands mouse, key and focus events to the
// editor in pixels.
class ShpEditPicture : public QWidget {
    Q_OBJECT
public:
    ShpEditPicture(Mdl_EditForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Mdl_EditForm* form_;
};

// The pictogram of a tool button by its key ("AddMode", "Undo", ...).
QIcon Shp_ToolIcon(const QString& key);

#endif

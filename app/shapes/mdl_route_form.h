// The route point panel "経路編集": open while the route of a sweep is
// edited in the plan areas. Shows and takes the number and coordinates of
// the selected route point, switches it between corner and smooth, deletes
// it, previews the route on the shape, restores the route of its opening
// and ends the route editing with OK or Cancel. The sweep dialog is hidden
// while it is open.
#ifndef DOMORA2_SHAPES_MDL_ROUTE_FORM_H
#define DOMORA2_SHAPES_MDL_ROUTE_FORM_H

#include <QDialog>
#include <QPointer>
#include <QVector>

#include <cstdint>

class QLineEdit;
class Mdl_SweepForm;

class Mdl_RouteForm : public QDialog {
    Q_OBJECT
public:
    Mdl_RouteForm(Mdl_SweepForm* sweep, QWidget* parent);
    ~Mdl_RouteForm() override;

    void load();
    // The number and coordinates of the selected point into the boxes.
    void Mdl_ShowRoutePoint();

    void smoothClick();
    void deleteClick();
    void previewClick();
    void restoreClick();
    void okClick();
    void cancelClick();

protected:
    void reject() override;  // the close box: Cancel
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void eraseOverlay();  // drawRoute in areas 0..2 (the XOR pen)
    void drawOverlay() { eraseOverlay(); }
    void pointNumberEntered();
    void coordinateEntered(int axis);
    void restoreRoute();
    void finish();

    QPointer<Mdl_SweepForm> sweep_;
    QLineEdit* pointText_[4] = {};
    QVector<float> backup_;
    QVector<int32_t> backupFlags_;
    bool finished_ = false;
};

#endif

// The sweep dialog (shape type 8): an outline carried along a route of
// three-dimensional points. RouteCmd starts the route editing in the three
// plan areas together with the route point panel (Mdl_RouteForm): the
// route is drawn over the areas with the exclusive-or pen, a press picks a
// route point or inserts one on the route curve, a drag moves the picked
// point in the area's two axes.
#ifndef DOMORA2_SHAPES_MDL_SWEEP_FORM_H
#define DOMORA2_SHAPES_MDL_SWEEP_FORM_H

#include <QPointer>
#include <QVector>

#include <cstdint>

#include "shapes/mdl_outline_form.h"

#include "shapes/mdl_route_form.h"

// The route being edited, in world coordinates of the document's unit,
// shared by the sweep dialog and the route point panel.
struct MdlRouteState {
    QVector<float> g_routePoints;  // x, y, z per point
    QVector<int32_t> g_routeFlags; // 0 corner, 1 smooth
    // Line steps per route segment of the overlay curve and its hit test.
    int32_t g_routeSteps = 1;
    int32_t count() const { return static_cast<int32_t>(g_routeFlags.size()); }
    float* point(int32_t i) { return g_routePoints.data() + 3 * i; }
};
extern MdlRouteState g_route;

// Reads / writes the route of the shape through the engine (world points).
void Mdl_ReadSweepRoute(int32_t model, int32_t shape);
void Mdl_WriteSweepRoute(int32_t model, int32_t shape);

// Overlay colours (0x00BBGGRR).
inline constexpr uint32_t kRouteSelectedColour = 0xA050A0;
inline constexpr uint32_t kRouteNormalColour = 0x50A0A0;
inline constexpr uint32_t kRouteSwitchColour = 0xF0F000;

class Mdl_SweepForm : public Mdl_OutlineForm {
    Q_OBJECT
public:
    explicit Mdl_SweepForm(QWidget* parent);
    ~Mdl_SweepForm() override;

    // The open sweep dialog, null when none.
    static Mdl_SweepForm* openForm();

    // RouteCmd: starts the route editing.
    void routeClick();
    Mdl_RouteForm* routePanel() const { return panel_.data(); }

    // Route editing, called by the plan areas' mouse handlers and redraws;
    // area 0 front (X, Z), 1 side (Y, Z), 2 top (X, Y); x, y area pixels.
    void selectPoint(int16_t area, float x, float y, int16_t& hit);
    void selectLine(int16_t area, float x, float y);
    void movePoint(int16_t area, float x, float y, int16_t& moved);
    void releasePoint(int16_t area, float x, float y);
    void drawRoute(int area);
    void Mdl_SetSelectedRoutePoint(int16_t k);
    int16_t SelectedRoutePoint = 0;

    // The mouse of the plan areas while the route is edited.
    void routeMouse(int phase, int16_t area, int16_t button, float x, float y);

protected:
    void Mdl_LoadShapeParam() override;
    void Mdl_BackupShapeParam() override;
    void Mdl_RestoreShapeParam() override;
    void Mdl_ApplyShapeParam() override;
    bool Mdl_ShapeParamChanged() const override;
    void beforeOkRead() override;
    ShpOwnerParams controlParams() const override;
    ShpOwnerParams recordParams() const override;

private:
    void drawMark(int area, int32_t i, uint32_t colour);
    void drawMarks(int32_t i, uint32_t colour);  // areas 0, 1, 2
    uint32_t markColour(int32_t i) const {
        return i == SelectedRoutePoint ? kRouteSelectedColour : kRouteNormalColour;
    }
    int32_t hitRouteCurve(int16_t area, float x, float y);
    void showPointInPanel();

    QVector<float> routeBackup_;
    QVector<int32_t> routeFlagsBackup_;
    // The backup route belongs to the backup offset: written after it.
    bool routeRestored_ = false;
    float picked_[3] = {0, 0, 0};
    bool inserted_ = false;
    QPointer<Mdl_RouteForm> panel_;
};

#endif

// The two-dimensional outline (cross-section) of extrusions, surfaces of
// revolution and sweeps: the points with their smooth flags, the outline
// shared by the three outline dialogs, the engine call that hands an
// outline to its shape, and the point/segment tests that the section
// editor and the sweep route editor use.
#ifndef DOMORA2_SHAPES_SHP_SECTION_H
#define DOMORA2_SHAPES_SHP_SECTION_H

#include <QVector>
#include <cstdint>

// One outline point in the section's own plane (Y upwards).
struct ShpPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const ShpPoint&) const = default;
};

// An outline: points in order with one flag each (1 smooth, 0 corner).
// Points and flags always have the same length.
struct ShpSection {
    QVector<ShpPoint> points;
    QVector<int32_t> flags;

    int32_t count() const { return static_cast<int32_t>(points.size()); }
    // Closed when the last point equals the first exactly (and there are
    // at least two points).
    bool isClosed() const;
    // True when every point lies at the first point's position.
    bool allCoincide() const;
    bool operator==(const ShpSection&) const = default;
};

// The outline shared by the extrusion, revolution and sweep dialogs (one
// shape dialog is open at a time) and the backup each takes at its load.
struct ShpSectionState {
    ShpSection g_section;
    ShpSection g_sectionBackup;
};
extern ShpSectionState g_shp;

// What the owning dialog contributes when an outline is written to its
// shape: the revolution's divisions, angle range and smoothing, the section
// switch (0 no end faces, 1 end faces) and the sweep's route (x, y, z
// triples in world coordinates, one flag per route point).
struct ShpOwnerParams {
    int32_t divisions = 16;
    float startAngle = 0.0f;
    float endAngle = 360.0f;
    int32_t smoothing = 1;
    int32_t sectionSwitch = 0;
    QVector<float> routePoints;
    QVector<int32_t> routeFlags;
};

// Writes the outline to shape (model, shape) of shape type 6 (revolution),
// 7 (extrusion) or 8 (sweep) through the engine; other types do nothing.
// The engine's result is returned (0 for another type).
int32_t Shp_ApplySectionToShape(int16_t shapeType, int32_t model, int32_t shape, const ShpSection& section,
                                const ShpOwnerParams& params);

// Distance from point P to the segment S-E: to the line when the foot of
// the perpendicular lies strictly between the ends, else to the nearer end.
void Shp_DistPLin(float px, float py, float sx, float sy, float ex, float ey, float& dist);
// Where point C of the line through S and E lies relative to the segment:
// -1 strictly between the ends, 0 level with an end, 1 beyond.
void Shp_ChkPLin(float cx, float cy, float sx, float sy, float ex, float ey, int16_t& result);
// Foot (fx, fy) of the perpendicular from P to the line through S and E and
// the distance from P to that line.
void Shp_FootOnLine(float px, float py, float sx, float sy, float ex, float ey, float& fx, float& fy, float& dist);

#endif

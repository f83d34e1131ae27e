// Vxc_SegmentList - outline points read in pairs: points 0 and 1 form the
// first segment, 2 and 3 the second, and so on.
#ifndef VX_GEOMETRY_SEGMENT_LIST_H
#define VX_GEOMETRY_SEGMENT_LIST_H

#include "geometry/point_list.h"

class Vxc_SegmentList : public Vxc_PointList {
public:
    explicit Vxc_SegmentList(uint16_t capacity);
    ~Vxc_SegmentList() override;

    Vxc_PointList* clone() const override;
    // The segments in batches of at most 256 points; a trailing odd point
    // is not drawn.
    void draw() const override;
    // Every point once, in order.
    void collect(std::vector<vx::Vec3>& lines, const vx::Matrix4& world) const override;
};

#endif

// Vxc_Object - the root of the engine's polymorphic records (primitives,
// faces, point lists, colours, lights, actions, shapes). Its one operation
// is the virtual destructor: the engine deletes any of them through it.
#ifndef VX_GEOMETRY_OBJECT_H
#define VX_GEOMETRY_OBJECT_H

class Vxc_Object {
public:
    Vxc_Object() = default;
    virtual ~Vxc_Object();

protected:
    Vxc_Object(const Vxc_Object&) = default;
    Vxc_Object& operator=(const Vxc_Object&) = default;
};

#endif

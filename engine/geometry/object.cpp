/*
 * Provides the out-of-line body of the root record's virtual destructor.
 */
#include "geometry/object.h"

Vxc_Object::~Vxc_Object() = default;

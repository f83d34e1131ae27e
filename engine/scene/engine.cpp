// Engine start-up and shut-down.
#include "scene/boundary.h"
#include "vxeng_api.h"

using namespace vx;

extern "C" {

// Sets nothing up; it only passes 0 to ReturnOk.
VXEXPORT int32_t Vxi_Initialize(void) { return ReturnOk(0); }

VXEXPORT int32_t Vxi_Terminate(void) { return ReturnOk(0); }

}

// An empty program linked to the engine library: it starts with the engine
// loaded (and whatever libvxeng.so brings with it) and does nothing.
#include "vxeng_api.h"

int main(int argc, char**) { return argc > 1000 ? Vxi_GetPartsNum() : 0; }

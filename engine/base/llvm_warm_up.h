// A renderer that compiles its shaders on the processor with LLVM (Mesa's
// llvmpipe) pays for LLVM's first use in the first frame it draws: the
// first touch of LLVM's code and data, the tables LLVM makes on first use,
// the first compile and the first object loaded. WarmUpLlvm pays that on the
// calling thread, through the C interface of the LLVM the renderer loaded:
// it compiles a small vector function of its own, in an LLVM context of its
// own, and throws it away. It touches no GL state, so it can run beside the
// renderer's own set-up once the renderer has initialised LLVM (its screen
// exists).
#ifndef VX_BASE_LLVM_WARM_UP_H
#define VX_BASE_LLVM_WARM_UP_H

namespace vx {

// True when the function was compiled; false, having done nothing, when no
// LLVM is loaded in the process or a part of its interface is missing, and
// false when LLVM refuses (its message is dropped).
bool WarmUpLlvm();

}  // namespace vx

#endif

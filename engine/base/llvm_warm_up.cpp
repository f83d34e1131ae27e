/*
 * Compiles one small vector function with the LLVM library that the process has already loaded,
 * then throws the result away and reports whether machine code came out. WarmUpLlvm finds the
 * library, fills two tables of function pointers by symbol name and hands them to Compile, which
 * builds, optimises and compiles the function without running it. The first table is required; the
 * second, for the optimisation passes, may be missing. The library handle has to stay open until
 * Compile is done, because the tables point into the library.
 */
#include "base/llvm_warm_up.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vx {

namespace {

// The C interface of LLVM, declared here: the library is the one the
// renderer loaded, whatever its version, and its headers are not needed.
// Every handle is an opaque pointer.
using Ref = void*;
using Bool = int;

// The options record of LLVMCreateMCJITCompilerForModule (unchanged since
// it was introduced; its size is passed along).
struct McJitOptions {
    // The library reads this record by position, so the order and the types of the fields must
    // stay as they are.
    unsigned optLevel;
    int codeModel;
    Bool noFramePointerElim;
    Bool enableFastISel;
    Ref memoryManager;
};

// Each entry gives a name without its LLVM prefix, the result and the parameters. X(ContextCreate,
// Ref, ()) becomes the field Ref(*ContextCreate)() and is looked up as "LLVMContextCreate", so a
// call added here is both declared and bound. Nothing checks the types against the library: a
// wrong one still binds and goes wrong when it is called.
#define VX_LLVM_CALLS(X)                                                                     \
    X(ContextCreate, Ref, ())                                                                \
    X(ContextDispose, void, (Ref))                                                           \
    X(ModuleCreateWithNameInContext, Ref, (const char*, Ref))                                \
    X(FloatTypeInContext, Ref, (Ref))                                                        \
    X(Int32TypeInContext, Ref, (Ref))                                                        \
    X(VoidTypeInContext, Ref, (Ref))                                                         \
    X(VectorType, Ref, (Ref, unsigned))                                                      \
    X(PointerType, Ref, (Ref, unsigned))                                                     \
    X(FunctionType, Ref, (Ref, Ref*, unsigned, Bool))                                        \
    X(AddFunction, Ref, (Ref, const char*, Ref))                                             \
    X(AppendBasicBlockInContext, Ref, (Ref, Ref, const char*))                               \
    X(CreateBuilderInContext, Ref, (Ref))                                                    \
    X(DisposeBuilder, void, (Ref))                                                           \
    X(PositionBuilderAtEnd, void, (Ref, Ref))                                                \
    X(GetParam, Ref, (Ref, unsigned))                                                        \
    X(ConstInt, Ref, (Ref, unsigned long long, Bool))                                        \
    X(BuildLoad2, Ref, (Ref, Ref, Ref, const char*))                                         \
    X(BuildGEP2, Ref, (Ref, Ref, Ref, Ref*, unsigned, const char*))                          \
    X(BuildFMul, Ref, (Ref, Ref, Ref, const char*))                                          \
    X(BuildFAdd, Ref, (Ref, Ref, Ref, const char*))                                          \
    X(BuildStore, Ref, (Ref, Ref, Ref))                                                      \
    X(BuildRetVoid, Ref, (Ref))                                                              \
    X(InitializeMCJITCompilerOptions, void, (McJitOptions*, std::size_t))                    \
    X(CreateMCJITCompilerForModule, Bool, (Ref*, Ref, McJitOptions*, std::size_t, char**))   \
    X(GetFunctionAddress, uint64_t, (Ref, const char*))                                      \
    X(DisposeExecutionEngine, void, (Ref))                                                   \
    X(DisposeMessage, void, (char*))

// The function passes a renderer runs before it compiles (the legacy pass
// manager's; a newer LLVM without them compiles the function unoptimised).
#define VX_LLVM_PASS_CALLS(X)                                                                \
    X(CreateFunctionPassManagerForModule, Ref, (Ref))                                        \
    X(AddPromoteMemoryToRegisterPass, void, (Ref))                                           \
    X(AddEarlyCSEPass, void, (Ref))                                                          \
    X(AddInstructionCombiningPass, void, (Ref))                                              \
    X(AddGVNPass, void, (Ref))                                                               \
    X(AddCFGSimplificationPass, void, (Ref))                                                 \
    X(InitializeFunctionPassManager, Bool, (Ref))                                            \
    X(RunFunctionPassManager, Bool, (Ref, Ref))                                              \
    X(FinalizeFunctionPassManager, Bool, (Ref))                                              \
    X(DisposePassManager, void, (Ref))

#define VX_LLVM_FIELD(name, result, parameters) result(*name) parameters = nullptr;
struct LlvmCalls {
    VX_LLVM_CALLS(VX_LLVM_FIELD)
};
// Kept apart from LlvmCalls so that a library without these functions fails only this table and
// can still compile.
struct LlvmPassCalls {
    VX_LLVM_PASS_CALLS(VX_LLVM_FIELD)
};
#undef VX_LLVM_FIELD

// F is deduced from the field, which gives the untyped address from dlsym the signature written in
// the list.
template <class F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Bind stands before the &&, so each name is still looked up after one has failed; a single
// missing symbol makes the whole result false.
#define VX_LLVM_BIND(name, result, parameters) bound = Bind(library, "LLVM" #name, calls.name) && bound;
bool BindCalls(void* library, LlvmCalls& calls) {
    bool bound = true;
    VX_LLVM_CALLS(VX_LLVM_BIND)
    return bound;
}
bool BindPassCalls(void* library, LlvmPassCalls& calls) {
    bool bound = true;
    VX_LLVM_PASS_CALLS(VX_LLVM_BIND)
    return bound;
}
#undef VX_LLVM_BIND

// The LLVM library already loaded in the process (a file named libLLVM...),
// opened once more so that it stays while it is used; null when there is
// none.
void* OpenLoadedLlvm() {
    std::string path;
    // The callback is handed over as a plain C function pointer and so cannot capture; the path
    // travels through the void pointer instead.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const char* name = info->dlpi_name;
            const char* base = name ? std::strrchr(name, '/') : nullptr;
            // The main program is listed with an empty name and drops out here for want of a
            // slash. The 7 is the length of "libLLVM", so whatever follows in the file name is
            // accepted.
            if (!base || std::strncmp(base + 1, "libLLVM", 7) != 0) return 0;
            *static_cast<std::string*>(out) = name;
            // A non-zero result ends the walk, so the first match wins.
            return 1;
        },
        &path);
    // RTLD_NOLOAD gives a handle only when the library is still loaded, and never brings in a
    // second one. The handle counts as a reference, which WarmUpLlvm gives back with dlclose.
    return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

// void f(<8 x float>* a, <8 x float>* b): a[0] = ((a[0] * a[1] + b[0]) *
// a[2] + b[0]) * a[3] + b[0], through the passes and the compiler a
// renderer's shader goes through.
bool Compile(const LlvmCalls& l, const LlvmPassCalls* passes) {
    Ref context = l.ContextCreate();
    if (!context) return false;
    Ref module = l.ModuleCreateWithNameInContext("vx_warm_up", context);
    Ref i32 = l.Int32TypeInContext(context);
    Ref vector = l.VectorType(l.FloatTypeInContext(context), 8);
    Ref pointer = l.PointerType(vector, 0);
    Ref parameters[2] = {pointer, pointer};
    Ref function = l.AddFunction(module, "vx_warm_up", l.FunctionType(l.VoidTypeInContext(context), parameters, 2, 0));
    Ref builder = l.CreateBuilderInContext(context);
    l.PositionBuilderAtEnd(builder, l.AppendBasicBlockInContext(context, function, "entry"));
    Ref a = l.GetParam(function, 0);
    // The sum starts as a[0] and takes in a[1] to a[3] in turn. With 2, 3, 4, 5 in a lane of a and
    // 1 in that lane of b it goes 2 * 3 + 1 = 7, 7 * 4 + 1 = 29, 29 * 5 + 1 = 146.
    Ref sum = l.BuildLoad2(builder, vector, a, "");
    Ref b = l.BuildLoad2(builder, vector, l.GetParam(function, 1), "");
    for (unsigned i = 1; i < 4; ++i) {
        Ref index = l.ConstInt(i32, i, 0);
        // The index counts whole vectors, so index 1 lies 32 bytes after a.
        Ref factor = l.BuildLoad2(builder, vector, l.BuildGEP2(builder, vector, a, &index, 1, ""), "");
        sum = l.BuildFAdd(builder, l.BuildFMul(builder, sum, factor, ""), b, "");
    }
    // The store is the function's only effect; without it the passes could remove all of the
    // arithmetic.
    l.BuildStore(builder, sum, a);
    l.BuildRetVoid(builder);
    l.DisposeBuilder(builder);

    if (passes) {
        Ref manager = passes->CreateFunctionPassManagerForModule(module);
        passes->AddPromoteMemoryToRegisterPass(manager);
        passes->AddEarlyCSEPass(manager);
        passes->AddInstructionCombiningPass(manager);
        passes->AddGVNPass(manager);
        passes->AddCFGSimplificationPass(manager);
        passes->InitializeFunctionPassManager(manager);
        // The passes change the function in place, so this has to come after the body is complete
        // and before the engine takes the module.
        passes->RunFunctionPassManager(manager, function);
        passes->FinalizeFunctionPassManager(manager);
        passes->DisposePassManager(manager);
    }

    McJitOptions options;
    // Fills in the library's defaults, so our own settings must follow it.
    l.InitializeMCJITCompilerOptions(&options, sizeof options);
    options.optLevel = 2;
    // Nothing here registers a target with LLVM, so an engine can be made only if other code in
    // the process has done so before.
    Ref engine = nullptr;
    char* error = nullptr;
    // The engine owns the module from here on, also when it fails.
    const bool made = l.CreateMCJITCompilerForModule(&engine, module, &options, sizeof options, &error) == 0;
    if (error) l.DisposeMessage(error);
    // MCJIT generates the machine code when an address is asked for, so this call does the
    // compiling. The address is only compared with 0.
    const bool compiled = made && l.GetFunctionAddress(engine, "vx_warm_up") != 0;
    // The engine goes before the context, because the module it owns lives in that context.
    if (made) l.DisposeExecutionEngine(engine);
    l.ContextDispose(context);
    return compiled;
}

}  // namespace

bool WarmUpLlvm() {
    void* library = OpenLoadedLlvm();
    if (!library) return false;
    LlvmCalls calls;
    LlvmPassCalls passes;
    bool compiled = false;
    // The passes are looked up only once the required calls are all there; if one pass function is
    // missing, Compile gets null and skips them all.
    if (BindCalls(library, calls)) compiled = Compile(calls, BindPassCalls(library, passes) ? &passes : nullptr);
    dlclose(library);
    return compiled;
}

}  // namespace vx

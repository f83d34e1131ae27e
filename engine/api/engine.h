// Engine start-up and shut-down: the ordered steps that make and free the
// scene's tables.
#ifndef VX_SCENE_ENGINE_H
#define VX_SCENE_ENGINE_H

#include <cstdint>
#include <span>

namespace vx {

// Makes one table with its starting capacity, first freeing the table it
// replaces; 0, or nonzero after it reported its own failure (-16).
using TableCreateFn = int32_t (*)(int32_t capacity);
using TableFreeFn = void (*)();
using EngineStepFn = void (*)();

struct TableCreateStep {
    const char* table;
    int32_t capacity;
    TableCreateFn create;  // null: the table does not exist yet
};

struct TableFreeStep {
    const char* table;
    TableFreeFn free;  // null: the table does not exist yet
};

// Runs every creation in order, all of them even after one failed; true
// when every one succeeded.
bool CreateTables(std::span<const TableCreateStep> steps);
void FreeTables(std::span<const TableFreeStep> steps);

}  // namespace vx

#endif

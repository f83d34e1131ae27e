/*
 * Keeps the scene's models in numbered slots, with three arrays of equal length for the models,
 * their users and their save numbers. init makes the slots, newModel fills the lowest free one and
 * grows the arrays when none is left, and deleteModel empties a slot for reuse. Access goes
 * through range checks against m_size, so m_size must match the length of all three arrays.
 * m_firstFree is a lower bound for the search: creating a model raises it and deleting one may
 * lower it.
 */
#include "scene/model_index.h"

#include <algorithm>
#include <new>

#include "base/boundary.h"
#include "scene/model.h"
#include "scene/shape.h"
#include "scene/slot_table.h"

Vxc_ModelIndex::~Vxc_ModelIndex() {
    clearArrays();
    emptyShapeSlots();
}

void Vxc_ModelIndex::clearArrays() {
    // Destroy the models before the arrays, so that a model's destruction
    // never looks at a half-freed table.
    for (auto& m : m_models) m.reset();
    m_models.clear();
    m_users.clear();
    m_number.clear();
    m_models.shrink_to_fit();
    m_users.shrink_to_fit();
    m_number.shrink_to_fit();
    m_size = 0;
    m_firstFree = 0;
}

void Vxc_ModelIndex::emptyShapeSlots() {
    shapeBuffer.reset();
    hiddenShape.reset();
    backedUpShape.reset();
    backedUpShapeIndex = -1;
}

int32_t Vxc_ModelIndex::init(int32_t capacity) {
    clearArrays();
    emptyShapeSlots();
    saveCounter = 0;
    hiddenModel = 0;
    backedUpModel = 0;
    selectedModel = -1;
    // The clamp keeps the later cast to 16 bits exact: a capacity of 0 becomes 1, and 70000
    // becomes 65535.
    std::size_t n = static_cast<std::size_t>(std::clamp(capacity, 1, kMaxSize));
    try {
        m_models.resize(n);
        m_users.resize(n);
        m_number.assign(n, -1);
    } catch (const std::bad_alloc&) {
        // One or two arrays may have been resized before the failure. Clearing all of them brings
        // back the empty state with size 0.
        clearArrays();
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    m_size = static_cast<uint16_t>(n);
    return 0;
}

// The hidden and backed-up shapes survive this call; init and the destructor empty those too.
void Vxc_ModelIndex::freeAll() {
    clearArrays();
    shapeBuffer.reset();
}

int32_t Vxc_ModelIndex::grow() {
    return vx::GrowSlotTable(m_size, kGrowthStep, kMaxSize, m_models, m_users, std::vector<int32_t>(), m_number);
}

int32_t Vxc_ModelIndex::newModel() {
    int32_t slot = vx::FindFreeSlot(m_models, m_firstFree, m_size);
    // grow returns the first of the new slots, so the model goes straight there without a second
    // search.
    if (slot < 0 && (slot = grow()) < 0) return -1;
    std::unique_ptr<Vxc_Model> m(new (std::nothrow) Vxc_Model);
    if (!m) {
        vx::SetLastErrorCode(vx::VXE_NOMEM);
        return -1;
    }
    m->reset(slot);
    m->setName(nullptr);
    std::size_t s = static_cast<std::size_t>(slot);
    m_models[s] = std::move(m);
    m_users[s].clear();
    m_number[s] = -1;
    // The slot taken was the lowest free one, so no free slot can lie below slot + 1.
    m_firstFree = slot + 1;
    return slot;
}

void Vxc_ModelIndex::deleteModel(int32_t slot) {
    Vxc_Model* m = at(slot);
    if (!m) return;
    // The attribute goes back to the attribute table, so that deleting it
    // later cannot reach a model that took this slot.
    m->releaseAttribute();
    std::size_t s = static_cast<std::size_t>(slot);
    m_models[s].reset();
    std::vector<int32_t>().swap(m_users[s]);
    m_number[s] = -1;
    // Freeing slot 3 while the search starts at 8 moves the start back to 3. Without this, slot 3
    // would not be found again.
    m_firstFree = std::min(m_firstFree, slot);
    if (hiddenModel == slot) hiddenModel = -1;
    if (backedUpModel == slot) backedUpModel = -1;
    if (selectedModel == slot) selectedModel = -1;
}

void Vxc_ModelIndex::setSaveNumber(int32_t slot, int32_t value) {
    if (slot < 0) return;
    // A single growth step is made. With size 10, slot 12 grows the table to 15 and is stored,
    // while slot 17 still lies outside and is dropped.
    if (slot >= m_size) grow();
    if (slot < m_size) m_number[static_cast<std::size_t>(slot)] = value;
}

int32_t Vxc_ModelIndex::saveNumber(int32_t slot) const {
    return slot >= 0 && slot < m_size ? m_number[static_cast<std::size_t>(slot)] : -1;
}

void Vxc_ModelIndex::resetSaveNumbers() {
    std::fill(m_number.begin(), m_number.end(), -1);
    saveCounter = 0;
}

// Reads the array in the loading direction: the position is the number from the file and the entry
// is the slot. Saving uses slots as positions, so resetSaveNumbers has to run between the two
// uses.
int32_t Vxc_ModelIndex::findNumber(int32_t number) const {
    int32_t m = saveNumber(number);
    return at(m) ? m : -1;
}

Vxc_Model* Vxc_ModelIndex::at(int32_t index) const {
    return index >= 0 && index < m_size ? m_models[static_cast<std::size_t>(index)].get() : nullptr;
}

// ---- users ---------------------------------------------------------------------

int32_t Vxc_ModelIndex::userCount(int32_t model) const {
    return model >= 0 && model < m_size ? static_cast<int32_t>(m_users[static_cast<std::size_t>(model)].size()) : 0;
}

int32_t Vxc_ModelIndex::userAt(int32_t model, int32_t n) const {
    // userCount gives 0 for a model outside the table, so this test also guards the access to
    // m_users.
    if (n < 0 || n >= userCount(model)) return -1;
    return m_users[static_cast<std::size_t>(model)][static_cast<std::size_t>(n)];
}

int32_t Vxc_ModelIndex::addUser(int32_t model, int32_t parts) {
    // Only a model can have users: a free slot would keep them after a new
    // model took it.
    if (!at(model)) return vx::SetLastErrorCode(vx::VXE_BAD_INDEX);
    std::vector<int32_t>& u = m_users[static_cast<std::size_t>(model)];
    if (std::find(u.begin(), u.end(), parts) != u.end()) return 0;
    // The count is 16-bit in the table's records: never let it wrap.
    if (u.size() >= static_cast<std::size_t>(kMaxUsers)) return vx::SetLastErrorCode(vx::VXE_NOMEM);
    try {
        u.push_back(parts);
    } catch (const std::bad_alloc&) {
        return vx::SetLastErrorCode(vx::VXE_NOMEM);
    }
    return 0;
}

void Vxc_ModelIndex::removeUser(int32_t model, int32_t parts) {
    if (model < 0 || model >= m_size) return;
    std::vector<int32_t>& u = m_users[static_cast<std::size_t>(model)];
    auto it = std::find(u.begin(), u.end(), parts);
    if (it != u.end()) u.erase(it);
}

void Vxc_ModelIndex::removeUserEverywhere(int32_t parts) {
    for (int32_t m = 0; m < m_size; ++m) removeUser(m, parts);
}

namespace vx {

int32_t IsModelIndex(int32_t index) { return g_modelIndex.at(index) ? 1 : 0; }

}  // namespace vx

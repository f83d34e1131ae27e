// Vxc_ModelIndex - the table of every model of the scene. A model is known
// everywhere by its slot number, the model index. Beside each model the
// table records which parts show it (its users, in the order they were
// added), and the save-number map of file operations.
//
// Next to the table live three shape slots: the shape buffer of cut, copy
// and paste, the hidden shape and the backed-up shape, each a private copy
// of one shape, with the model (and shape) they were taken from.
//
// The table grows by five slots at a time and never shrinks; freed slots are
// reused from the lowest index up. Its size and every user count are 16-bit:
// growth beyond 65535 is refused like an allocation failure (-16).
#ifndef VX_SCENE_MODEL_INDEX_H
#define VX_SCENE_MODEL_INDEX_H

#include <cstdint>
#include <memory>
#include <vector>

class Vxc_Model;
class Vxc_Shape;

class Vxc_ModelIndex {
public:
    static constexpr int32_t kGrowthStep = 5;
    static constexpr int32_t kMaxSize = 65535;
    static constexpr int32_t kMaxUsers = 65535;

    Vxc_ModelIndex() = default;
    ~Vxc_ModelIndex();
    Vxc_ModelIndex(const Vxc_ModelIndex&) = delete;
    Vxc_ModelIndex& operator=(const Vxc_ModelIndex&) = delete;

    // Frees any existing table, empties the three shape slots and makes
    // `capacity` free slots. 0, or -16 (reported) with an empty table.
    int32_t init(int32_t capacity);
    // Destroys every model, frees the arrays (size 0) and the buffered shape.
    void freeAll();
    // A new model with its default name in the lowest free slot (the table
    // grows when none is free); its index, or -1 (-16 reported).
    int32_t newModel();
    // Five more free slots; the first new slot, or -1 with -16 reported and
    // the table unchanged.
    int32_t grow();
    // Destroys the model of a used slot (its attribute released), frees the
    // slot and its users; nothing for a free slot.
    void deleteModel(int32_t slot);

    // Stores `value` in the number array; a slot at or beyond the size first
    // grows the table by one step; a slot still outside is not stored.
    void setSaveNumber(int32_t slot, int32_t value);
    // The number array's entry, -1 outside the table.
    int32_t saveNumber(int32_t slot) const;
    // Every number back to -1 and the save counter to 0.
    void resetSaveNumbers();
    // The used slot whose number is `number`, -1 for none (load-number map).
    int32_t findNumber(int32_t number) const;

    // ---- users -----------------------------------------------------------------
    int32_t userCount(int32_t model) const;
    // The n-th parts that shows the model (order of adding), -1 else.
    int32_t userAt(int32_t model, int32_t n) const;
    // 0 (also when the parts is a user already); -2 (reported) for a slot
    // without a model; -16 (reported) with the users kept: no memory, or
    // 65535 users already.
    int32_t addUser(int32_t model, int32_t parts);
    // Removes the parts from the users, order kept; nothing when not a user.
    void removeUser(int32_t model, int32_t parts);
    // Removes the parts from the users of every model (a parts that goes away).
    void removeUserEverywhere(int32_t parts);

    int32_t size() const { return m_size; }
    // The model in a slot; null for a free or out-of-range slot.
    Vxc_Model* at(int32_t index) const;

    // Counts full model records in one file operation.
    int32_t saveCounter = 0;

    // ---- the shape slots ---------------------------------------------------------
    std::unique_ptr<Vxc_Shape> shapeBuffer;   // cut, copy and paste
    std::unique_ptr<Vxc_Shape> hiddenShape;   // kept by Vxi_HideShape
    std::unique_ptr<Vxc_Shape> backedUpShape; // kept by Vxi_BackupShape
    int32_t backedUpShapeIndex = -1;          // where the backed-up shape came from
    // Models remembered by the hide and backup exports: 0 after start-up,
    // -1 once the remembered model was deleted (so that a later model in the
    // same slot never receives the copy).
    int32_t hiddenModel = 0;
    int32_t backedUpModel = 0;
    // The model of the engine's selected shape, -1 for none.
    int32_t selectedModel = -1;
    void emptyShapeSlots();

private:
    void clearArrays();

    uint16_t m_size = 0;
    int32_t m_firstFree = 0;  // no free slot below this one
    std::vector<std::unique_ptr<Vxc_Model>> m_models;
    std::vector<std::vector<int32_t>> m_users;
    std::vector<int32_t> m_number;
};

// The one model table of the engine.
extern Vxc_ModelIndex& g_modelIndex;  // never destroyed: its memory goes with the process

namespace vx {

// 1 when 0 <= index < size and the slot holds a model, else 0.
int32_t IsModelIndex(int32_t index);
// The model at a used slot, else null.
inline Vxc_Model* ModelAt(int32_t index) { return g_modelIndex.at(index); }

// The parts shows the model: the parts becomes a user and the model the
// parts' model (bounds dirty). 0; -2 (reported) when the model index is not
// a used slot or the parts does not exist; -16 when the users are full.
// The caller detaches a model the parts showed before.
int32_t ShowModel(int32_t parts, int32_t model);
// Numbers the models of the subtree below `top` for a save, in the order
// the parts records are written (depth first, children in order): the
// first appearance of each model gets the next number; the save counter
// becomes -1, so each model's first record is written in full.
void NumberModelsForSave(int32_t top);

// The parts stops showing the model (its model becomes -1); a model that no
// parts shows afterwards is deleted.
void ReleaseModel(int32_t model, int32_t parts);

// Start-up and shut-down steps of the engine (they also connect the parts,
// colour and texture code to the models and shapes).
int32_t CreateModelTable(int32_t capacity);
void FreeModelTable();

}  // namespace vx

#endif

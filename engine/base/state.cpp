#include "base/state.h"

#include <cmath>
#include <new>

#include "base/boundary.h"

namespace vx {

EngineStateBlock EngineState;

void ResetEngineStateBlock() {
    const EngineStateBlock& old = EngineState;
    EngineStateBlock fresh;
    fresh.handleSwitch = old.handleSwitch;
    fresh.handleControl = old.handleControl;
    fresh.lodSwitch = old.lodSwitch;
    fresh.lodDistance1 = old.lodDistance1;
    fresh.lodDistance2 = old.lodDistance2;
    for (int i = 0; i < 3; ++i) fresh.houseInfo[i] = old.houseInfo[i];
    fresh.gridColour = old.gridColour;
    fresh.axisColour = old.axisColour;
    fresh.orthoLineColour = old.orthoLineColour;
    fresh.forceModulation = old.forceModulation;
    fresh.useDrawFactor = old.useDrawFactor;
    fresh.forceTrueColor = old.forceTrueColor;
    fresh.initialised = 1;
    EngineState = fresh;
}

float AutoGridInterval(float size) {
    // An extent that is not positive and finite has no interval of its own:
    // the current one stays (an interval of 0 would never end a grid).
    if (!(size > 0.0f) || !std::isfinite(size)) return EngineState.gridInterval;
    double y = static_cast<double>(size) / 100.0;
    double e = std::trunc(std::log10(y));
    double p = std::pow(10.0, e);
    double m = y / p;
    double r;
    if (e <= 0 && m < 0.2)
        r = 0.5 * p;
    else if (e <= 0 && m < 0.5)
        r = p;
    else if (e <= 0 && m < 1)
        r = 2.5 * p;
    else if (e >= 0 && m < 2)
        r = 0.5 * p * 10.0;
    else if (e >= 0 && m < 5)
        r = p * 10.0;
    else
        r = 2.5 * p * 10.0;
    return static_cast<float>(r);
}

int32_t ScriptGridList::add(float value) {
    const std::size_t slots = static_cast<std::size_t>(capacity());
    const std::size_t needed = used_ == slots ? slots + 1 : slots;
    if (needed > 0xFFFF) return SetLastErrorCode(VXE_NOMEM);
    if (slots_.size() < needed) {
        try {
            slots_.resize(needed, 0.0f);
        } catch (const std::bad_alloc&) {
            return SetLastErrorCode(VXE_NOMEM);
        }
    }
    slots_[used_] = value;
    return used_++;
}

float ScriptGridList::at(int32_t position) const {
    if (position < 0 || position >= used_) return 0.0f;
    return slots_[static_cast<std::size_t>(position)];
}

void ScriptGridList::clear() {
    for (float& v : slots_) v = 0.0f;
    used_ = 0;
}

void ClearScriptGridListX() { g_scriptGridX.clear(); }
void ClearScriptGridListY() { g_scriptGridY.clear(); }
void ClearScriptGridList3() { g_scriptGrid3.clear(); }

}  // namespace vx

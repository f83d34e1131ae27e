/*
 * Moves the creation defaults and the allocation base between the settings store and g_crt, and
 * remembers one dialog position for the session. The default lengths are stored in metres but held
 * in the engine's current unit, so loading divides by Crt_MetresPerUnit and saving multiplies by
 * it. The conversion happens only at those two moments: after a change of unit the held lengths
 * are out of step until they are loaded again.
 */
#include "core/crt_defaults.h"

#include <QWidget>

#include "core/app_state.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "core/mai_shared.h"
#include "platform/window_place.h"
#include "vxeng_api.h"

namespace {

int32_t Long(const setstore::Key& key, const char* name, int32_t fallback) {
    int32_t value = fallback;
    Set_GetLongDefault(key.handle(), name, value, fallback);
    return value;
}

// A missing entry is first written with the fallback and then read back, so merely loading adds
// the text defaults to the store.
float Text(setstore::Key& key, const char* name, const char* fallback) {
    if (!key.has(name)) key.setText(name, QString::fromLatin1(fallback));
    return static_cast<float>(Mai_LeadingNumber(key.text(name)));
}

// The decimal text of a single-precision value.
QString FloatText(float v) { return QString::number(static_cast<double>(v), 'g', 7); }

}  // namespace

// Code 2 and any unknown code count as metres. The unit starts at 0, so millimetres apply if the
// engine leaves it untouched.
double Crt_MetresPerUnit() {
    int32_t unit = 0;
    Vxi_GetUnit(&unit);
    switch (unit) {
    case 0: return 0.001;
    case 1: return 0.01;
    case 3: return 0.0254;
    default: return 1.0;
    }
}

void Crt_InitDefaults() {
    Crt_LoadAllocateBase();
    Crt_LoadCreateDefaults();
    g_sel.g_partsSizeChange = 0;
    Vxi_SetHandleControlSW(7, 7, 0);
}

void Crt_LoadCreateDefaults() {
    setstore::Key env("Environment");
    Long(env, "ModelCreateMethod", 1);
    g_crt.g_defaultHeightMode = Long(env, "ModelDefaultHeightSW", 4);
    g_crt.g_defaultHeight = Text(env, "ModelDefaultHeight", "1.0");
    g_crt.g_wallDefaultHeight = Text(env, "WallDefaultHeight", "2.7");
    g_crt.g_wallDefaultThickness = Text(env, "WallDefaultThickness", "0.1");
    g_crt.g_useDefaultOnPers[0] = Long(env, "0UseDefaultOnPerse", 1);
    g_crt.g_useDefaultOnPers[1] = Long(env, "1UseDefaultOnPerse", 1);
    g_crt.g_floorDefaultHeight = Text(env, "FloorDefaultHeight", "0.1");
    // Every load selects the drag method, whatever the store holds: with 1 here
    // Mai_ModelCreateClick sends kinds 0 to 10 to Mai_BeginDragCreate.
    g_crt.g_createMethod = 1;
    const double f = Crt_MetresPerUnit();
    // Metres become engine units: with millimetres f is 0.001, so a wall height of 2.7 becomes
    // 2700. The height mode and the switches are not lengths and stay out of this list.
    for (float* v : {&g_crt.g_defaultHeight, &g_crt.g_wallDefaultHeight, &g_crt.g_wallDefaultThickness,
                     &g_crt.g_floorDefaultHeight})
        *v = static_cast<float>(*v / f);
}

// Unlike the default lengths, the base point is taken as stored, without unit conversion, and
// Crt_SaveAllocateBase writes it back the same way. Directions are cut to whole numbers; MakeShape
// reads 1 or more as the positive side.
void Crt_LoadAllocateBase() {
    setstore::Key env("Environment");
    g_crt.g_allocateType = Long(env, "AllocateType", 1);
    g_crt.g_allocBasePoint[2] = Text(env, "BasePlaneZ", "0.0");
    g_crt.g_allocBasePoint[1] = Text(env, "BasePlaneY", "0.0");
    g_crt.g_allocBasePoint[0] = Text(env, "BasePlaneX", "0.0");
    g_crt.g_allocBaseDir[0] = static_cast<int32_t>(Text(env, "0BaseDir", "1"));
    g_crt.g_allocBaseDir[1] = static_cast<int32_t>(Text(env, "1BaseDir", "-1"));
    g_crt.g_allocBaseDir[2] = static_cast<int32_t>(Text(env, "2BaseDir", "1"));
}

// The unit must be the one the lengths were loaded in: 2700 times 0.001 is saved as "2.7", the
// seven digits of FloatText hiding the single-precision remainder.
void Crt_SaveCreateDefaults() {
    const double f = Crt_MetresPerUnit();
    const auto metres = [f](float v) { return static_cast<float>(v * f); };
    setstore::Key env("Environment");
    env.setNumber("ModelCreateMethod", g_crt.g_createMethod);
    env.setNumber("ModelDefaultHeightSW", g_crt.g_defaultHeightMode);
    env.setText("ModelDefaultHeight", FloatText(metres(g_crt.g_defaultHeight)));
    env.setText("WallDefaultHeight", FloatText(metres(g_crt.g_wallDefaultHeight)));
    env.setText("WallDefaultThickness", FloatText(metres(g_crt.g_wallDefaultThickness)));
    env.setNumber("0UseDefaultOnPerse", g_crt.g_useDefaultOnPers[0]);
    env.setNumber("1UseDefaultOnPerse", g_crt.g_useDefaultOnPers[1]);
    env.setText("FloorDefaultHeight", FloatText(metres(g_crt.g_floorDefaultHeight)));
}

void Crt_SaveAllocateBase() {
    setstore::Key env("Environment");
    env.setNumber("AllocateType", g_crt.g_allocateType);
    env.setText("BasePlaneX", FloatText(g_crt.g_allocBasePoint[0]));
    env.setText("BasePlaneY", FloatText(g_crt.g_allocBasePoint[1]));
    env.setText("BasePlaneZ", FloatText(g_crt.g_allocBasePoint[2]));
    for (int i = 0; i < 3; ++i) {
        // Builds the key name for each axis, such as "1BaseDir" for i = 1; the closing 0 ends the
        // string.
        const char name[] = {static_cast<char>('0' + i), 'B', 'a', 's', 'e', 'D', 'i', 'r', 0};
        env.setText(name, QString::number(g_crt.g_allocBaseDir[i]));
    }
}

void Crt_SaveFormPos(const QWidget* form) {
    if (!form) return;
    const QPoint place = Plt::FramePlace(form);
    g_crt.g_dialogLeft = place.x();
    g_crt.g_dialogTop = place.y();
}

// Uses the pair last stored by Crt_SaveFormPos, whichever dialog that came from.
void Crt_RestoreFormPos(QWidget* form) {
    // The place is the frame's: a dialog not yet framed is measured with
    // the frame of its owner.
    if (form) Plt::PlaceWindow(form, QPoint(g_crt.g_dialogLeft, g_crt.g_dialogTop), form->parentWidget());
}

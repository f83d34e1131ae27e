/*
 * Reads the wizards registered in the settings store into one shared record and finds them there
 * by id. The lookup loads the list itself, so it can be called at any time.
 */
#include "core/wzl_wizard_list.h"

#include "core/install_info.h"
#include "core/set_store.h"
#include "core/vx_binding.h"

WzlState& Wzl_State() {
    static WzlState state;
    return state;
}

bool Wzl_LoadWizardList() {
    WzlState& s = Wzl_State();
    // A negative count is remembered as well: later calls return false without reading the store
    // again.
    if (s.loaded) return s.count >= 0;
    s.wizards.clear();
    setstore::SelectRoot(g_installInfo.CurrentVersion().isEmpty() ? setstore::kUserRoot : setstore::kMachineRoot);
    {
        setstore::Key key("WIZARD");
        if (!key.has("WizardNum")) key.setNumber("WizardNum", 0);
        s.count = key.number("WizardNum", 0);
        for (int32_t i = 0; i < s.count; ++i) {
            vxb::EngineString name;
            // The list ends at the first sub-key that cannot be enumerated, so `wizards` may be
            // shorter than `count`: with a count of 3 and a failure at index 2 it holds two.
            if (Vxi_RegEnumKeyString(key.handle(), i, name.out()) != 0 || !name.data()) break;
            WzlWizard w;
            w.keyName = name.text();
            const QByteArray path = QByteArray("WIZARD\\") + name.bytes();
            setstore::Key sub(path.constData());
            w.WizardID = sub.number("WizardID", 0);
            w.ExePath = sub.text("ExePath");
            w.Icon = sub.text("Icon");
            w.WizardName = sub.text("WizardName");
            s.wizards.append(w);
        }
    }
    setstore::SelectRoot(setstore::kUserRoot);
    s.loaded = true;
    return s.count >= 0;
}

bool Wzl_FindWizard(int32_t id, QString& name, QString& program) {
    if (!Wzl_LoadWizardList()) return false;
    for (const WzlWizard& w : Wzl_State().wizards) {
        if (w.WizardID != id) continue;
        name = w.WizardName;
        program = w.ExePath;
        return true;
    }
    return false;
}

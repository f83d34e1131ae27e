/*
 * Fills g_wzl with the wizard list and sets the two menu switches from counts in the settings
 * store. The list and the counts are read under the root that SelectListRoot chooses, the switches
 * under the user root, which has to be selected again in between. Wzl_FindWizard searches only
 * what is already in g_wzl, so Wzl_LoadWizardList must have run before it.
 */
#include "core/wzl_wizards.h"

#include "core/app_state.h"
#include "core/install_info.h"
#include "core/set_store.h"
#include "platform/vx_binding.h"

WzlGlobals g_wzl;

namespace {

using setstore::Key;

// The lists live in the machine root for a machine-wide installation.
void SelectListRoot() {
    setstore::SelectRoot(g_installInfo.CurrentVersion().isEmpty() ? setstore::kUserRoot : setstore::kMachineRoot);
}

int32_t CountOf(const char* keyName, const char* valueName) {
    SelectListRoot();
    int32_t count = 0;
    // A missing key counts as 0 and no Key is made for it.
    if (setstore::KeyExists(keyName)) {
        Key key(keyName);
        count = key.number(valueName, 0);
    }
    setstore::SelectRoot(setstore::kUserRoot);
    return count;
}

}  // namespace

bool Wzl_LoadWizardList() {
    if (g_wzl.g_wizardListLoaded == 1) return true;
    SelectListRoot();
    int32_t count = 0;
    {
        Key wizard("WIZARD");
        if (!wizard.has("WizardNum")) wizard.setNumber("WizardNum", 0);
        else count = wizard.number("WizardNum", 0);
        // g_wizardListLoaded stays 0 here, so the next call reads the store again.
        if (count < 0) {
            setstore::SelectRoot(setstore::kUserRoot);
            return false;
        }
        g_wzl.g_wizardCount = count;
        // A count of 2 gives three entries; the last keeps its defaults and lies beyond the loop
        // of Wzl_FindWizard.
        g_wzl.g_wizards.assign(static_cast<std::size_t>(count) + 1, WizardEntry{});
        for (int32_t i = 0; i < count; ++i) {
            WizardEntry& entry = g_wzl.g_wizards[static_cast<std::size_t>(i)];
            vxb::EngineString name;
            if (!wizard.isOpen() || Vxi_RegEnumKeyString(wizard.handle(), i, name.out()) != 0) {
                // More wizards counted than registered: an entry that can
                // match no installed wizard.
                entry.WizardID = -1;
                continue;
            }
            entry.key = name.text();
            Key sub(QByteArray("WIZARD\\" + name.bytes()).constData());
            entry.WizardID = sub.number("WizardID", 0);
            entry.ExePath = sub.text("ExePath");
            entry.Icon = sub.text("Icon");
            entry.WizardName = sub.text("WizardName");
        }
    }
    setstore::SelectRoot(setstore::kUserRoot);
    g_wzl.g_wizardListLoaded = 1;
    return true;
}

bool Wzl_FindWizard(int32_t id, QString& name, QString& program) {
    for (int32_t i = 0; i < g_wzl.g_wizardCount && i < static_cast<int32_t>(g_wzl.g_wizards.size()); ++i) {
        const WizardEntry& e = g_wzl.g_wizards[static_cast<std::size_t>(i)];
        // Entries that could not be enumerated have an empty key, so a search for -1 does not
        // match them.
        if (e.WizardID == id && !e.key.isEmpty()) {
            name = e.WizardName;
            program = e.ExePath;
            return true;
        }
    }
    return false;
}

void Wzl_LoadMenuFlags() {
    const int32_t wizards = CountOf("WIZARD", "WizardNum");
    {
        Key env("Environment");
        // Only a negative count forces 0; with a count of 0 a stored choice is kept.
        if (wizards < 0) env.setNumber("WizardMenuShow", 0);
        else if (!env.has("WizardMenuShow")) env.setNumber("WizardMenuShow", 1);
        g_wzl.g_wizardMenuShow = env.number("WizardMenuShow", 1);
    }
    const int32_t plugins = CountOf("PLUGIN", "PluginNum");
    {
        Key env("Environment");
        // Here a count of 0 turns the switch off too.
        if (plugins < 1) env.setNumber("PluginMenuShow", 0);
        else if (!env.has("PluginMenuShow")) env.setNumber("PluginMenuShow", 1);
        g_wzl.g_pluginMenuShow = env.number("PluginMenuShow", 1);
    }
    // Reduced to 0 or 1 before the narrowing, since a value such as 65536 would become 0 in 16
    // bits.
    g_mai.g_pluginMenuShow = static_cast<int16_t>(g_wzl.g_pluginMenuShow != 0);
}

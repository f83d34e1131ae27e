// The installed house wizards (settings key "WIZARD", read once per run) and
// the start-up switches that offer the wizard start and the plug-in entry.
#ifndef DOMORA2_CORE_WZL_WIZARDS_H
#define DOMORA2_CORE_WZL_WIZARDS_H

#include <QString>

#include <cstdint>
#include <vector>

struct WizardEntry {
    QString key;  // sub-key name under "WIZARD"
    int32_t WizardID = 0;
    QString WizardName;
    QString ExePath;
    QString Icon;
};

struct WzlGlobals {
    int32_t g_wizardCount = 0;
    std::vector<WizardEntry> g_wizards;  // g_wizardCount + 1 entries once read
    int16_t g_wizardListLoaded = 0;
    int32_t g_wizardMenuShow = 1;
    int32_t g_pluginMenuShow = 1;
};
extern WzlGlobals g_wzl;

// Reads the list once per run: true when it is loaded, false when
// "WizardNum" is negative. The user root is selected afterwards.
bool Wzl_LoadWizardList();
// The first loaded wizard with that id: its name and program.
bool Wzl_FindWizard(int32_t id, QString& name, QString& program);
// Start-up: "WizardMenuShow" / "PluginMenuShow" from the wizard and plug-in
// counts; also sets g_mai.g_pluginMenuShow.
void Wzl_LoadMenuFlags();

#endif

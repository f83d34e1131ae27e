// The list of installed house wizards ("WIZARD" in the settings store), read
// once per run.
#ifndef DOMORA2_CORE_WZL_WIZARD_LIST_H
#define DOMORA2_CORE_WZL_WIZARD_LIST_H

#include <QList>
#include <QString>
#include <cstdint>

struct WzlWizard {
    QString keyName;
    int32_t WizardID = 0;
    QString WizardName, ExePath, Icon;
};

struct WzlState {
    bool loaded = false;
    int32_t count = 0;  // "WizardNum" as read; negative or 0: no entries
    QList<WzlWizard> wizards;
};
WzlState& Wzl_State();

// Reads the list on the first call of the run (machine root when the
// installation records a machine-wide version, else the user root); false
// when "WizardNum" is negative.
bool Wzl_LoadWizardList();
// True when a listed wizard has the id; its name and program replace the
// texts given.
bool Wzl_FindWizard(int32_t id, QString& name, QString& program);

#endif

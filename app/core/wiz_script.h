// The script a house wizard writes: checked before anything of the scene
// changes, then read into the parts it makes.
#ifndef DOMORA2_CORE_WIZ_SCRIPT_H
#define DOMORA2_CORE_WIZ_SCRIPT_H

#include <QString>

#include <cstdint>

// True when the script `script` that the wizard `wizardName` wrote reads
// whole; the scene stays as it was either way. Otherwise a box says why:
// the engine's, or when it said nothing, one that names the wizard and the
// file and says that the file is damaged or cut short. The box stands in
// front of the dialog that is open.
bool Wiz_CheckScript(const QString& wizardName, const QString& script);

// Reads the script into `parts` (the house values and the grid interval of
// the script come with it); a script that does not read whole says why as
// above.
void Wiz_LoadScript(const QString& wizardName, int32_t parts, const QString& script);

#endif

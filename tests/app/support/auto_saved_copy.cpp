/*
 * Saves the scene to a file, records that file in the settings and reloads the File menus.
 */
#include "support/auto_saved_copy.h"

#include <QFile>

#include "core/autosave.h"
#include "core/set_settings.h"
#include "core/set_store.h"
#include "vxeng_api.h"

bool OfferAutoSavedCopy(const QString& copy) {
    if (Vxi_SaveFile(0, QFile::encodeName(copy).constData(), "", 0, 0) != 0) return false;
    {
        // The inner block ends the key's lifetime before the menus are loaded.
        setstore::Key files("Files");
        files.setPath("AutoSaveFile0", copy);
        files.setText("AutoSaveDate0", QStringLiteral("2026/12/10"));
        files.setText("AutoSaveTime0", QStringLiteral("18:00:00"));
    }
    AutoSave().g_systemAbend = 1;
    Set_LoadFileMenus();
    return true;
}

// The File menu's document commands in the command registry, and the
// save, open and auto-save roads that other code calls.
#include <QDate>

#include "core/app_state.h"
#include "core/autosave.h"
#include "core/control_set.h"
#include "core/edt_editors.h"
#include "mainwindow/mai_file.h"
#include "mainwindow/mai_start.h"

namespace {

// A command that replaces the scene runs only while its item is offered
// (the File menu and the item on) and no editor holds the scene: a key or
// an action left from before does nothing.
bool Offered(const char* item, int index = -1) {
    return !Edt_AnyOpen() && Ui()[QStringLiteral("FileMenu")].enabled() && Ui()[Ctl(item, index)].enabled();
}

const char* const kCommands[] = {"InitMenu",    "OpenMenu",     "ReadQvMenu",  "ReadDxfMenu",
                                 "WriteMenu",   "OpenFileName", "AutoSaveFile"};

}  // namespace

void Fil_RegisterCommands() {
    CommandRegistry& c = Ui().commands();
    c.setHandler(QStringLiteral("InitMenu"), [](int) {
        if (Offered("InitMenu")) Mai_InitMenuClick();
    });
    c.setHandler(QStringLiteral("OpenMenu"), [](int) {
        if (Offered("OpenMenu")) Mai_OpenMenuClick();
    });
    c.setHandler(QStringLiteral("ReadQvMenu"), [](int) { Mai_ReadQvMenuClick(); });
    c.setHandler(QStringLiteral("ReadDxfMenu"), [](int) { Mai_ReadDxfMenuClick(); });
    c.setHandler(QStringLiteral("WriteMenu"), [](int index) {
        if (index >= 0 && index <= 2) Mai_WriteQvFile(static_cast<int16_t>(index));
    });
    c.setHandler(QStringLiteral("OpenFileName"), [](int index) {
        if (Offered("OpenFileName", index)) Mai_OpenListedFile("OpenFile", index, kOpenRecentFile);
    });
    c.setHandler(QStringLiteral("AutoSaveFile"), [](int index) {
        if (Offered("AutoSaveFile", index)) Mai_OpenListedFile("AutoSaveFile", index, kOpenAutoSavedFile);
    });

    g_maiHooks.writeQvFile = [](int16_t mode) { return Mai_WriteQvFile(mode); };
    g_maiHooks.openFileByPath = [](const QString& path, int16_t kind) { Mai_OpenFileByPath(path, kind); };
    AutoSaveHooks autoSave;
    autoSave.saveScene = [](const QString& path, const QString& comment, QString& why, QString* lacking) {
        return Mai_AutoSaveScene(path, comment, why, lacking);
    };
    autoSave.docModified = [] { return g_mai.g_docModified > 0; };
    Utl_SetAutoSaveHooks(std::move(autoSave));
}

void Fil_UnregisterCommands() {
    for (const char* command : kCommands) Ui().commands().setHandler(QString::fromLatin1(command), nullptr);
    g_maiHooks.writeQvFile = nullptr;
    g_maiHooks.openFileByPath = nullptr;
    Utl_SetAutoSaveHooks({});
}

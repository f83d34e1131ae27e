/*
 * Fills global hook slots and one command handler with lambdas that open or refresh the dialogs,
 * so callers go through the slots and need not know the dialog classes. The lambdas keep the bare
 * window pointer, so Prt_RemoveForms has to empty the slots before that window is destroyed. A new
 * slot filled in the one function needs its null in the other.
 */
#include "hierarchy/prt_install.h"

#include <QMainWindow>

#include "core/control_set.h"
#include "core/crt_create.h"
#include "core/sel_selection.h"
#include "hierarchy/allocate_base_form.h"
#include "hierarchy/prt_allocate_form.h"
#include "hierarchy/prt_name_form.h"
#include "hierarchy/prt_origin_form.h"
#include "core/mai_edit_hooks.h"
#include "walk/schedule_form.h"
#include "core/mai_shared.h"
#include "core/mai_shell.h"
#include "materials/tex_main_form.h"
#include "materials/tex_query_form.h"

void Prt_InstallForms(QMainWindow* window) {
    g_crtHooks.showPartsDialog = [window] { return Prt_AllocateForm::Open(window); };
    // The argument picks the target: 1 reloads the placement dialog, 2 the timeline editor, and
    // other values do nothing. A dialog that is not loaded has a null instance and is skipped.
    g_selHooks.refreshPartsDialog = [](int16_t which) {
        if (which == 1 && Prt_AllocateForm::instance()) Prt_AllocateForm::instance()->Prt_SetData();
        // A parts item moved while the timeline editor is open takes its
        // pose into the action key at the cursor.
        if (which == 2 && ScheduleForm::instance()) ScheduleForm::instance()->setActionParameter();
    };
    g_edmHooks.showOriginForm = [window] { Prt_OriginForm::ShowOriginForm(window); };
    g_edmHooks.showTextureDialog = [window] { Tex_MainForm::ShowDialog(window); };
    g_edmHooks.createChildLevel = [window] { Prt_NameForm::createLevel(window); };
    g_filHooks.queryUnloadedTexture = [window](int32_t texture, const QString& file) {
        Tex_QueryForm::ShowTexQueryForm(texture, file, window);
    };
    Ui().commands().setHandler(QStringLiteral("AllocateBaseSet"), [window](int) { AllocateBaseForm::ShowForm(window); });
}

void Prt_RemoveForms() {
    Ui().commands().setHandler(QStringLiteral("AllocateBaseSet"), nullptr);
    // An open placement dialog belongs to the window going away.
    if (Prt_AllocateForm* form = Prt_AllocateForm::instance()) delete form;
    // An empty slot tells callers that no dialog is available.
    g_crtHooks.showPartsDialog = nullptr;
    g_selHooks.refreshPartsDialog = nullptr;
    g_edmHooks.showOriginForm = nullptr;
    g_edmHooks.showTextureDialog = nullptr;
    g_edmHooks.createChildLevel = nullptr;
    g_filHooks.queryUnloadedTexture = nullptr;
}

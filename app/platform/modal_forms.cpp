#include "platform/modal_forms.h"

#include <QDialog>

namespace Plt {

namespace {
ScriptedModalForms* g_scripted = nullptr;
}  // namespace

int RunModal(QDialog& dialog) {
    if (g_scripted) return g_scripted->run(dialog);
    return dialog.exec();
}

ScriptedModalForms::ScriptedModalForms(QList<Step> steps) : steps_(std::move(steps)), previous_(g_scripted) {
    g_scripted = this;
}

ScriptedModalForms::~ScriptedModalForms() { g_scripted = previous_; }

int ScriptedModalForms::run(QDialog& dialog) {
    ++shown_;
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (!steps_.isEmpty()) {
        const Step step = steps_.takeFirst();
        step(dialog);
    }
    if (dialog.isVisible()) dialog.close();
    return dialog.result();
}

}  // namespace Plt

// Modal dialogs of the main program are shown through one service so that
// tests can answer them without a person: a scripted answerer is handed each
// dialog, shown without blocking, and clicks its controls.
#ifndef DOMORA2_PLATFORM_MODAL_FORMS_H
#define DOMORA2_PLATFORM_MODAL_FORMS_H

#include <QList>

#include <functional>

class QDialog;

namespace Plt {

// Shows `dialog` modally and returns its result code (QDialog::Accepted or
// Rejected). With a scripted answerer in force the dialog is shown without
// waiting and handed to the answerer's next step; a dialog the step leaves
// open is closed as by its close box.
int RunModal(QDialog& dialog);

// For tests: answers the modal dialogs in order with the steps pushed, one
// step per dialog (nested dialogs take the next step while the outer one
// waits). A dialog met with no step left is closed as by its close box.
// Installs itself while it lives.
//
// A run ends as exec() ends: when the program hides the dialog (hide(),
// done(), accept(), reject(), close()), also half-way through the step; a
// dialog that shows itself again has left its run all the same. From the
// moment it is hidden until the step returns, the dialog's controls take no
// input and send no signals, so the step's later clicks and keys no longer
// reach it, as a user can no longer reach a dialog whose exec() has
// returned. The result is the dialog's result code when the step returns
// (exec() returns the one it holds once the handler that hid it is done).
class ScriptedModalForms {
public:
    using Step = std::function<void(QDialog&)>;
    explicit ScriptedModalForms(QList<Step> steps = {});
    ~ScriptedModalForms();
    ScriptedModalForms(const ScriptedModalForms&) = delete;
    ScriptedModalForms& operator=(const ScriptedModalForms&) = delete;
    void push(Step step) { steps_.append(std::move(step)); }
    int shown() const { return shown_; }  // dialogs handed over so far
    int run(QDialog& dialog);

private:
    QList<Step> steps_;
    int shown_ = 0;
    ScriptedModalForms* previous_ = nullptr;
};

}  // namespace Plt

#endif

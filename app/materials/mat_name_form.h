// The layout shared by the small naming dialogs of the colour and light
// editors: a label, a preset name box, OK (default) and Cancel.
#ifndef DOMORA2_MATERIALS_MAT_NAME_FORM_H
#define DOMORA2_MATERIALS_MAT_NAME_FORM_H

#include <QString>

#include <functional>

class QDialog;
class QLineEdit;

// Builds the controls into `form` (OK "OkCmd" runs `ok`, Cancel "CancelCmd"
// rejects) and returns the name box named `boxName`.
QLineEdit* Mat_BuildNameForm(QDialog* form, const QString& label, const QString& preset, const char* boxName,
                             std::function<void()> ok);

// OK of a naming dialog: an empty name shows `emptyMessage` (title "エラー")
// and keeps the dialog; otherwise `create` runs with the name and the
// dialog closes.
void Mat_NameFormOk(QDialog* form, QLineEdit* box, const QString& emptyMessage,
                    const std::function<void(const QString&)>& create);

#endif

/*
 * Builds the name prompt through the shared name-form helper; its OK path passes that helper a
 * callback that adds the colour and then marks the document modified.
 */
#include "materials/col_new_form.h"

#include "core/cmd_edit_state.h"
#include "materials/clr_color_table.h"
#include "materials/mat_name_form.h"

Col_NewForm::Col_NewForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Col_NewForm"));
    name_ = Mat_BuildNameForm(this, QString::fromUtf8("新規色名："), QString::fromUtf8("新規色"), "NewColorName",
                              [this] { okClick(); });
}

void Col_NewForm::okClick() {
    Mat_NameFormOk(this, name_, QString::fromUtf8("新規色名を入力してください"), [](const QString& name) {
        Clr_AddNewColor(name);
        Cmd_MarkDocModified();
    });
}

/*
 * Supplies the light's texts to the shared naming dialog and keeps the returned box, which the OK
 * handler later reads to pass its name to Lgt_NewLight.
 */
#include "materials/lit_new_form.h"

#include "materials/lgt_light_table.h"
#include "materials/mat_name_form.h"

Lit_NewForm::Lit_NewForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Lit_NewForm"));
    name_ = Mat_BuildNameForm(this, QString::fromUtf8("新規光源名："), QString::fromUtf8("新規光源"), "NewLightName",
                              [this] { okClick(); });
}

void Lit_NewForm::okClick() {
    Mat_NameFormOk(this, name_, QString::fromUtf8("新規光源名を入力してください"),
                   [](const QString& name) { Lgt_NewLight(name); });
}

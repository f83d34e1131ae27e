// The attribute dialog of a parts item and the attribute record: four
// fixed-width fields (name 48, part number 48, amount 16, remarks 144
// characters, each filled with spaces) and a totals flag, kept with the
// item's model in the engine.
#ifndef DOMORA2_HIERARCHY_ATR_SET_FORM_H
#define DOMORA2_HIERARCHY_ATR_SET_FORM_H

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Atr_SetForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog for the parts item; returns when it has closed.
    static void Mdl_AttrSetLoad(int32_t Pindex, QWidget* owner = nullptr);

    // The record of four field texts (each cut to its width).
    static QString BuildRecord(const std::array<QString, 4>& fields);
    // The four fields of a record text, trimmed.
    static std::array<QString, 4> SplitRecord(const QString& record);

private:
    explicit Atr_SetForm(int32_t parts, QWidget* owner);
    void Vxb_GetAttrInf(int32_t Pindex);
    void load();
    void ShowRecord(const QString& record);
    void ok();
    void restore();
    void remove();

    int32_t parts_ = -1, model_ = -1, attribute_ = -1, loaded_ = -1;
    QString record_;
    int32_t flag_ = 0;
    std::array<QLineEdit*, 4> box_{};
    QCheckBox* totals_ = nullptr;
    QPushButton *okCmd_ = nullptr, *restoreCmd_ = nullptr, *deleteCmd_ = nullptr, *cancelCmd_ = nullptr;
};

#endif

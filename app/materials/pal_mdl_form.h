// The object palette settings ("パレット設定－オブジェクト"): which DXF
// entities a DXF file dropped from the palette brings and in which unit
// its coordinates are. The values live in g_palSettings.dxf.
#ifndef DOMORA2_MATERIALS_PAL_MDL_FORM_H
#define DOMORA2_MATERIALS_PAL_MDL_FORM_H

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;

class Pal_MdlForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modally; result 1 after OK, 0 after Cancel.
    static void SetPaletteMdl(int16_t& result);

private:
    explicit Pal_MdlForm(QWidget* owner);
    void okClicked();

    std::array<QCheckBox*, 3> dxfType_{};
    QComboBox* unit_ = nullptr;
};

#endif

// The texture palette settings ("パレット設定－ﾃｸｽﾁｬ"): repeat counts or
// size, mirroring, rotation, shading and black transparency of textures
// dropped from the palette. The values live in g_palTex (pal_palette.h).
#ifndef DOMORA2_MATERIALS_PAL_TEX_FORM_H
#define DOMORA2_MATERIALS_PAL_TEX_FORM_H

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Pal_TexForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modally; OK stores the values and writes them to
    // the settings store. 1 after OK, 0 after Cancel.
    static int16_t Execute();

private:
    explicit Pal_TexForm(QWidget* owner);
    void loadValues();
    void sizeModeClick(int index);
    void okClicked();

    int sizeMode_ = 0;
    QCheckBox* modulation_ = nullptr;
    QCheckBox* transparency_ = nullptr;
    QCheckBox* seal_ = nullptr;
    std::array<QRadioButton*, 2> sizeOption_{};
    QLineEdit* hDiv_ = nullptr;
    QLineEdit* vDiv_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    std::array<QLabel*, 7> caption_{};
    std::array<QLabel*, 3> unit_{};
    QCheckBox* horizontal_ = nullptr;
    QCheckBox* vertical_ = nullptr;
    QCheckBox* rotate_ = nullptr;
    std::array<QRadioButton*, 3> rot_{};
    QCheckBox* default_ = nullptr;
    QPushButton* ok_ = nullptr;
};

#endif

// The modeless editor of the scene's lights: one light of the light table
// at a time (name, kind, switch, colour, ambient intensity, elevation and
// direction with their dials, spot angle, location), with preview, a look
// from the light, new, delete, restore, OK and Cancel.
#ifndef DOMORA2_MATERIALS_LIT_MAIN_FORM_H
#define DOMORA2_MATERIALS_LIT_MAIN_FORM_H

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class Lit_Dial;
struct LightTableEntry;

class Lit_MainForm : public QDialog {
    Q_OBJECT
public:
    explicit Lit_MainForm(QWidget* parent = nullptr);
    ~Lit_MainForm() override;

    void Lit_Redraw();
    void Lit_SetView();

    // Used by the light table.
    void setLevelControls(bool topLevel);
    void setFirstLightLocks(bool notFirst);
    void setRestoreEnabled(bool on);
    void clearNames();
    void addName(const QString& name);
    // Selects a position of LightName and runs its handler.
    void selectName(int position);
    // Lgt_ShowLight's filling of the controls.
    void fillFrom(const LightTableEntry& entry);
    // The view set back when the editor goes away.
    void unload();

    // Dial drags in the dial's pixels (press, move, release).
    void dialPress(int kind, float x, float y);
    void dialMove(int kind, float x, float y);
    void dialRelease(int kind);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void Lit_DrawDial(int kind, float angle);
    void Lit_EnableDials(bool on);
    void Lit_EnableSpotAngle(bool on);
    void Lit_EnableLocation(bool on);
    LightTableEntry* current();
    void nameChosen();
    void nameDone();
    void kindChanged();
    void switchChanged();
    void elevationDone();
    void directionDone();
    void angleDone();
    void locationDone(int i);
    void rgbDone(int i);
    void sliderChanged(int i);
    void refClick();
    void previewClick();
    void newClick();
    void deleteClick();
    void restoreClick();
    void okClick();
    void cancelClick();
    void redrawDialsFromTexts();

    QComboBox* lightName_ = nullptr;
    QComboBox* lightType_ = nullptr;
    QRadioButton* switch_[2] = {nullptr, nullptr};
    std::array<QLineEdit*, 4> rgbValue_{};
    std::array<QSlider*, 4> rgbScroll_{};
    QPushButton* refCmd_ = nullptr;
    QLineEdit* elevationValue_ = nullptr;
    QLineEdit* directionValue_ = nullptr;
    QLineEdit* angleValue_ = nullptr;
    std::array<QLineEdit*, 3> xyzValue_{};
    std::array<QLabel*, 3> xyzLabel_{};
    QLabel *elevationLabel_ = nullptr, *directionLabel_ = nullptr, *angleLabel_ = nullptr;
    Lit_Dial* elevationPicture_ = nullptr;
    Lit_Dial* directionPicture_ = nullptr;
    QCheckBox* viewCheck_ = nullptr;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr, *preview_ = nullptr, *restore_ = nullptr, *new_ = nullptr,
                *delete_ = nullptr;

    int16_t applySwitch_ = 1;
    bool dialDragging_ = false;
    float lastElevation_ = 0, lastDirection_ = 0;
    bool nameTyped_ = false;
    bool closing_ = false;
};

#endif

// The environment settings dialog: background, fog, view range, grid and
// unit, walk-through, display while dragging, joystick, file search paths,
// auto-save and palette folders on one tab strip. Edits stay in the dialog
// until OK applies and stores every page in a fixed order; the search-path
// list and a joystick calibration reach the engine at once and Cancel puts
// them back.
#ifndef DOMORA2_DIALOGS_ENV_MAIN_FORM_H
#define DOMORA2_DIALOGS_ENV_MAIN_FORM_H

#include <QByteArray>
#include <QDialog>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabBar;
class QTimer;
class EnvJoyPicture;

// Steps of forms that are not part of this dialog; an empty slot leaves
// the step out.
struct EnvHooks {
    // Reloads the current palette's tabs after the library folders changed.
    std::function<void()> updatePaletteTab;
};
extern EnvHooks g_envHooks;

class Env_MainForm : public QDialog {
    Q_OBJECT
public:
    // Loads, shows modally and unloads the dialog; 1 after OK, 0 otherwise.
    static int16_t ShowModal(QWidget* owner = nullptr);
    // The dialog while it is shown, or null.
    static Env_MainForm* instance();

    void Env_LoadBack();
    void Env_UpdateBack();
    void Env_LoadFog();
    void Env_UpdateFog();
    void Env_LoadClip();
    void Env_UpdateClip();
    void Env_ResizePreviewPicture(int32_t width, int32_t height);
    void Bak_FitToBitmap();
    void Env_LoadGrid();
    void Env_UpdateGrid();
    void Env_LoadSearchPath();
    void Env_LoadPalPath();
    void Env_UpdatePalPath();

    // The page in front (PagePicture index).
    int currentPage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    // Cancel, Escape and the window's close box: the joystick's
    // calibration and the search paths go back to what they were.
    void reject() override;

private:
    explicit Env_MainForm(QWidget* owner);
    ~Env_MainForm() override;

    void buildPages();
    QWidget* buildBackPage();
    QWidget* buildFogPage();
    QWidget* buildClipPage();
    QWidget* buildGridPage();
    QWidget* buildBaseSizePage();
    QWidget* buildWalkPage();
    QWidget* buildShadingPage();
    QWidget* buildJoystickPage();
    QWidget* buildSearchPathPage();
    QWidget* buildAutoSavePage();
    QWidget* buildPalettePage();

    QLineEdit* lengthBox(const char* name, float* value, bool* flag);
    void checkBox(QLineEdit* box);
    void showLength(QLineEdit* box, float value);
    void tabClick(int tab);
    void okClicked();

    // Background, fog and view range.
    void backOptionClick(int index);
    void setColorClick();
    void browseClick();
    void fogOptionClick(int index);
    void fixOptionClick(int index);

    // Grid, unit, walk-through, drag display, auto-save.
    void unitOptionClick(int unit);
    void LoadBaseSize();
    void SaveUnitAndBaseSize();
    void LoadWalkSettings();
    void SaveWalkSettings();
    void methodClick(int index);
    void LoadShading();
    void SaveShading();
    void LoadAutoSave();
    void SaveAutoSave();
    void autoSaveSwitchClick();

    // Joystick.
    void LoadJoystick();
    void SaveJoystick();
    void RestoreJoystick();
    void joyTimerTick();
    void calibrateClick();
    void setJoyCaption(int step);

    // Search paths and palette folders.
    void pathSelectionRule();
    void pathCommand(int index);
    void SaveSearchPath();
    void palSelectionRule();
    void palPathCommand(int index);

    // Controls.
    QTabBar* envTab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<QWidget*, 11> pagePicture_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::array<QLabel*, 6> unitLabel_{};

    std::array<QRadioButton*, 2> backTypeOption_{};
    QLabel* colorSample_ = nullptr;
    QPushButton* setCmd_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLineEdit* filenameText_ = nullptr;
    QPushButton* browseCmd_ = nullptr;
    QWidget* fitFrame_ = nullptr;
    QCheckBox* fitToBitmapCheck_ = nullptr;
    QLabel* previewPicture_ = nullptr;
    QWidget* previewBox_ = nullptr;

    std::array<QRadioButton*, 4> fogOption_{};
    std::array<QLabel*, 4> fogPicture_{};
    QStackedWidget* fogPictures_ = nullptr;
    QLineEdit* fogDensityText_ = nullptr;
    QSlider* fogSlider_ = nullptr;

    QLineEdit* nearText_ = nullptr;
    QLineEdit* farText_ = nullptr;
    std::array<QRadioButton*, 2> fixOption_{};
    QLineEdit* lowerText_ = nullptr;

    std::array<QRadioButton*, 4> unitOption_{};  // UnitOption(8..11)
    QLineEdit* intervalText_ = nullptr;
    QLineEdit* degreeText_ = nullptr;
    QCheckBox* axisCheck_ = nullptr;
    QCheckBox* alignCheck_ = nullptr;
    QCheckBox* visibleCheck_ = nullptr;
    QCheckBox* constGridCheck_ = nullptr;
    QCheckBox* baseSizeAlignCheck_ = nullptr;
    QLineEdit* unitLenText_ = nullptr;

    QCheckBox* pollingCheck_ = nullptr;
    QComboBox* methodCombo_ = nullptr;
    QLineEdit* tallText_ = nullptr;
    QLineEdit* threshText_ = nullptr;
    QLabel* captionLabel0_ = nullptr;
    QLabel* captionLabel7_ = nullptr;
    QCheckBox* clickModeCheck_ = nullptr;

    QCheckBox* shadingCheck_ = nullptr;
    QCheckBox* textureCheck_ = nullptr;
    QCheckBox* syncWalkCheck_ = nullptr;
    QCheckBox* syncCheck_ = nullptr;
    QCheckBox* modulationCheck_ = nullptr;

    QCheckBox* autoSaveSwitch_ = nullptr;
    QLineEdit* autoSaveIntervalText_ = nullptr;
    std::array<QRadioButton*, 2> execAutoSaveOption_{};
    QLabel* autoSaveNote1_ = nullptr;
    QLabel* autoSaveNote2_ = nullptr;

    QPushButton* calibrateButton_ = nullptr;
    QLabel* captionLabel10_ = nullptr;
    EnvJoyPicture* posPicture_ = nullptr;
    EnvJoyPicture* throttlePicture_ = nullptr;
    std::array<QLabel*, 4> dirPicture_{};
    std::array<QLabel*, 2> buttonPicture_{};
    QTimer* joyTimer_ = nullptr;

    QListWidget* pathList_ = nullptr;
    std::array<QPushButton*, 5> pathCommand_{};
    QComboBox* palCombo_ = nullptr;
    QStackedWidget* palLists_ = nullptr;
    std::array<QListWidget*, 3> palList_{};
    std::array<QPushButton*, 5> palPathCommand_{};

    // Dialog state.
    int32_t unit_ = 0;
    float baseSize_ = 0, gridInterval_ = 0, degree_ = 0, tall_ = 0, threshold_ = 0;
    float near_ = 0, far_ = 0, lower_ = 0;
    int32_t fogMode_ = 0;
    int32_t backSwitch_ = 0, fitMode_ = 0;
    QString backFile_;
    QByteArray backName_;
    uint32_t backColor_ = 0, chosenColor_ = 0;
    QRect previewDesign_, previewRect_;
    bool activationMessage_ = false;

    bool chUnit_ = false, chBaseSize_ = false, chBaseMode_ = false, chShading_ = false, chModulation_ = false,
         chGridMode_ = false, chInterval_ = false, chDegree_ = false, chPolling_ = false, chMethod_ = false,
         chTall_ = false, chThresh_ = false;
    bool loading_ = false;

    int32_t searchCount_ = 0;

    // Joystick copies taken at opening and the calibration in progress.
    bool joySaved_ = false;
    int32_t savedMin_[3] = {}, savedMax_[3] = {}, savedOrigin_[3] = {}, savedThreshold_[3] = {}, savedThrottle_ = 0;
    int32_t savedButtons_[6] = {};
    int joyStep_ = 0;
    int32_t pendingMask_ = -1;
    int32_t centre1_[2] = {}, centre2_[2] = {};
    int32_t rangeMin_[3] = {}, rangeMax_[3] = {};
    bool calibrationDone_ = false;

    std::map<QLineEdit*, std::function<void()>> checks_;

    friend class EnvTest;
};

#endif

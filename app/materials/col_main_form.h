// The colour (material) editor: one colour's red, green and blue, the
// strengths of its ambient light, reflection and emission, its highlight
// and opacity, with a live sample; on a colour of the scene, on the whole
// colour list, or on a colour file.
#ifndef DOMORA2_MATERIALS_COL_MAIN_FORM_H
#define DOMORA2_MATERIALS_COL_MAIN_FORM_H

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "materials/clr_color_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;

class Col_MainForm : public QDialog {
    Q_OBJECT
public:
    explicit Col_MainForm(QWidget* parent = nullptr);
    ~Col_MainForm() override;

    // The openings: each loads the dialog, shows it modally, writes the
    // result and unloads it; true after OK.
    // A colour of the scene by engine index, or the whole list (negative).
    static bool OpenUsingPaletteFromMenu(int32_t targetColorIndex);
    // 0 a new colour, 1 the colour at a position of the colour list.
    static bool OpenUsingPalette(int16_t openType, int16_t targetColorListIndex);
    // 0 a new colour file, 1 an existing one; the file is folder + name.
    static bool OpenFilePalette(int16_t openType, const QString& colorFilePath, const QString& colorFileName);

    // Draws the sample into the dialog's picture again after another
    // window borrowed the sample drawer.
    void rebindSample();

    void Col_Reset();
    void Col_DrawSample();
    void TypeOption_Click(int16_t index);

    // Fills the controls from g_currentColor (Clr_ShowCurrentColor).
    void showCurrentColor();
    // Appends a name to the colour box and selects it (runs its handler).
    void appendColorName(const QString& name);

    // A colour file's name as the editor stores it: the extension becomes
    // "qvc" (wood.bmp -> wood.qvc, a.b -> a.b.qvc, "" stays "").
    static QString NormaliseColorFileName(const QString& name);

protected:
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    QWidget* valueRow(int text, int slider, const QString& caption, int maximum, bool percent);
    void valueTextDone(int text);
    void sliderChanged(int slider);
    void applyValue(int text, int value);
    void rebuildDependents();
    void colorNameClick();
    void colorNameDone();
    void selectColorName(int position);
    void update_();
    void preview();
    void newColor();
    void deleteColor();
    void okClick();
    void refClick();
    void refractClick(int entry);
    void pathRef();
    void saveFileNameDone();
    // Writes the colour file the file rows name (the colour's sample picture
    // followed by the colour): made whole in the work folder and then put
    // in the file's place. False after the box that says why it was not
    // written (the dialog then stays open).
    bool writeColorFile();
    void rememberTexts();
    void showFileRows(bool shown);

    std::array<QLineEdit*, 11> text_{};
    std::array<QSlider*, 10> slider_{};
    QLineEdit* colorNameText_ = nullptr;
    QComboBox* colorName_ = nullptr;
    QLabel* previewPicture_ = nullptr;
    QCheckBox* checker_ = nullptr;
    QPushButton *ok_ = nullptr, *cancel_ = nullptr, *reset_ = nullptr, *previewCmd_ = nullptr,
                *updateCmd_ = nullptr, *newCmd_ = nullptr, *deleteCmd_ = nullptr, *refCmd_ = nullptr,
                *pathRefCmd_ = nullptr;
    QRadioButton* typeOption_[2] = {nullptr, nullptr};
    QComboBox* refractCombo_ = nullptr;
    QWidget* mirrorFrame_ = nullptr;
    QWidget* normalFrame_ = nullptr;
    QWidget* fileRows_ = nullptr;
    QLineEdit* saveFileName_ = nullptr;
    QLineEdit* saveFilePath_ = nullptr;

    int16_t okFlag_ = 0;
    int16_t nameTyped_ = 0;
    int16_t nameChanged_ = 0;
    int16_t sampleActive_ = 0;
    bool closed_ = false;
    // The opening edits colours of the scene (not a colour file, not a
    // colour being added), and the colours as the dialog found them.
    bool sceneColours_ = true;
    std::vector<ClrColorUndo::Entry> found_;
    QString openName_, openFileName_, openFilePath_;
};

#endif

// The texture mapping dialog: puts an image on the selected shape, on every
// shape of the selected parts item or on one face of the selected shape,
// with its projection, axis, repeats or size, rotation, mirroring and
// switches. Modal; Preview and Remove change the engine at once, Cancel
// puts back the copy taken at load.
#ifndef DOMORA2_MATERIALS_TEX_MAIN_FORM_H
#define DOMORA2_MATERIALS_TEX_MAIN_FORM_H

#include <QByteArray>
#include <QDialog>
#include <QRect>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tex_MainForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog for the selection; its OK flag (1 after OK).
    static int16_t ShowDialog(QWidget* owner = nullptr);
    // 1 after OK, 0 after Cancel; kept until the next opening.
    static int16_t OkFlag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Tex_MainForm(QWidget* owner);
    void load();
    void showSettings(int32_t texture);
    void showPicture(const QString& file);
    void methodStep(int index);
    void modeStep(int index);
    void checkInput(QLineEdit* box);
    void enableApply();
    void reference();
    void primitiveCheckClick();
    void primitiveComboClick();
    // False when the image's name was refused (nothing changed then).
    bool apply();
    void preview();
    void ok();
    void cancel();
    void remove();
    void unload();
    bool faceMode() const;

    bool shape_ = false;   // a shape is the target (else the parts item)
    // The image name of the texture shown, as the engine keeps it and as
    // the name box shows it.
    QByteArray engineName_;
    QString shownName_;
    bool closing_ = false;
    int16_t sizeMode_ = 0;
    QRect imageArea_;
    QLineEdit *filename_ = nullptr, *hDiv_ = nullptr, *vDiv_ = nullptr, *width_ = nullptr, *height_ = nullptr;
    QComboBox *method_ = nullptr, *direction_ = nullptr, *rotate_ = nullptr, *reverse_ = nullptr,
              *primitive_ = nullptr;
    QCheckBox *modulation_ = nullptr, *transparency_ = nullptr, *seal_ = nullptr, *primitiveCheck_ = nullptr;
    QRadioButton* sizeOption_[2] = {};
    QLabel *image_ = nullptr, *repeatLabels_[2] = {}, *sizeLabels_[2] = {}, *unitLabels_[2] = {};
    QPushButton *okCmd_ = nullptr, *cancelCmd_ = nullptr, *previewCmd_ = nullptr, *removeCmd_ = nullptr,
                *referenceCmd_ = nullptr;
};

// The faces of the selected shape lose their own textures.
void Mai_RemovePrimitiveTexture();
// The same for every shape of a parts item's model and of its children.
void Mai_RemovePrimitiveTextureFromParts(int32_t parts);

#endif

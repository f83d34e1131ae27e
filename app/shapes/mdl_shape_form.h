// The common frame of the shape parameter dialogs. Every shape kind's dialog
// derives from Mdl_ShapeForm and adds only its own controls and its
// parameter record; the frame owns what all of them share:
//
//   - the controls NameText, LocateText_0..2, RotateText_0..2, SizeText_0..2
//     (labels CaptionLabel_0..8), OKCmd (default), PreviewCmd, RestoreCmd,
//     CancelCmd (Esc, close box) and LockCheck;
//   - loading (load()): open-dialog code, topmost, remembered position,
//     object fields and their backup, the kind's parameters and their backup,
//     filling, handle lock;
//   - Mdl_ReadControls: name, location, rotation and size through the range
//     checks, then the kind's fields (readKindControls);
//   - Preview, OK, Cancel, Restore and Lock.
//
// A kind's dialog overrides the protected virtual steps it has (a box has
// none) and puts its controls into kindArea() in its constructor. Text boxes
// that are re-read on Enter (the key swallowed) and on focus loss are set up
// with onEnterOrLeave(). The window is a modeless, topmost tool window; it is
// deleted when it closes, so each opening starts from its design state.
//
// The angle dials shared by several dialogs are Mdl_AngleDial (mdl_angle_dial.h).
#ifndef DOMORA2_SHAPES_MDL_SHAPE_FORM_H
#define DOMORA2_SHAPES_MDL_SHAPE_FORM_H

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "shapes/mdl_angle_dial.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// Size labels of the three kinds of shapes.
enum class Mdl_SizeLabels { WidthDepthHeight, DiametersHeight, Diameters };

// The display format of angles.
extern const char* const kMdlAngleFormat;  // "####0.00"

class Mdl_ShapeForm : public QDialog {
    Q_OBJECT
public:
    // shapeType: the code the dialog puts into g_openShapeDialog at load.
    Mdl_ShapeForm(int16_t shapeType, const char* formName, const char* caption, Mdl_SizeLabels labels,
                  QWidget* parent);
    ~Mdl_ShapeForm() override;

    int16_t shapeType() const { return shapeType_; }
    // The form load; call once after construction.
    void load();
    // Refills every control from the object fields and the parameter record
    // (what the drawing areas call after a handle drag). The wall and roof
    // dialogs name it Mdl_SetParam and keep this as its alias.
    virtual void Mdl_SetData();

    // The commands (the buttons' clicks).
    void previewClick();
    void okClick();
    void cancelClick();
    void restoreClick();
    void lockClick();

protected:
    // The kind's parameter steps; the box dialog has none of them.
    virtual void Mdl_LoadShapeParam() {}   // engine get, then Mdl_BackupShapeParam
    virtual void Mdl_BackupShapeParam() {}
    virtual void Mdl_RestoreShapeParam() {}
    virtual void Mdl_ApplyShapeParam() {}  // engine set; the result is not looked at
    // True when the parameter record differs from its backup (what the
    // shape had when the dialog opened).
    virtual bool Mdl_ShapeParamChanged() const { return false; }
    // Step 5 of Mdl_ReadControls: the kind's fields in the dialog's order.
    virtual void readKindControls() {}
    // The kind's part of Mdl_SetData (after the common boxes).
    virtual void fillKindControls() {}
    // Validation at the head of Preview (ok false) and OK (ok true); false
    // stops the command.
    virtual bool validate(bool ok) { (void)ok; return true; }
    // OK's steps before Mdl_ReadControls (the wall and roof read their
    // opening or ridge boxes there).
    virtual void beforeOkRead() {}
    // Cancel of a shape made by the running creation, after the selection
    // is dropped and before the shape is deleted.
    virtual void beforeCreatedShapeDeleted() {}
    // Restore's last step: the dials or pictures drawn again.
    virtual void redrawAfterRestore() {}

    // Name, location, rotation and size through the range checks, then
    // readKindControls(). Nothing goes to the engine.
    void Mdl_ReadControls();
    // The name, location, rotation and size boxes from the object fields.
    void fillCommonControls();
    // Where a kind's dialog adds its controls (below the common boxes).
    QBoxLayout* kindArea() const { return kindArea_; }

    // A single-line, right-aligned number box named `name`.
    QLineEdit* numberBox(const QString& name);
    // Runs `handler` when Enter is pressed in the box (the key swallowed)
    // and when the box loses the focus.
    void onEnterOrLeave(QLineEdit* box, std::function<void()> handler, bool onLeave = true);
    // The section frame "断面" with SectTypeOption_0 "無し" and _1 "有り".
    QGroupBox* makeSectionFrame();
    int32_t sectionSwitch() const;
    // Selects the option of the switch; with `suppress` under
    // g_suppressComboClick = 0.
    void setSectionSwitch(int32_t value, bool suppress);
    // Called on a user's click of an option (the dialog decides whether to
    // look at g_suppressComboClick).
    std::function<void()> sectionClicked;
    // The ratio slider RadiusSlider (0..100) with RadiusValue and "％" under
    // a caption; moving it puts its value into the box and re-reads.
    QBoxLayout* makeRatioSlider(const char* caption);
    // RadiusValue and the slider from a ratio (shortest decimal form).
    void showRatio(float ratio);
    // The percentage step of Mdl_ReadControls: returns the new ratio.
    float readRatio(float ratio);

    // A dial with its division box and its start and end boxes, in a frame
    // titled `title` (none when null): the division box re-reads the fields
    // and redraws the dial (on Enter, and on leaving it unless
    // divOnLeave is false); an angle box re-reads, normalises the pair and
    // redraws.
    struct DialGroup {
        QWidget* frame = nullptr;
        QLineEdit* divisions = nullptr;
        QLineEdit* angle[2] = {};
        Mdl_AngleDial* dial = nullptr;
    };
    DialGroup makeDialGroup(const char* title, const char* divName, const char* divCaption, const char* pictureName,
                            const char* angleName, Mdl_DialClosing closing, bool divOnLeave = true);
    // The integer and angle steps of Mdl_ReadControls.
    static int32_t readCount(QLineEdit* box, int32_t previous, int32_t lowest, int32_t highest);
    static float readAngle(QLineEdit* box, float previous);

    Mdl_DialDrag dialDrag_;
    std::array<QLineEdit*, 3> locate_{}, rotate_{}, size_{};
    QLineEdit* name_ = nullptr;
    QCheckBox* lock_ = nullptr;
    QPushButton* okCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    QButtonGroup* sectGroup_ = nullptr;
    QSlider* radiusSlider_ = nullptr;
    QLineEdit* radiusValue_ = nullptr;

    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hides and destroys the dialog after OK or Cancel.
    void closeByProgram();

    int16_t shapeType_;
    QBoxLayout* kindArea_ = nullptr;
    bool closing_ = false;
    struct Watch {
        QLineEdit* box;
        std::function<void()> handler;
        bool onLeave;
    };
    std::vector<Watch> watches_;
};

// Formats used by the dialogs.
QString Mdl_LengthText(float value);   // the unit's number format
QString Mdl_AngleText(float value);    // "####0.00"

#endif

// What the easy and the numeric view dialog share: a modeless top-most
// window with the viewpoint list, the frame "視点ＤＢ" with its register and
// delete buttons, the check box that lets the camera be dragged in the plan
// areas, OK, Preview and Cancel, the orthographic centre and zoom kept while
// it is open, and the number fields that are taken on Enter or on leaving.
#ifndef DOMORA2_WALK_VIW_VIEW_DIALOG_H
#define DOMORA2_WALK_VIW_VIEW_DIALOG_H

#include <QDialog>

#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class ViwViewDialog : public QDialog {
    Q_OBJECT
public:
    // Entry 0 the current view, then the registered viewpoints.
    QComboBox* viewNameCombo() const { return combo_; }
    QCheckBox* cameraModeCheck() const { return cameraCheck_; }
    // The number fields ViewDataText(0..).
    QLineEdit* viewDataText(int index) const;
    // Unchecks the camera check box without running its click.
    void clearCameraModeCheck();
    // Refills the combo: the current view (selected), then the registered
    // viewpoints with their engine index as item data.
    void fillCombo();
    // The item data of the selected combo entry; -1 for none or entry 0.
    int32_t selectedViewpoint() const;

    // OK, Cancel and Preview (also run by their buttons).
    virtual void ok() = 0;
    virtual void cancel() = 0;
    virtual void preview() = 0;

protected:
    ViwViewDialog(const QString& objectName, QWidget* parent);

    // Builds the common controls; `registerName` is the register button's
    // control name. The subclass lays out its own fields into `fields`.
    void buildFrame(const char* comboLabel, const char* registerName, QWidget* fields);
    QLineEdit* addField(int index);
    // A number field under its own name, taken as field `index` (negative).
    QLineEdit* addNamedField(const QString& name, int index);
    // Keeps the orthographic centre and zoom and fits the scene into the
    // plan areas; restoreCenter gives them back.
    void keepCenter();
    void restoreCenter();
    // Hides the dialog and lets it go.
    void unload();

    // The user chose a combo entry (its Click).
    virtual void comboClick() = 0;
    // A field was taken (Enter or leaving it after a change).
    virtual void takeField(int index) = 0;
    // The working view as the register dialog stores it.
    void registerView();
    void deleteView();

    void reject() override;  // Escape and the close box cancel
    bool eventFilter(QObject* watched, QEvent* event) override;

    QComboBox* combo_ = nullptr;
    QPushButton* okCmd_ = nullptr;
    QPushButton* previewCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
    QPushButton* registerCmd_ = nullptr;
    QPushButton* deleteCmd_ = nullptr;
    QCheckBox* cameraCheck_ = nullptr;
    QGroupBox* databaseFrame_ = nullptr;
    std::vector<std::pair<QLineEdit*, int>> fields_;
    bool unloading_ = false;

private:
    float keptCenter_[3] = {0, 0, 0};
    float keptFactor_ = 1;
};

#endif

// The placement dialog of the selected parts item: name, size, position
// and rotation, handle lock, display and parts-layer switches, resize by
// handles, and re-editing by the wizard that made the item. Modeless and
// topmost while it is open; drags in the drawing areas refresh it.
#ifndef DOMORA2_HIERARCHY_PRT_ALLOCATE_FORM_H
#define DOMORA2_HIERARCHY_PRT_ALLOCATE_FORM_H

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Prt_AllocateForm : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog for g_currentParts and shows it modeless; an open
    // one is shown again. True when it is shown.
    static bool Open(QWidget* owner);
    // The loaded dialog, or null.
    static Prt_AllocateForm* instance();

    // Shows the object fields.
    void Prt_SetData();

protected:
    // Cancel, Escape and the window's close box end the dialog alike.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Prt_AllocateForm(QWidget* owner);
    void load();
    void unload();
    void Prt_GetData();
    void preview();
    void restore();
    void ok();
    void cancel();
    void wizard();
    void sizeChangeClick();
    void dispClick();
    void layerDispClick();
    void lockClick();

    static QPointer<Prt_AllocateForm> current_;
    bool loaded_ = false;     // the check boxes act only after the load
    bool unloading_ = false;
    bool reading_ = false;
    QLineEdit* name_ = nullptr;
    std::array<QLineEdit*, 3> size_{}, locate_{}, rotate_{};
    QPushButton *okCmd_ = nullptr, *previewCmd_ = nullptr, *restoreCmd_ = nullptr, *cancelCmd_ = nullptr,
                *wizardCmd_ = nullptr;
    QCheckBox *lock_ = nullptr, *disp_ = nullptr, *layerDisp_ = nullptr, *sizeChange_ = nullptr;
};

#endif

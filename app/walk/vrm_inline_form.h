// "VRMLインライン設定": the VRML inline of the selected shape, or of the model
// the selected parts item shows; GetUrl turns an Internet shortcut file into
// its address for both VRML dialogs.
#ifndef DOMORA2_WALK_VRM_INLINE_FORM_H
#define DOMORA2_WALK_VRM_INLINE_FORM_H

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>

class QCheckBox;
class QLineEdit;

// What the VRML dialogs edit: a shape (model and shape), else a parts
// item's model, else nothing.
struct VrmTarget {
    int32_t parts = -1, model = -1, shape = -1;
    static VrmTarget FromSelection();  // gives a parts item without a model an empty one
    bool isShape() const { return model != -1 && shape != -1; }
    bool none() const { return !isShape() && parts == -1; }
};

class Vrm_InlineForm : public QDialog {
    Q_OBJECT
public:
    explicit Vrm_InlineForm(QWidget* parent = nullptr);
    static void ShowInline(QWidget* owner = nullptr);

    // The address of an Internet shortcut file (a name ending in "url"),
    // else the path itself.
    static QString GetUrl(const QString& path);
    // 1 (with its messages) when OK must refuse the URL, else 0.
    int16_t CheckUrl();

protected:
    void done(int result) override;

private:
    void Vrm_LoadInline();
    void Vrm_StoreInline();
    void deleteInline();
    // The target's inline as the engine holds it (none: empty).
    QStringList inlineState() const;

    VrmTarget target_;
    QLineEdit* urlText_ = nullptr;
    QCheckBox* urlCheck_ = nullptr;
};

#endif

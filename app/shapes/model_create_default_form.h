// The new-shape defaults dialog (modal): the height rule of shapes dragged
// in the orthographic areas, the wall height and thickness, the slab
// thickness and the perspective switches of walls and slabs. Lengths are
// checked and taken when a box is left; OK writes all eight defaults to the
// settings, Cancel (and the close box) puts back what was there at load.
#ifndef DOMORA2_SHAPES_MODEL_CREATE_DEFAULT_FORM_H
#define DOMORA2_SHAPES_MODEL_CREATE_DEFAULT_FORM_H

#include <QDialog>

#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

class ModelCreateDefaultForm : public QDialog {
    Q_OBJECT
public:
    explicit ModelCreateDefaultForm(QWidget* parent = nullptr);

    void okClick();
    void cancelClick();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void lengthBoxLeft(QLineEdit* box);

    struct Backup {
        int16_t method;
        int32_t heightMode;
        float height, wallHeight, wallThickness, floorHeight;
        int32_t pers[2];
    } backup_{};
    QButtonGroup* rule_ = nullptr;
    QLineEdit* defaultHeight_ = nullptr;
    std::array<QLineEdit*, 2> wallDefault_{};
    QLineEdit* floorDefault_ = nullptr;
    std::array<QCheckBox*, 2> usePers_{};
    bool closed_ = false;
};

// Shows the dialog modally (the ModelCreateDefaultMenu command).
void Mdl_ShowCreateDefaults(QWidget* parent);

#endif

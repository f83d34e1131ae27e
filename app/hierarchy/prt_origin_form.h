// The origin dialog: moves the contents of the selected parts item so that
// its origin lies at the centre, the plus side or the minus side of them,
// chosen per axis. Modal; Cancel after a preview puts the item back.
#ifndef DOMORA2_HIERARCHY_PRT_ORIGIN_FORM_H
#define DOMORA2_HIERARCHY_PRT_ORIGIN_FORM_H

#include <QDialog>

#include <array>
#include <cstdint>

class QComboBox;
class QPushButton;

class Prt_OriginForm : public QDialog {
    Q_OBJECT
public:
    // The whole dialog for g_currentParts (nothing without a parts item).
    static void ShowOriginForm(QWidget* owner = nullptr);
    // Types per axis: 0 centre, 1 plus side, 2 minus side.
    static void AdjustOrigin(int16_t typeX, int16_t typeY, int16_t typeZ);
    // The scale becomes the shown size (through the number format) over
    // the extent, per axis.
    static void SnapScaleToShownSize();
    static void LoadAdjustTypes();
    static void SaveAdjustTypes();
    // The stored types (kept for the whole run).
    static std::array<int16_t, 3>& AdjustTypes();

private:
    explicit Prt_OriginForm(QWidget* owner);
    void preview();
    void restore();
    int16_t type(int axis) const;

    bool okPressed_ = false;
    std::array<QComboBox*, 3> combo_{};
    QPushButton *okCmd_ = nullptr, *previewCmd_ = nullptr, *restoreCmd_ = nullptr, *cancelCmd_ = nullptr;
};

#endif

// The print dialog: printer, paper and orientation, the output size and
// placement of a drawing area's picture, margins, unit, an optional title,
// a page preview; its settings are stored under "Environment". Modal;
// Execute prints on OK.
#ifndef DOMORA2_DIALOGS_PRINT_SET_FORM_H
#define DOMORA2_DIALOGS_PRINT_SET_FORM_H

#include <QDialog>
#include <QImage>
#include <QPrinter>

#include <array>
#include <cstdint>
#include <memory>

#include "core/unit_class.h"
#include "dialogs/prn_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class PrnPreview;

class PrintSetForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog for the picture of area `view` (3 when outside 0..3)
    // and prints on OK. True when OK was pressed.
    static bool Execute(int16_t view, const QImage& picture, QWidget* owner = nullptr);

    // Page state in points (for tests and the preview).
    PrnPage page() const;
    QPoint imageOffset() const { return {imageX_, imageY_}; }
    int outputOption() const { return option_; }
    int16_t resolution() const { return outW_.PPI(); }
    QPrinter& printer() { return printer_; }

    void SaveSetting();
    bool CheckSetting();
    void ExecutePrint();

protected:
    // Cancel, Escape and the window's close box end the dialog alike,
    // without printing; standing aside for the font or printer dialog only
    // hides it and is no cancel.
    void reject() override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PrintSetForm(int16_t view, const QImage& picture, QWidget* owner);
    void build();
    void LoadSetting();
    void LoadPrinterInfo();
    void LoadPaperSize();
    bool selectPrinter(int index);  // the program's printer := list entry; false when unreadable
    void applyPaper();              // paper code and orientation onto the printer

    // Page arithmetic steps.
    void SetPointSize();
    void SetPreviewPrintableSize();
    void SetPreviewFact();
    void SetPreviewMarginSize();
    void ExpandPointSize();
    void SetOutputSize();
    void SetPrintOffset();
    void SetPointSizeByPpi(int16_t ppi);
    void ResizeAllMarginText();
    void recomputePage();
    void outputChosen(int option);
    void unitChosen(int unit);
    void marginTyped(int index);
    void marginLeft(QLineEdit* box);
    void titleTyped(int index);
    void showImageSizeLabel();

    // Printer handlers.
    void printerChosen(int index);
    void printerSetup();
    void fontSetup();
    void stepAside();
    void ok();

    int unit() const;
    double boxValue(const QLineEdit* box) const;
    std::array<double, 4> marginBoxes() const;
    std::array<double, 4> storedMargins();
    void setBox(QLineEdit* box, double value);

    int16_t view_ = 3;
    QImage picture_;
    QPrinter printer_;
    QString printerName_;  // the program's printer
    UnitClass imageW_, imageH_, outW_, outH_, prnW_, prnH_;
    std::array<UnitClass, 4> margin_;
    UnitClass titleX_, titleY_;
    int option_ = kPrnLargestSize;
    int paperCode_ = 9;
    int orientation_ = 1;  // 1 portrait, 2 landscape
    QString fontName_;
    int fontSize_ = 9;
    bool fontBold_ = false, fontItalic_ = false, fontUnderline_ = false;
    int imageX_ = 0, imageY_ = 0;
    double previewFact_ = 0;
    int previewShort_ = 140;
    bool accepted_ = false;
    // Hidden for the font or printer dialog, to be shown again at `asidePlace_`.
    bool steppedAside_ = false;
    QPoint asidePlace_;
    bool filling_ = false;  // controls are filled by code
    std::array<bool, 4> marginEdited_{};
    std::array<bool, 2> titleEdited_{};

    QComboBox *printerCombo_ = nullptr, *sizeCombo_ = nullptr, *outputCombo_ = nullptr, *layoutCombo_ = nullptr,
              *unitCombo_ = nullptr;
    QLabel* portLabel_ = nullptr;
    std::array<QRadioButton*, 2> orientation{};
    std::array<QLineEdit*, 4> marginText_{};
    std::array<QLineEdit*, 2> titleMarginText_{};
    std::array<QLabel*, 8> unitLabel_{};
    std::array<QLabel*, 4> paperW_{}, paperH_{};
    QLabel* imageSizeLabel_ = nullptr;
    QCheckBox* titleCheck_ = nullptr;
    QLineEdit* titleText_ = nullptr;
    PrnPreview* preview_ = nullptr;
    QPushButton *saveSettingCmd_ = nullptr, *okCmd_ = nullptr;
};

#endif

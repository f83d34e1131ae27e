// Page arithmetic of the print dialog: every length in points relative to
// the top-left corner of the printer's printable area, or (for the checks of
// typed boxes) in the unit the dialog shows.
#ifndef DOMORA2_DIALOGS_PRN_LAYOUT_H
#define DOMORA2_DIALOGS_PRN_LAYOUT_H

#include <QPoint>
#include <QStringList>

#include <array>

// Margin order of the dialog's boxes.
enum PrnMargin { kPrnTop = 0, kPrnBottom = 1, kPrnLeft = 2, kPrnRight = 3 };

// Output options of the dialog.
enum PrnOutputOption { kPrnCurrentSize = 0, kPrnLargestSize = 4 };

struct PrnPage {
    double W = 0, H = 0;                    // printable area
    std::array<double, 4> margin{};         // top, bottom, left, right
    double w = 0, h = 0;                    // output size
    int layout = 1;                         // 0 top-left of the page, 1 centre
};

// Whole number, halves to even.
int Prn_Round(double v);

// Option 4: the output keeps its proportions and fills the free room in one
// direction.
void Prn_ExpandPointSize(PrnPage& page);
// Top-left corner of the printed picture in whole points.
QPoint Prn_PrintOffset(const PrnPage& page);
// Pixels of an output length of `points` at `ppi`.
int Prn_Pixels(double points, int ppi);

// A typed margin (all lengths in the shown unit; `boxes` hold the typed
// value in place, `stored` the margins as they were before). Refused: the
// output of option 0 no longer fits and the box goes back to its stored
// value; otherwise the value the box shows afterwards.
struct PrnMarginCheck {
    bool refused = false;
    double value = 0;
};
PrnMarginCheck Prn_CheckMargin(int index, const std::array<double, 4>& boxes, const std::array<double, 4>& stored,
                               double W, double H, double w, double h, int option);
// A typed title position (0 from the left, 1 from the top) kept within the
// printable area, in the shown unit.
double Prn_CheckTitle(int index, double typed, double W, double H);
// After a paper, orientation or printer change: margin boxes and title
// positions that no longer fit become 0 (shown unit).
void Prn_ResizeMargins(std::array<double, 4>& boxes, const std::array<double, 4>& stored, std::array<double, 2>& title,
                       double W, double H);
// The final check: the messages of every failed rule (empty: fine). Pixel
// counts of the output; top, left and title boxes and W, H in the shown unit.
QStringList Prn_CheckSetting(int pixelW, int pixelH, double top, double left, const std::array<double, 2>& title,
                             double W, double H);

#endif

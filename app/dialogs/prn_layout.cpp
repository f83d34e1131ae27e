/*
 * Turns margins, output sizes and title positions into values for printing, through free functions
 * that keep no state between calls. Sizes stay doubles and become whole points or pixels only in
 * Prn_PrintOffset and Prn_Pixels, so rounding errors do not pile up. The other functions correct
 * typed values or, as the last check, collect messages about them.
 */
#include "dialogs/prn_layout.h"

#include <cmath>

int Prn_Round(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// An empty output is left alone, since its size is a divisor here. The smaller ratio wins so that
// both directions fit: 100 by 50 in a room of 500 by 700 gives ratios 5 and 14 and becomes 500 by
// 250.
void Prn_ExpandPointSize(PrnPage& p) {
    if (p.w <= 0 || p.h <= 0) return;
    const double aw = p.W - p.margin[kPrnLeft] - p.margin[kPrnRight];
    const double ah = p.H - p.margin[kPrnTop] - p.margin[kPrnBottom];
    const double sw = aw / p.w;
    const double sh = ah / p.h;
    if (sh <= sw) {
        p.h = ah;
        p.w = p.w * sh;
    } else {
        p.w = aw;
        p.h = p.h * sw;
    }
}

QPoint Prn_PrintOffset(const PrnPage& p) {
    const double L = p.margin[kPrnLeft], T = p.margin[kPrnTop];
    if (p.layout == 0) return {Prn_Round(L), Prn_Round(T)};
    const double x = L + (p.W - L - p.margin[kPrnRight] - p.w) / 2;
    const double y = T + (p.H - T - p.margin[kPrnBottom] - p.h) / 2;
    return {Prn_Round(x), Prn_Round(y)};
}

int Prn_Pixels(double points, int ppi) {
    return Prn_Round(points / 72.0 * ppi);
}

PrnMarginCheck Prn_CheckMargin(int index, const std::array<double, 4>& boxes, const std::array<double, 4>& stored,
                               double W, double H, double w, double h, int option) {
    PrnMarginCheck r;
    r.value = boxes[static_cast<std::size_t>(index)];
    if (option == kPrnCurrentSize &&
        (w > W - boxes[kPrnLeft] - boxes[kPrnRight] || h > H - boxes[kPrnTop] - boxes[kPrnBottom])) {
        r.refused = true;
        r.value = stored[static_cast<std::size_t>(index)];
        return r;
    }
    const bool vertical = index == kPrnTop || index == kPrnBottom;
    // Opposite sides are numbered 0/1 and 2/3, so flipping the lowest bit works only while the
    // enum keeps that order.
    const int opposite = index ^ 1;  // top<->bottom, left<->right
    const double limit = vertical ? H : W;
    const double other = stored[static_cast<std::size_t>(opposite)];
    // With a limit of 595.3, a stored opposite margin of 20 and 580 typed, the box becomes 595 -
    // 20 = 575.
    if (r.value + other > limit) r.value = std::trunc(limit) - other;
    return r;
}

double Prn_CheckTitle(int index, double typed, double W, double H) {
    const double limit = index == 0 ? W : H;
    return typed > limit ? std::trunc(limit) : typed;
}

void Prn_ResizeMargins(std::array<double, 4>& b, const std::array<double, 4>& stored, std::array<double, 2>& title,
                       double W, double H) {
    if (b[kPrnTop] > H || b[kPrnBottom] - b[kPrnTop] > H) b[kPrnTop] = 0;
    if (b[kPrnLeft] > W || b[kPrnRight] - b[kPrnLeft] > W) b[kPrnLeft] = 0;
    if (b[kPrnBottom] + stored[kPrnTop] > H) b[kPrnBottom] = 0;
    if (b[kPrnRight] + stored[kPrnLeft] > W) b[kPrnRight] = 0;
    if (title[0] > W) title[0] = 0;
    if (title[1] > H) title[1] = 0;
}

QStringList Prn_CheckSetting(int pixelW, int pixelH, double top, double left, const std::array<double, 2>& title,
                             double W, double H) {
    QStringList failed;
    // The limits are rounded first, so a margin of 595 still passes when the area measures 594.6.
    const int wholeW = Prn_Round(W), wholeH = Prn_Round(H);
    if (pixelW > 1280 || pixelH > 1280)
        failed << QStringLiteral("画像ピクセル数の最大値を超えています。\n画像ピクセル数が1280×1280以下になるように\n"
                                 "出力サイズまたは解像度を小さくしてください。");
    if (top > wholeH || left > wholeW)
        failed << QStringLiteral("余白の設定が印刷可能範囲を超えています。\n余白の設定値を小さくしてください。");
    if (title[1] > wholeH || title[0] > wholeW)
        failed << QStringLiteral("タイトルの開始位置（左、上）の設定が印刷可能範囲を超えています。\n"
                                 "タイトルの開始位置の設定値を小さくしてください。");
    return failed;
}

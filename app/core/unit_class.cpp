/*
 * Converts by way of inches: a read in the held unit returns the stored float, and a read in
 * another scales the result of inches(). SetValue and GetValue only pick the setter or reader by
 * index. Resolution matters only where pixels are involved, and both setPPI and a read can change
 * it.
 */
#include "core/unit_class.h"

#include <cmath>

double UnitClass::inches() {
    const double v = value_;
    if (unit_ == QLatin1String("cm")) return v / 2.54;
    if (unit_ == QLatin1String("mm")) return v / 25.4;
    if (unit_ == QLatin1String("inch")) return v;
    if (unit_ == QLatin1String("point")) return v / 72.0;
    if (unit_ == QLatin1String("pixel")) {
        // This stays set after the read, so a later setPPI(144) doubles a held pixel length
        // instead of merely taking the first resolution.
        if (ppi_ == 0) ppi_ = 72;
        return v / ppi_;
    }
    // No unit is held until the first set, so the length reads as 0.
    return 0.0;
}

float UnitClass::cm() {
    if (unit_ == QLatin1String("cm")) return value_;
    return static_cast<float>(inches() * 2.54);
}

float UnitClass::mm() {
    if (unit_ == QLatin1String("mm")) return value_;
    return static_cast<float>(inches() * 25.4);
}

float UnitClass::inch() {
    return static_cast<float>(inches());
}

float UnitClass::Point() {
    if (unit_ == QLatin1String("point")) return value_;
    return static_cast<float>(inches() * 72.0);
}

float UnitClass::pixel() {
    if (unit_ == QLatin1String("pixel")) return value_;
    // Reading pixels never substitutes a missing resolution: 0 pixels.
    return static_cast<float>(inches() * ppi_);
}

void UnitClass::setPPI(int16_t ppi) {
    if (ppi_ == 0) ppi_ = ppi;
    // Keeps the physical length: 25 pixels at 72 become 33 at 96 (33.33 rounded). Must run before
    // ppi_ is overwritten, as it divides by the old resolution.
    if (unit_ == QLatin1String("pixel") && ppi != ppi_ && ppi_ != 0) {
        // Held unrounded in a float beyond the 16-bit range instead of
        // overflowing.
        value_ = static_cast<float>(std::nearbyint(static_cast<double>(value_) / ppi_ * ppi));
    }
    ppi_ = ppi;
}

void UnitClass::SetValue(int16_t index, float val) {
    switch (index) {
    case kCm: setCm(val); break;
    case kMm: setMm(val); break;
    case kInch: setInch(val); break;
    case kPoint: setPoint(val); break;
    case kPixel: setPixel(val); break;
    default: break;
    }
}

float UnitClass::GetValue(int16_t index) {
    switch (index) {
    case kCm: return cm();
    case kMm: return mm();
    case kInch: return inch();
    case kPoint: return Point();
    case kPixel: return pixel();
    default: return 0.0f;
    }
}

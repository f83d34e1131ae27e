// One length between the units of printing: cm, mm, inch, point (72 to the
// inch) and pixel at a pixels-per-inch value. The length is held in the unit
// it was last set in and converted on every read.
#ifndef DOMORA2_CORE_UNIT_CLASS_H
#define DOMORA2_CORE_UNIT_CLASS_H

#include <QString>

#include <cstdint>

class UnitClass {
public:
    // Unit index of SetValue/GetValue.
    enum Index : int16_t { kCm = 0, kMm = 1, kInch = 2, kPoint = 3, kPixel = 4 };

    int16_t PPI() const { return ppi_; }
    // A held pixel length is rescaled to the new resolution (to the nearest
    // whole pixel, halves to even); a first resolution rescales nothing.
    void setPPI(int16_t ppi);

    float mm();
    float cm();
    float inch();
    float Point();
    float pixel();
    void setMm(float v) { set(v, QStringLiteral("mm")); }
    void setCm(float v) { set(v, QStringLiteral("cm")); }
    void setInch(float v) { set(v, QStringLiteral("inch")); }
    void setPoint(float v) { set(v, QStringLiteral("point")); }
    void setPixel(float v) { set(v, QStringLiteral("pixel")); }

    // Index 0..4 as above; any other index changes nothing / reads 0.
    void SetValue(int16_t index, float val);
    float GetValue(int16_t index);

    const QString& unitWord() const { return unit_; }
    float heldValue() const { return value_; }

private:
    void set(float v, const QString& unit) {
        value_ = v;
        unit_ = unit;
    }
    // The held length in inches (double); a held pixel length with no
    // resolution first takes 72.
    double inches();

    float value_ = 0.0f;
    QString unit_;
    int16_t ppi_ = 0;
};

#endif

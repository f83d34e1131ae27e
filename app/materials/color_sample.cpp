/*
 * Renders a shaded sphere into an image, pixel by pixel, from one state shared by all callers. The
 * setters mostly just store values; setting item 4, or calling Vxi_DrawColorSample, renders them,
 * keeps the image for LastSample and shows it in the current label. Window, background, colours
 * and shininess therefore go in first and the opacity last.
 */
#include "materials/color_sample.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace vxcol {

namespace {

// The label is borrowed, not owned: Vxi_TermColorSample has to drop it before the label is
// destroyed, or the next draw would use a dangling pointer.
struct SampleState {
    QLabel* window = nullptr;
    int width = 64, height = 64;
    uint32_t back = 0x00C0C0C0;
    int32_t checker = 1;
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    float opacity = 1;
    float shininess = 0;
    QImage last;
};

SampleState& S() {
    static SampleState s;
    return s;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The checker uses squares of 8 pixels: (0,0) gives 0 + 0, even, so dark; (8,0) gives 1 + 0, so
// light; (8,8) gives 2, dark again.
QRgb Background(int x, int y) {
    const SampleState& s = S();
    if (s.checker != 0) {
        const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
        return dark ? qRgb(96, 96, 96) : qRgb(224, 224, 224);
    }
    // Red sits in the low byte, so 0x000000FF is pure red; qRgb takes red first, hence the
    // unpacking.
    return qRgb(static_cast<int>(s.back & 0xFF), static_cast<int>((s.back >> 8) & 0xFF),
                static_cast<int>((s.back >> 16) & 0xFF));
}

QImage Render() {
    const SampleState& s = S();
    QImage image(std::max(1, s.width), std::max(1, s.height), QImage::Format_RGB32);
    const float cx = image.width() / 2.0f, cy = image.height() / 2.0f;
    // The factor leaves a rim of background: a 64 by 64 picture has its centre at 32 and a radius
    // of 28.8.
    const float radius = std::min(cx, cy) * 0.9f;
    // Light from upper left in front; the eye looks along -z.
    const float light[3] = {-0.45f, 0.55f, 0.70f};
    const float ll = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    // Shininess 0..1 becomes an exponent of 1..128, e.g. 0.5 gives 64.5; a larger exponent makes a
    // smaller, sharper highlight.
    const float exponent = 1 + s.shininess * 127;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb bg = Background(x, y);
            // Samples at the pixel centre in units of the radius, with y flipped because image
            // rows run downwards while the light's y points up.
            const float nx = (x + 0.5f - cx) / radius, ny = (cy - y - 0.5f) / radius;
            const float r2 = nx * nx + ny * ny;
            if (r2 > 1) {
                image.setPixel(x, y, bg);
                continue;
            }
            // The r2 test above keeps the root real; (nx, ny, nz) is then the unit surface normal
            // facing the eye.
            const float nz = std::sqrt(1 - r2);
            const float lambert = std::max(0.0f, (nx * light[0] + ny * light[1] + nz * light[2]) / ll);
            // Half vector between the light and the eye (0, 0, 1).
            float h[3] = {light[0] / ll, light[1] / ll, light[2] / ll + 1};
            const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
            const float nh = std::max(0.0f, (nx * h[0] + ny * h[1] + nz * h[2]) / hl);
            // Points turned away from the light get no highlight, even where the half vector still
            // gives a positive nh.
            const float highlight = lambert > 0 ? std::pow(nh, exponent) : 0;
            const float bgc[3] = {qRed(bg) / 255.0f, qGreen(bg) / 255.0f, qBlue(bg) / 255.0f};
            int out[3];
            for (int c = 0; c < 3; ++c) {
                const float lit = Clamp01(s.emissive[c] + s.ambient[c] * 0.4f + s.diffuse[c] * lambert +
                                          s.specular[c] * highlight);
                const float mixed = lit * s.opacity + bgc[c] * (1 - s.opacity);
                out[c] = static_cast<int>(std::lround(Clamp01(mixed) * 255));
            }
            image.setPixel(x, y, qRgb(out[0], out[1], out[2]));
        }
    }
    return image;
}

}  // namespace

void Vxi_InitColorSample(QLabel* window, int32_t width, int32_t height) {
    SampleState& s = S();
    s.window = window;
    s.width = std::max<int32_t>(1, width);
    s.height = std::max<int32_t>(1, height);
}

void Vxi_SetColorSampleBack(uint32_t colour) { S().back = colour & 0x00FFFFFF; }

int32_t Vxi_GetCheckerMode() { return S().checker != 0 ? 1 : 0; }

void Vxi_SetCheckerMode(int32_t on) { S().checker = on != 0 ? 1 : 0; }

// Components are clamped to 0..1 and unknown items are ignored. Shininess is stored without
// drawing, so it shows only from the next draw on.
void Vxi_SetColorSample(int32_t item, float x, float y, float z) {
    SampleState& s = S();
    float* target = nullptr;
    switch (item) {
    case 0: target = s.ambient; break;
    case 1: target = s.diffuse; break;
    case 2: target = s.specular; break;
    case 3: target = s.emissive; break;
    case 4:
        // The opacity comes last of the six: the window then shows them.
        s.opacity = Clamp01(x);
        Vxi_DrawColorSample();
        return;
    case 7: s.shininess = Clamp01(x); return;
    default: return;
    }
    target[0] = Clamp01(x);
    target[1] = Clamp01(y);
    target[2] = Clamp01(z);
}

void Vxi_DrawColorSample() {
    SampleState& s = S();
    s.last = Render();
    if (s.window) s.window->setPixmap(QPixmap::fromImage(s.last));
}

// Lets go only if the label is still the current one, so a dialog that closes after another took
// over the drawer does not cut off the newer window.
void Vxi_TermColorSample(QLabel* window) {
    if (S().window == window) S().window = nullptr;
}

QImage LastSample() { return S().last; }

}  // namespace vxcol

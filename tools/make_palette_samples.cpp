// Makes the library of the palette in resources/palette/, all of it through
// the engine's exports and the program's own colour-sample drawer:
//  - parts/NN<kind>/: parts files (a 64 x 64 thumbnail drawn offscreen by
//    the engine, then the parts data) of doors and windows, stairs and the
//    furniture of living room, kitchen, bedroom and bath, built from boxes,
//    cylinders, prisms, spheres and rings in millimetres, each folder with
//    the tab name of its palette tab (tabname.txt, CP932);
//  - texture/NN<kind>/: 24-bit BMP textures for floors, walls and roofs,
//    64 x 64 (sides a power of two, as textures must have);
//  - color/: colour files (.qvc) of everyday materials, each behind the
//    64 x 64 sample the colour editor shows of it.
// Names, comments and tab names are Japanese (UTF-8 file names, CP932
// inside the engine's files). Doors and windows have their origin in the
// middle of their sill and their width along X: dropped on a wall in
// wall-hole mode they open it by their own size. Every piece stands on its
// origin (lowest point at z 0) and faces -Y.
//
// Built with the tools; run by hand from the source folder when the library
// changes, and commit what it writes:
//   build/tools/make_palette_samples resources/palette
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "materials/color_sample.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace {

// Literals here are UTF-8. File paths use the decoded string directly, while text handed to the
// engine goes on through vxb::EngineText or vxb::ToCp932.
QString U(const char* s) { return QString::fromUtf8(s); }

constexpr double kPi = 3.14159265358979323846;
// The shape kinds handed to Vxi_CreateShape. RoundShape also branches on kCylinder to choose which
// parameter call a shape gets.
constexpr int32_t kBox = 2, kSphere = 1, kCylinder = 3, kPrism = 4, kRing = 5;
constexpr int kThumb = 64;       // thumbnail side
// 64 x 4 gives a 256 x 256 drawing, so a thumbnail pixel is the average of 4 x 4 = 16 drawn
// pixels. This smooths edges without asking the engine for antialiasing.
constexpr int kOversample = 4;   // drawn this much larger, then averaged

// ---- BMP files ------------------------------------------------------------------------

void Put16(QByteArray& b, uint32_t v) {
    // Low byte first, as BMP wants it whatever the machine's own byte order: 54 goes out as 36 00
    // in hexadecimal.
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, uint32_t v) {
    // The low half goes first too, so the four bytes end up in little-endian order.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 24-bit bottom-up BMP file of the image.
QByteArray Bmp(const QImage& image) {
    const int w = image.width(), h = image.height();
    // BMP rows are padded to a multiple of four bytes. A width of 64 gives 192 bytes and needs no
    // padding; a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t row = uint32_t((w * 3 + 3) & ~3);
    const uint32_t data = row * uint32_t(h);
    QByteArray b;
    b.append("BM", 2);
    // The file size: 14 bytes of file header, 40 of info header, then the pixels. A 64 x 64 image
    // gives 54 + 12288 = 12342 bytes. The same 54 is written below as the offset of the pixels, so
    // both must change if a header field is added.
    Put32(b, 54 + data);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(w));
    // A positive height tells readers that the bottom row is stored first, which is why the pixel
    // loop below runs from h - 1 down to 0.
    Put32(b, uint32_t(h));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, data);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        // n counts the bytes written in this row, so the padding loop after the pixels knows how
        // many zero bytes are left to reach `row`.
        uint32_t n = 0;
        for (int x = 0; x < w; ++x, n += 3) {
            const QRgb p = image.pixel(x, y);
            // 24-bit BMP pixels are stored blue, green, red.
            b.append(char(qBlue(p)));
            b.append(char(qGreen(p)));
            b.append(char(qRed(p)));
        }
        for (; n < row; ++n) b.append('\0');
    }
    return b;
}

// Replaces the file if it exists. The folder must already be there: opening does not create it, so
// MakeTabFolder has to run for a folder before files are written into it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(bytes) == bytes.size();
    // Closed before the error is looked at, because buffered bytes may reach the disk only now; a
    // full disk can show up here although write() took all the bytes.
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

// A folder of the library with the tab name of its palette tab.
bool MakeTabFolder(const QString& folder, const char* tabName) {
    // mkpath also succeeds when the folder exists, so the tool can be run again over a library
    // already made.
    if (!QDir().mkpath(folder)) return false;
    // A tab name that has no CP932 form makes the call fail before a file is opened, rather than
    // leaving a damaged name behind.
    const auto name = vxb::ToCp932(U(tabName));
    return name && WriteFile(folder + QStringLiteral("/tabname.txt"), *name + "\r\n");
}

// ---- materials ------------------------------------------------------------------------

// A material as the colour editor holds it: the ambient and specular
// colours are the diffuse colour scaled to their strengths.
struct Material {
    // The name is more than a label: Maker finds a colour already made by it, and WriteColour uses
    // it as the file name. Two materials with the same name would share one colour within a part
    // and overwrite each other's colour file.
    const char* name;
    // Red, green and blue from 0 to 1. The members after it have defaults, and the table below
    // fills them by position, so a new member belongs at the end.
    float rgb[3];
    float specular = 0.1f;   // strength of the highlight's colour
    float shininess = 0.1f;  // 0..1
    float opacity = 1.0f;
    float refraction = 1.0f;
    float reflectance = 0.0f;
    int32_t kind = 0;        // 1 mirror
};

// Turns the short description into the engine's full set of values. The same result feeds the
// parts' colours (Maker::Colour) and the colour files (WriteColour), so a material looks the same
// in both.
ColorValues Values(const Material& m) {
    ColorValues v{};
    // The highlight keeps the hue of the material but is scaled so that its strongest channel
    // equals m.specular. Brass (0.80, 0.65, 0.25) at 0.9 gives about 0.90, 0.73 and 0.28. A pure
    // black material has top 0 and gets a black highlight instead of a division by zero.
    const float top = std::max({m.rgb[0], m.rgb[1], m.rgb[2]});
    for (int i = 0; i < 3; ++i) {
        v.diffuse[i] = m.rgb[i];
        v.ambient[i] = m.rgb[i] * 0.5f;
        v.specular[i] = top > 0 ? m.rgb[i] / top * m.specular : 0;
        v.emissive[i] = 0;
    }
    v.opacity = m.opacity;
    v.refraction = m.refraction;
    v.reflectance = m.reflectance;
    v.shininess = m.shininess;
    v.kind = m.kind;
    return v;
}

// Materials of the parts; the colour files are those marked in kColourFiles.
const Material kWhite{"白", {0.94f, 0.94f, 0.92f}};
const Material kIvory{"アイボリー", {0.93f, 0.89f, 0.78f}};
const Material kBlack{"黒", {0.07f, 0.07f, 0.08f}, 0.5f, 0.5f};
const Material kGrey{"グレー", {0.55f, 0.55f, 0.56f}};
const Material kOak{"オーク", {0.72f, 0.53f, 0.32f}, 0.15f, 0.2f};
const Material kWalnut{"クルミ材", {0.38f, 0.24f, 0.14f}, 0.15f, 0.2f};
const Material kHinoki{"ヒノキ", {0.90f, 0.78f, 0.58f}, 0.1f, 0.15f};
const Material kSteel{"ステンレス", {0.74f, 0.75f, 0.77f}, 0.9f, 0.7f};
const Material kBrass{"真鍮", {0.80f, 0.65f, 0.25f}, 0.9f, 0.6f};
// By position: specular 0.9, shininess 0.9, opacity 0.3, refraction 1.5, reflectance 0.1.
const Material kGlass{"ガラス", {0.78f, 0.88f, 0.94f}, 0.9f, 0.9f, 0.3f, 1.5f, 0.1f};
// Opacity and refraction are spelled out at their default of 1 because reflectance and the mirror
// kind come after them.
const Material kMirror{"鏡", {0.90f, 0.92f, 0.94f}, 0.9f, 0.9f, 1.0f, 1.0f, 0.9f, 1};
const Material kMortar{"モルタル", {0.62f, 0.62f, 0.60f}};
const Material kBrick{"赤れんが", {0.62f, 0.27f, 0.18f}};
const Material kRoofTile{"いぶし瓦", {0.33f, 0.35f, 0.38f}, 0.3f, 0.4f};
const Material kRush{"い草", {0.72f, 0.73f, 0.45f}};
const Material kLawn{"芝生", {0.30f, 0.55f, 0.20f}};
const Material kLinen{"生成り", {0.85f, 0.80f, 0.70f}};
const Material kNavy{"紺", {0.14f, 0.19f, 0.38f}};
const Material kWater{"水", {0.35f, 0.55f, 0.75f}, 0.8f, 0.9f, 0.5f, 1.33f, 0.2f};
const Material kPorcelain{"陶器", {0.97f, 0.97f, 0.96f}, 0.6f, 0.7f};
const Material kLeaf{"葉", {0.22f, 0.48f, 0.18f}};
const Material kTerracotta{"素焼き", {0.66f, 0.36f, 0.22f}};
const Material kScreen{"画面", {0.05f, 0.06f, 0.09f}, 0.8f, 0.8f};
const Material kAluminium{"アルミ", {0.70f, 0.71f, 0.72f}, 0.6f, 0.5f};

// The materials that get a .qvc file, in writing order. Porcelain, leaf, terracotta, screen and
// aluminium are left out and appear in parts alone. The entries point at the constants above, so
// these must stay defined before the table.
const Material* const kColourFiles[] = {&kWhite, &kIvory, &kBlack, &kGrey, &kOak, &kWalnut, &kHinoki,
                                        &kSteel, &kBrass, &kGlass, &kMirror, &kMortar, &kBrick, &kRoofTile,
                                        &kRush, &kLawn, &kLinen, &kNavy, &kWater};

// ---- building a part ------------------------------------------------------------------

struct V3 {
    float x, y, z;
};

// Shapes of one model, each in its own colour; lengths in millimetres.
class Maker {
public:
    // The model must exist already and stays the caller's; Maker adds shapes and colours to it and
    // never deletes it.
    explicit Maker(int32_t model) : model_(model) {}
    // 0 while all went well, otherwise the first negative code the engine returned. The builders
    // ignore what the shape methods return, so this is where a failure becomes visible, and the
    // caller must ask for it after building.
    int32_t status() const { return status_; }

    // A box spanning lo..hi.
    int32_t Box(const char* name, const Material& m, V3 lo, V3 hi, float turn = 0) {
        // The engine places a shape by centre and size, so the corners are converted. The left
        // jamb of the hinged door, (-400, -60, 0) to (-370, 60, 2000), becomes centre (-385, 0,
        // 1000) and size (30, 120, 2000). `lo` must be the smaller corner on each axis, or a size
        // turns negative.
        return Shape(kBox, name, m, {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2},
                     {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}, {0, 0, turn});
    }
    // A box of `size` centred at `at`, turned by `rotation` (degrees).
    int32_t Turned(const char* name, const Material& m, V3 at, V3 size, V3 rotation) {
        return Shape(kBox, name, m, at, size, rotation);
    }
    // An upright cylinder (a cone for a top ratio of 0) from z0 to z1 on
    // the ellipse of diameters dx, dy about (x, y).
    int32_t Cylinder(const char* name, const Material& m, float x, float y, float z0, float z1, float dx, float dy,
                     float topRatio = 1, int32_t divisions = 24) {
        return RoundShape(kCylinder, name, m, {x, y, (z0 + z1) / 2}, {dx, dy, z1 - z0}, {0, 0, 0}, topRatio,
                          divisions);
    }
    // A cylinder of diameter d and length `length` along X (axis 0) or Y
    // (axis 1) through `at`.
    int32_t Bar(const char* name, const Material& m, V3 at, float d, float length, int axis) {
        // A cylinder stands along Z by default, its length being the third size. A turn of 90
        // degrees about Y lays it along X, and one about X lays it along Y. An axis other than 0
        // is taken as Y.
        const V3 rotation = axis == 0 ? V3{0, 90, 0} : V3{90, 0, 0};
        return RoundShape(kCylinder, name, m, at, {d, d, length}, rotation, 1, 12);
    }
    // An upright prism of `sides` sides.
    int32_t Prism(const char* name, const Material& m, float x, float y, float z0, float z1, float d, int32_t sides,
                  float topRatio = 1) {
        return RoundShape(kPrism, name, m, {x, y, (z0 + z1) / 2}, {d, d, z1 - z0}, {0, 0, 0}, topRatio, sides);
    }
    int32_t Sphere(const char* name, const Material& m, V3 at, V3 size) {
        // Shape() does the common part: create, name, place, colour. The sphere's own parameters
        // can be set only once it exists, and Fix comes last. With a failed shape both steps are
        // skipped and the negative value is passed on.
        const int32_t s = Shape(kSphere, name, m, at, size, {0, 0, 0});
        // From pole to pole and once around, that is, a whole ball. The engine takes these by
        // address, hence the named variables.
        const float up = 90, down = -90, start = 0, end = 360;
        if (s >= 0) Check(Vxi_SetSphereParameter(model_, s, 12, 24, &up, &down, &start, &end, 1));
        return Fix(s);
    }
    // A flat ring, outer diameters size.x and size.y, lying on the floor
    // plane unless turned.
    int32_t Ring(const char* name, const Material& m, V3 at, V3 size, float inner, V3 rotation = {0, 0, 0}) {
        // `inner` is a proportion and not a length: the callers pass values from 0.5 to 0.7 for
        // rings 160 to 420 mm wide.
        const int32_t s = Shape(kRing, name, m, at, size, rotation);
        const float t0 = 0, t1 = 360;
        if (s >= 0) Check(Vxi_SetRingParameter(model_, s, &inner, 12, 32, &t0, &t1, &t0, &t1, 1));
        return Fix(s);
    }

private:
    // Keeps the first failure and lets later ones pass, since they are often just its
    // consequences. It returns its argument, so a call can be checked and its result used in one
    // expression.
    int32_t Check(int32_t r) {
        if (r < 0 && status_ == 0) status_ = r;
        return r;
    }
    // Called once a shape's own parameters are set. Sphere, Ring and RoundShape end with it; boxes
    // have no such parameters and do not pass through here.
    int32_t Fix(int32_t s) {
        if (s >= 0) Check(Vxi_FixShape(model_, s));
        return s;
    }
    // Creates an engine colour the first time a material is used and hands out the same index
    // after that: the three bars of the hinged door's frame share one white. The cache lives as
    // long as the Maker, so indices do not carry over from one parts file to the next, where the
    // engine has been restarted.
    int32_t Colour(const Material& m) {
        const auto found = colours_.find(m.name);
        if (found != colours_.end()) return found->second;
        const int32_t c = Check(Vxi_CreateColor());
        // The 0 is just a placeholder to return. Check has recorded the failure by then, so
        // WriteParts neither draws nor saves this part.
        if (c < 0) return 0;
        const ColorValues v = Values(m);
        Check(Vxi_SetColor(c, &v, vxb::EngineText(U(m.name)).c_str()));
        colours_[m.name] = c;
        return c;
    }
    int32_t Shape(int32_t kind, const char* name, const Material& m, V3 at, V3 size, V3 rotation) {
        // After a failure no more shapes are made. This lets a builder run on to its end without a
        // test after each call.
        if (status_ != 0) return -1;
        const int32_t s = Check(Vxi_CreateShape(model_, kind));
        if (s < 0) return -1;
        Check(Vxi_SetShapeName(model_, s, vxb::EngineText(U(name)).c_str()));
        // The engine wants position, rotation and size as three separate arrays of floats, in that
        // order in the call below.
        const float p[3] = {at.x, at.y, at.z}, r[3] = {rotation.x, rotation.y, rotation.z},
                    z[3] = {size.x, size.y, size.z};
        Check(Vxi_SetShapeOffset(model_, s, p, r, z));
        Check(Vxi_SetShapeColor(model_, s, Colour(m)));
        return s;
    }
    int32_t RoundShape(int32_t kind, const char* name, const Material& m, V3 at, V3 size, V3 rotation,
                       float topRatio, int32_t divisions) {
        // Cylinders and prisms share this path and differ in the parameter call: a cylinder also
        // has a start and an end angle, here a full turn, while a prism has just its sides and top
        // ratio.
        const int32_t s = Shape(kind, name, m, at, size, rotation);
        if (s < 0) return s;
        const float start = 0, end = 360;
        if (kind == kCylinder)
            Check(Vxi_SetCylinderParameter(model_, s, &topRatio, divisions, &start, &end, 1));
        else
            Check(Vxi_SetPoleParameter(model_, s, &topRatio, divisions, 1));
        return Fix(s);
    }

    int32_t model_;
    int32_t status_ = 0;
    // Material name to engine colour index, for this model's shapes.
    std::map<std::string, int32_t> colours_;
};

// ---- doors and windows ----------------------------------------------------------------
// Width w along X, height h, depth d; origin in the middle of the sill.

void FrameAround(Maker& k, float w, float h, float d, float bar, const Material& m, bool sill) {
    // The jambs run the full height, and the head and sill fit between them, so the corners are
    // not filled twice. For w 800 and bar 30 the head spans -370 to 370. The outer faces lie
    // exactly on w, d and h, which gives the opening its size.
    k.Box("左枠", m, {-w / 2, -d / 2, 0}, {-w / 2 + bar, d / 2, h});
    k.Box("右枠", m, {w / 2 - bar, -d / 2, 0}, {w / 2, d / 2, h});
    k.Box("上枠", m, {-w / 2 + bar, -d / 2, h - bar}, {w / 2 - bar, d / 2, h});
    // Without a sill the leaf can reach down almost to the floor, as in HingedDoor.
    if (sill) k.Box("下枠", m, {-w / 2 + bar, -d / 2, 0}, {w / 2 - bar, d / 2, bar});
}

// A handle lever on both faces of a leaf of thickness t at x.
void Lever(Maker& k, float x, float t, float z, float toward) {
    for (float side : {-1.0f, 1.0f}) {
        // Seen from the middle of the leaf: for t 36 the rose fills 18 to 34 mm, flush with the
        // face, and the lever 34 to 52 mm, touching the rose. Changing one offset opens a gap or
        // makes them overlap.
        const float y = side * (t / 2 + 25);
        k.Bar("ハンドル座", kSteel, {x, side * (t / 2 + 8), z}, 50, 16, 1);
        // `toward` is -1 or 1, the direction the lever points along X. Box needs its corners in
        // ascending order, hence min and max: at x 300 with toward -1 the lever spans 180 to 300.
        k.Box("ハンドル", kSteel, {std::min(x, x + toward * 120), y - 9, z - 9}, {std::max(x, x + toward * 120), y + 9, z + 9});
    }
}

void HingedDoor(Maker& k) {
    const float w = 800, h = 2000, d = 120, bar = 30, t = 36;
    FrameAround(k, w, h, d, bar, kWhite, false);
    // The leaf keeps 2 mm clear of the frame at the sides and top, and 5 mm above the floor
    // because there is no sill.
    k.Box("扉", kOak, {-w / 2 + bar + 2, -t / 2, 5}, {w / 2 - bar - 2, t / 2, h - bar - 2});
    Lever(k, w / 2 - bar - 70, t, 950, -1);
}

void EntranceDoor(Maker& k) {
    const float w = 900, h = 2100, d = 120, bar = 40, t = 50;
    FrameAround(k, w, h, d, bar, kAluminium, true);
    // The leaf's edges, -408 and 408, with 2 mm of play in the frame. The slit is placed from x0
    // and the grips from x1, so they follow when the width changes.
    const float x0 = -w / 2 + bar + 2, x1 = w / 2 - bar - 2;
    k.Box("扉", kWalnut, {x0, -t / 2, bar}, {x1, t / 2, h - bar - 2});
    // A tall glass slit by the hinge side.
    k.Box("明かり窓", kGlass, {x0 + 90, -t / 2 - 2, 500}, {x0 + 210, t / 2 + 2, 1800});
    // Upright grips 40 mm clear of each face of the leaf, 20 mm thick. The short boxes in the loop
    // below bridge that gap.
    k.Box("取っ手", kSteel, {x1 - 90, -t / 2 - 60, 700}, {x1 - 70, -t / 2 - 40, 1300});
    k.Box("取っ手", kSteel, {x1 - 90, t / 2 + 40, 700}, {x1 - 70, t / 2 + 60, 1300});
    for (float y : {-1.0f, 1.0f}) {
        // One corner has to lie on the face and the other 40 mm out, on whichever side it is. With
        // t 50, y -1 gives -65 to -25 and y 1 gives 25 to 65, so `lo` stays below `hi` on both
        // sides.
        k.Box("取っ手脚", kSteel, {x1 - 90, y * t / 2 - (y < 0 ? 40 : 0), 720}, {x1 - 70, y * t / 2 + (y > 0 ? 40 : 0), 740});
        k.Box("取っ手脚", kSteel, {x1 - 90, y * t / 2 - (y < 0 ? 40 : 0), 1260}, {x1 - 70, y * t / 2 + (y > 0 ? 40 : 0), 1280});
    }
}

void SlidingDoor(Maker& k) {
    const float w = 1600, h = 2000, d = 120, bar = 30, t = 30;
    FrameAround(k, w, h, d, bar, kWhite, true);
    // Half the clear width plus 20 mm, so the closed leaves overlap by 40 mm in the middle: 790 mm
    // each, one from -770 to 20, the other from -20 to 770.
    const float leaf = (w - 2 * bar) / 2 + 20;
    for (int i = 0; i < 2; ++i) {
        const float x0 = i == 0 ? -w / 2 + bar : w / 2 - bar - leaf;
        // Each leaf runs in its own track. At 30 mm thick they fill -35 to -5 and 5 to 35, which
        // leaves 10 mm between them so that they do not cut into each other.
        const float y = i == 0 ? -20.0f : 20.0f;
        k.Box("戸", kHinoki, {x0, y - t / 2, bar}, {x0 + leaf, y + t / 2, h - bar});
        // A recessed pull on each face.
        const float px = i == 0 ? x0 + leaf - 80 : x0 + 60;
        // One box passes through the leaf and stands 2 mm out on both faces, so it shows from
        // either side.
        k.Box("引手", kBlack, {px, y - t / 2 - 2, 900}, {px + 20, y + t / 2 + 2, 1100});
    }
}

// A sliding sash window of `sashes` sashes (1: a single pane that opens
// out).
void Window(Maker& k, float w, float h, int sashes) {
    const float d = 100, bar = 35, sashBar = 30, t = 28;
    FrameAround(k, w, h, d, bar, kAluminium, true);
    const float inner = w - 2 * bar;
    // The two sashes overlap by 40 mm as in SlidingDoor: for w 1690 they are 830 mm wide and meet
    // between -20 and 20. Pass 1 or 2 for `sashes`; a third would land exactly on the second.
    const float sash = sashes == 1 ? inner : inner / 2 + 20;
    for (int i = 0; i < sashes; ++i) {
        const float x0 = i == 0 ? -w / 2 + bar : w / 2 - bar - sash;
        // A single sash sits in the middle of the frame. A pair is offset by 18 mm each way, which
        // leaves 8 mm between frames 28 mm thick.
        const float y = sashes == 1 ? 0.0f : (i == 0 ? 18.0f : -18.0f);
        const float z0 = bar, z1 = h - bar;
        // The stiles run the full height and the rails fit between them. The glass fills the rest,
        // 6 mm thick in the middle of the sash.
        k.Box("框", kAluminium, {x0, y - t / 2, z0}, {x0 + sashBar, y + t / 2, z1});
        k.Box("框", kAluminium, {x0 + sash - sashBar, y - t / 2, z0}, {x0 + sash, y + t / 2, z1});
        k.Box("框", kAluminium, {x0 + sashBar, y - t / 2, z0}, {x0 + sash - sashBar, y + t / 2, z0 + sashBar});
        k.Box("框", kAluminium, {x0 + sashBar, y - t / 2, z1 - sashBar}, {x0 + sash - sashBar, y + t / 2, z1});
        k.Box("ガラス", kGlass, {x0 + sashBar, y - 3, z0 + sashBar}, {x0 + sash - sashBar, y + 3, z1 - sashBar});
    }
    if (sashes == 1) k.Box("ハンドル", kBlack, {-w / 2 + bar + 40, -t / 2 - 30, h / 2 - 60}, {-w / 2 + bar + 55, -t / 2, h / 2 + 60});
}

void SashWindow(Maker& k) { Window(k, 1690, 1170, 2); }
void FrenchWindow(Maker& k) { Window(k, 1690, 2030, 2); }
void SmallWindow(Maker& k) { Window(k, 600, 900, 1); }

// ---- stairs ---------------------------------------------------------------------------
// Both climb away from the viewer of the front view (towards +Y), their
// footprint centred on the origin.

void StraightStairs(Maker& k) {
    const int rises = 14;
    const float rise = 200, run = 230, width = 780, tread = 30, side = 40;
    // Fourteen rises need thirteen treads below the top one, so `length` is 13 x 230 = 2990 mm
    // while `height` is 14 x 200 = 2800 mm.
    const float length = run * (rises - 1), height = rise * rises;
    // The top tread adds one more run, so the flight covers 2990 + 230 = 3220 mm. Starting half a
    // run further forward, at -1610, puts its middle on the origin.
    const float y0 = -length / 2 - run / 2;
    for (int i = 0; i < rises - 1; ++i) {
        const float z = rise * float(i + 1);
        const float y = y0 + run * float(i);
        k.Box("踏板", kOak, {-width / 2 + side, y - 20, z - tread}, {width / 2 - side, y + run, z});
        k.Box("蹴込み", kWhite, {-width / 2 + side, y + run - 12, z - rise}, {width / 2 - side, y + run, z - tread});
    }
    // The fourteenth tread, with its upper face at the full height of 2800 mm.
    k.Box("最上段", kOak, {-width / 2 + side, y0 + run * float(rises - 1) - 20, height - tread},
          {width / 2 - side, y0 + run * float(rises - 1) + run, height});
    // Side stringers along the slope, their lower edge on the floor.
    const float angle = std::atan2(height, length + run);
    const float slope = angle * 180.0f / float(kPi);
    const float span = std::sqrt((length + run) * (length + run) + height * height);
    const float board = 300;
    // Half the height a tilted board takes up. Its length adds span x sin, its width board x cos:
    // (2800 + 226) / 2, about 1513 mm. With its centre there, its lowest corner just touches the
    // floor. Leaving out the cosine term would sink it below z 0, and the whole part with it.
    const float middle = (span * std::sin(angle) + board * std::cos(angle)) / 2;
    for (float x : {-width / 2 + side / 2, width / 2 - side / 2})
        k.Turned("側桁", kWhite, {x, y0 + (length + run) / 2, middle}, {side, span, board}, {slope, 0, 0});
    // A handrail on the right on posts.
    const float railX = width / 2 - side / 2;
    // Parallel to the slope, its middle 850 mm above the line from the foot of the flight to its
    // top.
    k.Turned("手すり", kWalnut, {railX, y0 + (length + run) / 2, height / 2 + 850}, {50, span, 40}, {slope, 0, 0});
    for (int i = 0; i < 2; ++i) {
        const float y = i == 0 ? y0 + 120 : y0 + length + run - 120;
        // The height of the slope line at the post, so each post starts where the flight is at
        // that point: 120 mm in from the front this is 120 / 3220 x 2800, about 104 mm.
        const float z = (y - y0) / (length + run) * height;
        k.Box("親柱", kWalnut, {railX - 30, y - 30, z}, {railX + 30, y + 30, z + 950});
    }
}

void SpiralStairs(Maker& k) {
    const int steps = 14;
    const float rise = 200, radius = 800, turnPerStep = 24;
    // The column ends 900 mm above the last tread, at 3700 mm, level with the top of the last
    // handrail ball (2800 + 870 + 30).
    k.Cylinder("支柱", kSteel, 0, 0, 0, rise * steps + 900, 110, 110, 1, 20);
    for (int i = 0; i < steps; ++i) {
        // Steps are 24 degrees apart, so the last of the fourteen stands at 13 x 24 = 312 degrees,
        // short of a full turn.
        const float a = turnPerStep * float(i);
        const float rad = a * float(kPi) / 180.0f;
        const float z = rise * float(i + 1);
        // A tread is a box as long as the radius. Centred at half the radius and turned by the
        // same angle, it reaches from the axis to the outer edge. The trigonometric functions want
        // radians, while the engine's rotation is given in degrees, hence both `a` and `rad`.
        const float cx = std::cos(rad) * radius / 2, cy = std::sin(rad) * radius / 2;
        k.Turned("踏板", kOak, {cx, cy, z - 20}, {radius, 330, 40}, {0, 0, a});
        const float px = std::cos(rad) * (radius - 30), py = std::sin(rad) * (radius - 30);
        k.Cylinder("手すり子", kSteel, px, py, z, z + 850, 22, 22, 1, 8);
        // The handrail is suggested by a ball on each baluster. Its centre lies 20 mm above the
        // baluster's end and its radius is 30 mm, so the two overlap and no gap shows.
        k.Sphere("手すり", kWalnut, {px, py, z + 870}, {60, 60, 60});
    }
}

// ---- living room ----------------------------------------------------------------------

void Sofa(Maker& k) {
    const float w = 1800, d = 850;
    k.Box("台座", kWalnut, {-w / 2 + 20, -d / 2 + 40, 60}, {w / 2 - 20, d / 2 - 20, 200});
    for (float x : {-w / 2 + 60, w / 2 - 60})
        for (float y : {-d / 2 + 80, d / 2 - 60}) k.Cylinder("脚", kWalnut, x, y, 0, 60, 40, 40, 1, 12);
    k.Box("背もたれ", kNavy, {-w / 2 + 150, d / 2 - 220, 200}, {w / 2 - 150, d / 2, 800});
    for (float x : {-w / 2, w / 2 - 150}) k.Box("肘掛け", kNavy, {x, -d / 2 + 20, 200}, {x + 150, d / 2, 600});
    // The arms take 150 mm on each side, which leaves three seats of 500 mm. The insets of 5 and
    // 15 mm below keep neighbouring cushions apart as separate shapes.
    const float seat = (w - 300) / 3;
    for (int i = 0; i < 3; ++i) {
        const float x0 = -w / 2 + 150 + seat * float(i);
        k.Box("座面", kNavy, {x0 + 5, -d / 2 + 20, 200}, {x0 + seat - 5, d / 2 - 220, 420});
        k.Box("背クッション", kLinen, {x0 + 15, d / 2 - 330, 420}, {x0 + seat - 15, d / 2 - 220, 760});
    }
}

void LowTable(Maker& k) {
    const float w = 1000, d = 550, h = 380;
    k.Box("天板", kOak, {-w / 2, -d / 2, h - 30}, {w / 2, d / 2, h});
    k.Box("棚板", kOak, {-w / 2 + 60, -d / 2 + 60, 100}, {w / 2 - 60, d / 2 - 60, 120});
    // x and y are the lower corner of a leg and not its middle. That is why one side is inset by
    // 40 and the other by 80, the inset plus the leg's 40 mm: both sides end up 40 mm from the
    // edge. DiningTable and Bed place their legs in the same way.
    for (float x : {-w / 2 + 40, w / 2 - 80})
        for (float y : {-d / 2 + 40, d / 2 - 80}) k.Box("脚", kWalnut, {x, y, 0}, {x + 40, y + 40, h - 30});
}

void TvStand(Maker& k) {
    const float w = 1500, d = 420, h = 450;
    k.Box("本体", kWalnut, {-w / 2, -d / 2, 60}, {w / 2, d / 2, h});
    k.Box("台輪", kBlack, {-w / 2 + 40, -d / 2 + 40, 0}, {w / 2 - 40, d / 2 - 40, 60});
    const float door = (w - 40) / 3;
    for (int i = 0; i < 3; ++i) {
        const float x0 = -w / 2 + 20 + door * float(i);
        // The fronts stand 15 mm out from the body and the handles 15 mm out from the fronts, so
        // that no faces lie in the same plane.
        k.Box(i == 1 ? "引出し" : "扉", kOak, {x0 + 5, -d / 2 - 15, 80}, {x0 + door - 5, -d / 2, h - 20});
        k.Box("取っ手", kSteel, {x0 + door / 2 - 60, -d / 2 - 30, h - 80}, {x0 + door / 2 + 60, -d / 2 - 15, h - 65});
    }
}

void Television(Maker& k) {
    // A 50-inch set on its stand.
    const float w = 1120, h = 650, t = 60;
    k.Box("台", kBlack, {-200, -130, 0}, {200, 130, 20});
    k.Box("首", kBlack, {-40, -10, 20}, {40, 30, 120});
    // The set begins at 100 mm while the neck goes up to 120, so the neck runs 20 mm into it and
    // the two look joined.
    k.Box("本体", kBlack, {-w / 2, -t / 2, 100}, {w / 2, t / 2, 100 + h});
    k.Box("画面", kScreen, {-w / 2 + 15, -t / 2 - 2, 115}, {w / 2 - 15, -t / 2, 100 + h - 15});
}

void Bookcase(Maker& k) {
    const float w = 900, d = 300, h = 1800, board = 20;
    k.Box("側板", kOak, {-w / 2, -d / 2, 0}, {-w / 2 + board, d / 2, h});
    k.Box("側板", kOak, {w / 2 - board, -d / 2, 0}, {w / 2, d / 2, h});
    k.Box("背板", kOak, {-w / 2 + board, d / 2 - 8, 0}, {w / 2 - board, d / 2, h});
    for (int i = 0; i <= 5; ++i) {
        // Shelf centres. The space between the lowest, at 60, and the top, at 1780, is divided
        // into five steps of 344 mm: 404, 748, 1092, 1436.
        const float z = i == 0 ? 60 : i == 5 ? h - board : 60 + float(i) * (h - 80) / 5;
        k.Box("棚板", kOak, {-w / 2 + board, -d / 2, z - board / 2}, {w / 2 - board, d / 2 - 8, z + board / 2});
    }
    k.Box("台輪", kWalnut, {-w / 2 + board, -d / 2 + 10, 0}, {w / 2 - board, d / 2 - 8, 50});
    // A few books on the second and third shelves.
    const Material* covers[] = {&kNavy, &kBrick, &kLinen, &kLeaf, &kWalnut};
    for (int shelf = 1; shelf <= 2; ++shelf) {
        // The upper face of the shelf: for the first one 404 + 10 = 414. It repeats the spacing
        // used in the loop above, so the two must be changed together or the books float.
        const float z = 60 + float(shelf) * (h - 80) / 5 + board / 2;
        float x = -w / 2 + board + 20;
        for (int b = 0; b < 9; ++b) {
            // Sizes vary by arithmetic and not by chance, so a new run makes the same books.
            // Thickness goes from 40 to 64 mm and height from 220 to 270. Nine books with their
            // gaps take at most 9 x 68 = 612 mm and fit the shelf, and the height stays below the
            // 324 mm between two shelves.
            const float thick = 40 + float((b * 7 + shelf * 3) % 4) * 8, tall = 220 + float((b * 5 + shelf) % 3) * 25;
            k.Box("本", *covers[(b + shelf) % 5], {x, -d / 2 + 40, z}, {x + thick, d / 2 - 30, z + tall});
            x += thick + 4;
        }
    }
}

void HousePlant(Maker& k) {
    k.Prism("鉢", kTerracotta, 0, 0, 0, 340, 360, 8, 0.75f);
    k.Cylinder("土", kWalnut, 0, 0, 320, 335, 300, 300);
    k.Cylinder("幹", kWalnut, 0, 0, 330, 900, 40, 40, 1, 8);
    // The top of this ball, 1150 + 310 = 1460 mm, is the height of the whole plant, which its text
    // in kParts quotes.
    k.Sphere("葉", kLeaf, {0, 0, 1150}, {600, 600, 620});
    k.Sphere("葉", kLeaf, {-160, -60, 920}, {380, 380, 360});
    k.Sphere("葉", kLeaf, {150, 80, 980}, {400, 400, 380});
}

// ---- kitchen and dining ---------------------------------------------------------------

void KitchenCounter(Maker& k) {
    const float w = 2550, d = 650, h = 850;
    k.Box("台輪", kBlack, {-w / 2, -d / 2 + 60, 0}, {w / 2, d / 2, 100});
    k.Box("本体", kWhite, {-w / 2, -d / 2 + 20, 100}, {w / 2, d / 2, h - 30});
    k.Box("天板", kSteel, {-w / 2, -d / 2, h - 30}, {w / 2, d / 2, h});
    const float door = w / 5;
    for (int i = 0; i < 5; ++i) {
        const float x0 = -w / 2 + door * float(i);
        k.Box("扉", kIvory, {x0 + 4, -d / 2 + 2, 110}, {x0 + door - 4, -d / 2 + 20, h - 40});
        k.Box("取っ手", kSteel, {x0 + 60, -d / 2 - 10, h - 90}, {x0 + door - 60, -d / 2 + 2, h - 75});
    }
    // Sink, tap and cooktop.
    k.Box("シンク", kGrey, {-w / 2 + 350, -d / 2 + 120, h}, {-w / 2 + 1150, d / 2 - 120, h + 2});
    k.Cylinder("水栓", kSteel, -w / 2 + 750, d / 2 - 70, h, h + 300, 40, 40, 1, 12);
    k.Bar("吐水口", kSteel, {-w / 2 + 750, d / 2 - 170, h + 290}, 30, 200, 1);
    k.Box("こんろ", kBlack, {w / 2 - 850, -d / 2 + 80, h}, {w / 2 - 250, d / 2 - 80, h + 8});
    for (float x : {w / 2 - 720, w / 2 - 380}) k.Ring("五徳", kGrey, {x, -20, h + 14}, {200, 200, 12}, 0.5f);
    // The rings are 12 mm thick and centred 14 mm above the worktop, so they rest on the cooktop,
    // whose surface is 8 mm above it. The same holds for the pair before this one.
    k.Ring("五徳", kGrey, {w / 2 - 550, 140, h + 14}, {160, 160, 12}, 0.5f);
}

void Fridge(Maker& k) {
    const float w = 600, d = 650, h = 1800;
    k.Box("本体", kWhite, {-w / 2, -d / 2 + 40, 0}, {w / 2, d / 2, h});
    // The doors are 38 mm deep and end 2 mm in front of the body, which leaves a dark joint
    // between the two whites.
    k.Box("冷蔵室扉", kWhite, {-w / 2, -d / 2, 800}, {w / 2, -d / 2 + 38, h});
    k.Box("冷凍室扉", kWhite, {-w / 2, -d / 2, 20}, {w / 2, -d / 2 + 38, 790});
    k.Box("取っ手", kSteel, {w / 2 - 60, -d / 2 - 30, 860}, {w / 2 - 40, -d / 2, 1300});
    k.Box("取っ手", kSteel, {-w / 2 + 60, -d / 2 - 30, 700}, {w / 2 - 60, -d / 2, 720});
}

void Cupboard(Maker& k) {
    const float w = 1200, d = 450, h = 1800;
    k.Box("下台", kOak, {-w / 2, -d / 2, 0}, {w / 2, d / 2, 850});
    k.Box("カウンター", kWalnut, {-w / 2 - 10, -d / 2 - 10, 850}, {w / 2 + 10, d / 2, 880});
    k.Box("上台", kOak, {-w / 2, 0, 1200}, {w / 2, d / 2, h});
    for (int i = 0; i < 2; ++i) {
        // Two fronts of w / 2 - 15 = 585 mm: -590 to -5 and 5 to 590. The upper cabinet is
        // shallower, its front at y 0, so its doors start from there and not from -d / 2.
        const float x0 = i == 0 ? -w / 2 + 10 : 5;
        k.Box("引出し", kHinoki, {x0, -d / 2 - 15, 620}, {x0 + w / 2 - 15, -d / 2, 830});
        k.Box("扉", kHinoki, {x0, -d / 2 - 15, 40}, {x0 + w / 2 - 15, -d / 2, 600});
        k.Box("ガラス扉", kGlass, {x0 + 40, -15, 1240}, {x0 + w / 2 - 55, 0, h - 40});
        k.Box("扉枠", kHinoki, {x0, -15, 1220}, {x0 + w / 2 - 15, 0, 1240});
        k.Box("扉枠", kHinoki, {x0, -15, h - 40}, {x0 + w / 2 - 15, 0, h - 20});
    }
}

void DiningTable(Maker& k) {
    const float w = 1400, d = 800, h = 700;
    k.Box("天板", kOak, {-w / 2, -d / 2, h - 35}, {w / 2, d / 2, h});
    k.Box("幕板", kOak, {-w / 2 + 80, -d / 2 + 60, h - 110}, {w / 2 - 80, -d / 2 + 80, h - 35});
    k.Box("幕板", kOak, {-w / 2 + 80, d / 2 - 80, h - 110}, {w / 2 - 80, d / 2 - 60, h - 35});
    for (float x : {-w / 2 + 40, w / 2 - 100})
        for (float y : {-d / 2 + 40, d / 2 - 100}) k.Box("脚", kOak, {x, y, 0}, {x + 60, y + 60, h - 35});
}

void Chair(Maker& k) {
    const float w = 440, d = 480;
    k.Box("座面", kOak, {-w / 2, -d / 2, 410}, {w / 2, d / 2 - 20, 440});
    for (float x : {-w / 2 + 10, w / 2 - 45}) {
        k.Box("前脚", kOak, {x, -d / 2 + 10, 0}, {x + 35, -d / 2 + 45, 410});
        // The back legs go on up to 860 mm and carry the two slats of the backrest, which fit
        // between them.
        k.Box("後脚", kOak, {x, d / 2 - 50, 0}, {x + 35, d / 2 - 15, 860});
    }
    for (float z : {600.0f, 790.0f}) k.Box("背板", kOak, {-w / 2 + 45, d / 2 - 45, z}, {w / 2 - 45, d / 2 - 20, z + 60});
    k.Box("座布団", kLinen, {-w / 2 + 20, -d / 2 + 20, 440}, {w / 2 - 20, d / 2 - 60, 470});
}

// ---- bedroom --------------------------------------------------------------------------

void Bed(Maker& k) {
    const float w = 1000, d = 2050;
    k.Box("フレーム", kWalnut, {-w / 2, -d / 2, 100}, {w / 2, d / 2, 300});
    for (float x : {-w / 2 + 20, w / 2 - 70})
        for (float y : {-d / 2 + 20, d / 2 - 70}) k.Box("脚", kWalnut, {x, y, 0}, {x + 50, y + 50, 100});
    // The headboard stands behind the frame, so the bed is 2050 + 50 = 2100 mm long and its origin
    // is the middle of the frame, not of the whole bed.
    k.Box("ヘッドボード", kWalnut, {-w / 2, d / 2, 0}, {w / 2, d / 2 + 50, 900});
    k.Box("マットレス", kWhite, {-w / 2 + 15, -d / 2 + 15, 300}, {w / 2 - 15, d / 2 - 10, 500});
    k.Box("掛け布団", kNavy, {-w / 2 + 5, -d / 2 + 5, 500}, {w / 2 - 5, d / 2 - 450, 560});
    k.Box("枕", kLinen, {-w / 2 + 150, d / 2 - 400, 500}, {w / 2 - 150, d / 2 - 60, 600});
}

void Wardrobe(Maker& k) {
    const float w = 1000, d = 600, h = 1800;
    k.Box("本体", kOak, {-w / 2, -d / 2 + 20, 0}, {w / 2, d / 2, h});
    for (int i = 0; i < 2; ++i) {
        // Each door is 492.5 mm wide, from -495 to -2.5 and from 2.5 to 495, with 5 mm between
        // them. The handles below sit near this middle gap.
        const float x0 = i == 0 ? -w / 2 + 5 : 2.5f;
        k.Box("扉", kHinoki, {x0, -d / 2, 70}, {x0 + w / 2 - 7.5f, -d / 2 + 20, h - 10});
        const float hx = i == 0 ? x0 + w / 2 - 50 : x0 + 30;
        k.Box("取っ手", kBrass, {hx, -d / 2 - 25, 900}, {hx + 18, -d / 2, 1200});
    }
    k.Box("台輪", kWalnut, {-w / 2 + 5, -d / 2 + 5, 0}, {w / 2 - 5, -d / 2 + 20, 60});
}

void Chest(Maker& k) {
    const float w = 800, d = 450, h = 1000;
    k.Box("本体", kWalnut, {-w / 2, -d / 2 + 15, 0}, {w / 2, d / 2, h});
    // The five drawers share h - 80 = 920 mm, 184 mm each. A front is 8 mm lower than its share,
    // which makes the joint, and the last one ends at 982 mm.
    const float drawer = (h - 80) / 5;
    for (int i = 0; i < 5; ++i) {
        const float z0 = 70 + drawer * float(i);
        k.Box("引出し", kOak, {-w / 2 + 20, -d / 2, z0}, {w / 2 - 20, -d / 2 + 15, z0 + drawer - 8});
        // The knob is a short bar along Y, 24 mm long, centred 12 mm in front of the drawer, so
        // its back touches the front face.
        for (float x : {-w / 4, w / 4}) k.Bar("取っ手", kBrass, {x, -d / 2 - 12, z0 + drawer / 2}, 24, 24, 1);
    }
}

// ---- bath, wash room and toilet -------------------------------------------------------

void Bathtub(Maker& k) {
    const float w = 1600, d = 800, h = 550, rim = 70;
    // The tub is a bottom and four separate walls, since the shapes are only added to each other
    // and a hollow cannot be cut out. The end walls fit between the long ones.
    k.Box("エプロン", kPorcelain, {-w / 2, -d / 2, 0}, {w / 2, d / 2, 120});
    k.Box("縁", kPorcelain, {-w / 2, -d / 2, 120}, {w / 2, -d / 2 + rim, h});
    k.Box("縁", kPorcelain, {-w / 2, d / 2 - rim, 120}, {w / 2, d / 2, h});
    k.Box("縁", kPorcelain, {-w / 2, -d / 2 + rim, 120}, {-w / 2 + rim, d / 2 - rim, h});
    k.Box("縁", kPorcelain, {w / 2 - rim, -d / 2 + rim, 120}, {w / 2, d / 2 - rim, h});
    // The water fills the space between the walls from the bottom at 120 mm up to 430, 120 mm
    // below the rim.
    k.Box("湯", kWater, {-w / 2 + rim, -d / 2 + rim, 120}, {w / 2 - rim, d / 2 - rim, h - 120});
}

void Washstand(Maker& k) {
    const float w = 750, d = 550, h = 850;
    k.Box("キャビネット", kWhite, {-w / 2, -d / 2 + 20, 0}, {w / 2, d / 2, h - 60});
    for (int i = 0; i < 2; ++i) {
        const float x0 = i == 0 ? -w / 2 + 4 : 2;
        k.Box("扉", kIvory, {x0, -d / 2, 80}, {x0 + w / 2 - 6, -d / 2 + 20, h - 70});
    }
    k.Box("洗面ボウル台", kPorcelain, {-w / 2, -d / 2, h - 60}, {w / 2, d / 2, h});
    k.Cylinder("ボウル", kGrey, 0, -30, h, h + 3, 480, 360, 1, 32);
    k.Cylinder("水栓", kSteel, 0, d / 2 - 60, h, h + 200, 40, 40, 1, 12);
    k.Bar("吐水口", kSteel, {0, d / 2 - 130, h + 190}, 28, 140, 1);
    // A mirror cabinet above.
    k.Box("ミラーキャビネット", kWhite, {-w / 2, d / 2 - 160, h + 350}, {w / 2, d / 2, h + 1150});
    // The mirror lies 5 mm in front of the cabinet. In the same plane the two surfaces would
    // flicker through each other.
    k.Box("鏡", kMirror, {-w / 2 + 20, d / 2 - 165, h + 370}, {w / 2 - 20, d / 2 - 160, h + 1130});
    k.Box("照明", kIvory, {-w / 2 + 40, d / 2 - 180, h + 1150}, {w / 2 - 40, d / 2, h + 1200});
}

void Toilet(Maker& k) {
    // Seen from the front: the bowl towards -Y, the tank at the back.
    k.Cylinder("台座", kPorcelain, 0, -30, 0, 250, 260, 360, 1, 24);
    k.Cylinder("便器", kPorcelain, 0, -60, 250, 380, 380, 500, 1, 32);
    // The ring lies flat, so its third size is the thickness: 25 mm about z 392 rests on the
    // bowl's edge at 380.
    k.Ring("便座", kWhite, {0, -60, 392}, {380, 500, 25}, 0.55f);
    k.Box("タンク", kPorcelain, {-220, 130, 380}, {220, 330, 780});
    k.Box("タンク蓋", kPorcelain, {-230, 120, 780}, {230, 340, 810});
    k.Box("ふた", kWhite, {-190, 150, 405}, {190, 175, 850}, 0);
    k.Bar("レバー", kSteel, {-180, 110, 720}, 16, 80, 0);
}

void WashingMachine(Maker& k) {
    const float w = 600, d = 600, h = 1000;
    k.Box("本体", kWhite, {-w / 2, -d / 2, 0}, {w / 2, d / 2, h});
    k.Box("操作パネル", kGrey, {-w / 2 + 20, -d / 2 - 5, h - 150}, {w / 2 - 20, -d / 2, h - 30});
    // The round door on the front face.
    k.Ring("扉の縁", kAluminium, {0, -d / 2 - 15, 480}, {420, 420, 30}, 0.7f, {90, 0, 0});
    // A flat glass disc: a bar 320 mm across and just 20 mm long. The ring's opening is 0.7 x 420
    // = 294 mm, so the rim hides the edge of the glass, whose front lies 10 mm further back.
    k.Bar("窓", kGlass, {0, -d / 2 - 10, 480}, 320, 20, 1);
}

// ---- the library ----------------------------------------------------------------------

struct PartsItem {
    const char* folder;   // sub-folder of parts/
    // Used three times: as the file name, the name of the parts and the name of the model. It must
    // therefore be valid as a file name and be writable in the engine's encoding.
    const char* name;     // file name and parts name
    const char* comment;  // shown by the palette's comment button
    // Fills the model through the Maker. It has no result of its own; failures are read from
    // Maker::status().
    void (*build)(Maker&);
};

struct TabFolder {
    const char* folder;
    const char* tabName;
};

// A folder used in kParts must also be listed here, because main creates the folders from this
// table and WriteParts does not create them itself.
const TabFolder kPartsTabs[] = {
    {"01doors", "ドア"},     {"02windows", "窓"},  {"03stairs", "階段"},         {"04living", "リビング"},
    {"05kitchen", "キッチン"}, {"06bedroom", "寝室"}, {"07bath", "浴室・洗面・トイレ"},
};

// One row for each file. The sizes in the texts are typed by hand and not taken from the builders,
// so a change of a builder's dimensions needs a change here too.
const PartsItem kParts[] = {
    {"01doors", "片開きドア",
     "片開きドア　幅800×高さ2000mm（枠の厚さ120）。壁穴開けモード（F2）で壁の上に落とすと、ドアの大きさの開口が壁に開きます。",
     HingedDoor},
    {"01doors", "玄関ドア",
     "玄関ドア　幅900×高さ2100mm、明かり窓付き。壁穴開けモード（F2）で壁の上に落とすと、ドアの大きさの開口が壁に開きます。",
     EntranceDoor},
    {"01doors", "引き戸",
     "引違い戸　幅1600×高さ2000mm。壁穴開けモード（F2）で壁の上に落とすと、戸の大きさの開口が壁に開きます。",
     SlidingDoor},
    {"02windows", "引違い窓",
     "引違い窓（腰窓）　幅1690×高さ1170mm。壁穴開けモード（F2）で正面図か側面図の壁の上、窓を付けたい高さに落とすと開口が開きます。",
     SashWindow},
    {"02windows", "掃出し窓",
     "掃出し窓　幅1690×高さ2030mm。壁穴開けモード（F2）で壁の上に落とすと、窓の大きさの開口が壁に開きます。",
     FrenchWindow},
    {"02windows", "小窓",
     "すべり出し窓　幅600×高さ900mm。壁穴開けモード（F2）で正面図か側面図の壁の上、窓を付けたい高さに落とすと開口が開きます。",
     SmallWindow},
    {"03stairs", "直階段", "直階段　幅780mm、蹴上げ200mm×14段（高さ2800mm）、踏面230mm、手すり付き。", StraightStairs},
    {"03stairs", "らせん階段", "らせん階段　直径1600mm、蹴上げ200mm×14段（高さ2800mm）、支柱と手すり子付き。", SpiralStairs},
    {"04living", "ソファ", "三人掛けソファ　幅1800×奥行850×高さ800mm。", Sofa},
    {"04living", "座卓", "リビングテーブル　幅1000×奥行550×高さ380mm、下に棚板付き。", LowTable},
    {"04living", "テレビ台", "テレビ台　幅1500×奥行420×高さ450mm。", TvStand},
    {"04living", "テレビ", "50型テレビ　幅1120×高さ750mm（スタンドを含む）。", Television},
    {"04living", "本棚", "本棚　幅900×奥行300×高さ1800mm、棚板5段。", Bookcase},
    {"04living", "観葉植物", "観葉植物　鉢植え、高さ1460mm。", HousePlant},
    {"05kitchen", "キッチン", "I型キッチン　幅2550×奥行650×高さ850mm、シンクとこんろ付き。", KitchenCounter},
    {"05kitchen", "冷蔵庫", "冷蔵庫　幅600×奥行650×高さ1800mm。", Fridge},
    {"05kitchen", "食器棚", "食器棚　幅1200×奥行450×高さ1800mm。", Cupboard},
    {"05kitchen", "食卓", "ダイニングテーブル（4人用）　幅1400×奥行800×高さ700mm。", DiningTable},
    {"05kitchen", "椅子", "ダイニングチェア　幅440×奥行480×高さ860mm（座面の高さ440）。", Chair},
    {"06bedroom", "ベッド", "シングルベッド　幅1000×長さ2100×高さ900mm（ヘッドボードまで）。", Bed},
    {"06bedroom", "洋服だんす", "洋服だんす　幅1000×奥行600×高さ1800mm。", Wardrobe},
    {"06bedroom", "整理だんす", "整理だんす　幅800×奥行450×高さ1000mm、引出し5段。", Chest},
    {"07bath", "浴槽", "浴槽　幅1600×奥行800×高さ550mm。", Bathtub},
    {"07bath", "洗面台", "洗面化粧台　幅750×奥行550×高さ850mm、ミラーキャビネット付き（全高2050mm）。", Washstand},
    {"07bath", "便器", "洋式便器　幅460×奥行700×高さ850mm（タンク付き）。", Toilet},
    {"07bath", "洗濯機", "ドラム式洗濯機　幅600×奥行600×高さ1000mm。", WashingMachine},
};

// The parts item drawn offscreen from the front left, above: the picture
// averaged down to the thumbnail.
int32_t DrawThumbnail(int32_t parts, QImage* out) {
    // Frames the part by the sphere around its bounding box, so that objects as different as a
    // chair and a staircase fill the picture equally. `out` is set only when all steps worked;
    // otherwise the engine's negative code is returned.
    float lo[3], hi[3];
    int32_t r = Vxi_GetPartsBoundary(parts, 0, lo);
    if (r < 0 || (r = Vxi_GetPartsBoundary(parts, 1, hi)) < 0) return r;
    const float centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const float radius =
        0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                         (hi[2] - lo[2]) * (hi[2] - lo[2]));
    // The viewing direction, from the eye to the part: to the right, away and down. The eye is
    // found by stepping back along it, so it ends up at the left, in front and above.
    float dir[3] = {0.55f, 1.0f, -0.55f};
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    for (float& c : dir) c /= len;
    const float fov = 30;
    // The sphere has to touch the edges of a 30 degree cone, which needs the sine of half the
    // angle and not the tangent: about 3.86 times the radius. The factor 1.02 leaves a narrow
    // margin.
    const float distance = radius / std::sin(fov / 2 * float(kPi) / 180.0f) * 1.02f;
    const float eye[3] = {centre[0] - dir[0] * distance, centre[1] - dir[1] * distance,
                          centre[2] - dir[2] * distance};
    if ((r = Vxi_SetView(0, 0, eye, dir, fov, 0, distance, nullptr)) < 0) return r;

    const int side = kThumb * kOversample;
    if ((r = Vxi_InitDrawOffscreen(3, side, side)) < 0) return r;
    if ((r = Vxi_SetClippingVolume(side, side, side, side, side, side, side, side)) < 0) return r;
    if ((r = Vxi_Draw(3)) < 0) return r;
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    // Four bytes for each of side x side pixels. The array just points into `rgba`, which must
    // keep its size until the read is done.
    VxArray pixels{4, side * side, rgba.data()};
    r = Vxi_ReadPixels(3, 0, 0, side, side, &pixels);
    // Released before r is looked at, so the area is given back after a failed read as well.
    Vxi_ReleaseArea(3);
    if (r < 0) return r;
    QImage image(kThumb, kThumb, QImage::Format_RGB32);
    for (int y = 0; y < kThumb; ++y)
        for (int x = 0; x < kThumb; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < kOversample; ++dy)
                for (int dx = 0; dx < kOversample; ++dx) {
                    // Thumbnail pixel (1, 0) averages columns 4 to 7 of rows 0 to 3. Rows come
                    // from the engine with the top one first, as in QImage, so nothing is flipped.
                    // The fourth byte, alpha, is left out.
                    const uint8_t* p = &rgba[(size_t(y * kOversample + dy) * side + size_t(x * kOversample + dx)) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            const int n = kOversample * kOversample;
            // Adding half of n rounds to the nearest value instead of down: a sum of 1000 is 62.5
            // on average and gives 63.
            image.setPixel(x, y, qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n));
        }
    *out = image;
    return 0;
}

// A scene light for the thumbnails: a sun from the front left.
void ThumbnailLight() {
    // Members not named here stay zero. Since WriteParts restarts the engine for each item, the
    // light has to be set up again after each Vxi_Initialize.
    LightValues sun{};
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
    sun.ambientIntensity = 0.45f;
    sun.elevation = 45.0f;
    sun.azimuth = -55.0f;
    sun.attenuation[0] = 1.0f;
    sun.kind = 0;
    Vxi_SetLight(0, &sun, vxb::EngineText(U("太陽")).c_str());
    Vxi_OnLight(0);
}

// Makes one parts file from start to finish in an engine started for it alone, so shapes, colours
// and settings of one item cannot get into the next. Each step runs only while status is 0, and
// there is one way out at the end.
bool WriteParts(const QString& root, const PartsItem& item) {
    const QString path = root + QStringLiteral("/parts/") + U(item.folder) + u'/' + U(item.name) +
                         QStringLiteral(".qvm");
    if (Vxi_Initialize() != 0) return false;
    Vxi_SetUnit(0);  // millimetres
    Vxi_SetGridMode(0);
    // Area 3 is the one DrawThumbnail binds and draws; the two numbers belong together.
    Vxi_SetBackColor(3, 0x00F2EEEA);
    ThumbnailLight();
    const int32_t parts = Vxi_CreateChildParts(0);
    const int32_t model = Vxi_CreateModel();
    // The code of whichever creation failed, that of the parts first. Both indices may be 0 or
    // more, so just a negative value counts as failure.
    int32_t status = parts < 0 ? parts : model < 0 ? model : 0;
    if (status == 0) {
        Vxi_SetPartsName(parts, vxb::EngineText(U(item.name)).c_str());
        Vxi_SetModelName(model, vxb::EngineText(U(item.name)).c_str());
        Vxi_AddModel(parts, model);
        Maker maker(model);
        item.build(maker);
        // Read after the builder has returned, when all its shapes have been tried. A part with a
        // missing shape is not drawn or saved.
        status = maker.status();
    }
    QImage thumb;
    if (status == 0) status = DrawThumbnail(parts, &thumb);
    if (status == 0) {
        // The thumbnail becomes the first bytes of the file. It must be on disk before
        // Vxi_SaveFile, which is given its length, 12342 bytes, as the place where the parts data
        // starts.
        const QByteArray head = Bmp(thumb);
        const vxb::EngineText comment(U(item.comment));
        const vxb::EnginePath file(path);
        // Conversions are tested before the file is touched. -13 reports a failure on this side,
        // as opposed to a code from the engine.
        if (!comment.ok() || !file.ok() || !WriteFile(path, head))
            status = -13;
        else
            status = Vxi_SaveFile(parts, file.c_str(), comment.c_str(), int32_t(head.size()), 0);
    }
    if (status == 0) {
        // Prints the real extent on each axis, so the sizes can be compared with the texts and a
        // part that does not start at z 0 stands out. The engine must still be running for this.
        float lo[3], hi[3];
        Vxi_GetPartsBoundary(parts, 0, lo);
        Vxi_GetPartsBoundary(parts, 1, hi);
        std::printf("%s  %.0f..%.0f x %.0f..%.0f x %.0f..%.0f\n", qPrintable(path), lo[0], hi[0], lo[1], hi[1],
                    lo[2], hi[2]);
    } else {
        std::fprintf(stderr, "make_palette_samples: %s not written (code %d)\n", qPrintable(path), status);
    }
    // Reached after success and failure alike, so the next item's Vxi_Initialize finds the engine
    // shut down.
    Vxi_Terminate();
    return status == 0;
}

// ---- textures -------------------------------------------------------------------------

// A small repeatable noise: a hash of the cell, smoothly interpolated with
// wrap-around at `period` cells.
float Hash(int x, int y, int seed) {
    // Done in uint32_t, where overflow wraps by definition; with signed integers it would be
    // undefined. The function has no state, so the same cell and seed give the same value and the
    // textures come out identical on each run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The lowest 16 bits scaled to 0..1, both ends included.
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
// Takes the hashes at the four corners of the cell around (x, y) and blends them, first along x,
// then along y. `period` must be above 0 since it is a divisor.
float Noise(float x, float y, int period, int seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int cx, int cy) {
        // The remainder of a negative number is negative in C++, hence the added period: for a
        // period of 8, cell -1 becomes 7 and cell 8 becomes 0. This makes the right edge use the
        // same corner values as the left one.
        return Hash(((cx % period) + period) % period, ((cy % period) + period) % period, seed);
    };
    // Smooth weights instead of linear ones: 0.25 becomes about 0.16 and 0.5 stays 0.5. The slope
    // is zero at the corners, so cell borders do not show as creases.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}
// Noise over a tile of `side` pixels that repeats seamlessly.
float Grain(int x, int y, int side, int cells, int seed) {
    // With side 64 and 8 cells a cell is 8 pixels wide, and x 64 falls on cell 8, which wraps to
    // 0. Painters that scale x or y stretch the grain; the edges still meet when the scaled tile
    // covers a whole multiple of `cells`.
    return Noise(float(x) * float(cells) / float(side), float(y) * float(cells) / float(side), cells, seed);
}

QRgb Shade(const float (&rgb)[3], float f) {
    // Factors above 1 are allowed and lighten the colour; the clamp keeps a channel from running
    // past 255.
    auto c = [f](float v) { return std::clamp(int(std::lround(v * f * 255)), 0, 255); };
    return qRgb(c(rgb[0]), c(rgb[1]), c(rgb[2]));
}

using Painter = std::function<QRgb(int x, int y)>;

QImage Paint(int side, const Painter& paint) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, paint(x, y));
    return image;
}

// Floor boards: four boards across the tile, joints staggered.
QRgb Boards(int x, int y) {
    // Boards are 16 pixels high, and each is shifted by 23 pixels against the one before. The butt
    // joints, 32 pixels apart, fall at x 0 and 32 on the first board, 9 and 41 on the second, 18
    // and 50 on the third.
    const int board = y / 16, along = (x + board * 23) % 64;
    const float wood[3] = {0.76f, 0.56f, 0.34f};
    // The hash gives each plank its own tone. The grain is scaled 3 along and 10 across, so its
    // cells are about 11 pixels long and 3 high and read as wood fibre. Using the board as seed
    // keeps the fibres from running on into the next board.
    float f = 0.85f + 0.2f * Hash(board, along / 32, 3) + 0.12f * Grain(x * 3, y * 10, 64 * 3, 6, board);
    if (y % 16 == 0 || along % 32 == 0) f = 0.55f;
    return Shade(wood, f);
}

// Tatami: rush weave in fine horizontal lines.
QRgb Tatami(int x, int y) {
    const float rush[3] = {0.74f, 0.75f, 0.47f};
    // Odd rows are lighter and even rows darker, 0.96 against 0.86 before the grain is added.
    const float f = 0.9f + ((y % 2) ? 0.06f : -0.04f) + 0.08f * Grain(x, y * 4, 64, 8, 5);
    return Shade(rush, f);
}

// Square white tiles with grey joints.
QRgb FloorTile(int x, int y) {
    const float tile[3] = {0.93f, 0.92f, 0.89f}, joint[3] = {0.60f, 0.60f, 0.58f};
    // Lines one pixel wide at 0 and 32 make two tiles each way. None is drawn at 63, because the
    // repeated texture brings the next one at 0.
    if (x % 32 == 0 || y % 32 == 0) return Shade(joint, 1);
    return Shade(tile, 0.95f + 0.06f * Grain(x, y, 64, 8, 11));
}

QRgb Checker(int x, int y) { return ((x / 8 + y / 8) % 2) ? qRgb(240, 240, 240) : qRgb(48, 48, 64); }

QRgb Carpet(int x, int y) {
    const float wool[3] = {0.55f, 0.36f, 0.32f};
    // The two factors on the hash multiply to 0.15, so single pixels vary between 0.85 and 1.0,
    // and the coarse grain adds up to 0.1 in soft patches.
    return Shade(wool, 0.85f + 0.25f * Hash(x, y, 17) * 0.6f + 0.1f * Grain(x, y, 64, 4, 19));
}

QRgb Brick(int x, int y) {
    const float brick[3] = {0.71f, 0.31f, 0.24f}, mortar[3] = {0.85f, 0.82f, 0.75f};
    const int course = y / 16;
    // Odd courses are shifted by half a brick of 32 pixels, which gives a running bond. Two pixels
    // of each brick's width and height are mortar.
    const int shift = course % 2 ? 16 : 0;
    if (y % 16 < 2 || (x + shift) % 32 < 2) return Shade(mortar, 1);
    return Shade(brick, 0.85f + 0.2f * Hash((x + shift) / 32, course, 23) + 0.08f * Grain(x, y, 64, 16, 29));
}

QRgb Plaster(int x, int y) {
    const float plaster[3] = {0.92f, 0.89f, 0.82f};
    // Two layers of noise: broad unevenness in cells of 8 pixels and a fine roughness in cells of
    // 2.
    return Shade(plaster, 0.93f + 0.05f * Grain(x, y, 64, 8, 31) + 0.03f * Grain(x, y, 64, 32, 37));
}

// Vertical wood siding boards.
QRgb Siding(int x, int y) {
    const float wood[3] = {0.62f, 0.45f, 0.30f};
    const int board = x / 16;
    if (x % 16 == 0) return Shade(wood, 0.5f);
    // The grain's cells are 4 pixels across and 32 along the board, so the streaks run upright.
    return Shade(wood, 0.9f + 0.12f * Hash(board, 0, 41) + 0.1f * Grain(x * 8, y, 64 * 8, 16, board + 43));
}

QRgb Stone(int x, int y) {
    const float stone[3] = {0.66f, 0.64f, 0.60f}, joint[3] = {0.42f, 0.41f, 0.39f};
    const int row = y / 21, shift = row % 2 ? 11 : 0;
    const int cx = (x + shift) % 64;
    // Three stones of 21 pixels make 63, one short of the tile. The extra tests give the last row
    // and column to the joint, where otherwise a fourth stone one pixel wide would begin. Taking
    // cx modulo 64 keeps a shifted stone in one tone across the edge.
    if (y % 21 < 2 || y >= 63 || cx % 21 < 2 || cx >= 63) return Shade(joint, 1);
    return Shade(stone, 0.85f + 0.25f * Hash(cx / 21, row, 47) + 0.1f * Grain(x, y, 64, 16, 53));
}

// Japanese roof tiles: rounded rows, shaded across each tile.
QRgb RoofTile(int x, int y) {
    const float tile[3] = {0.36f, 0.38f, 0.42f};
    const float across = float(x % 16) / 16.0f;
    float f = 0.7f + 0.45f * std::sin(across * float(kPi));
    // The lowest 3 of each 16 rows lie in the shadow of the overlap. The darkening multiplies the
    // rounding, so the curve still shows: in the middle of a tile 1.15 becomes about 0.63.
    if (y % 16 >= 13) f *= 0.55f;
    return Shade(tile, f + 0.04f * Grain(x, y, 64, 8, 59));
}

QRgb Slate(int x, int y) {
    const float slate[3] = {0.26f, 0.28f, 0.31f};
    const int row = y / 16, shift = row % 2 ? 16 : 0;
    if (y % 16 == 15 || (x + shift) % 32 == 0) return Shade(slate, 0.55f);
    return Shade(slate, 0.9f + 0.2f * Hash((x + shift) / 32, row, 61));
}

// Standing-seam metal: vertical seams on a smooth sheet.
QRgb MetalRoof(int x, int y) {
    const float metal[3] = {0.45f, 0.50f, 0.52f};
    const int seam = x % 16;
    float f = 1.0f;
    // A bright line with a dark one beside it reads as a raised edge lit from one side.
    if (seam == 0) f = 1.3f;
    else if (seam == 1) f = 0.6f;
    return Shade(metal, f + 0.02f * Grain(x, y, 64, 4, 67));
}

struct TextureItem {
    const char* folder;
    const char* name;
    QRgb (*paint)(int, int);
};

const TabFolder kTextureTabs[] = {{"01floor", "床"}, {"02wall", "壁"}, {"03roof", "屋根"}};

// The folders must also be listed in kTextureTabs, which main uses to create them before the files
// are written.
const TextureItem kTextures[] = {
    {"01floor", "板張り", Boards},   {"01floor", "畳", Tatami},        {"01floor", "タイル", FloorTile},
    {"01floor", "市松模様", Checker}, {"01floor", "カーペット", Carpet}, {"02wall", "れんが", Brick},
    {"02wall", "塗り壁", Plaster},    {"02wall", "羽目板", Siding},     {"02wall", "石積み", Stone},
    {"03roof", "瓦", RoofTile},       {"03roof", "スレート", Slate},    {"03roof", "金属屋根", MetalRoof},
};

// ---- colour files ---------------------------------------------------------------------

bool WriteColour(const QString& folder, const Material& m) {
    // Follows the same scheme as WriteParts, a picture first and the engine's data after it, but
    // the picture comes from the colour sample drawer and no area is bound.
    const QString path = folder + u'/' + U(m.name) + QStringLiteral(".qvc");
    const ColorValues v = Values(m);
    // The sample as the colour editor shows it: the values sent in its
    // order, over the checker.
    vxcol::Vxi_InitColorSample(nullptr, kThumb, kThumb);
    vxcol::Vxi_SetCheckerMode(1);
    vxcol::Vxi_SetColorSample(1, v.diffuse[0], v.diffuse[1], v.diffuse[2]);
    vxcol::Vxi_SetColorSample(0, v.ambient[0], v.ambient[1], v.ambient[2]);
    vxcol::Vxi_SetColorSample(2, v.specular[0], v.specular[1], v.specular[2]);
    vxcol::Vxi_SetColorSample(3, v.emissive[0], v.emissive[1], v.emissive[2]);
    // Shininess and opacity are single numbers, so the other two arguments are zero. Refraction,
    // reflectance and kind are not sent to the sample; they go into the file through `v`.
    vxcol::Vxi_SetColorSample(7, v.shininess, 0, 0);
    vxcol::Vxi_SetColorSample(4, v.opacity, 0, 0);
    // Taken after the last value has been sent, so the picture shows all of them.
    const QByteArray head = Bmp(vxcol::LastSample());
    const vxb::EnginePath file(path);
    const vxb::EngineText name(U(m.name));
    int32_t status = -13;
    // The conditions are tested from left to right: if the path or the name cannot be converted,
    // no file is created. Otherwise the sample must be written before the engine adds the values
    // behind it.
    if (file.ok() && name.ok() && WriteFile(path, head))
        status = Vxi_SaveColorFile(file.c_str(), int32_t(head.size()), &v, name.c_str());
    if (status != 0) std::fprintf(stderr, "make_palette_samples: %s not written (code %d)\n", qPrintable(path), status);
    else std::printf("%s\n", qPrintable(path));
    return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_palette_samples PALETTE-FOLDER\n");
        return 2;
    }
    // The argument comes in the encoding of the user's locale, unlike the literals in this source,
    // so U() would be wrong for it.
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // The call stands before `&& ok` here and in the loops below. The other way round, the first
    // failure would stop all later items from being made; like this they are still tried, and the
    // exit status remembers the failure. The folders come first because the parts are written into
    // them.
    for (const TabFolder& tab : kPartsTabs)
        ok = MakeTabFolder(root + QStringLiteral("/parts/") + U(tab.folder), tab.tabName) && ok;
    for (const PartsItem& item : kParts) ok = WriteParts(root, item) && ok;
    // The last drawing is done: textures are painted without the engine, and colour samples do not
    // use its areas.
    Vxi_TerminateDraw();

    for (const TabFolder& tab : kTextureTabs)
        ok = MakeTabFolder(root + QStringLiteral("/texture/") + U(tab.folder), tab.tabName) && ok;
    for (const TextureItem& t : kTextures) {
        const QString path =
            root + QStringLiteral("/texture/") + U(t.folder) + u'/' + U(t.name) + QStringLiteral(".bmp");
        // The painters have a tile of 64 pixels built into their arithmetic, so another side would
        // need changes in them as well.
        const bool written = WriteFile(path, Bmp(Paint(64, t.paint)));
        if (written) std::printf("%s\n", qPrintable(path));
        else std::fprintf(stderr, "make_palette_samples: %s not written\n", qPrintable(path));
        ok = written && ok;
    }

    const QString colours = root + QStringLiteral("/color");
    ok = MakeTabFolder(colours, "素材の色") && ok;
    // WriteParts shut the engine down after its last item, and saving colours needs it again. One
    // start serves all colour files, since WriteColour passes the values directly and leaves no
    // scene behind.
    if (Vxi_Initialize() != 0) return 1;
    for (const Material* m : kColourFiles) ok = WriteColour(colours, *m) && ok;
    Vxi_Terminate();
    // Left to the end, when no more engine paths are in use.
    vxb::RemoveAliases();
    return ok ? 0 : 1;
}

// The sample house, built through the engine's exports.
#include "sample_house.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "vxeng_api.h"

namespace sample_house {

namespace {

// Builds a furnished two-room house in the engine and saves it behind a bitmap thumbnail. Build
// drives a local Builder, which wraps the engine calls and keeps the first negative code; colours
// come first because the shapes refer to their indices, then geometry, lights and views. Write
// calls Build, draws the scene offscreen, writes the pixels to the path as a BMP, and then has the
// engine save to that same path. The engine must already be running, since nothing here starts it.
constexpr int32_t kKindBox = 2, kKindCylinder = 3, kKindRevolve = 6, kKindSweep = 8, kKindWall = 9, kKindRoof = 10;

// Names and texts are written in UTF-8 here and reach the engine as CP932.
std::string Sj(const char* utf8) { return vx::Sjis(utf8); }

// The first failing engine code stays in `status`; later steps are skipped.
struct Builder {
    int32_t status = 0;

    // Hands r back unchanged, so a call that yields an index can be wrapped in place. Only
    // negatives count as failures: after -3 and then -7, status is still -3.
    int32_t check(int32_t r) {
        if (r < 0 && status == 0) status = r;
        return r;
    }
    bool ok() const { return status == 0; }

    // A colour whose ambient is half its diffuse; shininess is a fraction
    // (0..1) like every colour value.
    int32_t colour(const char* name, const float (&rgb)[3], float shininess = 0.1f) {
        const int32_t c = check(Vxi_CreateColor());
        if (c < 0) return c;
        // Zero-initialised, so any field not set below goes to the engine as 0.
        ColorValues v{};
        for (int i = 0; i < 3; ++i) {
            v.ambient[i] = rgb[i] * 0.5f;
            v.diffuse[i] = rgb[i];
            v.specular[i] = 0.1f;
        }
        v.opacity = 1.0f;
        v.refraction = 1.0f;
        v.shininess = shininess;
        check(Vxi_SetColor(c, &v, Sj(name).c_str()));
        return c;
    }

    // A new parts below `parent` showing a new model; the model.
    int32_t part(int32_t parent, const char* name, int32_t* partsOut = nullptr) {
        // Each -1 returned from here comes with a nonzero status, so a caller may pass the result
        // straight to shape(), which then stops before touching the engine.
        const int32_t p = check(Vxi_CreateChildParts(parent));
        if (p < 0) return -1;
        check(Vxi_SetPartsName(p, Sj(name).c_str()));
        const int32_t m = check(Vxi_CreateModel());
        if (m < 0) return -1;
        check(Vxi_SetModelName(m, Sj(name).c_str()));
        check(Vxi_AddModel(p, m));
        // Written only once the model is attached; on failure the caller's variable keeps its old
        // value.
        if (partsOut) *partsOut = p;
        return m;
    }

    // Position is the shape's centre and turn is in degrees about the vertical axis. The returned
    // index is what the parameter calls need; it is negative if the shape was not created or an
    // earlier step had failed.
    int32_t shape(int32_t model, int32_t kind, const char* name, int32_t colourIndex, const float (&position)[3],
                  const float (&size)[3], float turn = 0.0f) {
        if (!ok()) return -1;
        const int32_t s = check(Vxi_CreateShape(model, kind));
        if (s < 0) return s;
        check(Vxi_SetShapeName(model, s, Sj(name).c_str()));
        const float rotation[3] = {0.0f, 0.0f, turn};
        check(Vxi_SetShapeOffset(model, s, position, rotation, size));
        check(Vxi_SetShapeColor(model, s, colourIndex));
        return s;
    }

    // A wall from (x0, y0) to (x1, y1) on the floor, its inner face to the left.
    void wall(int32_t model, const char* name, int32_t colourIndex, float x0, float y0, float x1, float y1,
              int32_t opening, float width, float height, float left, float sill) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Degrees, as shape() expects. A wall running towards +x gets 0, one towards +y 90, and
        // one towards -x 180, so swapping the end points turns the inner face to the other side.
        const float turn = std::atan2(dy, dx) * 180.0f / 3.14159265358979f;
        // Half the wall height as z puts the foot of the wall at floor level, z = 0.
        const float centre[3] = {(x0 + x1) / 2, (y0 + y1) / 2, kWallHeight / 2};
        const float size[3] = {length, kWallThickness, kWallHeight};
        const int32_t s = shape(model, kKindWall, name, colourIndex, centre, size, turn);
        if (s < 0) return;
        // The opening is 1 for the doors, 2 for the windows and 0 for a plain wall, whose four
        // measures are then all 0.
        check(Vxi_SetWallParameter(model, s, opening, &width, &height, &left, &sill, 1, 0));
        // Fixing comes after the parameters, here and for the roof, cylinders, vase and handrail.
        // Boxes have no parameter call and skip it.
        check(Vxi_FixShape(model, s));
    }

    void view(int32_t row, int32_t column, const float (&eye)[3], const float (&target)[3], float fov,
              const char* name) {
        const float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The direction is passed unnormalised, with its length as the distance. The temporary
        // string from Sj lives until the end of this full expression, so its pointer holds for the
        // call.
        check(Vxi_SetView(row, column, eye, d, fov, 0.0f, distance, name ? Sj(name).c_str() : nullptr));
    }
};

}  // namespace

// Returns 0, or the first negative code met. What was created before a failure is left in the
// engine, and a second call would add another set of parts below parts 0.
int32_t Build() {
    Builder b;
    const float white[3] = {0.95f, 0.95f, 0.95f};
    const float slabGrey[3] = {0.55f, 0.55f, 0.52f};
    const float wood[3] = {0.55f, 0.36f, 0.20f};
    const float darkWood[3] = {0.35f, 0.22f, 0.12f};
    const float brass[3] = {0.80f, 0.65f, 0.25f};
    const float shade[3] = {0.98f, 0.92f, 0.65f};
    const float blue[3] = {0.20f, 0.35f, 0.75f};
    const float steel[3] = {0.60f, 0.62f, 0.66f};
    const int32_t cWall = b.colour("壁", kWallColour);
    const int32_t cRoof = b.colour("屋根瓦", kRoofColour);
    const int32_t cSlab = b.colour("コンクリート", slabGrey);
    const int32_t cWood = b.colour("オーク", wood);
    const int32_t cDark = b.colour("ウォールナット", darkWood);
    const int32_t cBrass = b.colour("真鍮", brass, 0.6f);
    const int32_t cShade = b.colour("ランプシェード", shade);
    const int32_t cBlue = b.colour("釉薬", blue, 0.8f);
    const int32_t cSteel = b.colour("スチール", steel, 0.6f);
    const int32_t cWhite = b.colour("白", white);
    (void)cWhite;
    // Stop here if a colour failed, as its index would be a negative code.
    if (!b.ok()) return b.status;

    // Floor slab under the whole house.
    int32_t m = b.part(0, "床");
    {
        // The extra 240 leaves a margin of 120 on each side. With its centre at -75 and a height
        // of 150, the slab's top lies at z = 0, where walls and furniture stand.
        const float pos[3] = {kLength / 2, kDepth / 2, -75.0f}, size[3] = {kLength + 240, kDepth + 240, 150.0f};
        b.shape(m, kKindBox, "土間", cSlab, pos, size);
    }

    // Walls: the front with the door of the left room and a window of the
    // right one, a window at the back and at the right end, and the
    // partition with its inner door. Fractions are of the wall.
    m = b.part(0, "壁");
    const float half = kLength / 2;
    // The outer walls run anticlockwise seen from above, which keeps the inside on their left.
    // wall() takes one opening, so the front is split at half to hold both a door and a window.
    b.wall(m, "正面左", cWall, 0, 0, half, 0, 1, 900 / half, 2100 / kWallHeight, 0.55f, 0.0f);
    b.wall(m, "正面右", cWall, half, 0, kLength, 0, 2, 1600 / half, 1200 / kWallHeight, 0.3f, 0.35f);
    b.wall(m, "背面", cWall, kLength, kDepth, 0, kDepth, 2, 1800 / kLength, 1200 / kWallHeight, 0.6f, 0.35f);
    b.wall(m, "左側面", cWall, 0, kDepth, 0, 0, 0, 0, 0, 0, 0);
    b.wall(m, "右側面", cWall, kLength, 0, kLength, kDepth, 2, 1000 / kDepth, 1000 / kWallHeight, 0.35f, 0.4f);
    // Runs from front to back, so its inner face looks into the left room.
    b.wall(m, "間仕切り", cWall, half, 0, half, kDepth, 1, 800 / kDepth, 2000 / kWallHeight, 0.6f, 0.0f);

    // Hip roof with a ridge along the house.
    m = b.part(0, "屋根");
    {
        // Raised by half its own height above the walls, so the roof's base meets their top.
        const float pos[3] = {kLength / 2, kDepth / 2, kWallHeight + kRoofHeight / 2};
        const float size[3] = {kLength + 2 * kRoofOverhang, kDepth + 2 * kRoofOverhang, kRoofHeight};
        const int32_t s = b.shape(m, kKindRoof, "寄棟屋根", cRoof, pos, size);
        const float w = 0.5f, d = 0.0f, thickness = 0.05f;
        if (s >= 0) b.check(Vxi_SetRoofParameter(m, s, 0, &w, &d, &thickness, 0));
        if (s >= 0) b.check(Vxi_FixShape(m, s));
    }

    // Left room: a table with two chairs (one model shown twice), a shelf,
    // a standing lamp and a vase on the table.
    m = b.part(0, "テーブル");
    {
        // The top spans z 705 to 745: its underside rests on the 705 high legs, and the vase
        // further down relies on the 745.
        const float top[3] = {2000, 1500, 725}, topSize[3] = {1400, 800, 40};
        b.shape(m, kKindBox, "天板", cWood, top, topSize);
        const float legSize[3] = {60, 60, 705};
        for (int i = 0; i < 4; ++i) {
            // i % 2 picks the side in x and i / 2 the side in y: i = 2 gives (1370, 1830). The
            // outer leg faces end 40 inside the table's edge, 630 + 30 against 700.
            const float leg[3] = {2000 + (i % 2 ? 630.0f : -630.0f), 1500 + (i / 2 ? 330.0f : -330.0f), 352.5f};
            b.shape(m, kKindBox, "脚", cDark, leg, legSize);
        }
    }
    int32_t chair1 = -1, chair2 = -1;
    m = b.part(0, "椅子", &chair1);
    {
        // Built around the origin; the parts place it.
        const float seat[3] = {0, 0, 440}, seatSize[3] = {450, 450, 40};
        // Spans z 460 to 920, starting on the seat's upper face, and lies flush with the seat's
        // edge at y = -225.
        const float back[3] = {0, -205, 690}, backSize[3] = {450, 40, 460};
        b.shape(m, kKindBox, "座面", cWood, seat, seatSize);
        b.shape(m, kKindBox, "背もたれ", cDark, back, backSize);
        const float legSize[3] = {40, 40, 420};
        for (int i = 0; i < 4; ++i) {
            const float leg[3] = {i % 2 ? 200.0f : -200.0f, i / 2 ? 200.0f : -200.0f, 210.0f};
            b.shape(m, kKindBox, "脚", cDark, leg, legSize);
        }
    }
    // Past this test both chair1 and m are valid indices.
    if (b.ok()) {
        const float one[3] = {1, 1, 1};
        // The seat reaches y = 850 + 225 = 1075, 25 short of the table's edge at 1100. The second
        // chair mirrors this at 2150, turned by 180 so that its back also points away from the
        // table.
        const float p1[3] = {2000, 850, 0}, r1[3] = {0, 0, 0};
        b.check(Vxi_SetPartsOffset(chair1, p1, r1, one));
        chair2 = b.check(Vxi_CreateChildParts(0));
        if (chair2 >= 0) {
            b.check(Vxi_SetPartsName(chair2, Sj("椅子２").c_str()));
            b.check(Vxi_AddModel(chair2, m));
            const float p2[3] = {2000, 2150, 0}, r2[3] = {0, 0, 180};
            b.check(Vxi_SetPartsOffset(chair2, p2, r2, one));
        }
    }
    m = b.part(0, "棚");
    {
        const float pos[3] = {300, 1500, 900}, size[3] = {350, 1200, 1800};
        b.shape(m, kKindBox, "棚板", cDark, pos, size);
    }
    m = b.part(0, "スタンド");
    {
        const float pole[3] = {3500, 2600, 700}, poleSize[3] = {40, 40, 1400};
        int32_t s = b.shape(m, kKindCylinder, "支柱", cBrass, pole, poleSize);
        const float ratio = 1.0f, start = 0.0f, end = 360.0f;
        if (s >= 0) b.check(Vxi_SetCylinderParameter(m, s, &ratio, 16, &start, &end, 1));
        if (s >= 0) b.check(Vxi_FixShape(m, s));
        // The shade spans z 1375 to 1725, so it overlaps the top 25 of the 1400 high pole and no
        // gap shows.
        const float cone[3] = {3500, 2600, 1550}, coneSize[3] = {450, 450, 350};
        s = b.shape(m, kKindCylinder, "笠", cShade, cone, coneSize);
        const float apex = 0.0f;
        if (s >= 0) b.check(Vxi_SetCylinderParameter(m, s, &apex, 24, &start, &end, 1));
        if (s >= 0) b.check(Vxi_FixShape(m, s));
    }
    m = b.part(0, "花瓶");
    {
        // Profile drawn downwards at a positive radius: faces outwards.
        std::vector<float> profile = {0.30f, 1.00f, 0.24f, 0.85f, 0.45f, 0.50f, 0.38f, 0.12f, 0.25f, 0.0f, 0.0f, 0.0f};
        // One flag per profile point. The count n is taken from here, so profile must hold exactly
        // 2 * n floats, now 12 for 6.
        std::vector<int32_t> smooth = {0, 1, 1, 1, 0, 0};
        const int32_t n = static_cast<int32_t>(smooth.size());
        // Element size in bytes, element count, data: 8 bytes are two floats. The array only
        // points into the vector, which must outlive the call.
        VxArray points{8, n, profile.data()};
        VxArray flags{4, n, smooth.data()};
        // The table top at 745 plus half the height of 300 gives 895.
        const float pos[3] = {2200, 1450, 895}, size[3] = {180, 180, 300};
        const int32_t s = b.shape(m, kKindRevolve, "花瓶", cBlue, pos, size);
        const float start = 0.0f, end = 360.0f;
        if (s >= 0) b.check(Vxi_SetRevolveParameter(m, s, 24, &start, &end, 1, 0, n, &points, &flags));
        if (s >= 0) b.check(Vxi_FixShape(m, s));
    }

    // Right room: a handrail along the back and right walls.
    m = b.part(0, "手すり");
    {
        // With no offset and unit size, the route below can be given directly in house
        // coordinates.
        const float origin[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        const int32_t s = b.shape(m, kKindSweep, "手すり", cSteel, origin, one);
        std::vector<float> route = {4300, 2880, 900, 7880, 2880, 900, 7880, 2000, 900};
        std::vector<int32_t> routeSmooth = {0, 0, 0};
        std::vector<float> section;
        std::vector<int32_t> sectionSmooth;
        for (int i = 0; i < 8; ++i) {
            // Steps of 45 degrees on a circle of radius 25: i = 1 gives about (17.7, 17.7). The
            // last point is at 315 degrees; the first is not repeated.
            const float a = static_cast<float>(i) * 3.14159265358979f / 4.0f;
            section.push_back(25.0f * std::cos(a));
            section.push_back(25.0f * std::sin(a));
            sectionSmooth.push_back(1);
        }
        // The counts 3 and 8 are written out here and again in the call below, so a changed route
        // or section needs all of them changed.
        VxArray r{12, 3, route.data()}, rs{4, 3, routeSmooth.data()};
        VxArray sp{8, 8, section.data()}, sf{4, 8, sectionSmooth.data()};
        if (s >= 0) b.check(Vxi_SetSweepParameter(m, s, 1, 3, &r, &rs, 8, &sp, &sf));
        if (s >= 0) b.check(Vxi_FixShape(m, s));
    }
    if (!b.ok()) return b.status;

    // Lights: the default light as a warm sun from the front left, and a
    // point light under the left room's ceiling.
    {
        LightValues sun{};
        sun.colour[0] = 1.0f, sun.colour[1] = 0.97f, sun.colour[2] = 0.9f;
        sun.ambientIntensity = 0.35f;
        sun.elevation = 50.0f;
        sun.azimuth = -60.0f;
        sun.attenuation[0] = 1.0f;
        sun.kind = 0;
        // Light 0 is set without being created, whereas the room light has to use the index from
        // Vxi_CreateLight.
        b.check(Vxi_SetLight(0, &sun, Sj("太陽").c_str()));
        b.check(Vxi_OnLight(0));
        const int32_t l = b.check(Vxi_CreateLight());
        if (l >= 0) {
            LightValues room{};
            room.colour[0] = 1.0f, room.colour[1] = 0.9f, room.colour[2] = 0.7f;
            room.ambientIntensity = 0.1f;
            // Straight above the middle of the table, (2000, 1500).
            room.location[0] = 2000, room.location[1] = 1500, room.location[2] = 2200;
            room.elevation = 90.0f;
            room.attenuation[0] = 1.0f;
            room.kind = 1;
            b.check(Vxi_SetLight(l, &room, Sj("天井灯").c_str()));
            b.check(Vxi_OnLight(l));
        }
    }

    // The registered viewpoint, also the current view.
    b.view(0, 0, kViewEye, kViewTarget, 45.0f, nullptr);
    // The new view's column comes from the engine, so it has to exist before view() can fill it
    // with the same eye and target as the current view.
    const int32_t registered = b.check(Vxi_CreateView(1));
    if (registered >= 0) b.view(1, registered, kViewEye, kViewTarget, 45.0f, "前庭");

    // A walk from the garden through the front door into the left room.
    const int32_t path = b.check(Vxi_CreateLead());
    if (path >= 0) {
        struct Key {
            float eye[3], target[3];
            double time;
        };
        // More than kWalkKeys entries would not compile; fewer would leave zeroed keys that the
        // loop still adds. The walk crosses the front wall at y = 0 between the second and third
        // key.
        const Key keys[kWalkKeys] = {
            {{2400, -4000, 1500}, {2400, 0, 1300}, 3.0},
            {{2430, -600, 1500}, {2430, 1000, 1400}, 2.0},
            {{2430, 600, 1500}, {2000, 2000, 1000}, 3.0},
            {{1200, 2300, 1500}, {3500, 500, 1000}, 0.0},
        };
        for (const Key& k : keys) {
            const int32_t c = b.check(Vxi_CreateView(path));
            if (c < 0) break;
            // Same eye-to-target reckoning as in Builder::view, which has no time argument. The
            // first key gives (0, 4000, -200) and a distance of about 4005.
            const float d[3] = {k.target[0] - k.eye[0], k.target[1] - k.eye[1], k.target[2] - k.eye[2]};
            const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            b.check(Vxi_SetViewWithTime(path, c, k.eye, d, 50.0f, 0.0f, distance, k.time));
        }
        // The first key's direction divided by 4000. It is written by hand, so it must follow if
        // that key's eye or target changes.
        const float d0[3] = {0, 1, -0.05f};
        b.check(Vxi_SetView(path, 0, keys[0].eye, d0, 50.0f, 0.0f, 4000.0f, Sj(kWalkPathName).c_str()));
    }
    return b.status;
}

namespace {

// Low byte first, as BMP requires on any host; bits above the lower 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

// Returns a negative engine code, -11 if the file cannot be opened or -13 if writing it fails. An
// existing file is overwritten, but a missing directory is not created.
int32_t Write(const char* path) {
    int32_t r = Build();
    if (r < 0) return r;

    // Thumbnail: the perspective view drawn offscreen.
    const int32_t w = kThumbWidth, h = kThumbHeight;
    if ((r = Vxi_InitDrawOffscreen(3, w, h)) < 0) return r;
    if ((r = Vxi_SetClippingVolume(w, h, w, h, w, h, w, h)) < 0) return r;
    if ((r = Vxi_Draw(3)) < 0) return r;
    // Widened before multiplying, so the byte count is not worked out in 32-bit int.
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    VxArray pixels{4, w * h, rgba.data()};
    if ((r = Vxi_ReadPixels(3, 0, 0, w, h, &pixels)) < 0) return r;
    // The pixels are in rgba by now, so the drawing area is no longer needed.
    Vxi_ReleaseArea(3);

    // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and takes 304.
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(h);
    std::vector<uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixel data written below.
    Put32(bmp, 54 + dataBytes);
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, static_cast<uint32_t>(w));
    // A positive height declares the rows as stored bottom up, which the loop below has to match.
    Put32(bmp, static_cast<uint32_t>(h));
    Put16(bmp, 1);
    Put16(bmp, 24);
    Put32(bmp, 0);
    Put32(bmp, dataBytes);
    // Pixels per metre, about 72 per inch.
    Put32(bmp, 2835);
    Put32(bmp, 2835);
    Put32(bmp, 0);
    Put32(bmp, 0);
    for (int32_t y = h - 1; y >= 0; --y) {  // bottom row first, BGR
        const uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int32_t x = 0; x < w; ++x) {
            // Red and blue swap places and the fourth byte is dropped, leaving 24 bits per pixel.
            bmp.push_back(row[x * 4 + 2]);
            bmp.push_back(row[x * 4 + 1]);
            bmp.push_back(row[x * 4 + 0]);
        }
        for (uint32_t p = static_cast<uint32_t>(w) * 3; p < rowBytes; ++p) bmp.push_back(0);
    }
    // Binary mode keeps Windows from expanding 0x0A bytes in the pixels.
    FILE* f = std::fopen(path, "wb");
    if (!f) return -11;
    const bool written = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
    // fclose stands first so that it runs even after a short write; it also reports data that
    // failed on the final flush.
    if (std::fclose(f) != 0 || !written) return -13;
    // The bitmap has to be complete and closed first, as the engine opens the same path and is
    // told the bitmap's length, 54 + dataBytes.
    return Vxi_SaveFile(0, path, Sj(kComment).c_str(), static_cast<int32_t>(bmp.size()), 0);
}

}  // namespace sample_house

// A scene file in the older layouts (versions 2 to 8 without keyed
// records), written field by field: two parts showing one model with a box,
// a route between them (version 4 and later), a light, a registered and a
// current view, and the draw settings.
#ifndef VX_TEST_SCENE_OLD_LAYOUT_H
#define VX_TEST_SCENE_OLD_LAYOUT_H

#include <cstdint>
#include <cstring>
#include <string>

class OldLayout {
public:
    explicit OldLayout(int32_t version) : v(version) {}

    std::string build() {
        raw(std::string(64, ' '));
        str("old");
        i32(v);
        if (v >= 3) i32(0);  // flags
        i32(1);              // centimetres
        parts(0, "root", -1, 2, nullptr);
        parts(1, "door", 0, 0, "route");
        parts(2, "window", 0, 0, nullptr);
        i32(-1), i32(-1), i32(-1);
        // lights
        i32(1);
        str("sun");
        f3(1, 1, 1), f3(0.2f, 0.2f, 0.2f), f3(1, 0, 0), f3(0, 0, 50), f3(0, 0, -1);
        f32(2.0f), f32(45.0f), i32(1), i32(0);
        for (int i = 0; i < 4; ++i) i32(-1);
        i32(-1), i32(-1);
        // views: one registered, one current, no walk path
        i32(1);
        view("hall");
        i32(1);
        view("now");
        i32(0);
        i32(-1);
        i32(-1), i32(-1);
        // draw settings
        i32(1), i32(1), f32(2.0f), f32(1.5f), i32(0), f32(1.6f), i32(1), i32(0), i32(0), i32(0x00112233);
        str(""), i32(0);
        f32(1.0f), f32(1.0f), f32(20.0f), i32(7), f32(15.0f), i32(1), f32(0.1f), f32(3.0f), f32(2.0f);
        if (v >= 4) f32(200.0f);
        if (v >= 8) f32(0.5f), f32(60.0f);
        i32(-1);
        return out;
    }

private:
    void raw(const std::string& s) { out += s; }
    void i32(int32_t x) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(x) >> (8 * i)) & 0xFF);
    }
    void u16(uint16_t x) { out += std::string{static_cast<char>(x & 0xFF), static_cast<char>(x >> 8)}; }
    void f32(float x) {
        int32_t b;
        std::memcpy(&b, &x, 4);
        i32(b);
    }
    void f64(double x) {
        int64_t b;
        std::memcpy(&b, &x, 8);
        i32(static_cast<int32_t>(b & 0xFFFFFFFF)), i32(static_cast<int32_t>(b >> 32));
    }
    void f3(float a, float b, float c) { f32(a), f32(b), f32(c); }
    void str(const std::string& s) { i32(static_cast<int32_t>(s.size())), raw(s); }
    void offset(float x) { f3(x, 0, 0), f3(0, 0, 90), f3(1, 1, 1), i32(-1), i32(-1); }
    void view(const char* name) {
        str(name), f3(1, 2, 3), f3(0, 1, 0), f32(0.8f), f32(0.0f), f32(10.0f), f32(0.0f), f64(0.0), i32(-1);
    }
    void model(int32_t number) {
        i32(number);
        if (number != 0 || modelWritten) return;
        modelWritten = true;
        str("frame"), str(""), i32(-1);  // name, description, no attribute
        u16(1);
        i32(2), str("panel");  // a box
        i32(0), str("oak");  // colour 0 in full
        for (float x : {0.1f, 0.2f, 0.3f, 0.0f, 0.4f, 0.5f, 0.6f, 0.0f, 0.7f, 0.8f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
            f32(x);
        i32(0), i32(-1), i32(-1), i32(-1);
        f3(5, 0, 0), f3(0, 0, 0), f3(10, 20, 30), i32(-1), i32(-1);  // box transform (unit-scaled)
        i32(-1), i32(-1), i32(-1), i32(-1);
        i32(-1), i32(-1), i32(-1), i32(-1);  // no texture, anchor, inline; end word
        i32(-1), i32(-1), i32(-1);           // no action, anchor, inline
        i32(-1), i32(-1), i32(-1);
    }
    void parts(int32_t number, const char* name, int32_t modelNumber, uint16_t children, const char* route) {
        i32(number), str(name), str(""), i32(1);
        offset(static_cast<float>(number * 10));
        if (v <= 3) {
            i32(7), i32(7), i32(7);
        } else if (route) {
            i32(1), i32(2);
        } else {
            i32(0);
        }
        if (modelNumber < 0) i32(-1);
        else model(modelNumber);
        u16(children);
        if (children) return;  // the root's tail follows its children
        tail();
        if (number == 2) tail();  // the root's
    }
    void tail() { i32(0), i32(-1), i32(-1), i32(-1), i32(-1); }

    int32_t v;
    bool modelWritten = false;
    std::string out;
};

#endif

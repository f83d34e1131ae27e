// Script files written for tests, in the text or the binary form from the
// same token calls.
#ifndef VX_TEST_SCRIPT_MAKE_H
#define VX_TEST_SCRIPT_MAKE_H

#include <cstdio>
#include <cstring>
#include <string>

// Writes one script in either encoding from the same token calls.
class Script {
public:
    explicit Script(bool binary, int version = 2) : bin_(binary) {
        if (bin_) bytes(std::string{char(version), 0, 0, 0});
        else out_ += std::to_string(version);
    }
    Script& tag(const char* t) {
        if (!bin_) out_ += '\n';
        out_.append(t, 4);
        return *this;
    }
    Script& u16(int v) {
        if (bin_) bytes(std::string{char(v & 0xFF), char((v >> 8) & 0xFF)});
        else out_ += " " + std::to_string(v);
        return *this;
    }
    Script& f(float v) {
        if (bin_) {
            char b[4];
            std::memcpy(b, &v, 4);
            bytes(std::string(b, 4));
        } else {
            char t[64];
            std::snprintf(t, sizeof t, " %.9g", double(v));
            out_ += t;
        }
        return *this;
    }
    Script& ch(char c) {
        if (!bin_) out_ += ' ';
        out_ += c;
        return *this;
    }
    Script& small(int v) {
        if (bin_) out_ += char(v);
        else out_ += " " + std::to_string(v);
        return *this;
    }
    Script& colour(int r, int g, int b) { return small(r).small(g).small(b); }
    Script& str(const std::string& s) {
        if (bin_) u16(int(s.size()));
        else out_ += " " + std::to_string(s.size()) + " ";
        out_ += s;
        return *this;
    }
    Script& offset(float x, float y, float z) {  // position, rotation 0, size 1
        return f(x).f(y).f(z).f(0).f(0).f(0).f(1).f(1).f(1);
    }
    Script& raw(const std::string& s) { return bytes(s); }
    const std::string& text() const { return out_; }

private:
    Script& bytes(const std::string& s) {
        out_ += s;
        return *this;
    }
    bool bin_;
    std::string out_;
};

// A shape's common part: name, offset, colour id, no texture.
inline void Common(Script& s, const char* name, int colourId) {
    s.str(name).offset(10, 20, 30).u16(colourId & 0xFFFF).u16(0xFFFF);
}

#endif

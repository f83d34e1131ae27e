#include "core/set_store.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "vxeng_api.h"

namespace setstore {
namespace {

constexpr int32_t kStatusInvalidData = 13;

// Converts with iconv; nullopt on any character that has no form in the
// target code.
std::optional<QByteArray> Convert(const char* to, const char* from, const QByteArray& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    QByteArray out;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - dstLeft));
    return out;
}

// Takes a string the engine handed back and frees it.
QByteArray TakeEngineString(char* s) {
    QByteArray out = s ? QByteArray(s) : QByteArray();
    if (s) Vxi_FreeString(s);
    return out;
}

}  // namespace

std::optional<QByteArray> ToCp932(const QString& text) {
    if (text.isEmpty()) return QByteArray();
    return Convert("CP932", "UTF-8", text.toUtf8());
}

QString FromCp932(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QString();
    if (auto utf8 = Convert("UTF-8", "CP932", bytes)) return QString::fromUtf8(*utf8);
    // Bytes that are not CP932: keep what reads as Latin-1 rather than nothing.
    return QString::fromLatin1(bytes);
}

QByteArray TrimBlanks(const QByteArray& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.mid(b, e - b);
}

QString TrimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

void SelectRoot(Root root) { Vxi_RegSetDefaultRoot(root); }

bool KeyExists(const char* name) { return Vxi_RegCheckKey(name) == 0; }

bool DeleteKeyTree(const QByteArray& name) {
    if (!KeyExists(name.constData())) return true;
    std::vector<QByteArray> children;
    {
        Key key(name.constData());
        if (!key.isOpen()) return false;
        for (int32_t i = 0;; ++i) {
            char* child = nullptr;
            if (Vxi_RegEnumKeyString(key.handle(), i, &child) != 0) {
                TakeEngineString(child);
                break;
            }
            children.push_back(TakeEngineString(child));
        }
    }
    for (const QByteArray& child : children)
        if (!DeleteKeyTree(name + '\\' + child)) return false;
    return Vxi_RegDeleteKey(name.constData()) == 0;
}

Key::Key(const char* name) : handle_(Vxi_RegOpenKey(name)) {}

Key::~Key() {
    if (handle_ != 0) Vxi_RegCloseKey(handle_);
}

bool Key::has(const QByteArray& name) const { return handle_ != 0 && Vxi_RegCheckValue(handle_, name.constData()) == 0; }

QByteArray Key::bytes(const QByteArray& name) const {
    if (handle_ == 0) return QByteArray();
    char* text = nullptr;
    Vxi_RegGetValueString(handle_, name.constData(), &text);
    return TakeEngineString(text);
}

int32_t Key::setBytes(const QByteArray& name, const QByteArray& value) {
    return Vxi_RegSetValueString(handle_, name.constData(), value.constData());
}

int32_t Key::setText(const QByteArray& name, const QString& value) {
    const auto bytes = ToCp932(value);
    return bytes ? setBytes(name, *bytes) : kStatusInvalidData;
}

int32_t Key::number(const QByteArray& name, int32_t fallback) const {
    if (!has(name)) return fallback;
    int32_t value = fallback;
    return Vxi_RegGetValueLong(handle_, name.constData(), &value) == 0 ? value : fallback;
}

int32_t Key::setNumber(const QByteArray& name, int32_t value) {
    return Vxi_RegSetValueLong(handle_, name.constData(), value);
}

QByteArray IndexedName(const char* stem, int index) { return QByteArray(stem) + QByteArray::number(index); }

}  // namespace setstore

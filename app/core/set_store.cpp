/*
 * Wraps the engine's settings calls in keys that are closed when they go out of scope and in
 * batches that can nest. Names are looked up under the root last given to SelectRoot, so the root
 * is chosen before a key is opened. Text is stored as CP932 bytes; a path that CP932 cannot hold
 * is stored as an encoded file URL instead, and PathOfStored tells the two forms apart by the
 * prefix.
 */
#include "core/set_store.h"

#include <QUrl>

#include <vector>

#include "platform/engine_path.h"

#include "platform/vx_binding.h"
#include "vxeng_api.h"

namespace setstore {
namespace {

constexpr int32_t kStatusInvalidData = 13;

}  // namespace

// Takes off spaces only, not tabs; text of nothing but spaces becomes empty.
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
    // A key that does not exist counts as deleted.
    if (!KeyExists(name.constData())) return true;
    // The names are collected before anything is deleted, because deleting during the enumeration
    // could shift the indices. The inner block also closes the key before it is removed.
    std::vector<QByteArray> children;
    {
        Key key(name.constData());
        if (!key.isOpen()) return false;
        for (int32_t i = 0;; ++i) {
            vxb::EngineString child;
            if (Vxi_RegEnumKeyString(key.handle(), i, child.out()) != 0) break;
            children.push_back(child.bytes());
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
    vxb::EngineString text;
    Vxi_RegGetValueString(handle_, name.constData(), text.out());
    return text.bytes();
}

QString Key::text(const QByteArray& name) const { return vxb::FromCp932(bytes(name)); }

int32_t Key::setBytes(const QByteArray& name, const QByteArray& value) {
    // The writers pass the handle on without testing it, unlike the readers, so the returned
    // status is the only sign of a failure.
    return Vxi_RegSetValueString(handle_, name.constData(), value.constData());
}

int32_t Key::setText(const QByteArray& name, const QString& value) {
    const auto bytes = vxb::ToCp932(value);
    // Text that CP932 cannot hold is not written at all, and the old value stays.
    return bytes ? setBytes(name, *bytes) : kStatusInvalidData;
}

// Blanks go first, because PathOfStored looks for the URL prefix at the very start.
QString Key::path(const QByteArray& name) const { return PathOfStored(TrimBlanks(bytes(name))); }

int32_t Key::setPath(const QByteArray& name, const QString& path) { return setBytes(name, StoredPath(path)); }

int32_t Key::number(const QByteArray& name, int32_t fallback) const {
    // The fallback covers a key that is not open, a missing value and a value that cannot be read
    // as a number.
    if (!has(name)) return fallback;
    int32_t value = fallback;
    return Vxi_RegGetValueLong(handle_, name.constData(), &value) == 0 ? value : fallback;
}

int32_t Key::setNumber(const QByteArray& name, int32_t value) {
    return Vxi_RegSetValueLong(handle_, name.constData(), value);
}

void Key::remove(const QByteArray& name) {
    if (has(name)) Vxi_RegDeleteValue(handle_, name.constData());
}

namespace {
int g_batchDepth = 0;  // batches living now
}  // namespace

Batch::Batch() {
    Vxi_RegBeginBatch();
    ++g_batchDepth;
}

Batch::~Batch() {
    --g_batchDepth;
    Vxi_RegEndBatch();
}

void Batch::WriteHeld() {
    // Ends as many batches as are living and then begins the same number again, so that the
    // destructors still to come find matching ones. Without a living batch nothing happens.
    for (int i = 0; i < g_batchDepth; ++i) Vxi_RegEndBatch();
    for (int i = 0; i < g_batchDepth; ++i) Vxi_RegBeginBatch();
}

namespace {
constexpr char kFileUrl[] = "file://";
}  // namespace

QByteArray StoredPath(const QString& path) {
    if (vxb::UnfitCharacter(path).isEmpty()) return vxb::ToCp932(path).value_or(QByteArray());
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toLatin1();
}

QString PathOfStored(const QByteArray& stored) {
    if (!stored.startsWith(kFileUrl)) return vxb::FromCp932(stored);
    const QUrl url(QString::fromLatin1(stored), QUrl::StrictMode);
    // A value that has the prefix but is no valid local URL is read as ordinary CP932 text instead
    // of being dropped.
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : vxb::FromCp932(stored);
}

QByteArray IndexedName(const char* stem, int index) { return QByteArray(stem) + QByteArray::number(index); }

}  // namespace setstore

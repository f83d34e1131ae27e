// Small access layer over the engine's settings-store routines for the
// application core: an open key that closes itself, texts in and out
// (CP932 through the engine binding; a text that CP932 cannot hold is
// refused and no value is written), and the root switch.
#ifndef DOMORA2_CORE_SET_STORE_H
#define DOMORA2_CORE_SET_STORE_H

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace setstore {

enum Root : int32_t { kMachineRoot = 0, kUserRoot = 1 };

// Blanks at both ends removed (a blank byte never is part of a double-byte
// CP932 character, so this is safe on CP932 bytes).
QByteArray TrimBlanks(const QByteArray& text);
QString TrimBlanks(const QString& text);

void SelectRoot(Root root);
bool KeyExists(const char* name);
// Deletes a key of the current root with its values and all its sub-keys.
bool DeleteKeyTree(const QByteArray& name);

// An open key of the current root; opening creates a missing key of the
// user root. Closed when it goes out of scope.
class Key {
public:
    explicit Key(const char* name);
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    int32_t handle() const { return handle_; }
    bool isOpen() const { return handle_ != 0; }
    bool has(const QByteArray& name) const;
    // The CP932 text of a value; empty when it is missing.
    QByteArray bytes(const QByteArray& name) const;
    QString text(const QByteArray& name) const;
    int32_t setBytes(const QByteArray& name, const QByteArray& value);
    // Refused (status 13) when the text has no CP932 form.
    int32_t setText(const QByteArray& name, const QString& value);
    // A file or folder name kept in the form of StoredPath (blanks at both
    // ends removed when read); empty when it is missing.
    QString path(const QByteArray& name) const;
    int32_t setPath(const QByteArray& name, const QString& path);
    // The 32-bit value, or `fallback` when it is missing or not 32-bit.
    int32_t number(const QByteArray& name, int32_t fallback) const;
    int32_t setNumber(const QByteArray& name, int32_t value);
    // Takes the value out of the key (nothing when it is missing).
    void remove(const QByteArray& name);

private:
    int32_t handle_;
};

// The changes made while one lives are written to the store file together,
// by one write, when the outermost batch ends; they are read back at once.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Writes what the batches that live now hold to the store file at once
    // (the process may end before they do); they go on holding what comes
    // after.
    static void WriteHeld();
};

// A file or folder name as the settings keep it: its CP932 text when the
// engine takes the name as it is, else a file URL ("file:///home/zo%C3%AB/
// a.vxs"), which no plain path begins like; and back.
QByteArray StoredPath(const QString& path);
QString PathOfStored(const QByteArray& stored);

// A value name made of a stem and a decimal index ("OpenFile" + 3).
QByteArray IndexedName(const char* stem, int index);

}  // namespace setstore

#endif

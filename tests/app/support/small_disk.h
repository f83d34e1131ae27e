// A full disk for a test: a small file system of its own, and a filler
// that takes its last byte.
#ifndef DOMORA2_TESTS_SMALL_DISK_H
#define DOMORA2_TESTS_SMALL_DISK_H

#include <QString>
#include <QTemporaryDir>

// A small file system mounted on a temporary folder for as long as this
// lives (root only: mounted() tells).
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Fills the file system of `file` up to the last byte with that file;
// false when it would not fill.
bool FillUp(const QString& file);

#endif

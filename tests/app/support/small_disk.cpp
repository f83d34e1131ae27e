/*
 * Mounts a tmpfs of a given size on a temporary folder, and fills a file until not one more byte
 * fits.
 */
#include "support/small_disk.h"

#include <QByteArray>
#include <QFile>

#include <sys/mount.h>

SmallDisk::SmallDisk(qint64 bytes) {
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // Detaching works even while files on the mount are open, and it comes before dir_ removes its
    // folder.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool FillUp(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The loop is bounded: 65536 blocks of 64 KiB make 4 GiB, so a file system with far more room
    // gives false.
    const QByteArray block(64 * 1024, 'x');
    for (int i = 0; i < 1 << 16; ++i)
        if (f.write(block) != block.size() || !f.flush()) break;
    // Whatever room a block did not fill.
    for (int i = 0; i < 1 << 16; ++i)
        if (f.write("x", 1) != 1 || !f.flush()) return true;
    return false;
}

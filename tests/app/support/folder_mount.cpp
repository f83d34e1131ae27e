/*
 * Mounts on a folder in the constructor and takes the mount off in the destructor. `mounted_`
 * guards the later calls, so after a failed mount nothing is remounted or unmounted.
 */
#include "support/folder_mount.h"

#include <QFile>

#include <sys/mount.h>

FolderMount::FolderMount(const QString& source, const QString& target) : target_(target) {
    const QByteArray to = QFile::encodeName(target);
    mounted_ = source.isEmpty() ? ::mount("tmpfs", to.constData(), "tmpfs", 0, "size=1048576,mode=0700") == 0
                                : ::mount(QFile::encodeName(source).constData(), to.constData(), nullptr, MS_BIND,
                                          nullptr) == 0;
}

bool FolderMount::setReadOnly(bool readOnly) {
    // MS_REMOUNT with MS_BIND changes the flags of this mount point alone, not of the file system
    // beneath it.
    return mounted_ && ::mount(nullptr, QFile::encodeName(target_).constData(), nullptr,
                               MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

FolderMount::~FolderMount() {
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (mounted_) ::umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
}

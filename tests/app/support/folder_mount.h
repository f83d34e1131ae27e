// A mount on a folder for a test: another folder bound there (a bind mount
// of the same file system, which shares its device number), or a small RAM
// disk of its own.
#ifndef DOMORA2_TESTS_FOLDER_MOUNT_H
#define DOMORA2_TESTS_FOLDER_MOUNT_H

#include <QString>

// Mounted on `target` for as long as this lives: `source` bound there (a
// folder bound onto itself can be made read-only alone), or a RAM disk when
// `source` is empty. mounted() false where mounting is not
// allowed (it needs root).
class FolderMount {
public:
    FolderMount(const QString& source, const QString& target);
    ~FolderMount();
    FolderMount(const FolderMount&) = delete;
    FolderMount& operator=(const FolderMount&) = delete;
    bool mounted() const { return mounted_; }
    // A folder bound there is turned read-only, or writable again, alone.
    bool setReadOnly(bool readOnly);

private:
    QString target_;
    bool mounted_ = false;
};

#endif

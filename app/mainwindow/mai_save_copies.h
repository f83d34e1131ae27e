// The copies of the pictures and sounds that a scene or parts save puts
// into a folder (beside the file or one named in the save dialog), made so
// that a failed save changes nothing:
//   - every distinct file gets a copy of its own: the first under its own
//     name, another file of the same name (names that differ only in the
//     case of their letters are one name) under "name_2.ext",
//     "name_3.ext"...; a file that already lies in the folder keeps its
//     name there and is not copied;
//   - a file gone from the disk is copied from the files that carry it
//     (its owners), by exactly its name; one they do not have is named in
//     one question, and the save goes on without it (the scene keeps its
//     name) only when the user says so; one the scene never had (held
//     unread) goes without a word, as a carrying save goes without it;
//   - a copy whose name the file could not give back on reading (longer
//     than the engine resolves) is refused before anything is written;
//   - the copies are written beside their names and take them only when
//     the scene has been written; the old files of those names are kept
//     until the save is whole and put back when it fails after all, as are
//     the scene's references to the pictures and sounds.
#ifndef DOMORA2_MAINWINDOW_MAI_SAVE_COPIES_H
#define DOMORA2_MAINWINDOW_MAI_SAVE_COPIES_H

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class UtlFileBeside;

class MaiSaveCopies {
public:
    // The copies of the subtree of `parts`; the save of `file` names it in
    // its boxes.
    MaiSaveCopies(QWidget* parent, int32_t parts, const QString& file);
    // Without keep(): the folder and the scene as they were.
    ~MaiSaveCopies();
    MaiSaveCopies(const MaiSaveCopies&) = delete;
    MaiSaveCopies& operator=(const MaiSaveCopies&) = delete;

    enum class Result { Done, Again, Failed };

    // Plans the copies of the files of the used-file list `listFile` of
    // kind `kind` (0 pictures, 1 sounds) into the folder `into` (with a
    // closing '/'), whose engine name is `engineFolder`. Again after the box
    // that names a file whose copy's name would be too long; nothing is
    // written.
    Result plan(int kind, const QString& listFile, const QString& into, const QByteArray& engineFolder);
    // Writes every planned copy beside its name (making the folders); files
    // that are missing are named in one question, and left out when the
    // user says so. Failed after the box that names the save and why, or
    // after No.
    Result write();
    // Points the scene's pictures and sounds at their copies.
    void repoint();
    // Gives the copies their names, keeping the old files of those names
    // aside. False, with the system's reason in `error` and the folder in
    // `folder`, when one could not: what was done is then put back.
    bool commit(int& error, QString& folder);
    // After the scene took its place: the copies stay, the old files go.
    void keep();
    // Puts back the old files that commit() put aside (a copy that took a
    // name no file had goes) and the scene's references.
    void putBack();

private:
    struct Copy;
    struct Reference;
    struct Folder;

    void restoreReferences();

    QWidget* parent_;
    int32_t parts_;
    QString file_;
    std::vector<std::unique_ptr<Copy>> copies_;
    std::vector<Reference> references_;
    std::vector<std::unique_ptr<Folder>> folders_;
    bool kept_ = false;
};

#endif

// The sub-tab folder dialog of the palette: adds a library folder with its
// tab name ("tabname.txt"), renames a tab, or deletes a tab's folder.
#ifndef DOMORA2_MATERIALS_PAL_NAME_FORM_H
#define DOMORA2_MATERIALS_PAL_NAME_FORM_H

#include <QDialog>

#include <cstdint>

class FdlDriveList;
class FdlFolderList;
class QLabel;
class QLineEdit;

class Pal_NameForm : public QDialog {
    Q_OBJECT
public:
    // exectype 1 adds a folder beside `pathname`, 2 renames its tab, 3
    // deletes the folder. 1 after OK, 0 after Cancel.
    static int16_t Execute(int16_t exectype, const QString& pathname);

    static void SplitName(const QString& inputpath, QString& dirname, QString& pathname);
    static QString GetTabName(const QString& pathname);
    // 0, or the system's reason why the name could not be written (the
    // old name then stays).
    static int SetTabName(const QString& pathname, const QString& tabname);
    static void ClearFiles(const QString& pathname);
    // "NNuser" with the first NN (01..99) that no entry of `parent` starts with.
    static QString MakeNewDirName(const QString& parent);

private:
    explicit Pal_NameForm(QWidget* owner);

    QLineEdit* tabName_ = nullptr;
    QLineEdit* dirName_ = nullptr;
    FdlDriveList* drive_ = nullptr;
    FdlFolderList* dirView_ = nullptr;
    QLabel* directoryText_ = nullptr;
    QWidget* lists_ = nullptr;
};

// The palette's sub-tab folder commands (1 add, 2 rename, 3 delete) on the
// right-clicked sub-tab.
void Mai_TabEdit(int16_t exectype);

#endif

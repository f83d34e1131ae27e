// The folder picker: a drive list, the folder list and OK / Cancel, with an
// optional limit to the folders below a base folder and an optional
// new-folder button.
#ifndef DOMORA2_DIALOGS_DIR_SELECT_FORM_H
#define DOMORA2_DIALOGS_DIR_SELECT_FORM_H

#include <QDialog>

#include <cstdint>

class FdlDriveList;
class FdlFolderList;
class QLabel;
class QPushButton;
class QToolButton;

class DirSelectForm : public QDialog {
    Q_OBJECT
public:
    // Shows the picker at `newPath`; flg 1 fixes the drive and allows only
    // newPath and the folders below it. newPath comes back as the folder
    // shown at the end (after Cancel too); ret 1 after OK, 0 otherwise.
    static void GetDir(QString& newPath, int16_t flg, int16_t& ret, QWidget* owner = nullptr);
    // As GetDir; OK refuses drives on which no folder can be made.
    static void GetSaveDir(QString& newPath, int16_t flg, int16_t& ret, QWidget* owner = nullptr);
    // Shows the new-folder button at the next showing only.
    static void AllowNewFolder(bool flag);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct State {
        int16_t result = 0;
        int16_t limitFlag = 0;
        QString baseFolder;
        // The base folder where it is (symbolic links followed), which the
        // folders shown are compared with.
        QString realBaseFolder;
        bool saveMode = false;
        bool allowNewFolder = false;
        QString lastGoodDrive, lastGoodFolder;
    };
    static State& state();
    static void Show(QString& newPath, int16_t flg, int16_t& ret, bool saveMode, QWidget* owner);

    explicit DirSelectForm(QWidget* owner);
    void folderChanged(const QString& folder);
    void driveChosen(const QString& drive);
    void okClicked();
    void newFolderClicked();

    FdlDriveList* drive_ = nullptr;
    FdlFolderList* dirView_ = nullptr;
    QLabel* directoryText_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QToolButton* newFolder_ = nullptr;
    bool reverting_ = false;
};

// The picture of the new-folder buttons: a folder with a star.
QIcon Fdl_NewFolderIcon();

#endif

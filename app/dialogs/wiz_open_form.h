// The start panel of the New command: run a house wizard (the program's own
// or an installed one), open a sample house or any scene file, or start an
// empty scene. The panel only chooses; the New command acts on the choice.
#ifndef DOMORA2_DIALOGS_WIZ_OPEN_FORM_H
#define DOMORA2_DIALOGS_WIZ_OPEN_FORM_H

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class FdlDriveList;
class FdlFolderList;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class WizIconPicture;

class Wiz_OpenForm : public QDialog {
    Q_OBJECT
public:
    // Shows the panel modally; 1 after OK (selflg 0 empty scene, 1 run the
    // wizard `path` with id `wid` and name `wname`, 2 open `path` +
    // `fileName` at `offset`), 0 after a cancel. Out-arguments the choice
    // does not concern keep their values.
    static int16_t Wiz_Select(QString& path, QString& fileName, int32_t& offset, int16_t& selflg, int32_t& wid,
                              QString& wname);
    // The panel while it is shown, or null.
    static Wiz_OpenForm* instance();

    bool LoadWizardInfo();
    int32_t Wiz_GetTabIndex();
    void Wiz_SetTabIndex(int32_t page);
    void Wiz_GetFilePath(QString& drv, QString& dirpath);
    void Wiz_SetFilePath(const QString& drv, const QString& dirpath);
    int16_t Wiz_QvmFileSelect();
    static QString Wiz_GetQVPath();
    // The program's own house wizard.
    static QString HouseWizardProgram();
    // Whether a wizard program is there to be started.
    static bool WizardInstalled(const QString& program);

    int32_t page() const { return page_; }
    int32_t makeItem() const { return makeItem_; }
    int32_t chosenWizard() const { return chosenWizard_; }
    // Page 2: the folder shown and the files listed.
    QString folderPath() const;
    QStringList listedFiles() const;
    // Page 2: selects a listed file as a click on its thumbnail does.
    void selectFile(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape and the window's close box act as the Cancel of the page shown.
    void reject() override;

private:
    explicit Wiz_OpenForm(QWidget* owner);
    ~Wiz_OpenForm() override;

    QWidget* buildNewPage();
    QWidget* buildFilePage();
    QWidget* buildMakePage();
    void tabClick(int32_t page);
    void showTabPictures(int32_t page);
    void chooseIcon(int32_t index);
    void makeItemClick(int32_t item);
    void finish(int16_t result);
    void newOk();
    void makeOk();
    void fileOk(int16_t result);
    void SetCombo();
    void SearchFile();
    void fileSelected();
    // The thumbnail size of page 2 ("小", "中", "大").
    void sizeOptionClick();
    void showThumbnails();
    void ChangeDriveAndFolder(const QString& drive, const QString& folder);

    // Controls.
    std::array<QLabel*, 4> selTabImg_{};  // 1..3
    QWidget* coverShape_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<QWidget*, 3> pagePicture_{};
    WizIconPicture* picture2_ = nullptr;
    QList<QLabel*> newImg_, newLabel_;
    QPushButton* newOk_ = nullptr;
    QPushButton* newCancel_ = nullptr;
    FdlDriveList* drive1_ = nullptr;
    FdlFolderList* dir1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QListWidget* picture1_ = nullptr;
    std::array<QRadioButton*, 3> sizeOption_{};
    int32_t sizeChoice_ = 1;
    QLineEdit* fileNameText_ = nullptr;
    QPlainTextEdit* fileComment_ = nullptr;
    QPushButton* okCommand_ = nullptr;
    QPushButton* cancelCommand_ = nullptr;
    std::array<QLabel*, 3> makeImage_{};
    std::array<QLabel*, 3> makeLabel_{};
    QPushButton* makeOk_ = nullptr;
    QPushButton* makeCancel_ = nullptr;

    // Panel state.
    int32_t page_ = -1;
    int32_t makeItem_ = 0;
    int32_t chosenWizard_ = -1;
    bool newPageAvailable_ = false;
    int16_t result_ = 0;
    int32_t filterIndex_ = 0;
    QString lastGoodDrive_, lastGoodFolder_;
    struct FileRow {
        QString name;
        int32_t length = 0;
        QImage thumbnail;  // the bitmap at the file's head; null when none
    };
    QList<FileRow> files_;
    int32_t selected_ = -1;
};

#endif

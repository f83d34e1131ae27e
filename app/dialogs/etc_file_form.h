// The program's own open and save dialog of files: one form whose kind tag
// chooses the file patterns and the extra controls; each public member sets
// the tag, shows the dialog modally and hands back the chosen path (folder,
// separator, name), 1 after OK or 0 after Cancel and the kind's options.
// The dialog opens and writes no file itself.
#ifndef DOMORA2_DIALOGS_ETC_FILE_FORM_H
#define DOMORA2_DIALOGS_ETC_FILE_FORM_H

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QRectF>

#include <array>
#include <cstdint>

class FdlDriveList;
class FdlFileList;
class FdlFolderList;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class Etc_FileForm : public QDialog {
    Q_OBJECT
public:
    // Scene and parts save: `fileName` and `comment` in and out; texture and
    // sound storage come back 0 when they went in 0, else 1.
    static int16_t QvFileInput(const QString& tempImage, QString& fileName, QString& comment, int16_t& texSave,
                               QString& texPath, int16_t& soundSave, QString& soundPath);
    // DXF open: the three entity switches (0 or 1) and the unit list index
    // (0 mm, 1 cm, 2 m, 3 inch).
    static int16_t DxfFileSelect(QString& fileName, int16_t& face, int16_t& poly, int16_t& mesh, int16_t& unit);
    // Picture save with the picture shown; the sizes pass through.
    static int16_t BmpFileInput(QString& fileName, const QString& tmpFile, int32_t& width, int32_t& height);
    // Render-file save: `opt` the state of the render check box.
    static int16_t RayFileInput(QString& fileName, int16_t& opt);
    // DirectX mesh save: the name gets the extension "x".
    static int16_t XFileInput(QString& fileName);
    // PDF print file: the name gets the extension "pdf".
    static int16_t PdfFileInput(QString& fileName);
    // Video save: walk path row, times, frame rate and size.
    static int16_t AviFileInput(QString& fileName, int32_t& pathIndex, double& startTime, double& endTime,
                                double& fps, int32_t maxWidth, int32_t maxHeight, int32_t& width, int32_t& height);
    // VRML save with its storage choices and the automatic-names switch.
    static int16_t WrlFileInput(QString& fileName, int16_t& texSave, QString& texPath, int16_t& soundSave,
                                QString& soundPath, int16_t& scriptSave, QString& scriptPath, int16_t& option);
    static int16_t QvsFileSelect(QString& fileName);
    static int16_t ExeFileSelect(QString& fileName);
    static int16_t EtcFileSelect(QString& fileName);
    static int16_t WavFileSelect(QString& fileName);

    // The name up to its first full stop, a full stop and the extension.
    static QString ChangeExtension(const QString& name, const QString& extension);

protected:
    void showEvent(QShowEvent* event) override;
    // Cancel and Escape end the dialog with result 0; the close box does
    // as well, and for the VRML kind it stores the output options first.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A storage frame: its switch (none for scripts), the options
    // "データファイル内に保存", "データと同じフォルダに保存", "指定フォルダに保存"
    // (scripts only the last two), the folder box and its "..." button.
    struct StorageFrame {
        QGroupBox* frame = nullptr;
        QCheckBox* box = nullptr;
        std::array<QRadioButton*, 3> option{};
        QLineEdit* path = nullptr;
        QToolButton* browse = nullptr;
    };
    // Form-level state kept for the whole run.
    struct State {
        QString kind;
        int16_t result = 0;
        QString lastGoodDrive, lastGoodFolder;
        QHash<QString, QPair<QString, QString>> folders;  // own pairs of the members by tag
        int32_t maxWidth = 0, maxHeight = 0;
        int32_t curWidth = 0, curHeight = 0;
        QString saveImagePath;
        double walkPathTotal = 0;
        int32_t lastPathRow = 0;
        int32_t lastDxfUnit = 1;
    };
    static State& state();

    explicit Etc_FileForm(QWidget* owner);
    // The plain open kinds: the own folder pair, the name as typed.
    static int16_t PlainMember(const QString& kind, QString& fileName);
    // The plain save kinds: the own folder pair, the name with `extension`.
    static int16_t OutputMember(const QString& kind, const QString& extension, QString& fileName);
    void build();
    QWidget* buildKindArea();
    QWidget* buildLowerBand();
    void buildStorageFrame(StorageFrame& f, const QString& prefix, const QString& title, const QString& check);

    bool isSaveKind() const;
    bool keepsNameAcrossFolders() const;
    void SetKindList();
    void HideKindControls();
    void ChangeDriveAndFolder(QString drive, QString folder);
    void DispSaveImage();
    void activate();
    void folderChanged(const QString& folder);
    void nameChanged(const QString& text);
    void okClicked();
    void newFolderClicked();
    void playSelected();
    QString resultPath(const QString& extension) const;
    QString folder() const;
    QString outputStartFolder() const;
    QString saveStart(const QString& folder) const;
    // The folder of the name box's text (the folder shown, or the folder
    // typed with the name); `name` takes the name alone.
    QString typedFolder(QString* name = nullptr) const;
    void startAt(const QString& folder, const QString& name);
    void startAtPath(const QString& path, const QString& defaultName, const QString& fallbackFolder);
    void startInPair(const QString& drive, const QString& folder);
    void storeFolder(QString& drive, QString& folder) const;
    void storeOwnPair();
    void startInOwnPair();

    // VRML and storage frames.
    void LoadVRMLOption();
    void SaveVRMLOption();
    void EnableStorageOptions();
    // The folder of a storage choice lies in `base`, the folder of the file
    // the dialog gives (which a path typed whole can put elsewhere than the
    // folder shown).
    void GetStorageChoice(const StorageFrame& f, const QString& base, int16_t& mode, QString& folderOut) const;
    static QString joinStorage(const QString& base, const QString& typed);
    void CheckStorageFolder(QLineEdit* box);
    void browseStorageFolder(QLineEdit* box);

    // Video.
    bool fillWalkPaths();
    void walkPathChosen();
    void checkTimeBox(QLineEdit* box);
    void checkSizeBox(QLineEdit* box, bool width);
    void sizeOptionChosen();

    // Controls named as the dialog's layout names them.
    QLineEdit* filename_ = nullptr;
    FdlFileList* fileList_ = nullptr;
    QComboBox* kindCombo_ = nullptr;
    QLabel* directoryText_ = nullptr;
    QToolButton* newFolder_ = nullptr;
    FdlFolderList* dirView_ = nullptr;
    FdlDriveList* drive_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QFrame* pictureFrame_ = nullptr;
    QLabel* previewImage_ = nullptr;
    QRectF previewRect_;
    QLabel* pathLabel_ = nullptr;
    QComboBox* pathList_ = nullptr;
    QPushButton* testCmd_ = nullptr;
    QGroupBox* timeFrame_ = nullptr;
    QLineEdit* startTime_ = nullptr;
    QLineEdit* endTime_ = nullptr;
    QLineEdit* fps_ = nullptr;
    QGroupBox* sizeFrame_ = nullptr;
    std::array<QRadioButton*, 4> sizeOption_{};
    QLineEdit* widthText_ = nullptr;
    QLineEdit* heightText_ = nullptr;
    QGroupBox* dxfFrame_ = nullptr;
    QCheckBox* dxfFace_ = nullptr;
    QCheckBox* dxfPoly_ = nullptr;
    QCheckBox* dxfMesh_ = nullptr;
    QGroupBox* unitFrame_ = nullptr;
    QComboBox* dxfUnit_ = nullptr;
    QCheckBox* renderCheck_ = nullptr;
    QGroupBox* formatFrame_ = nullptr;
    std::array<QRadioButton*, 3> texFormat_{};     // PNG, JPEG, BMP
    std::array<QRadioButton*, 2> actionFormat_{};  // Java, VRMLScript
    StorageFrame tex_, sound_, script_;
    QLabel* commentLabel_ = nullptr;
    QPlainTextEdit* fileComment_ = nullptr;
    QGroupBox* nodeFrame_ = nullptr;
    std::array<QCheckBox*, 11> vrmlType_{};
    QCheckBox* vrmlProto_ = nullptr;
    QCheckBox* autoNames_ = nullptr;
    bool reverting_ = false;
};

#endif

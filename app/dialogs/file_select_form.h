// The thumbnail browser: the scene and parts files (or the bitmap images)
// of one folder as a grid of pictures, with the comment of the chosen
// scene file. Shown modally to choose a file, or without waiting as a
// drag source of parts files beside the drawing areas.
#ifndef DOMORA2_DIALOGS_FILE_SELECT_FORM_H
#define DOMORA2_DIALOGS_FILE_SELECT_FORM_H

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

class FdlDriveList;
class FdlFolderList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class FileSelectForm : public QDialog {
    Q_OBJECT
public:
    // Scene and parts files. dragF 0: modal; 1 after OK with a file chosen
    // (folder with a closing separator, name, `size` the bitmap length =
    // offset of the scene data), 0 after Cancel. dragF non-zero: shown
    // without waiting, on top, 2 at once.
    static int16_t QvmFileSelect(QString& folder, QString& fileName, int32_t& size, int16_t dragF, int16_t hideF);
    // Bitmap images; the file name comes back with its folder. sizeF 1:
    // OK takes only images usable as textures.
    static int16_t ImgFileSelect(QString& fileName, int32_t& width, int32_t& height, int32_t& length,
                                 int16_t& ftype, int16_t dragF, int16_t hideF, int16_t sizeF);
    // A drag from the browser entered a drop target.
    static void Dragstart();
    // The file being dragged (1), or 0 without a selection; the browser
    // unloads either way.
    static int16_t DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height, int32_t& flen);
    // The loaded browser, or null.
    static FileSelectForm* instance();
    // The edit state the browser left when it last opened without waiting:
    // the program goes back to it when the browser ends without adding a
    // file.
    static int16_t StateBeforeBrowser();

    static void LoadParam(const char* name, int32_t& value);
    static void SaveParam(const char* name, int32_t value);
    static void LoadData(QString& drive, QString& folder);
    static void SaveData(const QString& drive, const QString& folder);

    // What the page shows (list indices).
    int32_t firstShown() const { return firstShown_; }
    int32_t selectedIndex() const { return selected_; }
    int32_t fileCount() const { return int32_t(files_.size()); }

protected:
    void showEvent(QShowEvent* event) override;
    // Cancel, Escape and the window's close box end the browser alike: the
    // folder shown is kept, the browser goes and the window returns to
    // select mode. A browser that is not shown has nothing to end.
    void reject() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FileRow {
        QString name;
        int32_t width = 0, height = 0, bitCount = 0, length = 0;
        int16_t format = 0;  // 0 scene, 1 parts, 2 bitmap
    };

    explicit FileSelectForm(QWidget* owner);
    ~FileSelectForm() override;
    static FileSelectForm* Load();
    void unload();

    void Initialize_form();
    void SetCombo(int16_t kind);
    void SearchFile();
    void folderChanged();
    void comboClick(int index);
    void sizeOptionClick();
    void ScrollSet();
    void scrollChange(int value);
    void DispImage();
    void DispSelect(int32_t cell);
    QImage cellPicture(const FileRow& row, int32_t& cacheNumber) const;
    int32_t gap() const;
    void ChangeDriveAndFolder(const QString& drive, const QString& folder);
    void okClicked();
    void startDrag(int32_t cell);
    QString folderPath() const;

    // Controls.
    FdlDriveList* drive1_ = nullptr;
    FdlFolderList* dir1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QWidget* picture1_ = nullptr;
    std::array<QLabel*, 32> img_{};
    std::array<QLabel*, 32> fName_{};
    QScrollBar* vScroll1_ = nullptr;
    std::array<QRadioButton*, 3> sizeOption_{};
    QLineEdit* fileNameText_ = nullptr;
    QPlainTextEdit* fileComment_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* dragImage_ = nullptr;

    // State while loaded.
    int16_t kind_ = 1;
    int32_t filterIndex_ = 0;
    int16_t dragF_ = 0, hideF_ = 0, sizeF_ = 0;
    QString folder_;
    std::vector<FileRow> files_;
    int32_t firstShown_ = 0;
    int32_t selected_ = -1;
    int32_t cellsPerRow_ = 4;
    int32_t cellSize_ = 60;
    int32_t namesShown_ = 0;
    int32_t busy_ = 0;
    int16_t result_ = 0;
    QString lastGoodDrive_, lastGoodFolder_;
    bool justShown_ = false;
    QPoint pressPos_;
    int32_t pressCell_ = -1;

    friend class FileSelectPicture;
};

#endif

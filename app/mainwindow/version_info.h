// The about box: product name, version and the legal notice.
#ifndef DOMORA2_MAINWINDOW_VERSION_INFO_H
#define DOMORA2_MAINWINDOW_VERSION_INFO_H

#include <QDialog>

class QLabel;
class QPushButton;

class VersionInfo : public QDialog {
    Q_OBJECT
public:
    explicit VersionInfo(QWidget* parent = nullptr);

    QLabel* NameLabel = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* GraphicLibLabel = nullptr;  // in a frame that stays hidden
    QLabel* LicenseLabel1 = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The version text of the about box.
QString Mai_VersionText();

#endif

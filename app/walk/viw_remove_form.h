// The removal of one walk path ("導線削除") or one registered viewpoint
// ("視点削除"). A chosen walk path is drawn into the three plan areas; a
// chosen viewpoint is shown at once in the perspective area.
#ifndef DOMORA2_WALK_VIW_REMOVE_FORM_H
#define DOMORA2_WALK_VIW_REMOVE_FORM_H

#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;

class Viw_RemoveForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { Viewpoints = 0, WalkPaths = 1 };
    Viw_RemoveForm(Mode mode, QWidget* parent = nullptr);

    // The dialogs of the menus "導線削除....(&D)" and "視点削除...(&E)", modal.
    // RemoveWalk shows the chosen path in the plan areas meanwhile.
    static void RemoveWalk(QWidget* owner = nullptr);
    static void RemoveView(QWidget* owner = nullptr);
    // Draws the chosen walk path into plan area 0..2 (exclusive-or pen: a
    // second drawing removes it).
    static void DrawPreviewPath(int area);

protected:
    void reject() override;  // the close box runs CloseCmd

private:
    void entryClicked();
    void removeClicked();
    void closeClicked();

    Mode mode_;
    QComboBox* walkNameCombo_ = nullptr;
    QPushButton* removeCmd_ = nullptr;
    QPushButton* closeCmd_ = nullptr;
    bool closed_ = false;
};

#endif

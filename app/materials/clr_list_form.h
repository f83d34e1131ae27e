// The colour selector: the list of the scene's colours in a window of its
// own. The colour chosen here is the one a colour pick applies; its
// buttons add, edit and delete colours in the colour editor, "元に戻す"
// takes back the colour given last, and "確認あり" asks before a colour
// is applied.
#ifndef DOMORA2_MATERIALS_CLR_LIST_FORM_H
#define DOMORA2_MATERIALS_CLR_LIST_FORM_H

#include <QWidget>

class QCheckBox;
class QListWidget;
class QPushButton;

class Clr_ListForm : public QWidget {
    Q_OBJECT
public:
    explicit Clr_ListForm(QWidget* parent = nullptr);
    // Refills the list from the colour mirror (loading it when empty).
    void refresh();
    // The selector opened for picking: closing it ends the pick state and
    // goes back to `stateBefore` (view manipulation stays, anything else
    // becomes select mode).
    void startPick(int16_t stateBefore);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void run(int16_t operation);
    QListWidget* list_ = nullptr;
    QCheckBox* confirm_ = nullptr;
    QPushButton* restore_ = nullptr;
    bool picking_ = false;
    int16_t stateBefore_ = 1;
};

// Shows the window (made on first use) beside the main window.
Clr_ListForm* Clr_ShowColorListForm();
// Refreshes the window when it exists.
void Clr_RefreshColorListForm();
void Clr_CloseColorListForm();
// The colour pick: the selection given up, edit state 9 and the selector
// shown.
void Clr_StartColorPick();

#endif

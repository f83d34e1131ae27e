// The shown-items dialog of the hierarchy window ("表示項目の設定") and the
// stored choice of information kinds (g_tre.g_levItemVisible).
#ifndef DOMORA2_HIERARCHY_LEV_ITEM_SELECT_FORM_H
#define DOMORA2_HIERARCHY_LEV_ITEM_SELECT_FORM_H

#include <QDialog>

#include <cstdint>

class QListWidget;

class Lev_ItemSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit Lev_ItemSelectForm(QWidget* parent = nullptr);

    // The one dialog of the run: filled at its first load and kept with
    // its lists as they were left (null parent: the main window).
    static Lev_ItemSelectForm* instance(QWidget* parent);

    // Reads / writes the ten "Environment" "LevItemVisible<n>" values.
    static void GetLevViewItem();
    static void SetLevViewItem();

    // Shows the dialog modally; ItemSelectOK afterwards.
    int16_t showModal();
    int16_t ItemSelectOK = 0;

private:
    void move(int index);
    void ok();
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
};

#endif

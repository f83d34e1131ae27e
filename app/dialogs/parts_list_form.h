// The parts list picker: every parts item of the scene by index and name;
// gives back the one the user picks.
#ifndef DOMORA2_DIALOGS_PARTS_LIST_FORM_H
#define DOMORA2_DIALOGS_PARTS_LIST_FORM_H

#include <QDialog>

#include <cstdint>
#include <vector>

class QListWidget;
class QPushButton;

class PartsListForm : public QDialog {
    Q_OBJECT
public:
    // The picked parts item, or -1 after Cancel.
    static void selectPartsIndex(int32_t& index, QWidget* owner = nullptr);
    // The same without the root.
    static void selectPartsIndexWithoutRoot(int32_t& index, QWidget* owner = nullptr);
    // The list line of a parts item: its index in four places (the last
    // four digits of a longer one), " | " and its name.
    static QString LineText(int32_t parts, const QString& name);

private:
    PartsListForm(bool withoutRoot, QWidget* owner);
    static void run(int32_t& index, bool withoutRoot, QWidget* owner);
    void fill();

    bool withoutRoot_ = false;
    std::vector<int32_t> indices_;
    int32_t picked_ = -1;
    int pressed_ = 0;
    QListWidget* list_ = nullptr;
    QPushButton* select_ = nullptr;
};

#endif

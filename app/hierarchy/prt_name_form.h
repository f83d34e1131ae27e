// The new part dialog: asks for a name and makes a child parts item of the
// shown level (or of a given parts item), which becomes the shown level.
#ifndef DOMORA2_HIERARCHY_PRT_NAME_FORM_H
#define DOMORA2_HIERARCHY_PRT_NAME_FORM_H

#include <QDialog>

#include <cstdint>

class QLineEdit;

class Prt_NameForm : public QDialog {
    Q_OBJECT
public:
    // A child of the shown level.
    static void createLevel(QWidget* owner = nullptr);
    // A child of `PartsIndex`.
    static void createLevelIn(int32_t PartsIndex, QWidget* owner = nullptr);

private:
    Prt_NameForm(bool inGivenParts, int32_t parts, QWidget* owner);
    static void run(bool inGivenParts, int32_t parts, QWidget* owner);
    void ok();

    bool inGivenParts_ = false;
    int32_t parts_ = -1;
    QLineEdit* name_ = nullptr;
};

#endif

// "効果音の設定": the four wave files of a part action (forward start and
// end, way back start and end), modal. The names reach the engine on OK.
#ifndef DOMORA2_WALK_SOUND_FORM_H
#define DOMORA2_WALK_SOUND_FORM_H

#include <QByteArray>
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;

class SoundForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog for the action of `modelindex` with `actionNum` keys;
    // an action of one key has only the start sound.
    static void SoundSet(int32_t modelindex, int32_t actionNum, QWidget* owner = nullptr);

    QLineEdit* fileNameText(int i) const { return names_[i]; }
    QPushButton* refButton(int i) const { return refs_[i]; }

private:
    SoundForm(int32_t model, QWidget* owner);
    void okClicked();
    void restoreClicked();

    int32_t model_;
    QString opening_[4];
    QByteArray openingNames_[4];
    int32_t openingOn_[4] = {0, 0, 0, 0};  // each event's switch at opening
    QLineEdit* names_[4] = {};
    QPushButton* refs_[4] = {};
};

#endif

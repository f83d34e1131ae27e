// "センサーの設定": the sensors of the shown level's parts item, a list and
// the fields of the current sensor, modeless while edit state 13 lasts. The
// drawing areas pick, drag and nudge sensor boxes through the Sen_ members.
#ifndef DOMORA2_WALK_SENSOR_DEFINE_FORM_H
#define DOMORA2_WALK_SENSOR_DEFINE_FORM_H

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

struct SenGlobals {
    int16_t g_sensorDialogOpen = 0;  // -1 while the sensor dialog is loaded
};
extern SenGlobals g_sen;

class SensorDefineForm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog (modeless) for g_levelParts; an open one is raised.
    static SensorDefineForm* Open(QWidget* owner = nullptr);
    static SensorDefineForm* instance();

    // Public members of the drawing areas in edit state 13.
    int32_t Sen_SelectSensor(int16_t area, float x, float y, int16_t withKey);
    int32_t SelSensor(int16_t area, float x, float y, int32_t& sensor, int16_t withKey);
    int32_t Sen_GetSensorOffset();
    void Sen_MoveSensor(int16_t area, int16_t shift, float mouseX, float mouseY, float prevX, float prevY,
                        float xBeforeDrag, float yBeforeDrag);
    void Sen_AdjustSensor(int16_t area, float dx, float dy, float dz, float sx, float sy, float sz);
    void Sen_SelectList(int32_t position);

    int32_t currentSensor() const { return current_; }
    ~SensorDefineForm() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape and the close box cancel

private:
    explicit SensorDefineForm(QWidget* owner);
    struct Sensor {
        QString name;
        float centre[3] = {0, 0, 0};
        float size[3] = {1, 1, 1};
        int32_t event = 1;
        int32_t target = -1;
        bool operator==(const Sensor&) const = default;
    };
    static bool ReadSensor(int32_t parts, int32_t position, Sensor& s);
    static void WriteSensor(int32_t parts, int32_t position, const Sensor& s);

    void load();
    void Sen_StoreSensor();
    void Sen_ReadFields();
    void Sen_ListPress(int row);
    void showValues();
    void enableFields(bool on);
    void targetChoice(int option);
    void checkTargetIndex();
    void pickTarget();
    void addSensor();
    void deleteSensor();
    void swapSensor(int direction);
    void finish(bool ok);

    int32_t parts_ = 0;
    int32_t current_ = -1;
    Sensor edited_;
    std::vector<Sensor> saved_;
    bool closing_ = false;

    QListWidget* sensorList_ = nullptr;
    QPushButton* addCommand_ = nullptr;
    QPushButton* delCommand_ = nullptr;
    QPushButton* swapCommand_[2] = {};
    QPushButton* okCommand_ = nullptr;
    QPushButton* cancelCommand_ = nullptr;
    QPushButton* previewCommand_ = nullptr;
    QLineEdit* nameText_ = nullptr;
    QLineEdit* posText_[3] = {};
    QLineEdit* sizeText_[3] = {};
    QRadioButton* eventOption_[4] = {};
    QRadioButton* partsOption_[2] = {};
    QLineEdit* partsIndexText_ = nullptr;
    QLineEdit* partsNameText_ = nullptr;
    QPushButton* partsCommand_ = nullptr;
    QList<QWidget*> fields_;
};

#endif

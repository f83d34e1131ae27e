// The compression dialog of a walk-through video: the encoder, its quality,
// a key frame every n frames and a data rate. The engine asks for it through
// the video-options hook when a recording starts; the choices are kept in
// the settings store for the next recording.
#ifndef DOMORA2_DIALOGS_AVI_COMPRESS_FORM_H
#define DOMORA2_DIALOGS_AVI_COMPRESS_FORM_H

#include <QDialog>

#include <vector>

#include "vxeng_api.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

class AviCompressForm : public QDialog {
    Q_OBJECT
public:
    // Offers the `count` encoders with the remembered choices: 1 after OK
    // (`options` filled, the choices stored), 0 after Cancel.
    static int32_t ChooseOptions(const VxVideoCodec* codecs, int32_t count, VxVideoOptions& options,
                                 QWidget* owner = nullptr);

    // The name the dialog shows for an encoder.
    static QString CodecCaption(const VxVideoCodec& codec);

private:
    explicit AviCompressForm(QWidget* owner);
    void codecChosen();
    void loadChoices();
    void storeChoices() const;
    int32_t features() const;

    std::vector<int32_t> features_;
    QComboBox* codec_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QSlider* quality_ = nullptr;
    QCheckBox* keyFrames_ = nullptr;
    QSpinBox* keyFrameEvery_ = nullptr;
    QLabel* keyFrameUnit_ = nullptr;
    QCheckBox* dataRate_ = nullptr;
    QSpinBox* dataRateText_ = nullptr;
    QLabel* dataRateUnit_ = nullptr;
};

// Installs the dialog as the engine's video-options hook; removed again by
// Avi_RemoveCompressDialog.
void Avi_InstallCompressDialog();
void Avi_RemoveCompressDialog();

#endif

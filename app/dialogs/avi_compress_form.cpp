/*
 * Lets the user choose how a video is compressed and hands the choice back in the engine's options
 * record. The hook function checks its arguments and calls ChooseOptions, which fills the encoder
 * list, restores the stored choices and runs the dialog; after OK it stores the choices and builds
 * the record. features_ has one entry for each row of the encoder list, in the same order. The
 * feature bits of the current row decide both which controls are enabled and which options are
 * written.
 */
#include "dialogs/avi_compress_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstring>

#include "core/set_store.h"
#include "core/mai_shell.h"
#include "platform/modal_forms.h"

namespace {

// Where the choices are kept, and what they are before the first recording.
constexpr const char* kStoreKey = "AviCompression";
// Compared with the encoder names in the list when nothing is stored yet; if no row bears it, the
// first row is taken.
constexpr const char* kFullFrames = "rawvideo";
constexpr int32_t kDefaultQuality = 75;  // percent
constexpr int32_t kDefaultKeyFrameEvery = 15;
constexpr int32_t kDefaultDataRate = 300;  // KB a second
constexpr int32_t kKiloByte = 1024;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Copies a name into a fixed field of the options record.
void CopyName(char* dest, std::size_t size, const QByteArray& name) {
    // Leaves room for the zero byte: a name of 40 bytes in a field of 32 keeps its first 31.
    // `size` must be at least 1, because size - 1 would wrap round for 0.
    const std::size_t n = std::min(size - 1, static_cast<std::size_t>(name.size()));
    std::memcpy(dest, name.constData(), n);
    dest[n] = '\0';
}

int32_t ChooseThroughDialog(const VxVideoCodec* codecs, int32_t count, VxVideoOptions* options, void*) {
    // Arguments that cannot be used give -1 and leave the record alone; otherwise the result is
    // the 1 or 0 of ChooseOptions. A null list is accepted when the count is 0.
    if (!options || (count > 0 && !codecs) || count < 0) return -1;
    return AviCompressForm::ChooseOptions(codecs, count, *options, Mai_Window());
}

}  // namespace

QString AviCompressForm::CodecCaption(const VxVideoCodec& codec) {
    // The length is bounded by the field, so a text that fills it without a zero byte is not read
    // past its end.
    const QByteArray format(codec.codec, static_cast<qsizetype>(strnlen(codec.codec, sizeof codec.codec)));
    if (format == "rawvideo") return S("全フレーム (非圧縮)");
    if (format == "mjpeg") return QStringLiteral("Motion JPEG");
    if (format == "mpeg4") return QStringLiteral("MPEG-4 Part 2");
    if (format == "h264") return QStringLiteral("H.264");
    if (format == "huffyuv") return S("Huffyuv (可逆圧縮)");
    if (format == "ffv1") return S("FFV1 (可逆圧縮)");
    // Any other format shows the encoder's own description, or its name when the description is
    // empty.
    const QString described =
        QString::fromLatin1(codec.description, static_cast<qsizetype>(strnlen(codec.description, sizeof codec.description)));
    return described.isEmpty() ? QString::fromLatin1(codec.name, static_cast<qsizetype>(strnlen(codec.name, sizeof codec.name)))
                               : described;
}

AviCompressForm::AviCompressForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AviCompressForm"));
    setWindowTitle(S("ビデオの圧縮"));
    auto* grid = new QGridLayout(this);

    auto* codecLabel = new QLabel(S("圧縮プログラム(&C):"), this);
    codec_ = new QComboBox(this);
    codec_->setObjectName(QStringLiteral("CodecCombo"));
    codecLabel->setBuddy(codec_);
    grid->addWidget(codecLabel, 0, 0, 1, 3);
    grid->addWidget(codec_, 1, 0, 1, 3);

    qualityLabel_ = new QLabel(S("圧縮の品質(&Q):"), this);
    qualityValue_ = new QLabel(this);
    qualityValue_->setObjectName(QStringLiteral("QualityValue"));
    qualityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setObjectName(QStringLiteral("QualitySlider"));
    quality_->setRange(0, 100);
    quality_->setPageStep(10);
    qualityLabel_->setBuddy(quality_);
    grid->addWidget(qualityLabel_, 2, 0, 1, 2);
    grid->addWidget(qualityValue_, 2, 2);
    grid->addWidget(quality_, 3, 0, 1, 3);

    keyFrames_ = new QCheckBox(S("キーフレーム(&K)"), this);
    keyFrames_->setObjectName(QStringLiteral("KeyFrameCheck"));
    keyFrameEvery_ = new QSpinBox(this);
    keyFrameEvery_->setObjectName(QStringLiteral("KeyFrameText"));
    keyFrameEvery_->setRange(1, 9999);
    keyFrameUnit_ = new QLabel(S("フレームごと"), this);
    grid->addWidget(keyFrames_, 4, 0);
    grid->addWidget(keyFrameEvery_, 4, 1);
    grid->addWidget(keyFrameUnit_, 4, 2);

    dataRate_ = new QCheckBox(S("データレート(&D)"), this);
    dataRate_->setObjectName(QStringLiteral("DataRateCheck"));
    dataRateText_ = new QSpinBox(this);
    dataRateText_->setObjectName(QStringLiteral("DataRateText"));
    dataRateText_->setRange(1, 1000000);
    dataRateUnit_ = new QLabel(S("KB/秒"), this);
    grid->addWidget(dataRate_, 5, 0);
    grid->addWidget(dataRateText_, 5, 1);
    grid->addWidget(dataRateUnit_, 5, 2);

    auto* ok = new QPushButton(S("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(S("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    cancel->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 3, 6, 1);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The slot ignores the new index and reads the current row again, so the encoder list and both
    // check boxes can share it.
    connect(codec_, &QComboBox::currentIndexChanged, this, [this] { codecChosen(); });
    connect(quality_, &QSlider::valueChanged, this,
            [this](int value) { qualityValue_->setText(QString::number(value)); });
    connect(keyFrames_, &QCheckBox::toggled, this, [this] { codecChosen(); });
    connect(dataRate_, &QCheckBox::toggled, this, [this] { codecChosen(); });
}

int32_t AviCompressForm::features() const {
    const int i = codec_->currentIndex();
    // The range test matters while the list is being filled: adding the first item selects row 0
    // and runs codecChosen before features_ has its entry. The result is then 0, as it is for an
    // empty list, where the index is -1.
    return i >= 0 && static_cast<std::size_t>(i) < features_.size() ? features_[static_cast<std::size_t>(i)] : 0;
}

// Only what the encoder takes can be chosen.
void AviCompressForm::codecChosen() {
    const int32_t f = features();
    const bool quality = f & VX_VIDEO_QUALITY, keys = f & VX_VIDEO_KEYFRAMES, rate = f & VX_VIDEO_DATARATE;
    qualityLabel_->setEnabled(quality);
    qualityValue_->setEnabled(quality);
    quality_->setEnabled(quality);
    keyFrames_->setEnabled(keys);
    // The number needs both the encoder's feature and the tick. It keeps its value while disabled,
    // so going back to the earlier encoder shows it unchanged.
    keyFrameEvery_->setEnabled(keys && keyFrames_->isChecked());
    keyFrameUnit_->setEnabled(keys);
    dataRate_->setEnabled(rate);
    dataRateText_->setEnabled(rate && dataRate_->isChecked());
    dataRateUnit_->setEnabled(rate);
}

void AviCompressForm::loadChoices() {
    setstore::Key key(kStoreKey);
    const QByteArray codec = key.has("Codec") ? key.bytes("Codec") : QByteArray(kFullFrames);
    const int at = codec_->findData(QString::fromLatin1(codec));
    // findData gives -1 when the stored encoder is not offered this time; the first row is chosen
    // then.
    codec_->setCurrentIndex(at >= 0 ? at : 0);
    // The controls confine stored numbers to their ranges: a quality of 250 becomes 100, and a key
    // frame distance of 0 becomes 1.
    quality_->setValue(key.number("Quality", kDefaultQuality));
    // Written directly because valueChanged is not sent when the value stays the same: a stored
    // quality of 0 meets a slider already at 0, and the label would stay empty.
    qualityValue_->setText(QString::number(quality_->value()));
    keyFrames_->setChecked(key.number("KeyFrames", 1) != 0);
    keyFrameEvery_->setValue(key.number("KeyFrameEvery", kDefaultKeyFrameEvery));
    dataRate_->setChecked(key.number("DataRateOn", 0) != 0);
    dataRateText_->setValue(key.number("DataRate", kDefaultDataRate));
    // The setters above signal only real changes. If row 0 stays chosen and both boxes stay
    // unticked, the controls would otherwise keep the state they got before features_ was filled.
    codecChosen();
}

void AviCompressForm::storeChoices() const {
    setstore::Key key(kStoreKey);
    // The name is stored and not the row, so the choice is found again when the list has another
    // order. The values of disabled controls are stored too.
    key.setBytes("Codec", codec_->currentData().toString().toLatin1());
    key.setNumber("Quality", quality_->value());
    key.setNumber("KeyFrames", keyFrames_->isChecked() ? 1 : 0);
    key.setNumber("KeyFrameEvery", keyFrameEvery_->value());
    key.setNumber("DataRateOn", dataRate_->isChecked() ? 1 : 0);
    key.setNumber("DataRate", dataRateText_->value());
}

int32_t AviCompressForm::ChooseOptions(const VxVideoCodec* codecs, int32_t count, VxVideoOptions& options,
                                       QWidget* owner) {
    AviCompressForm form(owner);
    for (int32_t i = 0; i < count; ++i) {
        const VxVideoCodec& c = codecs[i];
        // The caption is only for display; the encoder name goes in as item data, which
        // loadChoices searches and the record receives.
        form.codec_->addItem(CodecCaption(c),
                             QString::fromLatin1(c.name, static_cast<qsizetype>(strnlen(c.name, sizeof c.name))));
        // Must follow each addItem, or the rows and their feature bits no longer match.
        form.features_.push_back(c.features);
    }
    form.loadChoices();
    // After Cancel neither the store nor `options` has been changed.
    if (Plt::RunModal(form) != QDialog::Accepted) return 0;
    form.storeChoices();

    // Starting from an empty record, an option the encoder does not take, or that is not ticked,
    // has neither its flag nor a value left from before.
    options = VxVideoOptions{};
    const int32_t f = form.features();
    CopyName(options.codec, sizeof options.codec, form.codec_->currentData().toString().toLatin1());
    if (f & VX_VIDEO_QUALITY) {
        options.flags |= VX_VIDEO_QUALITY;
        // The record takes hundredths of a percent: 75 on the slider becomes 7500.
        options.quality = form.quality_->value() * 100;
    }
    if ((f & VX_VIDEO_KEYFRAMES) && form.keyFrames_->isChecked()) {
        options.flags |= VX_VIDEO_KEYFRAMES;
        options.keyFrameEvery = form.keyFrameEvery_->value();
    }
    if ((f & VX_VIDEO_DATARATE) && form.dataRate_->isChecked()) {
        options.flags |= VX_VIDEO_DATARATE;
        // 300 KB a second becomes 307200 bytes. The largest entry, 1000000, gives 1024000000,
        // which still fits in 32 bits.
        options.bytesPerSecond = form.dataRateText_->value() * kKiloByte;
    }
    return 1;
}

void Avi_InstallCompressDialog() { Vxi_SetVideoOptionsHandler(ChooseThroughDialog, nullptr); }

void Avi_RemoveCompressDialog() { Vxi_SetVideoOptionsHandler(nullptr, nullptr); }

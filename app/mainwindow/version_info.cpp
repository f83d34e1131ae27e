#include "mainwindow/version_info.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The notice wraps at this width; the box takes the height of its content.
constexpr int kNoticeWidth = 320;
constexpr int kGap = 1;  // 20 twips

}  // namespace

QString Mai_VersionText() { return QStringLiteral("Version ") + QStringLiteral("2.02"); }

// CustomizeWindowHint switches off the default window decorations, so just the title and the close
// button named here are asked for.
VersionInfo::VersionInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("VersionInfo"));
    setWindowTitle(U("バージョン情報"));
    // This matters when the box is opened with show(), which returns at once: other windows of the
    // program are still blocked until it closes.
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    outer->addWidget(frame);

    auto* inner = new QVBoxLayout(frame);
    NameLabel = new QLabel(U("ドモラ２"), frame);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    QFont nameFont = NameLabel->font();
    nameFont.setPointSize(14);
    NameLabel->setFont(nameFont);
    NameLabel->setAlignment(Qt::AlignCenter);
    inner->addWidget(NameLabel);

    VersionLabel = new QLabel(Mai_VersionText(), frame);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setAlignment(Qt::AlignCenter);
    inner->addWidget(VersionLabel);

    // The graphics-library frame is kept but never shown; the notice takes
    // its place.
    auto* libFrame = new QFrame(frame);
    libFrame->setObjectName(QStringLiteral("GraphicLibFrame"));
    auto* libLayout = new QVBoxLayout(libFrame);
    GraphicLibLabel = new QLabel(libFrame);
    GraphicLibLabel->setObjectName(QStringLiteral("GraphicLibLabel"));
    libLayout->addWidget(GraphicLibLabel);
    // A layout gives no room to a hidden widget, so the frame leaves no hole. The explicit hide()
    // also keeps it hidden when the dialog shows its children.
    libFrame->hide();
    inner->addWidget(libFrame);
    inner->addSpacing(kGap);

    LicenseLabel1 = new QLabel(U("この製品は、著作権法および国際条約により保護されています。"
                                 "この製品の全部または一部を無断で複製したり、無断で複製物を頒布すると、"
                                 "著作権の侵害となりますのでご注意ください。"),
                               frame);
    LicenseLabel1->setObjectName(QStringLiteral("LicenseLabel_1"));
    LicenseLabel1->setWordWrap(true);
    // A wrapping label's height depends on its width. Fixing the width gives the layout one
    // definite height to size the dialog by.
    LicenseLabel1->setFixedWidth(kNoticeWidth);
    inner->addWidget(LicenseLabel1);
    inner->addSpacing(kGap);

    Command1 = new QPushButton(U("O K"), frame);
    Command1->setObjectName(QStringLiteral("Command1"));
    // As the default button it also answers the Enter key.
    Command1->setDefault(true);
    inner->addWidget(Command1, 0, Qt::AlignHCenter);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // Fixed at the size its content asks for.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

// Centres the box in the part of the screen left free by task bars, at each showing. With a free
// area of 1920 x 1040 at the origin and a box of 360 x 240, the centres are (959, 519) and (179,
// 119), so the box moves to (780, 400).
void VersionInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

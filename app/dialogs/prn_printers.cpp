#include "dialogs/prn_printers.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/vx_binding.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

namespace Prn {
namespace {

class CupsPrinters : public PrinterService {
public:
    QStringList names() override { return QPrinterInfo::availablePrinterNames(); }
    QString defaultName() override { return QPrinterInfo::defaultPrinterName(); }
    void setDefault(const QString& name) override {
        // The user's CUPS default (lpoptions), as other programs see it.
        Plt::Processes().startDetached({QStringLiteral("lpoptions"), {QStringLiteral("-d"), name}, QString()});
    }
    QString port(const QString& name) override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        return info.isNull() ? QString() : info.location();
    }
    QList<Paper> papers(const QString& name) override {
        // The engine reads the paper codes of the CUPS destination; the
        // names are those of the codes.
        const QByteArray device = name.toUtf8();
        QList<Paper> list;
        const int32_t count = Vxi_GetPaperSizeNum(device.constData(), "");
        for (int32_t i = 0; i < count; ++i) {
            const int32_t code = Vxi_GetPaperSizeIndex(device.constData(), "", i);
            if (code < 0) continue;
            const QPageSize size(QPageSize::id(code));
            list.append({size.isValid() ? size.name() : QString::number(code), code});
        }
        return list;
    }
    void select(QPrinter& printer, const QString& name) override {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
    }
};

CupsPrinters& Cups() {
    static CupsPrinters cups;
    return cups;
}

PrinterService* g_service = nullptr;

}  // namespace

PrinterService& Printers() {
    return g_service ? *g_service : Cups();
}

void SetPrinters(PrinterService* service) {
    g_service = service;
}

PdfPrinters::PdfPrinters(QStringList printers, QString folder)
    : printers_(std::move(printers)), folder_(std::move(folder)), previous_(g_service) {
    default_ = printers_.value(0);
    paperList = {{QStringLiteral("A4"), 9}, {QStringLiteral("Letter"), 1}, {QStringLiteral("A5"), 11}};
    g_service = this;
}

PdfPrinters::~PdfPrinters() {
    g_service = previous_;
}

QStringList PdfPrinters::written() const {
    QStringList files;
    for (const QString& f : written_)
        if (QFile::exists(f)) files.append(f);
    return files;
}

QList<Paper> PdfPrinters::papers(const QString&) {
    return paperList;
}

void PdfPrinters::select(QPrinter& printer, const QString& name) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = QDir(folder_).filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(written_.size() + 1));
    printer.setOutputFileName(file);
    written_.append(file);
}

}  // namespace Prn

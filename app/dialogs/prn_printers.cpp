#include "dialogs/prn_printers.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>
#include <dlfcn.h>

#include <future>

#include "platform/vx_binding.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

namespace Prn {
namespace {

// The system's printers, asked of CUPS once a run on a thread of its own
// (the query may wait seconds for printers on the network); the first use
// waits only for what is left of it.
struct CupsDestinations {
    QStringList names;
    QString defaultName;
};

// libcups (with the thirty libraries it brings) is opened by the query
// itself, so that the program's start does not wait for it; without it
// there are no printers but the PDF one.
CupsDestinations QueryCups() {
    CupsDestinations found;
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!cups) return found;
    const auto getDests = reinterpret_cast<decltype(&cupsGetDests2)>(dlsym(cups, "cupsGetDests2"));
    const auto freeDests = reinterpret_cast<decltype(&cupsFreeDests)>(dlsym(cups, "cupsFreeDests"));
    if (!getDests || !freeDests) return found;
    cups_dest_t* dests = nullptr;
    const int count = getDests(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance) name += u'/' + QString::fromUtf8(dests[i].instance);
        found.names.append(name);
        if (dests[i].is_default) found.defaultName = name;
    }
    freeDests(count, dests);
    return found;
}

std::shared_future<CupsDestinations>& CupsQuery() {
    static std::shared_future<CupsDestinations> query = std::async(std::launch::async, QueryCups).share();
    return query;
}

// Papers offered for PDF output.
QList<Paper> PdfPapers() {
    QList<Paper> list;
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::B4, QPageSize::B5,
                                     QPageSize::Letter, QPageSize::Legal}) {
        const QPageSize size(id);
        list.append({size.name(), size.windowsId()});
    }
    return list;
}

class CupsPrinters : public PrinterService {
public:
    QStringList names() override { return CupsQuery().get().names + QStringList{PdfPrinterName()}; }
    QString defaultName() override {
        const CupsDestinations& d = CupsQuery().get();
        if (!d.defaultName.isEmpty()) return d.defaultName;
        return d.names.isEmpty() ? PdfPrinterName() : d.names.first();
    }
    void setDefault(const QString& name) override {
        // The user's CUPS default (lpoptions), as other programs see it.
        if (name == PdfPrinterName()) return;
        Plt::Processes().startDetached({QStringLiteral("lpoptions"), {QStringLiteral("-d"), name}, QString()});
    }
    QString port(const QString& name) override {
        if (name == PdfPrinterName()) return QStringLiteral("PDF");
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        return info.isNull() ? QString() : info.location();
    }
    QList<Paper> papers(const QString& name) override {
        if (name == PdfPrinterName()) return PdfPapers();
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
        if (name == PdfPrinterName()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            return;
        }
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

QString PdfPrinterName() { return QString::fromUtf8("PDFファイル"); }

void StartPrinterQuery() { CupsQuery(); }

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

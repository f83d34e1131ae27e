// The printers the print dialog offers, through one service that tests
// replace: the installed (CUPS) printers, their papers and the printer
// object that prints.
#ifndef DOMORA2_DIALOGS_PRN_PRINTERS_H
#define DOMORA2_DIALOGS_PRN_PRINTERS_H

#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;

namespace Prn {

struct Paper {
    QString name;
    int code = 0;  // paper code (Windows DMPAPER_* number, e.g. 9 A4)
};

class PrinterService {
public:
    virtual ~PrinterService() = default;
    // Installed printers in the system's order.
    virtual QStringList names() = 0;
    virtual QString defaultName() = 0;
    // Makes the printer the user's default printer.
    virtual void setDefault(const QString& name) = 0;
    // The printer's port (its device address); empty when unknown.
    virtual QString port(const QString& name) = 0;
    // Papers of the printer's driver; empty when it names none.
    virtual QList<Paper> papers(const QString& name) = 0;
    // Points the printer object at the named printer.
    virtual void select(QPrinter& printer, const QString& name) = 0;
};

// The printer that writes a PDF file (the file is asked for at printing);
// the system's service offers it after the installed printers.
QString PdfPrinterName();
// Starts asking CUPS for its printers in the background (once a run); the
// first use of the list waits for the answer.
void StartPrinterQuery();

// The service in force: CUPS through Qt unless a replacement is installed.
PrinterService& Printers();
void SetPrinters(PrinterService* service);  // null: CUPS again

// For tests: printers that write PDF files into a folder (one file per
// printed document, "<printer>-<n>.pdf"). Installs itself while it lives.
class PdfPrinters : public PrinterService {
public:
    PdfPrinters(QStringList printers, QString folder);
    ~PdfPrinters() override;
    QStringList names() override { return printers_; }
    QString defaultName() override { return default_; }
    void setDefault(const QString& name) override { default_ = name; }
    QString port(const QString& name) override { return QStringLiteral("pdf:/") + name; }
    QList<Paper> papers(const QString& name) override;
    void select(QPrinter& printer, const QString& name) override;
    // The PDF files printed so far.
    QStringList written() const;
    QList<Paper> paperList;  // the papers every printer offers

private:
    QStringList printers_;
    QString folder_;
    QString default_;
    QStringList written_;
    PrinterService* previous_ = nullptr;
};

}  // namespace Prn

#endif

#pragma once
// What the print window prints on: a paper printer (a QPrinter of the chosen
// queue, or a PDF file in the documents folder when the print system lists
// no printer) or the page picture of a DICOM printer (a 24-bit image of the
// printer's page size in pixels, whose pages go to the print queue). Dropping
// the target frees the printer and the picture; a PDF file it reserved but
// never wrote is removed again.

#include "TQVString.h"

#include <QImage>
#include <QRect>

#include <memory>

class QPrinter;

// The entry that stands for PDF output when no paper printer is listed.
inline const TQVString PdfPrinterEntry = "PDF-Datei";

class PrintTarget
{
public:
    // A paper printer's target; `reservedFile` is the PDF file made for it
    // ("" for a print queue).
    PrintTarget(std::unique_ptr<QPrinter> printer, const TQVString& name, const TQVString& reservedFile);
    // A DICOM printer's page.
    explicit PrintTarget(QImage page);
    ~PrintTarget();

    PrintTarget(const PrintTarget&) = delete;
    PrintTarget& operator=(const PrintTarget&) = delete;

    // The paper printer, null for a DICOM page.
    QPrinter* Printer() const { return m_printer.get(); }
    // The DICOM page's picture (the bitmap selected into it), null for a
    // paper printer.
    QImage* Bitmap() { return m_page.isNull() ? nullptr : &m_page; }
    // The entry's printer name ("" for a DICOM page).
    const TQVString& Name() const { return m_name; }
    // The PDF file of the job, "" when it prints to a queue.
    const TQVString& OutputFile() const { return m_file; }
    // The printable area in device pixels.
    QRect ClipBox() const;
    // Horizontal dots per inch of the device.
    int32_t DpiX() const;

private:
    std::unique_ptr<QPrinter> m_printer;
    QImage m_page;
    TQVString m_name;
    TQVString m_file;
};

// A paper printer's target for the queue of that name, null when the print
// system cannot make one.
std::unique_ptr<PrintTarget> MakeQueueTarget(const TQVString& name);
// A target writing a new PDF file at 300 dpi into the documents folder:
// "Devodir-Druck-" + date and time + ".pdf", "-2", "-3" ... added when the
// name is taken (no file is overwritten); null when no file can be made.
std::unique_ptr<PrintTarget> MakePdfTarget();
// The documents folder (the desktop's, else the home folder).
TQVString DocumentsFolder();

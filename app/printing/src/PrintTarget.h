#pragma once
// What the print window prints on: a paper printer (a QPrinter of the chosen
// queue, or a PDF file in the documents folder when the print system lists
// no printer) or the page picture of a DICOM printer (a 24-bit image of the
// printer's page size in pixels, whose pages go to the print queue). The PDF
// file is made in memory and put into the documents folder in one step once
// it is complete (FinishPdf): the folder holds the whole document or none,
// whatever happens to the disk or the program meanwhile. Dropping the target
// frees the printer and the picture.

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
    // A paper printer's target for a print queue.
    PrintTarget(std::unique_ptr<QPrinter> printer, const TQVString& name);
    // The PDF printer's target: the printer writes into `memoryFile` (a
    // descriptor the target owns); FinishPdf names the file `base` + ".pdf".
    PrintTarget(std::unique_ptr<QPrinter> printer, int memoryFile, const TQVString& base);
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
    // Whether the job goes into a PDF file.
    bool IsPdf() const { return m_memoryFile >= 0; }
    // The PDF file FinishPdf wrote, "" before (and for a queue).
    const TQVString& OutputFile() const { return m_file; }
    // Once the printer's painter has ended: puts the document into its file
    // of the documents folder, under the first name not taken (base,
    // base + "-2", ... ".pdf"; no file is overwritten). False, with `error`
    // telling why in German and no file of the job left there, when it
    // cannot be written whole.
    bool FinishPdf(TQVString& error);
    // The printable area in device pixels.
    QRect ClipBox() const;
    // Horizontal dots per inch of the device.
    int32_t DpiX() const;

private:
    std::unique_ptr<QPrinter> m_printer;
    QImage m_page;
    TQVString m_name;
    TQVString m_file;
    TQVString m_base;
    int m_memoryFile = -1;
};

// A paper printer's target for the queue of that name, null when the print
// system cannot make one.
std::unique_ptr<PrintTarget> MakeQueueTarget(const TQVString& name);
// A target writing a new PDF file at 300 dpi into the documents folder:
// "Devodir-Druck-" + date and time + ".pdf", "-2", "-3" ... added when the
// name is taken (no file is overwritten); null when the documents folder
// cannot be made or the document has no memory to be made in.
std::unique_ptr<PrintTarget> MakePdfTarget();
// The documents folder (the desktop's, else the home folder).
TQVString DocumentsFolder();

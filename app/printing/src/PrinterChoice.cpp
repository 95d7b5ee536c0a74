// The print window's printers: the paper printers listed from the print
// system, the choice of an entry (a paper printer's QPrinter or a DICOM
// printer's page), each page's orientation, and the print button.

#include "TImagePrinter.h"

#include "DicomPrinterLookup.h"
#include "IQVDataset.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TPrintStat.h"
#include "TzComboBox.h"
#include "TzGauge.h"

#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QThread>

#include <algorithm>

namespace {

constexpr int32_t PrinterNotOpenedText = 769;
constexpr int32_t PrinterSettingsRefusedText = 770;

void ShowPrinterError(int32_t text)
{
    if (Application != nullptr)
        Application->MessageBox(GetUiText(text), "Devodir", MB_OK | MB_ICONERROR);
}

// The number at the start of the text (after blanks), 0 for none.
int32_t LeadingCount(const QString& text)
{
    const std::string digits = text.trimmed().toStdString();
    size_t end = 0;
    // At most nine digits are read, so the number fits an int and stoi cannot overflow. "3 copies"
    // gives 3; "-2" and an empty text give 0.
    while (end < digits.size() && end < 9 && digits[end] >= '0' && digits[end] <= '9')
        ++end;
    return end == 0 ? 0 : std::stoi(digits.substr(0, end));
}

} // namespace

void TImagePrinter::SetPaperPrinterSource(std::unique_ptr<PaperPrinterSource> source)
{
    // A null source is ignored, and the present one stays in use.
    if (source != nullptr)
        m_paperPrinters = std::move(source);
}

bool TImagePrinter::paperPrinterListed(const TQVString& name)
{
    // The PDF entry is not a queue of the print system, so it counts as listed without asking.
    // Other names are looked up afresh, because a printer may have gone since the list was filled.
    if (name == PdfPrinterEntry)
        return true;
    const std::vector<TQVString> names = m_paperPrinters->Names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Without `sizes` this is a plain lookup by the list's text. With it, the four elements 0x101A to
// 0x101D fill entries 0 to 3: width and height in portrait, then width and height in landscape. If
// one is missing the result is null, and the array may be partly filled.
IQVDataset* TImagePrinter::chosenDicomPrinter(std::array<int32_t, 4>* sizes)
{
    IQVDataset* record = FindDicomPrinter(PrinterList->Text());
    if (record == nullptr || sizes == nullptr)
        return record;
    for (uint16_t i = 0; i < 4; ++i) {
        const std::unique_ptr<IQVDataElement> element = record->getElement(QVTagAddress(0x9913, 0x101A + i, 0));
        if (element == nullptr) {
            // A record without page sizes (a server row lacking them) cannot
            // give a page.
            QV_LOG(QV_LOG_WARN, "DICOM printer " << PrinterList->Text() << " has no page sizes");
            return nullptr;
        }
        (*sizes)[i] = element->getSint32();
    }
    return record;
}

void TImagePrinter::LookForPrinters()
{
    QV_LOG(QV_LOG_DEBUG, "Look for printer");
    PrinterNames = m_paperPrinters->Names();
    if (PrinterNames.empty())
        PrinterNames.push_back(PdfPrinterEntry);
    // Before any DICOM printer entry, so that entry i is PrinterNames[i].
    for (size_t i = 0; i < PrinterNames.size(); ++i) {
        PrinterList->insertItem(static_cast<int>(i), QString::fromStdString(PrinterNames[i]));
        QV_LOG(QV_LOG_DEBUG, " - Found printer: " << PrinterNames[i]);
    }
}

// Indexes below PrinterNames.size() are paper printers; higher ones are DICOM printers, found by
// the text chosen in the list and not by the index.
void TImagePrinter::SelectPrinter(int32_t index)
{
    QV_LOG(QV_LOG_DEBUG, "SelectPrinter: " << index);
    if (index < 0)
        return;
    // The old target goes first, so after a failure below there is no target at all, not one of
    // the printer chosen before.
    PrinterDC.reset();
    if (index < static_cast<int32_t>(PrinterNames.size())) {
        IsWindowsPrinter = true;
        const TQVString name = PrinterNames[static_cast<size_t>(index)];
        if (!paperPrinterListed(name)) {
            QV_LOG(QV_LOG_ERROR, "OpenPrinter failed");
            ShowPrinterError(PrinterNotOpenedText);
            // The name and the list entry have to go together to keep both numberings equal. If
            // entry 1 of 3 paper printers goes, the third becomes index 2 - 1 = 1 in both, and the
            // DICOM entries start at 2 instead of 3.
            PrinterNames.erase(PrinterNames.begin() + index);
            PrinterList->removeItem(index);
            return;
        }
        // The result can be null, when the queue is not usable or the PDF target cannot be made.
        PrinterDC = GetPrinter_HDC_WIN32(index);
        if (PrinterDC != nullptr)
            QV_LOG(QV_LOG_DEBUG, "Printer resolution " << PrinterDC->Printer()->resolution() << "x"
                                                      << PrinterDC->Printer()->resolution());
        return;
    }
    std::array<int32_t, 4> sizes{};
    if (chosenDicomPrinter(&sizes) == nullptr)
        return;
    IsWindowsPrinter = false;
    m_dicomLandscape = false;
    // A newly chosen DICOM printer starts in portrait, with the first pair of sizes;
    // SendOrientationToPrinter switches to the other pair.
    DicomPageWidth = sizes[0];
    DicomPageHeight = sizes[1];
    PrinterDC = GetDicomPrintDC(DicomPageWidth, DicomPageHeight);
}

std::unique_ptr<PrintTarget> TImagePrinter::GetPrinter_HDC_WIN32(int32_t index)
{
    QV_LOG(QV_LOG_TRACE, "GetPrinter_HDC_WIN32");
    QV_LOG(QV_LOG_DEBUG, "Using WINNT struct pprintinfo4");
    if (index < 0 || index >= static_cast<int32_t>(PrinterNames.size()) ||
        !paperPrinterListed(PrinterNames[static_cast<size_t>(index)])) {
        QV_LOG(QV_LOG_ERROR, "OpenPrinter failed");
        return nullptr;
    }
    const TQVString& name = PrinterNames[static_cast<size_t>(index)];
    return name == PdfPrinterEntry ? MakePdfTarget() : MakeQueueTarget(name);
}

void TImagePrinter::SendOrientationToPrinter(int32_t index, int32_t width, int32_t height)
{
    QV_LOG(QV_LOG_TRACE, "SendOrientationToPrinter");
    if (index < 0)
        return;
    // A square page counts as landscape.
    const bool portrait = height > width;
    if (IsWindowsPrinter) {
        if (PrinterNames.empty())
            return;
        if (index >= static_cast<int32_t>(PrinterNames.size()) ||
            !paperPrinterListed(PrinterNames[static_cast<size_t>(index)])) {
            QV_LOG(QV_LOG_ERROR, "OpenPrinter failed");
            return;
        }
        // Only the chosen printer's own settings are changed.
        QPrinter* printer = PrinterDC != nullptr ? PrinterDC->Printer() : nullptr;
        if (printer == nullptr || PrinterDC->Name() != PrinterNames[static_cast<size_t>(index)]) {
            QV_LOG(QV_LOG_ERROR, "GetPrinter 2 failed");
            return;
        }
        // A print queue refuses any change while its job runs, so only a
        // real change is asked for.
        const QPageLayout::Orientation wanted = portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
        if (printer->pageLayout().orientation() == wanted)
            return;
        if (!printer->setPageOrientation(wanted)) {
            QV_LOG(QV_LOG_ERROR, "Setting DocumentProperties failed");
            ShowPrinterError(PrinterSettingsRefusedText);
        }
        return;
    }
    // A DICOM printer turns whatever paper printers there are.
    PrinterDC.reset();
    std::array<int32_t, 4> sizes{};
    if (chosenDicomPrinter(&sizes) == nullptr)
        return;
    IsWindowsPrinter = false;
    m_dicomLandscape = !portrait;
    // With sizes 2000, 2500, 2500, 2000 and a page 300 wide and 200 high, the landscape pair is
    // taken and the picture becomes 2500 by 2000.
    DicomPageWidth = portrait ? sizes[0] : sizes[2];
    DicomPageHeight = portrait ? sizes[1] : sizes[3];
    PrinterDC = GetDicomPrintDC(DicomPageWidth, DicomPageHeight);
}

bool TImagePrinter::AbortProc(PrintTarget*, int32_t)
{
    QV_LOG(QV_LOG_TRACE, "AbortProc");
    // Both arguments are ignored; the answer turns false as soon as Printing is cleared.
    return Printing;
}

void TImagePrinter::PrinterListChange()
{
    SelectPrinter(PrinterList->ItemIndex());
}

void TImagePrinter::ElPopupButton4Click()
{
    // Saved before printing because RestoreDefault at the end reads this file again; without it,
    // the window would fall back to the settings of an earlier job.
    SaveDefault();
    PrintFailed = false;
    // The count is read from the field again before each copy. A text without a leading number
    // gives 0, so nothing is printed, yet the window is still reset below. A failed copy stops the
    // ones after it.
    for (int32_t copy = 1; copy <= LeadingCount(edCopyCount->text()) && !PrintFailed; ++copy) {
        if (PrintStat != nullptr) {
            PrintStat->show();
            PrintStat->move(x() + ElPageControl1->x() + (ElPageControl1->width() - PrintStat->width()) / 2,
                            y() + (height() - PrintStat->height()) / 2);
            PrintStat->lbPrintStatus->setText(QStringLiteral("Druckvorbereitung..."));
            PrintStat->GAU_COMPL->SetPosition(0);
            PrintStat->GAU_COMPL->SetCaption("0 %%");
            if (Application != nullptr)
                Application->ProcessMessages();
            PrintStat->raise();
            if (PrintStatusWaitMs > 0)
                QThread::msleep(static_cast<unsigned long>(PrintStatusWaitMs));
        }
        // A call set in PaperPrintCall takes the place of the window's own printing.
        if (PaperPrintCall)
            PaperPrintCall();
        else
            PaperPrint_Vorlage();
    }
    // Dropping the target after the last copy also closes a PDF job's memory file.
    PrinterDC.reset();
    // Pages whose film job was not written stay for another try.
    if (!PrintFailed)
        RestoreDefault();
    if (PrintStat != nullptr)
        PrintStat->Close();
}


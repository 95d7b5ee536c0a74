#pragma once
// The report window "Befund": one report beside the images, shown by its web
// browser control. A report row's text becomes a small HTML file; an SR
// object and a PDF object (local copies) go through the converters of
// RAZUzoruv.ini [Dicom] (SRTool, PDFTool, and ModifyTool first for a report
// archive). With [Misc] LoadReportExternal every page goes to the desktop's
// program for it and the window closes itself. A converter that cannot run,
// fails, runs too long or writes nothing, and a missing temporary name, show
// an error page of the window's own. The files the window wrote go when its
// report is cleared or replaced (not with LoadReportExternal, whose outside
// program may still be reading them).
//
// OpenReportViewer (ReportQueryCalls.h) makes a new window for every report;
// ReportForm (MonitorWindows.h) is the current one. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IQVDataset;
class QHideEvent;
class TCppWebBrowser;
class TTimer;
class TVistaOptik;

// The calls of the report window that tests replace; each starts as the
// real one.
struct ReportViewerCalls
{
    ReportViewerCalls();

    // The monitor of the active viewport (0 without one).
    std::function<int32_t()> ActiveMonitor;
    // Lets the message loop run (between a converter's reads).
    std::function<void()> ProcessMessages;
    // Hands a document or URL to the desktop's program for it (xdg-open).
    std::function<void(const TQVString& target)> OpenExternal;
    // How long a converter may run before it is ended.
    std::chrono::milliseconds ConverterLimit{60000};
};
ReportViewerCalls& ReportViewerSettings();

class TREPORT_FORM : public TForm
{
public:
    // The designed client size.
    static constexpr int32_t DesignWidth = 559;
    static constexpr int32_t DesignHeight = 586;
    // The skin's style.
    static constexpr int32_t SkinStyle = 440;

    explicit TREPORT_FORM(QWidget* owner);
    ~TREPORT_FORM() override;

    // The window in the window table (class "TREPORT_FORM").
    HWND Handle() const { return m_handle; }

    TCppWebBrowser* browser = nullptr;
    TTimer* CloseTimer = nullptr;
    TTimer* NewReportTimer = nullptr;
    TVistaOptik* Skin = nullptr;

    // The report shown: a copy of a report row (owned), the local copies of
    // an SR or a PDF object, and whether the SR object is a report archive.
    IQVDataset* ReportDataset() const { return m_dataset.get(); }
    const TQVString& SRPath() const { return m_srPath; }
    const TQVString& PDFPath() const { return m_pdfPath; }
    bool ArchiveReport() const { return m_archiveReport; }
    // Takes the report to show (a copy of the row; null for none).
    void SetReport(const TQVString& srPath, const TQVString& pdfPath, const IQVDataset* dataset, bool archiveReport);

    // The files the window wrote for the report shown.
    const std::vector<std::string>& WrittenFiles() const { return m_files; }

    void FormShow();
    void FormHide();
    void FormResize();
    void FormClose(TCloseAction& action);
    void browserBeforeNavigate2(const TQVString& url, bool& cancel);
    void CloseTimerTimer();
    void NewReportTimerTimer();

    // Forgets the report (and deletes its files), then a blank page.
    void ClearReport();
    // Shows the report held: blank page first, then the text, PDF or SR page,
    // then the zoom of DefaultFontSize (with BrowserZoomReport).
    void ShowReport();
    // Writes the window's size to zuvor.ini [ViewerSettings].
    void SaveSize();
    // Runs a converter on the input: command, options split by the Windows
    // rules, the input and (with an extension) a new temporary output name.
    // The output path (the input without an extension); empty, with an ERROR
    // line, when the tool did not start, failed, ran past the limit or wrote
    // no output.
    TQVString RunConverter(const TQVString& command, const TQVString& options, const TQVString& inputPath,
                           const TQVString& extension);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showError(const TQVString& what);
    void deleteFiles();

    std::unique_ptr<IQVDataset> m_dataset;
    TQVString m_srPath;
    TQVString m_pdfPath;
    bool m_archiveReport = false;
    std::vector<std::string> m_files;
    HWND m_handle = nullptr;
};

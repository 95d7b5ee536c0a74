#include "TREPORT_FORM.h"

#include "ExternalProgramStart.h"
#include "IQVDataset.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "QVToolRunner.h"
#include "PrivateFolder.h"
#include "ReportPage.h"
#include "ReportTempFile.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TCppWebBrowser.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "ViewerCalls.h"
#include "ViewerControllerCalls.h"

#include <QHideEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr const char* ReportCaption = "Befund";
constexpr const char* BlankTarget = "about:blank";
// Blank page, HTML file and SR output: no history entry, not from the cache.
constexpr int32_t ReportNavigationFlags = navNoHistory | navNoReadFromCache;
// The SOP class a report archive's copy gets before it is rendered: Basic
// Text SR.
constexpr const char* ArchiveReportOptions = " -i (0008,0016)=\"1.2.840.10008.5.1.4.1.1.88.11\" ";
// The viewer stays this far below the first monitor's height.
constexpr int32_t MonitorHeightMargin = 30;

bool FileHasBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The target the desktop's program gets: a local file by its path (a file
// URL's query is no part of the file), anything else as it stands.
TQVString ExternalTarget(const TQVString& url)
{
    const QUrl parsed(QString::fromStdString(url));
    if (parsed.isLocalFile())
        return parsed.toLocalFile().toStdString();
    return url;
}

} // namespace

ReportViewerCalls::ReportViewerCalls()
    : ActiveMonitor([] {
          TFORM_MAIN* viewer = ControllerActiveViewport();
          return viewer != nullptr ? ViewerWindowMonitor(viewer) : 0;
      }),
      ProcessMessages([] {
          if (Application != nullptr)
              Application->ProcessMessages();
      }),
      OpenExternal([](const TQVString& target) {
          const std::string opener = FindProgramFile("xdg-open");
          if (opener.empty()) {
              QV_LOG(QV_LOG_ERROR, "The report " << target << " cannot be opened: xdg-open not found");
              return;
          }
          StartExternalProgram({opener, target});
      })
{
}

ReportViewerCalls& ReportViewerSettings()
{
    static ReportViewerCalls calls;
    return calls;
}

TREPORT_FORM::TREPORT_FORM(QWidget* owner) : TForm(owner)
{
    // Owned by the frame, a window of its own.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption(ReportCaption);
    resize(DesignWidth, DesignHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    setPalette(colours);

    auto* face = new QVBoxLayout(this);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(0);
    browser = MakeWebBrowser(this);
    browser->setObjectName("browser");
    browser->OnBeforeNavigate2 = [this](const TQVString& url, bool& cancel) { browserBeforeNavigate2(url, cancel); };
    face->addWidget(browser, 1);

    CloseTimer = new TTimer(this);
    CloseTimer->SetEnabled(false);
    CloseTimer->SetInterval(100);
    CloseTimer->OnTimer = [this] { CloseTimerTimer(); };
    NewReportTimer = new TTimer(this);
    NewReportTimer->SetEnabled(false);
    NewReportTimer->SetInterval(100);
    NewReportTimer->OnTimer = [this] { NewReportTimerTimer(); };

    // Before the skin, which calls the form's own handlers first.
    OnShow = [this] { FormShow(); };
    OnResize = [this] { FormResize(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    Skin = new TVistaOptik(this, SkinStyle, false, false, false, false, false, 0, 0);
    Skin->CreateResizeBorders();
    Skin->SetCaption(ReportCaption);
    // The designed size is the client's, inside the skin's caption and borders.
    const QMargins frame = face->contentsMargins();
    resize(DesignWidth + frame.left() + frame.right(), DesignHeight + frame.top() + frame.bottom());

    m_handle = RegisterToolFormWindow(this, "TREPORT_FORM", nullptr);
    hide();
}

TREPORT_FORM::~TREPORT_FORM()
{
    ForgetToolFormWindow(this);
    // A replaced window that was never closed leaves no files behind.
    deleteFiles();
}

void TREPORT_FORM::SetReport(const TQVString& srPath, const TQVString& pdfPath, const IQVDataset* dataset,
                             bool archiveReport)
{
    m_srPath = srPath;
    m_pdfPath = pdfPath;
    // The window keeps a copy: the navigator may free its item meanwhile.
    m_dataset = dataset != nullptr ? rowvalues::Copy(const_cast<IQVDataset*>(dataset)) : nullptr;
    m_archiveReport = archiveReport;
}

void TREPORT_FORM::FormShow()
{
    if (MonitorCount > 0 && MonitorTable[0] != nullptr) {
        const int32_t limit = MonitorTable[0]->Height - MonitorHeightMargin;
        if (height() > limit)
            resize(width(), limit);
    }
    ShowReport();
}

void TREPORT_FORM::FormHide()
{
    m_dataset.reset();
    m_srPath.clear();
}

void TREPORT_FORM::FormResize() {}

void TREPORT_FORM::FormClose(TCloseAction&)
{
    try {
        SaveSize();
        ClearReport();
    } catch (...) {
        // Closing goes on whatever the settings file or the page say.
    }
}

void TREPORT_FORM::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    // A minimised window is not hidden in this sense.
    if (!event->spontaneous())
        FormHide();
}

void TREPORT_FORM::browserBeforeNavigate2(const TQVString& url, bool& cancel)
{
    if (!LoadReportExternal)
        return;
    CloseTimer->SetEnabled(true);
    if (url == BlankTarget)
        return;
    cancel = true;
    if (const auto& open = ReportViewerSettings().OpenExternal)
        open(ExternalTarget(url));
}

void TREPORT_FORM::CloseTimerTimer()
{
    // The report still to come must reach the desktop's program first: the
    // close waits another round.
    if (NewReportTimer->Enabled())
        return;
    CloseTimer->SetEnabled(false);
    // The close's own blank page starts the timer again: a hidden window is
    // not closed once more (its size written, its page cleared) every round.
    if (isVisible())
        Close();
}

void TREPORT_FORM::NewReportTimerTimer()
{
    NewReportTimer->SetEnabled(false);
    ShowReport();
}

void TREPORT_FORM::ClearReport()
{
    m_dataset.reset();
    m_srPath.clear();
    m_pdfPath.clear();
    m_archiveReport = false;
    deleteFiles();
    browser->Navigate(BlankTarget, ReportNavigationFlags);
}

void TREPORT_FORM::deleteFiles()
{
    // The desktop's program may still be opening them.
    if (!LoadReportExternal) {
        for (const std::string& file : m_files)
            ::unlink(file.c_str());
    }
    m_files.clear();
}

void TREPORT_FORM::showError(const TQVString& what)
{
    const std::string page = "<HTML><HEAD><META charset=\"UTF-8\"></HEAD><BODY><P>Der Befund kann nicht "
                             "angezeigt werden.</P><P>" +
                             QString::fromStdString(what).toHtmlEscaped().toStdString() + "</P></BODY></HTML>";
    browser->ShowHtml(page);
}

void TREPORT_FORM::ShowReport()
{
    QPointer<TREPORT_FORM> self(this);
    // The files of the report shown before go with it.
    deleteFiles();
    browser->Navigate(BlankTarget, ReportNavigationFlags);
    if (m_dataset) {
        browser->setVisible(true);
        const std::optional<TQVString> text = rowvalues::Find(m_dataset.get(), 0x9913, 0x1021);
        if (!text)
            return;
        const TQVString page = ReportPage(*text, GlobalFontName, DefaultFontSize + TreeBigFontSizeDiff);
        const TQVString name = MakeReportTempFileName("html");
        if (name.empty()) {
            QV_LOG(QV_LOG_ERROR, "The report page cannot be written: no free temporary name");
            showError("Kein freier Dateiname für die Befundseite");
        } else {
            std::string error;
            if (!MakePrivateFile(name, page, 0600, error)) {
                QV_LOG(QV_LOG_ERROR, "The report page cannot be written: " << error);
                return;
            }
            m_files.push_back(name);
            browser->Navigate(name, ReportNavigationFlags);
        }
    } else if (!m_pdfPath.empty()) {
        browser->setVisible(true);
        const TQVString output = RunConverter(PDFTool, PDFParams, m_pdfPath, "pdf");
        if (self.isNull())
            return;
        if (output.empty())
            showError(PDFTool);
        else
            browser->Navigate(output, 0);
    } else if (!m_srPath.empty()) {
        browser->setVisible(true);
        bool converted = true;
        if (m_archiveReport) {
            converted = !RunConverter(ModifyTool, ModifyParams + ArchiveReportOptions, m_srPath, "").empty();
            if (self.isNull())
                return;
            if (!converted)
                showError(ModifyTool);
        }
        if (converted) {
            const TQVString extension = SRTool.find("xml") != std::string::npos ? "xml" : "html";
            const TQVString output = RunConverter(SRTool, SRParams, m_srPath, extension);
            if (self.isNull())
                return;
            if (output.empty()) {
                showError(SRTool);
            } else {
                browser->SetSilent(true);
                browser->Navigate(output + "?", ReportNavigationFlags);
            }
        }
    }
    if (BrowserZoomReport)
        browser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_PROMPTUSER, ReportZoomPercent(DefaultFontSize));
}

TQVString TREPORT_FORM::RunConverter(const TQVString& command, const TQVString& options, const TQVString& inputPath,
                                     const TQVString& extension)
{
    TQVString output = inputPath;
    if (!extension.empty()) {
        output = MakeReportTempFileName(extension);
        if (output.empty()) {
            QV_LOG(QV_LOG_ERROR, "Converter " << command << ": no free temporary name for its output");
            return TQVString();
        }
        m_files.push_back(output);
    }
    TQVString commandLine = command + " " + options + " " + inputPath;
    if (!extension.empty())
        commandLine += " " + output;
    QV_LOG(QV_LOG_TRACE, "Cmd: " << commandLine);

    std::vector<std::string> argv{command};
    for (std::string& word : SplitWindowsArguments(options))
        argv.push_back(std::move(word));
    argv.push_back(inputPath);
    if (!extension.empty())
        argv.push_back(output);

    // The window may go while the converter runs and messages are handled.
    QPointer<TREPORT_FORM> self(this);
    const ReportViewerCalls& calls = ReportViewerSettings();
    const std::function<void()> processMessages = calls.ProcessMessages;
    const std::chrono::milliseconds limit = calls.ConverterLimit;
    QVToolRunner runner;
    bool overLimit = false;
    const auto start = std::chrono::steady_clock::now();
    const bool ran = runner.Run(argv, [&] {
        if (processMessages)
            processMessages();
        if (!overLimit && std::chrono::steady_clock::now() - start > limit) {
            overLimit = true;
            runner.Cancel();
        }
    });
    if (self.isNull())
        return TQVString();

    if (overLimit) {
        QV_LOG(QV_LOG_ERROR, "Converter " << command << " ran longer than " << limit.count() << " ms and was ended");
    } else if (!ran) {
        QV_LOG(QV_LOG_ERROR, "Converter " << command << " cannot be started: " << runner.ErrorText());
    } else if (runner.ExitCode() != 0) {
        QV_LOG(QV_LOG_ERROR, "Converter " << command << " failed with exit code " << runner.ExitCode() << ": "
                                          << runner.Output());
    } else if (!extension.empty() && !FileHasBytes(output)) {
        QV_LOG(QV_LOG_ERROR, "Converter " << command << " wrote no output to " << output);
    } else {
        return output;
    }
    // What a failed converter left is no page.
    if (!extension.empty())
        ::unlink(output.c_str());
    return TQVString();
}

void TREPORT_FORM::SaveSize()
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    ini.WriteInteger("ViewerSettings", "frmReportBrowserWidth", width());
    ini.WriteInteger("ViewerSettings", "frmReportBrowserHeight", height());
}

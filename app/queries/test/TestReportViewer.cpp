// The report window with a control that records what it is asked to show:
// the text report's page file and zoom, the window's place and size, the
// real converters of DCMTK on real objects and converters that fail, and the
// hand-over to the desktop's program through the real xdg-open.

#include "ReportViewerTestSupport.h"

#include "../../../platform/vcl/test/WebBrowserTestSupport.h"

#include "QVEnvironment.h"
#include "QVSpawn.h"
#include "TIniFile.h"

#include <dcmtk/dcmdata/dctk.h>

#include <QPainter>
#include <QPdfWriter>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

namespace {

using reportviewer::ReportViewerFixture;
using webtest::RecordingWebBrowser;

constexpr int32_t ReportFlags = navNoHistory | navNoReadFromCache;

class ReportViewer : public ReportViewerFixture
{
protected:
    ReportViewer() { monitors({QRect(0, 0, 1920, 1080)}); }

    // Opens a report as the navigator does and lets its timer show it.
    TREPORT_FORM* open(const TQVString& sr, const TQVString& pdf, IQVDataset* dataset, bool zip)
    {
        OpenReportViewer(sr, pdf, dataset, zip);
        if (ReportForm != nullptr && ReportForm->NewReportTimer->Enabled())
            ReportForm->NewReportTimerTimer();
        return ReportForm;
    }
    RecordingWebBrowser* browserOf(TREPORT_FORM* form) const
    {
        return form != nullptr ? dynamic_cast<RecordingWebBrowser*>(form->browser) : nullptr;
    }
    // An executable script in the test's folder.
    std::string script(const std::string& name, const std::string& body) const
    {
        const std::string path = folder.path() + "/" + name;
        devodirtest::writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0700);
        return path;
    }

    webtest::RecordingBrowsers browsers;
    devodirtest::LogCapture log;
};

TEST_F(ReportViewer, TheTextReportIsAPageFileOfItsOwn)
{
    TreeBigFontSizeDiff = 2;
    auto report = row(std::string("Line one\\.br\\Line two.br"));
    TREPORT_FORM* form = open("", "", report.get(), false);
    ASSERT_NE(form, nullptr);
    RecordingWebBrowser* browser = browserOf(form);
    ASSERT_NE(browser, nullptr);

    const std::string page = workFolder() + "/SRDataset1.html";
    const std::string expected =
        "<HTML><HEAD><STYLE>DIV {\tword-wrap: break-word;       /* Internet Explorer 5.5+ */   font-family: "
        "\"Arial\";    font-size: 16pt; }</STYLE></HEAD><BODY><DIV>Line one<BR>Line two<BR></DIV></BODY></HTML>";
    const std::string written = devodirtest::readFile(page);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.find('\0'), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The last show: blank page, then the file, then the zoom of size 14.
    const auto& calls = browser->Calls;
    ASSERT_GE(calls.size(), 3u);
    const auto& blank = calls[calls.size() - 3];
    const auto& file = calls[calls.size() - 2];
    EXPECT_EQ(blank.url, "about:blank");
    EXPECT_EQ(blank.flags, ReportFlags);
    EXPECT_EQ(file.url, QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString());
    EXPECT_EQ(file.flags, ReportFlags);
    EXPECT_EQ(calls.back().what, "zoom");
    EXPECT_DOUBLE_EQ(calls.back().zoom, 1.5);
    EXPECT_TRUE(browser->isVisibleTo(form));
    // The window holds a copy of the row, not the navigator's.
    ASSERT_NE(form->ReportDataset(), nullptr);
    EXPECT_NE(form->ReportDataset(), report.get());
}

TEST_F(ReportViewer, MarkupInTheTextStaysText)
{
    auto report = row(std::string("a<b & c \"d\">"));
    open("", "", report.get(), false);
    const std::string written = devodirtest::readFile(workFolder() + "/SRDataset1.html");
    EXPECT_NE(written.find("<DIV>a&lt;b &amp; c &quot;d&quot;&gt;</DIV>"), std::string::npos) << written;
}

TEST_F(ReportViewer, TheZoomFollowsTheDefaultFontSize)
{
    struct Case
    {
        int32_t fontSize;
        double zoom;
    };
    const Case cases[] = {{10, 1.0}, {12, 1.25}, {14, 1.5}, {16, 2.0}, {18, 2.5},
                          {20, 3.0}, {22, 3.5},  {13, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontSize);
        DefaultFontSize = c.fontSize;
        auto report = row(std::string("Befund"));
        RecordingWebBrowser* browser = browserOf(open("", "", report.get(), false));
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->Last("zoom"), nullptr);
        EXPECT_DOUBLE_EQ(browser->Last("zoom")->zoom, c.zoom);
    }
    // Switched off: no zoom at all.
    BrowserZoomReport = false;
    auto report = row(std::string("Befund"));
    RecordingWebBrowser* browser = browserOf(open("", "", report.get(), false));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Last("zoom"), nullptr);
}

TEST_F(ReportViewer, ARowWithoutBodyShowsABlankPageWithoutZoom)
{
    auto report = row(std::nullopt);
    OpenReportViewer("", "", report.get(), false);
    ASSERT_NE(ReportForm, nullptr);
    RecordingWebBrowser* browser = browserOf(ReportForm);
    ASSERT_NE(browser, nullptr);
    // The timer's show, after the first show's blank page.
    browser->Calls.clear();
    ReportForm->NewReportTimerTimer();
    EXPECT_EQ(browser->Loads(), std::vector<std::string>{"about:blank"});
    EXPECT_EQ(browser->Last("zoom"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(workFolder() + "/SRDataset1.html"));
}

TEST_F(ReportViewer, AHiddenWindowIsCentredOnTheActiveViewportsMonitor)
{
    MonitorFrames[0]->deleteLater();
    MonitorFrames[0] = nullptr;
    monitors({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)});
    struct Case
    {
        int32_t monitor;
        QPoint place;
    };
    for (const Case& c : {Case{0, QPoint(513, 226)}, Case{1, QPoint(2433, 226)}}) {
        SCOPED_TRACE(c.monitor);
        activeMonitor = c.monitor;
        if (ReportForm != nullptr)
            ReportForm->Hide();
        OpenReportViewer("", "", nullptr, false);
        ASSERT_NE(ReportForm, nullptr);
        EXPECT_EQ(ReportForm->size(), QSize(894, 629));
        EXPECT_EQ(ReportForm->pos(), c.place);
        EXPECT_TRUE(ReportForm->isVisible());
        EXPECT_TRUE(ReportForm->NewReportTimer->Enabled());
    }

    // A shown window opened again keeps its place, in a new window.
    TREPORT_FORM* shown = ReportForm;
    shown->move(300, 200);
    QPointer<TREPORT_FORM> old(shown);
    OpenReportViewer("", "", nullptr, false);
    EXPECT_NE(ReportForm, shown);
    EXPECT_EQ(ReportForm->pos(), QPoint(300, 200));
    // The old one is released once its close has completed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(ReportViewer, TheWindowStaysBelowTheFirstMonitorsHeightAndSavesItsSize)
{
    auto form = std::make_unique<TREPORT_FORM>(nullptr);
    form->SetSize(900, 1078);
    form->Show();
    EXPECT_EQ(form->height(), 1050);
    EXPECT_EQ(form->width(), 900);

    form->SetSize(700, 500);
    form->Close();
    EXPECT_FALSE(form->isVisible());
    const TIniFile ini(GetConfigDir() + "zuvor.ini");
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmReportBrowserWidth", 0), 700);
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "frmReportBrowserHeight", 0), 500);
}

TEST_F(ReportViewer, HidingForgetsTheRowAndTheSrPathOnly)
{
    TREPORT_FORM form(nullptr);
    auto report = row(std::string("Befund"));
    form.SetReport("/tmp/sr.dcm", "/tmp/report.pdf", report.get(), true);
    form.Show();
    form.Hide();
    EXPECT_EQ(form.ReportDataset(), nullptr);
    EXPECT_EQ(form.SRPath(), "");
    EXPECT_EQ(form.PDFPath(), "/tmp/report.pdf");
    EXPECT_TRUE(form.ArchiveReport());
}

// A real SR object of python3-pydicom, copied as the navigator copies it.
class ReportConverters : public ReportViewer
{
protected:
    std::string copyOfSr()
    {
        const std::string copy = MakeReportTempFileName("dcm");
        std::filesystem::copy_file(devodirtest::pydicomFile("test-SR.dcm"), copy);
        return copy;
    }
};

TEST_F(ReportConverters, AnSrObjectIsRenderedByTheSrTool)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dsr2html", "dcmtk"));
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("test-SR.dcm")));
    const std::string sr = copyOfSr();
    TREPORT_FORM* form = open(sr, "", nullptr, false);
    RecordingWebBrowser* browser = browserOf(form);
    ASSERT_NE(browser, nullptr);
    const std::string output = workFolder() + "/SRDataset2.html";
    EXPECT_NE(devodirtest::readFile(output).find("<html"), std::string::npos);
    const std::string expected = QUrl::fromLocalFile(QString::fromStdString(output)).toString().toStdString() + "?";
    ASSERT_FALSE(browser->Loads().empty());
    EXPECT_EQ(browser->Loads().back(), expected);
    EXPECT_EQ(browser->Last("load")->flags, ReportFlags);
    EXPECT_TRUE(browser->Silent());
    EXPECT_EQ(log.count("Cmd: dsr2html -Ec -Ee " + sr + " " + output), 1u);
    // No header editing for an ordinary SR object.
    EXPECT_EQ(log.count("Cmd: dcmodify"), 0u);

    // A renderer with "xml" in its name writes XML.
    SRTool = "dsr2xml";
    SRParams = "";
    browser = browserOf(open(sr, "", nullptr, false));
    ASSERT_NE(browser, nullptr);
    ASSERT_FALSE(browser->Loads().empty());
    const std::string last = browser->Loads().back();
    EXPECT_NE(last.find(".xml?"), std::string::npos) << last;
    const std::string xml = QUrl(QString::fromStdString(last)).toLocalFile().toStdString();
    EXPECT_NE(devodirtest::readFile(xml).find("<?xml"), std::string::npos);
}

TEST_F(ReportConverters, AReportArchiveBecomesBasicTextSrFirst)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dcmodify", "dcmtk"));
    const std::string sr = copyOfSr();
    RecordingWebBrowser* browser = browserOf(open(sr, "", nullptr, true));
    ASSERT_NE(browser, nullptr);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(sr.c_str()).good());
    OFString sopClass;
    file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
    EXPECT_EQ(std::string(sopClass.c_str()), "1.2.840.10008.5.1.4.1.1.88.11");
    EXPECT_EQ(log.count("Cmd: dcmodify -ie -i (0008,0016)=\"1.2.840.10008.5.1.4.1.1.88.11\"  " + sr), 1u);
    // Then the renderer, as for any SR object.
    ASSERT_FALSE(browser->Loads().empty());
    EXPECT_NE(browser->Loads().back().find(".html?"), std::string::npos);
}

TEST_F(ReportConverters, APdfObjectGivesBackItsDocument)
{
    ASSERT_TRUE(devodirtest::SetupProgram("pdf2dcm", "dcmtk"));
    const std::string pdf = folder.path() + "/befund.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        QPainter painter(&writer);
        painter.drawText(200, 200, QStringLiteral("Befund Müller"));
    }
    const std::string object = MakeReportTempFileName("dcm");
    std::string output;
    int error = 0;
    ASSERT_EQ(RunProgramCapture({"pdf2dcm", pdf, object}, output, error), 0) << output;

    RecordingWebBrowser* browser = browserOf(open("", object, nullptr, false));
    ASSERT_NE(browser, nullptr);
    const std::string extracted = workFolder() + "/SRDataset2.pdf";
    EXPECT_EQ(devodirtest::readFile(extracted), devodirtest::readFile(pdf));
    ASSERT_FALSE(browser->Loads().empty());
    EXPECT_EQ(browser->Loads().back(), QUrl::fromLocalFile(QString::fromStdString(extracted)).toString().toStdString());
    EXPECT_EQ(browser->Last("load")->flags, 0);
}

TEST_F(ReportConverters, AConverterThatGivesNothingShowsAnErrorPage)
{
    const std::string sr = copyOfSr();
    struct Case
    {
        const char* what;
        std::string tool;
        std::string logged;
        std::chrono::milliseconds limit;
    };
    // Only the slow converter meets a short limit: a busy machine takes more
    // than 300 ms to start a shell that fails at once.
    constexpr std::chrono::milliseconds Short(300);
    constexpr std::chrono::milliseconds Generous(60000);
    const Case cases[] = {
        {"missing", folder.path() + "/no-such-tool", "cannot be started", Generous},
        {"exits 1", script("fails.sh", "echo kaputt; exit 1"), "failed with exit code 1", Generous},
        {"too slow", script("slow.sh", "exec sleep 30"), "ran longer than 300 ms", Short},
        {"writes nothing", script("silent.sh", "exit 0"), "wrote no output", Generous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SRTool = c.tool;
        ReportViewerSettings().ConverterLimit = c.limit;
        const size_t errorsBefore = log.count("[ERROR]");
        RecordingWebBrowser* browser = browserOf(open(sr, "", nullptr, false));
        ASSERT_NE(browser, nullptr);
        const webtest::BrowserCall* page = browser->Last("html");
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->html.find("Der Befund kann nicht angezeigt werden."), std::string::npos);
        EXPECT_NE(page->html.find(QString::fromStdString(c.tool).toHtmlEscaped().toStdString()), std::string::npos);
        EXPECT_EQ(browser->Loads(), std::vector<std::string>(browser->Loads().size(), "about:blank"));
        EXPECT_EQ(log.count("[ERROR]") - errorsBefore, 1u) << log.text();
        EXPECT_EQ(log.count(c.logged), 1u) << log.text();
    }
    // No output file of the failed converters stays behind.
    for (const std::string& name : devodirtest::fileNamesIn(workFolder()))
        EXPECT_EQ(name.find(".html"), std::string::npos) << name;
}

TEST_F(ReportConverters, NoFreeNameShowsAnErrorPage)
{
    auto report = row(std::string("Befund"));
    ReportTempFileCounter = 65534;
    RecordingWebBrowser* browser = browserOf(open("", "", report.get(), false));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->Last("html"), nullptr);
    EXPECT_NE(browser->Last("html")->html.find("Der Befund kann nicht angezeigt werden."), std::string::npos);
    EXPECT_EQ(browser->Loads(), std::vector<std::string>(browser->Loads().size(), "about:blank"));
    EXPECT_EQ(log.count("The report page cannot be written"), 1u);
}

TEST_F(ReportConverters, AReplacedReportTakesItsFilesAlong)
{
    const std::string sr = copyOfSr();
    auto report = row(std::string("Befund"));
    TREPORT_FORM* first = open("", "", report.get(), false);
    ASSERT_NE(first, nullptr);
    const std::vector<std::string> textFiles = first->WrittenFiles();
    ASSERT_EQ(textFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(textFiles[0]));

    TREPORT_FORM* second = open(sr, "", nullptr, false);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(std::filesystem::exists(textFiles[0]));
    const std::vector<std::string> srFiles = second->WrittenFiles();
    ASSERT_EQ(srFiles.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(srFiles[0]));
    // Shown again (the menu band's button): the new page replaces the old.
    second->ShowReport();
    EXPECT_FALSE(std::filesystem::exists(srFiles[0]));
    ASSERT_EQ(second->WrittenFiles().size(), 1u);
    // Closing clears the report and its files; the object copy is the navigator's.
    const std::string shown = second->WrittenFiles()[0];
    second->Close();
    EXPECT_FALSE(std::filesystem::exists(shown));
    EXPECT_TRUE(std::filesystem::exists(sr));
}

// The real xdg-open, with a desktop set-up of the test's own that sends HTML
// to a script writing down what it was given.
TEST_F(ReportConverters, ExternalReportsGoToTheDesktopsProgramOnce)
{
    ASSERT_TRUE(devodirtest::SetupProgram("xdg-open", "xdg-utils"));
    // xdg-utils split their folder lists at blanks: the desktop set-up lies
    // in a folder without one.
    const std::string record = plainFolder.path() + "/opened.txt";
    const std::string recorder = plainFolder.path() + "/record.sh";
    devodirtest::writeFile(recorder, "#!/bin/sh\necho \"$@\" >> '" + record + "'\n");
    ::chmod(recorder.c_str(), 0700);
    const std::string configHome = plainFolder.path() + "/xdg-config";
    const std::string dataHome = plainFolder.path() + "/xdg-data";
    std::filesystem::create_directories(configHome);
    std::filesystem::create_directories(dataHome + "/applications");
    devodirtest::writeFile(configHome + "/mimeapps.list", "[Default Applications]\ntext/html=befundtest.desktop\n");
    devodirtest::writeFile(dataHome + "/applications/befundtest.desktop",
                           "[Desktop Entry]\nType=Application\nName=Befundtest\nExec=" + recorder +
                               " %f\nMimeType=text/html;\n");
    devodirtest::ScopedEnv xdgConfig("XDG_CONFIG_HOME", configHome);
    devodirtest::ScopedEnv xdgData("XDG_DATA_HOME", dataHome);
    devodirtest::ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    devodirtest::ScopedEnv session("DESKTOP_SESSION", std::nullopt);
    devodirtest::ScopedEnv browserVariable("BROWSER", std::nullopt);
    // xdg-open asks the desktop's defaults only where there is a display;
    // none is opened.
    devodirtest::ScopedEnv display("DISPLAY", std::string(":191"));
    LoadReportExternal = true;

    auto report = row(std::string("Befund extern"));
    OpenReportViewer("", "", report.get(), false);
    TREPORT_FORM* form = ReportForm;
    ASSERT_NE(form, nullptr);
    // The first show's blank page started the close; the report still to
    // come holds it back.
    EXPECT_TRUE(form->CloseTimer->Enabled());
    form->CloseTimerTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->CloseTimer->Enabled());

    form->NewReportTimerTimer();
    const std::string page = workFolder() + "/SRDataset1.html";
    ASSERT_TRUE(std::filesystem::exists(page));
    // Only blank pages reach the window's own control.
    const std::vector<std::string> loads = browserOf(form)->Loads();
    EXPECT_EQ(loads, std::vector<std::string>(loads.size(), "about:blank"));
    form->CloseTimerTimer();
    EXPECT_FALSE(form->isVisible());
    // The close's blank page started the timer once more; the hidden window
    // is not closed again, and the timer stops.
    form->CloseTimerTimer();
    EXPECT_FALSE(form->CloseTimer->Enabled());

    ASSERT_TRUE(suptest::pumpUntil([&] { return !devodirtest::readFile(record).empty(); }));
    EXPECT_EQ(devodirtest::readFile(record), page + "\n");
    // The desktop's program may still be reading it.
    EXPECT_TRUE(std::filesystem::exists(page));
}

} // namespace

// The report window with the real web engine on an X server of its own: a
// report the real image server serves, read back from the page; a script's
// alert that leaves no dialog; a PDF report; screenshots of both reports.
// The parent case starts this program again under xvfb-run for the child
// case (DISABLED_..., run only so).

#include "ReportViewerTestSupport.h"
#include "SeriesQueryTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "QVSpawn.h"
#include "TCppWebBrowser.h"
#include "WebEngineBrowserView.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <set>

namespace {

constexpr const char* TextShotVariable = "DEVODIR_REPORT_TEXT_SHOT";
constexpr const char* PdfShotVariable = "DEVODIR_REPORT_PDF_SHOT";

// The web engine shares its OpenGL contexts with the application's, which
// must be said before the application object is made: this base comes first.
struct SharedOpenGlContexts
{
    SharedOpenGlContexts() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
};

class ReportScreenChild : public SharedOpenGlContexts, private uitest::ProgramSkin, public seriesquery::SeriesQueryServer
{
protected:
    ReportScreenChild() : savedQueryText(QueryTextReports), savedNames(ComparMorvikReportNames)
    {
        world.monitors({QRect(0, 0, 1920, 1080)});
        InstallWebEngineBrowser();
        QueryTextReports = true;
        ComparMorvikReportNames = false;
    }
    ~ReportScreenChild() override
    {
        QueryTextReports = savedQueryText;
        ComparMorvikReportNames = savedNames;
        SetWebBrowserViewMaker(nullptr);
    }

    // Waits until the window's page has loaded; whether it loaded well.
    static bool loaded(TREPORT_FORM* form)
    {
        QWebEngineView* view = nullptr;
        bool finished = false;
        bool ok = false;
        const bool done = suptest::pumpUntil([&] {
            if (view == nullptr && form->browser->View() != nullptr) {
                view = qobject_cast<QWebEngineView*>(form->browser->View());
                if (view == nullptr)
                    return false;
                QObject::connect(view->page(), &QWebEnginePage::loadFinished, view, [&](bool result) {
                    finished = true;
                    ok = result;
                });
            }
            return finished && !form->browser->Busy();
        });
        if (view != nullptr)
            QObject::disconnect(view->page(), &QWebEnginePage::loadFinished, view, nullptr);
        return done && ok;
    }

    static std::string pageText(QWebEngineView* view)
    {
        std::string text;
        bool done = false;
        view->page()->toPlainText([&](const QString& plain) {
            text = plain.toStdString();
            done = true;
        });
        EXPECT_TRUE(suptest::pumpUntil([&] { return done; }));
        return text;
    }

    // Waits until the window shows a page (a white area of at least a fifth
    // of it: the engine paints, and its PDF viewer renders, a while after
    // the load), then saves the X server's screen.
    static void shoot(TREPORT_FORM* form, const char* variable)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        bool painted = false;
        while (!painted && std::chrono::steady_clock::now() < deadline) {
            // The engine's frames arrive as events: a second of them between
            // two looks.
            const auto look = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < look) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const QImage shown = screen->grabWindow(0, form->x(), form->y(), form->width(), form->height()).toImage();
            int64_t white = 0;
            for (int32_t y = 0; y < shown.height(); y += 2)
                for (int32_t x = 0; x < shown.width(); x += 2)
                    white += qGray(shown.pixel(x, y)) > 245 ? 1 : 0;
            painted = white * 4 * 5 > static_cast<int64_t>(shown.width()) * shown.height();
        }
        EXPECT_TRUE(painted);
        const char* path = std::getenv(variable);
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(screen->grabWindow(0).save(QString::fromUtf8(path), "PNG"));
    }

    reportviewer::ReportViewerWorld world;
    bool savedQueryText;
    bool savedNames;
};

TEST_F(ReportScreenChild, DISABLED_ShowsReportsInTheWebEngine)
{
    // A text report of the image server, asked as the navigator asks.
    connect(zaz);
    zaz.query("INSERT INTO ZazReport (Accession, Body, ReportDate, Format, Text, Family, Given, BirthDate, Version) "
              "VALUES ('A1', 'Befund Zeile eins.brZeile zwei: Müller <unauffällig>', '20240102', 'TXT', "
              "'CT Thorax', '', '', '', '1')");
    TElTreeItem* patient = seriesquery::addNavigatorRow(tree, nullptr, {{0x0010, 0x0010, "Meier^Anna"}});
    TElTreeItem* study =
        seriesquery::addNavigatorRow(tree, patient, {{0x0010, 0x0010, "Meier^Anna"}, {0x0008, 0x0050, "A1"}});
    queryIODReports();
    ASSERT_EQ(study->Count(), 1);
    auto* item = static_cast<TItemData*>(study->Child(0)->Data);
    ASSERT_TRUE(item != nullptr && item->IsReport());
    std::unique_ptr<IQVDataset> answer(queryIODSingleReport(item->GetDataset()));
    ASSERT_NE(answer, nullptr);
    OpenReportViewer("", "", answer.get(), false);
    answer.reset();
    TREPORT_FORM* form = ReportForm;
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(loaded(form));
    auto* view = qobject_cast<QWebEngineView*>(form->browser->View());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->url().isLocalFile());
    const std::string text = pageText(view);
    EXPECT_NE(text.find("Befund Zeile eins\nZeile zwei: Müller <unauffällig>"), std::string::npos) << text;
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.5);
    // Loaded without a history entry.
    EXPECT_FALSE(view->history()->canGoBack());
    shoot(form, TextShotVariable);

    // A script's alert: answered silently, no dialog, the script goes on.
    const std::string alerting = world.folder.path() + "/alert.html";
    devodirtest::writeFile(alerting, "<html><body><script>alert('Achtung'); document.title = 'weiter';"
                                     "</script></body></html>");
    form->browser->SetSilent(true);
    form->browser->Navigate(alerting, navNoHistory);
    EXPECT_TRUE(suptest::pumpUntil([&] { return view->title() == QStringLiteral("weiter"); }));
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && qobject_cast<QDialog*>(window) != nullptr) << window->windowTitle().toStdString();

    // A PDF report, through the real converter.
    const std::string pdf = world.folder.path() + "/befund.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(400, 1000, QStringLiteral("Befund als PDF"));
    }
    const std::string object = MakeReportTempFileName("dcm");
    std::string output;
    int error = 0;
    ASSERT_EQ(RunProgramCapture({"pdf2dcm", pdf, object}, output, error), 0) << output;
    OpenReportViewer("", object, nullptr, false);
    form = ReportForm;
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(loaded(form));
    view = qobject_cast<QWebEngineView*>(form->browser->View());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->url().toString().endsWith(QStringLiteral(".pdf")));
    shoot(form, PdfShotVariable);
}

// The parent: the child on a new X server.
TEST(ReportScreen, ReportsShowInTheWebEngineUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    ASSERT_TRUE(devodirtest::SetupProgram("pdf2dcm", "dcmtk"));
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path shots = program.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    const std::filesystem::path textShot = shots / "report-viewer-text.png";
    const std::filesystem::path pdfShot = shots / "report-viewer-pdf.png";
    std::filesystem::remove(textShot);
    std::filesystem::remove(pdfShot);
    devodirtest::TempFolder work("devodir-report-shot");
    const std::string log = work.file("xvfb.log");
    const std::string command =
        devodirtest::WebEngineChildEnvironment() + TextShotVariable + "='" + textShot.string() + "' " +
        PdfShotVariable + "='" + pdfShot.string() + "' xvfb-run -a -s '-screen 0 1920x1080x24' '" + program.string() +
        "' --gtest_filter=ReportScreenChild.DISABLED_ShowsReportsInTheWebEngine " + devodirtest::kRunChildCases +
        " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << devodirtest::readFile(log);
    for (const auto& shot : {textShot, pdfShot}) {
        SCOPED_TRACE(shot.string());
        QImage picture(QString::fromStdString(shot.string()));
        ASSERT_FALSE(picture.isNull());
        // More than a blank screen: the window's page with its text.
        std::set<QRgb> colours;
        for (int32_t y = 0; y < picture.height(); y += 3)
            for (int32_t x = 0; x < picture.width(); x += 3)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8u);
    }
}

} // namespace

#include "TDcmDownLoadThread.h"

#include "ControllerGlobals.h"
#include "FormatFloat.h"
#include "HubMessages.h"
#include "WinWindows.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace {

// A stand-in for the controller window that collects the posted command texts.
class CommandTextWindow
{
public:
    CommandTextWindow()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char arg0[] = "app_integration_tests";
            static char* argv[] = {arg0, nullptr};
            static std::unique_ptr<QCoreApplication> application = std::make_unique<QCoreApplication>(argc, argv);
        }
        m_window = RegisterWindow(&m_receiver, "TDownloadTextSink", [this](UINT message, WPARAM, LPARAM number) -> LRESULT {
            TQVString text;
            if (message == WM_KV_COMMAND_TEXT && TakePostedCommandText(number, text))
                texts.push_back(text);
            return 0;
        });
        m_previous = DataFormHandle;
        DataFormHandle = m_window;
    }
    ~CommandTextWindow()
    {
        DataFormHandle = m_previous;
        DestroyWindow(m_window);
    }

    // Runs the posted messages.
    std::vector<std::string> received()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return texts;
    }

    std::vector<std::string> texts;

private:
    QObject m_receiver;
    HWND m_window = nullptr;
    HWND m_previous = nullptr;
};

TEST(DownloadCallbacks, StatusLinesAreLoggedWithAnEmptyLineAfterAddresses)
{
    CommandTextWindow window;
    DownloadStatusCallback("http://portal/zuvor/a.txt");
    DownloadStatusCallback("HTTPS://portal/b.txt");
    DownloadStatusCallback("Download beendet: 5 Bytes");
    EXPECT_EQ(window.received(),
              (std::vector<std::string>{"zuvor:\\\\DSTA:http://portal/zuvor/a.txt", "zuvor:\\\\DSTA:",
                                        "zuvor:\\\\DSTA:HTTPS://portal/b.txt", "zuvor:\\\\DSTA:",
                                        "zuvor:\\\\DSTA:Download beendet: 5 Bytes"}));
}

TEST(DownloadCallbacks, ProgressPostsSpeedAndPercentOnlyWhenNotZero)
{
    TDcmDownLoadThread thread(true); // captures the number format
    CommandTextWindow window;
    const DownloadProgressRecord nothing{0.0f, 0.0f};
    DownloadProgressCallback(&nothing);
    DownloadProgressCallback(nullptr);
    EXPECT_TRUE(window.received().empty());
    const DownloadProgressRecord some{1234.5f, 12.25f};
    DownloadProgressCallback(&some);
    const QLocale locale;
    EXPECT_EQ(window.received(),
              (std::vector<std::string>{"zuvor:\\\\CSPE:" + FormatFloat("###,##0.00", 12.25, locale) + " kb/s",
                                        "zuvor:\\\\FDON:" + FormatFloat("###,##0.00", 1234.5, locale)}));
}

} // namespace

namespace {

TEST(DownloadCallbacks, WithoutTheLibraryAnIndexDownloadPostsNothing)
{
    TDcmDownLoadThread thread(true);
    ASSERT_FALSE(TDcmDownLoadThread::LibraryLoaded());
    CommandTextWindow window;
    devodirtest::TempFolder folder("download-nolib-post");
    thread.DownloadIndexFile("http://127.0.0.1:1/zuvor/calls/c1.txt", folder.path() + "/c1.txt", folder.path());
    EXPECT_TRUE(window.received().empty());
}

} // namespace

#include "TDcmDownLoadThread.h"

#include "CommandTextWindow.h"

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

using downloadtest::CommandTextWindow;

namespace {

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
              (std::vector<std::string>{"zuvor:\\\\CSPE:" + FormatFloat("###,##0.00", 12.25, locale) + " KB/s",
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

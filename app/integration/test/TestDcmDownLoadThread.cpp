#include "TDcmDownLoadThread.h"

#include "SettingsGlobals.h"
#include "TRegistry.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using devodirtest::ScopedEnv;
using devodirtest::TempFolder;

namespace {

TEST(DownloadThreadNames, SplitProxyServer)
{
    struct Case
    {
        const char* value;
        const char* host;
        const char* port;
    };
    const std::vector<Case> cases = {
        {"h:8080", "h", "8080"},
        {"http=a:1;https=b:2", "a", "1"},
        {"https=b:2", "b", "2"},
        {"ftp=c:3", "", ""},
        {"socks=d:4", "d", "4"},
        {"HTTP=a:1", "a", "1"},
        {"myhttphost:80", "", ""}, // holds "htt": read as a list without an entry
        {"h", "", ""},
        {"h:x", "h", "x"},
    };
    for (const Case& c : cases) {
        TQVString host, port;
        TDcmDownLoadThread::SplitProxyServer(c.value, host, port);
        EXPECT_EQ(host, c.host) << c.value;
        EXPECT_EQ(port, c.port) << c.value;
    }
}

TEST(DownloadThreadNames, UrlFileName)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://h/zuvor/calls/c1.txt", "c1.txt"}, {"a/b/", "b"}, {"a//", ""},
        {"a\\b\\c.ini", "c.ini"},                   {"plain", ""},  {"", ""},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(TDcmDownLoadThread::UrlFileName(url), name) << url;
}

TEST(DownloadThreadNames, PortalBaseOfUrlLooksBehindTheHost)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://portal/zuvor/calls/c1.txt", "http://portal/"},
        {"http://zuvorhost/zuvor/a.txt", "http://zuvorhost/"},
        {"http://filesrv/x/files/a.txt", "http://filesrv/x/"},
        {"http://portal/app\\files\\a.txt", "http://portal/app\\"},
        {"http://portal/ZUVOR/calls/c1.txt", ""},
        {"http://portal/Files/a.txt", ""},
        {"http://portal", ""},
        {"base/zuvor/a.txt", "base/"},
    };
    for (const auto& [url, base] : cases)
        EXPECT_EQ(TDcmDownLoadThread::PortalBaseOfUrl(url), base) << url;
}

class DownloadThreadProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseIEProxy = true;
        UseProxyServer = "zuvorproxy";
        UseProxyPort = 3128;
        UseProxyUser = "zu";
        UseProxyPass = "zp";
    }

    void writeKey(int enable, const char* server, const char* user = nullptr, const char* password = nullptr)
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS", true));
        registry.WriteInteger("PROXYENABLE", enable);
        registry.WriteString("PROXYSERVER", server);
        if (user)
            registry.WriteString("PROXYUSER", user);
        if (password)
            registry.WriteString("PROXYPASS", password);
    }

    TempFolder m_config{"download-proxy"};
    ScopedEnv m_configPath{"KV_CFG_PATH", m_config.path()};
    ScopedEnv m_proxy{"http_proxy", std::nullopt};
    ScopedEnv m_proxyUpper{"HTTP_PROXY", std::nullopt};
};

TEST_F(DownloadThreadProxyTest, EnabledKeyGivesTheProxyOfTheRun)
{
    writeKey(1, "http=127.0.0.1:3130;https=b:2", "pu", "pp");
    TDcmDownLoadThread thread(true);
    thread.Configure(m_config.path());
    EXPECT_EQ(UseProxyServer, "127.0.0.1");
    EXPECT_EQ(UseProxyPort, 3130);
    EXPECT_EQ(UseProxyUser, "pu");
    EXPECT_EQ(UseProxyPass, "pp");
}

TEST_F(DownloadThreadProxyTest, DisabledKeyClearsTheConfiguredProxy)
{
    writeKey(0, "127.0.0.1:3130");
    TDcmDownLoadThread thread(true);
    thread.Configure(m_config.path());
    EXPECT_EQ(UseProxyServer, "");
    EXPECT_EQ(UseProxyPort, 0);
    EXPECT_EQ(UseProxyUser, "");
}

TEST_F(DownloadThreadProxyTest, WithoutInternetSettingsTheConfiguredProxyStays)
{
    UseIEProxy = false;
    writeKey(1, "127.0.0.1:3130");
    TDcmDownLoadThread thread(true);
    thread.Configure(m_config.path());
    EXPECT_EQ(UseProxyServer, "zuvorproxy");
    EXPECT_EQ(UseProxyPort, 3128);
}

TEST_F(DownloadThreadProxyTest, NonNumericPortBecomesZero)
{
    writeKey(1, "h:x");
    TDcmDownLoadThread thread(true);
    thread.Configure(m_config.path());
    EXPECT_EQ(UseProxyServer, "h");
    EXPECT_EQ(UseProxyPort, 0);
}

TEST_F(DownloadThreadProxyTest, WithoutTheKeyTheEnvironmentAnswers)
{
    {
        ScopedEnv proxy("http_proxy", std::string("http://us%40er:p%3Ass@127.0.0.1:3131/"));
        EXPECT_TRUE(TDcmDownLoadThread::IsIEProxyEnabled());
        EXPECT_EQ(TDcmDownLoadThread::ReadIEProxySetting(1), "127.0.0.1");
        EXPECT_EQ(TDcmDownLoadThread::ReadIEProxySetting(2), "3131");
        EXPECT_EQ(TDcmDownLoadThread::ReadIEProxySetting(3), "us@er");
        EXPECT_EQ(TDcmDownLoadThread::ReadIEProxySetting(4), "p:ss");
        EXPECT_EQ(TDcmDownLoadThread::ReadIEProxySetting(5), "");
    }
    {
        ScopedEnv proxy("HTTP_PROXY", std::string("127.0.0.1:3132"));
        EXPECT_TRUE(TDcmDownLoadThread::IsIEProxyEnabled());
        EXPECT_EQ(TDcmDownLoadThread::ReadIEProxySetting(2), "3132");
    }
    EXPECT_FALSE(TDcmDownLoadThread::IsIEProxyEnabled());
}

TEST(DownloadThreadWithoutLibrary, DownloadProducesNoFileAndDeletesTheOlderOne)
{
    // The test program's folder holds no download library.
    TDcmDownLoadThread thread(true);
    ASSERT_FALSE(TDcmDownLoadThread::LibraryLoaded());
    TempFolder folder("download-nolib");
    const std::string file = folder.path() + "/old.ini";
    devodirtest::writeFile(file, "older");
    EXPECT_FALSE(thread.DownloadFile("http://127.0.0.1:1/x", file));
    EXPECT_FALSE(std::filesystem::exists(file));
    devodirtest::writeFile(file, "older");
    thread.DownloadIndexFile("http://127.0.0.1:1/zuvor/x", file, folder.path());
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace

#include "TDcmDownLoadThread.h"

#include "CommandTextWindow.h"
#include "DownloadTestSettings.h"
#include "LighttpdPeer.h"
#include "SettingsGlobals.h"
#include "TinyproxyPeer.h"
#include "TRegistry.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using downloadtest::CommandTextWindow;
using httppeers::LighttpdPeer;

namespace {

bool anyLineHas(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The download thread over the library of the build, its settings as
// zuvor.ini's defaults, no proxy from anywhere.
class DownloadThreadLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        downloadtest::UseBuildLibraryWithoutProxy(1);
        DeleteServerWebFile = false;
        m_thread = std::make_unique<TDcmDownLoadThread>(true);
        ASSERT_TRUE(TDcmDownLoadThread::LibraryLoaded());
        m_thread->SetAuthentication("", "", "");
        m_thread->Configure(m_folder.path());
    }
    void TearDown() override
    {
        m_thread.reset();
        TDcmDownLoadThread::LibraryFile = nullptr;
        DeleteServerWebFile = false;
    }

    devodirtest::TempFolder m_folder{"download-thread"};
    devodirtest::ScopedEnv m_configPath{"KV_CFG_PATH", m_folder.path()};
    devodirtest::ScopedEnv m_proxy{"http_proxy", std::nullopt};
    std::unique_ptr<TDcmDownLoadThread> m_thread;
};

TEST_F(DownloadThreadLibraryTest, FailedDownloadStillDeletesTheOlderFile)
{
    LighttpdPeer server(m_folder.path() + "/server");
    server.putFile("/auth/OndrelCfg.ini", "[Cloud]\n");
    const std::string file = m_folder.path() + "/OndrelCfg.ini";
    devodirtest::writeFile(file, "older");
    EXPECT_FALSE(m_thread->DownloadFile(server.url("/auth/OndrelCfg.ini"), file));
    EXPECT_FALSE(std::filesystem::exists(file));
    m_thread->SetAuthentication("user10char", "pass5", "");
    ASSERT_TRUE(m_thread->DownloadFile(server.url("/auth/OndrelCfg.ini"), file));
    EXPECT_EQ(devodirtest::readFile(file), "[Cloud]\n");
    EXPECT_TRUE(anyLineHas(server.accessLog(), " user10char \"GET /auth/OndrelCfg.ini HTTP/1.1\" 200"));
}

TEST_F(DownloadThreadLibraryTest, IndexFileIsReportedAndDeletedOnThePortal)
{
    LighttpdPeer server(m_folder.path() + "/server");
    server.putFile("/zuvor/calls/c1.txt", "call");
    server.putFile("/ZUVOR/calls/c1.txt", "call");
    server.putFile("/inc/delList.asp", "deleted");
    DeleteServerWebFile = true;
    CommandTextWindow window;
    const std::string local = m_folder.path() + "/c1.txt";
    m_thread->DownloadIndexFile(server.url("/zuvor/calls/c1.txt"), local, m_folder.path());
    EXPECT_EQ(devodirtest::readFile(local), "call");
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() + "/001.tmp"));
    std::vector<std::string> posted = window.received();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "zuvor:\\\\WEBF:" + local), 1);
    std::vector<std::string> log = server.accessLog();
    EXPECT_TRUE(anyLineHas(log, "\"GET /inc/delList.asp?textfile=c1.txt HTTP/1.1\" 200"));

    // With the folder in capitals the base is empty: nothing is asked.
    m_thread->DownloadIndexFile(server.url("/ZUVOR/calls/c1.txt"), local, m_folder.path());
    log = server.accessLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("delList") != std::string::npos; }), 1);
}

TEST_F(DownloadThreadLibraryTest, MissingIndexPostsNothing)
{
    LighttpdPeer server(m_folder.path() + "/server");
    CommandTextWindow window;
    m_thread->DownloadIndexFile(server.url("/zuvor/calls/none.txt"), m_folder.path() + "/none.txt", m_folder.path());
    const std::vector<std::string> posted = window.received();
    EXPECT_FALSE(anyLineHas(posted, "WEBF:"));
    EXPECT_TRUE(anyLineHas(posted, "DSTA:Download fehlgeschlagen: HTTP 404"));
}

TEST_F(DownloadThreadLibraryTest, ProxyOfTheInternetSettings)
{
    LighttpdPeer server(m_folder.path() + "/server");
    server.putFile("/p.txt", "proxied");
    httppeers::TinyproxyPeer proxy(m_folder.path());
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS", true));
        registry.WriteInteger("PROXYENABLE", 1);
        registry.WriteString("PROXYSERVER", "127.0.0.1:" + std::to_string(proxy.port()));
    }
    UseIEProxy = true;
    m_thread->Configure(m_folder.path());
    const std::string file = m_folder.path() + "/p.txt";
    ASSERT_TRUE(m_thread->DownloadFile(server.url("/p.txt"), file));
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS", false));
        registry.WriteInteger("PROXYENABLE", 0);
    }
    UseProxyServer = "127.0.0.1";
    UseProxyPort = proxy.port();
    m_thread->Configure(m_folder.path());
    EXPECT_EQ(UseProxyServer, "");
    ASSERT_TRUE(m_thread->DownloadFile(server.url("/p.txt"), file));
    const std::vector<std::string> log = server.accessLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("tinyproxy"), std::string::npos) << log[0];
    EXPECT_EQ(log[1].find("tinyproxy"), std::string::npos) << log[1];
}

TEST_F(DownloadThreadLibraryTest, ProxyCredentialsOfTheInternetSettings)
{
    LighttpdPeer server(m_folder.path() + "/server");
    server.putFile("/p.txt", "proxied");
    httppeers::TinyproxyPeer proxy(m_folder.path(), "puser", "ppass");
    auto writeSettings = [&](const char* password) {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS", true));
        registry.WriteInteger("PROXYENABLE", 1);
        registry.WriteString("PROXYSERVER", "127.0.0.1:" + std::to_string(proxy.port()));
        registry.WriteString("PROXYUSER", "puser");
        registry.WriteString("PROXYPASS", password);
    };
    UseIEProxy = true;
    const std::string file = m_folder.path() + "/p.txt";

    writeSettings("ppass");
    m_thread->Configure(m_folder.path());
    EXPECT_EQ(UseProxyUser, "puser");
    EXPECT_EQ(UseProxyPass, "ppass");
    ASSERT_TRUE(m_thread->DownloadFile(server.url("/p.txt"), file));
    EXPECT_EQ(devodirtest::readFile(file), "proxied");
    std::vector<std::string> log = server.accessLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("tinyproxy"), std::string::npos) << log[0];

    // The proxy refuses a wrong password: nothing reaches the server.
    writeSettings("falsch");
    m_thread->Configure(m_folder.path());
    EXPECT_FALSE(m_thread->DownloadFile(server.url("/p.txt"), file));
    EXPECT_EQ(server.accessLog().size(), 1u);
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS", false));
        registry.WriteInteger("PROXYENABLE", 0);
    }
}

TEST_F(DownloadThreadLibraryTest, WithoutTheKeyTheProxyVariableIsUsed)
{
    LighttpdPeer server(m_folder.path() + "/server");
    server.putFile("/p.txt", "proxied");
    httppeers::TinyproxyPeer proxy(m_folder.path(), "puser", "ppass");
    devodirtest::ScopedEnv variable("http_proxy", "http://puser:ppass@127.0.0.1:" + std::to_string(proxy.port()));
    UseIEProxy = true;
    m_thread->Configure(m_folder.path());
    EXPECT_EQ(UseProxyUser, "puser");
    const std::string file = m_folder.path() + "/p.txt";
    ASSERT_TRUE(m_thread->DownloadFile(server.url("/p.txt"), file));
    const std::vector<std::string> log = server.accessLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("tinyproxy"), std::string::npos) << log[0];
}

} // namespace

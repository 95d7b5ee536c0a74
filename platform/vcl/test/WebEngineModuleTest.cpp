// The program's web engine module: loaded only when a control first shows a
// page other than "about:blank", and a module that cannot be loaded leaves
// the control without an engine instead of ending the program.

#include "DevodirTestSupport.h"
#include "OpenGlDriver.h"
#include "TCppWebBrowser.h"
#include "VclTestSupport.h"
#include "WebEngineModule.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Leaves the process without an engine maker, as the test program starts.
struct EngineMakerReset
{
    ~EngineMakerReset() { SetWebBrowserViewMaker(nullptr); }
};

TEST(WebEngineModule, AModuleThatCannotBeLoadedLeavesTheControlWithoutAnEngine)
{
    devodirtest::TempFolder folder("devodir-webmodule");
    devodirtest::writeFile(folder.file("libdevodir_webengine.so"), "not a shared library");
    const TQVString paths[] = {folder.file("missing.so"), folder.file("libdevodir_webengine.so")};
    EngineMakerReset reset;
    for (const TQVString& path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        InstallWebEngineModule(path);
        TCppWebBrowser first(nullptr);
        first.Navigate(folder.file("page.html"), navNoHistory);
        TCppWebBrowser second(nullptr);
        second.Navigate(folder.file("page.html"), navNoHistory);
        EXPECT_EQ(first.View(), nullptr);
        EXPECT_EQ(second.View(), nullptr);
        EXPECT_FALSE(WebEngineModuleLoaded());
        // The load is tried once; each control without an engine says so.
        EXPECT_EQ(log.count("Cannot load the web engine " + path), 1u);
        EXPECT_EQ(log.count("The web browser control has no engine"), 2u);
    }
}

// The real module is loaded in the program's and the AddressSanitizer
// builds only: Chromium's threads inside WebEngine are not built with
// ThreadSanitizer and hand work between them in ways it cannot see, as the
// report and portal screen tests, which stay out of that build, show too.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WEBENGINE_MODULE_UNDER_TSAN 1
#endif
#endif
#if !defined(WEBENGINE_MODULE_UNDER_TSAN) && !defined(__SANITIZE_THREAD__)

bool WebEngineMapped()
{
    return devodirtest::readFile("/proc/self/maps").find("libQt6WebEngineCore") != std::string::npos;
}

// The child half: the real module, in a process of its own (WebEngine stays
// loaded until the process ends).
TEST(WebEngineModule, DISABLED_TheModuleIsLoadedWithTheFirstPage)
{
    EngineMakerReset reset;
    const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
    InstallWebEngineModule(DEVODIR_WEBENGINE_MODULE);
    EXPECT_FALSE(WebEngineMapped());
    TCppWebBrowser browser(nullptr);
    browser.Navigate("about:blank", navNoHistory);
    EXPECT_EQ(browser.View(), nullptr);
    EXPECT_FALSE(WebEngineModuleLoaded());
    EXPECT_FALSE(WebEngineMapped());

    // The application was made without an OpenGL context to share, as the
    // program's is: no OpenGL driver is loaded for a start without pages.
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);

    devodirtest::TempFolder folder("devodir-webmodule");
    devodirtest::writeFile(folder.file("page.html"), "<html><body>Befund</body></html>");
    browser.Navigate(folder.file("page.html"), navNoHistory);
    ASSERT_NE(browser.View(), nullptr);
    EXPECT_TRUE(WebEngineModuleLoaded());
    EXPECT_TRUE(WebEngineMapped());
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), localeBefore);
    // The engine found the context it shares with, made before it was loaded.
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    devodirtest::KeepOpenGlDriversLoaded();
    EXPECT_TRUE(QOpenGLContext::globalShareContext()->isValid());
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

TEST(WebEngineModule, TheModuleIsLoadedWithTheFirstPage)
{
    // WebEngine needs OpenGL: the child runs on an X server of its own.
    ASSERT_TRUE(devodirtest::SetupXvfb());
    devodirtest::TempFolder work("devodir-webmodule-child");
    const std::string output = work.file("child.txt");
    std::vector<std::string> added = {"QT_QPA_PLATFORM=xcb", "QTWEBENGINE_DISABLE_SANDBOX=1",
                                      "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu --disable-background-networking"};
    // Under AddressSanitizer: Chromium inside WebEngine frees some objects
    // through a base of another size; that check is off for this child only.
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr)
        added.push_back(std::string("ASAN_OPTIONS=") + asan + ":new_delete_type_mismatch=0");
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS", "ASAN_OPTIONS"}, added);
    const int status = devodirtest::SpawnAndWait(
        {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", std::filesystem::canonical("/proc/self/exe").string(),
         "--gtest_filter=WebEngineModule.DISABLED_TheModuleIsLoadedWithTheFirstPage", devodirtest::kRunChildCases},
        environment, output);
    const std::string text = devodirtest::readFile(output);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    // Qt WebEngine says so when it finds no context to share as it is loaded
    // or as its first view is made.
    EXPECT_EQ(text.find("seems to be initialized from a plugin"), std::string::npos) << text;
    EXPECT_EQ(text.find("WebEngineContext used before"), std::string::npos) << text;
}

#endif

} // namespace

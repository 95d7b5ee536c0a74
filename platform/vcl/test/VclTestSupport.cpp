#include "VclTestSupport.h"

#include "TApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <memory>

namespace {

bool g_german = false;

class VclEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Pin the locale before Qt reads it; without de_DE the tests that
        // need it skip.
        locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        if (german != static_cast<locale_t>(nullptr)) {
            freelocale(german);
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            g_german = true;
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // As the program makes it: no OpenGL context shared from the start;
        // the engine module's test sees the module make one as it is loaded.
        m_application = std::make_unique<TApplication>(m_argc, m_argv);
    }

    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 3;
    char m_arg0[16] = "vcl_tests";
    char m_arg1[16] = "first";
    char m_arg2[1] = "";
    char* m_argv[4] = {m_arg0, m_arg1, m_arg2, nullptr};
    std::unique_ptr<TApplication> m_application;
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new VclEnvironment);

} // namespace

bool GermanLocaleActive()
{
    return g_german;
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// The program asked from a terminal: --help, -h, --version and -v print the
// usage or the README's version and end with status 0 without a window (no
// display is given: a start of the window system would abort the process)
// and without handing anything to a running instance.

#include "TestShellSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// The version the README names ("- **Version**: 0.1.0.0 ...").
std::string ReadmeVersion()
{
    const std::string readme = shelltest::readFile(std::string(DEVODIR_DATA_DIR) + "/../README.md");
    std::smatch found;
    return std::regex_search(readme, found, std::regex(R"(\*\*Version\*\*: ([0-9.]+))")) ? found[1].str()
                                                                                          : std::string();
}

struct InfoCase
{
    const char* name;
    const char* argument;
    bool version;
};

class InfoSwitchesProcess : public ::testing::TestWithParam<InfoCase>
{
};

TEST_P(InfoSwitchesProcess, AnswerOnTheTerminalWithoutAWindow)
{
    shelltest::TempFolder runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DEVODIR_UNATTENDED"})
        env.remove(name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    // Under the leak check the child's suppression statistics would reach
    // its standard error, which must hold nothing of the program's.
    if (env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS", env.value("LSAN_OPTIONS") + ":print_suppressions=0");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(DEVODIR_PROGRAM, {QString::fromLatin1(GetParam().argument)});
    ASSERT_TRUE(program.waitForStarted(-1));
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(program.exitCode(), 0) << out << err;
    EXPECT_EQ(err, "");
    if (GetParam().version) {
        const std::string version = ReadmeVersion();
        ASSERT_FALSE(version.empty()) << "README.md names no version";
        EXPECT_EQ(out, "Devodir " + version + "\n");
    } else {
        EXPECT_EQ(out.rfind("Usage: devodir ", 0), 0u) << out;
        for (const char* named : {"--help", "--version", "PATH:", "zuvor:"})
            EXPECT_NE(out.find(named), std::string::npos) << named << " missing in\n" << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, InfoSwitchesProcess,
                         ::testing::Values(InfoCase{"Help", "--help", false}, InfoCase{"H", "-h", false},
                                           InfoCase{"Version", "--version", true}, InfoCase{"V", "-v", true}),
                         [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

} // namespace

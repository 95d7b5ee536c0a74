// A module of ours loaded on first use: its entry, a module that cannot be
// loaded or lacks the entry (logged once), a new path after a failure, the
// load from several threads at once, and the process locale across the load.

#include "LazyModule.h"
#include "QVEnvironment.h"
#include "WinapiTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace winapitest;

namespace {

using LocaleEntry = const char* (*)();

constexpr const char* TestModuleEntry = "LazyTestModuleLocale";

class LazyModuleTest : public ::testing::Test
{
protected:
    // A copy of the test module of its own: the loader maps a file once per
    // process, and its constructor runs when the copy is loaded.
    TQVString freshModule()
    {
        const TQVString copy = m_folder.file("module" + std::to_string(m_copies++) + ".so");
        std::filesystem::copy_file(LAZY_TEST_MODULE, std::string(copy));
        return copy;
    }

    TempFolder m_folder{"devodir-lazymodule"};
    devodirtest::LogCapture m_log;
    int m_copies = 0;
};

TEST_F(LazyModuleTest, TheModuleIsLoadedAtTheFirstUseAndStays)
{
    LazyModule module("test module", "unused.so", TestModuleEntry);
    module.setPath(freshModule());
    EXPECT_FALSE(module.loaded());
    const auto entry = module.entryAs<LocaleEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(module.loaded());
    EXPECT_EQ(module.entry(), reinterpret_cast<void*>(entry));
    // A path given once the module is loaded changes nothing.
    module.setPath(m_folder.file("missing.so"));
    EXPECT_EQ(module.entry(), reinterpret_cast<void*>(entry));
    EXPECT_TRUE(module.loaded());
    EXPECT_EQ(m_log.text(), "");
}

struct LazyFailureCase
{
    const char* name;
    const char* file; // in the test folder; empty: the test module
    const char* entry;
    bool loaded;
    const char* logged; // after "<path>"
};

class LazyModuleFailure : public LazyModuleTest, public ::testing::WithParamInterface<LazyFailureCase>
{
};

TEST_P(LazyModuleFailure, AnswersNullAndIsLoggedOnce)
{
    const LazyFailureCase& c = GetParam();
    devodirtest::writeFile(m_folder.file("text.so"), "not a shared library");
    const TQVString path = *c.file != '\0' ? m_folder.file(c.file) : freshModule();
    LazyModule module("test module", "unused.so", c.entry);
    module.setPath(path);
    EXPECT_EQ(module.entry(), nullptr);
    EXPECT_EQ(module.entry(), nullptr);
    EXPECT_EQ(module.loaded(), c.loaded);
    const std::string expected =
        std::string(c.loaded ? "The" : "Cannot load the") + " test module " + path + c.logged;
    EXPECT_EQ(m_log.count(expected), 1u) << m_log.text();
    EXPECT_EQ(m_log.lines().size(), 1u) << m_log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LazyModuleFailure,
    ::testing::Values(LazyFailureCase{"MissingFile", "missing.so", TestModuleEntry, false, ": "},
                      LazyFailureCase{"NotASharedLibrary", "text.so", TestModuleEntry, false, ": "},
                      LazyFailureCase{"WithoutTheEntry", "", "NoSuchEntry", true,
                                      " has no entry NoSuchEntry"}),
    [](const ::testing::TestParamInfo<LazyFailureCase>& info) { return std::string(info.param.name); });

TEST_F(LazyModuleTest, AFailedLoadGivesWayToANewPath)
{
    LazyModule module("test module", "unused.so", TestModuleEntry);
    module.setPath(m_folder.file("missing.so"));
    EXPECT_EQ(module.entry(), nullptr);
    module.setPath(freshModule());
    EXPECT_NE(module.entry(), nullptr);
    EXPECT_TRUE(module.loaded());
}

TEST_F(LazyModuleTest, WithoutAPathTheFileInTheProgramsFolderIsLoaded)
{
    LazyModule module("test module", "no-such-module.so", TestModuleEntry);
    EXPECT_EQ(module.entry(), nullptr);
    std::string folder = GetExeDir();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    EXPECT_EQ(m_log.count("Cannot load the test module " + folder + "no-such-module.so: "), 1u)
        << m_log.text();
}

// Threads that ask at once share one load: one entry for all, one log line.
TEST_F(LazyModuleTest, ThreadsAskingAtOnceShareOneLoad)
{
    const TQVString paths[] = {freshModule(), m_folder.file("missing.so")};
    for (const TQVString& path : paths) {
        SCOPED_TRACE(path);
        LazyModule module("test module", "unused.so", TestModuleEntry);
        module.setPath(path);
        constexpr size_t threads = 8;
        std::vector<void*> entries(threads, reinterpret_cast<void*>(1));
        std::latch start(threads);
        {
            std::vector<std::jthread> workers;
            for (size_t i = 0; i < threads; ++i)
                workers.emplace_back([&, i] {
                    start.arrive_and_wait();
                    entries[i] = module.entry();
                });
        }
        for (void* entry : entries)
            EXPECT_EQ(entry, entries.front());
        EXPECT_EQ(entries.front() != nullptr, module.loaded());
        EXPECT_EQ(m_log.count("Cannot load the test module " + path), module.loaded() ? 0u : 1u);
    }
}

// The module's constructor sets the locale; the program keeps its own: the
// user's locale with "C" numbers, as the program sets it at its start.
TEST_F(LazyModuleTest, TheProcessLocaleIsKeptAcrossTheLoad)
{
    devodirtest::ScopedCLocale user("de_DE.UTF-8");
    ASSERT_TRUE(user.ok());
    devodirtest::ScopedCLocale numbers("C", LC_NUMERIC);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    LazyModule module("test module", "unused.so", TestModuleEntry);
    module.setPath(freshModule());
    const auto entry = module.entryAs<LocaleEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry(), "C.UTF-8");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

} // namespace

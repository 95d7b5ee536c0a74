/*
 * Checks the program's log from its smallest parts up to many threads writing at once. The usual
 * path is to set the switches in the environment, open the log in a temporary folder with a fixed
 * start time, write through QV_LOG and read the file back. The open stream and the threshold are
 * shared by the whole process, so a test that opens the log itself calls ResetLogForTests first.
 * The switches must be in place before the log is opened. The fixed start time makes the file's
 * name known beforehand.
 */
#include "DevodirTestSupport.h"
#include "IQVCriticalSection.h"
#include "QVLog.h"
#include "QVLogLevel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using devodirtest::OpenedLog;
using devodirtest::ScopedEnv;
using devodirtest::TempFolder;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Each opening of the log writes this line after an empty one; its length is compared exactly.
const std::string kRule(137, '-');

// One whole log line: timestamp, tag, thread tag, message, FILE tail, LINE.
const std::regex kLine(R"(^(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)\t(\[[A-Z? ]{5}\])\t(\[[ \d]{4}\d\d*\])\t(.*)\t\t\t\t\[ FILE:([^/\\]*)  LINE:(\d+) \]$)");

// Builds a start time from ordinary calendar numbers. std::tm counts years from 1900 and months
// from 0, so February 2019 is stored as 119 and 1.
std::tm startTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// ------------------------------------------------------------- small parts

TEST(CoreLogParts, TagsAndPadding)
{
    EXPECT_EQ(LogLevelTag(QV_LOG_TRACE), "[TRACE]");
    EXPECT_EQ(LogLevelTag(QV_LOG_DEBUG), "[DEBUG]");
    EXPECT_EQ(LogLevelTag(QV_LOG_INFO), "[INFO ]");
    EXPECT_EQ(LogLevelTag(QV_LOG_WARN), "[WARN ]");
    EXPECT_EQ(LogLevelTag(QV_LOG_ERROR), "[ERROR]");
    EXPECT_EQ(LogLevelTag(QV_LOG_FATAL), "[FATAL]");
    // A number between the known levels is not rounded to the nearest one; it gets question marks
    // of the same width.
    EXPECT_EQ(LogLevelTag(12345), "[?????]");
    // Short thread numbers are padded on the left to five places to keep the columns straight;
    // longer ones are kept whole, so no two threads share a tag through cutting.
    EXPECT_EQ(LogThreadTag(123), "[  123]");
    EXPECT_EQ(LogThreadTag(12345), "[12345]");
    EXPECT_EQ(LogThreadTag(1234567), "[1234567]");
    EXPECT_EQ(LogThreadTag(), LogThreadTag(::gettid()));
    // Only a single character gets a zero in front; an empty text stays empty.
    EXPECT_EQ(PadTwoDigits("5"), "05");
    EXPECT_EQ(PadTwoDigits("12"), "12");
    EXPECT_EQ(PadTwoDigits(""), "");
}

TEST(CoreLogParts, StampsOfAStartTime)
{
    // The small numbers show that each field is filled up with zeros to its fixed width.
    const std::tm t = startTime(2019, 2, 1, 3, 4, 5);
    EXPECT_EQ(LogTimestamp(t), "01.02.2019 03:04:05");
    // The name puts the year first, so the order of the names is the order of the times. Pruning
    // relies on this.
    EXPECT_EQ(LogFileName(t), "Devodir_20190201_030405.log");
    EXPECT_EQ(LogFileName(startTime(2024, 12, 31, 23, 59, 58)), "Devodir_20241231_235958.log");
}

TEST(CoreLogParts, LevelNames)
{
    EXPECT_EQ(LogLevelFromName("TRACE"), 0);
    EXPECT_EQ(LogLevelFromName("DEBUG"), 10000);
    EXPECT_EQ(LogLevelFromName("INFO"), 20000);
    EXPECT_EQ(LogLevelFromName("WARN"), 30000);
    EXPECT_EQ(LogLevelFromName("ERROR"), 40000);
    EXPECT_EQ(LogLevelFromName("FATAL"), 50000);
    // A name that does not match exactly, be it through lower case or a blank at the end, gives 0,
    // the level of TRACE. A mistyped level thus logs more, never less.
    EXPECT_EQ(LogLevelFromName("info"), 0);
    EXPECT_EQ(LogLevelFromName("Info "), 0);
    EXPECT_EQ(LogLevelFromName(""), 0);
}

// ----------------------------------------------------------- the switches

struct SwitchCase
{
    const char* enabled; // nullptr: unset
    const char* level;
    bool expectOpen;
    // Looked at only when the log is expected to open; the 0 in the other rows is a filler.
    int32_t expectThreshold;
};

class CoreLogSwitches : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(CoreLogSwitches, DecideWhetherAndFromWhichLevelTheLogWrites)
{
    const SwitchCase& c = GetParam();
    TempFolder folder;
    ResetLogForTests();
    // The null test is needed because a std::string must not be built from a null pointer; null
    // becomes nullopt, which is unset.
    ScopedEnv enabled("KV_LOGENABLED", c.enabled ? std::optional<std::string>(c.enabled) : std::nullopt);
    ScopedEnv level("KV_LOGLEVEL", c.level ? std::optional<std::string>(c.level) : std::nullopt);
    OpenLogIn(folder.path(), startTime(2019, 2, 1, 3, 4, 5));
    EXPECT_EQ(LogStream != nullptr, c.expectOpen);
    EXPECT_EQ(fs::exists(folder.path() + "/Devodir_20190201_030405.log"), c.expectOpen);
    // A log that is switched off has no threshold worth checking; it reports FATAL as its level
    // name instead.
    if (c.expectOpen)
        EXPECT_EQ(LogLevelThreshold, c.expectThreshold);
    else
        EXPECT_EQ(LogLevelName(), "FATAL");
    ResetLogForTests();
}

// The log is on unless it is switched off: unset, empty, "1" and "true" open it, while another
// text such as "TRUE" or "yes" keeps it shut. Without a level the threshold is INFO (20000).
// "info" is no known name and gives 0.
INSTANTIATE_TEST_SUITE_P(Environment, CoreLogSwitches,
                         ::testing::Values(SwitchCase{nullptr, nullptr, true, 20000},
                                           SwitchCase{"", "", true, 20000},
                                           SwitchCase{"1", "WARN", true, 30000},
                                           SwitchCase{"true", "DEBUG", true, 10000},
                                           SwitchCase{"1", "info", true, 0},
                                           SwitchCase{"TRUE", nullptr, false, 0},
                                           SwitchCase{"0", nullptr, false, 0},
                                           SwitchCase{"yes", nullptr, false, 0}));

struct DatasetCase
{
    const char* enabled;
    const char* level;
    const char* dataset;
    bool expect;
};

class CoreLogDatasetSwitch : public ::testing::TestWithParam<DatasetCase>
{
};

// Dumps need three things together: the log enabled, a level of DEBUG or TRACE, and the dataset
// switch itself.
TEST_P(CoreLogDatasetSwitch, WantsDumpsOnlyAtTraceOrDebug)
{
    const DatasetCase& c = GetParam();
    ResetLogForTests();
    ScopedEnv enabled("KV_LOGENABLED", std::string(c.enabled));
    ScopedEnv level("KV_LOGLEVEL", std::string(c.level));
    ScopedEnv dataset("KV_LOGDATASET", c.dataset ? std::optional<std::string>(c.dataset) : std::nullopt);
    // The result is not used. This test opens no log, so this is the one call to the log's
    // switches between setting them and asking about the dumps.
    IsLogEnabled();
    EXPECT_EQ(IsDatasetLogEnabled(), c.expect);
    ResetLogForTests();
}

// Each refused row breaks one condition: the level INFO, the dataset switch unset, the dataset
// switch in capitals, and the log disabled.
INSTANTIATE_TEST_SUITE_P(Environment, CoreLogDatasetSwitch,
                         ::testing::Values(DatasetCase{"1", "INFO", "1", false},
                                           DatasetCase{"1", "DEBUG", "1", true},
                                           DatasetCase{"1", "TRACE", "true", true},
                                           DatasetCase{"1", "DEBUG", nullptr, false},
                                           DatasetCase{"1", "DEBUG", "TRUE", false},
                                           DatasetCase{"0", "DEBUG", "1", false}));

// ---------------------------------------------------------- file and lines

TEST(CoreLog, OpensInTheTempFolderWithTheStartStamp)
{
    TempFolder temp;
    ScopedEnv tmpdir("TMPDIR", temp.path());
    ScopedEnv enabled("KV_LOGENABLED", std::nullopt);
    ResetLogForTests();
    // LogFolder only has to name the place here; the folder's existence is checked after OpenLog.
    EXPECT_EQ(LogFolder(), temp.path() + "/Devodir/Log");
    OpenLog();
    ASSERT_NE(LogStream, nullptr);
    // The braces matter: with round brackets this line would declare a function named file.
    const fs::path file{std::string(LogFilePath())};
    EXPECT_EQ(file.parent_path().string(), temp.path() + "/Devodir/Log");
    // OpenLog takes no start time from the test, so only the pattern of the name can be checked.
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(Devodir_\d{8}_\d{6}\.log)")));
    EXPECT_TRUE(fs::exists(file));
    struct stat st {};
    // The folder above Log is the one that must be closed to other users, since it bars the way to
    // whatever lies below it.
    ASSERT_EQ(::stat((temp.path() + "/Devodir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Opening again within the process changes nothing.
    const TQVString first = LogFilePath();
    OpenLog();
    EXPECT_EQ(LogFilePath(), first);
    ResetLogForTests();
}

TEST(CoreLog, RefusesAFolderThatIsASymbolicLink)
{
    TempFolder temp;
    // A real, empty folder as the link's target: had the log followed the link, a file would turn
    // up here.
    const std::string target = temp.path() + "/elsewhere";
    fs::create_directory(target);
    const std::string link = temp.path() + "/Log";
    fs::create_directory_symlink(target, link);
    ScopedEnv enabled("KV_LOGENABLED", std::string("1"));
    ResetLogForTests();
    OpenLogIn(link, startTime(2019, 2, 1, 3, 4, 5));
    EXPECT_EQ(LogStream, nullptr);
    EXPECT_TRUE(fs::is_empty(target));
    ResetLogForTests();
}

TEST(CoreLog, StartsWithAnEmptyLineAndTheRule)
{
    OpenedLog log("INFO");
    EXPECT_EQ(fs::path(std::string(LogFilePath())).filename(), "Devodir_20190201_030405.log");
    // The whole file is compared, so opening must write nothing beyond these two lines.
    EXPECT_EQ(log.content(), "\n" + kRule + "\n");
}

TEST(CoreLog, AppendsToTheFileOfTheSameSecond)
{
    TempFolder folder;
    ScopedEnv enabled("KV_LOGENABLED", std::string("1"));
    // Both runs use the same start time and so the same file name; the second must add to the file
    // and not empty it.
    for (int run = 0; run < 2; ++run) {
        ResetLogForTests();
        OpenLogIn(folder.path(), startTime(2019, 2, 1, 3, 4, 5));
        // FATAL, because this test leaves KV_LOGLEVEL as it finds it and FATAL passes each of the
        // named thresholds.
        QV_LOG(QV_LOG_FATAL, "run " << run);
    }
    // Read before the reset, while LogFilePath still belongs to the second run.
    const auto all = devodirtest::splitLines(devodirtest::readFile(LogFilePath()));
    ResetLogForTests();
    // Two runs of three lines each: the empty line, the rule and the message. Indexes 3 and 4 are
    // therefore the start of the second run.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[3], "");
    EXPECT_EQ(all[4], kRule);
}

TEST(CoreLog, LineLayout)
{
    OpenedLog log("TRACE");
    // The QV_LOG call has to stay directly below this line, or the expected number is wrong.
    const int line = __LINE__ + 1;
    QV_LOG(QV_LOG_INFO, "hello " << 42 << " wörld");
    const auto body = log.bodyLines();
    ASSERT_EQ(body.size(), 1u);
    // The matches point into body[0] and do not copy it, so body must live as long as m is used.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(body[0], m, kLine)) << body[0];
    EXPECT_EQ(m[2], "[INFO ]");
    EXPECT_EQ(m[3], std::string(LogThreadTag()));
    EXPECT_EQ(m[4], "hello 42 wörld");
    EXPECT_EQ(m[5], "TestCoreLog.cpp");
    EXPECT_EQ(m[6], std::to_string(line));
    // The timestamp is the local time of the line.
    EXPECT_EQ(m[1].str().size(), 19u);
}

TEST(CoreLog, FileTailIsTheTextAfterTheLastSlashOrBackslash)
{
    OpenedLog log("TRACE");
    // WriteLogLine is called directly because it takes the file and line as arguments, while
    // QV_LOG fills in the place of the call.
    WriteLogLine(QV_LOG_ERROR, "a", "C:\\src\\win.cpp", 1);
    WriteLogLine(QV_LOG_ERROR, "b", "/home/x/src/unix.cpp", 2);
    // Whichever separator comes last counts, so both kinds may be mixed in one path.
    WriteLogLine(QV_LOG_ERROR, "c", "mixed/dir\\tail.cpp", 3);
    WriteLogLine(QV_LOG_ERROR, "d", "plain.cpp", 4);
    const auto body = log.bodyLines();
    ASSERT_EQ(body.size(), 4u);
    EXPECT_THAT(body[0], ::testing::EndsWith("\t[ FILE:win.cpp  LINE:1 ]"));
    EXPECT_THAT(body[1], ::testing::EndsWith("\t[ FILE:unix.cpp  LINE:2 ]"));
    EXPECT_THAT(body[2], ::testing::EndsWith("\t[ FILE:tail.cpp  LINE:3 ]"));
    EXPECT_THAT(body[3], ::testing::EndsWith("\t[ FILE:plain.cpp  LINE:4 ]"));
}

TEST(CoreLog, ThresholdSkipsLowerLevelsWithoutBuildingTheMessage)
{
    OpenedLog log("WARN");
    int built = 0;
    // Counts how often a message is really put together, since it runs only when the streamed
    // expression is evaluated.
    auto counted = [&] { return ++built; };
    QV_LOG(QV_LOG_TRACE, "trace " << counted());
    QV_LOG(QV_LOG_INFO, "info " << counted());
    QV_LOG(QV_LOG_WARN, "warn " << counted());
    QV_LOG(QV_LOG_FATAL, "fatal " << counted());
    // Only WARN and FATAL were evaluated. An expression inside QV_LOG must therefore have no
    // effect the program depends on: below the threshold it does not run.
    EXPECT_EQ(built, 2);
    const auto body = log.bodyLines();
    ASSERT_EQ(body.size(), 2u);
    EXPECT_THAT(body[0], HasSubstr("\t[WARN ]\t"));
    // The number is 1 because the two calls before this one never ran the counter.
    EXPECT_THAT(body[0], HasSubstr("\twarn 1\t"));
    EXPECT_THAT(body[1], HasSubstr("\t[FATAL]\t"));
}

TEST(CoreLog, LowerCaseLevelNameWritesEverything)
{
    // "info" is not a known name and gives the threshold 0, which even TRACE (0) reaches.
    OpenedLog log("info");
    QV_LOG(QV_LOG_TRACE, "t");
    EXPECT_EQ(log.bodyLines().size(), 1u);
}

// A log that cannot be written (its disk full, its file not to be opened) is
// told on the terminal once, and the program goes on.
struct UnwritableLogCase
{
    const char* name;
    // Puts an obstacle at the log file's own path before the log is opened.
    std::function<void(const std::string& file)> prepare;
    const char* told;
};

class CoreLogUnwritable : public ::testing::TestWithParam<UnwritableLogCase>
{
};

TEST_P(CoreLogUnwritable, IsToldOnTheTerminalOnce)
{
    TempFolder folder;
    ScopedEnv enabled("KV_LOGENABLED", std::string("1"));
    ScopedEnv level("KV_LOGLEVEL", std::string("INFO"));
    // The name must be the one OpenLogIn derives from the start time below, or the obstacle would
    // lie beside the log and not in its way.
    GetParam().prepare(folder.path() + "/Devodir_20190201_030405.log");
    ResetLogForTests();
    ::testing::internal::CaptureStderr();
    // Opened with the capture already running, since a file that cannot be opened may be reported
    // right here.
    OpenLogIn(folder.path(), startTime(2019, 2, 1, 3, 4, 5));
    // Fifty lines of more than 200 characters come to over 10,000 characters, so that a report for
    // each failure would show up as many reports.
    for (int i = 0; i < 50; ++i)
        QV_LOG(QV_LOG_WARN, "line " << i << std::string(200, 'x'));
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    ResetLogForTests();
    EXPECT_THAT(terminal, HasSubstr(GetParam().told));
    EXPECT_THAT(terminal, HasSubstr("Devodir_20190201_030405.log"));
    // Counts the reports by how they begin. The file name inside a report does not count, as it
    // goes on with an underscore after Devodir and not with a colon.
    size_t lines = 0;
    for (size_t at = terminal.find("Devodir: "); at != std::string::npos; at = terminal.find("Devodir: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << terminal;
}

// The two rows fail at different moments. A link to /dev/full can be opened and fails only when
// bytes are written; a folder under the file's name cannot be opened for writing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreLogUnwritable,
    ::testing::Values(
        // A full disk: every write fails with ENOSPC.
        UnwritableLogCase{"DiskFull",
                          [](const std::string& file) { fs::create_symlink("/dev/full", file); },
                          "No space left on device"},
        UnwritableLogCase{"FileNotOpened", [](const std::string& file) { fs::create_directory(file); },
                          "no log: the file"}),
    [](const ::testing::TestParamInfo<UnwritableLogCase>& info) { return std::string(info.param.name); });

TEST(CoreLog, WritingLeavesErrnoAlone)
{
    OpenedLog log("TRACE");
    // Set after the log was opened, so only the writing of the line is tested. Code may thus log a
    // failed call first and look at errno afterwards.
    errno = ETIMEDOUT;
    QV_LOG(QV_LOG_INFO, "x");
    EXPECT_EQ(errno, ETIMEDOUT);
}

// A lock that counts how it is used.
class CountingLock : public IQVCriticalSection
{
public:
    // The counters belong to the test, because the lock itself is handed over to the log and
    // cannot be asked later. They must outlive it.
    CountingLock(std::atomic<int>& enters, std::atomic<int>& leaves) : m_enters(enters), m_leaves(leaves) {}
    void enter() override
    {
        m_mutex.lock();
        // Counted while the mutex is held, as leave does too, so the counts follow the order in
        // which the lock was taken.
        ++m_enters;
    }
    void leave() override
    {
        ++m_leaves;
        m_mutex.unlock();
    }

private:
    std::mutex m_mutex;
    std::atomic<int>& m_enters;
    std::atomic<int>& m_leaves;
};

TEST(CoreLog, WritesUnderTheLockItWasGiven)
{
    TempFolder folder;
    ScopedEnv enabled("KV_LOGENABLED", std::string("1"));
    ScopedEnv level("KV_LOGLEVEL", std::string("TRACE"));
    ResetLogForTests();
    std::atomic<int> enters{0}, leaves{0};
    // The log becomes the lock's owner here.
    OpenLogIn(folder.path(), startTime(2019, 2, 1, 3, 4, 5), std::make_unique<CountingLock>(enters, leaves));
    QV_LOG(QV_LOG_INFO, "one");
    QV_LOG(QV_LOG_INFO, "two");
    // One enter for each line. Opening also wrote the empty line and the rule, but did so without
    // this lock, or the count would be higher than 2.
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(leaves, 2);
    // Lets go of the log while the counters that its lock refers to still exist.
    ResetLogForTests();
}

// Threads writing numbered lines of 300 'x' at once ("writer t line i xxx..."):
// long messages make a torn write likely if lines were not serialised.
void writeConcurrently(int threadCount, int lineCount)
{
    const std::string filler(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The writer's number is copied because the loop changes t while the thread runs. The
        // filler may be shared by reference, since the function joins all threads before it goes
        // away.
        threads.emplace_back([t, lineCount, &filler] {
            for (int i = 0; i < lineCount; ++i)
                QV_LOG(QV_LOG_INFO, "writer " << t << " line " << i << " " << filler);
        });
    }
    // Without the join, destroying a running std::thread would end the program.
    for (auto& thread : threads)
        thread.join();
}

TEST(CoreLog, ConcurrentWritersNeverInterleaveALine)
{
    OpenedLog log("TRACE");
    // The message pattern below reads the writer as one digit, so this must not exceed 10.
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    writeConcurrently(kThreads, kLines);
    const auto body = log.bodyLines();
    // 8 writers with 300 lines each make 2400; a lost or doubled line shows up here before the
    // contents are looked at.
    ASSERT_EQ(body.size(), static_cast<size_t>(kThreads * kLines));
    // A writer not seen yet starts at 0, the number of its first line.
    std::map<int, int> nextLine;
    std::map<int, std::string> tagOfWriter;
    const std::regex message(R"(writer (\d) line (\d+) (x+))");
    for (const std::string& text : body) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, kLine)) << text;
        // The text is copied into a variable because the second match points into it; a temporary
        // would be gone by then.
        const std::string msg = m[4];
        std::smatch mm;
        ASSERT_TRUE(std::regex_match(msg, mm, message)) << msg;
        const int writer = std::stoi(mm[1]);
        // Lines of different writers may mix freely, but within one writer the numbers must rise
        // by one without a gap.
        EXPECT_EQ(std::stoi(mm[2]), nextLine[writer]++) << "lines of one writer stay in order";
        EXPECT_EQ(mm[3].length(), 300);
        // Each writer's lines carry its own thread tag.
        if (tagOfWriter.count(writer) == 0)
            tagOfWriter[writer] = m[3];
        EXPECT_EQ(m[3], tagOfWriter[writer]);
    }
    std::set<std::string> tags;
    for (const auto& [writer, tag] : tagOfWriter)
        tags.insert(tag);
    // The set drops equal tags, so its size is right only if each writer had a tag of its own.
    EXPECT_EQ(tags.size(), static_cast<size_t>(kThreads));
}

// A test's capture with no log open: the lines of threads writing at once
// must each land once and whole, or counting them means nothing.
TEST(CoreLog, ACaptureWithoutAnOpenLogKeepsConcurrentLinesWhole)
{
    // Makes sure the lines go to the capture alone, with no log left open by an earlier test.
    ResetLogForTests();
    devodirtest::LogCapture capture;
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    writeConcurrently(kThreads, kLines);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& text : lines)
        ASSERT_TRUE(std::regex_match(text, kLine)) << text;
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(capture.count("writer " + std::to_string(t) + " line 7 "), 1u) << t;
}

// ------------------------------------------------------------------ pruning

TEST(CoreLog, PruningKeepsTheNineteenLargestNamesPlusTheNewFile)
{
    TempFolder folder;
    // 25 log files whose names differ in case, so only a case-insensitive
    // order keeps the right ones; other entries are left alone.
    std::vector<std::string> names;
    // The names carry the days 01 to 25 of one month, switch between upper and lower case from
    // file to file, and have the ending in capitals on every third.
    for (int i = 0; i < 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s_201801%02d_000000.%s", (i % 2) ? "devodir" : "DEVODIR", i + 1,
                      (i % 3) ? "log" : "LOG");
        names.push_back(name);
        std::ofstream(folder.path() + "/" + name) << "old";
    }
    std::ofstream(folder.path() + "/keep.txt") << "x";
    // Ends in .log but is a folder, so it must be neither removed nor counted among the log files.
    fs::create_directory(folder.path() + "/folder.log");
    ScopedEnv enabled("KV_LOGENABLED", std::string("1"));
    ResetLogForTests();
    // Pruning happens as part of opening the log; the test does not call it itself.
    OpenLogIn(folder.path(), startTime(2019, 2, 1, 3, 4, 5));
    ResetLogForTests();

    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        present.insert(entry.path().filename().string());
    // 25 files less the 19 kept leaves 6 to remove, so the days 01 to 06 go. Comparing plain bytes
    // would put capitals before small letters and remove the days 01, 03, 05, 07, 09 and 11
    // instead.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(present.count(names[i]), i >= 6 ? 1u : 0u) << names[i];
    EXPECT_EQ(present.count("Devodir_20190201_030405.log"), 1u);
    EXPECT_EQ(present.count("keep.txt"), 1u);
    EXPECT_EQ(present.count("folder.log"), 1u);
    // 19 old logs, the new one, and the two entries that are no log files: 22 in all, so nothing
    // else was left behind.
    EXPECT_EQ(present.size(), 19u + 1u + 2u);
}

TEST(CoreLog, PruningAMissingFolderDoesNothing)
{
    TempFolder folder;
    // The folder below the temporary one was never made. Pruning must take that as nothing to do,
    // without an exception.
    EXPECT_NO_THROW(PruneLogFiles(folder.path() + "/missing"));
}

} // namespace

// What the cloud upload window keeps: the account and hide flag in
// zuvor.ini, the upload marks in ondrel.ini (written by the upload thread
// while the GUI thread reads), the link texts and their opening, and the
// activation document of a new account.

#include "OndrelState.h"

#include "CloudCalls.h"
#include "DevodirTestSupport.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using devodirtest::readFile;
using devodirtest::writeFile;

// Runs the account, hide flag and upload mark functions against real ini files in a temporary
// folder and checks both sides of each call: the globals and the text on disk. KV_CFG_PATH leads
// the functions to that folder, and zuvor() and marks() name the two files so that a test can read
// or change them behind the functions' back. The account and the hide flag also live in globals
// that outlast a test, so the destructor resets them. The later tests in the file cover the links
// and the activation document and use fixtures or folders of their own.
class OndrelStateTest : public ::testing::Test
{
protected:
    ~OndrelStateTest() override
    {
        OndrelCurrentEmail.clear();
        OndrelCurrentPuk.clear();
        OndrelHide = false;
    }

    std::string zuvor() const { return config.file("zuvor.ini"); }
    std::string marks() const { return config.file("ondrel.ini"); }

    // Must stay before configPath, which takes its path from here; destruction runs the other way
    // round.
    devodirtest::TempFolder config{"ondrel-state"};
    devodirtest::ScopedEnv configPath{"KV_CFG_PATH", config.path()};
};

TEST_F(OndrelStateTest, TheAccountIsStoredWithItsPukAndLoadedBack)
{
    SaveOndrelAccount("anna@beispiel.de", "PUK-1");
    EXPECT_EQ(OndrelCurrentEmail, "anna@beispiel.de");
    EXPECT_EQ(OndrelCurrentPuk, "PUK-1");
    // An existing account (no PUK) keeps the older PUK entry of another address.
    SaveOndrelAccount("bert@beispiel.de", "");
    const TIniFile ini(zuvor());
    // The "?" is the default for a missing key, so a key that was not written cannot be mistaken
    // for an empty value.
    EXPECT_EQ(ini.ReadString("Ondrel", "OndrelEmail", "?"), "bert@beispiel.de");
    EXPECT_EQ(ini.ReadString("PUK", "anna@beispiel.de", "?"), "PUK-1");
    EXPECT_FALSE(ini.ValueExists("PUK", "bert@beispiel.de"));

    // Marker values: the load has to replace both, the PUK by an empty text because bert has no
    // entry.
    OndrelCurrentEmail = "x";
    OndrelCurrentPuk = "y";
    LoadOndrelAccount();
    EXPECT_EQ(OndrelCurrentEmail, "bert@beispiel.de");
    EXPECT_EQ(OndrelCurrentPuk, "");

    // Changes just the stored address. The load then finds PUK-1 again, which shows that the PUK
    // is looked up by address and not kept with the account.
    TIniFile(zuvor()).WriteString("Ondrel", "OndrelEmail", "anna@beispiel.de");
    LoadOndrelAccount();
    EXPECT_EQ(OndrelCurrentPuk, "PUK-1");

    // Forgetting the address: nothing is loaded, the PUK entry stays.
    SaveOndrelAccount("", "");
    LoadOndrelAccount();
    EXPECT_EQ(OndrelCurrentEmail, "");
    EXPECT_EQ(OndrelCurrentPuk, "");
    EXPECT_EQ(TIniFile(zuvor()).ReadString("PUK", "anna@beispiel.de", "?"), "PUK-1");
}

TEST_F(OndrelStateTest, TheHideFlagIsWrittenBothWays)
{
    SaveOndrelHide(true);
    EXPECT_TRUE(OndrelHide);
    EXPECT_EQ(TIniFile(zuvor()).ReadString("Ondrel", "Hide", "?"), "1");
    SaveOndrelHide(false);
    EXPECT_FALSE(OndrelHide);
    EXPECT_EQ(TIniFile(zuvor()).ReadString("Ondrel", "Hide", "?"), "0");
}

TEST_F(OndrelStateTest, MarksBelongToTheirAddressAndAreErasedWithIt)
{
    const TQVString file = "/daten/studie 1/CT_small.dcm";
    EXPECT_FALSE(IsOndrelUploaded(file, "anna@beispiel.de"));
    MarkOndrelUploaded(file, "anna@beispiel.de");
    MarkOndrelUploaded(file, "bert@beispiel.de");
    EXPECT_TRUE(IsOndrelUploaded(file, "anna@beispiel.de"));
    EXPECT_FALSE(IsOndrelUploaded("/daten/studie 1/MR_small.dcm", "anna@beispiel.de"));
    // A mark is a key named after the full path, blanks included, in a section named after the
    // address, with the value 1.
    EXPECT_EQ(TIniFile(marks()).ReadString("anna@beispiel.de", file, "?"), "1");

    // A zero value counts as not uploaded.
    TIniFile(marks()).WriteString("anna@beispiel.de", "/daten/null.dcm", "0");
    EXPECT_FALSE(IsOndrelUploaded("/daten/null.dcm", "anna@beispiel.de"));

    // Erasing takes the whole section of one address; the mark for the same file under bert stays.
    ClearOndrelUploadState("anna@beispiel.de");
    EXPECT_FALSE(IsOndrelUploaded(file, "anna@beispiel.de"));
    EXPECT_TRUE(IsOndrelUploaded(file, "bert@beispiel.de"));
    EXPECT_EQ(TIniFile(marks()).ReadSections(), std::vector<TQVString>{"bert@beispiel.de"});
}

// The upload thread marks while the GUI thread reads the marks and, as
// "Neu übertragen" does, erases and marks another address: no mark is lost.
TEST_F(OndrelStateTest, MarksOfTheUploadThreadSurviveTheGuiThreadsWork)
{
    constexpr int kFiles = 500;
    const auto name = [](int i) { return TQVString("/daten/serie/bild" + std::to_string(i) + ".dcm"); };
    // Set after the last mark, so the loop below keeps reading and writing the same file for as
    // long as the other thread is marking.
    std::atomic<bool> done{false};
    std::thread upload([&] {
        for (int i = 0; i < kFiles; ++i)
            MarkOndrelUploaded(name(i), "anna@beispiel.de");
        done = true;
    });
    int rounds = 0;
    while (!done) {
        IsOndrelUploaded(name(rounds % kFiles), "anna@beispiel.de");
        // Marks fall on rounds 0, 10 and 20, and round 29 erases the section again. The file thus
        // keeps gaining and losing a section while the other thread adds its keys.
        if (rounds % 10 == 0)
            MarkOndrelUploaded(name(rounds), "bert@beispiel.de");
        if (rounds % 30 == 29)
            ClearOndrelUploadState("bert@beispiel.de");
        ++rounds;
    }
    // Joined before the assertions: a failing ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the program.
    upload.join();
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(IsOndrelUploaded(name(i), "anna@beispiel.de")) << name(i);
    // Exactly 500 keys: none lost and none written twice.
    EXPECT_EQ(TIniFile(marks()).ReadSection("anna@beispiel.de").size(), static_cast<size_t>(kFiles));
    // Every line of the file is a section, or a key with its value.
    for (std::string line : devodirtest::splitLines(readFile(marks()))) {
        // A blank line with a CR LF ending may still hold its CR here. Without this step it would
        // count as text and fail the check below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            EXPECT_TRUE(line.front() == '[' || line.find(".dcm=1") != std::string::npos) << line;
        }
    }
}

TEST(OndrelLinkText, IsCutAfterDeOnlyWhereTheHostEndsThere)
{
    // The text is cut where the host ends in .de, before a port or a path. A .de inside the host
    // (cloud.dental.com) or in the path (/a.de/b) leaves the address whole.
    const std::pair<const char*, const char*> cases[] = {
        {"https://x.de/a", "https://x.de"},
        {"https://x.de", "https://x.de"},
        {"https://x.de:8443/a", "https://x.de"},
        {"https://cloud.beispiel.de/start?x=1", "https://cloud.beispiel.de"},
        {"https://x.com/a", "https://x.com/a"},
        {"https://cloud.dental.com/a", "https://cloud.dental.com/a"},
        {"https://x.com/a.de/b", "https://x.com/a.de/b"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(UrlUpToDomain(url), shown) << url;
}

// Replaces the call that starts the browser by one that records its arguments, so that no program
// runs.
class OndrelLinkTest : public ::testing::Test
{
protected:
    // The member initialisers run before this body, so saved already holds the former call when it
    // is replaced.
    OndrelLinkTest()
    {
        OndrelOpenCall = [this](const std::vector<std::string>& argv) -> int64_t {
            started.push_back(argv);
            return 4711;
        };
    }
    // The replacement captures this and must not outlive the fixture.
    ~OndrelLinkTest() override { OndrelOpenCall = saved; }

    const std::function<int64_t(const std::vector<std::string>&)> saved = OndrelOpenCall;
    std::vector<std::vector<std::string>> started;
    devodirtest::LogCapture log{QV_LOG_INFO};
};

TEST_F(OndrelLinkTest, OnlyHttpAndHttpsAddressesAreOpened)
{
    EXPECT_TRUE(OpenOndrelLink("https://cloud.beispiel.de/a?b=1"));
    // The scheme is matched without regard to case, and the address is handed on as written.
    EXPECT_TRUE(OpenOndrelLink("HTTP://info.beispiel.de"));
    const std::vector<std::vector<std::string>> opened = {{"xdg-open", "https://cloud.beispiel.de/a?b=1"},
                                                          {"xdg-open", "HTTP://info.beispiel.de"}};
    EXPECT_EQ(started, opened);

    for (const char* refused : {"file:///etc/passwd", "/home/anna/.bashrc", "javascript:alert(1)", "",
                                "smb://server/share", "https:/x.de"}) {
        EXPECT_FALSE(OpenOndrelLink(refused)) << refused;
        // For the empty address the searched text would be the bare message, which the three
        // refusals before it contain as well: 4 matches instead of 1. The totals below cover this
        // case.
        if (*refused != '\0') {
            EXPECT_EQ(log.count(std::string("not an http or https address: ") + refused), 1u) << refused;
        }
    }
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(log.count("WARN"), 6u);
    EXPECT_EQ(log.count("not an http or https address"), 6u);
}

TEST(OndrelDocument, TheNameKeepsOnlySafeCharacters)
{
    // Slashes become underscores while dots stay, so the result is a plain file name without
    // folder steps.
    EXPECT_EQ(OndrelDocumentName("a/../../x@y.de"), "Ondrel_a_.._.._x@y.de.pdf");
    EXPECT_EQ(OndrelDocumentName("Anna.M+k_1-2@Bei-spiel.de"), "Ondrel_Anna.M+k_1-2@Bei-spiel.de.pdf");
    // The replacement works byte by byte: the ö has two bytes in UTF-8 and gives two underscores,
    // the blank and the backslash one each.
    EXPECT_EQ(OndrelDocumentName("j\xc3\xb6rg b\\c@x.de"), "Ondrel_j__rg_b_c@x.de.pdf");
}

TEST(OndrelDocument, HoldsAddressPukAndTimeAndNeverOverwrites)
{
    integrationtest::application();
    ASSERT_TRUE(devodirtest::SetupProgram("pdftotext", "poppler-utils"));
    devodirtest::TempFolder documents{"ondrel-documents"};
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 41));
    const TQVString first = WriteOndrelDocument(documents.path(), "a/../../x@y.de", "PUK-4711", when);
    EXPECT_EQ(first, documents.file("Ondrel_a_.._.._x@y.de.pdf"));
    // Same address and time, but the folder ends in a slash. The expected path has no double
    // slash, and the taken name gets -2 before its extension.
    const TQVString second = WriteOndrelDocument(documents.path() + "/", "a/../../x@y.de", "PUK-0815", when);
    EXPECT_EQ(second, documents.file("Ondrel_a_.._.._x@y.de-2.pdf"));
    EXPECT_EQ(devodirtest::fileNamesIn(documents.path()).size(), 2u);

    struct stat info{};
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    // The document contains the PUK, so just the owner may read and write it. The mask drops the
    // file type bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The extracted text goes into the same folder and so must come after the file count above.
    const std::string text = documents.file("first.txt");
    ASSERT_EQ(devodirtest::SpawnAndWait({"pdftotext", first, "-"}, {}, text), 0);
    const std::string content = readFile(text);
    EXPECT_NE(content.find("a/../../x@y.de"), std::string::npos) << content;
    EXPECT_NE(content.find("PUK-4711"), std::string::npos) << content;
    // The time was 09:05:41; the document prints the minute with its seconds set to 00.
    EXPECT_NE(content.find("07.03.2026 09:05:00"), std::string::npos) << content;
    // The second document's PUK is missing from the first, so the first was not written over.
    EXPECT_EQ(content.find("PUK-0815"), std::string::npos) << content;
}

TEST(OndrelDocument, AMissingFolderWritesNothing)
{
    integrationtest::application();
    devodirtest::TempFolder documents{"ondrel-documents"};
    devodirtest::LogCapture log{QV_LOG_INFO};
    // The folder is not created on demand: the result is an empty path, with one log entry.
    EXPECT_EQ(WriteOndrelDocument(documents.path() + "/fehlt", "x@y.de", "P", QDateTime::currentDateTime()), "");
    EXPECT_EQ(log.count("Cannot create the activation document"), 1u);
}

} // namespace

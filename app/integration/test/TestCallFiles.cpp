// Call files of the web portal read by the controller form's six readers, the
// study-index test by a file's name, and the portal base of an address.

#include "../../shell/test/loading/ReadingTestSupport.h"

#include "Cp1252.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CallReader = TQVString (TNEWDATAFORM::*)(const TQVString&);

struct NamedReader
{
    const char* key;
    CallReader reader;
};

const NamedReader kCallReaders[] = {
    {"studyid", &TNEWDATAFORM::ReadCallStudyId},   {"accessionnumber", &TNEWDATAFORM::ReadCallAccessionNumber},
    {"listid", &TNEWDATAFORM::ReadCallListId},     {"listname", &TNEWDATAFORM::ReadCallListName},
    {"userid", &TNEWDATAFORM::ReadCallUserId},     {"username", &TNEWDATAFORM::ReadCallUserName},
};

CallReader readerOf(const std::string& key)
{
    for (const NamedReader& r : kCallReaders)
        if (key == r.key)
            return r.reader;
    return nullptr;
}

class CallFileTest : public readingtest::ReadingForm
{
protected:
    CallFileTest() : ReadingForm(viewertest::FixtureContext::Own) {}

    // The file's bytes in a file of its own; its path.
    std::string callFile(const std::string& bytes)
    {
        const std::string path = folder.file("call" + std::to_string(++m_files) + ".txt");
        devodirtest::writeFile(path, bytes);
        return path;
    }

private:
    int m_files = 0;
};

TEST_F(CallFileTest, EachReaderTakesTheRestOfTheFirstLineWithItsKey)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* key;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"blank after the colon kept", "StudyID: 42\n", "studyid", " 42"},
        {"key without value", "studyid:\nuserid:7\n", "studyid", ""},
        {"no such line", "userid:7\n", "studyid", ""},
        {"first of two lines", "studyid:1\nstudyid:2\n", "studyid", "1"},
        {"leading blank", " studyid:5\n", "studyid", ""},
        {"no colon", "accessionnumber5\n", "accessionnumber", ""},
        {"CR only, first line", "userid:7\rstudyid:8\r", "userid", "7"},
        {"CR only, second line", "userid:7\rstudyid:8\r", "studyid", "8"},
        {"LF only, no final end", "listid:3\nstudyid:8", "studyid", "8"},
        {"CR LF, blank value kept", "studyid:9\r\nlistname:Befunde \r\n", "listname", "Befunde "},
        {"both a study and a list: study", "studyid:9\r\nlistname:Befunde\r\n", "studyid", "9"},
        {"both a study and a list: list", "studyid:9\r\nlistname:Befunde\r\n", "listname", "Befunde"},
        {"Windows-1252", Utf8ToCp1252("userName:Müller\r\n"), "username", "Müller"},
        {"UTF-8", "username:Müller\n", "username", "Müller"},
        {"accession number", "ACCESSIONNUMBER:A-1\n", "accessionnumber", "A-1"},
        {"a longer key is no user id", "useridx:1\nuserid:2\n", "userid", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = callFile(c.bytes);
        EXPECT_EQ((form.get()->*readerOf(c.key))(path), c.value);
    }
}

TEST_F(CallFileTest, AMissingFileAndOneAbove1MiBGiveEmptyValues)
{
    devodirtest::LogCapture log(QV_LOG_WARN);
    std::string big = "studyid:1\naccessionnumber:2\nlistid:3\nlistname:4\nuserid:5\nusername:6\n";
    big.resize(2 * 1024 * 1024, 'x');
    const std::string large = callFile(big);
    const std::string missing = folder.file("none.txt");
    for (const NamedReader& r : kCallReaders) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ((form.get()->*r.reader)(missing), "");
        EXPECT_EQ((form.get()->*r.reader)(large), "");
    }
    // One WARN line per reading of the large file, naming it; none for the missing one.
    EXPECT_EQ(log.count("Call file not read: " + large), std::size(kCallReaders));
    EXPECT_EQ(log.count(missing), 0u);
    // The limit itself is still read.
    big.resize(1024 * 1024);
    EXPECT_EQ(form->ReadCallUserName(callFile(big)), "6");
}

TEST_F(CallFileTest, EachCallReadsTheFileAnew)
{
    const std::string path = callFile("studyid:1\n");
    EXPECT_EQ(form->ReadCallStudyId(path), "1");
    devodirtest::writeFile(path, "studyid:2\n");
    EXPECT_EQ(form->ReadCallStudyId(path), "2");
}

TEST_F(CallFileTest, AnIndexIsToldByItsNameAloneAndTheFileIsNotOpened)
{
    const std::string indexWithStudy = callFile("studyid:1\n");
    const std::string offlineName = folder.file("Offline_Default__a.txt");
    std::filesystem::rename(indexWithStudy, offlineName);
    const std::pair<std::string, bool> cases[] = {
        {offlineName, true},
        {"/b/Offline_Default__a.txt", true},
        {"offline_x.txt", false},
        {"C:\\w\\Offline_x", true},
        {"/b/Offline_x/y.txt", false},
        {"/b/Offline.txt", false},
        {"/b/Offline_.tar.gz", true},
        {"/no/such/folder/Offline_Default__b.txt", true},
        {"", false},
    };
    for (const auto& [path, index] : cases)
        EXPECT_EQ(form->IsOfflineCall(path), index) << path;
}

TEST_F(CallFileTest, ThePortalBaseEndsBeforeTheZuvorElseThePraluneFolderBehindTheHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://h:8080/ZUVOR/kv/x.txt", "http://h:8080/"},
        {"https://h/a/pralune/x", "https://h/a/"},
        {"https://h/pralune/zuvor/x", "https://h/pralune/"},
        {"https://h/Zuvor/pralune/x", "https://h/"},
        {"\\\\srv\\zuvor\\x", "\\\\srv\\"},
        {"http://h/x/y.txt", ""},
        {"http://zuvor-portal/zuvor/x", "http://zuvor-portal/"},
        {"http://pralune.example/pralune/x", "http://pralune.example/"},
        {"http://zuvor", ""},
        {"", ""},
    };
    for (const auto& [address, base] : cases)
        EXPECT_EQ(form->GetPortalBaseAddress(address), base) << address;
}

} // namespace

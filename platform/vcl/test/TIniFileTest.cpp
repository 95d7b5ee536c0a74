/*
 * Checks reading and writing of INI files: which lines count, how values convert, and what happens
 * to the file on disk. Most tests write exact bytes into a folder of their own, act through
 * TIniFile or TIniFileBatch, and compare the returned values or the whole file. Reads must follow
 * the file as it is at that moment, while a change puts a complete new file in the old one's
 * place. The inode therefore shows whether a replacement took place, and a list of other names in
 * the folder shows whether a temporary file was left behind.
 */
#include "TIniFile.h"
#include "VclException.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Strings = std::vector<TQVString>;

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class TIniFileTest : public testing::Test
{
protected:
    // Only names the file. It does not exist until a test writes it, which the tests of missing
    // files depend on.
    std::string path() const { return m_folder.file("zuvor.ini"); }
    void write(const std::string& bytes) { writeFile(path(), bytes); }
    // Names in the folder other than the INI file (left-over temporary files).
    std::vector<std::string> strayFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            if (entry.path().filename() != "zuvor.ini")
                names.push_back(entry.path().filename());
        return names;
    }

    TempFolder m_folder;
};

TEST_F(TIniFileTest, NamesCompareWithoutRegardToCase)
{
    // The last section has capital letters outside ASCII, so the comparison must fold Ä and Ö as
    // well as A to Z.
    write("[ViewerSettings]\r\nSyncType=0\r\n[webportal]\r\nUpAppStart=1\r\n[Ärzte]\r\nÖffnen=ja\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("viewersettings", "SYNCTYPE", 1), 0);
    EXPECT_EQ(ini.ReadInteger("WebPortal", "upappstart", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Webportal", "UpAppStart", 0), 1);
    EXPECT_EQ(ini.ReadString("ärzte", "öffnen", ""), "ja");
    EXPECT_TRUE(ini.ValueExists("WEBPORTAL", "UPAPPSTART"));

    // A write through another spelling changes the existing entry.
    ini.WriteInteger("VIEWERSETTINGS", "synctype", 5);
    // Names are listed in the file's own spelling, and the write has added no second key.
    EXPECT_EQ(ini.ReadSection("ViewerSettings"), Strings({"SyncType"}));
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "SyncType", 1), 5);
}

TEST_F(TIniFileTest, TextIsWindows1252OnDiskAndReadsBack)
{
    TIniFile ini(path());
    ini.WriteString("Patient", "Name", "Müller");
    const std::string bytes = readFile(path());
    // In Windows-1252 the ü is the single byte FC; the pair C3 BC looked for below would be its
    // UTF-8 form.
    EXPECT_NE(bytes.find("Name=M\xFCller"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC3\xBC"), std::string::npos);
    EXPECT_EQ(ini.ReadString("Patient", "Name", ""), "Müller");
}

TEST_F(TIniFileTest, ReadsWindows1252AndUtf8Files)
{
    // The literal is split after \xDF because the following "e" is a hex digit and would be taken
    // into the escape.
    write("[Texte]\r\n$1=Gr\xF6\xDF" "e\r\n");
    EXPECT_EQ(TIniFile(path()).ReadString("Texte", "$1", ""), "Größe");
    // The file starts with the UTF-8 byte order mark, which selects the encoding and must not hide
    // the section header right behind it.
    write("\xEF\xBB\xBF[Texte]\n$1=Größe €\n");
    EXPECT_EQ(TIniFile(path()).ReadString("Texte", "$1", ""), "Größe €");
}

TEST_F(TIniFileTest, GarbageLinesAreSkippedAndTheRestLoads)
{
    write("key before any section=1\n"
          "garbage\n"
          "[Broken header\n"
          "[Main]\n"
          "; comment=1\n"
          "  alpha  =  one two  \n"
          "=no key\n"
          "no equals sign here\n"
          "beta=\"  quoted  \"\n"
          "gamma='single'\n"
          "delta=\n"
          "\x01\x02\x7F\n"
          "[Empty]\n"
          "[ Spaced ]\n"
          "e = 5\n");
    TIniFile ini(path());
    // A header without its closing bracket opens no section, and blanks inside the brackets are
    // not part of the name. An empty section is listed here although SectionExists() denies it
    // below.
    EXPECT_EQ(ini.ReadSections(), Strings({"Main", "Empty", "Spaced"}));
    EXPECT_EQ(ini.ReadSection("Main"), Strings({"alpha", "beta", "gamma", "delta"}));
    EXPECT_EQ(ini.ReadString("Main", "alpha", ""), "one two");
    // Quotes are taken off but protect the blanks inside them; the unquoted "one two" above has
    // lost its outer blanks.
    EXPECT_EQ(ini.ReadString("Main", "beta", ""), "  quoted  ");
    EXPECT_EQ(ini.ReadString("Main", "gamma", ""), "single");
    // A key with nothing after the equals sign exists and has an empty value, so the default is
    // not used.
    EXPECT_EQ(ini.ReadString("Main", "delta", "default"), "");
    EXPECT_EQ(ini.ReadString("Main", "comment", "default"), "default");
    // A comment line is no key, neither with its semicolon nor without it.
    EXPECT_EQ(ini.ReadString("Main", "; comment", "default"), "default");
    EXPECT_EQ(ini.ReadInteger("Spaced", "e", 0), 5);
    EXPECT_EQ(ini.ReadSectionValues("Main"),
              Strings({"alpha=one two", "beta=  quoted  ", "gamma=single", "delta="}));
    EXPECT_TRUE(ini.ValueExists("Main", "delta"));
    EXPECT_FALSE(ini.ValueExists("Main", "no equals sign here"));
    EXPECT_TRUE(ini.SectionExists("Main"));
    EXPECT_FALSE(ini.SectionExists("Empty"));  // a section counts when it holds a key
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST_F(TIniFileTest, AMissingFileGivesEveryDefault)
{
    // Opening a file that does not exist is no error; each read then falls back to the default of
    // its own call.
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Misc", "Language", "Deutsch"), "Deutsch");
    EXPECT_EQ(ini.ReadInteger("Misc", "Port", 3360), 3360);
    EXPECT_TRUE(ini.ReadBool("Misc", "UseDatabase", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Misc", "Spacing", 1.5), 1.5);
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(ini.ValueExists("Misc", "Port"));
}

TEST_F(TIniFileTest, OnlyTheFirstSectionOfANameIsRead)
{
    // [a] is the same name as [A], so x stays 1, and z, which stands only in the later one, counts
    // as missing.
    write("[A]\nx=1\n[B]\ny=2\n[a]\nx=3\nz=4\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
    EXPECT_EQ(ini.ReadInteger("A", "z", 0), 0);
    EXPECT_EQ(ini.ReadSections(), Strings({"A", "B"}));
}

// The raw text behind the equals sign and the number it must give. An expected -77 means refused,
// as the test passes that as the default and no accepted text has this value.
struct IntegerCase
{
    const char* text;
    int32_t expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" -> " << c.expected;
}

class ReadIntegerTest : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ReadIntegerTest, AWholeDecimalNumberElseTheDefault)
{
    TempFolder folder;
    const std::string file = folder.file("a.ini");
    writeFile(file, std::string("[S]\nk=") + GetParam().text + "\n");
    EXPECT_EQ(TIniFile(file).ReadInteger("S", "k", -77), GetParam().expected) << GetParam().text;
}

// Blanks, quotes, a sign and leading zeros are accepted, and 007 is decimal. A number beyond the
// 32-bit range gives the default and neither wraps nor stops at the limit: 2147483647 is read,
// 2147483648 is not. The tests are numbered because the texts hold characters not allowed in test
// names.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadIntegerTest,
    testing::Values(IntegerCase{"12", 12}, IntegerCase{"-1", -1}, IntegerCase{"+7", 7},
                    IntegerCase{"  42  ", 42}, IntegerCase{"\"5\"", 5}, IntegerCase{"007", 7},
                    IntegerCase{"2147483647", std::numeric_limits<int32_t>::max()},
                    IntegerCase{"-2147483648", std::numeric_limits<int32_t>::min()},
                    IntegerCase{"12abc", -77}, IntegerCase{"abc", -77}, IntegerCase{"", -77},
                    IntegerCase{"0x10", -77}, IntegerCase{"1.5", -77}, IntegerCase{"1 2", -77},
                    IntegerCase{"-", -77}, IntegerCase{"2147483648", -77},
                    IntegerCase{"-2147483649", -77}, IntegerCase{"99999999999999999999", -77}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(TIniFileTest, ReadBoolIsAnIntegerOtherThanZero)
{
    write("[S]\nzero=0\none=1\ntwo=2\nminus=-1\nword=true\n");
    TIniFile ini(path());
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "one", false));
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_TRUE(ini.ReadBool("S", "minus", false));
    EXPECT_FALSE(ini.ReadBool("S", "word", false));  // not an integer: the default
    // Asked with both defaults, since one answer alone could not tell a default from a converted
    // "true".
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    ini.WriteBool("S", "flag", true);
    ini.WriteBool("S", "off", false);
    // Written as a number, which ReadBool() and ReadInteger() can both read back.
    EXPECT_EQ(ini.ReadString("S", "flag", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "off", ""), "0");
}

TEST_F(TIniFileTest, ReadFloatIsStrtodInTheCLocale)
{
    write("[S]\npoint=5.0\ncomma=2,5\nword=abc\nexp=1e3\nempty=\n");
    TIniFile ini(path());
    // A start value that neither reading may give, declared outside the block because the locale
    // is in force only within it.
    double point = -1;
    double comma = -1;
    {
        // Even a German LC_NUMERIC must not turn "5.0" into 5 or "2,5" into 2.5.
        ScopedCLocale german("de_DE.UTF-8", LC_NUMERIC);
        point = ini.ReadFloat("S", "point", -1);
        comma = ini.ReadFloat("S", "comma", -1);
    }
    EXPECT_DOUBLE_EQ(point, 5.0);
    // In the C locale the number ends at the comma, so "2,5" gives 2.
    EXPECT_DOUBLE_EQ(comma, 2.0);
    // Text that does not start with a number gives 0 and not the default, unlike ReadInteger().
    // The default is for an empty or missing value.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "word", -1), 0.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "exp", -1), 1000.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "empty", -1), -1.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "missing", 0.25), 0.25);
}

TEST_F(TIniFileTest, TwoObjectsOnOneFileSeeEachOthersWritesAtOnce)
{
    TIniFile first(path());
    TIniFile second(path());
    first.WriteString("Misc", "Language", "English");
    EXPECT_EQ(second.ReadString("Misc", "Language", ""), "English");
    // The second object writes to a file the first has changed in the meantime; the last check
    // makes sure that this write kept the first one's key.
    second.WriteInteger("Misc", "Port", 11050);
    EXPECT_EQ(first.ReadInteger("Misc", "Port", 0), 11050);
    EXPECT_EQ(first.ReadString("Misc", "Language", ""), "English");
}

// One object asked again and again (as the layout and settings files are
// read, key by key) must see every change of the file between two reads, also
// one of the same length written by another program in the same instant, and
// a copy of it must too.
TEST_F(TIniFileTest, EveryReadSeesTheFileAsItIsNow)
{
    // One change to the file made behind the object's back, and what Port must read as afterwards.
    struct Step
    {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* expected;  // Port after the change ("-" for the default)
    };
    // The steps build on each other, each starting from the file the one before left. The folder
    // comes last because no file can be written in its place afterwards.
    const std::vector<Step> steps = {
        {"the same bytes again", [](const std::string& p) { writeFile(p, "[Misc]\nPort=11050\n"); }, "11050"},
        {"the same length", [](const std::string& p) { writeFile(p, "[Misc]\nPort=11051\n"); }, "11051"},
        {"in Windows-1252", [](const std::string& p) { writeFile(p, "[Misc]\nPort=11052\nName=M\xFCller\n"); }, "11052"},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }, "-"},
        {"back again", [](const std::string& p) { writeFile(p, "[Misc]\nPort=7\n"); }, "7"},
        {"emptied", [](const std::string& p) { writeFile(p, ""); }, "-"},
        {"a folder in its place", [](const std::string& p) { std::filesystem::remove(p); std::filesystem::create_directory(p); }, "-"},
    };
    write("[Misc]\nPort=11050\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Misc", "Port", -1), 11050);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(path());
        // Copied after the change but before `ini` reads again, so the copy takes along whatever
        // `ini` knew from the step before and has to notice the change on its own.
        const TIniFile copy = ini;
        // The default of -1 stands for a missing Port, which works because no step writes that
        // number.
        const int32_t expected = std::string(step.expected) == "-" ? -1 : std::stoi(step.expected);
        EXPECT_EQ(ini.ReadInteger("Misc", "Port", -1), expected);
        EXPECT_EQ(copy.ReadInteger("Misc", "Port", -1), expected);
        EXPECT_EQ(ini.ValueExists("Misc", "Port"), expected != -1);
    }
    // Removes the empty folder left by the last step, so that a file can stand there again.
    std::filesystem::remove(path());
    write("[Misc]\nName=M\xFCller\n");
    // The file holds the ü as the byte FC; the caller gets it as UTF-8, C3 BC.
    EXPECT_EQ(ini.ReadString("Misc", "Name", ""), "M\xC3\xBCller");
    ini.WriteString("Misc", "Name", "Meier");
    EXPECT_EQ(ini.ReadString("Misc", "Name", ""), "Meier");
    EXPECT_EQ(ini.ReadSections(), Strings{"Misc"});
}

TEST_F(TIniFileTest, AWriteChangesOnlyItsLineAndKeepsTheRest)
{
    write("; settings\r\n[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\nKeepMe = 2\r\n");
    TIniFile ini(path());
    // The existing line keeps the file's "x" although the write says "X".
    ini.WriteString("a", "X", "10");
    // A new key goes behind the last key of its section and before the blank line, not in front of
    // the next header. A new section goes to the end with a blank line before it, and the CRLF
    // line ends are kept.
    ini.WriteString("A", "y", "new");
    ini.WriteString("C", "z", "3");
    EXPECT_EQ(readFile(path()),
              "; settings\r\n[A]\r\nx=10\r\ny=new\r\n\r\n; about B\r\n[B]\r\nKeepMe = 2\r\n"
              "\r\n[C]\r\nz=3\r\n");
}

TEST_F(TIniFileTest, EraseSectionAndDeleteKey)
{
    write("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
    TIniFile ini(path());
    ini.DeleteKey("A", "X");
    EXPECT_EQ(ini.ReadSection("A"), Strings({"y"}));
    // Takes away both sections of that name. If only the first went, the later [a] would become
    // the first one and its w could suddenly be read.
    ini.EraseSection("a");
    EXPECT_EQ(ini.ReadSections(), Strings({"B"}));
    EXPECT_EQ(ini.ReadString("A", "w", "gone"), "gone");
    EXPECT_EQ(readFile(path()), "[B]\nz=3\n");
}

TEST_F(TIniFileTest, RemovingWhatIsNotThereWritesNothing)
{
    TIniFile ini(path());
    ini.EraseSection("A");
    ini.DeleteKey("A", "x");
    // Neither call may create an empty file just to remove something from it.
    EXPECT_FALSE(FileExists(path()));
}

// The message of the write error a file-size limit of 16 bytes gives the
// action ("" when none was raised): the new file fails half-way.
std::string errorUnderSizeLimit(const std::function<void()>& write)
{
    struct rlimit previous {};
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return "getrlimit failed";
    // Only the soft limit is lowered. The hard limit stays, as an ordinary process could not raise
    // it again afterwards.
    struct rlimit small = previous;
    small.rlim_cur = 16;
    // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal ignored
    // the write call fails with an error that the code under test can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        return "setrlimit failed";
    std::string message;
    try {
        write();
    } catch (const EIniFileException& e) {
        message = e.Message;
    }
    // The limit holds for the whole process, so it is put back before the test goes on to read and
    // write files.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    return message;
}

TEST_F(TIniFileTest, AFailedWriteKeepsTheOldFile)
{
    write("[A]\nx=1\n");
    // The old file has 8 bytes and fits the limit of 16; the new one with its 100-character value
    // does not.
    const std::string message =
        errorUnderSizeLimit([&] { TIniFile(path()).WriteString("A", "long", std::string(100, 'v')); });
    EXPECT_NE(message.find(path()), std::string::npos) << message;
    EXPECT_EQ(readFile(path()), "[A]\nx=1\n");
    // The half-written new file must be gone as well.
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(TIniFileTest, AWriteWhereNoFileCanBeRaisesAndReadsGiveDefaults)
{
    // An ordinary file stands where the path needs a folder, so no INI file can exist there or be
    // created, not even by root.
    writeFile(m_folder.file("plain"), "not a folder");
    TIniFile ini(m_folder.file("plain/zuvor.ini"));
    EXPECT_THROW(ini.WriteInteger("ViewerSettings", "HideTopMenu", 1), EIniFileException);
    EXPECT_EQ(ini.ReadInteger("ViewerSettings", "HideTopMenu", 7), 7);
    EXPECT_EQ(readFile(m_folder.file("plain")), "not a folder");
}

TEST_F(TIniFileTest, AFileThatCannotBeReadIsNotReplaced)
{
    // A folder in the file's place: a write must neither fail silently nor
    // put a file with only the new key there.
    std::filesystem::create_directory(path());
    // Something inside the folder, to show that a refused write does not clear the folder away
    // either.
    writeFile(path() + "/inside", "kept");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("A", "x", "default"), "default");
    EXPECT_THROW(ini.WriteString("A", "x", "1"), EIniFileException);
    // Here erasing has to raise, while for a missing file it does nothing: what the folder's place
    // holds cannot be read, so it is not known whether there was anything to erase.
    EXPECT_THROW(ini.EraseSection("A"), EIniFileException);
    EXPECT_EQ(readFile(path() + "/inside"), "kept");
    // Root reads files whatever their mode, so this part would not fail for it and is left out.
    if (geteuid() != 0) {
        std::filesystem::remove_all(path());
        write("[A]\nx=1\n");
        // Writable but not readable: a write that ignored the failed read would lose x=1.
        ASSERT_EQ(chmod(path().c_str(), 0200), 0);
        EXPECT_THROW(ini.WriteString("A", "y", "2"), EIniFileException);
        // Makes the file readable again, so the test itself can look at it.
        ASSERT_EQ(chmod(path().c_str(), 0600), 0);
        EXPECT_EQ(readFile(path()), "[A]\nx=1\n");
    }
}

// A settings file made read-only stays as it is, for the administrator too
// (the tests may run as root, whom the system lets write any file): the write
// fails as for a folder one cannot write. Once writable it is replaced again.
TEST_F(TIniFileTest, AReadOnlyFileIsNotReplaced)
{
    write("[A]\nx=1\n");
    ASSERT_EQ(chmod(path().c_str(), 0444), 0);
    struct stat before {};
    // Keeps the inode for the comparison below, which would reveal a replacement with equal
    // contents and mode.
    ASSERT_EQ(stat(path().c_str(), &before), 0);
    TIniFile ini(path());
    try {
        ini.WriteString("A", "x", "2");
        ADD_FAILURE() << "the write of a read-only file succeeded";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + path() + ": Permission denied");
    }
    struct stat after {};
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    EXPECT_EQ(readFile(path()), "[A]\nx=1\n");
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_TRUE(strayFiles().empty());

    ASSERT_EQ(chmod(path().c_str(), 0644), 0);
    ini.WriteString("A", "x", "2");
    EXPECT_EQ(readFile(path()), "[A]\nx=2\n");
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    // The new file takes over the mode of the one it replaces.
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_NE(after.st_ino, before.st_ino) << "a writable file is replaced in one step";
}

TEST_F(TIniFileTest, TheFileKeepsItsModeAndLink)
{
    write("[A]\nx=1\n");
    ASSERT_EQ(chmod(path().c_str(), 0640), 0);
    const std::string link = m_folder.file("link.ini");
    // The write goes through this link. Replacing the link's own name would leave an ordinary file
    // there and the real one unchanged.
    ASSERT_EQ(symlink(path().c_str(), link.c_str()), 0);
    TIniFile(link).WriteString("A", "x", "2");
    struct stat st {};
    // lstat looks at the link itself, the stat below at the file it leads to.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path()), "[A]\nx=2\n");
}

TEST_F(TIniFileTest, NamesAndValuesTheFileCannotHoldAreRefused)
{
    write("[A]\nx=1\n");
    TIniFile ini(path());
    // Each of these would read back as something else: a line break splits the entry, an equals
    // sign in a key moves the start of the value, and a leading semicolon makes the line a
    // comment. The section name with a line break could even open another section.
    EXPECT_THROW(ini.WriteString("A", "x", "two\nlines"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A", "a=b", "1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A", "", "1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A", ";x", "1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("", "x", "1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("A\r\n[B]", "x", "1"), EIniFileException);
    EXPECT_EQ(readFile(path()), "[A]\nx=1\n");
}

// The file's inode: a replacement gives a new one.
ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    // Gives 0 when there is no such file.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(TIniFileTest, ABatchChangesNothingBeforeItsCommitAndAllChangesInOneReplacement)
{
    write("; kept\n[Old]\nName=a\nx=1\n[Other]\ny=2\n");
    const ino_t before = inodeOf(path());
    TIniFileBatch batch(path());
    // Matches [Old] without regard to case, as the direct calls do.
    batch.EraseSection("OLD");
    batch.WriteString("New", "Name", "a");
    batch.WriteInteger("New", "x", 3);
    batch.WriteString("Other", "y", "4");
    batch.DeleteKey("Other", "missing");
    // Counts the queued changes, including the deletion of a key that is not there; whether a
    // change has any effect shows only on Commit().
    EXPECT_EQ(batch.Count(), 5u);
    EXPECT_EQ(readFile(path()), "; kept\n[Old]\nName=a\nx=1\n[Other]\ny=2\n");
    EXPECT_EQ(inodeOf(path()), before);
    batch.Commit();
    EXPECT_EQ(batch.Count(), 0u);
    // y is changed in place, the comment stays, and both writes to New end up in one section at
    // the end, in the order they were made.
    EXPECT_EQ(readFile(path()), "; kept\n[Other]\ny=4\n\n[New]\nName=a\nx=3\n");
    EXPECT_NE(inodeOf(path()), before);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(TIniFileTest, ABatchThatChangesNothingWritesNothing)
{
    TIniFileBatch erase(path());
    erase.EraseSection("A");
    erase.Commit();
    EXPECT_FALSE(FileExists(path()));
    write("[A]\nx=1\n");
    const ino_t before = inodeOf(path());
    TIniFileBatch same(path());
    // The file holds this value already, so the commit finds nothing to change and the inode
    // stays.
    same.WriteString("A", "x", "1");
    same.Commit();
    EXPECT_EQ(inodeOf(path()), before);
}

// A write of the value the file holds already leaves the file alone (no new
// file, no sync); one that changes anything, even the case of nothing but a
// new key, replaces it as before.
TEST_F(TIniFileTest, AWriteOfTheValueTheFileHoldsReplacesNothing)
{
    write("; kept\n[A]\nx=1\ny=text\n");
    const ino_t before = inodeOf(path());
    TIniFile ini(path());
    ini.WriteInteger("A", "x", 1);
    ini.WriteString("a", "Y", "text");
    // WriteBool writes true as "1", which is the text the file has.
    ini.WriteBool("A", "x", true);
    EXPECT_EQ(inodeOf(path()), before);
    EXPECT_EQ(readFile(path()), "; kept\n[A]\nx=1\ny=text\n");

    ini.WriteBool("A", "x", false);
    EXPECT_NE(inodeOf(path()), before);
    EXPECT_EQ(readFile(path()), "; kept\n[A]\nx=0\ny=text\n");
    // The replacement just made gave the file a new inode, so the next comparison needs a new
    // starting point.
    const ino_t changed = inodeOf(path());
    ini.WriteString("A", "z", "");
    EXPECT_NE(inodeOf(path()), changed) << "a new key, even an empty one, is written";
    EXPECT_TRUE(ini.ValueExists("A", "z"));
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(TIniFileTest, ABatchRefusesNamesTheFileCannotKeepAtOnce)
{
    TIniFileBatch batch(path());
    // Refused at the call and not on Commit(), so the error comes where the wrong name was given;
    // the count stays 0 because nothing was queued.
    EXPECT_THROW(batch.WriteString("A", "k=ey", "1"), EIniFileException);
    EXPECT_THROW(batch.WriteString("A", "key", "two\nlines"), EIniFileException);
    EXPECT_EQ(batch.Count(), 0u);
}

TEST_F(TIniFileTest, AFailedBatchKeepsTheOldFileWhole)
{
    write("[A]\nx=1\n");
    TIniFileBatch batch(path());
    // The erase alone could succeed. Since the write after it fails, it must not show in the file
    // either.
    batch.EraseSection("A");
    batch.WriteString("B", "long", std::string(100, 'v'));
    const std::string message = errorUnderSizeLimit([&] { batch.Commit(); });
    EXPECT_NE(message.find(path()), std::string::npos) << message;
    EXPECT_EQ(readFile(path()), "[A]\nx=1\n");
    EXPECT_TRUE(strayFiles().empty());
    // The batch is emptied although its commit failed, so a second Commit() would not try again;
    // the changes have to be queued anew.
    EXPECT_EQ(batch.Count(), 0u);
}

} // namespace

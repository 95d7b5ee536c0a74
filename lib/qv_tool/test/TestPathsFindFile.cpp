/*
 * Tests the wildcard rule by itself with a table of patterns and names, then the folder search
 * that reports matching entries one at a time. A search is started with find(), which stands on
 * the first match if it returns true; next() moves on until it returns false, and going further
 * after that is an error. The fixture builds a small folder with awkward names, and its list()
 * runs a search to the end so that tests can compare whole sets, without depending on the order in
 * which entries are reported.
 */
#include "QVException.h"
#include "QVFindFile.h"
#include "TestPathsTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The wildcard rule on its own.

namespace {

// Names with letters outside ASCII are written as UTF-8 bytes, so the table does not depend on the
// encoding of the source file.
struct WildcardCase
{
    const char* pattern;
    const char* name;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* os)
{
    *os << '"' << c.pattern << "\" on \"" << c.name << "\" " << (c.matches ? "matches" : "does not match");
}

class PathsWildcard : public ::testing::TestWithParam<WildcardCase>
{
};

}  // namespace

// The pattern has to cover the whole name, so "*.xml" refuses "a.xmlx". A closing ".*" may also
// stand for nothing: "x.*" takes "x" but not "xy". In "*a*b" on "xaxxb" the second star takes "xx"
// so that the final "b" fits.
TEST_P(PathsWildcard, Matches)
{
    const WildcardCase& c = GetParam();
    EXPECT_EQ(QVWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathsWildcard,
    ::testing::Values(
        // "*.*" takes every name, with or without a dot.
        WildcardCase{"*.*", "IM0001", true}, WildcardCase{"*.*", "a.b", true},
        WildcardCase{"*.*", ".hidden", true}, WildcardCase{"*.*", ".", true}, WildcardCase{"*.*", "..", true},
        WildcardCase{"IM*.*", "IM0001", true}, WildcardCase{"x.*", "x", true},
        WildcardCase{"x.*", "xy", false},
        // ASCII letters without regard to case.
        WildcardCase{"*.xml", "CONFIG.XML", true}, WildcardCase{"*.XML", "config.xml", true},
        WildcardCase{"upper.xml", "UPPER.XML", true}, WildcardCase{"*.xml", "a.xmlx", false},
        WildcardCase{"*.dcm", "x.dcm.bak", false},
        // Only ASCII folds: "Ä" and "ä" stay different.
        WildcardCase{"\xC3\x84*", "\xC3\xA4x", false},
        // "?" is exactly one character, a UTF-8 sequence counting as one.
        WildcardCase{"a?c", "abc", true}, WildcardCase{"a?c", "ac", false},
        WildcardCase{"?", "\xC3\xA4", true}, WildcardCase{"??", "\xC3\xA4", false},
        WildcardCase{"*", "", true}, WildcardCase{"", "", true}, WildcardCase{"", "a", false},
        WildcardCase{"a*", "", false}, WildcardCase{"*a*b", "xaxxb", true}, WildcardCase{"*a*b", "xaxxbc", false},
        // Brackets and other characters are literal.
        WildcardCase{"[ab]", "a", false}, WildcardCase{"[ab]", "[AB]", true},
        WildcardCase{"10:30*", "10:30.dcm", true}));

// ---------------------------------------------------------------------------
// Searches on a real folder.

namespace {

class PathsFindFile : public ::testing::Test
{
protected:
    // Lays out one entry for each rule: a name without a dot, a hidden one, an extension in
    // capitals, a subfolder and a link to a folder. The link comes last because cfg must exist to
    // hold it, and its target is filled first so that linkdir leads to a real folder.
    void SetUp() override
    {
        m_cfg = m_dir / "cfg";
        writeTextFile(m_cfg / "a.xml", "a");
        writeTextFile(m_cfg / "b.txt", "b");
        writeTextFile(m_cfg / "IM0001", "no dot");
        writeTextFile(m_cfg / "UPPER.XML", "upper");
        writeTextFile(m_cfg / ".hidden", "hidden");
        writeTextFile(m_cfg / "sub" / "inner.xml", "inner");
        writeTextFile(m_dir.file("outside/o.xml"), "outside");
        fs::create_directory_symlink(m_dir / "outside", m_cfg / "linkdir");
    }

    // name -> isDirectory of every entry the search reports.
    std::map<std::string, bool> list(const std::string& pattern)
    {
        std::map<std::string, bool> entries;
        QVFindFile search;
        for (bool found = search.find(TQVFilename(pattern)); found; found = search.next()) {
            // A map would silently swallow a second entry of the same name; the bool from emplace
            // turns such a repeat into a failure.
            EXPECT_TRUE(entries.emplace(search.getName(), search.isDirectory()).second)
                << "reported twice: " << search.getName();
        }
        return entries;
    }

    std::string cfg() const { return m_cfg.string(); }

    devodirtest::TempFolder m_dir;
    fs::path m_cfg;
};

// Drops the folder flags and leaves the bare names for comparison with an expected set.
std::set<std::string> namesOf(const std::map<std::string, bool>& entries)
{
    std::set<std::string> names;
    for (const auto& [name, isDirectory] : entries)
        names.insert(name);
    return names;
}

}  // namespace

// "." and ".." are reported like other entries, so a caller that walks down into folders has to
// skip them itself.
TEST_F(PathsFindFile, StarDotStarReportsEveryEntryWithDotAndDotDot)
{
    const auto entries = list(cfg() + "/*.*");
    EXPECT_EQ(namesOf(entries), (std::set<std::string>{".", "..", ".hidden", "IM0001", "UPPER.XML", "a.xml",
                                                       "b.txt", "linkdir", "sub"}));
    EXPECT_EQ(namesOf(list(cfg() + "/*")), namesOf(entries));
}

// at() throws for a name that is not there, so an entry missing from the search fails the test as
// well.
TEST_F(PathsFindFile, FolderBitOnlyForRealFolders)
{
    const auto entries = list(cfg() + "/*");
    EXPECT_TRUE(entries.at("."));
    EXPECT_TRUE(entries.at(".."));
    EXPECT_TRUE(entries.at("sub"));
    EXPECT_FALSE(entries.at("a.xml"));
    EXPECT_FALSE(entries.at("IM0001"));
    // A link to a folder is no folder: walks never leave the tree through it.
    EXPECT_FALSE(entries.at("linkdir"));
}

// The result carries the name as it is stored: "upper.xml" finds "UPPER.XML" and reports it in
// capitals. A search stays in its own folder, so sub/inner.xml is not among the matches of
// "*.xml".
TEST_F(PathsFindFile, ExtensionMatchesWithoutRegardToCase)
{
    EXPECT_EQ(namesOf(list(cfg() + "/*.xml")), (std::set<std::string>{"a.xml", "UPPER.XML"}));
    EXPECT_EQ(namesOf(list(cfg() + "/*.XmL")), (std::set<std::string>{"a.xml", "UPPER.XML"}));
    EXPECT_EQ(namesOf(list(cfg() + "/upper.xml")), (std::set<std::string>{"UPPER.XML"}));
    EXPECT_EQ(namesOf(list(cfg() + "/IM*.*")), (std::set<std::string>{"IM0001"}));
    EXPECT_EQ(namesOf(list(cfg() + "/?.txt")), (std::set<std::string>{"b.txt"}));
}

// The directory ends in "/", so the two parts can be added without a separator and the sum opens
// the file.
TEST_F(PathsFindFile, DirectoryPlusNameIsTheFullName)
{
    QVFindFile search;
    ASSERT_TRUE(search.find(TQVFilename(cfg() + "/a*.xml")));
    EXPECT_EQ(std::string(search.getDirectory()), cfg() + "/");
    EXPECT_EQ(std::string(search.getName()), "a.xml");
    EXPECT_EQ(devodirtest::readFile(std::string(search.getDirectory() + search.getName())), "a");
}

// Callers add the name directly, so a doubled separator in the pattern is reduced to one, and the
// root stays "/" and does not become "//".
TEST_F(PathsFindFile, DirectoryHasExactlyOneTrailingSeparator)
{
    QVFindFile doubled;
    ASSERT_TRUE(doubled.find(TQVFilename(cfg() + "//*.xml")));
    EXPECT_EQ(std::string(doubled.getDirectory()), cfg() + "/");

    QVFindFile root;
    ASSERT_TRUE(root.find(TQVFilename("/*")));
    EXPECT_EQ(std::string(root.getDirectory()), "/");
}

TEST_F(PathsFindFile, WindowsSeparatorsInThePatternAreFolders)
{
    EXPECT_EQ(namesOf(list(m_dir.path() + "\\cfg\\sub\\*.xml")), (std::set<std::string>{"inner.xml"}));
}

// Reaching the end is normal and next() answers it with false. A step beyond that end is misuse
// and throws.
TEST_F(PathsFindFile, OnlyMatchingNamesThenFalseThenMisuse)
{
    writeTextFile(m_dir.file("one/a.xml"), "a");
    writeTextFile(m_dir.file("one/b.txt"), "b");

    QVFindFile search;
    ASSERT_TRUE(search.find(TQVFilename(m_dir.path() + "/one/*.xml")));
    EXPECT_EQ(std::string(search.getName()), "a.xml");
    EXPECT_FALSE(search.next());
    // EXPECT_THROW would check the type alone; the message matters here too, so the exception is
    // caught by hand and FAIL marks the path where none came.
    try {
        ++search;
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ(e.what(), "Misuse of QVFindFile++.");
    }
}

// Both ways of stepping need a running search. close() ends one even though the folder still holds
// entries that were not reported.
TEST_F(PathsFindFile, MisuseWithoutAnySearchAndAfterClose)
{
    QVFindFile fresh;
    EXPECT_THROW(++fresh, QVException);
    EXPECT_THROW(fresh.next(), QVException);

    QVFindFile closed;
    ASSERT_TRUE(closed.find(TQVFilename(cfg() + "/*")));
    closed.close();
    EXPECT_THROW(++closed, QVException);
}

// An absent folder, a folder without a match, a file in the place of the folder and an empty name
// all give false, so callers need no exception handling around find().
TEST_F(PathsFindFile, MissingFolderOrNoMatchIsFalseWithoutError)
{
    QVFindFile missing;
    EXPECT_FALSE(missing.find(TQVFilename(m_dir.path() + "/absent/*.xml")));
    QVFindFile none;
    EXPECT_FALSE(none.find(TQVFilename(cfg() + "/*.dcm")));
    QVFindFile fileAsFolder;
    EXPECT_FALSE(fileAsFolder.find(TQVFilename(cfg() + "/a.xml/*")));
    QVFindFile empty;
    EXPECT_FALSE(empty.find(TQVFilename("")));
}

// No close() stands between the two calls. The name, the directory and the remaining matches must
// all come from the second pattern, and the last next() shows that nothing of the first search
// follows.
TEST_F(PathsFindFile, SecondFindOnTheSameObjectStartsAfresh)
{
    QVFindFile search;
    ASSERT_TRUE(search.find(TQVFilename(cfg() + "/*.txt")));
    ASSERT_TRUE(search.find(TQVFilename(cfg() + "/sub/*.xml")));
    EXPECT_EQ(std::string(search.getName()), "inner.xml");
    EXPECT_EQ(std::string(search.getDirectory()), cfg() + "/sub/");
    EXPECT_FALSE(search.next());
}

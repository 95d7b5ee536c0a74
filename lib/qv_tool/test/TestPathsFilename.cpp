/*
 * Checks how a TQVFilename and a TQVPath turn raw text into a normal form, split it and put it
 * together again. Two tables pair an input with the text and parts expected of it, and each table
 * is run by one parameterised test. The two classes meet in getDirectory(), which hands the folder
 * of a file name back as a TQVPath, so the first table tests both. The single tests after the
 * tables cover what a table row cannot show: null input, joining, assignment over an old value,
 * copying, and rebuilding a path from its tokens.
 */
#include "TQVFilename.h"
#include "TQVPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Asks for the tokens by index below getTokenCount() and converts them to std::string, so that a
// whole list is compared in one EXPECT_EQ. The root alone gives an empty vector.
std::vector<std::string> tokensOf(const TQVPath& path)
{
    std::vector<std::string> tokens;
    for (unsigned i = 0; i < path.getTokenCount(); ++i)
        tokens.push_back(path.getToken(i));
    return tokens;
}

// The directory is expected twice, as text with its closing "/" and as tokens, which leave out the
// root: "/a/b.dcm" has the folder text "/a/" and the one token "a".
struct FilenameCase
{
    const char* input;
    const char* text;
    const char* name;
    const char* directory;
    std::vector<std::string> directoryTokens;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilenameCase. Without it a failed row would be printed as raw bytes.
void PrintTo(const FilenameCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class PathsFilenameTable : public ::testing::TestWithParam<FilenameCase>
{
};

}  // namespace

// The name is what follows the last "/" of the normalised text, the directory what stands up to
// and including it. "/tmp//" loses one separator and becomes "/tmp/", so its name is empty and its
// directory is "/tmp/".
TEST_P(PathsFilenameTable, TextNameAndDirectory)
{
    const FilenameCase& c = GetParam();
    const TQVFilename file(c.input);
    EXPECT_EQ(std::string(file), c.text);
    EXPECT_EQ(std::string(file.getName()), c.name);
    const TQVPath directory = file.getDirectory();
    EXPECT_EQ(std::string(directory.toString()), c.directory);
    EXPECT_EQ(tokensOf(directory), c.directoryTokens);
    // The same from a TQVString.
    EXPECT_EQ(std::string(TQVFilename(TQVString(c.input))), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathsFilenameTable,
    ::testing::Values(
        // One trailing separator goes, the root stays.
        FilenameCase{"/tmp/", "/tmp", "tmp", "/", {}},
        FilenameCase{"/tmp//", "/tmp/", "", "/tmp/", {"tmp"}},
        FilenameCase{"/", "/", "", "/", {}},
        FilenameCase{"", "", "", "/", {}},
        FilenameCase{"/a/b.dcm", "/a/b.dcm", "b.dcm", "/a/", {"a"}},
        FilenameCase{"/b.dcm", "/b.dcm", "b.dcm", "/", {}},
        // A name without folder: the directory is a lone separator without tokens.
        FilenameCase{"file.txt", "file.txt", "file.txt", "/", {}},
        // A colon is an ordinary character.
        FilenameCase{"10:30.dcm", "10:30.dcm", "10:30.dcm", "/", {}},
        FilenameCase{"/data/C:b.dcm", "/data/C:b.dcm", "C:b.dcm", "/data/", {"data"}},
        // Windows separators from files turn into "/".
        FilenameCase{"C:\\", "C:", "C:", "/", {}},
        FilenameCase{"C:\\a\\b.dcm", "C:/a/b.dcm", "b.dcm", "C:/a/", {"C:", "a"}},
        FilenameCase{"IMAGES\\IM0001", "IMAGES/IM0001", "IM0001", "IMAGES/", {"IMAGES"}},
        FilenameCase{"/media/cd\\DICOM\\", "/media/cd/DICOM", "DICOM", "/media/cd/", {"media", "cd"}}));

// The casts select the const char* constructors. Null gives the same results as "" in the tables:
// an empty file name, but a path that is the root.
TEST(PathsFilename, NullTextIsEmpty)
{
    EXPECT_EQ(std::string(TQVFilename(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(std::string(TQVPath(static_cast<const char*>(nullptr)).toString()), "/");
}

// The second part is normalised too: backslashes turn and a closing separator goes. An empty
// folder still gets its separator, so "" and "x" make the absolute "/x", not a relative name.
TEST(PathsFilename, JoinAndAppendName)
{
    EXPECT_EQ(std::string(TQVFilename::join("/data", "x.dcm")), "/data/x.dcm");
    EXPECT_EQ(std::string(TQVFilename::join("/data", "DICOM\\IM0001")), "/data/DICOM/IM0001");
    EXPECT_EQ(std::string(TQVFilename::join("/data", "sub/")), "/data/sub");
    EXPECT_EQ(std::string(TQVFilename::join("", "x")), "/x");

    // appendName changes the object itself and can be chained, which is why file is read
    // afterwards and no result is kept.
    TQVFilename file("/data");
    file.appendName("a").appendName("b.xml");
    EXPECT_EQ(std::string(file), "/data/a/b.xml");
    EXPECT_EQ(std::string(file.getDirectory().toString()), "/data/a/");
    EXPECT_EQ(std::string(file.getName()), "b.xml");
}

namespace {

struct PathCase
{
    const char* input;
    const char* text;
    std::vector<std::string> tokens;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class PathsPathTable : public ::testing::TestWithParam<PathCase>
{
};

}  // namespace

// Asking for the token just past the last one gives an empty text and no error. Loops that stop at
// the first empty token depend on this.
TEST_P(PathsPathTable, TextAndTokens)
{
    const PathCase& c = GetParam();
    const TQVPath path(c.input);
    EXPECT_EQ(std::string(path.toString()), c.text);
    EXPECT_EQ(tokensOf(path), c.tokens);
    EXPECT_EQ(std::string(path.getToken(path.getTokenCount())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathsPathTable,
    ::testing::Values(
        // An absolute path keeps its root in the text; the root is no token.
        PathCase{"/tmp/a/b", "/tmp/a/b/", {"tmp", "a", "b"}},
        PathCase{"/tmp/a/b/", "/tmp/a/b/", {"tmp", "a", "b"}},
        PathCase{"/", "/", {}},
        PathCase{"", "/", {}},
        PathCase{"rel/dir", "rel/dir/", {"rel", "dir"}},
        // Empty components stay in the text but are no tokens.
        PathCase{"/a//b", "/a//b/", {"a", "b"}},
        PathCase{"C:\\a\\\\b", "C:/a//b/", {"C:", "a", "b"}},
        PathCase{"\\\\srv\\share", "//srv/share/", {"srv", "share"}},
        PathCase{"/data/10:30", "/data/10:30/", {"data", "10:30"}}));

// The old path has three tokens and the new one a single token, so a token left over from before
// would show in the list.
TEST(PathsPath, AssignmentReplacesTextAndTokens)
{
    TQVPath path("/srv/a/b");
    path = TQVString("/x");
    EXPECT_EQ(std::string(path.toString()), "/x/");
    EXPECT_EQ(tokensOf(path), (std::vector<std::string>{"x"}));

    path = TQVString("D:\\x");
    EXPECT_EQ(std::string(path.toString()), "D:/x/");
    EXPECT_EQ(tokensOf(path), (std::vector<std::string>{"D:", "x"}));
}

TEST(PathsPath, CopyKeepsTextAndTokensAndTheSeparatorIsSlash)
{
    const TQVPath original("/var/lib/devodir");
    const TQVPath copy(original);
    EXPECT_EQ(std::string(copy.toString()), "/var/lib/devodir/");
    EXPECT_EQ(tokensOf(copy), (std::vector<std::string>{"var", "lib", "devodir"}));
    EXPECT_EQ(TQVPath::getSeparator(), '/');
}

// Empty components are no tokens, so an empty token can only mean the end of the list, and the
// doubled "/" after "tmp" is gone from the rebuilt text.
TEST(PathsPath, AbsolutePathRebuildsFromRootAndTokens)
{
    // How a folder chain is walked from the root: "/" + each token + "/".
    const TQVPath path("/tmp//Devodir/Update");
    // The tokens do not tell an absolute path from a relative one, so the root has to be read from
    // the text before the walk starts at "/".
    ASSERT_EQ(path.toString().front(), '/');
    std::string rebuilt = "/";
    for (unsigned i = 0; !path.getToken(i).empty(); ++i)
        rebuilt += path.getToken(i) + "/";
    EXPECT_EQ(rebuilt, "/tmp/Devodir/Update/");
}

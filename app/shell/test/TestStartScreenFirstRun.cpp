#include "StartScreen.h"
#include "TestSettingsSupport.h"

#include "ProfileFile.h"
#include "TApplication.h"
#include "WriteFileSafely.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> CopiedNames{"zuvor.ini",      "overlay.ini",        "vorlagen.ini",
                                           "IODOverlay.ini", "IODHL7Template.ini", "RAZUzoruv.ini"};

class StartScreenFirstRun : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSettingsTestApplication();
        screen = std::make_unique<TStartScreen>();
        // Making the screen ran the one-time upkeep of the naming service,
        // whose markers started a zuvor.ini of their own: the folder is
        // emptied again for the copies.
        std::filesystem::remove(std::string(config.file("zuvor.ini")));
        ASSERT_TRUE(std::filesystem::is_empty(config.path()));
        screen->ProgramFolder = program.path();
        for (const std::string& name : CopiedNames)
            writeFile(program.file(name), "; delivered " + name + "\r\n");
        writeFile(program.file("IODReportedHL7Template.ini"), "; delivered\r\n");
    }

    SettingsTempFolder config;
    SettingsTempFolder program;
    ScopedConfigFolder configFolder{config.path()};
    std::unique_ptr<TStartScreen> screen;
};

TEST_F(StartScreenFirstRun, AnEmptyConfigurationFolderReceivesTheSixFiles)
{
    screen->CopyDefaultSettingsFiles();
    for (const std::string& name : CopiedNames)
        EXPECT_EQ(readFile(config.file(name)), "; delivered " + name + "\r\n") << name;
    EXPECT_FALSE(std::filesystem::exists(std::string(config.file("IODReportedHL7Template.ini"))));
}

TEST_F(StartScreenFirstRun, AFileAlreadyThereIsNeverReplaced)
{
    writeFile(config.file("zuvor.ini"), "[ViewerSettings]\r\nVPstart=4\r\n");
    screen->CopyDefaultSettingsFiles();
    writeFile(config.file("overlay.ini"), "mine");
    screen->CopyDefaultSettingsFiles();
    EXPECT_EQ(readFile(config.file("zuvor.ini")), "[ViewerSettings]\r\nVPstart=4\r\n");
    EXPECT_EQ(readFile(config.file("overlay.ini")), "mine");
    EXPECT_EQ(readFile(config.file("RAZUzoruv.ini")), "; delivered RAZUzoruv.ini\r\n");
}

TEST_F(StartScreenFirstRun, AMissingDeliveredFileIsSkipped)
{
    std::filesystem::remove(std::string(program.file("vorlagen.ini")));
    screen->CopyDefaultSettingsFiles();
    EXPECT_FALSE(std::filesystem::exists(std::string(config.file("vorlagen.ini"))));
    EXPECT_TRUE(std::filesystem::exists(std::string(config.file("IODOverlay.ini"))));
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The problems of one start, as its message boxes showed them.
class ShownBoxes
{
public:
    ShownBoxes()
    {
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            shown.push_back("[" + caption + "] " + text);
            return IDOK;
        };
    }
    ~ShownBoxes() { Application->MessageBoxHook = nullptr; }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    std::vector<std::string> shown;
};

// What a first start cut short leaves in the configuration folder.
struct CutShortCopy {
    const char* what;
    const char* name;
    std::string (*left)(const std::string& delivered);
    mode_t mode;
    const char* told;
};

const CutShortCopy CutShortCopies[] = {
    {"disc full: the overlay layout cut", "IODOverlay.ini",
     [](const std::string& d) { return d.substr(0, d.size() / 2); }, 0644, "war unvollständig"},
    {"disc full: the server settings empty", "RAZUzoruv.ini", [](const std::string&) { return std::string(); },
     0644, "war leer"},
    {"killed: empty and write-only", "overlay.ini", [](const std::string&) { return std::string(); }, 0200,
     "war leer"},
    {"crash: zeros the file system never filled", "zuvor.ini",
     [](const std::string& d) { return std::string(d.size(), '\0'); }, 0600, "enthielt nur Nullbytes"},
};

// The next start makes each copy anew, readable as a new copy is, and says
// so in one box that names every file.
TEST_F(StartScreenFirstRun, ACopyCutShortIsMadeAnewAndTheUserIsTold)
{
    for (const CutShortCopy& c : CutShortCopies) {
        writeFile(program.file(c.name), std::string("; delivered ") + c.name + " with more text\r\n[Section]\r\n");
        writeFile(config.file(c.name), c.left(readFile(program.file(c.name))));
        ASSERT_EQ(::chmod(config.file(c.name).c_str(), c.mode), 0);
    }
    SettingsLogCapture log;
    ShownBoxes boxes;
    TStartScreen next(StartScreenCalls(), program.path());
    for (const CutShortCopy& c : CutShortCopies) {
        SCOPED_TRACE(c.what);
        const std::string path = config.file(c.name);
        // The start adds its markers to zuvor.ini.
        EXPECT_EQ(readFile(path).rfind(readFile(program.file(c.name)), 0), 0u) << readFile(path);
        EXPECT_EQ(modeOf(path) & S_IRUSR, S_IRUSR);
        if (HoldsSecrets(c.name)) {
            EXPECT_EQ(modeOf(path), 0600u);
        }
        const std::string told = "Die Einstellungsdatei " + path + " " + c.told;
        EXPECT_NE(log.text().find(told), std::string::npos) << log.text();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].find(told), std::string::npos) << boxes.shown[0];
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("[Devodir - Einstellungen] ", 0), 0u) << boxes.shown[0];
}

// A file the user changed, or one longer than the delivered one, is the
// user's own: kept as it is, and nothing is told.
TEST_F(StartScreenFirstRun, AFileOfTheUsersOwnIsKeptWhateverItsLength)
{
    const std::string delivered = readFile(program.file("IODOverlay.ini"));
    const std::string longer = delivered + "[Mine]\r\n";
    const std::string other = "; mine\r\n";
    writeFile(config.file("IODOverlay.ini"), longer);
    writeFile(config.file("overlay.ini"), other);
    screen->CopyDefaultSettingsFiles();
    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), longer);
    EXPECT_EQ(readFile(config.file("overlay.ini")), other);
    EXPECT_TRUE(screen->SettingsProblems.empty()) << screen->SettingsProblems.front();
}

// Writes half of what it is given, then fails as a full disc does.
ssize_t halfThenFull(int fd, const void* data, size_t size)
{
    if (size > 1)
        return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

// A full disc leaves no cut copy under the name: the reader gets no file
// instead of half of one, and the user is told which file is missing.
TEST_F(StartScreenFirstRun, ACopyTheDiscCannotHoldLeavesNoCutFileAndIsTold)
{
    writeFile(program.file("IODOverlay.ini"), std::string(4096, ';') + "\r\n");
    const FileWriteCall system = SetFileWriteCall(&halfThenFull);
    screen->CopyDefaultSettingsFiles();
    SetFileWriteCall(system);
    for (const std::string& name : CopiedNames)
        EXPECT_FALSE(std::filesystem::exists(config.file(name))) << name;
    EXPECT_TRUE(std::filesystem::is_empty(config.path())) << "a temporary file was left";
    ASSERT_EQ(screen->SettingsProblems.size(), CopiedNames.size());
    const std::string told = "Die Einstellungsdatei " + config.file("IODOverlay.ini") + " kann nicht angelegt werden";
    EXPECT_NE(screen->SettingsProblems[3].find(told), std::string::npos) << screen->SettingsProblems[3];
    EXPECT_NE(screen->SettingsProblems[3].find("No space left on device"), std::string::npos);
    // The overlay layouts are read from the program folder then (the image
    // keeps its texts); the other readers take their defaults.
    for (const size_t overlayFile : {size_t{1}, size_t{3}}) {
        const std::string shipped =
            "es gilt die mitgelieferte Datei " + program.file(CopiedNames[overlayFile]) + ".";
        EXPECT_NE(screen->SettingsProblems[overlayFile].find(shipped), std::string::npos)
            << screen->SettingsProblems[overlayFile];
    }
    EXPECT_NE(screen->SettingsProblems[0].find("es gelten die Grundeinstellungen."), std::string::npos)
        << screen->SettingsProblems[0];
    // The next start, with room again, makes the copies.
    screen->SettingsProblems.clear();
    screen->CopyDefaultSettingsFiles();
    EXPECT_EQ(readFile(config.file("IODOverlay.ini")), readFile(program.file("IODOverlay.ini")));
    EXPECT_TRUE(screen->SettingsProblems.empty());
}

// A zuvor.ini that no delivered copy can stand in for is read as far as it
// goes; the start names the file and what the reader took instead.
struct DamagedMainFile {
    const char* what;
    std::string bytes;
    const char* told;
};

TEST_F(StartScreenFirstRun, ADamagedMainSettingsFileIsNamedWithWhatWasTaken)
{
    std::filesystem::remove(std::string(program.file("zuvor.ini")));
    const DamagedMainFile cases[] = {
        {"emptied", "", "ist leer; es gelten die Grundeinstellungen."},
        {"zeros", std::string(512, '\0'), "enthält nur Nullbytes; es gelten die Grundeinstellungen."},
        {"zeros after the text", "[ViewerSettings]\r\nUseDatabase=0\r\n" + std::string(64, '\0'),
         "ist ab Byte 33 mit Nullbytes überschrieben; was dort stand, hat seine Grundwerte."},
        {"cut in a line", "[ViewerSettings]\r\nUseDatabase=0\r\n[MonitorSettings]\r\nMonitorCo",
         "bricht nach 61 Bytes mitten in einer Zeile ab; was danach fehlt, hat seine Grundwerte."},
        {"cut in a section name", "[ViewerSettings]\r\nUseDatabase=0\r\n[Monitor",
         "bricht nach 41 Bytes mitten in einer Zeile ab; was danach fehlt, hat seine Grundwerte."},
    };
    for (const DamagedMainFile& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(config.file("zuvor.ini"), c.bytes);
        SettingsLogCapture log;
        ShownBoxes boxes;
        TStartScreen next(StartScreenCalls(), program.path());
        const std::string told = "Die Einstellungsdatei " + config.file("zuvor.ini") + " " + c.told;
        EXPECT_NE(log.text().find(told), std::string::npos) << log.text();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], "[Devodir - Einstellungen] " + told);
    }
    // A whole file is read without a word, and so is one edited by hand
    // whose last whole line has no line end.
    for (const std::string& whole : {std::string("[ViewerSettings]\r\nUseDatabase=0\r\n"),
                                    std::string("[ViewerSettings]\nUseDatabase=0"),
                                    std::string("[ViewerSettings]\nUseDatabase=0\n[MonitorSettings]")}) {
        SCOPED_TRACE(whole);
        writeFile(config.file("zuvor.ini"), whole);
        ShownBoxes boxes;
        TStartScreen next(StartScreenCalls(), program.path());
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
    }
}

TEST_F(StartScreenFirstRun, TheProgramFolderIsTheExecutablesByDefault)
{
    TStartScreen other;
    EXPECT_EQ(other.ProgramFolder, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
    EXPECT_FALSE(other.Visible());
}

} // namespace

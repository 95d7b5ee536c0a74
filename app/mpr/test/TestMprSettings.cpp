// The reconstruction's keys of zuvor.ini: read at start-up with their
// defaults, written by the dialogs with one decimal digit and ".".

#include "MprSettingsFile.h"

#include "../../shell/test/loading/ReadingTestSupport.h"

#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "TIniFile.h"

#include <gtest/gtest.h>

namespace {

// Sends the reconstruction globals through an ini file in a temporary folder and back. Each test
// sets the globals, writes them with WriteMprSettings or leaves the file without keys, and then
// runs the start-up read, which must overwrite them. KV_CFG_PATH has to point at the folder before
// any read or write, so the constructor sets it.
class MprSettings : public ::testing::Test
{
protected:
    MprSettings()
        : config("devodir-mprsettings"), program("devodir-mprprogram"), configEnv("KV_CFG_PATH", config.path())
    {
        readingtest::application();
    }
    // The globals outlive the fixture, so changed values would otherwise leak into later tests of
    // the same process.
    ~MprSettings() override
    {
        MPRSliceCount = 21;
        MPRSliceThickness = 5.0f;
        CorImageSpacing = 5.0f;
        SagImageSpacing = 5.0f;
    }
    void readAtStart()
    {
        TStartScreen screen;
        screen.ProgramFolder = program.path() + "/";
        screen.ReadSettings();
    }
    // Opens the file anew, so the test sees what was really written. A missing key reads as "-".
    std::string key(const char* name) { return TIniFile(config.file("zuvor.ini")).ReadString("ViewerSettings", name, "-"); }

    devodirtest::TempFolder config;
    devodirtest::TempFolder program;
    // Must stay declared after config, since members are initialised in declaration order and this
    // one uses its path.
    devodirtest::ScopedEnv configEnv;
};

TEST_F(MprSettings, DefaultsWithoutKeys)
{
    // None of these start values is a default, so each expected one must come from the read.
    MPRSliceCount = 3;
    MPRSliceThickness = 1.0f;
    UserDefinedMPR = true;
    CorImageCount = SagImageCount = 1;
    CorImageSpacing = SagImageSpacing = 1.0f;
    readAtStart();
    EXPECT_EQ(MPRSliceCount, 21);
    EXPECT_FLOAT_EQ(MPRSliceThickness, 5.0f);
    EXPECT_FALSE(UserDefinedMPR);
    EXPECT_EQ(CorImageCount, 21);
    EXPECT_EQ(SagImageCount, 21);
    EXPECT_FLOAT_EQ(CorImageSpacing, 5.0f);
    EXPECT_FLOAT_EQ(SagImageSpacing, 5.0f);
    EXPECT_EQ(ReadMprNodeSelection(), "Archiv");
}

TEST_F(MprSettings, WrittenValuesReadBackAtTheNextStart)
{
    MPRSliceCount = 31;
    MPRSliceThickness = 2.5f;
    CorImageSpacing = 12.5f;
    SagImageSpacing = 1000.0f;
    UserDefinedMPR = true;
    WriteMprSettings();
    EXPECT_EQ(key("MPRSliceThickness"), "2.5");
    EXPECT_EQ(key("CorImageSpacing"), "12.5");
    EXPECT_EQ(key("SagImageSpacing"), "1000.0");
    EXPECT_EQ(key("MPRSliceCount"), "31");
    EXPECT_EQ(key("UserDefinedMPR"), "1");
    // Cleared so that the 2.5 below can only come from the file.
    MPRSliceThickness = 0.0f;
    readAtStart();
    EXPECT_FLOAT_EQ(MPRSliceThickness, 2.5f);
    EXPECT_EQ(MPRSliceCount, 31);
    EXPECT_FLOAT_EQ(CorImageSpacing, 12.5f);
    EXPECT_TRUE(UserDefinedMPR);
    // The destructor does not reset this flag, so the test does.
    UserDefinedMPR = false;
}

TEST_F(MprSettings, ExportNodeSelection)
{
    StoreMprNodeSelection("Befundung");
    EXPECT_EQ(ReadMprNodeSelection(), "Befundung");
    // The file holds a number, not the name.
    EXPECT_EQ(key("MPRImageSelection"), "0");
    StoreMprNodeSelection("");   // no node chosen: the last one stays
    EXPECT_EQ(ReadMprNodeSelection(), "Befundung");
}

TEST_F(MprSettings, DISABLED_GermanChild)
{
    if (std::getenv("DEVODIR_MPR_LOCALE_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of MprLocale.TextsUnderGermanSettings";
    // With a point as separator the test would pass without proving anything.
    ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    MPRSliceThickness = 2.5f;
    WriteMprSettings();
    EXPECT_EQ(key("MPRSliceThickness"), "2.5");
    MPRSliceThickness = 0.0f;
    readAtStart();
    EXPECT_FLOAT_EQ(MPRSliceThickness, 2.5f);
}

} // namespace

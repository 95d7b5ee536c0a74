// The cloud settings read from OndrelCfg.ini in the configuration folder.

#include "CloudCalls.h"
#include "OndrelSettings.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks how ReadOndrelSettings() turns an ini file into the global OndrelSettings. A test writes
// OndrelCfg.ini into the temporary folder or leaves it out, runs the read and compares the
// global's fields. Since the settings are one shared object, SetUp and TearDown put a default one
// in place around each test. m_folder must stay declared before m_configPath, whose initialiser
// uses its path.
class OndrelSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { OndrelSettings = TOndrelSettings(); }
    void TearDown() override { OndrelSettings = TOndrelSettings(); }

    devodirtest::TempFolder m_folder{"ondrel-settings"};
    devodirtest::ScopedEnv m_configPath{"KV_CFG_PATH", m_folder.path()};
};

TEST_F(OndrelSettingsTest, ReadsEveryKeyOfTheConfigSection)
{
    // Written the way a Windows server serves it: CR LF, Windows-1252.
    devodirtest::writeFile(m_folder.path() + "/OndrelCfg.ini",
                           "[Other]\r\nUrl=https://falsch.beispiel.de\r\n"
                           "[Config]\r\nMultipleStudies=2\r\nUploadDICOM=1\r\nJpegQuality=85\r\nImageSize=512\r\n"
                           "Disabled=1\r\nDisabledMessage1=Dienst ruht\r\nDisabledMessage2=Bis Montag\r\n"
                           "BullIntro=Ihre Bilder f\xfcr Sie\r\nBullMessage1=Eins\r\nBullMessage2=Zwei\r\n"
                           "BullMessage3=Drei\r\nUrl=https://cloud.beispiel.de\r\nUser=praxis\r\nPass=geheim\r\n"
                           "Code=c07\r\nCreator=creator\r\nMapping=Devodir\r\nInfoUrl=https://info.beispiel.de\r\n");
    // Values of an earlier read do not survive a new one.
    OndrelSettings.Url = "alt";
    ReadOndrelSettings();
    const TOndrelSettings& s = OndrelSettings;
    // The file says 2 here and 1 for UploadDICOM; both read as true, so the flag is not a
    // comparison with 1.
    EXPECT_TRUE(s.MultipleStudies);
    EXPECT_TRUE(s.UploadDICOM);
    EXPECT_EQ(s.JpegQuality, 85);
    EXPECT_EQ(s.ImageSize, 512);
    EXPECT_TRUE(s.Disabled);
    EXPECT_EQ(s.DisabledMessage1, "Dienst ruht");
    EXPECT_EQ(s.DisabledMessage2, "Bis Montag");
    // The file holds the single byte fc for the ü, while the expected text has this source's own
    // encoding, so the reader has to convert.
    EXPECT_EQ(s.BullIntro, "Ihre Bilder für Sie");
    EXPECT_EQ(s.BullMessage1, "Eins");
    EXPECT_EQ(s.BullMessage2, "Zwei");
    EXPECT_EQ(s.BullMessage3, "Drei");
    // [Other] stands first in the file and has a Url as well; a reader that took the first match
    // without regard to sections would return that one.
    EXPECT_EQ(s.Url, "https://cloud.beispiel.de");
    EXPECT_EQ(s.User, "praxis");
    EXPECT_EQ(s.Pass, "geheim");
    EXPECT_EQ(s.Code, "c07");
    EXPECT_EQ(s.Creator, "creator");
    EXPECT_EQ(s.Mapping, "Devodir");
    EXPECT_EQ(s.InfoUrl, "https://info.beispiel.de");
}

TEST_F(OndrelSettingsTest, MissingFileOrKeysGiveTheDefaults)
{
    // Both fields start with values other than their defaults: a read that left missing keys alone
    // would keep 5 instead of 70.
    OndrelSettings.Url = "alt";
    OndrelSettings.JpegQuality = 5;
    ReadOndrelSettings();
    const TOndrelSettings defaults;
    EXPECT_EQ(OndrelSettings.Url, "");
    EXPECT_EQ(OndrelSettings.JpegQuality, 70);
    EXPECT_EQ(OndrelSettings.ImageSize, 1024);
    EXPECT_FALSE(OndrelSettings.MultipleStudies);

    devodirtest::writeFile(m_folder.path() + "/OndrelCfg.ini",
                           "[Config]\r\nJpegQuality=hoch\r\nImageSize=\r\nUploadDICOM=0\r\nUser=nur\r\n");
    ReadOndrelSettings();
    // A value that is no number (hoch) and an empty one (ImageSize) fall back to the default like
    // a missing key.
    EXPECT_EQ(OndrelSettings.JpegQuality, 70);
    EXPECT_EQ(OndrelSettings.ImageSize, 1024);
    EXPECT_FALSE(OndrelSettings.UploadDICOM);
    EXPECT_EQ(OndrelSettings.User, "nur");
    EXPECT_EQ(OndrelSettings.Pass, "");
    EXPECT_EQ(OndrelSettings.Disabled, defaults.Disabled);
}

} // namespace

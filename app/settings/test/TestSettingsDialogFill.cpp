// The settings dialog's first show fills every control from the in-memory
// settings and "Speichern" writes them back: one table of conversions, a
// file of non-default values rewritten unchanged, the writing order on an
// empty file.

#include "SettingsDialogTestSupport.h"
#include "SettingsKeyTable.h"
#include "TElPageControl.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"

#include <QToolButton>

#include <functional>
#include <map>
#include <set>

namespace {

using settingsdialogtest::SettingsDialogTest;

// A non-default value for every key of the table, as the file holds it.
std::string otherValue(const SettingsKey& key)
{
    using C = SettingConversion;
    const std::string name = key.Key;
    // A row without a default counts as empty text here, so the cases below still give it a value:
    // a tick gets "0" and a number gets "7".
    const std::string def = key.Default != nullptr ? key.Default : "";
    // At most one of the two overview orders is on.
    if (name == "MammoLoadLandscape")
        return "0";
    // Each value must differ from the row's default, or the rewriting test could not tell a kept
    // value from a default written over it.
    switch (key.Conversion) {
    case C::Text:
        return name == "IODServer" ? "10.1.2.3" : "/srv/" + name + " Wert";
    case C::Number:
        // atoi gives 0 for empty text, so the result is a valid number even without a default:
        // "10" becomes "17", "" becomes "7".
        return std::to_string(std::atoi(def.c_str()) + 7);
    case C::NumberBlankZero:
        // Not zero, because a zero is shown as an empty field (see
        // ProxyPortZeroShowsAnEmptyField).
        return "8080";
    case C::Ticked:
    case C::TickedInverse:
    case C::RadioPair:
    case C::ExportSubdir:
        // Swaps the two states: a default of "0" gives "1", anything else gives "0".
        return def == "0" ? "1" : "0";
    case C::SyncRadio:
        // Neither 0 (manual) nor 1 (automatic, also what an absent key gives), so neither of those
        // two buttons can stand for it.
        return "2";
    case C::Colour:
        // The lowest byte is red, then green, then blue: 255 is pure red, and 8421376 is hex
        // 808000, so red 0, green 128, blue 128, the "Blaugrün" expected below.
        return name.find("Print") != std::string::npos ? "255" : "8421376";
    case C::LayoutRow:
        // VPstart=8 has a marker, the 3X3 one checked below. 4 for VPstart and 5 for VPCTMR would
        // show none.
        return name == "VPstart" ? "8" : name == "VPCTMR" ? "6" : "9";
    case C::SmoothingList:
        // Both codes have an entry in the list, unlike 1, 3 and 25, which would be shown as
        // "Keine". The code is not the entry's index.
        return def == "0" ? "7" : "5";
    case C::MagnifierSize:
        // One of the widths that has its own panel, 300 to 1000 in steps of 100.
        return "700";
    case C::FontSizeSlider:
        return "18";
    case C::MouseList:
        // The four directions get four different codes, so a value written under the wrong
        // direction's key would be noticed.
        return name == "CWMoveLeft" ? "6" : name == "CWMoveRight" ? "5" : name == "CWMoveDown" ? "8" : "7";
    case C::MessageList:
        return "3";
    case C::ListIndex:
        return name == "SCExportColorIn" ? "1" : "4";
    case C::ExportSheet:
        return "1";
    case C::ScanFolder:
        return name.find("Name") != std::string::npos ? "Ordner " + name : "/srv/" + name;
    }
    // Reached by a conversion the switch does not list: it yields an empty value and no error.
    return "";
}

// The lines gathered under one header per section (a section's second
// header would not be read).
std::string fileOf(const std::vector<std::pair<std::string, std::string>>& sectionsAndLines)
{
    // The map sorts by name, so the order in which the sections first appear is kept apart from
    // it.
    std::vector<std::string> order;
    std::map<std::string, std::string> bodies;
    for (const auto& [section, line] : sectionsAndLines) {
        // Must come before the append: bodies[section] creates the entry, and after that the
        // section would no longer look new. The lines A/x, B/y, A/z become [A] with x and z, then
        // [B] with y.
        if (bodies.find(section) == bodies.end())
            order.push_back(section);
        bodies[section] += line + "\n";
    }
    std::string text;
    for (const std::string& section : order)
        text += "[" + section + "]\n" + bodies[section];
    return text;
}

// Builds the file from the key table, shows the dialog, saves without touching a control and
// compares each key with the value put in. The literals in between are what otherValue yields for
// single keys, so a change there must be followed here.
TEST_F(SettingsDialogTest, AFileOfOtherValuesIsFilledAndRewrittenUnchanged)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const SettingsKey& key : SettingsKeys())
        lines.emplace_back(key.Section, std::string(key.Key) + "=" + otherValue(key));
    loadSettings(fileOf(lines));
    const std::string before = devodirtest::readFile(iniPath());

    TColorSet& d = showDialog();
    EXPECT_EQ(d.Control<TEdit>("edServerIP")->Text(), "10.1.2.3");
    EXPECT_EQ(d.Control<TEdit>("Edit4")->Text(), "8080");
    EXPECT_EQ(d.Control<TzcColorComboBox>("zcColorComboBox1")->currentText().toStdString(), "Blaugrün");
    EXPECT_FALSE(d.Control<QToolButton>("PS_BUTTON_3X3sel")->isHidden());
    EXPECT_EQ(d.Control<TzComboBox>("zcSmoothSmallFast")->Text(), "Triangle");
    EXPECT_EQ(d.Control<TzComboBox>("zcSmoothBigFast")->Text(), "Bell");
    // The file's font size 18 stands at position 4. The slider is not moved, so saving leaves
    // DefaultFontSize as it was in the file.
    EXPECT_EQ(d.ElTrackBar1->Position(), 4);
    EXPECT_EQ(d.Control<TzComboBox>("zcComboBox1")->ItemIndex(), 2);
    // The export sheet's value 1 opens _Page2.
    EXPECT_EQ(d.ElPageControl1->ActivePage(), d._Page2);
    EXPECT_EQ(d.ElTree2->Items().RootCount(), 5);

    d.SaveAll();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(boxes.empty());
    // This covers the font size and the scan folders too. Saving does not write them when
    // unchanged, but the loaded file already holds them.
    for (const SettingsKey& key : SettingsKeys())
        EXPECT_EQ(stored(key.Section, key.Key), otherValue(key)) << key.Key;
    EXPECT_NE(devodirtest::readFile(iniPath()), "");
    (void)before;
}

TEST_F(SettingsDialogTest, OnAnEmptyFileTheKeysComeInWritingOrder)
{
    loadSettings("");
    TColorSet& d = showDialog();
    // Emptied again once the dialog is filled, so that whatever the file holds afterwards was
    // written by SaveAll alone.
    devodirtest::writeFile(iniPath(), "");
    d.SaveAll();

    const TIniFile file = ini();
    // The order of the sections needs its own check, because the map of expected keys below is
    // sorted by name.
    EXPECT_EQ(file.ReadSections(),
              (std::vector<TQVString>{"ViewerSettings", "Webportal", "PrintSettings", "LayoutSettings"}));
    // The font size is written only after a change of the slider, the scan
    // folders only after a change of their list.
    std::map<std::string, std::vector<TQVString>> expected;
    // Within a section the expected order is that of the table's rows, so moving a row changes
    // what this test demands of SaveAll.
    for (const SettingsKey& key : SettingsKeys())
        if (key.Conversion != SettingConversion::ScanFolder && std::string(key.Key) != "DefaultFontSize")
            expected[key.Section].push_back(key.Key);
    for (const auto& [section, keys] : expected)
        EXPECT_EQ(file.ReadSection(section), keys) << section;
    EXPECT_EQ(file.ReadString("ViewerSettings", "PrintOnlyDiffernetText", "<none>"), "<none>");
    EXPECT_EQ(file.ReadString("PrintSettings", "PrintOnlyDiffernetText", "<none>"), "0");
    // The loader's section name "WebPortal" is the dialog's "Webportal".
    EXPECT_EQ(file.ReadString("WebPortal", "MaxDownloads", "<none>"), "10");
    EXPECT_EQ(file.ReadString("WebPortal", "BaseDir", "<none>"), BaseDir);
    EXPECT_EQ(file.ReadString("PrintSettings", "PrintLogoText", "<none>"), "Kein Praxis Text ausgewählt");
}

// One file, what the controls must show for it, and what must be stored after saving. A new
// conversion case is one more entry in the list below.
struct ConversionCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char* Name;
    // Empty text stands for a file without keys, where the defaults are shown.
    std::string File;
    // Runs between showing and saving, so it should check the controls and not change them.
    std::function<void(TColorSet&)> Shown;
    // Keys (section "ViewerSettings" unless "Section/Key") and what "Speichern" writes.
    std::vector<std::pair<std::string, std::string>> Written;
};

bool markerShown(TColorSet& d, const char* name)
{
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // button's page is not the one on show.
    return !d.Control<QToolButton>(name)->isHidden();
}

// Counts the markers of one row, found by name: PS_BUTTON_3X3sel counts for "PS_BUTTON_", while
// PS_BUTTON_3X3, the picture itself, does not. A count of 1 together with markerShown proves that
// no other marker is on.
int shownMarkers(TColorSet& d, const char* row)
{
    int shown = 0;
    for (QToolButton* button : d.findChildren<QToolButton*>())
        if (button->objectName().startsWith(row) &&
            (button->objectName().endsWith("sel") || button->objectName().endsWith("_set")) && !button->isHidden())
            ++shown;
    return shown;
}

const std::vector<ConversionCase>& conversionCases()
{
    // Built at the first call, so the instantiation below can ask for the size at whatever moment
    // GoogleTest evaluates it.
    static const std::vector<ConversionCase> cases = {
        {"ScoutHiddenInverted", "[ViewerSettings]\nScoutHidden=1\n",
         [](TColorSet& d) { EXPECT_FALSE(d.Control<TCheckBox>("zcCheckBox1")->Checked()); },
         {{"ScoutHidden", "1"}}},
        {"ScoutShownFirst", "[ViewerSettings]\nScoutHidden=0\n",
         [](TColorSet& d) { EXPECT_TRUE(d.Control<TCheckBox>("zcCheckBox1")->Checked()); },
         {{"ScoutHidden", "0"}}},
        {"SyncTypeAbsentIsAutomatic", "",
         [](TColorSet& d) {
             // Without the key the automatic mode is ticked, and saving then writes that default
             // out as "1".
             EXPECT_TRUE(d.Control<TRadioButton>("SyncAuto")->Checked());
             EXPECT_EQ(d.Control<TRadioButton>("SyncAuto")->text().toStdString(), "Automatisch");
         },
         {{"SyncType", "1"}}},
        {"SyncTypeZeroIsManual", "[ViewerSettings]\nSyncType=0\n",
         [](TColorSet& d) {
             EXPECT_TRUE(d.Control<TRadioButton>("SyncMan")->Checked());
             EXPECT_EQ(d.Control<TRadioButton>("SyncMan")->text().toStdString(), "Manuell");
         },
         {{"SyncType", "0"}}},
        {"SmoothingCodesWithoutEntryShowKeine",
         "[ViewerSettings]\nSmoothSmallFast=1\nSmoothSmallGood=3\nSmoothBigGood=25\n",
         [](TColorSet& d) {
             // The three lists look alike although their codes differ, so the stored code must
             // survive saving and not be replaced by the one for "Keine".
             for (const char* name : {"zcSmoothSmallFast", "zcSmoothSmallGood", "zcSmoothBigGood"})
                 EXPECT_EQ(d.Control<TzComboBox>(name)->Text(), "Keine") << name;
             TzComboBox* list = d.Control<TzComboBox>("zcSmoothBigFast");
             // On a wrong count this leaves the lambda before the loop. The test itself goes on to
             // save and compare.
             ASSERT_EQ(list->count(), 17);
             const std::vector<const char*> names = {"Keine", "Linear", "Bicubic", "Triangle", "Hermite", "Bell",
                                                     "Quadratic B Spline", "Cubic B Spline", "Box Filter", "Lanczos",
                                                     "Michell", "Cosine", "Catrom", "Quadratic", "Cubic Convolution",
                                                     "Bilinear", "Bresenham"};
             for (int i = 0; i < 17; ++i)
                 EXPECT_EQ(list->itemText(i).toStdString(), names[static_cast<size_t>(i)]);
         },
         {{"SmoothSmallFast", "1"}, {"SmoothSmallGood", "3"}, {"SmoothBigGood", "25"}}},
        {"StartLayoutWithoutButtonShowsNoMarker", "[ViewerSettings]\nVPstart=4\nVPCTMR=5\n",
         [](TColorSet& d) {
             EXPECT_EQ(shownMarkers(d, "PS_BUTTON_"), 0);
             EXPECT_EQ(shownMarkers(d, "CM_BUTTON_"), 0);
             // The third row's key is absent from the file, so its default marker shows. The other
             // two rows hold codes without a button.
             EXPECT_EQ(shownMarkers(d, "AN_BUTTON_"), 1);
             EXPECT_TRUE(markerShown(d, "AN_BUTTON_1_set"));
         },
         {{"VPstart", "4"}, {"VPCTMR", "5"}}},
        {"StartLayoutEightMarksThreeByThree", "[ViewerSettings]\nVPstart=8\n",
         [](TColorSet& d) {
             EXPECT_EQ(shownMarkers(d, "PS_BUTTON_"), 1);
             EXPECT_TRUE(markerShown(d, "PS_BUTTON_3X3sel"));
         },
         {{"VPstart", "8"}}},
        {"ProxyPortZeroShowsAnEmptyField", "[Webportal]\nUseProxyPort=0\n",
         [](TColorSet& d) { EXPECT_EQ(d.Control<TEdit>("Edit4")->Text(), ""); }, {{"Webportal/UseProxyPort", "0"}}},
        {"UnknownCodesShowNoEntryAndStay", "[ViewerSettings]\nCWMoveUp=9\nMessageStudyNotFound=4\n",
         [](TColorSet& d) {
             // An index of -1 means no selection. Saving must then keep the stored code, as the
             // written values check.
             EXPECT_EQ(d.Control<TzComboBox>("zcComboBox1")->ItemIndex(), -1);
             EXPECT_EQ(d.zcComboBox5->ItemIndex(), -1);
         },
         {{"CWMoveUp", "9"}, {"MessageStudyNotFound", "4"}}},
        {"ExportTypeThreeLeavesJpeg", "[ViewerSettings]\nSCExportType=3\n",
         [](TColorSet& d) { EXPECT_EQ(d.ElPageControl1->ActivePage(), d._Page3); }, {{"SCExportType", "2"}}},
        {"MagnifierWidthHighlightsItsPanel", "[PrintSettings]\nMagGlasWidth=500\n",
         [](TColorSet& d) {
             for (int size = 300; size <= 1000; size += 100) {
                 const std::string name = "PAN_" + std::to_string(size);
                 // Going through all the panels also proves that no second one is highlighted.
                 EXPECT_EQ(d.Control<TPanel>(name.c_str())->Color(), size == 500 ? ThemeHighlightColor : ThemeColor)
                     << name;
             }
         },
         {{"PrintSettings/MagGlasWidth", "500"}, {"PrintSettings/MagGlasHeight", "300"}}},
        {"MagnifierWidthWithoutPanelHighlightsNone", "[PrintSettings]\nMagGlasWidth=550\n",
         [](TColorSet& d) {
             // 550 lies between two panels: it is not rounded to 500 or 600, and it is saved as
             // 550.
             for (int size = 300; size <= 1000; size += 100) {
                 const std::string name = "PAN_" + std::to_string(size);
                 EXPECT_EQ(d.Control<TPanel>(name.c_str())->Color(), ThemeColor) << name;
             }
         },
         {{"PrintSettings/MagGlasWidth", "550"}}},
        {"NoOverviewDisablesBothHundredPercentButtons", "[ViewerSettings]\nMammo100ShowOverview=0\n",
         [](TColorSet& d) {
             EXPECT_FALSE(d.Control<TCheckBox>("ElCheckBox4")->Checked());
             EXPECT_FALSE(d.Control<TRadioButton>("ElRadioButton5")->isEnabled());
             EXPECT_FALSE(d.Control<TRadioButton>("ElRadioButton6")->isEnabled());
             // Disabled does not mean cleared: the button stays checked, and Mammo100ShowVisible
             // is still written as "1".
             EXPECT_TRUE(d.Control<TRadioButton>("ElRadioButton5")->Checked());
         },
         {{"Mammo100ShowOverview", "0"}, {"Mammo100ShowVisible", "1"}}},
        {"AColourOfNoNameRoundTrips", "[ViewerSettings]\ncolScanline=1193046\ncolPrintTmpRahmen=1193046\n",
         [](TColorSet& d) {
             EXPECT_EQ(d.Control<TzcColorComboBox>("zcColorComboBox1")->Selected(), 1193046u);
             // 1193046 is hex 123456. With red in the lowest byte that is 56, 34, 12 in hex, so
             // 86, 52, 18.
             EXPECT_EQ(d.Control<TzcColorComboBox>("zcColorComboBox1")->currentText().toStdString(), "RGB 86, 52, 18");
         },
         {{"colScanline", "1193046"}, {"colPrintTmpRahmen", "1193046"}}},
        {"AnUntouchedFontSizeSurvives", "[LayoutSettings]\nDefaultFontSize=13\n",
         [](TColorSet& d) { EXPECT_EQ(d.ElTrackBar1->Position(), 0); }, {{"LayoutSettings/DefaultFontSize", "13"}}},
        {"AListWithoutSelectionKeepsTheStoredValue", "[ViewerSettings]\nSCExportQualityIn=12\nSCExportColorIn=-3\n",
         [](TColorSet& d) {
             // 12 and -3 lie outside their lists, one above and one below. Neither is clamped to a
             // valid entry, and both stay stored.
             EXPECT_EQ(d.Control<TzComboBox>("Quality_JP")->ItemIndex(), -1);
             EXPECT_EQ(d.Control<TzComboBox>("Color_BI")->ItemIndex(), -1);
         },
         {{"SCExportQualityIn", "12"}, {"SCExportColorIn", "-3"}}},
    };
    return cases;
}

// The parameter is an index into conversionCases(), not the case itself.
class SettingsConversion : public SettingsDialogTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(SettingsConversion, ShowsAndWritesBack)
{
    const ConversionCase& c = conversionCases()[GetParam()];
    loadSettings(c.File);
    TColorSet& d = showDialog();
    // A failed ASSERT inside the lambda ends just the lambda, so the saving and the comparison
    // below still run.
    c.Shown(d);
    d.SaveAll();
    for (const auto& [name, value] : c.Written) {
        // "PrintSettings/MagGlasWidth" splits into section PrintSettings and key MagGlasWidth.
        // "VPstart" has no slash and is taken whole as a key.
        const size_t slash = name.find('/');
        const std::string section = slash == std::string::npos ? "ViewerSettings" : name.substr(0, slash);
        const std::string key = slash == std::string::npos ? name : name.substr(slash + 1);
        EXPECT_EQ(stored(section.c_str(), key.c_str()), value) << key;
    }
}

// Range leaves out its end, so the last index is the size minus one and a new case is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Keys, SettingsConversion, ::testing::Range<size_t>(0, conversionCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(conversionCases()[info.param].Name);
                         });

TEST_F(SettingsDialogTest, EveryColourDefaultHasANameAndRoundTrips)
{
    loadSettings("");
    TColorSet& d = showDialog();
    for (const SettingsKey& key : SettingsKeys()) {
        if (key.Conversion != SettingConversion::Colour)
            continue;
        auto* list = d.Control<TzcColorComboBox>(key.Control);
        // Compared as text, so the table must hold its colour defaults as plain decimal numbers.
        EXPECT_EQ(TQVString(std::to_string(list->Selected())), TQVString(key.Default)) << key.Key;
        // A colour without a name would be shown as "RGB r, g, b", so each default has to be one
        // that the colour list can name.
        EXPECT_FALSE(TzcColorComboBox::ColourName(list->Selected()).empty()) << key.Key;
        EXPECT_EQ(list->currentText().toStdString(), TzcColorComboBox::ColourName(list->Selected())) << key.Key;
    }
    d.SaveAll();
    for (const SettingsKey& key : SettingsKeys())
        if (key.Conversion == SettingConversion::Colour) {
            EXPECT_EQ(stored(key.Section, key.Key), key.Default) << key.Key;
        }
}

TEST_F(SettingsDialogTest, TheTableHoldsEveryKeyOnceWithTheLoadersDefault)
{
    // The loader's defaults: an empty file read, then each key's setting
    // compared with the table's default.
    loadSettings("");
    std::set<std::string> seen;
    for (const SettingsKey& key : SettingsKeys()) {
        // Section and key together must be unique: the same key name may stand in two sections.
        // insert reports false for a pair already seen.
        EXPECT_TRUE(seen.insert(std::string(key.Section) + "/" + key.Key).second) << key.Key;
        // Such a row has nothing to compare, but it has been counted above.
        if (key.Default == nullptr)
            continue;
        // Target holds a pointer to the setting in memory, and the visitor turns its value into
        // the text form the table uses: true becomes "1", a number its decimal digits.
        const std::string memory = std::visit(
            [](auto* setting) -> std::string {
                using T = std::remove_pointer_t<decltype(setting)>;
                // Text needs its own branch because std::to_string takes numbers only. if
                // constexpr drops the branches that do not fit the type.
                if constexpr (std::is_same_v<T, TQVString>)
                    return *setting;
                else if constexpr (std::is_same_v<T, bool>)
                    return *setting ? "1" : "0";
                else
                    return std::to_string(*setting);
            },
            key.Target);
        EXPECT_EQ(memory, key.Default) << key.Key;
    }
    // Adding or removing a row of the table means changing this number. A duplicate row would not
    // raise it, since the set keeps one of each.
    EXPECT_EQ(seen.size(), 111u);
}

} // namespace

// The side panel's three icon pages: each icon's tool id, hint and place, and
// a click that runs its tool.

#include "../../viewer/test/LayoutTestSupport.h"

#include "GlyphResources.h"
#include "LayoutMetrics.h"
#include "MouseToolTable.h"
#include "QVIconImporter.h"
#include "QVLanguage.h"
#include "TElPageControl.h"
#include "TImage.h"
#include "TNEWPANELFORM.h"
#include "TToolIconForm.h"
#include "TVistaOptik.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using layouttest::LayoutFixture;

namespace {

// What one icon page must hold. The position of an entry in the list is also the place its icon
// takes in the grid.
struct IconPageCase
{
    int32_t Page;
    // Tool id and hint, in position order.
    std::vector<std::pair<int32_t, std::string>> Icons;
};

// Finds the icon grid among the sheet's direct children. Null stands for a missing page or one
// without a grid, so the tests assert on it before they look for icons.
TToolIconForm* iconPage(const TNEWPANELFORM& panel, int32_t page)
{
    TElTabSheet* sheet = panel.VPPage->Pages(page);
    if (sheet == nullptr)
        return nullptr;
    for (QObject* child : sheet->children())
        if (auto* grid = dynamic_cast<TToolIconForm*>(child))
            return grid;
    return nullptr;
}

// The icons of a grid in the order they were added (the grid's header
// picture and the skin's background left out).
std::vector<TImage*> icons(const TToolIconForm& grid)
{
    // The result follows the order of the grid's children, and callers rely on it when they match
    // icons to expected entries by index.
    std::vector<TImage*> found;
    for (QObject* child : grid.children()) {
        auto* image = dynamic_cast<TImage*>(child);
        if (image != nullptr && image != grid.HeaderImage && image->Name() != SkinPanelImageName)
            found.push_back(image);
    }
    return found;
}

// Runs each test with the pages switched on and with a German text table, because the expected
// hints are German. Both globals are set in the constructor, before a test makes its panel.
class SidePanelIcons : public LayoutFixture
{
protected:
    // The present table is moved out, which leaves TextTable empty until the body fills it. The
    // destructor moves it back, and that destroys the German one.
    SidePanelIcons() : savedToolsVisible(ToolsVisible), savedTexts(std::move(TextTable))
    {
        ToolsVisible = true;
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    }
    ~SidePanelIcons() override
    {
        TextTable = std::move(savedTexts);
        ToolsVisible = savedToolsVisible;
    }

    bool savedToolsVisible;
    std::unique_ptr<QVLanguage> savedTexts;
};

TEST_F(SidePanelIcons, EveryIconPageHoldsItsToolsWithTheirHintsInTheirPlaces)
{
    const std::vector<IconPageCase> cases = {
        {3,
         {{260, "Normaler Cursor"}, {1410, "Maus: Fensterung"}, {1420, "Maus: Blättern"}, {1430, "Maus: Ziehen && Ablegen"},
          {310, "Bilder Drucken"}, {560, "Bild Automatisch Zoomen"}, {550, "Zoom auf 100% setzen"},
          {650, "Zoom dynamisch"}, {400, "Bild Verschieben"}, {930, "Punkt Navigation"}, {900, "DICOM Dump"},
          {510, "Druckvorlagen Editor"}, {420, "Overlay Editor"}}},
        {4,
         {{260, "Normaler Cursor"}, {500, "Viewport Synchronisieren"}, {1440, "Sync Startpunkt"},
          {280, "Bilder horizontal Spiegeln"}, {380, "Bilder vertikal Spiegeln"}, {370, "Bilder -90° Drehen"},
          {430, "Bilder +90° Drehen"}, {340, "Bilder Invertieren"}, {470, "Scoutlinien auf dem Bild Anzeigen"},
          {410, "Orientierung Anzeigen"}, {460, "Skalierung anzeigen"}, {520, "Text Anzeigen"},
          {220, "Schalter Anzeigen"}, {300, "Histogramm anzeigen"}}},
        {5,
         {{260, "Normaler Cursor"}, {170, "Linie Zeichnen"}, {130, "Kreis Zeichnen"}, {180, "Rechteck Zeichnen"},
          {160, "Entfernung Messen"}, {150, "Dichte Messen"}, {610, "Punkt Dichte Messen"},
          {1260, "Fläche messen"}, {200, "Text einzeichnen"}, {120, "Pfeil Zeichnen"}, {110, "Winkel Messen"},
          {140, "Alle Annotationen der Serie löschen"}, {1290, "Angeklickte Annotation löschen"}}},
    };
    TNEWPANELFORM panel(nullptr, 0);
    const ToolIconMeasures measures = ToolIconMeasures::For(NaviIconHeight);
    for (const IconPageCase& c : cases) {
        TToolIconForm* grid = iconPage(panel, c.Page);
        ASSERT_NE(grid, nullptr) << c.Page;
        const std::vector<TImage*> found = icons(*grid);
        // Fatal on a different count, because the loop below uses one index for both lists.
        ASSERT_EQ(found.size(), c.Icons.size()) << c.Page;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i]->Tag, c.Icons[i].first) << c.Page << " " << i;
            EXPECT_EQ(found[i]->Hint(), c.Icons[i].second) << c.Page << " " << i;
            // Place counts from 1 while the list counts from 0: the first icon belongs at
            // Place(1).
            EXPECT_EQ(found[i]->pos(), measures.Place(static_cast<int32_t>(i) + 1)) << c.Page << " " << i;
        }
    }
}

// An icon of a tool's command shows the tool table's text for it, as the
// menu band does.
TEST_F(SidePanelIcons, EveryToolIconShowsItsToolsText)
{
    TNEWPANELFORM panel(nullptr, 0);
    // Counts the icons really compared. Commands that belong to no mouse tool are skipped, and
    // without this count a page set where all were skipped would pass.
    size_t toolIcons = 0;
    for (const int32_t page : {3, 4, 5}) {
        TToolIconForm* grid = iconPage(panel, page);
        ASSERT_NE(grid, nullptr) << page;
        for (const TImage* icon : icons(*grid)) {
            const std::optional<MouseTool> tool = ToolOfBandCommand(static_cast<int32_t>(icon->Tag));
            if (!tool.has_value())
                continue;
            EXPECT_EQ(icon->Hint(), GetUiText(ToolHintText(*tool))) << "page " << page << ", tool " << *tool;
            ++toolIcons;
        }
    }
    EXPECT_GT(toolIcons, 0u);
}

// Replaces the grid's tool call by one that notes the id, so the click is followed up to that call
// without running the tool itself.
TEST_F(SidePanelIcons, AClickOnAnIconRunsItsTool)
{
    TNEWPANELFORM panel(nullptr, 0);
    TToolIconForm* grid = iconPage(panel, 4);
    ASSERT_NE(grid, nullptr);
    std::vector<int32_t> run;
    grid->ExecuteToolCall = [&run](int32_t tool) { run.push_back(tool); };
    const std::vector<TImage*> found = icons(*grid);
    ASSERT_GE(found.size(), 5u);
    ASSERT_TRUE(static_cast<bool>(found[4]->OnClick));
    found[4]->OnClick();
    // Page 4 starts with 260, 500, 1440, 280 and 380, so index 4 is tool 380. Comparing the whole
    // list also demands that the click runs one tool, once.
    EXPECT_EQ(run, std::vector<int32_t>{380});
}

// The process's importer replaced for one test by one that notes the
// resources asked for.
class NotingImporter
{
public:
    NotingImporter() : m_saved(std::move(IconImporter))
    {
        IconImporter = std::make_unique<QVIconImporter>();
        // The bitmap is still loaded and returned, so icons look as usual while their ids are
        // noted. The lambda holds this object's address, which is why copying is ruled out below.
        IconImporter->LoadResource = [this](int32_t id) {
            Asked.insert(id);
            return LoadBitmapResource(id);
        };
    }
    // Moving the saved importer back destroys the noting one, and with it the lambda that writes
    // to Asked, while Asked still exists.
    ~NotingImporter() { IconImporter = std::move(m_saved); }
    NotingImporter(const NotingImporter&) = delete;
    NotingImporter& operator=(const NotingImporter&) = delete;

    // Resources are asked for by tool id plus an offset, so the same offset is added before
    // looking.
    bool AskedForTool(int32_t tool) const { return Asked.count(tool + QVIconImporter::ResourceOffset) != 0; }

    // A set, so it tells whether a resource was asked for, but not how often.
    std::set<int32_t> Asked;

private:
    std::unique_ptr<QVIconImporter> m_saved;
};

// Compares two panels: one left to fit its icons when the page is shown, the other with its icons
// fitted by hand beforehand. The shown pages must match pixel for pixel.
TEST_F(SidePanelIcons, AnIconPageFitsItsGlyphsWhenFirstShownAndLooksAsIfFittedAtOnce)
{
    // Must stand before the panels, or requests made during their construction would be missed.
    const NotingImporter importer;
    TNEWPANELFORM panel(nullptr, 0);
    TNEWPANELFORM eager(nullptr, 0);
    // Nothing of the hidden icon pages is fitted while the panels are made:
    // 1440 and 1290 are on no other page.
    EXPECT_FALSE(importer.AskedForTool(1440));
    EXPECT_FALSE(importer.AskedForTool(1290));
    // The icons of the second panel fitted at once, as they were when made.
    const ToolIconMeasures measures = ToolIconMeasures::For(NaviIconHeight);
    // Loads through an importer of its own and not the noting one. Otherwise these requests would
    // put 1440 into Asked, and the later check on the first panel would prove nothing.
    for (TImage* icon : icons(*iconPage(eager, 4)))
        icon->SetPicture(*QVIconImporter().LoadGlyph(static_cast<int32_t>(icon->Tag), measures.IconSize,
                                                     measures.IconSize, true));

    panel.VPPage->SetActivePage(panel.VPPage->Pages(4));
    eager.VPPage->SetActivePage(eager.VPPage->Pages(4));
    // The picture of the first panel is taken before 1440 is looked up, so that the page has been
    // activated and painted by then.
    const QImage shown = iconPage(panel, 4)->grab().toImage();
    EXPECT_TRUE(importer.AskedForTool(1440));
    // Only the page shown: the measurements' own icon is still not fitted.
    EXPECT_FALSE(importer.AskedForTool(1290));
    const QImage expected = iconPage(eager, 4)->grab().toImage();
    // Two null images compare equal, so an empty grab has to be ruled out first.
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, expected);
}

} // namespace

// The vorlagen.ini the program ships into a new configuration folder: it
// lists its templates in order under either decimal sign, and it is what
// the template editor writes for that set.

#include "LayoutTemplate.h"
#include "QVLog.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using devodirtest::LogCapture;
using devodirtest::readFile;
using templatetest::TemplateForm;

// Holds the shipped vorlagen.ini against one set of drafts built by hand, in both directions. One
// test reads a copy of the file through the form and compares names, alignment and viewport counts
// with shippedSet; the other lets the editor write shippedSet and compares the result with the
// file byte for byte. A change to the shipped file therefore needs the same change in shippedSet,
// including the order of the templates.
std::string shippedPath()
{
    return (devodirtest::dataFolder() / "program" / "vorlagen.ini").string();
}

// The shipped set as the editor draws it: A4 pages of 451 x 632 pixels.
std::vector<TemplateDraft> shippedSet()
{
    const auto viewport = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        TemplateViewportDraft vp;
        vp.X1 = x1;
        vp.Y1 = y1;
        vp.X2 = x2;
        vp.Y2 = y2;
        vp.ShowScale = true;
        vp.ShowText = true;
        vp.ShowOrientation = true;
        return vp;
    };
    const auto page = [](const char* name, bool portrait) {
        TemplateDraft draft;
        draft.Name = name;
        draft.PageWidth = portrait ? 451 : 632;
        draft.PageHeight = portrait ? 632 : 451;
        // The short side of the page has 20 cells and the long side 28, so the two numbers change
        // places with the orientation.
        draft.GridColumns = portrait ? 20 : 28;
        draft.GridRows = portrait ? 28 : 20;
        return draft;
    };
    std::vector<TemplateDraft> set;
    set.push_back(page("Einzelbild Hochformat", true));
    set.back().Viewports = {viewport(0, 0, 451, 632)};
    set.push_back(page("Zwei Bilder Hochformat", true));
    set.back().Viewports = {viewport(0, 0, 451, 316), viewport(0, 316, 451, 632)};
    set.push_back(page("Vier Bilder Querformat", false));
    // 451 is odd, so the halves cannot be equal: the upper row is 225 pixels high and the lower
    // one 226. Both use 225 as the shared edge, which leaves no gap.
    set.back().Viewports = {viewport(0, 0, 316, 225), viewport(316, 0, 632, 225), viewport(0, 225, 316, 451),
                            viewport(316, 225, 632, 451)};
    set.push_back(page("Vergleich nebeneinander", false));
    set.back().Viewports = {viewport(0, 0, 316, 451), viewport(316, 0, 632, 451)};
    // The link runs from position 1 to position 0, counted from zero. The literal is split because
    // a hex escape would take the following 0 as another digit.
    set.back().Links = {"1\xC2\xA6" "0"};
    return set;
}

class ShippedTemplates : public TemplateForm
{
protected:
    // The test works on a copy, so the shipped file stays untouched. copy_file throws if the
    // target exists, so no vorlagen.ini may be there yet.
    void SetUp() override { std::filesystem::copy_file(shippedPath(), iniPath()); }
};

TEST_F(ShippedTemplates, ListInOrderWithViewportsOnThePage)
{
    LogCapture log(QV_LOG_WARN);
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(boxes.empty());
    const std::vector<TemplateDraft> set = shippedSet();
    std::vector<TQVString> names;
    for (const TemplateDraft& draft : set)
        names.push_back(draft.Name);
    const LayoutTemplateTable& table = form->LayoutTemplates();
    ASSERT_EQ(table.Names(), names);
    for (size_t i = 0; i < set.size(); ++i) {
        const LayoutTemplate& t = table.Templates[i];
        SCOPED_TRACE(t.Name);
        // Alignment is 1 for a page higher than wide and 2 otherwise: 451 x 632 gives 1, 632 x 451
        // gives 2.
        EXPECT_EQ(t.Alignment, set[i].PageWidth < set[i].PageHeight ? 1 : 2);
        ASSERT_EQ(t.ViewportCount(), static_cast<int32_t>(set[i].Viewports.size()));
        // The table counts viewports from 1, unlike the drafts, so the loop includes
        // ViewportCount().
        for (int32_t n = 1; n <= t.ViewportCount(); ++n) {
            const LayoutTemplateVP& vp = t.Viewports[n];
            EXPECT_GE(vp.Left, 0.0f);
            EXPECT_GE(vp.Top, 0.0f);
            EXPECT_LE(vp.Right, 1.0f);
            EXPECT_LE(vp.Bottom, 1.0f);
            EXPECT_LT(vp.Left, vp.Right);
            EXPECT_LT(vp.Top, vp.Bottom);
            EXPECT_EQ(vp.Orientation, 1);
        }
    }
    // The two halves of a page meet: the fractions did not lose their digits.
    EXPECT_FLOAT_EQ(table.Templates[1].Viewports[1].Bottom, 0.5f);
    EXPECT_FLOAT_EQ(table.Templates[3].Viewports[2].Left, 316.0f / 632.0f);
}

// The file is the editor's output for the set (under the "." decimal sign),
// behind the file's own comment lines.
TEST_F(TemplateForm, ShippedFileIsWhatTheEditorWritesForTheSet)
{
    if (TemplateDecimalSeparator() != ".")
        GTEST_SKIP() << "the shipped file is written with the \".\" decimal sign";
    const std::string shipped = readFile(shippedPath());
    std::string comments;
    for (size_t start = 0; start < shipped.size() && shipped[start] == ';';) {
        const size_t end = shipped.find('\n', start);
        // Without a line end, end + 1 would wrap round to 0 and the loop would start again at the
        // top for ever.
        ASSERT_NE(end, std::string::npos);
        comments += shipped.substr(start, end + 1 - start);
        start = end + 1;
    }
    ASSERT_FALSE(comments.empty());
    // The comment lines are in place before the editor writes, so the comparison also shows that
    // saving keeps them.
    devodirtest::writeFile(iniPath(), comments);
    TNEWCUSTOMVIEWPORT editor;
    for (const TemplateDraft& draft : shippedSet()) {
        editor.Working = draft;
        // The free section is looked up anew for each draft, after the one before has been
        // written. This gives the sections the order of the set.
        ASSERT_TRUE(editor.WriteTemplate(editor.FindFreeTemplateSection()));
    }
    EXPECT_EQ(readFile(iniPath()), shipped);
}

} // namespace

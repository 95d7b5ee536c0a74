/*
 * Sets up the print window on its own form and store and lets a test work its combo boxes, then
 * look at the resulting pages. chooseGrid and chooseTemplate set an index and call the change
 * handler themselves; viewports, paper and captions read back what the window made of it.
 * Templates come from addTemplate, which has to run before one is chosen. Message boxes return the
 * fixture's answer, which a test may change at any time.
 */
#pragma once
// What the print window tests share: the window with the program's texts,
// a controller form and an image store of their own, settings written into
// a configuration folder of their own, and the layout question answered by
// the test.

#include "../../viewer/test/ViewerTestSupport.h"

#include "LayoutTemplate.h"
#include "PrintTemplateList.h"
#include "ProgramContext.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TImagePrinter.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TzComboBox.h"

#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

namespace printtest {

class PrintWindowFixture : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so config exists before configEnv
    // takes its path.
    PrintWindowFixture()
        : configEnv("KV_CFG_PATH", config.path() + "/"), logo(PrintLogo, false),
          savedTexts(std::move(TextTable))
    {
        // The application comes before the form and the print window, since Qt needs one before
        // any widget is made.
        viewertest::application();
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        // The store has to be in the context before the form is built from it.
        context.Store = &store.store;
        form = std::make_unique<TNEWDATAFORM>(context);
        NEWDATAFORM = form.get();
        printer = std::make_unique<TImagePrinter>(nullptr);
        ImagePrinter = printer.get();
        // answer is read when a box appears, not when the hook is set, so a test can give
        // different replies in turn. Caption and flags keep the latest box only.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            questions.push_back(text);
            questionCaption = caption;
            questionFlags = flags;
            return answer;
        };
    }
    ~PrintWindowFixture() override
    {
        // Undone in reverse: the hook that captures this fixture, then the window, then the form
        // under it, and the earlier texts last.
        Application->MessageBoxHook = nullptr;
        ImagePrinter = nullptr;
        printer.reset();
        NEWDATAFORM = nullptr;
        form.reset();
        TextTable = std::move(savedTexts);
    }

    // Chooses a grid entry as the user does.
    void chooseGrid(const std::string& layout)
    {
        printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  " + layout));
        printer->zcComboBox3Change();
    }
    void chooseTemplate(int32_t index)
    {
        printer->zcComboBox2->SetItemIndex(index);
        printer->zcComboBox2Change();
    }

    // A template record of that name with the viewports' rectangles
    // (left, top, right, bottom), listed in the template list.
    LayoutTemplate& addTemplate(int32_t index, const std::string& name, int32_t alignment,
                                const std::vector<std::array<float, 4>>& rects)
    {
        LayoutTemplate& layout = form->LayoutTemplates().Templates[index];
        layout.Name = name;
        layout.Alignment = alignment;
        for (size_t i = 0; i < rects.size(); ++i) {
            // Viewports count from 1 while rects counts from 0: the first rectangle goes to
            // Viewports[1] with window number 1001, the second to Viewports[2] with 1002.
            // Viewports beyond the given rectangles keep what they held.
            LayoutTemplateVP& vp = layout.Viewports[i + 1];
            vp.Left = rects[i][0];
            vp.Top = rects[i][1];
            vp.Right = rects[i][2];
            vp.Bottom = rects[i][3];
            vp.Orientation = 1;
            vp.WindowNumber = 1001 + static_cast<int32_t>(i);
        }
        printer->TemplateList()->Add(name);
        // The reference leads to the form's own record, so a test can go on changing it.
        return layout;
    }

    std::vector<TFORM_MAIN*> viewports(int32_t page) { return printer->PagePrintViewports(page).value(); }
    TPanel* paper(int32_t page)
    {
        auto* back = printer->ElPageControl1->Pages(page)->findChild<TPanel*>("PAPER_BACK");
        // A page without its PAPER_BACK gives null instead of a crash, so a test can check for a
        // missing paper.
        return back != nullptr ? back->findChild<TPanel*>("VP_Back") : nullptr;
    }
    std::vector<TQVString> captions()
    {
        std::vector<TQVString> result;
        for (int32_t i = 0; i < printer->PageCount(); ++i)
            result.push_back(printer->ElPageControl1->Pages(i)->Caption());
        return result;
    }

    devodirtest::TempFolder config{"devodir-print"};
    devodirtest::ScopedEnv configEnv;
    viewertest::ScopedGlobal<bool> logo;
    viewertest::StoreScope store;
    // Declared before context, which is initialised with it.
    ViewerTable viewers{};
    ProgramContext context{viewers};
    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TImagePrinter> printer;
    std::vector<TQVString> questions;
    TQVString questionCaption;
    uint32_t questionFlags = 0;
    // Questions are declined unless a test sets another answer.
    int answer = IDNO;
};

inline QRect boundsOf(const QWidget* widget)
{
    // The position is relative to the parent widget, so only bounds of widgets with the same
    // parent can be compared directly.
    return widget->geometry();
}

} // namespace printtest

// Both template editors at the program's normal and largest text size: every
// control's text whole in its font ("Durchgestrichen", "Unterstreichen",
// the template "Einzelbild Hochformat"), no control over another or out of
// the form, the page panel beside the controls. The forms are saved as
// screenshots/editor-*-<size>.png in the build folder for review.

#include "../../ui/test/FormLayoutCheck.h"
#include "EditorTestSupport.h"
#include "ReviewPictures.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TPanel.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using templatetest::EditorForm;

// Both sizes are test parameters and become part of the test names and picture names.
constexpr int32_t NormalTextSize = 14;
constexpr int32_t LargestTextSize = 22;

// The caption tells buttons of the same kind apart in the fault lines.
std::string nameOf(const QWidget* control)
{
    std::string name = uitest::ControlNameOf(control);
    if (const auto* button = dynamic_cast<const TzColorBtn*>(control))
        name += " \"" + button->Caption() + "\"";
    return name;
}

// What cuts the control's text in its font; empty when nothing does.
std::string cutOf(const QWidget* control)
{
    // Measured in the control's own font, so the check follows the text size the test has set. The
    // cases below are tried in order and the first that fits the control's type decides.
    const QFontMetrics metrics(control->font());
    if (const auto* button = dynamic_cast<const TzColorBtn*>(control)) {
        const QString caption = QString::fromStdString(button->Caption());
        // Keeps 2 pixels of each dimension free: a button 100 wide may have a caption of at most
        // 98.
        if (metrics.horizontalAdvance(caption) > button->width() - 2 || metrics.height() > button->height() - 2)
            return "cuts its caption";
        return {};
    }
    if (const auto* box = qobject_cast<const QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // The style's edit field leaves out the frame and the drop-down arrow, so the text has to
        // fit into what remains, not into the whole box.
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // Only the chosen entry is measured, which is why the tests select a particular entry
        // before they check.
        if (metrics.horizontalAdvance(box->currentText()) > field.width())
            return "cuts \"" + box->currentText().toStdString() + "\"";
        if (metrics.height() > box->height())
            return "is lower than its text";
        return {};
    }
    // Only the height counts here, since a line edit scrolls text that is too long for it.
    if (qobject_cast<const QLineEdit*>(control) != nullptr)
        return metrics.height() > control->height() - 2 ? "is lower than its text" : std::string();
    if (qobject_cast<const QLabel*>(control) != nullptr || qobject_cast<const QAbstractButton*>(control) != nullptr) {
        // The size hint's width includes the style's margins around the text; for the height, one
        // line of the font is enough.
        if (control->width() < control->sizeHint().width() || control->height() < metrics.height())
            return "is cut";
    }
    return {};
}

// One line per fault of the editor's controls (the skin's caption and frames
// left out).
std::vector<std::string> textFaults(const QWidget& form, const QWidget& page)
{
    std::vector<const QWidget*> controls;
    // Looks at direct children only, so their geometry() is in the form's coordinates and can be
    // compared with form.rect() and with the page, itself expected to be a direct child.
    for (const QObject* child : form.children()) {
        const auto* control = qobject_cast<const QWidget*>(child);
        // isHidden() is true for a control hidden itself, not for one whose form is merely not on
        // the screen.
        if (control == nullptr || control->isHidden())
            continue;
        if (qobject_cast<const QLabel*>(control) != nullptr || qobject_cast<const QAbstractButton*>(control) != nullptr ||
            qobject_cast<const QComboBox*>(control) != nullptr || qobject_cast<const QLineEdit*>(control) != nullptr ||
            dynamic_cast<const TzColorBtn*>(control) != nullptr)
            controls.push_back(control);
    }
    std::vector<std::string> faults;
    for (const QWidget* control : controls) {
        const std::string cut = cutOf(control);
        if (!cut.empty())
            faults.push_back(nameOf(control) + " " + cut);
        if (!form.rect().contains(control->geometry()))
            faults.push_back(nameOf(control) + " reaches out of the form");
        // QRect::right() is the last pixel inside: a control at x 10 and 90 wide ends at 99 and
        // just fits beside a page that starts at 100.
        if (control->geometry().right() >= page.x())
            faults.push_back(nameOf(control) + " reaches onto the page panel");
        if (control->y() < SkinTitleSize)
            faults.push_back(nameOf(control) + " lies under the caption");
    }
    // Starting j after i compares each pair once and no control with itself: four controls give
    // six pairs. Controls that only touch share no pixel and don't count as overlapping.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                faults.push_back(nameOf(controls[i]) + " and " + nameOf(controls[j]) + " overlap");
    if (!form.rect().contains(page.geometry()))
        faults.push_back("the page panel reaches out of the form");
    return faults;
}

class EditorTextSize : public EditorForm, public ::testing::WithParamInterface<int32_t>
{
protected:
    void keep(QWidget& editor, const std::string& name)
    {
        // grab() draws the widget into a pixmap, so no screen is needed. The size in the name
        // keeps the two runs apart: editor-template-14.png and editor-template-22.png.
        editor.grab().save(QString::fromStdString(
            devodirtest::ReviewPicturePath("editor-" + name + "-" + std::to_string(GetParam()) + ".png")));
    }
};

TEST_P(EditorTextSize, TheTemplateEditorShowsEveryTextWhole)
{
    // Made before the editor, so that its controls are built at this size, and destroyed after it.
    const uitest::ProgramFontSize size(GetParam());
    std::filesystem::copy_file(devodirtest::dataFolder() / "program" / "vorlagen.ini", iniPath());
    TNEWCUSTOMVIEWPORT editor;
    editor.FormShow();
    editor.cbbLoadTName->SetItemIndex(editor.cbbLoadTName->findText("Einzelbild Hochformat"));
    // Stops the test if the template is missing; otherwise the check would measure some other text
    // and could pass without the long name.
    ASSERT_EQ(editor.cbbLoadTName->currentText(), "Einzelbild Hochformat");
    EXPECT_THAT(textFaults(editor, *editor.PagePanel), ::testing::IsEmpty());
    keep(editor, "template");
}

TEST_P(EditorTextSize, TheOverlayEditorShowsEveryTextWhole)
{
    const uitest::ProgramFontSize size(GetParam());
    std::filesystem::copy_file(devodirtest::dataFolder() / "program" / "IODOverlay.ini", form->GetOverlayIniPath());
    // The layouts are read before the editor exists, as its list is searched for DEFAULT_P right
    // after FormShow().
    form->ReadOverlayLayouts("");
    TNEWCUSTOMOVERLAY editor;
    editor.FormShow();
    editor.cbbLoadTName->SetItemIndex(editor.cbbLoadTName->findText("DEFAULT_P"));
    EXPECT_THAT(textFaults(editor, *editor.PreviewPanel), ::testing::IsEmpty());
    keep(editor, "overlay");
}

// Names the runs by their text size, so they end in /14 and /22 instead of gtest's default indexes
// /0 and /1.
INSTANTIATE_TEST_SUITE_P(Sizes, EditorTextSize, ::testing::Values(NormalTextSize, LargestTextSize),
                         [](const ::testing::TestParamInfo<int32_t>& size) { return std::to_string(size.param); });

} // namespace

// The assignment form: its panels, trees, texts and defaults, and the mouse
// assignments behind the viewer's bindings.

#include "KeyboardTestSupport.h"
#include "../../ui/test/FormLayoutCheck.h"
#include "../../ui/test/SkinFontSupport.h"

#include "MouseToolState.h"
#include "QVLog.h"
#include "ShortCuts.h"
#include "TElTree.h"
#include "TImage.h"
#include "TFORM_MAIN_Repaint.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"

#include <gmock/gmock.h>

#include <QComboBox>

#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using keyboardtest::KeyboardStage;

// The text sizes the settings' slider offers.
constexpr std::array<int32_t, 7> OfferedTextSizes{10, 12, 14, 16, 18, 20, 22};

class KeyboardForm : public KeyboardStage
{
protected:
    // Which of the sixteen panels are not hidden.
    std::vector<std::string> shownPanels() const
    {
        std::vector<std::string> shown;
        for (TPanel* panel : keyboard->KeyboardPanel)
            if (!panel->isHidden())
                shown.push_back(panel->objectName().toStdString());
        for (TPanel* panel : keyboard->MousePanel)
            if (!panel->isHidden())
                shown.push_back(panel->objectName().toStdString());
        return shown;
    }
    // The check, on a form made at each text size the settings offer; the
    // stage's form is the process's one again afterwards.
    void atEveryTextSize(const std::function<void(TKeyboard& form, int32_t points)>& check)
    {
        for (int32_t points : OfferedTextSizes) {
            SCOPED_TRACE("text size " + std::to_string(points));
            uitest::ProgramFontSize size(points);
            TKeyboard form(nullptr);
            check(form, points);
        }
        Keyboard = keyboard.get();
    }
    QLabel* labelOf(const char* name) const
    {
        for (size_t i = 0; i < ShortcutFunctionCount; ++i)
            if (TQVString(ShortcutFunctions[i].Name) == name)
                return keyboard->HotKeyLabels[i];
        return nullptr;
    }
};

// The category names ("Viewports, Serien und Patienten", "Strg + Shift +
// Maus", "Strg + Alt + Maus") are whole at every text size; the panels stand
// right of the trees, inside the form.
TEST_F(KeyboardForm, TheCategoryNamesAreWholeBesideThePanels)
{
    atEveryTextSize([](TKeyboard& form, int32_t) {
        for (TElTree* tree : {form.ElTree1, form.ElTree2}) {
            SCOPED_TRACE(tree->objectName().toStdString());
            ASSERT_GT(tree->Items().RootCount(), 0);
            // The rows' area of the tree as it shows, less a scroll bar where
            // the rows are higher than the tree.
            const bool scrolls = tree->sizeHintForRow(0) * tree->Items().RootCount() >
                                 tree->height() - 2 * tree->frameWidth();
            const int32_t rows = tree->width() - 2 * tree->frameWidth() -
                                 (scrolls ? tree->verticalScrollBar()->sizeHint().width() : 0);
            for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
                TElTreeItem* item = tree->Items().RootItem(i);
                EXPECT_LE(tree->CaptionWidth(item), rows) << "\"" << item->Text() << "\" is cut";
            }
            for (TPanel* panel : form.KeyboardPanel)
                EXPECT_GT(panel->x(), tree->geometry().right()) << panel->objectName().toStdString();
            for (TPanel* panel : form.MousePanel)
                EXPECT_GT(panel->x(), tree->geometry().right()) << panel->objectName().toStdString();
        }
        for (TPanel* panel : form.KeyboardPanel)
            EXPECT_LE(panel->geometry().right(), form.width()) << panel->objectName().toStdString();
    });
}

// Every function a mouse panel's list offers shows whole in the list's
// field ("Alle Annotationen Löschen" was cut), at every text size; the lists
// stay inside their panels.
TEST_F(KeyboardForm, TheMouseListsShowEveryFunctionWhole)
{
    atEveryTextSize([](TKeyboard& form, int32_t) {
        for (size_t p = 0; p < MousePanelCount; ++p)
            for (TzComboBox* box : form.MouseBoxes[p]) {
                SCOPED_TRACE(box->objectName().toStdString());
                ASSERT_GT(box->count(), 0);
                QStyleOptionComboBox option;
                option.initFrom(box);
                option.editable = false;
                const int32_t field =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
                const QFontMetrics metrics(box->font());
                for (int32_t i = 0; i < box->count(); ++i)
                    EXPECT_LE(metrics.horizontalAdvance(box->itemText(i)), field)
                        << "\"" << box->itemText(i).toStdString() << "\" is cut";
                EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()));
            }
        EXPECT_LE(form.MousePanel[0]->geometry().right(), form.width());
    });
}

// The skin's background is cut for every tree and panel at the size and
// place it has once the trees and the lists widened: the widened part of a
// tree showed a plain block of the theme's colour, and the panels' ground
// did not meet the form's.
TEST_F(KeyboardForm, TheSkinsBackgroundsFitTheWidenedTreesAndPanels)
{
    atEveryTextSize([](TKeyboard& form, int32_t) {
        TVistaOptik* skin = SkinOf(&form);
        ASSERT_NE(skin, nullptr);
        for (TElTree* tree : {form.ElTree1, form.ElTree2}) {
            SCOPED_TRACE(tree->objectName().toStdString());
            const QImage cut = tree->BackgroundPicture.Get();
            EXPECT_EQ(cut.size(), tree->size());
            skin->ThemeTree(tree, false);
            EXPECT_TRUE(tree->BackgroundPicture.Get() == cut) << "not cut at the tree's place";
        }
        std::vector<TPanel*> panels(form.KeyboardPanel.begin(), form.KeyboardPanel.end());
        panels.insert(panels.end(), form.MousePanel.begin(), form.MousePanel.end());
        for (TPanel* panel : panels) {
            SCOPED_TRACE(panel->objectName().toStdString());
            auto* image = panel->findChild<TImage*>(SkinPanelImageName, Qt::FindDirectChildrenOnly);
            ASSERT_NE(image, nullptr);
            const QImage cut = image->Picture();
            EXPECT_EQ(cut.size(), panel->size());
            skin->ThemePanel(panel);
            EXPECT_TRUE(image->Picture() == cut) << "not cut at the panel's place";
        }
    });
}

// Whether a control shows its text whole: a label's, a hot key's key text
// and a button's caption as wide as its room and the text line as high; a
// list's field as high as its text line (its entries' widths are the check
// above's).
std::optional<std::string> cutText(const QWidget* control)
{
    const QFontMetrics metrics(control->font());
    int32_t needed = 0;
    int32_t room = control->width();
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        needed = metrics.horizontalAdvance(label->text());
        room = label->contentsRect().width();
    } else if (const auto* key = dynamic_cast<const TElHotKey*>(control)) {
        const QMargins margins = key->textMargins();
        needed = metrics.horizontalAdvance(key->text());
        // The line edit's own margin of 2 pixels at each side.
        room = key->width() - margins.left() - margins.right() - 4;
    } else if (const auto* button = dynamic_cast<const TzColorBtn*>(control)) {
        needed = metrics.horizontalAdvance(QString::fromStdString(button->Caption()));
    } else if (dynamic_cast<const TzComboBox*>(control) == nullptr) {
        return std::nullopt;
    }
    if (needed > room)
        return "is cut at the side (" + std::to_string(needed) + " of " + std::to_string(room) + " px)";
    if (control->height() < metrics.height())
        return "is cut at the top or bottom (" + std::to_string(metrics.height()) + " of " +
               std::to_string(control->height()) + " px)";
    return std::nullopt;
}

std::string nameOf(const QWidget* control)
{
    if (const auto* key = dynamic_cast<const TElHotKey*>(control))
        return "hot key " + key->Hint() + " \"" + key->text().toStdString() + "\"";
    if (const auto* button = dynamic_cast<const TzColorBtn*>(control))
        return button->objectName().toStdString() + " \"" + button->Caption() + "\"";
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return box->objectName().toStdString();
    return uitest::ControlNameOf(control);
}

// One line per fault a person sees on the form with one panel shown: a
// text cut in its control, a control out of the form, two controls on one
// another (the skin's backgrounds and the separating lines aside).
std::vector<std::string> layoutFaults(const TKeyboard& form, const TPanel* panel)
{
    std::vector<const QWidget*> controls;
    const auto collect = [&controls](const QWidget* parent) {
        for (const QWidget* control : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!control->isHidden() && control->objectName() != QString::fromLatin1(SkinPanelImageName) &&
                control->width() > 2 && control->height() > 2 && dynamic_cast<const TPanel*>(control) == nullptr)
                controls.push_back(control);
    };
    collect(&form);
    const size_t columnCount = controls.size();
    collect(panel);
    std::vector<std::string> faults;
    std::vector<QRect> places;
    for (size_t i = 0; i < controls.size(); ++i) {
        const QWidget* control = controls[i];
        const QRect place = i < columnCount ? control->geometry() : control->geometry().translated(panel->pos());
        if (const std::optional<std::string> cut = cutText(control))
            faults.push_back(nameOf(control) + " " + *cut);
        if (!form.rect().contains(place))
            faults.push_back(nameOf(control) + " reaches out of the form");
        if (i < columnCount && place.intersects(panel->geometry()))
            faults.push_back(nameOf(control) + " lies under " + panel->objectName().toStdString());
        for (size_t j = 0; j < i; ++j)
            if (places[j].intersects(place))
                faults.push_back(nameOf(controls[j]) + " and " + nameOf(control) + " overlap");
        places.push_back(place);
    }
    return faults;
}

// Every text of the form is whole in its control and no control lies on
// another, on every panel, at every text size the settings offer: rows
// overlapped, "Strg+O" was cut and a label ran under its hot key at the
// largest size. The form keeps its design where that holds its texts and
// grows no larger than a 1920 x 1080 screen.
TEST_F(KeyboardForm, EveryTextIsWholeAndNoControlCoversAnotherAtEveryTextSize)
{
    atEveryTextSize([](TKeyboard& form, int32_t points) {
        std::vector<const TPanel*> panels(form.KeyboardPanel.begin(), form.KeyboardPanel.end());
        panels.insert(panels.end(), form.MousePanel.begin(), form.MousePanel.end());
        for (const TPanel* panel : panels) {
            SCOPED_TRACE(panel->objectName().toStdString());
            EXPECT_EQ(layoutFaults(form, panel), std::vector<std::string>{});
        }
        EXPECT_LE(form.width(), 1920);
        EXPECT_LE(form.height(), 1080);
        // Up to the default size the rows keep their places and heights;
        // the hot keys widen for their longest key text alone.
        if (points <= 14) {
            EXPECT_EQ(form.height(), 584) << "grown at a text size its design holds";
            const QRect key = form.FindHotKey("CENTER_WINDOW")->geometry();
            EXPECT_EQ(key.topLeft(), QPoint(360, 19));
            EXPECT_EQ(key.height(), 21);
            EXPECT_EQ(form.DefaultButtons[0]->y(), 442);
            EXPECT_EQ(form.DefaultButtons[0]->height(), 36);
        }
    });
}

TEST_F(KeyboardForm, BuiltWithItsTextsPlacesAndDefaults)
{
    EXPECT_EQ(keyboard->Caption(), "Tastaturbelegung");
    // The form grows by what its category trees widened for their names.
    const int32_t widened = keyboard->ElTree1->width() - 155;
    EXPECT_GE(widened, 0);
    EXPECT_EQ(keyboard->ElTree2->width(), keyboard->ElTree1->width());
    // And by what the mouse panels' lists widened for their longest entry.
    const int32_t listsWidened = keyboard->MouseBoxes[0][0]->width() - 251;
    EXPECT_GE(listsWidened, 0);
    EXPECT_EQ(keyboard->size(), QSize(726 + widened + listsWidened, 584));
    EXPECT_TRUE(keyboard->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NE(keyboard->Handle(), nullptr);
    for (size_t p = 0; p < KeyboardPanelCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(keyboard->KeyboardPanel[p]->geometry(), QRect(159 + widened, 34, 539 + listsWidened, 571));
        EXPECT_EQ(keyboard->DefaultButtons[p]->Caption(), "Standard Werte");
        EXPECT_EQ(keyboard->SaveButtons[p]->Caption(), "Speichern");
        EXPECT_EQ(keyboard->CloseButtons[p]->Caption(), "Schließen");
        EXPECT_EQ(keyboard->DefaultButtons[p]->geometry(), QRect(388, 442, 145, 36));
    }
    EXPECT_EQ(keyboard->DefaultButtons[9]->objectName(), "btnDefaultMa");
    EXPECT_EQ(keyboard->MouseButtons[15]->objectName(), "zColorBtn16");
    // Numbered labels, kept ones, and the reported mark's own text.
    EXPECT_EQ(labelOf("CENTER_WINDOW")->text(), "Fensterung");
    EXPECT_EQ(labelOf("BEFUNDET")->text(), "Schlagwort \"Befundet\" setzen");
    EXPECT_EQ(labelOf("NEWKVWINDOW")->text(), "Neues Devodir Fenster");
    EXPECT_EQ(labelOf("SHOW_PR")->text(), "Presentation State anzeigen");
    EXPECT_EQ(labelOf("MAMMO_CC_MLO")->text(), "Mammo CC & MLO Übersicht");
    // Every row is whole on its panel, the hot keys right-aligned beside them;
    // the hidden rows are not shown.
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        const ShortcutFunction& function = ShortcutFunctions[i];
        SCOPED_TRACE(function.Name);
        TElHotKey* key = keyboard->HotKeys[i];
        EXPECT_EQ(key->Hint(), function.Name);
        EXPECT_TRUE(key->alignment() & Qt::AlignRight);
        EXPECT_EQ(key->isHidden(), function.Line == 0);
        EXPECT_EQ(keyboard->HotKeyLabels[i]->isHidden(), function.Line == 0);
        EXPECT_NE(keyboard->HotKeyLabels[i]->text(), "???");
        if (function.Line > 0) {
            EXPECT_EQ(key->geometry(), QRect(360, key->y(), 168, 21));
            EXPECT_LT(keyboard->HotKeyLabels[i]->geometry().right(), 360);
            EXPECT_LT(key->geometry().bottom(), 442);
        }
    }
    EXPECT_EQ(keyboard->FindHotKey("CENTER_WINDOW")->y(), 19);
    EXPECT_EQ(keyboard->FindHotKey("VIEWPORT_5X4")->y(), 19 + 14 * 55 / 2);
    // Right after construction every function holds its default and the
    // start timer runs.
    EXPECT_EQ(keyboard->FindHotKey("CENTER_WINDOW")->Text(), "Strg+Q");
    EXPECT_EQ(keyboard->FindHotKey("ANNOSIM")->HotKey(), 0xE041);
    EXPECT_EQ(keyboard->FindHotKey("EDGE")->HotKey(), 0);
    EXPECT_TRUE(keyboard->StartTimer->Enabled());
    EXPECT_EQ(keyboard->StartTimer->Interval(), 500u);
    keyboard->StartTimerTimer();
    EXPECT_FALSE(keyboard->StartTimer->Enabled());
}

// The form shows the program's font at the default size: every control
// without a font of its own shows it, and every label, hidden rows' too, is
// as large as its text in that font.
TEST_F(KeyboardForm, EveryControlShowsTheProgramsFontAndEachLabelFitsItsText)
{
    const std::unique_ptr<TKeyboard> made = uitest::MakeAtFontSize<TKeyboard>(14);
    TKeyboard& form = *made;
    EXPECT_TRUE(uitest::IsProgramFont(form.font(), 14));
    const QList<QWidget*> controls = form.findChildren<QWidget*>();
    ASSERT_GT(controls.size(), 300);
    for (QWidget* control : controls) {
        if (!control->testAttribute(Qt::WA_SetFont)) {
            EXPECT_TRUE(uitest::IsProgramFont(control->font(), 14)) << control->metaObject()->className();
        }
    }
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    ASSERT_GT(labels.size(), 150);
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->size(), label->sizeHint());
    }
    // "Fensterung" in 14 points, not in a smaller font of the design.
    const QFontMetrics metrics(form.font());
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        if (TQVString(ShortcutFunctions[i].Name) != "CENTER_WINDOW")
            continue;
        ASSERT_EQ(form.HotKeyLabels[i]->text(), "Fensterung");
        EXPECT_NEAR(form.HotKeyLabels[i]->width(), metrics.horizontalAdvance("Fensterung"), 2);
    }
}

TEST_F(KeyboardForm, PanelDefaultsAndTheirThreeDifferences)
{
    const auto clearAll = [this] {
        for (TElHotKey* key : keyboard->HotKeys)
            key->SetHotKey(0x4058);
    };
    clearAll();
    keyboard->DefaultButtons[3]->Click();   // CFG_4
    EXPECT_EQ(hotKey("USE_AS_SCOUT")->HotKey(), 0x8053);
    EXPECT_EQ(hotKey("SHOW_MINI_SCOUT")->HotKey(), 0);
    EXPECT_EQ(hotKey("SHOW_PR")->HotKey(), 0x4058);
    keyboard->DefaultButtons[9]->Click();   // CFG_10
    EXPECT_EQ(hotKey("SHOW_PR")->HotKey(), 0);
    EXPECT_EQ(hotKey("MAMMO_NEXT")->HotKey(), 0x007B);
    keyboard->DefaultButtons[1]->Click();   // CFG_2
    EXPECT_EQ(hotKey("SYNC")->HotKey(), 0x4053);
    EXPECT_EQ(hotKey("EDGE")->HotKey(), 0x4058);
    EXPECT_EQ(hotKey("EDGE_ADJUST")->HotKey(), 0x4058);
    EXPECT_EQ(hotKey("CENTER_WINDOW")->HotKey(), 0x4058);

    // All defaults: every hot key but EDGE and EDGE_ADJUST, and the mouse.
    clearAll();
    for (size_t p = 0; p < MousePanelCount; ++p)
        for (BindingSlot slot : MouseSlots)
            MouseBindings.Set(MousePanels[p].Group, slot, MouseTool{99});
    keyboard->ApplyAllDefaults();
    for (size_t i = 0; i < ShortcutFunctionCount; ++i) {
        const TQVString name = ShortcutFunctions[i].Name;
        const int32_t expected = name == "EDGE" || name == "EDGE_ADJUST" ? 0x4058 : TKeyboard::DefaultShortcut(name);
        EXPECT_EQ(keyboard->HotKeys[i]->HotKey(), expected) << name;
    }
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            const int32_t tool = TKeyboard::DefaultShortcut(MouseAssignmentName(p, s));
            EXPECT_EQ(MouseBindings.Get(MousePanels[p].Group, MouseSlots[s]), MouseTool{tool})
                << MouseAssignmentName(p, s);
            EXPECT_EQ(TKeyboard::MouseBoxIndexToTool(keyboard->MouseBoxes[p][s]->ItemIndex()),
                      MouseTool{tool});
        }
    }
}

// The log did not say which key was assigned: a key typed into a
// function's field gives one line with the key and the function as the
// form names it; keys set by the defaults or by code, and a typing key the
// field refuses, give none.
TEST_F(KeyboardForm, AKeyTypedIntoAFunctionsFieldIsLoggedOnceWithItsFunction)
{
    TElHotKey* sync = hotKey("SYNC");
    ASSERT_NE(sync, nullptr);
    const std::string label = keyboard->HotKeyLabels[static_cast<size_t>(sync->Tag)]->text().toStdString();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        size_t lines;
    };
    // Typed while the form is the active one, as the user does.
    Screen->SetActiveForm(keyboard.get());
    const Case cases[] = {
        {"a free key typed", [&] { press(sync, keyEvent(Qt::Key_J, Qt::ControlModifier, 44)); }, 1},
        {"a key another function holds", [&] { press(sync, keyEvent(Qt::Key_F7, Qt::NoModifier, 73)); }, 0},
        {"a letter typed", [&] { press(sync, keyEvent(Qt::Key_A, Qt::NoModifier, 38, "a")); }, 0},
        {"set by code", [&] { sync->SetHotKey(0x0076); }, 0},
        {"the panel's defaults", [&] { keyboard->DefaultButtons[1]->Click(); }, 0},
    };
    for (const Case& c : cases) {
        sync->SetHotKey(0);
        devodirtest::LogCapture log{QV_LOG_INFO};
        c.act();
        EXPECT_EQ(log.count("Key assigned: "), c.lines) << c.what << "\n" << log.text();
        if (c.lines == 1) {
            ASSERT_NE(sync->HotKey(), 0) << c.what;
            const std::string line = "Key assigned: " + ShortCutToText(sync->HotKey()) + " to \"" + label + "\" (SYNC)";
            EXPECT_EQ(log.count(line), 1u) << c.what << "\n" << log.text();
        }
    }
    Screen->SetActiveForm(nullptr);
}

TEST_F(KeyboardForm, TheTreesShowOnePanelAndTheFormReopensOnAKeyboardCategory)
{
    ASSERT_EQ(keyboard->ElTree1->Items().Count(), 10);
    ASSERT_EQ(keyboard->ElTree2->Items().Count(), 6);
    EXPECT_EQ(keyboard->ElTree1->Items().Item(0)->Text(), "Allgemein");
    EXPECT_EQ(keyboard->ElTree1->Items().Item(6)->Text(), "Viewports, Serien und Patienten");
    EXPECT_EQ(keyboard->ElTree2->Items().Item(1)->Text(), "Strg + Maus");
    EXPECT_THAT(shownPanels(), testing::IsEmpty());

    keyboard->Show();
    EXPECT_THAT(shownPanels(), testing::ElementsAre("CFG_1"));
    keyboard->ElTree1->SetSelected(keyboard->ElTree1->Items().Item(7));
    EXPECT_THAT(shownPanels(), testing::ElementsAre("CFG_8"));
    keyboard->ElTree2->SetSelected(keyboard->ElTree2->Items().Item(0));
    EXPECT_THAT(shownPanels(), testing::ElementsAre("CFG_M_1"));
    EXPECT_EQ(keyboard->ElTree1->Selected(), nullptr);
    keyboard->ElTree1->SetSelected(keyboard->ElTree1->Items().Item(2));
    EXPECT_EQ(keyboard->ElTree2->Selected(), nullptr);
    EXPECT_THAT(shownPanels(), testing::ElementsAre("CFG_3"));
    // Closed on a keyboard category, reopened there.
    keyboard->CloseButtons[2]->Click();
    EXPECT_FALSE(keyboard->isVisible());
    keyboard->Show();
    EXPECT_THAT(shownPanels(), testing::ElementsAre("CFG_3"));
    // Closed on a mouse panel, reopened on CFG_1.
    keyboard->ElTree2->SetSelected(keyboard->ElTree2->Items().Item(5));
    keyboard->MouseButtons[16]->Click();   // zColorBtn17: "Schließen" of CFG_M_6
    EXPECT_FALSE(keyboard->isVisible());
    keyboard->Show();
    EXPECT_THAT(shownPanels(), testing::ElementsAre("CFG_1"));
    EXPECT_EQ(keyboard->ElTree2->Selected(), nullptr);
    keyboard->Hide();
}

// ---- mouse assignments -------------------------------------------------------

class MouseAssignments : public KeyboardStage
{
protected:
    void TearDown() override
    {
        MouseBindings.SetDefaults();
        CurrentMouseTool = savedTool;
        ToolHoldPhase = false;
    }
    // The user's choice of an entry in a box.
    static void choose(TzComboBox* box, int32_t index)
    {
        box->SetItemIndex(index);
        box->activated(index);
    }
    MouseTool savedTool = CurrentMouseTool;
};

TEST_F(MouseAssignments, EntriesAndToolsBothWays)
{
    const int32_t tools[] = {0, 24, 12, 3, 23, 15, 25, 13, 14, 26, 27};
    for (int32_t i = 0; i <= 10; ++i) {
        EXPECT_EQ(TKeyboard::MouseBoxIndexToTool(i), MouseTool{tools[i]}) << i;
        EXPECT_EQ(TKeyboard::ToolToMouseBoxIndex(MouseTool{tools[i]}), i) << i;
    }
    for (const int32_t index : {-1, 11, 50})
        EXPECT_EQ(TKeyboard::MouseBoxIndexToTool(index), MouseTool{0}) << index;
    for (const int32_t tool : {4, 1, 50, -3})
        EXPECT_EQ(TKeyboard::ToolToMouseBoxIndex(MouseTool{tool}), 0) << tool;
    TzComboBox* box = keyboard->MouseBoxes[2][3];
    ASSERT_EQ(box->count(), 11);
    EXPECT_EQ(box->itemText(0), "");
    EXPECT_EQ(box->itemText(6), "Drag & Drop");
    EXPECT_EQ(box->itemText(10), "Bereich markieren");
    EXPECT_EQ(keyboard->MouseBoxes[0][0]->DropDownCount(), 12);
    EXPECT_EQ(box->DropDownCount(), 10);
    EXPECT_EQ(keyboard->FindMouseBox("M_MOUSE_SHIFT_LEFT_RIGHT"), box);
    EXPECT_EQ(box->objectName(), "CB_Sh4");
    EXPECT_EQ(keyboard->FindMouseBox("M_MOUSE_SHIFT_LEFT_RIGHT_"), nullptr);
}

TEST_F(MouseAssignments, AUsersChoiceRewritesEveryEntryAndCodeAloneDoesNot)
{
    // Entries changed behind the boxes' back come back from the boxes.
    MouseBindings.Set(BindingGroup::StrgAlt, BindingSlot::TimerRight, MouseTool{13});
    MouseBindings.Set(BindingGroup::Default, BindingSlot::Left, MouseTool{3});
    choose(keyboard->MouseBoxes[1][1], 7);   // CTRL + right: "Lupe"
    EXPECT_EQ(MouseBindings.Get(BindingGroup::Strg, BindingSlot::Right), MouseTool{13});
    EXPECT_EQ(MouseBindings.Get(BindingGroup::StrgAlt, BindingSlot::TimerRight), MouseTool{0});
    EXPECT_EQ(MouseBindings.Get(BindingGroup::Default, BindingSlot::Left), MouseTool{25});
    // A tool no entry stands for shows the empty entry; the next take-over
    // writes 0 into its slot.
    TzComboBox* strgShiftLeft = keyboard->MouseBoxes[4][0];
    strgShiftLeft->SetItemIndex(TKeyboard::ToolToMouseBoxIndex(MouseTool{4}));
    EXPECT_EQ(strgShiftLeft->ItemIndex(), 0);
    EXPECT_EQ(MouseBindings.Get(BindingGroup::StrgShift, BindingSlot::Left), MouseTool{27});
    choose(keyboard->MouseBoxes[0][2], 2);
    EXPECT_EQ(MouseBindings.Get(BindingGroup::StrgShift, BindingSlot::Left), MouseTool{0});
    EXPECT_EQ(MouseBindings.Get(BindingGroup::Default, BindingSlot::Middle), MouseTool{12});
}

TEST_F(MouseAssignments, EachGroupsStandardValuesRestoreItsEightSlotsAndBoxes)
{
    for (auto& boxes : keyboard->MouseBoxes)
        for (TzComboBox* box : boxes)
            choose(box, 8);
    for (size_t p = 0; p < MousePanelCount; ++p) {
        SCOPED_TRACE(MousePanels[p].GroupWord);
        keyboard->MouseButtons[3 * p]->Click();
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            const int32_t tool = TKeyboard::DefaultShortcut(MouseAssignmentName(p, s));
            EXPECT_EQ(MouseBindings.Get(MousePanels[p].Group, MouseSlots[s]), MouseTool{tool});
            EXPECT_EQ(keyboard->MouseBoxes[p][s]->ItemIndex(),
                      TKeyboard::ToolToMouseBoxIndex(MouseTool{tool}));
        }
        // The next group is still the user's.
        if (p + 1 < MousePanelCount) {
            EXPECT_EQ(MouseBindings.Get(MousePanels[p + 1].Group, BindingSlot::Left), MouseTool{14});
        }
    }
}

TEST_F(MouseAssignments, AfterAllDefaultsTheViewerBindsTheDefaultTools)
{
    for (size_t p = 0; p < MousePanelCount; ++p)
        for (BindingSlot slot : MouseSlots)
            MouseBindings.Set(MousePanels[p].Group, slot, MouseTool{0});
    keyboard->ApplyAllDefaults();
    CurrentMouseTool = MouseTool{0};
    const auto boundTool = [](TShiftState shift, bool hold) {
        ToolHoldPhase = hold;
        int32_t bound = 0;
        for (const int32_t tool : {3, 12, 13, 14, 15, 23, 24, 25, 26, 27})
            if (ToolMatchesShift(MouseTool{tool}, nullptr, 0, 0, shift))
                bound = tool;
        ToolHoldPhase = false;
        return bound;
    };
    EXPECT_EQ(boundTool({ssLeft}, false), 25);
    EXPECT_EQ(boundTool({ssRight}, false), 24);
    EXPECT_EQ(boundTool({ssMiddle}, false), 3);
    EXPECT_EQ(boundTool({ssLeft, ssRight}, false), 23);
    EXPECT_EQ(boundTool({ssMiddle}, true), 15);
    EXPECT_EQ(boundTool({ssCtrl, ssLeft}, false), 26);
    EXPECT_EQ(boundTool({ssShift, ssLeft}, false), 27);
    EXPECT_EQ(boundTool({ssCtrl, ssShift, ssLeft}, false), 27);
    EXPECT_EQ(boundTool({ssAlt, ssLeft}, false), 3);
    EXPECT_EQ(boundTool({ssCtrl, ssAlt, ssLeft}, false), 0);
    EXPECT_EQ(boundTool({ssCtrl, ssAlt, ssShift, ssLeft}, false), 0);
}

} // namespace

// The study-not-found dialog: its choices, the stored rule, the details and
// closing every open dialog.

#include "NavigatorTestSupport.h"

#include "QVEnvironment.h"
#include "SettingsGlobals.h"
#include "TElMemo.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TVistaOptik.h"
#include "TfrmNoStudy.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <filesystem>

namespace {

// Drives the dialog through its controls and checks what it leaves behind: the callbacks it fired,
// the global rule MessageStudyNotFound and the value in zuvor.ini. Make builds a dialog whose
// callbacks write into the fixture, a test works its buttons or labels, and Flush then runs the
// deletion that closing only schedules. The rule and the list of open dialogs outlive a single
// test, so the fixture starts from rule 1 and, at the end, closes the dialogs before it puts the
// earlier rule back.
class StudyNotFoundDialog : public navtest::StudyTreeTest
{
protected:
    StudyNotFoundDialog() { MessageStudyNotFound = 1; }
    // The dialogs have to go while the members still exist, because their callbacks hold this and
    // write into tools and entries. CloseAll alone would leave the objects waiting for deletion,
    // as no event loop runs here to carry it out.
    ~StudyNotFoundDialog() override
    {
        TfrmNoStudy::CloseAll();
        Flush();
        MessageStudyNotFound = savedRule;
    }

    // A dialog whose calls are recorded; it frees itself when closed.
    TfrmNoStudy* Make()
    {
        auto* dialog = new TfrmNoStudy(nullptr);
        dialog->OpenFirstTreeItemCall = [this] { ++openedFirst; };
        dialog->ExecuteToolCall = [this](int32_t tool) { tools.push_back(tool); };
        dialog->SelectSettingsEntryCall = [this](int32_t entry) { entries.push_back(entry); };
        return dialog;
    }
    // Runs the deletions of closed dialogs.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    int32_t Stored() const
    {
        // A missing key reads as 0. The rules the tests expect in the file are 2 and 3, so 0 can
        // stand for nothing stored.
        return TIniFile(GetConfigDir() + "zuvor.ini").ReadInteger("ViewerSettings", "MessageStudyNotFound", 0);
    }
    static void Click(QWidget* label)
    {
        // The events go straight to the widget, so a label receives its click even while it is
        // hidden or its dialog was never shown.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &press);
        QCoreApplication::sendEvent(label, &release);
    }

    // Member initialisers run before the constructor body, so this still catches the rule as it
    // was before the body sets it to 1.
    int32_t savedRule = MessageStudyNotFound;
    int openedFirst = 0;
    std::vector<int32_t> tools;
    std::vector<int32_t> entries;
};

TEST_F(StudyNotFoundDialog, StartsAskingWithTheNewestStudyAndShowsItsTexts)
{
    // The QPointer turns null once the dialog is deleted, which lets the test see a deletion it
    // does not do itself.
    QPointer<TfrmNoStudy> dialog = Make();
    EXPECT_EQ(dialog->Caption(), "Untersuchung im PACS nicht gefunden");
    EXPECT_TRUE(dialog->radAktuell->Checked());
    EXPECT_FALSE(dialog->radBaum->Checked());
    EXPECT_FALSE(dialog->cbAuto->Checked());
    EXPECT_EQ(dialog->radAktuell->text(), "Aktuellste Untersuchung des Patienten laden ");
    EXPECT_TRUE(dialog->Label1->font().underline());
    // The texts keep the resource's font after the skin set the form's.
    for (QWidget* text : std::initializer_list<QWidget*>{dialog->Label2, dialog->radAktuell, dialog->cbAuto})
        EXPECT_EQ(text->font().pixelSize(), 11) << text->objectName().toStdString();
    EXPECT_TRUE(dialog->ElMemo1->isReadOnly());
    EXPECT_EQ(dialog->ElMemo1->font().family(), "Liberation Mono");
    // A study not found is a notice: not an error's red.
    EXPECT_EQ(dialog->ElMemo1->FontColor(), SkinFontColor);
    EXPECT_FALSE(dialog->Im_Warn->Picture().isNull());

    EXPECT_TRUE(dialog->SetMessage("Studie A123 fehlt", "Abfrage ohne Treffer"));
    // SetMessage leaves the memo empty; the text arrives there with Show.
    EXPECT_EQ(dialog->ElMemo1->Text(), "");
    dialog->Show();
    EXPECT_EQ(dialog->ElMemo1->Text(), "Studie A123 fehlt");
    EXPECT_EQ(dialog->ElMemo2->Text(), "Abfrage ohne Treffer");
    dialog->Close();
    Flush();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(StudyNotFoundDialog, OkOpensTheChoiceStoresItWhenTickedAndMirrorsTheRule)
{
    struct Case
    {
        bool tree;
        bool tick;
        int opened;
        std::vector<int32_t> tools;
        int32_t rule;
        int32_t stored; // 0: nothing stored
        int32_t entry;
    };
    // Without the tick the rule stays 1 and nothing is stored. With it the rule becomes 2 for the
    // newest study or 3 for the tree, and the same number is stored. The settings entry is the
    // rule less one: 1 gives 0, 3 gives 2, 2 gives 1. The tree choice runs tool 1390 instead of
    // opening the first item.
    for (const Case& c : {Case{false, false, 1, {}, 1, 0, 0}, Case{true, true, 0, {1390}, 3, 3, 2},
                          Case{false, true, 1, {}, 2, 2, 1}}) {
        MessageStudyNotFound = 1;
        // Otherwise a rule stored by the case before would be read back as this one's result.
        std::filesystem::remove(std::string(GetConfigDir() + "zuvor.ini"));
        openedFirst = 0;
        tools.clear();
        entries.clear();
        QPointer<TfrmNoStudy> dialog = Make();
        dialog->Show();
        dialog->radBaum->SetChecked(c.tree);
        dialog->cbAuto->SetChecked(c.tick);

        dialog->btnClose->Click();

        EXPECT_EQ(openedFirst, c.opened) << c.tree << c.tick;
        EXPECT_EQ(tools, c.tools);
        EXPECT_EQ(MessageStudyNotFound, c.rule);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(entries, std::vector<int32_t>{c.entry});
        // Checked before Flush: a dialog leaves the list when it closes, not when it is deleted.
        EXPECT_TRUE(TfrmNoStudy::OpenDialogs.empty());
        Flush();
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST_F(StudyNotFoundDialog, CancelStoresNothingEvenWhenTicked)
{
    QPointer<TfrmNoStudy> dialog = Make();
    dialog->Show();
    dialog->radBaum->SetChecked(true);
    dialog->cbAuto->SetChecked(true);
    // Both controls differ from their starting state here, so an untouched rule and silent
    // callbacks show that cancelling ignores them.
    dialog->btnAbbrechen->Click();
    EXPECT_EQ(MessageStudyNotFound, 1);
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(openedFirst, 0);
    EXPECT_TRUE(tools.empty());
    EXPECT_TRUE(entries.empty());
    Flush();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(StudyNotFoundDialog, EitherLabelOpensTheDetailsOnce)
{
    for (bool viaLabel2 : {false, true}) {
        QPointer<TfrmNoStudy> dialog = Make();
        EXPECT_EQ(dialog->height(), 260);
        // The second click must leave the layout as it is: the height goes from 260 to 409 once
        // and does not grow by another 149.
        for (int click = 0; click < 2; ++click) {
            Click(viaLabel2 ? dialog->Label2 : dialog->Label1);
            EXPECT_EQ(dialog->height(), 409);
            EXPECT_EQ(dialog->btnClose->geometry(), QRect(203, 358, 153, 36));
            EXPECT_EQ(dialog->btnAbbrechen->geometry(), QRect(371, 358, 153, 36));
            EXPECT_EQ(dialog->Label13->pos(), QPoint(24, 211));
            EXPECT_EQ(dialog->ElMemo2->geometry(), QRect(22, 235, 511, 116));
            // The dialog is not shown in this test, so isVisible would be false in any case;
            // isHidden tells that the label itself was hidden.
            EXPECT_TRUE(dialog->Label1->isHidden());
        }
        dialog->Close();
    }
}

TEST_F(StudyNotFoundDialog, CloseAllClosesEveryDialog)
{
    QPointer<TfrmNoStudy> first = Make();
    QPointer<TfrmNoStudy> second = Make();
    first->Show();
    second->Show();
    ASSERT_EQ(TfrmNoStudy::OpenDialogs.size(), 2u);

    TfrmNoStudy::CloseAll();
    EXPECT_TRUE(TfrmNoStudy::OpenDialogs.empty());
    // The pointer can still be used, since the deletion waits for Flush.
    EXPECT_FALSE(first->isVisible());
    Flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // Nothing left to close.
    TfrmNoStudy::CloseAll();
}

} // namespace

// Paging from study to study and the automatic opening of a fresh item.

#include "ItemOpenTestSupport.h"

#include "QVException.h"
#include "TApplication.h"
#include "VclException.h"

namespace {

using itemopentest::ItemOpenForm;

class StudyPaging : public ItemOpenForm
{
protected:
    // The tree is patient1 with study1a and study1b, then patient2 with study2a. The paging tests
    // rely on this order, so a study added in between changes what they expect.
    StudyPaging()
    {
        makeMonitors(1);
        // Two patients of two and one studies, each with one local CT series.
        patient1 = addPatient();
        study1a = addStudyWithSeries(patient1, "2.25.1");
        study1b = addStudyWithSeries(patient1, "2.25.2");
        patient2 = addPatient();
        study2a = addStudyWithSeries(patient2, "2.25.3");
    }

    // Returns the study and not the series; tests reach the series with GetFirstChild.
    TElTreeItem* addStudyWithSeries(TElTreeItem* patient, const std::string& uid)
    {
        TElTreeItem* study = addLocalStudy(patient, "CT", uid);
        addCtSeries(study, 1);
        return study;
    }

    TElTreeItem* patient1 = nullptr;
    TElTreeItem* study1a = nullptr;
    TElTreeItem* study1b = nullptr;
    TElTreeItem* patient2 = nullptr;
    TElTreeItem* study2a = nullptr;
};

// The call gets a series, yet the current item becomes the study above it, while the first
// viewport shows the series itself.
TEST_F(StudyPaging, AutoLoadOpensTheStudyOfASeriesAndExpandsThePatient)
{
    TElTreeItem* series = study1b->GetFirstChild();
    form->AutoLoadTreeItem(series);
    EXPECT_EQ(form->CurrentStudyItem, study1b);
    EXPECT_EQ(shownItem(0, 0), series);
    EXPECT_TRUE(patient1->Expanded());
    EXPECT_FALSE(ItemOpening);
}

TEST_F(StudyPaging, AutoLoadDoesNothingWhenItMustNot)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
    };
    // Each case breaks one condition on top of the state the loop sets up. The last one arranges
    // nothing, because its null item is chosen by comparing the case's name; renaming it would
    // pass study1a and open it.
    const Case cases[] = {
        {"before the start-up load", [] { DownloadFoldersLoaded = false; }},
        {"while an open runs", [] { ItemOpening = true; }},
        {"while a viewport shows a series",
         [this] {
             allocate(40, 1);
             V(0, 7)->SeriesSlot = 40;
         }},
        {"without an item", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadFoldersLoaded = true;
        ItemOpening = false;
        c.arrange();
        // Read after arrange, so the case with an open under way expects the flag to stay true and
        // the others expect it to stay false.
        const bool wasOpening = ItemOpening;
        form->AutoLoadTreeItem(std::string(c.name) == "without an item" ? nullptr : study1a);
        EXPECT_EQ(form->CurrentStudyItem, nullptr);
        EXPECT_EQ(ItemOpening, wasOpening);
        // Empties the viewport again; a series left there would itself stop the next case from
        // opening, whatever that case arranged.
        V(0, 7)->SeriesSlot = NO_SERIES_SLOT;
    }
}

// An import whose study is only listed says in the log why it was not
// opened; a folder the user handed over is told where its study went.
TEST_F(StudyPaging, AnImportOnlyListedSaysWhyAndTellsWhereAHandedOverFolderWent)
{
    struct Case
    {
        const char* name;
        bool shown;
        bool opening;
        bool handedOver;
        const char* why;
    };
    // The last case has both a study shown and an open under way, and fixes which reason wins: the
    // viewers keep their study.
    const Case cases[] = {
        {"a study shown", true, false, false, "added to the list; the viewers keep their study"},
        {"an open under way", false, true, false, "added to the list; not opened while another study opens"},
        {"before the start's downloads are listed", false, false, false,
         "added to the list; not opened while the start lists the downloaded folders"},
        {"handed over while an open runs", false, true, true,
         "added to the list; not opened while another study opens"},
        {"handed over while an open runs over a study", true, true, true,
         "added to the list; the viewers keep their study"},
    };
    std::vector<std::string> boxes;
    struct Hooked
    {
        // The hook answers each message box with OK and records it as "caption: text". It holds a
        // reference to boxes, which is declared first and so outlives it, and the destructor
        // removes the hook even when an ASSERT leaves the test early.
        explicit Hooked(std::vector<std::string>& boxes)
        {
            Application->MessageBoxHook = [&boxes](const TQVString& text, const TQVString& caption, uint32_t) {
                boxes.push_back(caption + ": " + text);
                return IDOK;
            };
        }
        ~Hooked() { Application->MessageBoxHook = nullptr; }
    } hooked(boxes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Only the third case has both flags false, so it alone runs as if the start were still
        // listing its downloads.
        DownloadFoldersLoaded = c.opening || c.shown;
        ItemOpening = c.opening;
        if (c.shown) {
            allocate(40, 1);
            V(0, 7)->SeriesSlot = 40;
        }
        devodirtest::LogCapture log;
        form->ShowImportedItem(study2a->GetFirstChild(), "/media/folder", c.handedOver);
        EXPECT_EQ(log.count(c.why), 1u) << log.text();
        // Together with the count above, this shows that the viewers' reason is never logged
        // beside another one.
        EXPECT_EQ(log.count("the viewers keep their study"), c.shown ? 1u : 0u) << log.text();
        EXPECT_EQ(form->CurrentStudyItem, nullptr);
        // The import is handed over as a series, but the selection lands on its study, although
        // nothing is opened.
        EXPECT_EQ(study2a->Tree()->Selected(), study2a);
        if (c.handedOver) {
            // An ASSERT, because the lines below index boxes[0].
            ASSERT_EQ(boxes.size(), 1u);
            // rfind from position 0 can match only at the start, so this checks a prefix.
            EXPECT_EQ(boxes[0].rfind("Devodir - Import: Die Studie ", 0), 0u) << boxes[0];
            EXPECT_NE(boxes[0].find(" aus /media/folder wurde nicht geöffnet; sie steht im Navigator auf der Seite "
                                    "\"Downloads\"."),
                      std::string::npos)
                << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
        V(0, 7)->SeriesSlot = NO_SERIES_SLOT;
    }
}

TEST_F(StudyPaging, NextAndPreviousWithinAndAcrossPatients)
{
    form->AutoLoadTreeItem(study1a);
    ASSERT_EQ(form->CurrentStudyItem, study1a);

    // Stepping within a patient moves from study1a to study1b and collapses the study left behind.
    form->LoadNextStudy();
    EXPECT_EQ(form->CurrentStudyItem, study1b);
    EXPECT_FALSE(study1a->Expanded());

    // Off the end of the first patient: the next patient's first study.
    study1b->GetFirstChild()->Expand(false);
    // study1b was expanded just before, so finding it collapsed afterwards shows that paging
    // closed it, together with its patient.
    form->LoadNextStudy();
    EXPECT_EQ(form->CurrentStudyItem, study2a);
    EXPECT_FALSE(patient1->Expanded());
    EXPECT_FALSE(study1b->Expanded());
    EXPECT_EQ(shownItem(0, 0), study2a->GetFirstChild());

    // Back over the boundary: the first, not the last, study of patient 1.
    form->LoadPreviousStudy();
    EXPECT_EQ(form->CurrentStudyItem, study1a);
    EXPECT_FALSE(ItemOpening);
}

TEST_F(StudyPaging, PastTheLastPatientNothingOpensAndThePatientIsCurrent)
{
    form->AutoLoadTreeItem(study2a);
    const int32_t slot = V(0, 0)->SeriesSlot;
    form->LoadNextStudy();
    // The current item can be a patient and not a study: beyond the last study it becomes
    // patient2, while the viewport keeps its slot and its series.
    EXPECT_EQ(form->CurrentStudyItem, patient2);
    EXPECT_EQ(V(0, 0)->SeriesSlot, slot);
    EXPECT_EQ(shownItem(0, 0), study2a->GetFirstChild());
}

TEST_F(StudyPaging, PagingIsIgnoredWhileAnOpenRuns)
{
    form->AutoLoadTreeItem(study1a);
    ItemOpening = true;
    form->LoadNextStudy();
    form->LoadPreviousStudy();
    EXPECT_EQ(form->CurrentStudyItem, study1a);
    // The flag belongs to the open that set it, so an ignored paging call must leave it set.
    EXPECT_TRUE(ItemOpening);
}

TEST_F(StudyPaging, AThrowingOpenIsLoggedAndClearsTheFlag)
{
    form->AutoLoadTreeItem(study1a);
    struct Case
    {
        std::function<void()> raise;
        std::string line;
    };
    // One case for each kind of handler: the two exception classes with their message, and a
    // thrown int, which has no text to log.
    const Case cases[] = {
        {[] { throw QVException("kaputt"); }, "ImageLoadHandler qv exception: kaputt"},
        {[] { throw Exception("Zugriffsverletzung"); }, "ImageLoadHandler bo exception: Zugriffsverletzung"},
        {[] { throw 42; }, "ImageLoadHandler unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh capture per case, so the count of one covers this case's line alone.
        devodirtest::LogCapture log;
        form->OpenCalls.PreQueryStudyImages = [&c](TElTreeItem*) { c.raise(); };
        // Puts the starting point back, so each case pages from study1a towards study1b whatever
        // the failed open before it left as current.
        form->CurrentStudyItem = study1a;
        form->LoadNextStudy();
        EXPECT_EQ(log.count(c.line), 1u);
        // A flag left set after a throw would make later paging calls be ignored.
        EXPECT_FALSE(ItemOpening);
    }
}

} // namespace

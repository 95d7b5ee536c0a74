/*
 * Checks the life of a form: when it counts as visible, what its OnClose handler can decide, when
 * a freed form is really deleted, and how controls are laid out before the first showing. The
 * close tests watch the form through a QPointer and let pending deletions run explicitly, since no
 * event loop is running that would do it. The last test builds nested layouts around a control
 * that places its child only on a resize event, and compares the resulting rectangles.
 */
#include "TForm.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <memory>

namespace {

// Delivers the waiting deletions that deleteLater() leaves behind. The null receiver means those
// of all objects, and other kinds of posted events stay in the queue.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TForm, CountsAsVisibleWhileOnShowRuns)
{
    TForm form;
    int shows = 0;
    bool visibleInside = false;
    form.OnShow = [&] {
        ++shows;
        // Recorded inside the handler, because Visible() after Show() has returned would not tell
        // what the handler saw.
        visibleInside = form.Visible();
    };
    EXPECT_FALSE(form.Visible());
    form.Show();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(visibleInside);
    EXPECT_TRUE(form.Visible());
    form.Show();  // already visible: no second OnShow
    EXPECT_EQ(shows, 1);
    form.Hide();
    EXPECT_FALSE(form.Visible());
    form.Show();
    EXPECT_EQ(shows, 2);
}

TEST(TForm, AnOnShowThatHidesTheFormLeavesItHidden)
{
    TForm form;
    form.OnShow = [&] { form.Hide(); };
    form.Show();
    // Runs whatever Show() may have left in the queue, so that a form shown again late would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.Visible());
}

struct CloseCase
{
    const char* label;
    TCloseAction action;
    // Not looked at for caMinimize, where the test asks isMinimized() instead.
    bool visibleAfter;
    bool deletedAfterEvents;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.label;
}

class TFormClose : public testing::TestWithParam<CloseCase>
{
};

TEST_P(TFormClose, OnCloseDecides)
{
    auto* form = new TForm;
    // Turns null by itself when the form is destroyed, so it can be asked when `form` may already
    // dangle.
    QPointer<TForm> watch(form);
    // Deletes the form at the end in the cases where closing does not, also when an assertion
    // leaves the test early.
    std::unique_ptr<TForm> owner(form);
    int closes = 0;
    form->OnClose = [&](TCloseAction& action) {
        ++closes;
        // The handler is handed caHide, so a handler that changes nothing lets the form hide.
        EXPECT_EQ(action, caHide);
        action = GetParam().action;
    };
    form->Show();
    form->Close();
    EXPECT_EQ(closes, 1);
    // An ASSERT, because the lines below use the form.
    ASSERT_FALSE(watch.isNull()) << "a freed form lives until its close has completed";
    if (GetParam().action != caMinimize)
        EXPECT_EQ(form->Visible(), GetParam().visibleAfter);
    else
        EXPECT_TRUE(form->isMinimized());
    // In the caFree case the form deletes itself; the owner has to let go before the deletions
    // run, or the form would be deleted twice.
    if (GetParam().deletedAfterEvents)
        (void)owner.release();
    runDeferredDeletes();
    EXPECT_EQ(watch.isNull(), GetParam().deletedAfterEvents);
}

INSTANTIATE_TEST_SUITE_P(Actions, TFormClose,
                         testing::Values(CloseCase{"Hide", caHide, false, false},
                                         CloseCase{"None", caNone, true, false},
                                         CloseCase{"Minimize", caMinimize, true, false},
                                         CloseCase{"Free", caFree, false, true}),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(TForm, AFormThatFreesItselfFromItsOwnHandlerOutlivesTheHandler)
{
    auto* form = new TForm;
    QPointer<TForm> watch(form);
    form->OnClose = [](TCloseAction& action) { action = caFree; };
    bool handlerFinished = false;
    form->Tag = 7;
    form->OnShow = [&] {
        // Closes the form while its own Show() is still calling this handler. Deleting it at once
        // would destroy the object and the running handler with it.
        form->Close();
        // Still usable here: the deletion waits for the event loop.
        handlerFinished = form->Tag == 7;
    };
    form->Show();
    EXPECT_TRUE(handlerFinished);
    runDeferredDeletes();
    EXPECT_TRUE(watch.isNull());
}

TEST(TForm, AWindowManagerCloseGoesThroughOnClose)
{
    TForm form;
    int closes = 0;
    form.OnClose = [&](TCloseAction& action) {
        ++closes;
        action = caNone;
    };
    form.Show();
    // The lower-case close() is QWidget's, not the form's Close(); both have to ask OnClose, and
    // caNone keeps the window open.
    form.close();  // what the window's close button does
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(form.Visible());
}

TEST(TForm, OnCreateRunsOnce)
{
    TForm form;
    int creates = 0;
    form.OnCreate = [&] { ++creates; };
    form.DoCreate();
    form.DoCreate();
    EXPECT_EQ(creates, 1);
}

TEST(TForm, CaptionAndTag)
{
    TForm form;
    form.SetCaption("Einstellungen für Größe");
    EXPECT_EQ(form.Caption(), "Einstellungen für Größe");
    int object = 0;
    // Tag is wide enough for a pointer, which has to come back unchanged.
    form.Tag = reinterpret_cast<intptr_t>(&object);
    EXPECT_EQ(reinterpret_cast<int*>(form.Tag), &object);
}

} // namespace

namespace {

// A control that places its only child over its whole area when resized, as
// a page control places its pages.
class FillingControl : public QWidget
{
public:
    explicit FillingControl(QWidget* parent) : QWidget(parent), inner(new QWidget(this)) {}
    QWidget* inner;

protected:
    // The inner widget gets its place only here. Qt holds back resize events of widgets not yet
    // shown, so without AlignControls() it would keep its initial geometry.
    void resizeEvent(QResizeEvent*) override { inner->setGeometry(rect()); }
};

TEST(TForm, AlignControlsPlacesNestedControlsBeforeTheFormIsShown)
{
    TForm form;
    form.resize(400, 300);
    auto* outer = new QVBoxLayout(&form);
    // The margins leave 400 - 3 - 3 = 394 by 300 - 28 - 3 = 269 for the control, starting at (3,
    // 28).
    outer->setContentsMargins(3, 28, 3, 3);
    auto* filling = new FillingControl(&form);
    outer->addWidget(filling);
    // A hidden page keeps the page size and lays out its own children.
    auto* hiddenPage = new QWidget(filling->inner);
    hiddenPage->hide();
    auto* pageLayout = new QVBoxLayout(filling->inner);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new QWidget(filling->inner);
    pageLayout->addWidget(tree);
    auto* hiddenLayout = new QVBoxLayout(hiddenPage);
    hiddenLayout->setContentsMargins(0, 0, 0, 0);
    auto* hiddenTree = new QWidget(hiddenPage);
    hiddenLayout->addWidget(hiddenTree);
    // The hidden page is in no layout, so its size is set by hand; its own layout has to pass 150
    // by 90 on to the child.
    hiddenPage->setGeometry(0, 0, 150, 90);

    form.AlignControls();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(filling->geometry(), QRect(3, 28, 394, 269));
    EXPECT_EQ(filling->inner->geometry(), QRect(0, 0, 394, 269));
    EXPECT_EQ(tree->geometry(), QRect(0, 0, 394, 269));
    EXPECT_EQ(hiddenTree->size(), QSize(150, 90));
}

} // namespace

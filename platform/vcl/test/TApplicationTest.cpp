/*
 * Drives the global Application object through its message box, exception display, number locale,
 * command line and run loop. The dialog cases either put a hook in place of the box and inspect
 * the recorded calls, or let the real box open and press it from a timer. The hook is state on the
 * one shared object, so a recorder must be gone before a case that needs the real box. Cases that
 * end the application run in a child process, whose exit code carries the verdict: 3 is a pass, 4
 * or 5 names a failed check.
 */
#include "TApplication.h"
#include "VclException.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <ostream>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace {

// Installs a hook that records every box and gives a fixed answer.
class MessageBoxRecorder
{
public:
    explicit MessageBoxRecorder(int answer)
    {
        // The hook captures this, so the recorder has to stay at its address for as long as the
        // hook is installed.
        Application->MessageBoxHook = [this, answer](const TQVString& text, const TQVString& caption,
                                                     uint32_t flags) {
            calls.emplace_back(text, caption, flags);
            return answer;
        };
    }
    // Clears the hook instead of restoring an earlier one, so recorders do not nest: the end of an
    // inner one would silence the outer one too.
    ~MessageBoxRecorder() { Application->MessageBoxHook = nullptr; }

    std::vector<std::tuple<TQVString, TQVString, uint32_t>> calls;
};

TEST(TApplication, IsReachableWhileItLives)
{
    ASSERT_NE(Application, nullptr);
    EXPECT_NE(QApplication::instance(), nullptr);
}

class MessageBoxAnswer : public testing::TestWithParam<int>
{
};

TEST_P(MessageBoxAnswer, TheHookAnswersWithTextCaptionAndFlags)
{
    // Must exist before the call below, because without a hook the real box opens and waits for a
    // button.
    MessageBoxRecorder recorder(GetParam());
    const int answer = Application->MessageBox("Es wurde kein Monitor ausgewählt.",
                                               "Devodir - Monitor Auswahl",
                                               MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
    EXPECT_EQ(answer, GetParam());
    // Stops the case here if nothing was recorded, as the lines below index into the vector.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(std::get<0>(recorder.calls[0]), "Es wurde kein Monitor ausgewählt.");
    EXPECT_EQ(std::get<1>(recorder.calls[0]), "Devodir - Monitor Auswahl");
    EXPECT_EQ(std::get<2>(recorder.calls[0]), MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2);
}

// IDOK is among the answers although a Yes/No/Cancel box has no such button: the hook's answer
// comes back without being checked against the flags.
INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxAnswer, testing::Values(IDOK, IDCANCEL, IDYES, IDNO));

// The shown box names its buttons as the German system does, and the button
// the user presses gives its answer.
struct GermanBoxCase
{
    // The button set alone; the test adds the icon flag itself.
    uint32_t type;
    std::vector<std::string> captions;
    std::string pressed;
    int answer;
};

// Found by argument-dependent lookup, so it has to stay in the namespace of GermanBoxCase. Without
// it a failing case would print the struct as raw bytes.
void PrintTo(const GermanBoxCase& c, std::ostream* out)
{
    *out << "type " << c.type << ", pressing " << c.pressed;
}

class GermanMessageBox : public testing::TestWithParam<GermanBoxCase>
{
};

TEST_P(GermanMessageBox, ButtonsCarryGermanCaptionsAndAnswerByThePressedOne)
{
    const GermanBoxCase& c = GetParam();
    std::vector<std::string> shown;
    bool found = false;
    // Reads and presses the box once it is up (the box runs its own loop).
    QTimer poll;
    poll.setInterval(10);
    // The timer is started before MessageBox, which blocks until the box closes; the ticks arrive
    // through the box's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is up find no modal widget and wait for the next one. Once found is
        // set, a late tick can neither list the captions twice nor click again.
        if (box == nullptr || found)
            return;
        found = true;
        QAbstractButton* press = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            shown.push_back(button->text().toStdString());
            if (button->text().toStdString() == c.pressed)
                press = button;
        }
        // If no button has the wanted caption the box is rejected, so MessageBox still returns and
        // the caption comparison fails instead of the test hanging.
        if (press != nullptr)
            press->click();
        else
            box->reject();
    });
    poll.start();
    const int answer = Application->MessageBox("Die vorhandenen Seiten werden verworfen. Fortfahren?", "Devodir",
                                               c.type | MB_ICONQUESTION);
    poll.stop();
    ASSERT_TRUE(found);
    // Both lists are sorted because only the set of captions matters, not the order in which the
    // box holds its buttons.
    std::vector<std::string> sortedShown = shown;
    std::vector<std::string> sortedWanted = c.captions;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(sortedWanted.begin(), sortedWanted.end());
    EXPECT_EQ(sortedShown, sortedWanted);
    EXPECT_EQ(answer, c.answer);
}

// MB_YESNO appears twice with different buttons pressed, which shows that the answer follows the
// click and not a fixed default.
INSTANTIATE_TEST_SUITE_P(
    Types, GermanMessageBox,
    testing::Values(GermanBoxCase{MB_YESNO, {"Ja", "Nein"}, "Nein", IDNO},
                    GermanBoxCase{MB_YESNO, {"Ja", "Nein"}, "Ja", IDYES},
                    GermanBoxCase{MB_YESNOCANCEL, {"Ja", "Nein", "Abbrechen"}, "Abbrechen", IDCANCEL},
                    GermanBoxCase{MB_OKCANCEL, {"OK", "Abbrechen"}, "OK", IDOK},
                    GermanBoxCase{MB_RETRYCANCEL, {"Wiederholen", "Abbrechen"}, "Wiederholen", IDRETRY},
                    GermanBoxCase{MB_ABORTRETRYIGNORE, {"Abbrechen", "Wiederholen", "Ignorieren"}, "Ignorieren",
                                  IDIGNORE},
                    GermanBoxCase{MB_OK, {"OK"}, "OK", IDOK}));

TEST(TApplication, HandleExceptionShowsTheMessageUnderTheTitle)
{
    MessageBoxRecorder recorder(IDOK);
    Application->SetTitle("Devodir");
    // The exception's message travels through MessageBox, so the recorder sees it as one ordinary
    // call with the title as caption.
    Application->HandleException(Exception("Zugriff verweigert"));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(std::get<0>(recorder.calls[0]), "Zugriff verweigert");
    EXPECT_EQ(std::get<1>(recorder.calls[0]), "Devodir");
    EXPECT_EQ(std::get<2>(recorder.calls[0]), MB_OK | MB_ICONERROR);
}

TEST(TApplication, NumbersAreCWhileTheUsersLocaleIsKept)
{
    // A null locale only queries the setting. strtod follows LC_NUMERIC: under a comma locale it
    // would stop at the point and read "2.5" as 2.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    ASSERT_TRUE(GermanLocaleActive());
    EXPECT_NE(std::strstr(std::setlocale(LC_CTYPE, nullptr), "de_DE"), nullptr);
    EXPECT_EQ(Application->UserDecimalSeparator(), ",");
    EXPECT_EQ(Application->UserLocale().toDouble(QStringLiteral("2,5")), 2.5);
}

TEST(TApplication, TheCommandLineWithoutTheProgram)
{
    // The program name is not counted. Index 2 is a real but empty argument, while 3 and -1 are
    // out of range and give the same empty string, so only the count tells them apart.
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), "vcl_tests");
    EXPECT_EQ(ParamStr(1), "first");
    EXPECT_EQ(ParamStr(2), "");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
}

class ProbeForm : public TForm
{
public:
    ProbeForm()
    {
        // Set in the constructor so that it is in place when CreateForm fires the event on the
        // finished form.
        OnCreate = [this] { ++creates; };
    }
    int creates = 0;
};

// Run blocks until the application ends, so each case runs in a child
// process of its own; an alarm ends a child whose Run never returns.
using TApplicationDeathTest = testing::Test;

TEST_F(TApplicationDeathTest, TerminateBeforeRunMakesRunReturnAtOnce)
{
    // This style starts the test program afresh for the child instead of only forking it, so the
    // child builds its own application state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Code 4 means Run returned without the terminated state. _Exit leaves without running static
    // destructors or exit handlers, and a child killed by the alarm fails because it has no exit
    // code.
    EXPECT_EXIT(
        {
            alarm(120);
            Application->Terminate();
            Application->Run();
            std::_Exit(Application->Terminated() ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(TApplicationDeathTest, CreateFormMakesTheMainFormAndClosingItEndsRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first form created becomes the main form and the second does not replace it. Code 5
    // reports a fault there, before Run. The zero timer is queued beforehand but fires only once
    // Run processes events, so Close reaches a running loop.
    EXPECT_EXIT(
        {
            alarm(120);
            ProbeForm* main = nullptr;
            ProbeForm* second = nullptr;
            Application->CreateForm(main);
            Application->CreateForm(second);
            if (Application->MainForm() != main || main->creates != 1 || second->creates != 1)
                std::_Exit(5);
            bool shown = false;
            main->OnShow = [&] { shown = true; };
            QTimer::singleShot(0, [main] { main->Close(); });
            Application->Run();
            std::_Exit(shown && Application->Terminated() ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(TApplicationDeathTest, TerminateFromAnotherThreadEndsRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(120);
            Application->ShowMainForm = false;
            std::thread worker([] {
                // Gives Run time to enter its loop, so that Terminate normally has to wake it from
                // outside.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                Application->Terminate();
            });
            Application->Run();
            worker.join();
            std::_Exit(3);
        },
        testing::ExitedWithCode(3), "");
}

} // namespace

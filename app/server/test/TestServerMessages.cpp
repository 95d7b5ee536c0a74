// The message windows: server messages taken one a tick from the process
// list, captions and pictures by kind, suppressed and repeated texts, the
// details, and closing every window.

#include "SupervisorTestSupport.h"

#include "ConnectionStatus.h"
#include "IODConnectionSupport.h"
#include "TElMemo.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TTimer.h"
#include "TfrmMessage.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace {

// Drives the path of a server message by hand: it waits in the process-wide ServerMessageList
// until a call of ServerMessageTimerTimer takes it, and a shown one ends as a TfrmMessage in
// MessageWindowList. Both lists outlive a single test, so what one leaves behind would shift the
// counts of the next.
class ServerMessages : public suptest::ServerFixture
{
protected:
    ServerMessages()
    {
        form = std::make_unique<TNEWDATAFORM>();
        // The tests drive the timer's handler tick by tick.
        form->ServerMessageTimer->SetEnabled(false);
        // Keeps the Study Instance UID (0020,000D) of a message whose study the form would mark,
        // so the tests can check which were marked and in what order.
        form->Calls.MarkStudyAvailable = [this](IQVDataset* message) {
            marked.push_back(message->getElementValue(QVTagAddress(0x0020, 0x000D, 0)));
        };
        DataFormHandle = controller.window();
    }
    // This body runs before the members are destroyed, so the windows go while the form still
    // exists. Closing only schedules their deletion, hence the Flush.
    ~ServerMessages() override
    {
        CloseAllServerMessages();
        Flush();
    }
    // No event loop runs between the steps of a test, so deferred deletions stay pending until
    // they are delivered here, for all objects at once.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static size_t ListedMessages()
    {
        // The size is read under ServerDataLock because the tests poll it while messages are still
        // arriving.
        QVGuard guard(ServerDataLock.get(), false, true);
        return ServerMessageList.size();
    }

    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::string> marked;
};

TEST_F(ServerMessages, ServerMessagesShowOneATickOldestFirstWithTheirKind)
{
    iodlive::resetGlobals();
    zaztest::ZazTestServer zaz;
    zaz.start();
    iodlive::Pair pair(zaz.controlPort(), zaz.dataPort());
    ASSERT_TRUE(pair.start());
    QVIODServer& server = *addRecord("Default");
    // A record that waits for reconnection would keep the ticks from taking anything, as the last
    // part of this test shows.
    server.reconnect = false;
    server.controlConnection = pair.control;
    server.dataConnection = pair.data;
    // The id is searched for with a blank before it, so that 1 does not match inside 11. The blank
    // added to the reply lets the last client listed match too.
    const std::string id = std::to_string(pair.control->clientId());
    // The server pairs the data connection on a thread of its own.
    ASSERT_TRUE(iodlive::eventually(
        [&] { return (zaz.command("clients") + " ").find(" " + id + ":paired ") != std::string::npos; }));
    // The fields are separated by tabs. An ASSERT inside a lambda leaves only the lambda, so after
    // a failed send the test runs on to the next wait.
    auto send = [&](const std::string& kind, const std::string& uid, const std::string& text,
                    const std::string& details) {
        ASSERT_EQ(zaz.command("message " + id + "\t" + kind + "\t" + uid + "\t" + text + "\t" + details),
                  "ok message to 1");
    };

    // Three at once: one a tick, oldest first.
    send("3", "1.1", "Platte fast voll", "noch 2 GB");
    send("2", "1.2", "Datenbankfehler", "Tabelle gesperrt");
    send("7", "1.3", "Neue Version", "");
    // All three must be listed before the first tick, or the counts in the loop below would depend
    // on timing.
    ASSERT_TRUE(iodlive::eventually([] { return ListedMessages() == 3; }));
    struct Expected
    {
        const char* caption;
        // A pointer to member names the one picture that must be visible; the loop expects the
        // other two to be hidden.
        TImage* TfrmMessage::*picture;
        const char* text;
    };
    // Kind 3 is captioned "Warning" and kind 2 "DB Error". Kind 7 gets an empty caption and the
    // information picture.
    const std::vector<Expected> expected = {{"Warning", &TfrmMessage::Im_Warn, "Platte fast voll"},
                                            {"DB Error", &TfrmMessage::Im_Error, "Datenbankfehler"},
                                            {"", &TfrmMessage::Im_Info, "Neue Version"}};
    // Each tick moves one message from the list to a window: after the first there are 1 window
    // and 2 messages, after the third 3 and 0.
    for (size_t tick = 0; tick < expected.size(); ++tick) {
        SCOPED_TRACE(tick);
        form->ServerMessageTimerTimer();
        ASSERT_EQ(MessageWindowList.size(), tick + 1);
        TfrmMessage* window = MessageWindowList.back();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Caption(), expected[tick].caption);
        EXPECT_EQ(window->ElMemo1->toPlainText().toStdString(), expected[tick].text);
        for (TImage* picture : {window->Im_Error, window->Im_Warn, window->Im_Info})
            EXPECT_EQ(picture->isVisible(), picture == window->*expected[tick].picture);
        EXPECT_EQ(ListedMessages(), expected.size() - tick - 1);
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"1.1", "1.2", "1.3"}));
    // A tick on an empty list opens nothing.
    form->ServerMessageTimerTimer();
    EXPECT_EQ(MessageWindowList.size(), 3u);

    // A suppressed text is taken, its study marked, and never shown.
    send("0", "1.4", "Ein Bild kann nicht vom Server gelesen werden!", "");
    ASSERT_TRUE(iodlive::eventually([] { return ListedMessages() == 1; }));
    form->ServerMessageTimerTimer();
    EXPECT_EQ(ListedMessages(), 0u);
    EXPECT_EQ(MessageWindowList.size(), 3u);
    EXPECT_EQ(marked.back(), "1.4");

    // The same text and details again: no second window.
    QPointer<TfrmMessage> first = MessageWindowList.front();
    send("3", "1.5", "Platte fast voll", "noch 2 GB");
    ASSERT_TRUE(iodlive::eventually([] { return ListedMessages() == 1; }));
    form->ServerMessageTimerTimer();
    EXPECT_EQ(MessageWindowList.size(), 3u);
    EXPECT_TRUE(first->isVisible());
    // After "OK" the same message opens a new window.
    first->btnClose->Click();
    // The click leaves the window to be deleted later; only after the flush does the QPointer turn
    // null.
    Flush();
    EXPECT_TRUE(first.isNull());
    send("3", "1.6", "Platte fast voll", "noch 2 GB");
    ASSERT_TRUE(iodlive::eventually([] { return ListedMessages() == 1; }));
    form->ServerMessageTimerTimer();
    // Three windows less the closed one plus the new one make three again, so the text of the
    // newest is checked as well.
    ASSERT_EQ(MessageWindowList.size(), 3u);
    EXPECT_EQ(MessageWindowList.back()->text, "Platte fast voll");

    // While "Default" waits for reconnection a tick shows nothing and asks
    // for the supervisor.
    controller.takeLost();
    send("1", "1.7", "Systemfehler", "x");
    ASSERT_TRUE(iodlive::eventually([] { return ListedMessages() == 1; }));
    // Set only once the message is listed, so that the tick has something it could take and must
    // leave alone.
    server.reconnect = true;
    form->ServerMessageTimerTimer();
    EXPECT_EQ(ListedMessages(), 1u);
    EXPECT_EQ(MessageWindowList.size(), 3u);
    // takeLost gives the notices since its last call; the call before the send dropped older ones,
    // so this 1 belongs to the tick.
    EXPECT_EQ(controller.takeLost(), 1);
    pair.stop();
    iodlive::restoreStartingStates();
}

TEST_F(ServerMessages, DetailsEnlargeTheWindowAndCloseAllClosesEveryWindow)
{
    // The number makes each text different, since an equal text with equal details would be
    // refused.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ShowServerMessage(-1, 0, "Text " + std::to_string(i), "Details"));
    ASSERT_EQ(MessageWindowList.size(), 5u);
    // An equal message opens nothing.
    EXPECT_FALSE(ShowServerMessage(-1, 0, "Text 1", "Details"));
    EXPECT_EQ(MessageWindowList.size(), 5u);

    TfrmMessage* window = MessageWindowList.front();
    EXPECT_EQ(window->Caption(), "Info");
    EXPECT_EQ(window->ElMemo2->toPlainText().toStdString(), "Details");
    EXPECT_EQ(window->ElMemo1->font().family(), "Liberation Mono");
    // An information is not written in an error's red.
    EXPECT_EQ(window->ElMemo1->FontColor(), SkinFontColor);
    EXPECT_TRUE(window->Label1->font().underline());
    EXPECT_EQ(window->Im_Info->width(), 80);
    EXPECT_EQ(window->height(), 180);
    window->Label1Click();
    // The click adds 154 pixels, from 180 to 334. The button moves to 289, below the details that
    // start at 161, and the clicked label disappears.
    EXPECT_EQ(window->height(), 334);
    EXPECT_EQ(window->btnClose->y(), 289);
    EXPECT_EQ(window->Label13->y(), 137);
    EXPECT_EQ(window->ElMemo2->y(), 161);
    EXPECT_FALSE(window->Label1->isVisible());

    // Closing empties MessageWindowList, so the windows are remembered here first; QPointers can
    // tell afterwards that each was really destroyed.
    std::vector<QPointer<TfrmMessage>> windows(MessageWindowList.begin(), MessageWindowList.end());
    CloseAllServerMessages();
    EXPECT_TRUE(MessageWindowList.empty());
    Flush();
    for (const auto& closed : windows)
        EXPECT_TRUE(closed.isNull());
}

// Red says that something failed: only the two error kinds are red, an
// information and a warning keep the skin's text colour.
TEST_F(ServerMessages, OnlyAnErrorIsWrittenInRed)
{
    const std::pair<int32_t, QColor> cases[] = {
        {0, SkinFontColor}, {1, QColor(Qt::red)}, {2, QColor(Qt::red)}, {3, SkinFontColor}};
    for (const auto& [kind, colour] : cases) {
        // The kind is part of the text, so no row is taken for a repetition of the one before and
        // each opens its own window.
        ASSERT_TRUE(ShowServerMessage(-1, kind, "Meldung " + std::to_string(kind), "Details"));
        ASSERT_FALSE(MessageWindowList.empty());
        const TfrmMessage* window = MessageWindowList.back();
        EXPECT_EQ(window->ElMemo1->FontColor(), colour) << kind;
        EXPECT_EQ(window->ElMemo2->FontColor(), colour) << kind;
    }
    CloseAllServerMessages();
    Flush();
}

// The window is filled directly, without ShowServerMessage. A missing kind reads as 0 and so gives
// the caption "Info", unlike the unlisted kind 7 above, whose caption is empty.
TEST_F(ServerMessages, AMessageWithoutValuesIsAnEmptyInformation)
{
    TfrmMessage window(nullptr);
    QVDicomDataset empty;
    EXPECT_TRUE(window.SetServerMessage(&empty));
    EXPECT_EQ(window.kind, 0);
    EXPECT_EQ(window.text, "");
    EXPECT_EQ(window.Caption(), "Info");
}

} // namespace

// Pictures of the supervisor and a message window for a person to look at
// (<build>/screenshots), in the program's own skin.

#include "SupervisorTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "ConnectionStatus.h"
#include "ReviewPictures.h"
#include "TElMemo.h"
#include "TIODConStatus.h"
#include "TfrmMessage.h"
#include "TzLed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace {

// Builds the supervisor and a message window with fixed contents, lets them paint, and saves a
// picture of each while checking its height. The fixture puts the program's skin and font size in
// place first, because the windows made in the test bodies take their look from them. Both tests
// then follow the same path: fill the window, run the event loop through Settle, grab, save,
// check, close.
class ServerWindowShot : private uitest::ProgramSkin, public suptest::ServerFixture
{
protected:
    // The skin's font size as the main settings give it by default.
    ServerWindowShot() { DefaultFontSize = 14; }
    ~ServerWindowShot() override { DefaultFontSize = m_fontSize; }

    // Runs the event loop for 300 ms instead of sleeping, so that layout, paint and timer events
    // are handled before the grab.
    static void Settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The platform name in the file name keeps pictures from different Qt platforms from
    // overwriting each other.
    static QString ShotName(const char* name)
    {
        return QString::fromStdString(devodirtest::ReviewPicturePath(name)) + "-" +
               QGuiApplication::platformName() + ".png";
    }

private:
    // Initialised before the constructor body sets 14, so it holds the earlier size for the
    // destructor.
    int32_t m_fontSize = DefaultFontSize;
};

TEST_F(ServerWindowShot, SupervisorWithDefaultOnAndASecondServerOffRed)
{
    TIODConStatus window(nullptr);
    window.AddServerPanel("Archiv2");
    for (const char* line : {"Ctrl", "Data"}) {
        TzLed* on = window.FindLed("Default", line);
        on->SetLedColor(TLedColor::Green);
        on->SetLit(true);
        TzLed* off = window.FindLed("Archiv2", line);
        off->SetLedColor(TLedColor::Red);
        off->SetLit(false);
    }
    window.ElMemo1->appendPlainText("13.12.2026 15:20:01  Verbinde mit: 127.0.0.1 Port: 3360");
    window.ElMemo1->appendPlainText("13.12.2026 15:20:01  Verbunden");
    window.ElMemo1->appendPlainText("13.12.2026 15:20:02  Verbinde mit: 10.0.0.2 Port: 3360");
    // Shown without running a check.
    window.OnShow = nullptr;
    window.Show();
    Settle();
    // RGB32 has no alpha channel, so the picture is opaque in a viewer.
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(ShotName("connection-supervisor"), "PNG"));
    EXPECT_EQ(shot.height(), 338 + 93);
    window.Hide();
}

TEST_F(ServerWindowShot, WarningWithItsDetailsOpen)
{
    ASSERT_TRUE(ShowServerMessage(-1, 3, "Der Speicherplatz des Archivs ist fast erschöpft.",
                                  "Freier Platz: 2 GB von 4000 GB\nBitte verständigen Sie die Systembetreuung."));
    // The window just shown is the last in the list.
    TfrmMessage* window = MessageWindowList.back();
    // Opens the details, so the height checked below is that of the opened window.
    window->Label1Click();
    Settle();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(ShotName("server-message-warning"), "PNG"));
    EXPECT_EQ(shot.height(), 334);
    CloseAllServerMessages();
    // Carries out pending deleteLater calls now, which processEvents alone may leave for later, so
    // that no closed window reaches into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

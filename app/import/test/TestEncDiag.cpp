/*
 * Drives the pass phrase dialog through real Qt events and checks what it leaves behind: its Tag,
 * the global EncryptionKey and the value in the settings file. The fixture points the
 * configuration at a fresh temporary folder, sets a known key and only then builds the dialog. The
 * modal tests queue their user action before ShowModal, because that call returns only after the
 * dialog has closed. Separate tests check the key derivation without a window, and the skinned
 * look at a fixed text size.
 */
#include "ImportTestSupport.h"
#include "ReviewPictures.h"

#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "TEncDiag.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "VclControls.h"

#include "QVEnvironment.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

class EncDiagTest : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared, so both folders exist before their
    // paths go into the environment. Destruction runs the other way: the dialog goes first, then
    // the variables are restored, then the folders are released.
    EncDiagTest() : configEnv("KV_CFG_PATH", config.path()), runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        // Qt needs its application object before the first widget is constructed.
        importtest::application();
        // A known starting key lets the cancel and close tests tell "left alone" from
        // "overwritten".
        EncryptionKey = "3E1F0A9D2B4C6E8F1A3D5B7C9E0F2A4B";
        dialog = std::make_unique<TEncDiag>();
    }

    // Opens the ini file anew on each call, so it sees what was written to disk and not the
    // global. A missing entry reads as an empty string.
    TQVString storedKey() const
    {
        return TIniFile(GetConfigDir() + "zuvor.ini").ReadString("ViewerSettings", "EncryptionKey", "");
    }

    void pressEnter()
    {
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog->edKey, &press);
    }

    devodirtest::TempFolder config{"devodir-encdiag"};
    devodirtest::TempFolder runtime{"devodir-encdiag"};
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv runtimeEnv;
    std::unique_ptr<TEncDiag> dialog;
};

TEST_F(EncDiagTest, StartsWithTheTextHiddenAndTheDesignTexts)
{
    EXPECT_EQ(dialog->width(), 480);
    EXPECT_EQ(dialog->height(), 190);
    EXPECT_FALSE(dialog->Klartext->Checked());
    EXPECT_EQ(dialog->edKey->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->zColorBtn1->text().toStdString(), "Entschlüsseln");
    EXPECT_EQ(dialog->zColorBtn2->text().toStdString(), "Abbrechen");
    EXPECT_EQ(dialog->Tag, 0);
}

TEST_F(EncDiagTest, TheShowPlainBoxTogglesTheMask)
{
    dialog->edKey->SetText("geheim");
    dialog->Klartext->SetChecked(true);
    EXPECT_EQ(dialog->edKey->echoMode(), QLineEdit::Normal);
    dialog->Klartext->SetChecked(false);
    EXPECT_EQ(dialog->edKey->echoMode(), QLineEdit::Password);
}

TEST_F(EncDiagTest, EnterConfirmsAndStoresTheUpperCaseMd5)
{
    dialog->edKey->SetText("geheim");
    // The zero timer cannot fire before an event loop runs, so Enter arrives once ShowModal is
    // waiting.
    QTimer::singleShot(0, dialog.get(), [this] { pressEnter(); });
    dialog->ShowModal();
    EXPECT_FALSE(dialog->isVisible());
    // Tag is already 0 at the start, so this alone does not prove a confirmation; the two key
    // checks below do.
    EXPECT_EQ(dialog->Tag, 0);
    // md5("geheim")
    EXPECT_EQ(EncryptionKey, "E8636EA013E682FAF61F56CE1CB1AB5C");
    EXPECT_EQ(storedKey(), "E8636EA013E682FAF61F56CE1CB1AB5C");
}

TEST_F(EncDiagTest, CancelGivesTag1AndKeepsTheKey)
{
    dialog->edKey->SetText("geheim");
    QTimer::singleShot(0, dialog.get(), [this] { dialog->zColorBtn2->click(); });
    dialog->ShowModal();
    EXPECT_EQ(dialog->Tag, 1);
    EXPECT_EQ(EncryptionKey, "3E1F0A9D2B4C6E8F1A3D5B7C9E0F2A4B");
    // The configuration folder is new for this test, so empty means that cancelling wrote no key.
    EXPECT_EQ(storedKey(), "");
}

// Tag 0 therefore does not tell a caller that a new key was entered: closing the window gives it
// too, and only the cancel button gives 1.
TEST_F(EncDiagTest, ClosingOtherwiseCountsAsConfirmedWithTheKeyUnchanged)
{
    QTimer::singleShot(0, dialog.get(), [this] { dialog->Close(); });
    dialog->ShowModal();
    EXPECT_EQ(dialog->Tag, 0);
    EXPECT_EQ(EncryptionKey, "3E1F0A9D2B4C6E8F1A3D5B7C9E0F2A4B");
}

TEST(EncDiagKey, KeysAreTheMd5OfTheWindows1252Bytes)
{
    EXPECT_EQ(TEncDiag::KeyOfPassPhrase(""), "D495655882F9D46F63A4F23FEACB0C09");
    EXPECT_EQ(TEncDiag::KeyOfPassPhrase("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
    // "ä" is hashed as the one byte 0xE4.
    EXPECT_EQ(TEncDiag::KeyOfPassPhrase("ä"), TEncDiag::KeyOfPassPhrase("\xC3\xA4"));
    // MD5 yields 16 bytes, written as two hex digits each, whatever the length of the input.
    EXPECT_EQ(TEncDiag::KeyOfPassPhrase("ä").size(), 32u);
}

// The skin's measures at the program's default text size of 14 points; the
// size and measures the process had come back afterwards.
class DefaultTextSizeMeasures
{
public:
    DefaultTextSizeMeasures() : m_saved(DefaultFontSize)
    {
        DefaultFontSize = 14;
        // The measures are recomputed after each change of the size, here and in the destructor,
        // so that they match it.
        ComputeLayoutMetrics();
    }
    ~DefaultTextSizeMeasures()
    {
        DefaultFontSize = m_saved;
        ComputeLayoutMetrics();
    }
    // A copy would restore the saved size a second time, at the end of its own life.
    DefaultTextSizeMeasures(const DefaultTextSizeMeasures&) = delete;
    DefaultTextSizeMeasures& operator=(const DefaultTextSizeMeasures&) = delete;

private:
    int32_t m_saved;
};

TEST(SkinnedForms, ThePasswordDialogThemesItsPanelButtonsAndKeyField)
{
    importtest::application();
    // Declared before the dialog, so the dialog is built with these measures and is destroyed
    // before they are put back.
    const DefaultTextSizeMeasures measures;
    devodirtest::TempFolder config("devodir-skin-encdiag");
    devodirtest::ScopedEnv configEnv("KV_CFG_PATH", config.path());
    TEncDiag dialog;
    TVistaOptik* skin = SkinOf(&dialog);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->CaptionImage(), nullptr);
    // The caption lies over the panel.
    EXPECT_GT(dialog.children().indexOf(skin->CaptionImage()), dialog.children().indexOf(dialog.BACKGROUND));
    EXPECT_NE(dialog.BACKGROUND->findChild<TImage*>(SkinPanelImageName), nullptr);
    EXPECT_EQ(dialog.BACKGROUND->Color(), ThemeColor);
    EXPECT_EQ(dialog.zColorBtn1->palette().color(QPalette::Button), ThemeColor);
    EXPECT_EQ(dialog.zColorBtn2->palette().color(QPalette::Button), ThemeColor);
    EXPECT_EQ(dialog.edKey->palette().color(QPalette::Base), ThemeColor);
    // Below the caption, its controls inside.
    EXPECT_EQ(dialog.BACKGROUND->geometry(), QRect(0, 32, 480, 158));
    for (QWidget* control : {static_cast<QWidget*>(dialog.zColorBtn1), static_cast<QWidget*>(dialog.edKey)})
        EXPECT_TRUE(dialog.BACKGROUND->rect().contains(control->geometry())) << control->objectName().toStdString();
    // Every text can be read whole: the message within its lines, the
    // button captions within their buttons.
    const QFontMetrics message(dialog.Label2->font());
    // The width is the label's own and the height of 1000 leaves ample room, so the result is the
    // height the wrapped text needs.
    EXPECT_LE(message.boundingRect(QRect(0, 0, dialog.Label2->width(), 1000), Qt::TextWordWrap, dialog.Label2->text())
                  .height(),
              dialog.Label2->height());
    for (QPushButton* button : {dialog.zColorBtn1, dialog.zColorBtn2})
        EXPECT_LT(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 8)
            << button->objectName().toStdString();
    EXPECT_LE(dialog.zColorBtn2->geometry().bottom(), dialog.BACKGROUND->height());
    // Kept for review in <build>/screenshots.
    dialog.resize(480, 190);
    dialog.grab().toImage().save(
        QString::fromStdString(devodirtest::ReviewPicturePath("skin-password-dialog.png")), "PNG");
}

} // namespace

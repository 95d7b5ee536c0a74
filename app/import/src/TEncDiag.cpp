/*
 * Asks for the image password in a frameless modal dialog and turns it into the encryption key.
 * The constructor builds and skins the controls and then registers the window; ShowModal waits in
 * its own event loop until hiding the form ends it. Confirming puts the key into EncryptionKey and
 * the settings file and leaves 0 in Tag, cancelling leaves 1. Show and move events are passed on
 * as window messages to WndProc, which hands them to the keep-on-top hook.
 */
#include "TEncDiag.h"

#include "Cp1252.h"
#include "ImportProgramCalls.h"
#include "LayoutMetrics.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "VclControls.h"
#include "VclException.h"
#include "WinWidgetWindow.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TEncDiag* EncDiag = nullptr;

namespace {

constexpr uint16_t KeyEnter = 13;

// The numbered text, or the design text while no text table exists.
QString UiText(int32_t number, const char* designText)
{
    const TQVString text = TextTable ? TextTable->GetText(number) : TQVString(designText);
    return QString::fromStdString(text);
}

// The main and the keypad Enter key both become 13; any other key becomes 0, on which edKeyKeyDown
// does nothing.
uint16_t VirtualKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ? KeyEnter : 0;
}

} // namespace

TEncDiag::TEncDiag(QWidget* parent) : TForm(parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(480, 190);
    SetCaption("EncDiag");

    BACKGROUND = new TPanel(this);
    BACKGROUND->setObjectName("BACKGROUND");
    BACKGROUND->setGeometry(0, 0, 480, 190);
    // The message may take two lines in the user's font: the face below the
    // caption holds both, the field, the check box and the buttons.
    Label2 = new QLabel(BACKGROUND);
    Label2->setObjectName("Label2");
    Label2->setGeometry(16, 2, 448, 46);
    Label2->setWordWrap(true);
    Label3 = new QLabel(BACKGROUND);
    Label3->setObjectName("Label3");
    Label3->setGeometry(16, 48, 448, 22);
    edKey = new TEdit(BACKGROUND);
    edKey->setObjectName("edKey");
    edKey->setGeometry(16, 72, 448, 24);
    Klartext = new TCheckBox(BACKGROUND);
    Klartext->setObjectName("Klartext");
    Klartext->setGeometry(16, 98, 448, 22);
    zColorBtn1 = new QPushButton(BACKGROUND);
    zColorBtn1->setObjectName("zColorBtn1");
    zColorBtn1->setGeometry(196, 124, 130, 30);
    zColorBtn2 = new QPushButton(BACKGROUND);
    zColorBtn2->setObjectName("zColorBtn2");
    // The buttons end at 124 + 30 = 154. The panel later loses SkinTitleSize of its 190 pixels, so
    // a caption higher than 36 would cut them off.
    zColorBtn2->setGeometry(334, 124, 130, 30);

    // The design state is ticked; the dialog starts with the text hidden.
    Klartext->SetChecked(true);
    Klartext->OnClick = [this] { KlartextClick(); };
    edKey->OnChange = [this] { edKeyChange(); };
    Klartext->SetChecked(false);
    // Set directly, so the field starts masked whether or not SetChecked calls the click handler.
    edKey->setEchoMode(QLineEdit::Password);
    // Key presses of both controls pass through eventFilter first, which is how Enter in the field
    // confirms the dialog.
    edKey->installEventFilter(this);
    Klartext->installEventFilter(this);
    QObject::connect(zColorBtn1, &QPushButton::clicked, this, [this] { zColorBtn1Click(); });
    QObject::connect(zColorBtn2, &QPushButton::clicked, this, [this] { zColorBtn2Click(); });

    // 2. The skin: the panel its background, both buttons its button look and
    // the password field the skin's edit colour. The dialog owns it.
    auto* skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    // The panel fills the face below the caption, as a client-aligned panel
    // does beside a top-aligned caption.
    BACKGROUND->setGeometry(0, SkinTitleSize, width(), height() - SkinTitleSize);
    skin->ThemePanel(BACKGROUND, false);
    skin->ThemeColorButton(zColorBtn1);
    skin->ThemeColorButton(zColorBtn2);
    QPalette editPalette = edKey->palette();
    editPalette.setColor(QPalette::Base, ThemeColor);
    edKey->setPalette(editPalette);

    // The texts are fetched once, here; a text table set or changed later does not reach a dialog
    // already built.
    SetCaption(UiText(80, "EncDiag").toStdString());
    Label2->setText(UiText(82, "Bilder können nicht mit dem aktuellen Passwort entschlüsselt werden."));
    Label3->setText(UiText(83, "Bitte geben Sie das richtige Passwort ein:"));
    Klartext->setText(UiText(84, "Feld im Klartext anzeigen"));
    zColorBtn1->setText(UiText(81, "Entschlüsseln"));
    zColorBtn2->setText(UiText(79, "Abbrechen"));

    // Comes last, so messages arriving through the registration find all controls built. WndProc
    // passes nothing to the hook while m_handle is null.
    m_handle = RegisterWidgetWindow(this, "TEncDiag",
                                    [this](UINT message, WPARAM wParam, LPARAM lParam) {
                                        return WndProc(message, wParam, lParam);
                                    });
}

TEncDiag::~TEncDiag()
{
    // The global may point to another dialog by now, so it is cleared only when it names this one.
    if (EncDiag == this)
        EncDiag = nullptr;
}

LRESULT TEncDiag::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WINDOWPOSCHANGED:
    case WM_WINDOWPOSCHANGING:
    case WM_ACTIVATEAPP:
    case WM_SHOWWINDOW:
        if (ImportCalls.KeepToolFormOnTop && m_handle != nullptr)
            ImportCalls.KeepToolFormOnTop(m_handle, message, wParam, lParam);
        break;
    default:
        break;
    }
    return 0;
}

void TEncDiag::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    Show();
    // Without a visible form no hide event would follow, and the loop below would have nothing to
    // end it.
    if (!isVisible())
        return;
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec();
    // The loop is a local variable; hideEvent must not reach it through the pointer once this
    // method has returned.
    m_modalLoop = nullptr;
}

TQVString TEncDiag::KeyOfPassPhrase(const TQVString& passPhrase)
{
    // The hash runs over the Windows-1252 bytes: "ä" counts as the single byte 0xE4, not as its
    // two UTF-8 bytes. Hashing the UTF-8 text would give another key for such passwords and no
    // longer match keys made this way. The result is 32 upper-case hex digits.
    const std::string bytes = Utf8ToCp1252(passPhrase);
    const QByteArray digest = QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                       QCryptographicHash::Md5);
    return TQVString(digest.toHex().toUpper().toStdString());
}

void TEncDiag::zColorBtn1Click()
{
    const TQVString key = KeyOfPassPhrase(edKey->Text());
    // Set before the file is written, so that a failed write cannot keep the new key from this
    // run. The settings file receives the derived key, not the typed password.
    EncryptionKey = key;
    try {
        TIniFile ini(GetConfigDir() + "zuvor.ini");
        ini.WriteString("ViewerSettings", "EncryptionKey", key);
    } catch (const Exception& e) {
        // The key still works for this run.
        QV_LOG(QV_LOG_ERROR, "EncryptionKey not stored: " << e.Message);
    }
    // 0 tells that a password was entered, not that it fits the images; nothing here tries it on
    // one.
    Tag = 0;
    Close();
}

void TEncDiag::zColorBtn2Click()
{
    Tag = 1;
    Close();
}

void TEncDiag::edKeyChange()
{
    // The check box alone decides the echo mode. Typing, clicks and keys on the check box all end
    // up here, so the field follows the box whichever comes first.
    const QLineEdit::EchoMode wanted = Klartext->Checked() ? QLineEdit::Normal : QLineEdit::Password;
    if (edKey->echoMode() != wanted)
        edKey->setEchoMode(wanted);
}

void TEncDiag::edKeyKeyDown(uint16_t key)
{
    if (key == KeyEnter)
        zColorBtn1Click();
}

void TEncDiag::KlartextClick()
{
    edKeyChange();
}

void TEncDiag::KlartextKeyDown(uint16_t)
{
    edKeyChange();
}

bool TEncDiag::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const uint16_t key = VirtualKey(static_cast<QKeyEvent*>(event));
        if (watched == edKey) {
            edKeyKeyDown(key);
            // The key is used up here: the dialog has just been closed, and the field and the form
            // should not handle the same Enter again.
            if (key == KeyEnter)
                return true;
        } else if (watched == Klartext) {
            KlartextKeyDown(key);
        }
    }
    // Other keys go on to their control, so typing in the field and toggling the check box with
    // the space bar still work.
    return TForm::eventFilter(watched, event);
}

void TEncDiag::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    WndProc(WM_SHOWWINDOW, 1, 0);
}

void TEncDiag::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    // Ends ShowModal however the form came to be hidden, by a button or otherwise. The pointer is
    // null when the form was shown without ShowModal.
    if (m_modalLoop != nullptr)
        m_modalLoop->quit();
}

void TEncDiag::moveEvent(QMoveEvent* event)
{
    TForm::moveEvent(event);
    WINDOWPOS position;
    position.hwnd = m_handle;
    position.x = x();
    position.y = y();
    position.cx = width();
    position.cy = height();
    WndProc(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

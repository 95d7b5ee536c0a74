/*
 * Runs the cloud storage window, one frameless form with eight stacked pages, of which ShowPage
 * makes one visible. ShowOndrelWelcome refreshes the upload state and chooses between the
 * disabled, finished, paused, progress and offer pages. From the offer, StartWithEmail sets up the
 * account, and StartUpload then shows progress, queues the files and starts the transfer. The
 * window is made on demand and shares the current address and PUK with the rest through globals,
 * which must be up to date before a page is shown. Messages are served during longer steps, so the
 * handlers that start, pause or restart hold a flag against a second click.
 */
#include "TOndrelWelcomeForm.h"

#include "CloudCalls.h"
#include "ControllerGlobals.h"
#include "GlyphResources.h"
#include "MessageBoxFlags.h"
#include "OndrelApi.h"
#include "OndrelSettings.h"
#include "OndrelState.h"
#include "OndrelUploadState.h"
#include "PrintTarget.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElBiProgressBar.h"
#include "TElCheckBox.h"
#include "TElEdit.h"
#include "TElGraphicButton.h"
#include "TImage.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "VclException.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>

#include <chrono>
#include <memory>
#include <thread>

// The pointer turns null by itself when the window is destroyed, by its owner for instance;
// ondrelWindow then makes a new one on the next use.
QPointer<TOndrelWelcomeForm> OndrelWelcomeForm;

// Called anew wherever the API is needed, so a replaced function takes effect at the next step.
// The result is dereferenced here, so GetOndrelApi must deliver an object.
std::function<OndrelApi&()> OndrelWelcomeApiCall = []() -> OndrelApi& { return *GetOndrelApi(); };

// Waits at least 50 times 10 ms, half a second, while messages are still served, so other handlers
// can run before it returns. ShowOndrelWelcome skips the wait when this function is empty.
std::function<void()> OndrelWelcomeWaitCall = [] {
    for (int i = 0; i < 50; ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

// Asked only when SetupAccount yielded a PUK, to place the document with the address and the code.
std::function<TQVString()> OndrelDocumentFolderCall = [] { return DocumentsFolder(); };

namespace {

// The sheets fill this client area and the controls in buildPages have fixed coordinates within
// it. A change of size means moving them too: the hide boxes, for example, end at 470 + 22 = 492
// of the 506 pixels.
constexpr int32_t OndrelClientWidth = 620;
constexpr int32_t OndrelClientHeight = 506;
// Red 75, green 147, blue 167.
const QColor OndrelControlColour(75, 147, 167);
// Red 75, green 175, blue 197: the bars' caption from 50 % on.
const QColor OndrelUpperCaptionColour(75, 175, 197);

// Without a controller form the window has no owner; this frees it at the
// end of the process unless it was freed before (the pointer follows it) or
// the application is gone already.
struct OndrelOwnerlessHolder
{
    QPointer<TOndrelWelcomeForm> window;
    OndrelOwnerlessHolder() = default;
    OndrelOwnerlessHolder(const OndrelOwnerlessHolder&) = delete;
    OndrelOwnerlessHolder& operator=(const OndrelOwnerlessHolder&) = delete;
    ~OndrelOwnerlessHolder()
    {
        // A widget must not be destroyed after the QApplication, and this destructor runs among
        // the static objects at the end of the process. A null pointer needs no test, as deleting
        // it does nothing.
        if (QApplication::instance() != nullptr)
            delete window.data();
    }
};
// Defined behind OndrelWelcomeForm in the same file, so it is destroyed first and that pointer
// still exists while the window goes.
OndrelOwnerlessHolder OndrelOwnerlessWindow;

// The application-start cursor for the extent of a scope.
class OndrelBusyCursor
{
public:
    // Qt stacks override cursors, so scopes may nest: when StartWithEmail fails, the pause step
    // sets a second one, and the normal cursor returns only after both scopes have ended.
    OndrelBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~OndrelBusyCursor() { QApplication::restoreOverrideCursor(); }
    OndrelBusyCursor(const OndrelBusyCursor&) = delete;
    OndrelBusyCursor& operator=(const OndrelBusyCursor&) = delete;
};

// Sets the flag for the extent of a scope.
class OndrelReentryGuard
{
public:
    // The destructor writes false and does not restore an earlier value. The caller must therefore
    // test the flag and return before making the guard, or an inner scope would release the outer
    // one's flag.
    explicit OndrelReentryGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~OndrelReentryGuard() { m_flag = false; }
    OndrelReentryGuard(const OndrelReentryGuard&) = delete;
    OndrelReentryGuard& operator=(const OndrelReentryGuard&) = delete;

private:
    bool& m_flag;
};

// Runs the body; a class-library or standard exception is dropped with a
// log line.
template <typename Body>
void ondrelDropExceptions(const char* where, Body&& body)
{
    // The rest of the body is skipped after an exception, while guards made outside the body still
    // unwind normally. Anything not derived from std::exception passes on to the caller.
    try {
        body();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_WARN, where << ": " << e.what());
    }
}

QLabel* ondrelLabel(QWidget* page, const char* name, const TQVString& text, QRect place, int32_t pixels = 13,
                    bool bold = false)
{
    auto* label = new QLabel(QString::fromStdString(text), page);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    // The messages from the settings can be of any length; wrapping keeps them within the width of
    // the fixed rectangle.
    label->setWordWrap(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setGeometry(place);
    return label;
}

// The link does nothing until buildPages assigns its OnClick; the page owns it as its Qt parent.
TOndrelLinkLabel* ondrelLink(QWidget* page, const char* name, const TQVString& text, QRect place)
{
    auto* link = new TOndrelLinkLabel(QString::fromStdString(text), page);
    link->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setUnderline(true);
    link->setFont(font);
    QPalette colours = link->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    link->setPalette(colours);
    link->setCursor(Qt::PointingHandCursor);
    link->setGeometry(place);
    return link;
}

// A generated picture whose mask colour (its bottom-left pixel) lets the
// sheet show through.
TImage* ondrelPicture(QWidget* page, const char* name, const char* picture, QPoint place)
{
    auto* image = new TImage(page);
    image->SetName(name);
    QImage drawn = LoadNamedPicture(picture);
    if (drawn.isNull())
        QV_LOG(QV_LOG_WARN, "The cloud window has no picture " << picture);
    // The size must be read before the picture is moved away in the next step. A picture that
    // could not be loaded gives 0 x 0, so the image takes no room and the window still opens.
    image->setGeometry(QRect(place, drawn.size()));
    image->SetPicture(std::move(drawn));
    image->SetTransparent(true);
    return image;
}

TzColorBtn* ondrelButton(QWidget* page, const char* name, const TQVString& caption, QRect place)
{
    auto* button = new TzColorBtn(page);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetColor(OndrelControlColour);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    button->setFont(font);
    button->setGeometry(place);
    return button;
}

TElEdit* ondrelEdit(QWidget* page, const char* name, QRect place)
{
    auto* edit = new TElEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetColor(OndrelControlColour);
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Text, Qt::white);
    edit->setPalette(colours);
    edit->setGeometry(place);
    return edit;
}

// The box has the same place on pages 1, 2 and 8. The three are separate controls, and FormClose
// combines their ticks.
TElCheckBox* ondrelHideBox(QWidget* page, const char* name)
{
    auto* box = new TElCheckBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->SetCaption("Diese Meldung nicht mehr anzeigen");
    QPalette colours = box->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    // The box itself in the controls' colour, so that it stands out from
    // the dark sheet.
    colours.setColor(QPalette::Base, OndrelControlColour);
    colours.setColor(QPalette::Text, Qt::white);
    box->setPalette(colours);
    box->setGeometry(30, 470, 300, 22);
    return box;
}

// The start look matches what ShowOndrelProgressValue sets for 0 percent: the caption "0 %" in
// white.
TElBiProgressBar* ondrelBar(QWidget* page, const char* name)
{
    auto* bar = new TElBiProgressBar(page);
    bar->setObjectName(QString::fromLatin1(name));
    bar->SetColor(OndrelControlColour);
    bar->SetDarkColor(Qt::white);
    bar->SetCaptionColor(Qt::white);
    bar->SetCaption("0 %");
    bar->setGeometry(30, 190, 520, 26);
    return bar;
}

// Sits beside the bar of ondrelBar with the same top and height: the bar ends at 30 + 520 = 550
// and the button begins at 560. Move both together.
TElGraphicButton* ondrelAbort(QWidget* page, const char* name)
{
    auto* button = new TElGraphicButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->SetColor(OndrelControlColour);
    button->SetGlyph(LoadNamedPicture("CloudWindowAbort"));
    button->SetHint("Abbrechen");
    button->setGeometry(560, 190, 30, 26);
    return button;
}

// The user cannot type here; ondrelShowAccount fills in the current PUK each time it shows the
// account.
TElEdit* ondrelCode(QWidget* page, const char* name, int32_t top)
{
    TElEdit* code = ondrelEdit(page, name, {200, top, 200, 26});
    code->setReadOnly(true);
    return code;
}

// Made and placed on first use, so callers never check; a hidden window is
// shown again.
TOndrelWelcomeForm& ondrelWindow()
{
    if (OndrelWelcomeForm.isNull()) {
        QWidget* owner = OndrelCalls.WindowOwner ? OndrelCalls.WindowOwner() : nullptr;
        auto* window = new TOndrelWelcomeForm(owner);
        // An owner frees the window as its child; only without one does the holder have to.
        if (owner == nullptr)
            OndrelOwnerlessWindow.window = window;
        OndrelWelcomeForm = window;
        const int32_t monitor = MonitorIndexAtCursor();
        // With no monitor under the cursor, an index beyond the table or an empty record, the
        // window is not moved and keeps its default position.
        if (monitor >= 0 && monitor < MonitorCount && MonitorTable[static_cast<size_t>(monitor)]) {
            const MonitorRecord& r = *MonitorTable[static_cast<size_t>(monitor)];
            // Centres the window on the monitor: with Left 0 and Width 1920, 960 - 310 gives 650.
            int32_t left = r.Left + r.Width / 2 - window->width() / 2;
            const int32_t top = r.Top + r.Height / 2 - window->height() / 2;
            // Shifts the window by half the side panel's width. The direction comes from the first
            // monitor's record even when the window opens on another: Menu 1 moves it right, any
            // other value or a missing record left. With a panel of 200, 650 becomes 750 or 550.
            if (!HideSideBar) {
                const bool right = MonitorTable[0] && MonitorTable[0]->Menu == 1;
                left += right ? SidePanelWidth / 2 : -(SidePanelWidth / 2);
            }
            window->move(left, top);
        }
    }
    TOndrelWelcomeForm& window = *OndrelWelcomeForm;
    // A window already visible is not shown again, so moving between pages does not go through
    // FormShow, which would clear the user's ticks in the hide boxes.
    if (!window.isVisible())
        window.Show();
    return window;
}

// The common show step: the window, the current PUK in the code fields and
// the current address in the five address labels.
TOndrelWelcomeForm& ondrelShowAccount()
{
    TOndrelWelcomeForm& window = ondrelWindow();
    // Copied at each call and not only when the window is made, because the account can change
    // while the window lives on, as after "Neu übertragen".
    window.panCode1->SetText(OndrelCurrentPuk);
    window.panCode2->SetText(OndrelCurrentPuk);
    for (QLabel* label : window.labMail)
        label->setText(QString::fromStdString(OndrelCurrentEmail));
    return window;
}

void ondrelMessage(const TQVString& text)
{
    Application->MessageBox(text, "", MB_OK);
}

} // namespace

void TOndrelLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The release counts only inside the label, so a user who has pressed the link can still drag
    // off it to call the click off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

TOndrelWelcomeForm::TOndrelWelcomeForm(QWidget* owner) : TForm(owner)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(OndrelClientWidth, OndrelClientHeight);
    SetCaption("OndrelSpace");
    setFocusPolicy(Qt::StrongFocus);
    Skin = new TVistaOptik(this, 1540, false, false, false, false, false, 250, 150);
    // The pages come before the two handlers because FormShow and FormClose use the hide boxes
    // made there.
    buildPages();
    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction&) { FormClose(); };
}

TOndrelWelcomeForm::~TOndrelWelcomeForm() = default;

// Runs once per window. The introduction texts and the displayed addresses are taken from the
// settings here, so later changes to them do not reach an existing window; the two messages of
// page 8 are instead set at each showing. Array indices are one below the page numbers that
// ShowPage takes: TabSheet[0] is page 1.
void TOndrelWelcomeForm::buildPages()
{
    // The sheets lie on top of each other in the same rectangle and start hidden, so the window
    // stays empty until ShowPage is called.
    for (size_t i = 0; i < TabSheet.size(); ++i) {
        auto* sheet = new QWidget(this);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        sheet->setGeometry(0, 0, OndrelClientWidth, OndrelClientHeight);
        sheet->hide();
        TabSheet[i] = sheet;
    }
    // Each page's picture, made first so that the texts lie above it.
    const struct
    {
        const char* picture;
        QPoint place;
    } pictures[] = {
        {"CloudWindowUpload", {460, 130}}, {"CloudWindowMail", {470, 250}},     {"CloudWindowUpload", {470, 70}},
        {"CloudWindowUpload", {470, 70}},  {"CloudWindowPaused", {470, 70}},    {"CloudWindowFinished", {470, 70}},
        {"CloudWindowFinished", {470, 70}}, {"CloudWindowUpload", {470, 290}},
    };
    // The same index picks the image, the sheet and the table row, so the table needs one row per
    // page, in page order.
    for (size_t i = 0; i < imgPage.size(); ++i) {
        const std::string name = "imgPage" + std::to_string(i + 1);
        imgPage[i] = ondrelPicture(TabSheet[i], name.c_str(), pictures[i].picture, pictures[i].place);
    }
    QWidget* page = TabSheet[0];
    lblBullIntro = ondrelLabel(page, "lblBullIntro", OndrelSettings.BullIntro, {30, 30, 560, 30}, 18, true);
    ondrelLabel(page, "lblServiceName", "OndrelSpace", {30, 70, 560, 40}, 28, true);
    lblBullMessage1 = ondrelLabel(page, "lblBullMessage1", OndrelSettings.BullMessage1, {30, 130, 420, 40});
    lblBullMessage2 = ondrelLabel(page, "lblBullMessage2", OndrelSettings.BullMessage2, {30, 180, 420, 40});
    lblBullMessage3 = ondrelLabel(page, "lblBullMessage3", OndrelSettings.BullMessage3, {30, 230, 420, 40});
    imgInfo1 = ondrelPicture(page, "imgInfo1", "CloudWindowInfo", {30, 293});
    labInfo1 = ondrelLink(page, "labInfo1", "Weitere Informationen", {52, 290, 300, 22});
    btnClose = ondrelButton(page, "btnClose", "Schließen", {330, 420, 120, 34});
    btnOndrel = ondrelButton(page, "btnOndrel", "Anmelden", {470, 420, 120, 34});
    cbHide1 = ondrelHideBox(page, "cbHide1");

    page = TabSheet[1];
    ondrelLabel(page, "lblMailHead", "Melden Sie sich mit Ihrer Email Adresse an", {30, 30, 560, 30}, 18, true);
    ondrelLabel(page, "lblMail1", "Email Adresse:", {30, 110, 160, 26});
    edMail1 = ondrelEdit(page, "edMail1", {200, 110, 300, 26});
    edMail1->SetBackgroundPicture(QPixmap::fromImage(LoadNamedPicture("CloudWindowMailHint")));
    ondrelLabel(page, "lblMail2", "Email wiederholen:", {30, 150, 160, 26});
    edMail2 = ondrelEdit(page, "edMail2", {200, 150, 300, 26});
    edMail2->SetBackgroundPicture(QPixmap::fromImage(LoadNamedPicture("CloudWindowMailHint")));
    ondrelLabel(page, "lblExample", "Zum Beispiel: name@beispiel.de", {200, 185, 300, 22});
    imgInfo2 = ondrelPicture(page, "imgInfo2", "CloudWindowInfo", {30, 293});
    labInfo2 = ondrelLink(page, "labInfo2", "Weitere Informationen", {52, 290, 300, 22});
    btnUpload = ondrelButton(page, "btnUpload", "Jetzt Hochladen", {430, 420, 160, 34});
    cbHide2 = ondrelHideBox(page, "cbHide2");

    const char* const mailNames[] = {"labMail1", "labMail2", "labMail3", "labMail4", "labMail5"};
    // Indices into TabSheet, not page numbers: 2 to 6 are pages 3 to 7, the ones that name the
    // account's address.
    const size_t mailPages[] = {2, 3, 4, 5, 6};
    for (size_t i = 0; i < labMail.size(); ++i)
        labMail[i] = ondrelLabel(TabSheet[mailPages[i]], mailNames[i], "", {30, 80, 420, 26}, 15, true);

    page = TabSheet[2];
    ondrelLabel(page, "lblUp3", "Ihre Daten werden hochgeladen", {30, 30, 560, 30}, 18, true);
    // Mind the numbering: ProgressBar2 and btnAbort2 belong to page 3, ProgressBar1 and btnAbort1
    // to page 4. Progress goes to both bars, so either page is right when it appears.
    ProgressBar2 = ondrelBar(page, "ProgressBar2");
    btnAbort2 = ondrelAbort(page, "btnAbort2");
    ondrelLabel(page, "lblCode1", "Aktivierungscode:", {30, 250, 160, 26});
    panCode1 = ondrelCode(page, "panCode1", 250);
    ondrelLabel(page, "lblWait",
                "Sie können in der Zwischenzeit schon Ihr Konto aktivieren. Folgen Sie dem Link in der "
                "Aktivierungs E-Mail die wir Ihnen bereits zugeschickt haben.",
                {30, 300, 560, 60});

    page = TabSheet[3];
    ondrelLabel(page, "lblUp4", "Ihre Daten werden hochgeladen", {30, 30, 560, 30}, 18, true);
    ProgressBar1 = ondrelBar(page, "ProgressBar1");
    btnAbort1 = ondrelAbort(page, "btnAbort1");

    const char* const neuNames[] = {"lblNeu1", "lblNeu2", "lblNeu3"};
    for (size_t i = 0; i < lblNeu.size(); ++i) {
        // Indices 4 to 6 are pages 5 to 7, paused and the two finished ones; their three links
        // share one handler.
        QWidget* on = TabSheet[4 + i];
        ondrelLabel(on, "lblNeuText", "Wollen Sie die Daten noch einmal, z.B: in ein anderes Konto übertragen:",
                    {30, 380, 560, 40});
        lblNeu[i] = ondrelLink(on, neuNames[i], "Neu übertragen", {30, 425, 200, 22});
        lblNeu[i]->OnClick = [this] { lblNeu1Click(); };
    }

    page = TabSheet[4];
    ondrelLabel(page, "lblPaused", "Übertragung unterbrochen", {30, 30, 560, 30}, 18, true);
    btnContinue = ondrelButton(page, "btnContinue", "Fortsetzen", {30, 130, 160, 34});
    labErrorCaption = ondrelLabel(page, "labErrorCaption", "Fehler bei der Übertragung:", {30, 200, 560, 22});
    labErrorText = ondrelLabel(page, "labErrorText", "", {30, 225, 560, 80});
    labErrorText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The caption and the text of the error stay hidden until a pause finds ErrorText filled.
    labErrorCaption->hide();
    labErrorText->hide();

    page = TabSheet[5];
    ondrelLabel(page, "lblDone6", "Übertragung abgeschlossen", {30, 30, 560, 30}, 18, true);
    // The label shows only what UrlUpToDomain returns; a click opens the whole address, read from
    // the settings at that moment.
    labURL1 = ondrelLink(page, "labURL1", UrlUpToDomain(OndrelSettings.Url), {30, 190, 560, 22});

    page = TabSheet[6];
    ondrelLabel(page, "lblDone7", "Übertragung abgeschlossen", {30, 30, 560, 30}, 18, true);
    ondrelLabel(page, "lblCode2", "Aktivierungscode:", {30, 150, 160, 26});
    panCode2 = ondrelCode(page, "panCode2", 150);
    ondrelLabel(page, "lblFollow",
                "Folgen Sie nun dem Link in der Aktivierungs E-Mail die wir Ihnen bereits zugeschickt haben. "
                "Sie benötigen zum Aktivieren diesen Code.",
                {30, 200, 560, 60});

    page = TabSheet[7];
    lblDis1 = ondrelLabel(page, "lblDis1", "", {30, 30, 560, 40}, 15, true);
    lblDis2 = ondrelLabel(page, "lblDis2", "", {30, 80, 560, 60});
    ondrelLabel(page, "lblDisHead", "Speichern Sie Ihre Aufnahmen kostenlos im OndrelSpace", {30, 200, 560, 30}, 16,
                true);
    labURL2 = ondrelLink(page, "labURL2", UrlUpToDomain(OndrelSettings.Url), {30, 250, 560, 22});
    cbHide3 = ondrelHideBox(page, "cbHide3");

    labInfo1->OnClick = [this] { labInfo1Click(); };
    labInfo2->OnClick = [this] { labInfo1Click(); };
    for (TImage* picture : {imgInfo1, imgInfo2}) {
        picture->setCursor(Qt::PointingHandCursor);
        picture->OnClick = [this] { labInfo1Click(); };
    }
    labURL1->OnClick = [this] { labURL1Click(); };
    labURL2->OnClick = [this] { labURL1Click(); };
    btnClose->OnClick = [this] { btnCloseClick(); };
    btnOndrel->OnClick = [this] { btnOndrelClick(); };
    btnUpload->OnClick = [this] { btnUploadClick(); };
    btnContinue->OnClick = [this] { btnContinueClick(); };
    // Both abort buttons only pause: the handler stops the API and leads to page 5, where the
    // upload can be continued.
    btnAbort1->OnClick = [this] { zColorBtn5Click(); };
    btnAbort2->OnClick = [this] { zColorBtn5Click(); };
}

// Takes page numbers from 1 to 8. The sheets are hidden before the range test, so 0 or 9 leaves an
// empty window, for which CurrentPage returns 0.
void TOndrelWelcomeForm::ShowPage(int32_t n)
{
    for (QWidget* sheet : TabSheet)
        sheet->hide();
    if (n < 1 || n > static_cast<int32_t>(TabSheet.size()))
        return;
    QWidget* sheet = TabSheet[static_cast<size_t>(n - 1)];
    sheet->show();
    Skin->ThemeSheet(sheet, true, 150, 220);
}

int32_t TOndrelWelcomeForm::CurrentPage() const
{
    for (size_t i = 0; i < TabSheet.size(); ++i) {
        // Asks for visibility relative to the form, so the current page is found even while the
        // window itself is hidden.
        if (TabSheet[i]->isVisibleTo(const_cast<TOndrelWelcomeForm*>(this)))
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

void TOndrelWelcomeForm::FormShow()
{
    cbHide1->SetChecked(false);
    cbHide2->SetChecked(false);
    // The disabled page's box sets the flag as well, so it starts unticked too.
    cbHide3->SetChecked(false);
}

void TOndrelWelcomeForm::FormClose()
{
    // One tick on any of the three pages is enough. The value is written at each close, so closing
    // without a tick stores false, even over an earlier true.
    SaveOndrelHide(cbHide1->Checked() || cbHide2->Checked() || cbHide3->Checked());
}

void TOndrelWelcomeForm::FormKeyDown(int32_t key)
{
    if (key == 27)
        Close();
}

void TOndrelWelcomeForm::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here and does not reach the base class; other keys go on to it.
    if (event->key() == Qt::Key_Escape) {
        FormKeyDown(27);
        return;
    }
    TForm::keyPressEvent(event);
}

void TOndrelWelcomeForm::labInfo1Click()
{
    OpenOndrelLink(OndrelSettings.InfoUrl);
    Close();
}

void TOndrelWelcomeForm::labURL1Click()
{
    OpenOndrelLink(OndrelSettings.Url);
    Close();
}

void TOndrelWelcomeForm::btnCloseClick()
{
    Close();
}

void TOndrelWelcomeForm::btnOndrelClick()
{
    ShowPage(2);
}

// Checks only that both fields are filled and agree; whether the address is acceptable is left to
// SetupAccount.
void TOndrelWelcomeForm::btnUploadClick()
{
    const QString first = edMail1->text();
    const QString second = edMail2->text();
    if (first.isEmpty()) {
        ondrelMessage("Bitte geben Sie Ihre Email Adresse ein.");
        return;
    }
    if (second.isEmpty()) {
        ondrelMessage("Bitte geben Sie Ihre Email Adresse auch im zweiten Feld ein.");
        return;
    }
    if (first.toLower() != second.toLower()) {
        ondrelMessage("Die Email Adressen sind nicht gleich. Bitte prüfen Sie sie auf Tippfehler.");
        return;
    }
    StartWithEmail(first.toStdString());
}

// Continuing takes the same way as a first start, account setup included. Without a current
// address it ends in the message asking for one.
void TOndrelWelcomeForm::btnContinueClick()
{
    StartWithEmail(OndrelCurrentEmail);
}

void TOndrelWelcomeForm::StartWithEmail(const TQVString& email)
{
    // QueueFiles serves messages between files, so a second click can arrive while the first start
    // is still running; it is ignored.
    if (m_starting)
        return;
    OndrelReentryGuard guard(m_starting);
    OndrelBusyCursor cursor;
    // Clears the error of the last attempt, or a later pause by the user would show it again.
    ErrorText.clear();
    ondrelDropExceptions("StartWithEmail", [&] {
        if (email.empty()) {
            ondrelMessage("Bitte geben Sie Ihre Email Adresse ein.");
            return;
        }
        OndrelApi& api = OndrelWelcomeApiCall();
        // A refusal shows the API's own error text on the pause page and leaves the current
        // address as it was.
        if (!api.SetupAccount(email)) {
            ShowOndrelError(api.LastError());
            return;
        }
        // From here on the address the API reports counts, not the one typed; the document, the
        // upload marks and the page labels go by it.
        OndrelCurrentEmail = api.GetEmail();
        const TQVString puk = api.GetPuk();
        if (!puk.empty()) {
            // A new account: the address and its code as a document for the
            // user, who needs the code to activate it.
            WriteOndrelDocument(OndrelDocumentFolderCall(), OndrelCurrentEmail, puk, QDateTime::currentDateTime());
        }
        StartUpload();
    });
}

// The progress page is shown before the files are queued, since queueing can take a while, and the
// transfer starts only once the queue has been filled.
void TOndrelWelcomeForm::StartUpload()
{
    LoadOndrelAccount();
    OndrelApi& api = OndrelWelcomeApiCall();
    ShowOndrelProgress(true, api.IsActivated(OndrelCurrentEmail));
    QueueFiles(OndrelCurrentEmail);
    api.StartUpload();
}

void TOndrelWelcomeForm::QueueFiles(const TQVString& email)
{
    OndrelApi& api = OndrelWelcomeApiCall();
    for (const TQVString& file : CollectOndrelUploadFiles()) {
        // Tested before each file, since a handler run by ProcessMessages may have set the flag
        // meanwhile. Files already handed to the API stay there.
        if (StopFlag)
            break;
        // The mark belongs to file and address together, so after a change of address the same
        // file is queued again. A file already uploaded is still reported to the API, but not as
        // one to send.
        if (IsOndrelUploaded(file, email))
            api.AddUploaded(file);
        else
            api.AddToQueue(file);
        Application->ProcessMessages();
    }
}

// Serves the abort buttons and ShowOndrelError alike. It needs its own flag because an error in
// StartWithEmail calls it while m_starting is still set.
void TOndrelWelcomeForm::zColorBtn5Click()
{
    if (m_pausing)
        return;
    OndrelReentryGuard guard(m_pausing);
    OndrelBusyCursor cursor;
    ondrelDropExceptions("Pause", [&] {
        OndrelWelcomeApiCall().Stop();
        ShowOndrelPanelState(OndrelPanelState::PausedByUser);
        // An empty ErrorText means that the user paused, and both error labels are then hidden,
        // including those left from an earlier error.
        const bool error = !ErrorText.empty();
        labErrorText->setText(QString::fromStdString(ErrorText));
        labErrorCaption->setVisible(error);
        labErrorText->setVisible(error);
        ShowPage(5);
    });
}

void TOndrelWelcomeForm::lblNeu1Click()
{
    if (m_restarting)
        return;
    OndrelReentryGuard guard(m_restarting);
    OndrelBusyCursor cursor;
    ondrelDropExceptions("Neu", [&] {
        // The marks must go while OndrelCurrentEmail still names the old account; the next step
        // saves an empty one. The forced showing then ignores the hide setting and asks for the
        // address page if it comes to the offer.
        ClearOndrelUploadState(OndrelCurrentEmail);
        SaveOndrelAccount("", "");
        ShowOndrelWelcome(true, true);
    });
}

// The panel state is set even when show is false, so the panel follows without a window opening.
// Page 7 differs from page 6 in giving the activation code, which an account not yet activated
// still needs.
void ShowOndrelFinished(bool show, bool activated)
{
    ShowOndrelPanelState(OndrelPanelState::Finished);
    if (!show)
        return;
    ondrelShowAccount().ShowPage(activated ? 6 : 7);
}

void ShowOndrelProgress(bool show, bool activated)
{
    ShowOndrelPanelState(OndrelPanelState::Uploading);
    if (!show)
        return;
    // Page 3 carries the activation code for an account not yet activated, page 4 only the
    // progress.
    ondrelShowAccount().ShowPage(activated ? 4 : 3);
}

void ShowOndrelPaused(bool show)
{
    ShowOndrelPanelState(OndrelPanelState::Uploading);
    if (!show)
        return;
    ondrelShowAccount().ShowPage(5);
}

void ShowOndrelOffer(bool emailPage)
{
    ShowOndrelPanelState(OndrelPanelState::Offer);
    TOndrelWelcomeForm& window = ondrelShowAccount();
    // Fills in the known address only when both fields are empty, so nothing the user has typed is
    // overwritten.
    if (window.edMail1->text().isEmpty() && window.edMail2->text().isEmpty() && !OndrelCurrentEmail.empty()) {
        window.edMail1->SetText(OndrelCurrentEmail);
        window.edMail2->SetText(OndrelCurrentEmail);
    }
    window.ShowPage(emailPage ? 2 : 1);
}

void ShowOndrelDisabled()
{
    ShowOndrelPanelState(OndrelPanelState::Finished);
    // Page 8 shows neither address nor code, so the plain window is enough here, without the
    // account step.
    TOndrelWelcomeForm& window = ondrelWindow();
    window.lblDis1->setText(QString::fromStdString(OndrelSettings.DisabledMessage1));
    window.lblDis2->setText(QString::fromStdString(OndrelSettings.DisabledMessage2));
    window.ShowPage(8);
}

void ShowOndrelProgressValue(int32_t percent)
{
    // Progress never creates or opens the window; while it is hidden only the panel is updated,
    // and the bars catch up with the next report.
    if (!OndrelWelcomeForm.isNull() && OndrelWelcomeForm->isVisible()) {
        const TQVString caption = std::to_string(percent) + " %";
        // The caption changes colour at the half: 49 is still white, 50 already has the upper
        // colour.
        const QColor colour = percent < 50 ? QColor(Qt::white) : OndrelUpperCaptionColour;
        for (TElBiProgressBar* bar : {OndrelWelcomeForm->ProgressBar1, OndrelWelcomeForm->ProgressBar2}) {
            bar->SetPosition(percent);
            bar->SetCaption(caption);
            bar->SetCaptionColor(colour);
        }
    }
    ShowOndrelPanelProgress(percent);
}

void ShowOndrelError(const TQVString& text)
{
    TOndrelWelcomeForm& window = ondrelWindow();
    // The text must be stored first, because the pause step reads it to decide whether to show the
    // error labels. An empty text therefore looks like a pause by the user.
    window.ErrorText = text;
    window.zColorBtn5Click();
}

// The first state that applies decides, in the order disabled, complete, started, offer. forced
// stands for a showing the user asked for and overrides the hide setting.
void ShowOndrelWelcome(bool forced, bool emailPage)
{
    BeginOndrelCheck();
    LoadOndrelAccount();
    OndrelApi& api = OndrelWelcomeApiCall();
    RefreshOndrelUploadState(api);
    // The wait lies between the refresh and the first look at the flags, with messages served, so
    // that results arriving in that time still count.
    if (OndrelWelcomeWaitCall)
        OndrelWelcomeWaitCall();
    EndOndrelCheck();
    if (OndrelSettings.Disabled) {
        if (forced || !OndrelHide)
            ShowOndrelDisabled();
        return;
    }
    if (OndrelComplete) {
        // With everything uploaded and the account activated, an unforced call only updates the
        // panel; a missing activation opens the window each time, whatever the hide setting.
        ShowOndrelFinished(forced || !OndrelActivated, OndrelActivated);
        return;
    }
    if (OndrelStarted) {
        // A suspended or stopped upload opens the pause page even unforced, so that the user can
        // continue it.
        if (api.Suspended() || api.IsStopped())
            ShowOndrelPaused(true);
        else
            ShowOndrelProgress(forced || !OndrelActivated, OndrelActivated);
        return;
    }
    if (!forced && OndrelHide)
        return;
    // A known address skips the introduction and leads straight to the address page, where
    // ShowOndrelOffer fills it in.
    ShowOndrelOffer(emailPage || !OndrelCurrentEmail.empty());
}

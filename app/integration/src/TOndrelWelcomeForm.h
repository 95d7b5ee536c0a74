#pragma once
// The cloud upload window: it offers the upload of the side panel's series
// to the OndrelSpace service, takes the address twice, sets up the account,
// starts, pauses and resumes the upload through OndrelApi and shows its
// progress, a failure, the end and the activation code of a new account.
// Eight pages fill the window, one shown at a time. One window for the
// process, made on first need and kept (OndrelWelcomeForm); the free
// functions below are its operations (CloudCalls.h holds those the upload
// thread reaches).

#include "TForm.h"
#include "TQVString.h"

#include <QLabel>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class OndrelApi;
class TElBiProgressBar;
class TElCheckBox;
class TElEdit;
class TElGraphicButton;
class TImage;
class TVistaOptik;
class TzColorBtn;

// A label that runs OnClick after a left click (the window's links).
class TOndrelLinkLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TOndrelWelcomeForm : public TForm
{
public:
    explicit TOndrelWelcomeForm(QWidget* owner);
    ~TOndrelWelcomeForm() override;

    TOndrelWelcomeForm(const TOndrelWelcomeForm&) = delete;
    TOndrelWelcomeForm& operator=(const TOndrelWelcomeForm&) = delete;

    // Hides every page, then shows page n (1 to 8) with the skin's
    // background; any other n leaves all hidden.
    void ShowPage(int32_t n);
    // The visible page, 0 when none.
    int32_t CurrentPage() const;

    // Sets up the account of the address and starts the upload; a failure
    // shows page 5 with the service's text.
    void StartWithEmail(const TQVString& email);
    void StartUpload();
    // Queues every listed file not yet marked uploaded for the address; the
    // marked ones count as done.
    void QueueFiles(const TQVString& email);

    void FormShow();
    void FormClose();
    void FormKeyDown(int32_t key);
    void labInfo1Click();
    void labURL1Click();
    void btnCloseClick();
    void btnOndrelClick();
    void btnUploadClick();
    void btnContinueClick();
    // The pause handler: stops the upload and shows page 5, with the error
    // text when there is one.
    void zColorBtn5Click();
    // "Neu übertragen": forgets the address and its marks, shows page 2.
    void lblNeu1Click();

    // The failure text the pause handler shows; empty: none.
    TQVString ErrorText;

    std::array<QWidget*, 8> TabSheet{};
    // Each page's picture (generated), drawn over the skin's background.
    std::array<TImage*, 8> imgPage{};
    QLabel* lblBullIntro = nullptr;
    QLabel* lblBullMessage1 = nullptr;
    QLabel* lblBullMessage2 = nullptr;
    QLabel* lblBullMessage3 = nullptr;
    TOndrelLinkLabel* labInfo1 = nullptr;
    TImage* imgInfo1 = nullptr; // labInfo1's picture, a link as well
    TzColorBtn* btnClose = nullptr;
    TzColorBtn* btnOndrel = nullptr;
    TElCheckBox* cbHide1 = nullptr;
    TElEdit* edMail1 = nullptr;
    TElEdit* edMail2 = nullptr;
    TOndrelLinkLabel* labInfo2 = nullptr;
    TImage* imgInfo2 = nullptr;
    TzColorBtn* btnUpload = nullptr;
    TElCheckBox* cbHide2 = nullptr;
    std::array<QLabel*, 5> labMail{}; // labMail1 to labMail5
    TElBiProgressBar* ProgressBar1 = nullptr;
    TElBiProgressBar* ProgressBar2 = nullptr;
    TElGraphicButton* btnAbort1 = nullptr;
    TElGraphicButton* btnAbort2 = nullptr;
    TElEdit* panCode1 = nullptr;
    TElEdit* panCode2 = nullptr;
    TzColorBtn* btnContinue = nullptr;
    QLabel* labErrorCaption = nullptr;
    QLabel* labErrorText = nullptr;
    std::array<TOndrelLinkLabel*, 3> lblNeu{}; // lblNeu1 to lblNeu3
    TOndrelLinkLabel* labURL1 = nullptr;
    TOndrelLinkLabel* labURL2 = nullptr;
    QLabel* lblDis1 = nullptr;
    QLabel* lblDis2 = nullptr;
    TElCheckBox* cbHide3 = nullptr;
    TVistaOptik* Skin = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPages();
    bool m_starting = false;
    bool m_pausing = false;
    bool m_restarting = false;
};

// The window, null until first needed.
extern QPointer<TOndrelWelcomeForm> OndrelWelcomeForm;

// The window's show steps; each first sets the side panels' cloud picture.
void ShowOndrelProgress(bool show, bool activated);
void ShowOndrelPaused(bool show);
void ShowOndrelOffer(bool emailPage);
void ShowOndrelDisabled();

// The cloud thread object the window works with; tests replace it.
extern std::function<OndrelApi&()> OndrelWelcomeApiCall;
// The half-second wait of ShowOndrelWelcome (messages processed); tests
// replace it.
extern std::function<void()> OndrelWelcomeWaitCall;
// The folder of a new account's activation document; tests replace it.
extern std::function<TQVString()> OndrelDocumentFolderCall;

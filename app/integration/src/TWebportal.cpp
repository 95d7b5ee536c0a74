#include "TWebportal.h"

#include "QVEnvironment.h"
#include "ReportPage.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TCppWebBrowser.h"
#include "TElPageControl.h"
#include "TIniFile.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>
#include <thread>
#include <utility>

TWebportal* Webportal = nullptr;

namespace {

constexpr const char* WebportalCaption = "KV Browser";
// A window stays this far below the first monitor's height.
constexpr int32_t WebportalHeightMargin = 30;
constexpr int32_t WebportalStartDelay = 100;
// One step of the zoom waits.
constexpr auto WebportalWaitStep = std::chrono::milliseconds(100);
// Tab colours (the tabs' and the active tab's, the inactive tabs' and the
// control's).
const QColor WebportalTabColor(75, 147, 167);
const QColor WebportalInactiveTabColor(64, 124, 142);
constexpr int32_t WebportalMinTabWidth = 300;
constexpr int32_t WebportalMinTabHeight = 50;
// Loaded without a history entry and not from the cache.
constexpr int32_t WebportalNavigationFlags = navNoHistory | navNoReadFromCache;

// The address of a browser tab, owned by its sheet (a Qt child) and kept in
// the sheet's Tag.
class WebportalSheetAddress : public QObject
{
public:
    WebportalSheetAddress(QObject* sheet, TQVString address) : QObject(sheet), Address(std::move(address)) {}
    const TQVString Address;
};

// The window sees the keys typed into any of its controls first (each key
// once, as it reaches the control with the focus) and leaves them to it.
class WebportalKeyPreview : public QObject
{
public:
    explicit WebportalKeyPreview(TWebportal* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != m_form && !m_form->isAncestorOf(widget))
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1) {
            char16_t key = text.at(0).unicode();
            m_form->FormKeyPress(key);
        }
        return false;
    }

private:
    TWebportal* m_form;
};

} // namespace

TWebportal::TWebportal(QWidget* /*owner*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption(WebportalCaption);
    resize(DesignWidth, DesignHeight);

    auto* face = new QVBoxLayout(this);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(0);
    ElPageControl1 = new TElPageControl(this);
    ElPageControl1->setObjectName("ElPageControl1");
    ElPageControl1->TabPosition = etpTop;
    ElPageControl1->ShowCloseButtons = true;
    ElPageControl1->TabBkColor = WebportalTabColor;
    ElPageControl1->ActiveTabColor = WebportalTabColor;
    ElPageControl1->InactiveTabColor = WebportalInactiveTabColor;
    ElPageControl1->Color = WebportalInactiveTabColor;
    ElPageControl1->MinTabWidth = WebportalMinTabWidth;
    ElPageControl1->MinTabHeight = WebportalMinTabHeight;
    ElPageControl1->OnChanging = [this](TElPageControl*, TElTabSheet* page) { ElPageControl1Changing(page); };
    ElPageControl1->OnChange = [this](TElPageControl*) { ElPageControl1Change(); };
    face->addWidget(ElPageControl1, 1);

    StartTimer = new TTimer(this);
    StartTimer->SetEnabled(false);
    StartTimer->SetInterval(WebportalStartDelay);
    StartTimer->OnTimer = [this] { StartTimerTimer(); };

    // Removed from the application with the form, its owner.
    qApp->installEventFilter(new WebportalKeyPreview(this));

    // Before the skin, which calls the form's own handlers first. A hidden
    // window gets its resize events when it is shown: the sizes below are
    // not stored now.
    OnShow = [this] { FormShow(); };
    OnResize = [this] { FormResize(); };
    Skin = new TVistaOptik(this, SkinGlyph, true, false, false, false, false, 0, 0);
    Skin->CreateResizeBorders();
    Skin->SetCaption(WebportalCaption);
    // The designed size is the client's, inside the skin's caption and borders.
    const QMargins frame = face->contentsMargins();
    resize(DesignWidth + frame.left() + frame.right(), DesignHeight + frame.top() + frame.bottom());

    m_handle = RegisterToolFormWindow(this, "TWebportal", nullptr);
    hide();
}

TWebportal::~TWebportal()
{
    ForgetToolFormWindow(this);
}

void TWebportal::AddTab(const TQVString& name, const TQVString& address)
{
    TElTabSheet* sheet = ElPageControl1->AddPage(" " + name + " ");
    sheet->setObjectName(QString::fromStdString(name));
    sheet->SetTabVisible(true);
    sheet->setAutoFillBackground(true);
    QPalette colours = sheet->palette();
    colours.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(colours);
    sheet->SetImageIndex(0);
    sheet->Tag = reinterpret_cast<intptr_t>(new WebportalSheetAddress(sheet, address));

    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    TCppWebBrowser* browser = MakeWebBrowser(sheet);
    browser->setObjectName("browser");
    browser->setVisible(true);
    layout->addWidget(browser, 1);
    browser->SetSilent(true);
}

TQVString TWebportal::SheetAddress(const TElTabSheet* sheet)
{
    if (sheet == nullptr || sheet->Tag == 0)
        return TQVString();
    return reinterpret_cast<const WebportalSheetAddress*>(sheet->Tag)->Address;
}

TCppWebBrowser* TWebportal::SheetBrowser(const TElTabSheet* sheet)
{
    return sheet != nullptr ? sheet->findChild<TCppWebBrowser*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TWebportal::SaveSize()
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    ini.WriteInteger("ViewerSettings", "frmWPWidth", width());
    ini.WriteInteger("ViewerSettings", "frmWPHeight", height());
}

void TWebportal::FormShow()
{
    if (MonitorCount > 0 && MonitorTable[0] != nullptr) {
        const int32_t limit = MonitorTable[0]->Height - WebportalHeightMargin;
        if (height() > limit)
            resize(width(), limit);
    }
    StartTimer->SetEnabled(true);
}

void TWebportal::FormResize()
{
    SaveSize();
}

void TWebportal::FormKeyPress(char16_t&)
{
    // Enter is the page's own: the browser submits the focused form once. The
    // window submitting every form of the page besides sent a login and a
    // search form together.
}

void TWebportal::StartTimerTimer()
{
    StartTimer->SetEnabled(false);
    // A showing while the pages of the one before are still being waited
    // for: its turn comes after them, and finds them loaded.
    if (m_loadingPages) {
        StartTimer->SetEnabled(true);
        return;
    }
    QPointer<TWebportal> self(this);
    m_loadingPages = true;
    // Pages may be closed, and tabs added, while a wait lets messages run.
    for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i) {
        TElTabSheet* sheet = ElPageControl1->Pages(i);
        TCppWebBrowser* browser = SheetBrowser(sheet);
        const TQVString address = SheetAddress(sheet);
        if (browser == nullptr || address.empty() || browser->HasDocument())
            continue;
        browser->Navigate(address, WebportalNavigationFlags);
        if (BrowserZoomPortal)
            waitAndZoom(browser);
        if (self.isNull())
            return;
    }
    m_loadingPages = false;
}

void TWebportal::ElPageControl1Changing(TElTabSheet* newPage)
{
    const TQVString address = SheetAddress(newPage);
    if (address.empty())
        return;
    Skin->SetCaption(TQVString(WebportalCaption) + ": " + newPage->Caption() + "  (" + address + ")  ");
    FormResize();
}

void TWebportal::ElPageControl1Change()
{
    if (!BrowserZoomPortal)
        return;
    QPointer<TWebportal> self(this);
    std::this_thread::sleep_for(WebportalWaitStep);
    if (self.isNull())
        return;
    if (TCppWebBrowser* browser = SheetBrowser(ElPageControl1->ActivePage()))
        waitAndZoom(browser);
}

void TWebportal::waitAndZoom(TCppWebBrowser* browser)
{
    // The page, its sheet or the window may go while messages run.
    QPointer<TCppWebBrowser> page(browser);
    QPointer<TWebportal> self(this);
    while (!page.isNull() && !self.isNull() && (!page->HasDocument() || page->Busy()) && isVisible()) {
        std::this_thread::sleep_for(WebportalWaitStep);
        if (Application != nullptr)
            Application->ProcessMessages();
    }
    if (!page.isNull())
        page->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_PROMPTUSER, ReportZoomPercent(DefaultFontSize));
}

#include "TNEWPANELFORM.h"

#include "CloudCalls.h"
#include "GlyphResources.h"
#include "MouseToolTable.h"
#include "QVEnvironment.h"
#include "QVException.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TChangeCWForm.h"
#include "TCineForm.h"
#include "TElGraphicButton.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TToolIconForm.h"
#include "TVistaOptik.h"
#include "TVPControls.h"
#include "UiControllerCalls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

int32_t SidePanelCheckFrame = 0;
int32_t SidePanelUploadFrame = 0;

namespace {

const QColor SidePanelDarkColour{28, 55, 55};          // 3618588
const QColor SidePanelTreeGradientEnd{57, 113, 113};   // 7434553
constexpr int32_t SidePanelLabelStripHeight = 49;
constexpr int32_t SidePanelCloudStripHeight = 79;
constexpr int32_t SidePanelPagesHeight = 370;
constexpr int32_t SidePanelFootHeight = 30;
constexpr int32_t SidePanelAnimationFrames = 8;
constexpr int32_t SidePanelCineShift = 10;
const char* const ToolsShownCaption = "  Werkzeuge ausblenden";
const char* const ToolsHiddenCaption = "  Werkzeuge einblenden";

// One icon of a tool page: the numbered text of its hint and its tool id.
struct SidePanelToolIcon
{
    int32_t HintText;
    int32_t Tool;
};

// The icon of a mouse tool: the tool's text and band command.
constexpr SidePanelToolIcon toolIcon(MouseTool tool)
{
    return {ToolHintText(tool), ToolBandCommand(tool)};
}

// clang-format off
const std::array<SidePanelToolIcon, 13> ToolsPageIcons = {{
    toolIcon(MouseTool::Pointer), toolIcon(MouseTool::Window), toolIcon(MouseTool::Scroll),
    toolIcon(MouseTool::DragDrop), {556, 310}, {595, 560}, {596, 550}, toolIcon(MouseTool::ZoomDrag),
    toolIcon(MouseTool::Pan), toolIcon(MouseTool::Cursor3D), {581, 900}, {557, 510}, {558, 420},
}};

const std::array<SidePanelToolIcon, 14> ImagePageIcons = {{
    toolIcon(MouseTool::Pointer), {565, 500}, {970, 1440}, {566, 280}, {567, 380}, {568, 370}, {569, 430},
    {611, 340}, {575, 470}, {576, 410}, {577, 460}, {578, 520}, {579, 220}, {580, 300},
}};

const std::array<SidePanelToolIcon, 13> MeasurePageIcons = {{
    toolIcon(MouseTool::Pointer), toolIcon(MouseTool::Line), toolIcon(MouseTool::Ellipse),
    toolIcon(MouseTool::Rectangle), toolIcon(MouseTool::Distance), toolIcon(MouseTool::Density), {619, 610},
    toolIcon(MouseTool::Area), toolIcon(MouseTool::Text), toolIcon(MouseTool::Arrow), toolIcon(MouseTool::Angle),
    {193, 140}, toolIcon(MouseTool::DeleteAnnotation),
}};
// clang-format on

template <size_t N>
void addToolIcons(TToolIconForm* page, const std::array<SidePanelToolIcon, N>& icons)
{
    int32_t position = 1;
    for (const SidePanelToolIcon& icon : icons)
        page->AddToolIcon(position++, icon.Tool, 0, QString::fromStdString(GetUiText(icon.HintText)));
}

// Runs the handler on a left click of any of the watched controls.
class SidePanelClickFilter : public QObject
{
public:
    SidePanelClickFilter(QObject* owner, std::function<void()> handler) : QObject(owner), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_handler();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

TPanel* sidePanelStrip(QWidget* parent, const char* name, const QColor& colour)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->SetColor(colour);
    return panel;
}

QLabel* sidePanelLabel(QWidget* parent, const char* name, const QString& text, int32_t pixels, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QString::fromLatin1("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// A list of the named pictures "<prefix>0" ... in order, as far as they exist.
void fillImageList(TImageList& list, const std::string& prefix, int32_t count)
{
    list.SetSize(24, 24);
    for (int32_t i = 0; i < count; ++i) {
        const QImage picture = LoadNamedPicture((prefix + std::to_string(i)).c_str());
        if (!picture.isNull())
            list.AddMasked(picture, QColor(255, 0, 255));
    }
}

// Puts a content form on a new page of the pages: owned by the page, filling
// it.
TElTabSheet* addSidePanelPage(TElPageControl* pages, const char* caption, TForm* content)
{
    TElTabSheet* sheet = pages->AddPage(caption);
    sheet->setAutoFillBackground(true);
    QPalette colours = sheet->palette();
    colours.setColor(QPalette::Window, SidePanelDarkColour);
    sheet->setPalette(colours);
    content->setParent(sheet, Qt::Widget);
    // Forms made as windows of their own (the cine and presets forms) keep
    // no fixed size on a page.
    content->setMinimumSize(0, 0);
    content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* fill = new QVBoxLayout(sheet);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(content);
    return sheet;
}

int32_t nextAnimationFrame(int32_t frame)
{
    return frame >= SidePanelAnimationFrames - 1 ? 0 : frame + 1;
}

} // namespace

TNEWPANELFORM::TNEWPANELFORM(QWidget* owner, int32_t monitorNumber) : TForm(owner), MonitorNumber(monitorNumber)
{
    // 1. The form's controls. Owned by the frame but a window of its own
    // until the start-up parents it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The name every window of the program bears (task bar, window lists).
    SetCaption("Devodir");
    resize(300, 792);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, SidePanelDarkColour);
    setPalette(colours);

    treeBack = sidePanelStrip(this, "treeBack", SidePanelDarkColour);
    Panel1 = sidePanelStrip(this, "Panel1", SidePanelDarkColour);
    ElTree1 = new TElTree(treeBack);
    ElTree1->setObjectName("ElTree1");
    ElTree1->GradientBackground = true;
    ElTree1->GradientStartColor = SidePanelDarkColour;
    ElTree1->GradientEndColor = SidePanelTreeGradientEnd;
    ElTree1->TextColor = Qt::white;
    ElTree1->SetItemIndent(15);
    ElTree1->PlusPicture = LoadNamedPicture("SidePanelPlus");
    ElTree1->MinusPicture = LoadNamedPicture("SidePanelMinus");
    ElTree1->OnCompareItems = [this](TElTree* sender, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        ElTree1CompareItems(sender, a, result, b);
    };
    bg = sidePanelStrip(this, "bg", SidePanelDarkColour);
    z3DLabel6 = sidePanelLabel(bg, "z3DLabel6", QString::fromLatin1("Devodir"), 27, true);
    z3DLabel6->move(15, 9);
    z3DLabel6->adjustSize();
    hdsPan = sidePanelStrip(Panel1, "hdsPan", ThemeColor);
    hdsPan->setGeometry(0, 16, 300, 36);
    hdsPan->setCursor(Qt::PointingHandCursor);
    Panel2 = sidePanelStrip(hdsPan, "Panel2", Qt::white);
    Panel2->setGeometry(0, 34, 300, 1);
    Panel12 = sidePanelStrip(hdsPan, "Panel12", Qt::white);
    Panel12->setGeometry(0, 1, 300, 1);
    Label3 = sidePanelLabel(hdsPan, "Label3", QString::fromLatin1("OndrelSpace"), 13, false);
    Label3->move(37, 11);
    Label3->adjustSize();
    HeaderImage = new TImage(hdsPan);
    HeaderImage->SetName("HeaderImage");
    HeaderImage->setGeometry(15, 11, 17, 17);
    HeaderImage->SetPicture(LoadNamedPicture("SidePanelCloudLogo"));
    fillImageList(ImageList1, "SidePanelChecking", SidePanelAnimationFrames);
    Image1 = new TImage(hdsPan);
    Image1->SetName("Image1");
    Image1->setGeometry(261, 6, 24, 24);
    checkTimer = new TTimer(this);
    checkTimer->SetInterval(100);
    checkTimer->SetEnabled(false);
    checkTimer->OnTimer = [this] { checkTimerTimer(); };
    fillImageList(allFinishedList, "SidePanelUploadFinished", 1);
    fillImageList(noUploadList, "SidePanelNothingToUpload", 1);
    fillImageList(continueUploadList, "SidePanelUploadPaused", 1);
    uploadTimer = new TTimer(this);
    uploadTimer->SetInterval(100);
    uploadTimer->SetEnabled(false);
    uploadTimer->OnTimer = [this] { uploadTimerTimer(); };
    fillImageList(ImageList2, "SidePanelUploading", SidePanelAnimationFrames);
    progress = sidePanelLabel(hdsPan, "progress", QString(), 13, false);
    progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress->setGeometry(155, 11, 100, 17);
    auto* headerClick = new SidePanelClickFilter(this, [this] { HeaderImageClick(); });
    for (QWidget* control : std::initializer_list<QWidget*>{hdsPan, Label3, HeaderImage, Image1, progress})
        control->installEventFilter(headerClick);

    VPPage = new TElPageControl(treeBack);
    VPPage->setObjectName("VPPage");
    VPPage->Color = SidePanelDarkColour;
    VPPage->TabBkColor = SidePanelDarkColour;
    VPPage->ActiveTabColor = SidePanelDarkColour;
    VPPage->InactiveTabColor = SidePanelDarkColour;
    QFont tabFont = VPPage->font();
    tabFont.setPixelSize(13);
    tabFont.setBold(true);
    VPPage->setFont(tabFont);
    for (const char* design : {"ElTabSheet1", "ElTabSheet2", "ElTabSheet3"})
        VPPage->AddPage(design);
    Panel3 = sidePanelStrip(treeBack, "Panel3", QColor(128, 128, 128));
    btnTools = new TElGraphicButton(Panel3);
    btnTools->setObjectName("btnTools");
    btnTools->setCursor(Qt::PointingHandCursor);
    btnTools->SetGlyph(LoadNamedPicture("SidePanelTools"));
    btnTools->SetCaption(ToolsShownCaption);
    btnTools->OnClick = [this] { btnToolsClick(); };
    Panel4 = sidePanelStrip(Panel3, "Panel4", Qt::white);
    progress->clear();

    // The skin takes the form's own show and resize handlers along.
    OnShow = [this] { FormShow(); };
    OnResize = [this] { FormResize(); };
    alignControls();

    // 2. The skin.
    auto* skin = new TVistaOptik(this, 0, false, true, false, false, true, 0, 0);
    skin->ThemePanel(bg, true);
    skin->ThemePanel(Panel1, true);
    // 3. The header strip and the tools button in the theme colour.
    hdsPan->SetColor(ThemeColor);
    btnTools->SetColor(ThemeColor);
    // 4. Pages hidden unless the user left them shown; this writes the flag.
    if (!ToolsVisible)
        btnToolsClick();
    // 5.
    skin->ThemeTree(ElTree1, false);
    // 6. Away with the design pages.
    while (VPPage->PageCount() > 0)
        VPPage->DeletePage(VPPage->Pages(0));
    VPPage->Relayout();
    skin->ThemePageControl(VPPage);
    // 7.
    buildToolPages();
    alignControls();
}

TNEWPANELFORM::~TNEWPANELFORM() = default;

void TNEWPANELFORM::buildToolPages()
{
    TVistaOptik* skin = SkinOf(this);
    auto finish = [this, skin](TForm* content) {
        content->Tag = MonitorNumber;
        content->Show();
        if (skin != nullptr)
            skin->ThemeSheet(content, true, 0, 0);
    };

    // Page 0 must stay first and page 1 second: the controller finds the
    // layout buttons and the presets form by the page index.
    auto* layouts = new TVPControls(this);
    addSidePanelPage(VPPage, "Monitorteilung", layouts);
    finish(layouts);

    // The sheet's skin gives a page's content the program's font: the
    // presets and cine forms, laid out in their own font when made, size
    // their texts again in it, or the texts are cut.
    auto* presets = new TChangeCWForm(this, 0);
    addSidePanelPage(VPPage, "Fensterung", presets);
    finish(presets);
    // Without a skin of their own the lists' headers are white on white.
    if (skin != nullptr) {
        skin->ThemeTree(presets->ElTree1, true);
        skin->ThemeTree(presets->ElTree2, true);
    }
    presets->ArrangeForSidePanel();

    auto* cine = new TCineForm(this, 0);
    addSidePanelPage(VPPage, "Abspielen", cine);
    finish(cine);
    cine->FitToFont();
    // The page needs no room for a caption above the controls.
    for (QObject* child : cine->children())
        if (auto* control = qobject_cast<QWidget*>(child);
            control != nullptr && control->objectName() != QString::fromLatin1(SkinPanelImageName))
            control->move(control->x(), control->y() - SidePanelCineShift);
    // In a larger font the presets and cine pages need more room than the
    // designed pages give: the pages grow to their contents' height and the
    // panel to their width, so that no heading, text or row is cut.
    const QSize presetsNeed = presets->SidePanelNeed();
    const QSize cineNeed = cine->NeededSize() - QSize(0, SidePanelCineShift);
    m_pageContentHeight = std::max(presetsNeed.height(), cineNeed.height());
    resize(std::max({width(), presetsNeed.width(), cineNeed.width()}), height());

    auto* tools = new TToolIconForm(this);
    addSidePanelPage(VPPage, "Tools", tools);
    addToolIcons(tools, ToolsPageIcons);
    finish(tools);

    auto* image = new TToolIconForm(this);
    addSidePanelPage(VPPage, "Bildbearbeitung", image);
    addToolIcons(image, ImagePageIcons);
    finish(image);

    auto* measure = new TToolIconForm(this);
    addSidePanelPage(VPPage, "Messungen", measure);
    addToolIcons(measure, MeasurePageIcons);
    finish(measure);
}

void TNEWPANELFORM::alignControls()
{
    const int32_t w = width();
    int32_t top = 0;
    bg->setGeometry(0, top, w, SidePanelLabelStripHeight);
    top += SidePanelLabelStripHeight;
    if (!Panel1->isHidden()) {
        Panel1->setGeometry(0, top, w, SidePanelCloudStripHeight);
        top += SidePanelCloudStripHeight;
    }
    treeBack->setGeometry(0, top, w, std::max(0, height() - top));

    const int32_t h = treeBack->height();
    int32_t bottom = std::max(0, h - SidePanelFootHeight);
    Panel3->setGeometry(0, bottom, w, SidePanelFootHeight);
    Panel4->setGeometry(0, 0, w, 1);
    btnTools->setGeometry(0, 1, w, SidePanelFootHeight - 1);
    if (!VPPage->isHidden()) {
        // The tabs take as many rows as the panel's width asks for.
        VPPage->setGeometry(0, std::max(0, bottom - SidePanelPagesHeight), w, SidePanelPagesHeight);
        const int32_t pagesHeight = std::max(SidePanelPagesHeight, VPPage->TabAreaHeight() + m_pageContentHeight);
        bottom = std::max(0, bottom - pagesHeight);
        VPPage->setGeometry(0, bottom, w, pagesHeight);
    }
    ElTree1->setGeometry(0, 0, w, bottom);
}

void TNEWPANELFORM::FormShow()
{
    if (CloudReady)
        return;
    Panel1->hide();
    alignControls();
    if (TVistaOptik* skin = SkinOf(this))
        skin->ThemeTree(ElTree1, false);
}

namespace
{
// The class of a window of the program, for the log: its forms carry no
// object name, and their captions are all the program's name.
std::string WindowClassName(const QWidget& window)
{
    const char* mangled = typeid(window).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                            &std::free);
    return status == 0 && plain != nullptr ? std::string(plain.get()) : std::string(mangled);
}

// The window for the log's reader: the program's windows a user meets by
// what they are to the user, any other by its class.
std::string WindowLogName(const QWidget& window)
{
    static constexpr std::pair<std::string_view, std::string_view> UserNames[] = {
        {"TNavigationForm", "the navigation window"},
        {"TMonitorFormular", "a monitor's viewer frame"},
        {"TFORM_MAIN", "a viewer"},
    };
    const std::string windowClass = WindowClassName(window);
    for (const auto& [name, shown] : UserNames)
        if (windowClass == name)
            return std::string(shown);
    return "a window of class " + windowClass;
}
} // namespace

void TNEWPANELFORM::leaveEvent(QEvent* event)
{
    TForm::leaveEvent(event);
    if (!SidePanelAutoHide || !isVisible())
        return;
    // A held button is a drag from the panel (a series onto a viewer), and an
    // open popup has the pointer while the panel is still in use.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget() != nullptr)
        return;
    // The pointer's place now, not the event's: the window it went to. Off
    // the program's windows (the desktop, another program) the panel stays
    // out, and so it does over a window of its own.
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under == nullptr)
        return;
    for (const QWidget* window = under->window(); window != nullptr; window = window->parentWidget())
        if (window == this)
            return;
    QV_LOG(QV_LOG_INFO, "Side panel hidden: pointer left for " << WindowLogName(*under->window()));
    if (UiController.HideSidePanels)
        UiController.HideSidePanels();
}

void TNEWPANELFORM::FormResize()
{
    alignControls();
    if (TVistaOptik* skin = SkinOf(this))
        skin->ThemeTree(ElTree1, false);
}

void TNEWPANELFORM::ElTree1CompareItems(TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2)
{
    if (UiController.CompareTreeItems)
        UiController.CompareTreeItems(sender, item1, result, item2);
}

void TNEWPANELFORM::HeaderImageClick()
{
    if (CloudReady)
        ShowOndrelWelcome(true, false);
}

void TNEWPANELFORM::btnToolsClick()
{
    // The page control's own flag: the panel itself may not be shown yet.
    if (!VPPage->isHidden()) {
        VPPage->hide();
        btnTools->SetCaption(ToolsHiddenCaption);
    } else {
        VPPage->show();
        btnTools->SetCaption(ToolsShownCaption);
    }
    alignControls();
    if (TVistaOptik* skin = SkinOf(this))
        skin->ThemeTree(ElTree1, false);
    ToolsVisible = !VPPage->isHidden();
    try {
        SaveToolsVisible();
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "btnToolsClick qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "btnToolsClick bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "btnToolsClick unknown exception");
    }
}

void TNEWPANELFORM::SaveToolsVisible()
{
    TIniFile ini(GetConfigDir() + "zuvor.ini");
    const int32_t value = ToolsVisible ? 1 : 0;
    // Every start of a user who left the pages hidden hides them again: the
    // file holds the choice already and is not written (and synced) anew.
    if (ini.ReadInteger("Misc", "ToolsVisible", -1) != value)
        ini.WriteInteger("Misc", "ToolsVisible", value);
}

void TNEWPANELFORM::checkTimerTimer()
{
    Image1->SetPicture(ImageList1.Image(SidePanelCheckFrame));
    Image1->Repaint();
    SidePanelCheckFrame = nextAnimationFrame(SidePanelCheckFrame);
}

void TNEWPANELFORM::uploadTimerTimer()
{
    Image1->SetPicture(ImageList2.Image(SidePanelUploadFrame));
    Image1->Repaint();
    SidePanelUploadFrame = nextAnimationFrame(SidePanelUploadFrame);
}

void TNEWPANELFORM::ShowCloudChecking()
{
    checkTimer->SetEnabled(true);
    uploadTimer->SetEnabled(false);
    Image1->show();
}

void TNEWPANELFORM::ShowCloudIdle()
{
    checkTimer->SetEnabled(false);
    uploadTimer->SetEnabled(false);
    Image1->hide();
}

void TNEWPANELFORM::ShowCloudUploading(int32_t percent)
{
    uploadTimer->SetEnabled(true);
    Image1->show();
    progress->setText(QString::number(percent) + QLatin1Char('%'));
}

void TNEWPANELFORM::showStateImage(const TImageList& list, bool keepImageVisibility)
{
    uploadTimer->SetEnabled(false);
    Image1->SetPicture(list.Image(0));
    if (!keepImageVisibility)
        Image1->show();
    Image1->Repaint();
    progress->clear();
}

void TNEWPANELFORM::ShowCloudFinished()
{
    showStateImage(allFinishedList);
}

void TNEWPANELFORM::ShowCloudNothingToUpload()
{
    showStateImage(noUploadList);
}

void TNEWPANELFORM::ShowCloudPaused(bool keepImageVisibility)
{
    showStateImage(continueUploadList, keepImageVisibility);
}

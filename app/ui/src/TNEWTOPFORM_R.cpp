/*
 * Lays out a row of section tabs, a row of command buttons for the chosen section and a corner
 * strip, and passes clicks on through replaceable calls. A tab click rewrites the tab tags,
 * refills the button row and has the skin redraw. A button's Tag carries its command number, which
 * a click hands to the navigation window. Loading a user glyph or running a command can start
 * another fill before the current one is done, so the fills share a counter and the button being
 * clicked is remembered. BuildMenuBand has to run before tabs or strip can be drawn.
 */
#include "TNEWTOPFORM_R.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "MouseToolTable.h"
#include "QVIODServer.h"
#include "QVIconImporter.h"
#include "QVLanguage.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TImage.h"
#include "TNavigationForm.h"
#include "TPopupMenu.h"
#include "TTimer.h"
#include "TVistaOptik.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "TIniFile.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <chrono>
#include <thread>

bool SectionFavoritesEnabled = true;
QPointer<TTimer> ObliqueUpdateTimerInstance;
QPointer<TTimer> MprUpdateTimerInstance;

namespace {

// Negative like the tab codes, which keeps the strip out of ClearMenuSection: that deletes images
// whose Tag is 0 or more.
constexpr intptr_t WindowButtonStripTag = -1000;
constexpr int32_t WindowButtonStripWidth = 165;
constexpr int32_t WindowButtonStripHeight = 20;
// Room the tab row leaves at its right for the window button strip.
constexpr int32_t TabRowStripMargin = 170;
// Where a new button waits until it is placed.
constexpr int32_t MenuButtonParkingPlace = -200;
// User button n without a built-in tool gets command 8000 + n, so n = 3 gives 8003. The bare 8000
// names the program glyph used when a user glyph can't be loaded.
constexpr int32_t UserButtonBase = 8000;

// The button of a mouse tool: the tool's band command and text.
MenuBandCommand toolButton(MouseTool tool)
{
    return {ToolBandCommand(tool), ToolHintText(tool)};
}

} // namespace

MenuButtonMeasures MenuButtonMeasures::For(int32_t buttonRowHeight)
{
    // All divisions are integer and round down. A row height of 45 gives Glyph = 449 / 13 = 34,
    // Gap = 170 / 17 = 10 and Control = 38.
    MenuButtonMeasures m;
    m.Glyph = (10 * buttonRowHeight - 1) / 13;
    m.Gap = 5 * m.Glyph / 17;
    m.Control = m.Glyph + 4;
    return m;
}

// The table is built once, on the first call, and later calls return the same object. Its row
// order is also the index into SectionTabs, so placeTabs and MainMenuImageClick rely on both
// having the same eight places. Tab codes don't follow the section numbers (section 2 has -8), but
// they must stay negative so that a refill spares the tabs.
const std::array<MenuBandSection, 8>& MenuBandSections()
{
    using T = MouseTool;
    // clang-format off
    static const std::array<MenuBandSection, 8> sections = {{
        {1, -1, 6,
         {{250, 550}, {530, 551}, {490, 552}, {390, 553}, {480, 554}, {620, 555}, {310, 556}, {700, 559},
          {710, 560}, {880, 561}, {720, 562}, {1280, 85}, toolButton(T::Window), toolButton(T::Scroll),
          toolButton(T::DragDrop), {1490, 1030}}},
        {2, -8, 515, {}},
        {3, -2, 7,
         {toolButton(T::Pointer), {500, 565}, {1440, 970}, {280, 566}, {380, 567}, {370, 568}, {430, 569},
          {340, 611}}},
        {4, -3, 508,
         {toolButton(T::Pointer), toolButton(T::Line), toolButton(T::Ellipse), toolButton(T::Rectangle),
          toolButton(T::Distance), toolButton(T::Density), {610, 619}, toolButton(T::Area), toolButton(T::Text),
          toolButton(T::Arrow), toolButton(T::Angle), {140, 193}, toolButton(T::DeleteAnnotation),
          toolButton(T::ExportRegion)}},
        {5, -4, 10,
         {{320, 574}, {470, 575}, {410, 576}, {460, 577}, {520, 578}, {220, 579}, {300, 580}, {1550, 1153},
          {900, 581}, toolButton(T::Cursor3D), {950, 583}, {960, 39}, {1200, 625}, {1060, 584}, {1050, 585},
          {510, 557}, {420, 558}}},
        {6, -7, 510,
         {{1070, 586}, {1330, 940}, {1340, 941}, {1350, 942}, {1360, 943}, {990, 587}, {1000, 588}, {1010, 589},
          {1500, 1110}, {1510, 1111}, {1030, 590}, {1040, 591}, {1080, 592}, {1020, 593}}},
        {7, -5, 11,
         {toolButton(T::Pointer), toolButton(T::Magnifier), {560, 595}, {550, 596}, toolButton(T::ZoomIn),
          toolButton(T::ZoomOut), toolButton(T::ZoomDrag), toolButton(T::Pan)}},
        {8, -6, 509,
         {{970, 601}, {980, 602}, {1090, 603}, {1100, 604}, {1370, 945}, {1380, 946}, {1450, 971}, {1460, 972},
          {1470, 973}, {1480, 974}, toolButton(T::Cursor3D), {810, 610}}},
    }};
    // clang-format on
    return sections;
}

// The lambdas read NavigationForm anew on each call, so a band can be built before the navigation
// window exists and finds it later.
TNEWTOPFORM_R::BandCalls TNEWTOPFORM_R::DefaultBandCalls()
{
    BandCalls calls;
    calls.NavigatorExists = [] { return NavigationForm != nullptr; };
    calls.ExecuteTool = [](int32_t tool) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(tool);
    };
    calls.Favourites = [] {
        std::vector<Favourite> favourites;
        TElTree* tree = NavigationForm != nullptr ? NavigationForm->FavouritesTree() : nullptr;
        if (tree == nullptr)
            return favourites;
        // Empty item slots are skipped, so the list can be shorter than the tree's count; the row
        // is later centred on the list's own size.
        for (int32_t i = 0; i < tree->Items().Count(); ++i) {
            if (const TElTreeItem* item = tree->Items().Item(i))
                favourites.push_back({static_cast<int32_t>(item->Tag), item->Text()});
        }
        return favourites;
    };
    calls.PopupFavouritesMenu = [](TNEWTOPFORM_R* band, QPoint screen) {
        if (NavigationForm == nullptr || !NavigationForm->PopupMenu1)
            return;
        NavigationForm->PopupMenu1->PopupComponent = band;
        NavigationForm->PopupMenu1->Popup(screen.x(), screen.y());
    };
    calls.TextWidth = [](const TQVString& text, const QFont& font) -> int32_t {
        if (NavigationForm != nullptr)
            return NavigationForm->GetTextWidth(text, font);
        // The same measure without the navigation window.
        QImage scratch(10, 10, QImage::Format_RGB32);
        QPainter painter(&scratch);
        painter.setFont(font);
        return painter.fontMetrics().horizontalAdvance(QString::fromStdString(text));
    };
    calls.DefaultServer = [] { return GetIODServer("DEFAULT", ""); };
    // A steady clock keeps the difference between two readings right even when the system time is
    // changed in between.
    calls.ClockMs = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    // ProcessMessages runs pending handlers inside this call, a resize or tab click among them.
    // That is how a second fill can start while a first one waits, and why the fills compare
    // m_fillCount.
    calls.WaitForResult = [] {
        if (ResultEvent != nullptr)
            ResultEvent->wait(100);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (Application != nullptr)
            Application->ProcessMessages();
    };
    return calls;
}

TNEWTOPFORM_R::TNEWTOPFORM_R(QWidget* owner, MenuBandCommandCalls commands)
    : TForm(owner), Commands(std::move(commands))
{
    // Owned by the frame but a window of its own until the start-up parents it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption("TNEWTOPFORM_R");
    // A child widget doesn't paint its palette's Window colour by itself; without this the grey
    // set below would not show once the band sits in the frame.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(240, 240, 240));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    // The skin keeps these and runs them from its own show and resize handlers.
    OnShow = [this] { FormShow(); };
    OnResize = [this] { FormResize(); };
    // The band's skin: drop shadow, no caption; the band owns it.
    new TVistaOptik(this, 0, false, true, false, false, true, 0, 0);

    QFont sized = font();
    // Qt accepts only point sizes above zero, so a strongly negative size difference is held at 1.
    sized.setPointSize(std::max(1, DefaultFontSize + TreeBigFontSizeDiff));
    setFont(sized);

    // The reconstruction updates; this band's timers replace those of the band before.
    auto* oblique = new TTimer(this);
    oblique->SetEnabled(false);
    oblique->SetInterval(1);
    oblique->OnTimer = [this] { ObliqueUpdateTimer(); };
    ObliqueUpdateTimerInstance = oblique;
    auto* mpr = new TTimer(this);
    mpr->SetEnabled(false);
    mpr->SetInterval(1);
    mpr->OnTimer = [this] { MprUpdateTimer(); };
    MprUpdateTimerInstance = mpr;

    CurrentSection = 1;
    // MonitorIndex is still 0 here, so this first build measures with the first monitor's record.
    // After a change of MonitorIndex a resize moves only the command buttons; tabs and strip move
    // only with another BuildMenuBand.
    BuildMenuBand();
}

TNEWTOPFORM_R::~TNEWTOPFORM_R() = default;

int32_t TNEWTOPFORM_R::MonitorWidth() const
{
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    // An empty slot in the table falls through to the band's own width.
    if (MonitorIndex >= 0 && static_cast<size_t>(MonitorIndex) < MonitorTable.size()) {
        if (const MonitorRecord* record = MonitorTable[static_cast<size_t>(MonitorIndex)].get())
            return record->Width;
    }
    return width();
}

void TNEWTOPFORM_R::BuildMenuBand()
{
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    // Both flags are read before placeTabs, which needs them to count and hide tabs. A missing key
    // counts as 1, so the section is shown.
    SectionReconstractionEnabled = ini.ReadInteger("Buttons", "SectionReconstractionEnabled", 1) != 0;
    SectionFavoritesEnabled = ini.ReadInteger("Buttons", "SectionFavoritesEnabled", 1) != 0;
    placeTabs();
    FillMenuSection(CurrentSection);
    placeWindowButtonStrip();
}

void TNEWTOPFORM_R::placeTabs()
{
    // With both optional sections on there are 8 tabs, with one off 7, with both off 6.
    const int32_t count = 8 - (SectionReconstractionEnabled ? 0 : 1) - (SectionFavoritesEnabled ? 0 : 1);
    const int32_t monitorWidth = MonitorWidth();
    const auto& sections = MenuBandSections();
    // Each tab as wide as the longest caption needs in the font the tabs
    // are painted in, which grows with the text size.
    int32_t w = 0;
    for (const MenuBandSection& section : sections) {
        const TQVString caption = GetUiText(section.CaptionText);
        const QFont tabFont = TVistaOptik::MenuTabFont(QString::fromStdString(caption), QSize(), logicalDpiY());
        // The five underscores are measured along with the caption, so a tab is wider than its
        // text. Captions of switched-off sections count too, which keeps the measured width
        // independent of the flags.
        if (Calls.TextWidth)
            w = std::max(w, Calls.TextWidth(caption + "_____", tabFont));
    }
    // A row too long for the monitor ends left of the window buttons; the
    // captions are made smaller to fit the narrower tabs.
    if (w * count > monitorWidth - TabRowStripMargin)
        w = (monitorWidth - TabRowStripMargin) / count;
    // Centred on the monitor first, then on the room left of the strip if that overlaps. On 1920
    // pixels with 8 tabs of 250, 2000 exceeds 1750, so w becomes 218 and the row 1744; x0 = 88
    // would end at 1832, so x0 becomes (1750 - 1744) / 2 = 3.
    int32_t x0 = (monitorWidth - w * count) / 2;
    if (x0 + w * count > monitorWidth - TabRowStripMargin)
        x0 = (monitorWidth - TabRowStripMargin - w * count) / 2;

    if (TVistaOptik* skin = SkinOf(this))
        skin->ScaleMenuPieces(w, MenuButtonSize, width());

    // Counts only the tabs shown, so a hidden section leaves no hole in the row, while i stays the
    // table index.
    int32_t k = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        TImage*& tab = SectionTabs[i];
        if (tab == nullptr) {
            tab = new TImage(this);
            // Although tab is a reference into SectionTabs, the capture copies the pointer itself,
            // so the handler doesn't depend on the loop variable.
            tab->OnClick = [this, tab] { MainMenuImageClick(tab); };
        }
        // A tab code lowered by 100 marks the selected tab: section 1 starts with -101, the others
        // keep their plain codes.
        tab->Tag = sections[i].Section == 1 ? sections[i].TabCode - 100 : sections[i].TabCode;
        tab->SetTransparent(false);
        tab->Stretch = false;
        tab->SetShowHint(false);
        tab->setCursor(Qt::PointingHandCursor);
        const bool switchedOff = (sections[i].Section == 2 && !SectionFavoritesEnabled)
            || (sections[i].Section == 8 && !SectionReconstractionEnabled);
        if (switchedOff) {
            tab->hide();
            continue;
        }
        tab->setGeometry(x0 + k * w, 0, std::max(w, 0), MenuButtonSize);
        tab->show();
        ++k;
    }
}

void TNEWTOPFORM_R::placeWindowButtonStrip()
{
    if (WindowButtonStrip == nullptr)
        WindowButtonStrip = new TImage(this);
    WindowButtonStrip->Tag = WindowButtonStripTag;
    // On a 1920 pixel monitor the strip starts at 1755, five pixels past the 1750 where the tab
    // row must end.
    WindowButtonStrip->setGeometry(MonitorWidth() - WindowButtonStripWidth, 0, WindowButtonStripWidth,
                                   WindowButtonStripHeight);
    QImage bitmap(WindowButtonStripWidth, WindowButtonStripHeight, QImage::Format_ARGB32);
    bitmap.fill(Qt::black);
    WindowButtonStrip->SetPicture(std::move(bitmap));
    WindowButtonStrip->SetShowHint(false);
    WindowButtonStrip->show();
    if (TVistaOptik* skin = SkinOf(this))
        skin->DrawBandButtons(WindowButtonStrip);
    // Keeps the strip above sibling images created before it, the tabs and buttons included.
    WindowButtonStrip->raise();
}

void TNEWTOPFORM_R::FillMenuSection(int32_t section)
{
    CurrentSection = section;
    ClearMenuSection();
    // Each fill takes its own number. If m_fillCount differs later, a newer fill has cleared the
    // band and this one must add nothing more.
    const uint32_t fill = ++m_fillCount;
    if (section == 2) {
        // The list is a local copy, so its entries stay valid if messages run while a favourite's
        // glyph is loaded.
        const std::vector<Favourite> favourites = Calls.Favourites ? Calls.Favourites() : std::vector<Favourite>();
        const auto count = static_cast<int32_t>(favourites.size());
        for (int32_t i = 0; i < count && fill == m_fillCount; ++i)
            AddMenuButton(i + 1, favourites[static_cast<size_t>(i)].Tool, count,
                          favourites[static_cast<size_t>(i)].Text);
        return;
    }
    for (const MenuBandSection& entry : MenuBandSections()) {
        if (entry.Section != section)
            continue;
        // User buttons are counted before the first button is placed, because each position
        // depends on the length of the whole row.
        const int32_t userButtons = CountUserButtons(section);
        const auto builtIn = static_cast<int32_t>(entry.Buttons.size());
        const int32_t count = builtIn + userButtons;
        for (int32_t pos = 1; pos <= builtIn; ++pos) {
            const MenuBandCommand& button = entry.Buttons[static_cast<size_t>(pos - 1)];
            AddMenuButton(pos, button.Command, count, GetUiText(button.Hint));
        }
        // A user glyph fetch lets messages run: a fill that ran meanwhile owns the band.
        for (int32_t i = 1; i <= userButtons && fill == m_fillCount; ++i) {
            int32_t internal = -1;
            TQVString name;
            int32_t n = 0;
            if (!GetUserButton(section, i, internal, name, n))
                break;
            AddMenuButton(builtIn + i, internal == -1 ? UserButtonBase + n : internal, count, name);
        }
    }
}

void TNEWTOPFORM_R::ClearMenuSection()
{
    // findChildren returns a separate list, so deleting images inside the loop doesn't disturb it.
    // Taking direct children only means that no listed image is deleted along with another.
    for (TImage* image : findChildren<TImage*>(Qt::FindDirectChildrenOnly)) {
        if (image->Tag < 0 || image->Name() == "Header")
            continue;
        // Cleared before the image goes, so that LastClickedButton never points to a deleted
        // button.
        if (image == LastClickedButton)
            LastClickedButton = nullptr;
        if (image != m_clickingButton) {
            delete image;
            continue;
        }
        // The command of this button refills the band: the button leaves the
        // band now and is freed once its click has returned.
        image->hide();
        // Without a parent the image is no longer found by the next clear, and the band's
        // destructor won't delete it either; deleteLater alone frees it. It is hidden first
        // because a parentless widget is a window of its own.
        image->setParent(nullptr);
        image->deleteLater();
        m_clickingButton = nullptr;
    }
}

void TNEWTOPFORM_R::AddMenuButton(int32_t position, int32_t command, int32_t count, const TQVString& hint)
{
    const MenuButtonMeasures m = MenuButtonMeasures::For(NaviIconHeight);

    // The glyph first: its fetch lets messages run, and a fill in between
    // clears the band of every button there is.
    std::unique_ptr<QImage> glyph;
    int32_t glyphCommand = command;
    if (command > UserButtonBase) {
        // Remembers which fill asked for the glyph. When it is outdated after the load, no button
        // has been created yet, so returning leaves nothing behind.
        const uint32_t fill = m_fillCount;
        glyph = LoadButtonIcon(command, m.Glyph);
        // Another fill ran during the fetch: the band holds its buttons now.
        if (fill != m_fillCount)
            return;
        if (!glyph)
            glyphCommand = UserButtonBase;
    }

    auto* button = new TImage(this);
    button->resize(m.Control, m.Control);
    button->SetTransparent(true);
    button->SetHint(hint);
    button->SetShowHint(true);
    button->SetPicture(glyph ? std::move(*glyph) : programGlyph(glyphCommand, m.Glyph));

    // The row is measured in glyphs and gaps, not in the slightly larger controls. With 3 buttons,
    // Glyph 34 and Gap 10 it is 122 wide; on 1920 pixels x0 is 899, and position 2 lands at 899 +
    // 44 = 943.
    const int32_t rowWidth = count * m.Glyph + (count - 1) * m.Gap;
    const int32_t x0 = (MonitorWidth() - rowWidth) / 2;

    button->hide();
    button->move(MenuButtonParkingPlace, MenuButtonParkingPlace);
    button->show();
    button->Tag = command;
    button->OnClick = [this, button] { MenuBandButtonClick(button); };
    button->OnContextPopup = [this, button](QPoint mousePos, bool& handled) {
        MenuBandButtonContextPopup(button, mousePos);
        handled = true;
    };
    button->setCursor(Qt::PointingHandCursor);

    // Centres the glyph's height in the part of the band below the tabs.
    const int32_t top = MenuButtonSize + (MenuBandHeight - MenuButtonSize - m.Glyph) / 2;
    button->move(x0 + (position - 1) * (m.Glyph + m.Gap), top);
    // A fast second click is a click of its own and runs the command again.
    button->DoubleClicks = false;
}

// The returned reference stays valid while further glyphs are added, since a std::map doesn't move
// its entries. A new size adds a new entry and leaves the old ones in place.
const QImage& TNEWTOPFORM_R::programGlyph(int32_t command, int32_t size)
{
    const auto key = std::make_pair(command, size);
    auto found = m_fittedGlyphs.find(key);
    if (found == m_fittedGlyphs.end()) {
        std::unique_ptr<QImage> glyph = IconImporter ? IconImporter->LoadGlyph(command, size, size, true)
                                                     : QVIconImporter().LoadGlyph(command, size, size, true);
        found = m_fittedGlyphs.emplace(key, std::move(*glyph)).first;
    }
    return found->second;
}

void TNEWTOPFORM_R::MainMenuImageClick(QObject* sectionTab)
{
    auto* image = dynamic_cast<TImage*>(sectionTab);
    const auto& sections = MenuBandSections();
    for (size_t i = 0; image != nullptr && i < SectionTabs.size(); ++i) {
        if (SectionTabs[i] != image)
            continue;
        LastClickedTab = image;
        for (size_t j = 0; j < SectionTabs.size(); ++j) {
            // Takes the selection mark off every tab before the clicked one gets it, so one tab at
            // most carries it.
            if (SectionTabs[j] != nullptr)
                SectionTabs[j]->Tag = sections[j].TabCode;
        }
        image->Tag = sections[i].TabCode - 100;
        FillMenuSection(sections[i].Section);
        break;
    }
    // Redraws after the tags have changed; an object that isn't one of the tabs changes no
    // selection and only causes this redraw.
    FormShow();
}

void TNEWTOPFORM_R::MenuBandButtonClick(QObject* button)
{
    auto* image = dynamic_cast<TImage*>(button);
    if (image == nullptr || !Calls.NavigatorExists || !Calls.NavigatorExists())
        return;
    LastClickedButton = image;
    const auto tool = static_cast<int32_t>(image->Tag);
    if (Calls.ExecuteTool) {
        // The local copy keeps the callable alive should Calls be replaced while it runs.
        // m_clickingButton must be set before the run, so that a refill caused by the command
        // doesn't delete the button whose handler is still executing. Afterwards the image may
        // have left the band and isn't touched again.
        const auto run = Calls.ExecuteTool;
        m_clickingButton = image;
        run(tool);
        m_clickingButton = nullptr;
    }
}

void TNEWTOPFORM_R::MenuBandButtonContextPopup(QObject* button, QPoint mousePos)
{
    auto* image = dynamic_cast<TImage*>(button);
    if (image == nullptr || !Calls.NavigatorExists || !Calls.NavigatorExists())
        return;
    LastClickedButton = image;
    const QWidget* frame = parentWidget();
    // Adds up the offsets of frame, band, button and mouse: a frame at 1920, a band at 0, a button
    // at 943 and a mouse at 5 give x = 2868.
    const QPoint screen(x() + (frame != nullptr ? frame->x() : 0) + image->x() + mousePos.x(),
                        y() + (frame != nullptr ? frame->y() : 0) + image->y() + mousePos.y());
    if (Calls.PopupFavouritesMenu) {
        const auto popup = Calls.PopupFavouritesMenu;
        popup(this, screen);
    }
}

void TNEWTOPFORM_R::FormShow()
{
    // The buttons' hints show while another window of the program is active,
    // as the class library's hints do: the frame that holds the band allows it.
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    TVistaOptik* skin = SkinOf(this);
    if (skin == nullptr)
        return;
    for (TImage* tab : SectionTabs)
        skin->DrawMenuTab(tab);
    if (WindowButtonStrip != nullptr)
        skin->DrawBandButtons(WindowButtonStrip);
}

void TNEWTOPFORM_R::FormResize()
{
    // Button size and row start are worked out only when buttons are made, so a resize makes them
    // afresh instead of moving them.
    FillMenuSection(CurrentSection);
}

void TNEWTOPFORM_R::mousePressEvent(QMouseEvent* event)
{
    TForm::mousePressEvent(event);
    if (OnMouseDown) {
        // Called through a copy, so the handler may replace or clear OnMouseDown while it runs.
        const auto handler = OnMouseDown;
        handler(event->button(), event->position().toPoint());
    }
}

// The pages of the settings dialog and their controls.

#include "TColorSet.h"

#include "GlyphResources.h"
#include "QVLanguage.h"
#include "SettingsPageMaker.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TElShellTree.h"
#include "TElTree.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"

#include <QLabel>
#include <QToolButton>

#include <string>

namespace {

// The pages share one place in the dialog and are created hidden, so changing pages is a matter of
// visibility alone.
constexpr int32_t PageLeft = 159;
constexpr int32_t PageTop = 34;
constexpr int32_t PageWidth = 541;
constexpr int32_t PageHeight = 471;
// Edge of the square layout buttons. buildViewPages sets them 53 apart, which leaves a gap of 8
// between neighbours.
constexpr int32_t LayoutButtonEdge = 45;

// The pages with "Standard Werte", and the name of that button.
struct DefaultsButton
{
    int32_t Page;
    const char* Name;
};
// Ties a page number to the name by which bindActions connects the button. A page that isn't
// listed, such as 6 or 17, gets only the save and close buttons.
constexpr DefaultsButton DefaultsButtons[] = {{3, "btnDefaultVP"},    {4, "btnDefaultScout"},  {5, "btnDefaultZ"},
                                              {1, "btnDefaultSync"},  {9, "btnDefaultCol"},    {18, "btnDefaultLines"},
                                              {12, "btnDefaultMA"},   {13, "btnDefaultMaus"},  {14, "btnDefaultMammo"},
                                              {19, "btnDefaultMessages"}};

// The start-layout buttons: name part, layout code, place in the row.
struct LayoutButton
{
    // Completes the button's name after the prefix of its row: PS_BUTTON_ and 2X2 make
    // PS_BUTTON_2X2.
    const char* Part;
    // The value stored for the layout. It also names the picture, LayoutMonitor3 for 2X2, and
    // decides the suffix of the marker.
    int32_t Code;
};
// Has to hold the same pairs as LayoutCodes, with which PS_BUTTON_1Click turns a name back into a
// code. The order here is the order on the page, from left to right.
constexpr LayoutButton LayoutButtons[] = {{"1", 0},   {"1X1", 1}, {"1X1U", 2}, {"2X2", 3},
                                          {"3X2", 6}, {"2X3", 7}, {"3X3", 8},  {"4X2", 9}};

// The magnifier sizes and the buttons that stand for them.
struct MagnifierButton
{
    int32_t Size;
    const char* Name;
};
// The same pairs as in MagnifierButtonsOf, from which the clicks are bound. A size changed here
// alone would leave the button showing one number and storing another.
constexpr MagnifierButton MagnifierButtons[] = {{300, "SpeedButton8"}, {400, "SpeedButton5"}, {500, "SpeedButton3"},
                                                {600, "SpeedButton6"}, {700, "SpeedButton1"}, {800, "SpeedButton7"},
                                                {900, "SpeedButton2"}, {1000, "SpeedButton4"}};

// A button picture, decoded once for every button that shows it.
struct ButtonPicture
{
    // Keeps the icon together with the picture's own size. If the picture can't be loaded, Icon
    // stays null, and pictureButton then creates the button without an icon instead of failing.
    explicit ButtonPicture(const std::string& name)
    {
        const QImage glyph = LoadNamedPicture(name.c_str());
        if (!glyph.isNull()) {
            Icon = QIcon(QPixmap::fromImage(glyph));
            Size = glyph.size();
        }
    }
    QIcon Icon;
    QSize Size;
};

// Creates plain layout buttons and their markers alike; the parent owns the result under Qt's
// rules. The object name does more than label it: bindActions finds the button by its prefix, and
// PS_BUTTON_1Click reads row and layout from it.
QToolButton* pictureButton(QWidget* parent, const std::string& name, const ButtonPicture& picture, int32_t x,
                           int32_t y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromStdString(name));
    button->setAutoRaise(true);
    // A click then leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(x, y, LayoutButtonEdge, LayoutButtonEdge);
    if (!picture.Icon.isNull()) {
        button->setIcon(picture.Icon);
        // Without this, Qt would use the style's own icon size instead of the picture's.
        button->setIconSize(picture.Size);
    }
    return button;
}

} // namespace

// Creates the pages with their common buttons first and then lets the five builders fill them. The
// order matters: the builders take their parents from m_pages, so a page has to exist before its
// builder runs. bindActions can only follow after that, since it looks up the finished controls by
// name.
void TColorSet::buildPages()
{
    for (int32_t n = 1; n <= 19; ++n) {
        // There is no page 15, so its slot in m_pages isn't set here and must not serve as a
        // parent.
        if (n == 15)
            continue;
        auto* page = new TPanel(this);
        page->setObjectName(QString::fromStdString("CFG_" + std::to_string(n)));
        page->setGeometry(PageLeft, PageTop, PageWidth, PageHeight);
        page->SetColor(ThemeColor);
        page->hide();
        Skin->ThemePanel(page);
        // The slot is the page number itself, so m_pages[9] is CFG_9, and the container needs at
        // least 20 slots for page 19.
        m_pages[static_cast<size_t>(n)] = page;

        SettingsPageMaker make(page);
        auto* line = new TPanel(page);
        line->setGeometry(17, 404, 531, 2);
        line->SetColor(Qt::white);
        // The lines and messages pages keep their design captions.
        const bool designCaptions = n == 18 || n == 19;
        TzColorBtn* save = make.Button("zColorBtnSave", designCaptions ? TQVString("Speichern") : GetUiText(26), 237,
                                       426, 145, 36);
        TzColorBtn* close = make.Button("zColorBtnClose", designCaptions ? TQVString("Schließen") : GetUiText(27),
                                        388, 426, 145, 36);
        // The save buttons share one object name from page to page, and so do the close buttons,
        // so a name can't tell them apart; these lists keep hold of them. They follow the order of
        // creation, not the page number: starting from an empty list, page 1 is at index 0, and
        // page 16, after the gap, is at 14.
        SaveButtons.push_back(save);
        CloseButtons.push_back(close);
        Skin->ThemeColorButton(save);
        Skin->ThemeColorButton(close);
        // The page numbers in the table are distinct, so a page gets at most one such button. It
        // stands at y 349, straight above the close button at 426, with the same left edge of 388.
        for (const DefaultsButton& d : DefaultsButtons)
            if (d.Page == n) {
                TzColorBtn* defaults =
                    make.Button(d.Name, designCaptions ? TQVString("Standard Werte") : GetUiText(49), 388, 349, 145, 36);
                DefaultButtons.push_back(defaults);
                Skin->ThemeColorButton(defaults);
            }
    }
    buildServerPages();
    buildViewPages();
    buildColourPage();
    buildSecondPages();
    buildScanAndExportPages();
}

// Fills pages 6, 2 and 7 at fixed pixel positions. No settings are read here, so the controls only
// get their captions and places. The object names are the handle by which other methods reach
// them; renaming one here means renaming it in the lookups too.
void TColorSet::buildServerPages()
{
    // CFG_6: server.
    SettingsPageMaker server(m_pages[6]);
    server.Label("Label16", "Archiv Server IP:", 873, 20, 20, 200);
    server.Edit("edServerIP", 230, 18, 200);
    server.Label("Label17", "Daten Port:", 874, 20, 50, 200);
    server.Edit("edServerPortData", 230, 48, 100);
    server.Label("Label18", "Steuer Port:", 875, 20, 80, 200);
    server.Edit("edServerPortControl", 230, 78, 100);
    server.Label("Label43", "Webportal Port:", 876, 20, 110, 200);
    server.Edit("edWPPort", 230, 108, 100);
    server.RadioPair("zcRadioButton6", "Aktuelles Bild runterladen", 877, "zcRadioButton5",
                     "Alle Bilder sofort runterladen", 878, 20, 150);
    server.Check("zcCheckBox5", "Prefetch", 879, 20, 210, 150);
    server.Edit("Edit1", 230, 210, 100);
    TCheckBox* corba = server.Check("cbCorba", "Corba Dienst starten:", 0, 20, 240, 200);
    // Hidden rather than left out: the box and its port field still exist under their names, so a
    // lookup can find them.
    corba->hide();
    server.Edit("edCorbaPort", 230, 240, 100)->hide();
    server.Label("Label15", "Bei Änderungen bitte Devodir neu starten!", 880, 20, 370);

    // CFG_2: web portal.
    SettingsPageMaker web(m_pages[2]);
    // The labels reach to just before their fields: "Download Verzeichnis:"
    // in bold needs more than 200 pixels at the normal text size.
    constexpr int32_t WebLabelWidth = 208;
    // Starting at 20, a width of 208 ends at 228, which leaves 2 pixels before the field at 230.
    web.Label("Label3", "Download Verzeichnis:", 0, 20, 20, WebLabelWidth);
    web.Edit("ed_DownPath", 230, 18, 290);
    web.Label("Label4", "Max Downloads:", 0, 20, 50, WebLabelWidth);
    web.Edit("ed_MaxDown", 230, 48, 100);
    web.Label("Label5", "Update Server:", 0, 20, 80, WebLabelWidth);
    web.Edit("ed_UpServer", 230, 78, 290);
    web.Check("cbUpStart", "Update bei Programmstart", 0, 20, 108);
    web.RadioPair("ElRadioButton9", "IE Proxy auslesen", 0, "ElRadioButton10", "Proxy Manuell", 0, 20, 145);
    web.Label("Label50", "Server:", 0, 40, 200, 120);
    web.Edit("Edit3", 230, 198, 290);
    web.Label("Label51", "Port:", 0, 40, 230, 120);
    web.Edit("Edit4", 230, 228, 100);
    web.Label("Label52", "User:", 0, 40, 260, 120);
    web.Edit("Edit5", 230, 258, 200);
    web.Label("Label55", "Pass:", 0, 40, 290, 120);
    web.Edit("Edit6", 230, 288, 200);
    web.Label("Label12", "Bei Änderungen bitte Devodir neu starten!", 0, 20, 370);

    // CFG_7: misc.
    SettingsPageMaker misc(m_pages[7]);
    misc.Label("Label19", "Patientenbaum Sortierung:", 881, 20, 15);
    misc.RadioPair("zcRadioButton7", "nach Datum", 882, "zcRadioButton8", "nach Modalität", 883, 40, 40);
    misc.Label("Label6", "Ladeverhalten:", 884, 20, 100);
    // Radio buttons exclude each other within one parent. This page already has a pair for the
    // sort order, so the loading choice gets a panel of its own and the two choices stay
    // independent.
    auto* inner = new TPanel(m_pages[7]);
    inner->setObjectName("CFG_7_RB");
    inner->setGeometry(30, 122, 480, 60);
    inner->SetColor(ThemeColor);
    Skin->ThemePanel(inner);
    SettingsPageMaker loading(inner);
    loading.RadioPair("zcRadioButton9", "Nur aktuelle Untersuchung", 885, "zcRadioButton10",
                      "Voruntersuchungen laden", 886, 10, 4);
    misc.Check("zcCheckBox8", "Nur bei gleicher Modalität", 887, 40, 186);
    misc.Check("ElCheckBox18", "Ausgewählte Untersuchung nach oben sortieren", 1155, 20, 220);
    misc.Check("ElCheckBox20", "Befundungslisten auf Studien Level", 0, 20, 246);
    misc.Check("zcCheckBox7", "Bitmap als Befundkopf anzeigen", 888, 20, 272);
    misc.Check("zcCheckBox9", "Patient Protokoll über Histogramm ermitteln", 889, 20, 298);
    misc.Label("Label73", "Bei Änderungen bitte Devodir neu starten!", 0, 20, 370);
}

// Fills pages 3, 4, 5, 1 and 10. The layout buttons and the smoothing lists are the parts that
// depend on code elsewhere: their names and texts are later turned back into codes by
// PS_BUTTON_1Click and zcSmoothSmallFastChange.
void TColorSet::buildViewPages()
{
    // CFG_3: start layouts, three rows of eight buttons with their markers.
    SettingsPageMaker layouts(m_pages[3]);
    layouts.Label("Label22", "Viewport Anzahl und Orientierung:", 890, 20, 15);
    const char* rows[] = {"PS_BUTTON_", "CM_BUTTON_", "AN_BUTTON_"};
    const struct
    {
        const char* Name;
        const char* Design;
        int32_t Text;
    } rowLabels[] = {{"Label8", "Start:", 891}, {"Label9", "CT/MR:", 892}, {"Label10", "rest:", 893}};
    // Each layout's picture and marker, shared by the three rows.
    std::vector<ButtonPicture> pictures;
    // Filled in step with LayoutButtons, so one index means the same layout in the table and in
    // both vectors. Sixteen pictures are loaded this way for 48 buttons and markers.
    std::vector<ButtonPicture> markers;
    for (const LayoutButton& b : LayoutButtons) {
        // Code 6 loads LayoutMonitor6 for the plain button and LayoutMonitor6Sel for its marker.
        const std::string picture = "LayoutMonitor" + std::to_string(b.Code);
        pictures.emplace_back(picture);
        markers.emplace_back(picture + "Sel");
    }
    for (int32_t r = 0; r < 3; ++r) {
        // The rows start at 50, 120 and 190. Within a row, x runs from 100 to 100 + 7 * 53 = 471,
        // so the last button ends at 516, inside the page width of 541.
        const int32_t y = 50 + r * 70;
        layouts.Label(rowLabels[r].Name, rowLabels[r].Design, rowLabels[r].Text, 20, y + 12, 80);
        for (int32_t i = 0; i < 8; ++i) {
            const LayoutButton& b = LayoutButtons[i];
            const std::string name = std::string(rows[r]) + b.Part;
            const int32_t x = 100 + i * 53;
            pictureButton(m_pages[3], name, pictures[static_cast<size_t>(i)], x, y);
            // The marker covers its plain button exactly and is created after it, so it lies on
            // top once shown. Its name takes _set up to code 3 and sel above, as in
            // PS_BUTTON_2X2_set and PS_BUTTON_3X2sel. PS_BUTTON_1Click builds the same names to
            // show and hide the markers, so the rule can't be changed here alone.
            QToolButton* marker = pictureButton(m_pages[3], name + (b.Code <= 3 ? "_set" : "sel"),
                                                markers[static_cast<size_t>(i)], x, y);
            marker->hide();
        }
    }
    layouts.Check("ElCheckBox2", "Scrollbar auf Viewport anzeigen", 894, 20, 270);

    // CFG_4: scout.
    SettingsPageMaker scout(m_pages[4]);
    scout.Check("zcCheckBox1", "Scout Serie als erstes laden", 60, 20, 20);
    scout.Check("zcCheckBox2", "Scout Serie mit 4er Orientation", 61, 20, 50);
    scout.Check("zcCheckBox3", "Scout auf Serie anzeigen", 62, 20, 80);
    scout.Check("zcCheckBox4", "Scanlines auf allen Serien", 63, 20, 110);
    scout.RadioPair("zcRadioButton1", "Alle Scanlines anzeigen", 64, "zcRadioButton2", "Nur Erste, Letzte und Aktuelle",
                    65, 40, 140);
    scout.Check("zcCheckBox6", "Scouts asynchron nachzeichnen", 895, 20, 200);

    // CFG_5: smoothing.
    SettingsPageMaker smooth(m_pages[5]);
    smooth.Label("Label28", "Matrix von weniger als 1000 x 1000 Bildpunkten:", 900, 20, 15);
    smooth.Label("Label13", "1. Stufe der Glättung", 902, 40, 45, 220);
    smooth.Combo("zcSmoothSmallFast", 270, 43, 220);
    smooth.Label("Label23", "2. Stufe der Glättung", 903, 40, 75, 220);
    smooth.Combo("zcSmoothSmallGood", 270, 73, 220);
    smooth.Label("Label14", "(Während das Bild bewegt oder verändert wird.)", 0, 40, 100)->hide();
    smooth.Label("Label24", "(Wenn das Bild für kurze Zeit still steht.)", 0, 40, 100)->hide();
    smooth.Label("Label32", "Matrix von mehr als 1000 x 1000 Bildpunkten:", 901, 20, 125);
    smooth.Label("Label33", "1. Stufe der Glättung", 902, 40, 155, 220);
    smooth.Combo("zcSmoothBigFast", 270, 153, 220);
    smooth.Label("Label34", "2. Stufe der Glättung", 903, 40, 185, 220);
    smooth.Combo("zcSmoothBigGood", 270, 183, 220);
    smooth.Check("cbScrollGoodQuality", "Beim Scrollen die bessere Glättung verwenden", 904, 20, 230);
    for (const char* name : {"zcSmoothSmallFast", "zcSmoothSmallGood", "zcSmoothBigFast", "zcSmoothBigGood"}) {
        TzComboBox* list = Control<TzComboBox>(name);
        // Only the names go into the list. zcSmoothSmallFastChange compares the chosen text with
        // the names again to find the code, so two filters with the same name couldn't be told
        // apart.
        for (int32_t code : InterpolationFilterCodes())
            list->AddItem(InterpolationFilterName(static_cast<uint32_t>(code)));
        // Nothing is selected yet, so an unfilled list doesn't look as if its first filter were
        // the setting.
        list->SetItemIndex(-1);
    }

    // CFG_1: synchronisation.
    SettingsPageMaker sync(m_pages[1]);
    sync.Label("LabelScrollPos", "Scroll Position synchronisieren:", 66, 20, 15);
    sync.RadioPair("SyncAuto", "Automatisch", 67, "SyncMan", "Manuell", 68, 40, 40);
    sync.Check("SyncCW", "Center Window Werte synchronisieren", 69, 20, 110);
    sync.Check("SyncZoom", "Zoom, Move, Flip, Rotate synchronisieren", 70, 20, 140);

    // CFG_10: edge detection, never shown and without keys.
    SettingsPageMaker edge(m_pages[10]);
    edge.Label("Label7", "Kantenerkennungs Sensitivität", 905, 20, 20, 260);
    edge.Edit("edEdgeMatrix", 290, 18, 60, "1");
    edge.Label("Label20", "Kantenverstärkung", 906, 20, 50, 260);
    edge.Edit("edEdgeDivisor", 290, 48, 60, "12");
}

// Builds the screen and print tabs from a single table, which keeps their eight rows alike; just
// the label prefix and the list number depend on the tab. The controls are laid out here without
// colours, which are set on the lists later through their names.
void TColorSet::buildColourPage()
{
    ElPageControl2 = new TElPageControl(m_pages[9]);
    ElPageControl2->setObjectName("ElPageControl2");
    ElPageControl2->setGeometry(10, 10, 521, 330);
    Skin->ThemePageControl(ElPageControl2);
    TElTabSheet* screen = ElPageControl2->AddPage("  Bildschrim  ");
    screen->setObjectName("ElTabSheet1");
    TElTabSheet* print = ElPageControl2->AddPage("  Drucken  ");
    print->setObjectName("ElTabSheet2");
    struct ColourRow
    {
        const char* Design;
        int32_t Text;
        int32_t Screen;
        int32_t Print;
    };
    // The last two numbers name the lists for screen and print. Scanlines have 1 and 12, and
    // colourLists ties these numbers to colScanline and colPrintScanline, so a number changed here
    // has to change there as well.
    const ColourRow colourRows[] = {{"Scanlines:", 44, 1, 12},           {"Aktive Scanline:", 45, 2, 11},
                                    {"Annotation:", 46, 3, 10},          {"Annotation tmp:", 47, 4, 9},
                                    {"Auswahl Rahmen:", 48, 5, 8},       {"Text auf Viewport:", 907, 6, 7},
                                    {"PR Annotation Linie", 0, 13, 14},  {"PR Annotation Fläche", 0, 15, 16}};
    for (auto [sheet, isScreen] : {std::pair{static_cast<QWidget*>(screen), true}, std::pair{static_cast<QWidget*>(print), false}}) {
        SettingsPageMaker make(sheet);
        int32_t y = 12;
        int32_t row = 0;
        for (const ColourRow& c : colourRows) {
            // The counter rises before it is used, so the labels run from LabelS1 to LabelS8 and
            // from LabelP1 to LabelP8. The rows are 32 apart, the first at y 12 and the eighth at
            // 236.
            const std::string label = std::string(isScreen ? "LabelS" : "LabelP") + std::to_string(++row);
            make.Label(label.c_str(), c.Design, c.Text, 15, y + 2, 200);
            const std::string list = "zcColorComboBox" + std::to_string(isScreen ? c.Screen : c.Print);
            make.ColourList(list.c_str(), 230, y, 250);
            y += 32;
        }
    }
    SettingsPageMaker legend(screen);
    // Stays hidden but has to exist, because zColorBtn1Click clears it by name.
    legend.Check("cbLegendAnnotationColor", "Messwerte in Annotationfarbe anzeigen", 0, 15, 270)->hide();
    ElPageControl2->SetActivePage(screen);
}

// Fills pages 18, 11, 12, 13, 14, 19 and 8. ElTrackBar1 and zcComboBox5 are kept in members
// because bindActions and the handlers use them without a lookup, so both have to be set here
// first. The lists for the mouse and the message start with nothing selected.
void TColorSet::buildSecondPages()
{
    // CFG_18: lines; the page keeps its design captions.
    SettingsPageMaker lines(m_pages[18]);
    // Room for the widths' labels in bold; their fields stand right of them.
    constexpr int32_t LineLabelWidth = 410;
    // Gives 440: the labels run from 20 to 430, which leaves 10 before the fields. The fields are
    // 50 wide, so the px labels at 500 follow after another 10.
    constexpr int32_t LineEditX = LineLabelWidth + 30;
    lines.Label("Label60", "Scanlines", 0, 20, 10);
    lines.Check("ElCheckBox9", "Antialias bei Scanlines aktivieren", 0, 20, 35);
    lines.Check("ElCheckBox10", "Rahmen um aktive Scanline", 0, 20, 60);
    lines.Check("ElCheckBox11", "Rahmen um passive Scanline", 0, 20, 85);
    lines.Label("Label61", "Linienbreite aktive Scanline", 0, 20, 113, LineLabelWidth);
    lines.Edit("Edit7", LineEditX, 111, 50);
    lines.Label("Label62", "px", 0, LineEditX + 60, 113, 30);
    lines.Label("Label63", "Linienbreite inaktive Scanline", 0, 20, 141, LineLabelWidth);
    lines.Edit("Edit8", LineEditX, 139, 50);
    lines.Label("Label64", "px", 0, LineEditX + 60, 141, 30);
    lines.Label("Label65", "Messungen", 0, 20, 175);
    lines.Check("ElCheckBox12", "Antialias bei Messungen aktivieren", 0, 20, 200);
    lines.Check("ElCheckBox13", "Rahmen um Messungen", 0, 20, 225);
    lines.Label("Label66", "Linienbreite", 0, 20, 253, LineLabelWidth);
    lines.Edit("Edit9", LineEditX, 251, 50);
    lines.Label("Label67", "px", 0, LineEditX + 60, 253, 30);
    lines.Label("Label68", "Pfeilgröße", 0, 20, 281, LineLabelWidth);
    lines.Edit("Edit10", LineEditX, 279, 50);
    lines.Label("Label69", "px", 0, LineEditX + 60, 281, 30);
    lines.Check("ElCheckBox14", "Messwerte seitlich anzeigen", 0, 20, 310);
    lines.Check("ElCheckBox19", "Nur auf aktivem Viewport messen", 0, 20, 335);

    // CFG_11: magnifier, eight panels of one size button each.
    for (size_t i = 0; i < std::size(MagnifierButtons); ++i) {
        const MagnifierButton& m = MagnifierButtons[i];
        auto* panel = new TPanel(m_pages[11]);
        // The size in the name is how MagnifierButtonClick finds the panel to highlight: 800 leads
        // to PAN_800.
        panel->setObjectName(QString::fromStdString("PAN_" + std::to_string(m.Size)));
        // Four panels to a row: index 5, the size 800, gets x 30 + 1 * 122 = 152 and y 40 + 1 *
        // 150 = 190.
        panel->setGeometry(30 + static_cast<int32_t>(i % 4) * 122, 40 + static_cast<int32_t>(i / 4) * 150, 110, 130);
        panel->SetColor(ThemeColor);
        auto* button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(m.Name));
        button->setAutoRaise(true);
        // The button is 5 smaller than its panel on each side and has a transparent background, so
        // the panel's colour shows around and behind it. Colouring the panel is therefore enough
        // to mark the chosen size.
        button->setGeometry(5, 5, 100, 120);
        // Splitting at the empty string yields the single digits plus empty parts at both ends,
        // which are skipped. 300 becomes "3 0 0", and the caption shows it above and below the X.
        const QString digits = QString::number(m.Size).split("", Qt::SkipEmptyParts).join(" ");
        button->setText(digits + "\n X \n" + digits);
        QFont font("Arial");
        font.setPixelSize(16);
        font.setBold(true);
        button->setFont(font);
        button->setStyleSheet("color: white; background: transparent; border: none;");
    }

    // CFG_12: text size.
    SettingsPageMaker text(m_pages[12]);
    ElTrackBar1 = new TTrackBar(m_pages[12]);
    ElTrackBar1->setObjectName("ElTrackBar1");
    ElTrackBar1->setOrientation(Qt::Horizontal);
    // Seven positions, because ElRadioButton1Click and btnDefaultMAClick map text sizes 10 to 22
    // to 0 to 6. The seven marks below stand for the same positions, so the range and the marks
    // have to change together.
    ElTrackBar1->setRange(0, 6);
    ElTrackBar1->setTickPosition(QSlider::TicksBelow);
    ElTrackBar1->setTickInterval(1);
    ElTrackBar1->setPageStep(1);
    ElTrackBar1->setGeometry(30, 40, 480, 30);
    const char* marks[] = {"< 1MP", "1MP", "2MP", "3MP", "4MP", "5MP", "6MP"};
    for (int32_t i = 0; i < 7; ++i) {
        const std::string name = "LabelMP" + std::to_string(i);
        text.Label(name.c_str(), marks[i], 0, 22 + i * 78, 75, 70);
    }
    text.RadioPair("ElRadioButton1", "Automatische Anpassung", 908, "ElRadioButton2", "Manuelle Anpassung", 909, 20,
                   120);
    // Above the row of "Standard Werte", which would cover the text's end.
    text.Label("Label45", "Bei Änderungen bitte Devodir neu starten!", 880, 20, 320, 480);

    // CFG_13: window setting with the mouse.
    SettingsPageMaker mouse(m_pages[13]);
    mouse.Label("Label44", "Fensterung über die Maus:", 910, 20, 15);
    const struct
    {
        const char* Label;
        const char* Design;
        int32_t Text;
        const char* List;
    } directions[] = {{"Label39", "Nach oben", 911, "zcComboBox1"},
                      {"Label40", "Nach unten", 912, "zcComboBox2"},
                      {"Label41", "Nach rechts", 913, "zcComboBox3"},
                      {"Label42", "Nach links", 914, "zcComboBox4"}};
    int32_t y = 50;
    for (const auto& d : directions) {
        mouse.Label(d.Label, d.Design, d.Text, 40, y + 2, 160);
        TzComboBox* list = mouse.Combo(d.List, 210, y, 290);
        // The order of the entries carries meaning: zcComboBox1Change uses the position as an
        // index into MouseCodes, so texts 915 to 918 belong to the codes 6, 5, 7 and 8. An extra
        // entry at the end would be ignored there until the table grows too.
        for (int32_t entry : {915, 916, 917, 918})
            list->AddItem(GetUiText(entry));
        list->SetDropDownCount(10);
        list->SetItemIndex(-1);
        y += 34;
    }
    mouse.Label("Label47", "3D Cursor Verzögerung", 0, 40, 200, 200)->hide();
    mouse.Edit("Edit2", 250, 198, 60, "400")->hide();
    mouse.Label("Label48", "ms", 0, 320, 200, 40)->hide();

    // CFG_14: mammography.
    SettingsPageMaker mammo(m_pages[14]);
    mammo.Check("ElCheckBox7", "CC und MLO in allen Ansichten vertauschen", 925, 20, 10);
    // The page has two radio pairs, and a panel for each keeps them from clearing one another. In
    // this pair ElRadioButton8 is the one ElCheckBox4Click reads: checked, it sets MammoSwap100.
    auto* order = new TPanel(m_pages[14]);
    order->setObjectName("CFG_14_O");
    order->setGeometry(20, 36, 500, 56);
    order->SetColor(ThemeColor);
    Skin->ThemePanel(order);
    SettingsPageMaker orderMake(order);
    orderMake.RadioPair("ElRadioButton8", "CC / CC100 / MLO / MLO100", 0, "ElRadioButton7", "CC / MLO / CC100 / MLO100",
                        0, 10, 3);
    mammo.Check("ElCheckBox4", "Übersichtsbild bei 100% Ansicht anzeigen", 920, 20, 96);
    // Indented below ElCheckBox4, because the pair inside refines that box and ElCheckBox4Click
    // disables it while the box is unchecked.
    auto* overview = new TPanel(m_pages[14]);
    overview->setObjectName("CFG_14_U");
    overview->setGeometry(40, 122, 480, 56);
    overview->SetColor(ThemeColor);
    Skin->ThemePanel(overview);
    SettingsPageMaker overviewMake(overview);
    overviewMake.RadioPair("ElRadioButton5", "Sichtkontrolle", 921, "ElRadioButton6", "Komplett anzeigen", 922, 10, 3);
    mammo.Check("ElCheckBox6", "Reihenfolge beim Stepping", 923, 20, 182);
    mammo.Check("ElCheckBox5", "Voraufnahmen automatisch anzeigen", 924, 20, 206);
    mammo.Check("ElCheckBox8", "Voraufnahmen einzeln vergleichen", 944, 20, 230);
    mammo.Check("cbKeine4Uebersicht", "4er Übersichtsanzeige weglassen", 0, 20, 254);
    // This box and the next exclude each other through ElCheckBox15Click and ElCheckBox16Click. As
    // check boxes they can also both be off, which a radio pair wouldn't offer once one of them
    // had been chosen.
    mammo.Check("ElCheckBox15", "Übersicht: RMLO + RCC + LCC + LMLO", 0, 20, 278);
    mammo.Check("ElCheckBox16", "Übersicht: RMLO + LMLO + RCC + LCC", 0, 20, 302);
    // The longest caption of the pages: the box reaches to the page's edge.
    mammo.Check("ElCheckBox17", "Seitenweise vergleichen (MLO R + CC R /  MLO L + CC L)", 0, 20, 326, 521);

    // CFG_19: message when a study is not found; design captions.
    SettingsPageMaker message(m_pages[19]);
    message.Label("Label74", "Untersuchung nicht gefunden", 1101, 20, 20);
    zcComboBox5 = message.Combo("zcComboBox5", 20, 50, 480);
    // The order is fixed by zcComboBox5Change, which stores the position plus one: text 1104, the
    // third entry, stands for 3.
    for (int32_t entry : {1102, 1103, 1104})
        zcComboBox5->AddItem(GetUiText(entry));
    zcComboBox5->SetItemIndex(-1);

    // CFG_8: print texts, never shown.
    SettingsPageMaker printPage(m_pages[8]);
    printPage.Label("Label11", "Text Overlays:", 0, 20, 10);
    // The overlay choice and the page side choice below are separate radio pairs, so this page
    // also uses a panel for each.
    auto* texts = new TPanel(m_pages[8]);
    texts->setObjectName("CFG_8_OV");
    texts->setGeometry(20, 34, 500, 56);
    texts->SetColor(ThemeColor);
    Skin->ThemePanel(texts);
    SettingsPageMaker textsMake(texts);
    textsMake.RadioPair("zcRadioButton15", "Immer alle Drucken", 0, "zcRadioButton16", "Nur Unterschiede Drucken", 0,
                        10, 3);
    auto* logo = new TPanel(m_pages[8]);
    logo->setObjectName("CFG_8_LO");
    logo->setGeometry(20, 96, 500, 300);
    logo->SetColor(ThemeColor);
    Skin->ThemePanel(logo);
    SettingsPageMaker logoMake(logo);
    logoMake.Label("Label25", "Drucken nicht mehr hier einstellbar", 0, 10, 4)->hide();
    logoMake.Check("ElCheckBox1", "Logo-Text Drucken", 0, 10, 28);
    logoMake.Check("ElCheckBox3", "Seiten Nummer Drucken", 0, 10, 54);
    logoMake.RadioPair("ElRadioButton3", "Auf die kürzere Seite", 0, "ElRadioButton4", "Auf die Längere Seite", 0, 10,
                       80);
    logoMake.Label("Label26", "Größe:", 0, 10, 136, 80);
    logoMake.Edit("ed_PrintFontSize", 100, 134, 60);
    logoMake.Label("Label27", "Pixel", 0, 170, 136, 60);
    logoMake.Label("Label29", "Text:", 0, 10, 166, 80);
    auto* memo = new TElMemo(logo);
    memo->setObjectName("me_PrintText");
    memo->setGeometry(100, 164, 380, 120);
}

// Fills pages 17 and 16 and sets ElTree2, ElShellTree1, edPath and the two export tabs as members.
// The folder and export handlers use the first three directly, so they have to be set before a
// handler can run.
void TColorSet::buildScanAndExportPages()
{
    // CFG_17: drive watching and scan folders.
    SettingsPageMaker drives(m_pages[17]);
    drives.Check("cbAutoDetect", "Automatische Laufwerksüberwachung ", 926, 20, 10);
    drives.Check("cbAutoScan", "Medien automatisch einlesen", 927, 20, 36);
    auto* scan = new TPanel(m_pages[17]);
    scan->setObjectName("CFG_17_A");
    scan->setGeometry(10, 66, 521, 330);
    scan->SetColor(ThemeColor);
    Skin->ThemePanel(scan);
    SettingsPageMaker scanMake(scan);
    scanMake.Label("Label46", "Verzeichnis Scan:", 654, 10, 6);
    ElTree2 = new TElTree(scan);
    ElTree2->setObjectName("ElTree2");
    ElTree2->setGeometry(10, 30, 500, 230);
    ElTree2->SetHeaderSectionCount(2);
    ElTree2->SetShowColumns(true);
    ElTree2->setHeaderLabels({QString::fromStdString(GetUiText(929)), QString::fromStdString(GetUiText(930))});
    ElTree2->SetHeaderSectionWidth(0, 160);
    // The folders form a flat list with one root row each, so no space for expand arrows is
    // needed. btnAddDirClick relies on this when it compares the number of root rows with
    // MaxScanFolders.
    ElTree2->setRootIsDecorated(false);
    Skin->ThemeTree(ElTree2, false);
    scanMake.Button("btnAddDir", GetUiText(928), 10, 270, 150, 36);
    scanMake.Button("btnChangeDir", GetUiText(707), 185, 270, 150, 36);
    scanMake.Button("btnDelDir", GetUiText(708), 360, 270, 150, 36);
    for (const char* name : {"btnAddDir", "btnChangeDir", "btnDelDir"})
        Skin->ThemeColorButton(Control<TzColorBtn>(name));

    // CFG_16: export of images.
    ElShellTree1 = new TElShellTree(m_pages[16]);
    ElShellTree1->setObjectName("ElShellTree1");
    ElShellTree1->setGeometry(10, 10, 521, 190);
    QFont tahoma("Tahoma");
    ElShellTree1->setFont(tahoma);
    SettingsPageMaker exportPage(m_pages[16]);
    // Kept in a member because ElShellTree1AfterSelectionChange writes the folder selected in the
    // tree above into this field.
    edPath = exportPage.Edit("edPath", 10, 206, 521);
    ElPageControl1 = new TElPageControl(m_pages[16]);
    ElPageControl1->setObjectName("ElPageControl1");
    ElPageControl1->setGeometry(10, 236, 521, 160);
    Skin->ThemePageControl(ElPageControl1);
    _Page2 = ElPageControl1->AddPage("Windows Bitmap");
    _Page2->setObjectName("_Page2");
    _Page3 = ElPageControl1->AddPage(" JPEG ");
    _Page3->setObjectName("_Page3");
    SettingsPageMaker bitmap(_Page2);
    bitmap.Check("Subdir_BI", "Neues Unterverzeichnis anlegen", 0, 10, 10);
    bitmap.Check("Anno_BI", "Annotations anzeigen (Name, ...)", 0, 10, 36)->hide();
    TzComboBox* colour = bitmap.Combo("Color_BI", 10, 66, 200);
    colour->AddItem("24 Bit Farbe");
    colour->AddItem("32 Bit Farbe");
    SettingsPageMaker jpeg(_Page3);
    jpeg.Check("Subdir_JP", "Neues Unterverzeichnis anlegen", 0, 10, 10);
    jpeg.Check("Anno_JP", "Annotations anzeigen (Name, ...)", 0, 10, 36)->hide();
    TzComboBox* quality = jpeg.Combo("Quality_JP", 10, 66, 200);
    quality->AddItem("Qualität 100%");
    // Runs from 90 down to 10, so together with the 100% entry there are ten. Entry n stands for
    // 100 - 10 * n percent: entry 3 is 70%, and the last, entry 9, is 10%. Code that turns the
    // position into a quality depends on this order.
    for (int32_t q = 90; q >= 10; q -= 10)
        quality->AddItem("Qualität  " + TQVString(q) + "%");
    // Brings the JPEG tab to the front, although the bitmap tab was added first.
    ElPageControl1->SetActivePage(_Page3);
}

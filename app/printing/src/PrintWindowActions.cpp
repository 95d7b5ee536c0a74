// The print window's handlers: the layout lists, the orientation buttons,
// the page buttons, showing; the saved print settings; the logo strip's
// picture; repeated overlay texts between neighbouring print viewports.

#include "TImagePrinter.h"

#include "GdiDrawing.h"
#include "ImageStoreRecords.h"
#include "OverlayLayout.h"
#include "PrintControllerCalls.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TNavigationForm.h"
#include "TPanel.h"
#include "TzComboBox.h"

#include <QPainter>
#include <QRadioButton>

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t LayoutQuestionText = 767;
constexpr int32_t PrintTemplateEditorTool = 510;
constexpr uint32_t AntialiasedQuality = 4;
const char* const PrintSettingsSection = "PrintSettings";

// Yes to discarding the pages and their series.
bool AskDiscardPages()
{
    // With no application to ask through, the answer is no and the pages stay.
    if (Application == nullptr)
        return false;
    return Application->MessageBox(GetUiText(LayoutQuestionText), "Devodir", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void RunPendingMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

TQVString PrintSettingsFile()
{
    return GetConfigDir() + "zuvor.ini";
}

// The last entry whose text equals `text`, -1 for none.
int32_t LastEqualEntry(const TzComboBox& combo, const TQVString& text)
{
    // The search runs on after a match, so of several equal entries the last one wins.
    int32_t found = -1;
    for (int32_t i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).toStdString() == text)
            found = i;
    }
    return found;
}

QColor ColourOfTColor(uint32_t colour)
{
    // Red sits in the lowest byte, the reverse of the usual RGB order: 0xFF8000 gives red 0, green
    // 128 and blue 255.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

// ---- layout lists and buttons ---------------------------------------------

void TImagePrinter::zcComboBox3Change()
{
    layoutListChange(false);
}

void TImagePrinter::zcComboBox2Change()
{
    layoutListChange(true);
}

// Both layout lists end up here, and an entry is chosen in only one of them at a time. Changing
// the kind of layout throws away pages and series, after a question if images are loaded; another
// template replaces the current page's content; another grid rebuilds the pages and keeps the
// series. The changed list is disabled meanwhile, so each way out has to enable it again.
void TImagePrinter::layoutListChange(bool toTemplate)
{
    TzComboBox* changed = toTemplate ? zcComboBox2 : zcComboBox3;
    TzComboBox* other = toTemplate ? zcComboBox3 : zcComboBox2;
    changed->setEnabled(false);
    // A page build running: the list's own change is taken back.
    if (BuildingTemplate) {
        changed->SetItemIndex(-1);
        TemplateLayout = !toTemplate;
        changed->setEnabled(true);
        return;
    }
    // The list not in use stands at -1. If the other list still has an entry, the user has just
    // moved from grid to template or back.
    const bool kindChanged = other->ItemIndex() != -1;
    if (kindChanged) {
        TemplateLayout = toTemplate;
        if (checkIfImagesAreLoaded() && !AskDiscardPages()) {
            // On a no, the other list still has its entry, so clearing this one and turning the
            // flag back restores the state before the click.
            changed->SetItemIndex(-1);
            TemplateLayout = !toTemplate;
            changed->setEnabled(true);
            return;
        }
    }
    TemplateLayout = toTemplate;
    if (kindChanged) {
        // Cleared only after the user has agreed, since until then this entry is what a refusal
        // falls back on.
        other->SetItemIndex(-1);
        deleteAllPages(true);
        if (toTemplate)
            addTemplatePage();
        else
            addSymPage();
    } else if (toTemplate) {
        // Another template: only the current page, its series released.
        deleteVPs(true);
        CreateTemplate(changed->ItemIndex());
    } else {
        // Another grid: the series flow into the new pages in reading order.
        LoadedSeriesList.fill(-1);
        // Saving must come before deleteAllPages takes the viewports away, and restoring after
        // addSymPage has made new ones. The fill with -1 keeps slots of an earlier layout change
        // from lingering in entries that saving does not write.
        SaveLoadedSeries(LoadedSeriesList.data(), LoadedSeriesSize);
        deleteAllPages(false);
        addSymPage();
        RestoreLoadedSeries(LoadedSeriesList.data(), LoadedSeriesSize);
    }
    changed->setEnabled(true);
}

void TImagePrinter::rbVorPorClick()
{
    reorientGridPages(1);
}

void TImagePrinter::rbVorLanClick()
{
    reorientGridPages(2);
}

// Kind 1 comes from the portrait button and kind 2 from the landscape button.
void TImagePrinter::reorientGridPages(uint8_t kind)
{
    // A template brings its own orientation.
    if (TemplateLayout)
        return;
    for (int32_t page = 0; page < PageCount(); ++page) {
        // SetPaperOrientation is given no page, so each page is made the active one before the
        // call.
        ElPageControl1->SetActivePage(ElPageControl1->Pages(page));
        SetPaperOrientation(kind);
    }
    // With the template list at -1 this takes the grid branch of layoutListChange, which builds
    // the pages anew and puts the loaded series back into them.
    zcComboBox3Change();
}

void TImagePrinter::ElPopupButton1Click()
{
    if (TemplateLayout)
        addTemplatePage();
    else
        addSymPage();
}

void TImagePrinter::ElPopupButton2Click()
{
    deletePage(true);
}

void TImagePrinter::ElPopupButton3Click()
{
    if (NavigationForm != nullptr)
        NavigationForm->ExecuteTool(PrintTemplateEditorTool);
}

void TImagePrinter::FormShow()
{
    // The templates have to be in the list before RestoreDefault looks for the saved layout name
    // there.
    PrintingReadLayoutTemplates();
    RestoreDefault();
}

void TImagePrinter::btnResetClick(QObject*)
{
    RestoreDefault();
}

// ---- saved print settings -------------------------------------------------

void TImagePrinter::SaveDefault()
{
    QV_LOG(QV_LOG_TRACE, "SaveDefault");
    TIniFileBatch ini(PrintSettingsFile());
    ini.WriteString(PrintSettingsSection, "Template", TemplateLayout ? "1" : "0");
    // The layout is saved by name, not by index, so it is found again when the list's order
    // changes. "Template" tells RestoreDefault which of the two lists to search.
    ini.WriteString(PrintSettingsSection, "LayoutName", TemplateLayout ? zcComboBox2->Text() : zcComboBox3->Text());
    ini.WriteString(PrintSettingsSection, "PrinterName", PrinterList->Text());
    if (!TemplateLayout)
        ini.WriteString(PrintSettingsSection, "PaperOrientation", rbVorPor->isChecked() ? "1" : "0");
    ini.Commit();
}

// Drops all pages without asking, sets the lists and buttons from the saved settings and builds
// one first page. Where no settings are saved, the result is a landscape grid.
void TImagePrinter::RestoreDefault()
{
    QV_LOG(QV_LOG_TRACE, "RestoreDefault");
    deleteAllPages(true);
    const TIniFile ini(PrintSettingsFile());
    const bool isTemplate = ini.ReadInteger(PrintSettingsSection, "Template", 0) != 0;
    // LastEqualEntry compares the whole text, so the default must match its list entry exactly,
    // including the two blanks after the first word.
    const TQVString layoutName = ini.ReadString(PrintSettingsSection, "LayoutName", "Orientierung  3 x 4");
    const TQVString printerName = ini.ReadString(PrintSettingsSection, "PrinterName", "");
    const bool portrait = ini.ReadInteger(PrintSettingsSection, "PaperOrientation", 0) != 0;

    TemplateLayout = isTemplate;
    if (isTemplate) {
        zcComboBox3->SetItemIndex(-1);
        // A saved template that is no longer listed gives -1, which leaves both layout lists
        // without an entry.
        zcComboBox2->SetItemIndex(LastEqualEntry(*zcComboBox2, layoutName));
    } else {
        zcComboBox2->SetItemIndex(-1);
        zcComboBox3->SetItemIndex(LastEqualEntry(*zcComboBox3, layoutName));
    }
    const int32_t printer = LastEqualEntry(*PrinterList, printerName);
    // An unknown printer name leaves the present choice alone.
    if (printer != -1)
        PrinterList->SetItemIndex(printer);

    bool rebuilt = false;
    if (!isTemplate) {
        QRadioButton* button = portrait ? rbVorPor : rbVorLan;
        // setChecked does not emit clicked, so the handler is called by hand. That handler already
        // builds a page through zcComboBox3Change, and `rebuilt` keeps addSymPage below from
        // adding a second one. A button that is already checked skips all this, and the page is
        // added below.
        if (!button->isChecked()) {
            button->setChecked(true);
            if (portrait)
                rbVorPorClick();
            else
                rbVorLanClick();
            rebuilt = true;
        }
    }
    RunPendingMessages();
    if (isTemplate)
        addTemplatePage();
    else if (!rebuilt)
        addSymPage();
}

// ---- logo strip -----------------------------------------------------------

void TImagePrinter::paintTextToLogo(TImage* image, bool paperStyle)
{
    if (image == nullptr)
        return;
    QWidget* logo = image->parentWidget();
    // The strip takes the size of the parent widget, or the image's own without one; at least 1
    // pixel each way, as a QImage of width or height 0 would be null and could not be painted on.
    const int32_t width = std::max(1, logo != nullptr ? logo->width() : image->width());
    const int32_t height = std::max(1, logo != nullptr ? logo->height() : image->height());
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    paintTextToLogohDC(picture, false, paperStyle);
    image->SetPicture(std::move(picture));
    image->update();
}

int32_t PrintLogoFontHeight(int32_t dpi)
{
    if (dpi == 0)
        dpi = 300;
    // The fraction is cut off, not rounded: size 13 at 300 dpi gives 32.5 and so a height of 32.
    return static_cast<int32_t>(std::trunc(dpi * PrintLogoFontSize * (1.0 / 120)));
}

void TImagePrinter::paintTextToLogohDC(QImage& target, bool forPrint, bool paperStyle)
{
    const int32_t cw = target.width();
    const int32_t ch = target.height();
    if (cw <= 0 || ch <= 0)
        return;
    // Six-pixel characters on the screen page; on paper the size setting at
    // the printer's resolution (0 counts as 300).
    const int32_t fontHeight = forPrint ? PrintLogoFontHeight(printerDpi()) : -6;
    // A strip taller than wide is written upwards; a square one counts as horizontal. Escapement
    // is in tenths of a degree, so 900 is a quarter turn.
    const bool vertical = cw < ch;
    const int32_t escapement = vertical ? 900 : 0;
    const auto font = CreateFont(fontHeight, 0, escapement, escapement, 400, 0, 0, 0, ANSI_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, AntialiasedQuality, DEFAULT_PITCH | FF_DONTCARE,
                                 "Liberation Sans");
    // Paper colour 0 is black and keeps the white text, since black on it could not be read.
    const QColor textColour = paperStyle && PrintPaperBackgroundColor != 0 ? QColor(Qt::black) : QColor(Qt::white);

    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(0, 0, cw, ch, paperStyle ? ColourOfTColor(PrintPaperBackgroundColor) : QColor(Qt::black));
    painter.setFont(font->Font);
    painter.setPen(textColour);
    const QFontMetrics metrics(font->Font);
    // With the reference point at the text's top left (left aligned) or top
    // right (right aligned); a vertical strip turns the text to run upwards.
    const auto drawText = [&](int32_t x, int32_t y, const TQVString& text, bool rightAligned) {
        const QString line = QString::fromStdString(text);
        const int32_t advance = metrics.horizontalAdvance(line);
        painter.save();
        painter.translate(x, y);
        if (vertical)
            painter.rotate(-90);
        // Adding the ascent puts the text's top, not its baseline, at the reference point. After
        // the turn by -90 degrees the text's x axis points up the strip, so right alignment makes
        // the text end at the point: with an advance of 80, a number placed at y = 2 starts at y =
        // 82 and runs up to 2.
        painter.drawText(rightAligned ? -advance : 0, metrics.ascent(), line);
        painter.restore();
    };
    if (vertical)
        drawText(3, ch - 2, PrintLogoText, false);
    else
        drawText(3, 2, PrintLogoText, false);
    // Only the printed strip gets a line, along its left edge when vertical and along its top edge
    // otherwise.
    if (forPrint) {
        QPen line(textColour);
        line.setWidth(PrintLineWidth);
        line.setCapStyle(Qt::RoundCap);
        painter.setPen(line);
        if (vertical)
            painter.drawLine(3, 0, 3, ch - 3);
        else
            painter.drawLine(3, 0, cw - 3, 0);
        painter.setPen(textColour);
    }
    if (PrintSideNumber) {
        // The printed number is that of the active page, so a page must be active while its strip
        // is drawn. Index 2 of 5 pages prints text 764, 3, text 765 and 5; the screen shows the
        // fixed text 766 instead.
        const TQVString number =
            forPrint ? GetUiText(764) + " " + std::to_string(ActivePageIndex() + 1) + " " + GetUiText(765) + " " +
                           std::to_string(PageCount())
                     : GetUiText(766);
        if (vertical)
            drawText(3, 2, number, true);
        else
            drawText(cw - 3, 2, number, true);
    }
}

// ---- repeated overlay texts -----------------------------------------------

void TImagePrinter::RemoveSameOverlayTags(TFORM_MAIN& viewport, OverlayLayout& layout)
{
    // Blanks those texts in `layout` that the nearest earlier viewport with a loaded series has
    // under the same tag, so neighbours do not repeat them. The viewport must be on the active
    // page, because only that page is searched.
    QV_LOG(QV_LOG_TRACE, "RemoveSameOverlayTags");
    const auto viewports = PagePrintViewports(ActivePageIndex());
    TDataMan* store = viewport.Store();
    if (!viewports || store == nullptr)
        return;
    const TFORM_MAIN* reference = nullptr;
    for (const TFORM_MAIN* other : *viewports) {
        // Stopping at the viewport itself leaves the last loaded one before it as the reference.
        // The first viewport of a page finds none and keeps all its texts.
        if (other == &viewport)
            break;
        if (other->SeriesSlot != 999 && PrintingSeriesLoaded(other->SeriesSlot))
            reference = other;
    }
    if (reference == nullptr || !PrintingImageLoaded(reference->SeriesSlot, 1))
        return;
    const DataChange* change = store->HasDataChange(reference->SeriesSlot, 1);
    if (change == nullptr || change->PrintOverlay == nullptr)
        return;
    const OverlayLayout& before = *change->PrintOverlay;
    for (OverlayLayoutEntry& entry : layout.Entries) {
        // A zero group or element ends the list of entries, here and in the inner loop; whatever
        // stands behind it is not looked at.
        if (entry.Group == 0 || entry.Element == 0)
            break;
        for (const OverlayLayoutEntry& earlier : before.Entries) {
            if (earlier.Group == 0 || earlier.Element == 0)
                break;
            // Both the tag and the text must match: the same name under the same tag is blanked, a
            // different one stays. Only the text's first byte is cleared, so the entry keeps its
            // tag and does not end the list early.
            if (entry.Group == earlier.Group && entry.Element == earlier.Element &&
                std::strncmp(entry.ValueText, earlier.ValueText, sizeof entry.ValueText) == 0)
                entry.ValueText[0] = '\0';
        }
    }
}

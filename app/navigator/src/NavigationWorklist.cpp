// The worklist page (drawing and opening its entries), stepping from one
// worklist patient to the next, the window's resize and the handlers that
// have no effect.

#include "TNavigationForm.h"

#include "ControllerGlobals.h"
#include "GdiBlend.h"
#include "NavigationRowPainter.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "RisUser.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyItemViews.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzComboBox.h"
#include "TzGauge.h"
#include "KVSideBar.h"

#include <algorithm>

namespace {

// The outline of the current worklist entry.
const QColor CurrentEntryOutline(75, 175, 197);
// The colour the done mark's picture leaves out.
constexpr QRgb DoneMarkKey = qRgb(0, 0, 255);

} // namespace

// The cosmetic steps have their own try blocks, so a failing skin call stops neither the gauge's
// resize nor the storing of the size. Each resize event writes the size to the ini file.
void TNavigationForm::FormResize(QObject*)
{
    try {
        if (Skin != nullptr && SideBar != nullptr)
            Skin->ThemePanel(SideBar, false);
    } catch (...) {
        // The skin's look is cosmetic; the resize goes on without it.
    }
    try {
        if (SideBar != nullptr)
            SideBar->ThemeCurrentTree();
        if (GAU_COMPL != nullptr && LeftTop != nullptr)
            GAU_COMPL->resize(std::max(0, LeftTop->width() - 160), GAU_COMPL->height());
    } catch (...) {
    }
    StoreFormSize();
    if (ElTree3 != nullptr && Panel1 != nullptr) {
        const int32_t total = Panel1->width();
        // The first column takes seven tenths but at least 100 pixels, the second the rest: 300
        // gives 210 and 90, while 120 gives 100 and 20.
        const int32_t first = std::max(100, total * 7 / 10);
        ElTree3->SetHeaderSectionWidth(0, first);
        ElTree3->SetHeaderSectionWidth(1, total - first);
    }
}

void TNavigationForm::StoreFormSize()
{
    try {
        // Both in one replacement of the file.
        TIniFileBatch ini(GetConfigDir() + "zuvor.ini");
        ini.WriteInteger("ViewerSettings", "frmNaviWidth", width());
        ini.WriteInteger("ViewerSettings", "frmNaviHeight", height());
        ini.Commit();
    } catch (const std::exception& e) {
        // A failed write is logged and goes no further, so the resize still sets the column
        // widths.
        QV_LOG(QV_LOG_ERROR, "Navigator size not stored: " << e.what());
    }
}

void TNavigationForm::GAU_COMPLClick(QObject*)
{
    if (NavigationCalls.RunEncryptTest)
        NavigationCalls.RunEncryptTest();
}

void TNavigationForm::ElSideBar1MouseDown(QObject*) {}

void TNavigationForm::ElSideBar1MouseMove(QObject*) {}

void TNavigationForm::ElSideBar1MouseUp(QObject*) {}

// Paints one row from back to front: the current entry's highlight and outline, the done mark, the
// two texts, and last the white frame of the focused row, which would otherwise be covered. An
// item without a record is left undrawn.
void TNavigationForm::ElTree2ItemPostDraw(QObject*, TElRowCanvas& canvas, bool, const QRect& rect,
                                          TElTreeItem* item)
{
    auto* data = item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
    if (data == nullptr || ElTree2 == nullptr)
        return;
    const int32_t left = rect.left();
    const int32_t top = rect.top();
    const int32_t bottom = rect.top() + rect.height();
    const int32_t treeWidth = ElTree2->width();
    {
        // This painter lives in its own block so that it has closed its QPainter before the mark
        // is copied into the same picture.
        NavigationRowPainter painter(canvas.Image);
        if (item == CurrentListItem) {
            painter.Fill(left, top, treeWidth - 21, bottom,
                         QColor(SkinHighlightRed, SkinHighlightGreen, SkinHighlightBlue));
            painter.Frame(left, top, treeWidth - 20, bottom, CurrentEntryOutline);
        }
    }
    // The done mark goes in without a painter open on the picture.
    if (TElCellStyle* style = item->Styles(0); style != nullptr && style->Picture() != nullptr) {
        const QImage& mark = *style->Picture();
        // Pixels in the key colour are skipped, so the highlight below shows through around the
        // mark.
        TransparentBlt(canvas.Image, left + 2, top + 6, mark.width(), mark.height(), mark, 0, 0, mark.width(),
                       mark.height(), DoneMarkKey);
    }
    NavigationRowPainter painter(canvas.Image);
    painter.SetFont(painter.MakeFont(DefaultFontSize + TreeSmallFontSizeDiff, 100));
    painter.SetTextColor(canvas.TextColor);
    painter.TextOut(left + 21, top + 2, studytree::GetPatientText(data));
    const TQVString date = studytree::GetStudyDate(data);
    const TQVString description = studytree::GetStudyDescriptionText(data);
    // The text reads "<modality> vom <date> <description>"; without a date the "vom" goes too,
    // leaving modality and description.
    TQVString study = studytree::GetModality(data);
    if (date.empty())
        study += " " + description;
    else
        study += " vom " + date + " " + description;
    // The second text starts one pixel into the second column, so it follows the header when the
    // first column's width changes.
    painter.TextOut(left + ElTree2->HeaderSectionWidth(0) + 1, top + 2, study);
    if (item == ElTree2->ItemFocused())
        painter.Frame(left, top, treeWidth - 20, bottom, Qt::white);
}

void TNavigationForm::ElTree2DblClick(QObject*)
{
    // The server name is set first because the caption is built from it. With nothing selected the
    // caption still changes, but OpenListEntry returns at once.
    CurrentDataServerName = "Default";
    SetCaption(ServerUserCaption(CurrentDataServerName, CurrentUserCall ? CurrentUserCall() : TQVString()));
    OpenListEntry(ElTree2 != nullptr ? ElTree2->Selected() : nullptr);
}

void TNavigationForm::btnShowListClick(QObject*)
{
    if (TNEWTOPFORM_R* band = MenuBands[0]; band != nullptr && NavigationCalls.Bands.ShowListClick)
        NavigationCalls.Bands.ShowListClick(band);
}

// Loads a worklist entry, makes it the current one, marks it as done and updates the progress
// gauge. ItemOpening drops a call that comes in while a load is still running, so both ways out
// after the load must clear it.
void TNavigationForm::OpenListEntry(TElTreeItem* entry)
{
    if (ItemOpening || entry == nullptr)
        return;
    ItemOpening = true;
    // ElTree2ItemDeletion compares each deleted item with this member, which is how a deletion
    // during the load becomes known here.
    m_openingEntry = entry;
    try {
        if (LoadFromWorklistCall)
            LoadFromWorklistCall(entry);
    } catch (...) {
        // The load reports its own errors; the list goes on.
    }
    // Null now means the entry was freed during the load: the local pointer dangles and must not
    // be read, compared with the tree or stored as current.
    const bool entryGone = m_openingEntry == nullptr;
    m_openingEntry = nullptr;
    if (entryGone) {
        // Another list replaced the entries meanwhile: nothing to mark.
        ItemOpening = false;
        return;
    }
    // This is reached after a load that threw as well, so a failed entry also becomes current and
    // counts as done.
    CurrentListItem = entry;
    // Having a style is what makes an entry done. The check keeps an entry opened twice from
    // getting a second style.
    if (entry->StylesCount() == 0) {
        const QImage glyph = GlyphOf(okImage);
        auto mark = std::make_unique<QImage>(glyph.isNull() ? QImage(1, 1, QImage::Format_RGB32)
                                                           : glyph.convertToFormat(QImage::Format_RGB32));
        entry->AddStyle()->SetPicture(std::move(mark));
        ElTree2->viewport()->update();
    }
    int32_t total = 0;
    int32_t done = 0;
    // The count is taken afresh from the top-level entries each time, so it stays right after
    // entries have been removed or opened again.
    for (TElTreeItem* item = ElTree2->Items().GetFirstNode(); item != nullptr; item = item->GetNextSibling()) {
        ++total;
        if (item->StylesCount() > 0)
            ++done;
    }
    // The division rounds down: 3 of 7 gives 42, and 100 appears when the last entry is done. An
    // empty list gives 0 instead of dividing by zero.
    const int32_t percent = total > 0 ? done * 100 / total : 0;
    GAU_COMPL->SetCaption(zcWPList->Text() + " (" + std::to_string(done) + "/" + std::to_string(total) + ")");
    GAU_COMPL->SetPosition(percent);
    ItemOpening = false;
}

void TNavigationForm::btnFirstPatientClick(QObject*)
{
    OpenListEntry(ElTree2->Items().GetFirstNode());
}

void TNavigationForm::btnLastPatientClick(QObject*)
{
    // The last entry is found by walking the siblings. In an empty list the result stays null,
    // which OpenListEntry ignores.
    TElTreeItem* last = ElTree2->Items().GetFirstNode();
    while (last != nullptr && last->GetNextSibling() != nullptr)
        last = last->GetNextSibling();
    OpenListEntry(last);
}

void TNavigationForm::btnPreviousPatientClick(QObject*)
{
    // Before the first opening, or once the current entry has been deleted, there is no place to
    // step from, so the list starts at its first entry.
    OpenListEntry(CurrentListItem != nullptr ? CurrentListItem->GetPrevSibling() : ElTree2->Items().GetFirstNode());
}

void TNavigationForm::btnNextPatientClick(QObject*)
{
    // Stepping does not wrap around: without a following sibling OpenListEntry gets null and the
    // current entry stays.
    OpenListEntry(CurrentListItem != nullptr ? CurrentListItem->GetNextSibling() : ElTree2->Items().GetFirstNode());
}

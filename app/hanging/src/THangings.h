#pragma once
// The hanging manager: the window in which the user looks over the stored
// hanging protocols of one modality, study description and device, and the
// in-memory list of the candidate protocols of the study opened last. Each
// layout page ("Layout 1", "Layout 2", ...) owns one protocol record (its
// Tag holds the QVDicomDataset*) and draws monitors 1 and 2 of it as grids of
// viewport cells captioned with their series rules; a blank page holds none.
// The start-up sequence makes the one instance, hidden; the top band shows
// it. GUI thread only.

#include "ControllerGlobals.h"
#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <cstdint>
#include <functional>
#include <memory>

class IQVDataset;
class QLabel;
class QVDicomDataset;
class TElPageControl;
class TElTabSheet;
class TPanel;
class TVistaOptik;
class TzColorBtn;
class TzComboBox;

class THangings : public TForm
{
public:
    // viewers: the viewer windows of every monitor, whose shown study the
    // apply button takes.
    THangings(QWidget* owner, const ViewerTable& viewers);
    ~THangings() override;

    THangings(const THangings&) = delete;
    THangings& operator=(const THangings&) = delete;

    // The window of the form in the window table (class "THangings").
    HWND Handle() const { return m_handle; }

    // Removes every page, last to first, deleting the record each holds, and
    // raises the layout generation.
    void ClearLayoutPages();
    // Raised by every ClearLayoutPages: a viewport query run that began
    // under another generation works on pages that are gone.
    int64_t LayoutGeneration() const { return m_layoutGeneration; }
    // One page without caption and without a record.
    TElTabSheet* AddBlankPage();
    // A page "Layout <n>" (n = the pages before it + 1) that owns the record,
    // with its apply and delete buttons at the bottom right.
    TElTabSheet* AddLayoutPage(std::unique_ptr<QVDicomDataset> record);
    // Replaces the page's record by this one (deleting the one it held) and
    // draws monitors 1 and 2 of it on panels "Mon1" and "Mon2".
    void ShowLayout(TElTabSheet* page, std::unique_ptr<QVDicomDataset> record);
    // Divides the monitor panel into the viewport grid of monitor
    // `monitorIndex` + 1 (0 to 3) of the record: cells "VP_<k>" captioned with
    // the series rule of viewport k + 1; the layout code goes to the panel's
    // Tag.
    void DrawMonitorLayout(int32_t monitorIndex, TPanel* monitorPanel, IQVDataset& record);
    // Lays the monitor panels and their cells of every page out again from
    // the page's size.
    void ArrangeLayoutPages();
    // After a size change: the skin again and the pages re-laid (an error
    // there is swallowed), then the size stored in zuvor.ini.
    void FormResize();
    // On every show: the skin and the pages again at the size the form
    // shows with. A form resized or filled while hidden has its strip and
    // pages sized only when it shows; nothing is stored.
    void FormShow();

    // The record a page holds, null for none.
    static QVDicomDataset* PageRecord(const TElTabSheet* page);

    // The lists' and the page buttons' handlers, built with the hanging
    // queries and the manager's actions.
    void zcModChange();
    void Change();
    void zcDevChange();
    // Applies every listed protocol again to the study shown in the
    // viewports (else to the first study of the first patient).
    void btnAnwendenClick(QObject* sender);
    // Deletes on the server every stored protocol of the key chosen in the
    // three lists, then empties the device list and the pages.
    void btnDelClick(QObject* sender);

    // The study item of the series the first viewer window with a loaded
    // series shows: searched in the patient tree, then in the trees of the
    // navigator pages that carry a page record; null when none.
    class TElTreeItem* FindLoadedStudyItem();
    // The study item of the tree's first item (in tree order) whose data is
    // `data`: a series gives its parent, a study itself, a patient its first
    // child; null when none.
    static class TElTreeItem* FindStudyItemInTree(class TElTree* tree, class TItemData* data);

    TPanel* Panel2 = nullptr;
    TPanel* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TzComboBox* zcMod = nullptr;
    TzComboBox* zcStudy = nullptr;
    TzComboBox* zcDev = nullptr;
    TElPageControl* ElPageControl1 = nullptr;
    // Invisible templates whose anchors the page buttons copy.
    TzColorBtn* btnAnwenden = nullptr;
    TzColorBtn* btnDel = nullptr;
    TVistaOptik* Skin = nullptr;

    // The skin put on the page control and the top strip again after a size
    // change (replaceable, so that its failure can be shown).
    std::function<void()> ThemeAfterResize;

private:
    void addPageButton(TElTabSheet* page, TzColorBtn* model, int32_t left, int32_t text, bool apply);
    const ViewerTable& m_viewers;
    HWND m_handle = nullptr;
    int64_t m_layoutGeneration = 0;
};

// The instance; null until the start-up sequence makes it.
extern THangings* Hangings;

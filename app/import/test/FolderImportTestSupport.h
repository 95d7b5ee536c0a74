#pragma once
// The forms of the folder import tests: a controller form over an image
// store with the real imaging library, the scanner form as frmScan, a media
// page record with a study tree and a status panel whose CURRENT_STATUS texts
// are recorded, the text table, and readers of what the trees hold.

#include "ImportTestSupport.h"

#include "ControllerGlobals.h"
#include "IQVDataset.h"
#include "QVDataDictionary.h"
#include "QVLanguage.h"
#include "RowValues.h"
#include "SeriesImageRow.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "TPanel.h"

#include <QLabel>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace folderimport {

namespace fs = std::filesystem;

// The index's text with the files' modification times after its rows left
// out: two copies of one folder differ in them alone.
inline std::string WithoutModifiedTimes(const std::string& index)
{
    const size_t header = index.find("\r\n#Devodir;;;");
    if (header == std::string::npos)
        return index;
    std::string text = index.substr(0, header);
    size_t at = header;
    while (at < index.size()) {
        const size_t next = index.find("\r\n", at + 2);
        const std::string line = index.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const size_t last = line.rfind(";;;");
        text += at == header || last == std::string::npos ? line : line.substr(0, last);
        at = next == std::string::npos ? index.size() : next;
    }
    return text;
}

// A value put back at the end of the test.
template <class T>
class Keep
{
public:
    explicit Keep(T& value) : m_ref(value), m_old(value) {}
    Keep(T& value, T now) : m_ref(value), m_old(value) { m_ref = now; }
    ~Keep() { m_ref = m_old; }
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

private:
    T& m_ref;
    T m_old;
};

inline const fs::path CtSmall = devodirtest::pydicomFile("CT_small.dcm");
inline const fs::path MrSmall = devodirtest::pydicomFile("MR_small.dcm");
// dcmodify values of two patients: the demo patient, and another one with
// UIDs of its own (an anonymised copy put where the demo's file was).
inline const std::vector<std::string> DemoPatient = {"(0010,0010)=PHANTOM^UEBUNG", "(0010,0020)=DEMO-0001"};
inline const std::vector<std::string> OtherPatient = {"(0010,0010)=ANDERER^PATIENT", "(0010,0020)=OTHER-0002",
                                                      "(0008,0018)=2.25.150001", "(0020,000E)=2.25.150002",
                                                      "(0020,000D)=2.25.150003"};

class FolderImportForms : public importtest::ScanForms
{
protected:
    FolderImportForms()
    {
        static const bool dictionary =
            QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
        (void)dictionary;
        DICOMHeaderReadSize = 31457280;
        form->Context.Store = &store;
        store.SetImagingEntries(&form->ImagingEntries);
        if (importtest::imagingModule() != nullptr)
            ResolveImagingEntries(form->ImagingEntries, importtest::imagingModule(), nullptr);
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>("Deutsch",
                                                 (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        frmScan = scan.get();
        form->ProcessMessagesCall = [] {};
        StopFlag = false;

        auto* label = new QLabel(&panel); // owned by the panel
        label->setObjectName("CURRENT_STATUS");
        drive->StatusPanel = &panel;
        drive->Tree = &tree;
        tree.OnItemDeletion = [this](TElTree*, TElTreeItem* item) { form->FreeItemData(item); };
        // An import tells of the files it left out in a message box.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            messages.push_back(caption + ": " + text);
            return IDOK;
        };
        scan->ProcessMessagesCall = [this, label] {
            if (statuses.empty() || statuses.back() != label->text().toStdString())
                statuses.push_back(label->text().toStdString());
        };
    }
    ~FolderImportForms() override
    {
        tree.Items().Clear();
        drive->StatusPanel = nullptr;
        drive->Tree = nullptr;
        drive->ScanList->Items().Clear();
        frmScan = nullptr;
        store.UnloadSeries(0);
        store.SetImagingEntries(nullptr);
        form->Context.Store = nullptr;
        TextTable = std::move(savedTexts);
        StopFlag = false;
        Application->MessageBoxHook = nullptr;
    }

    // A scan-list row of the list; `columns` in ScanColumn order from PatientId on.
    static TListItem* Row(TListView& list, const std::string& caption, const std::vector<std::string>& columns)
    {
        ScanRowColumns all;
        for (size_t i = 0; i < columns.size() && i < all.size(); ++i)
            all[static_cast<ScanColumn>(i)] = columns[i];
        return AddScanRow(list, caption, all);
    }

    // The series items of a tree in tree order.
    static std::vector<TElTreeItem*> SeriesItems(const TElTree& tree)
    {
        std::vector<TElTreeItem*> items;
        for (TElTreeItem* item = tree.Items().GetFirstNode(); item != nullptr; item = item->GetNext())
            if (item->Level() == 2)
                items.push_back(item);
        return items;
    }
    static size_t Count(const TElTree& tree, int32_t level)
    {
        size_t n = 0;
        for (TElTreeItem* item = tree.Items().GetFirstNode(); item != nullptr; item = item->GetNext())
            n += item->Level() == level ? 1 : 0;
        return n;
    }
    static TItemData* Record(TElTreeItem* item) { return static_cast<TItemData*>(item->Data); }
    // The row datasets attached to a series item.
    // The datasets the series' attached entries give the rows that load
    // them, kept until the test ends.
    std::vector<IQVDataset*> Attached(TElTreeItem* series)
    {
        std::vector<IQVDataset*> rows;
        const TItemData& record = *Record(series);
        for (TListItem* entry : record.ImageItems)
            rows.push_back(
                rowsRead.emplace_back(ImageRowOf(*entry, EntryDataset::Copied, record.SharedImageColumns()).Dataset)
                    .get());
        return rows;
    }
    static std::string Text(IQVDataset* row, uint16_t group, uint16_t element)
    {
        return rowvalues::Text(row, group, element);
    }

    std::vector<std::unique_ptr<IQVDataset>> rowsRead;
    TDataMan store;
    TPanel panel;
    TElTree tree;
    std::unique_ptr<QVLanguage> savedTexts;
    std::vector<std::string> statuses;
    std::vector<std::string> messages; // caption ": " text of every message box
    Keep<bool> k1{UseDatabase, false};
    Keep<bool> k3{FindBestThumb, true};
    Keep<TQVString> k4{BaseDir};
    Keep<bool> k5{DownloadFoldersLoaded, false};
    Keep<TQVString> k6{ImportFolder};
    Keep<TElTreeItem*> k7{LastInsertedSeriesItem, nullptr};
};

// The forms with the navigation window, whose downloads page the folder
// import fills, and the folders of the test's medium.
class FolderImportWindow : public FolderImportForms
{
protected:
    FolderImportWindow()
    {
        window = std::make_unique<TNavigationForm>(nullptr);
        NavigationForm = window.get();
    }
    ~FolderImportWindow() override
    {
        NavigationForm = nullptr;
        window.reset();
    }
    void SetUp() override { ASSERT_NE(importtest::imagingModule(), nullptr) << "libZirivavV.so not beside the program"; }

    // Imports the folder as a new start of the program would (no series
    // entries, an empty downloads page); the first message it shows, empty
    // without one.
    std::string importAnew(const std::string& path)
    {
        messages.clear();
        form->SelSeries->Items().Clear();
        window->ElTree4->Items().Clear();
        ImportFolder = path;
        EXPECT_EQ(form->ScanImportFolder(), 0);
        return messages.empty() ? std::string() : messages[0];
    }

    // The folder of the medium at `relative`, made.
    std::string folder(const std::string& relative) const
    {
        const std::string path = media.path() + "/" + relative;
        fs::create_directories(path);
        return path;
    }

    std::unique_ptr<TNavigationForm> window;
};

} // namespace folderimport

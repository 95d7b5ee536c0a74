// The versions window and the installation of a release from the "DEFAULT"
// server: every file of the release is requested first, then each is awaited
// and written below the update folder; the updater starts only when every
// file was written.

#include "TVersions.h"

#include "ControllerGlobals.h"
#include "GlobalMemory.h"
#include "LayoutMetrics.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "QVXMLDataset.h"
#include "ServerGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "TzGauge.h"
#include "UpdateCheck.h"
#include "UpdateForm.h"
#include "WindowPlacement.h"

#include "QVEnvironment.h"
#include "WriteFileSafely.h"

#include <QHeaderView>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

TVersions* Versions = nullptr;

namespace
{

constexpr int32_t VersionsWidth = 977;
constexpr int32_t VersionsHeight = 494;
constexpr int32_t VersionsPanelHeight = 55;
constexpr int32_t VersionsRowHeight = 19;

// The creation key of a row: its main text holds DATE (characters 1-10) and
// TIME (characters 12-19).
TQVString rowKey(const TElTreeItem* row)
{
    // The positions count from 0 here: the date is 0 to 9, the time starts at 11. A text of 10
    // characters yields a date and an empty time; substr with a start beyond the end would throw,
    // hence the length test.
    const TQVString& text = row->Text();
    const TQVString date = text.substr(0, std::min<size_t>(text.size(), 10));
    const TQVString time = text.size() > 11 ? TQVString(text.substr(11, 8)) : TQVString();
    return TNEWDATAFORM::CreationKey(date, time);
}

QVTagAddress releaseFile(int index, const char* field)
{
    // The index counts from 0 and picks one FILE element below FILES; the field is the first
    // element of that name inside it.
    return QVTagAddress("FILES/FILE", index) + QVTagAddress(TQVString(field), 0);
}

struct ReleaseFile {
    // The id the server knows it by (prefix + SUBDIR + "\" + NAME).
    TQVString Id;
    // SUBDIR + "\" + NAME, as the update check's entries.
    TQVString Entry;
};

} // namespace

TQVString ReleaseFolderPrefix(const TQVString& id)
{
    const size_t last = id.find_last_of("\\/");
    return last == std::string::npos ? TQVString() : TQVString(id.substr(0, last + 1));
}

// The owner is ignored and the form has no Qt parent, so no parent widget deletes it.
TVersions::TVersions(QWidget* /*owner*/) : TForm(nullptr)
{
    setObjectName(QStringLiteral("Versions"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(VersionsWidth, VersionsHeight);
    SetCaption("Devodir Versionen");
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    ElTree2 = new TElTree(this);
    ElTree2->setObjectName(QStringLiteral("ElTree2"));
    ElTree2->SetShowColumns(true);
    ElTree2->setRootIsDecorated(false);
    ElTree2->SetItemIndent(VersionsRowHeight);
    ElTree2->setSelectionMode(QAbstractItemView::SingleSelection);
    ElTree2->ScrollTracking = false;
    ElTree2->header()->setStretchLastSection(false);
    ElTree2->header()->setFixedHeight(VersionsRowHeight);
    // Section 0 shows the row's main text, so column text n stands under section n + 1: the
    // version, column 0, under section 1.
    const std::array<std::pair<const char*, int32_t>, 5> sections{
        {{"Datum", 220}, {"Version", 170}, {"Beschreibung", 440}, {"Größe", 120}, {"Path", 120}}};
    ElTree2->SetHeaderSectionCount(static_cast<int32_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
        ElTree2->SetHeaderSectionText(int32_t(i), sections[i].first);
        ElTree2->SetHeaderSectionWidth(int32_t(i), sections[i].second);
    }
    // The hidden section 4 carries the release id as column text 3; InstallVersion reads it back
    // from there, so the column must stay although nobody sees it.
    ElTree2->SetHeaderSectionVisible(4, false);
    // Rows are placed as they are added, by the key from ElTree2CompareItems. That handler
    // compares in ascending order; the descending setting is what puts the newest row first.
    ElTree2->SetSortMode(TSortMode::smAdd);
    ElTree2->SetSortSection(0);
    ElTree2->SetSortDescending(true);
    ElTree2->OnItemDeletion = [this](TElTree* sender, TElTreeItem* item) {
        ElTree2ItemDeletion(sender, item);
    };
    ElTree2->OnCompareItems = [this](TElTree* sender, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        ElTree2CompareItems(sender, a, result, b);
    };

    panMenu = new TPanel(this);
    panMenu->setObjectName(QStringLiteral("panMenu"));
    panMenu->SetColor(Qt::black);

    btnInstall = new TzColorBtn(panMenu);
    btnInstall->setObjectName(QStringLiteral("btnInstall"));
    // The places are fixed and fit the width of 977: this button ends at 776, the cancel button
    // runs from 784 to 944. Both end at 42 within the panel's height of 55.
    btnInstall->setGeometry(624, 6, 152, 36);
    btnInstall->SetCaption("Installieren");
    btnCancel = new TzColorBtn(panMenu);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(784, 6, 160, 36);
    btnCancel->SetCaption("Abbrechen");
    for (TzColorBtn* button : {btnInstall, btnCancel}) {
        button->SetHighlightColor(Qt::lightGray);
        button->SetShadowColor(Qt::black);
    }
    btnInstall->OnClick = [this] { btnInstallClick(btnInstall); };
    btnCancel->OnClick = [this] { btnCancelClick(btnCancel); };

    // The tree fills the client area between the skin's caption and the
    // panel, which keeps to the bottom; the skin calls this before its own
    // resize handling.
    OnResize = [this] {
        // With the height of 494 the panel starts at 439, and the tree gets what is left of 439
        // below the caption. The lower bound of 0 keeps a very small window from giving the tree a
        // negative height.
        panMenu->setGeometry(0, height() - VersionsPanelHeight, width(), VersionsPanelHeight);
        ElTree2->setGeometry(0, SkinTitleSize, width(),
                             std::max(0, height() - VersionsPanelHeight - SkinTitleSize));
    };
    // The resize at the top of the constructor ran before this handler was set, so the first
    // layout is made by hand.
    OnResize();

    Skin = new TVistaOptik(this, 910, false, false, false, false, false, 0, 0);
    Skin->ThemeTree(ElTree2, false);
    Skin->ThemeColorButton(btnInstall);
    Skin->ThemeColorButton(btnCancel);
    Skin->ThemePanel(panMenu);

    // The texts of the text table; the form's own stay while none is loaded.
    const auto tableText = [](int32_t number) { return GetUiText(number); };
    if (const TQVString text = tableText(563); !text.empty())
        SetCaption(text);
    // Texts 825 to 828 belong to the four visible sections; the hidden fifth keeps its own header.
    for (int32_t i = 0; i < 4; ++i) {
        if (const TQVString text = tableText(825 + i); !text.empty())
            ElTree2->SetHeaderSectionText(i, text);
    }
    if (const TQVString text = tableText(829); !text.empty())
        btnInstall->SetCaption(text);
    if (const TQVString text = tableText(27); !text.empty())
        btnCancel->SetCaption(text);

    m_handle = RegisterToolFormWindow(this, "TVersions", nullptr);
}

TVersions::~TVersions()
{
    ForgetToolFormWindow(this);
    // The rows' manifests go while this form is whole: the tree, a child,
    // would otherwise run its deletion handler on a form already taken apart.
    ElTree2->Items().Clear();
    // Cleared only after the rows are gone, since the deletion handler is what frees their
    // manifests. The tree itself is destroyed later, by the base class, and these handlers hold a
    // pointer to this form.
    ElTree2->OnItemDeletion = nullptr;
    ElTree2->OnCompareItems = nullptr;
    m_progress.reset();
}

void TVersions::btnCancelClick(QObject*)
{
    Close();
}

void TVersions::btnInstallClick(QObject*)
{
    TElTreeItem* row = ElTree2->Selected();
    if (row == nullptr) {
        UpdateMessage("Bitte wählen Sie eine Version aus.", MB_OK);
        return;
    }
    if (UpdateMessage("Möchten sie KV Updaten?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The window goes before the work starts: InstallVersion returns only when the installation
    // has ended, and it shows a progress window of its own.
    Close();
    InstallVersion(row);
}

void TVersions::ElTree2CompareItems(TElTree*, TElTreeItem* item1, int32_t& result, TElTreeItem* item2)
{
    result = CompareTextNoCase(rowKey(item1), rowKey(item2));
}

void TVersions::ElTree2ItemDeletion(TElTree*, TElTreeItem* item)
{
    if (item == nullptr)
        return;
    // Data is untyped, so the cast relies on AddVersionRow, which puts a QVXMLDataset or null
    // there. Deleting null does nothing, and the reset below keeps a second call from freeing the
    // manifest twice.
    delete static_cast<QVXMLDataset*>(item->Data);
    item->Data = nullptr;
}

TElTreeItem* TVersions::AddVersionRow(const TQVString& mainText, const TQVString& version,
                                      const TQVString& changes, const TQVString& id, bool newer,
                                      std::unique_ptr<QVXMLDataset> manifest)
{
    TElTreeItem* row = ElTree2->Items().AddItem(nullptr);
    // From here the row owns the manifest and ElTree2ItemDeletion frees it. A null manifest is
    // allowed; InstallVersion then does nothing for the row.
    row->Data = manifest.release();
    row->SetOwnerHeight(false);
    row->SetHeight(VersionsRowHeight);
    row->SetItalic(newer);
    // The columns first: the main text sorts the row into place.
    row->SetColumnText(0, version);
    row->SetColumnText(1, changes);
    row->SetColumnText(2, "20 MB");
    row->SetColumnText(3, id);
    row->SetText(mainText);
    return row;
}

QVXMLDataset* TVersions::RowManifest(TElTreeItem* row)
{
    // The pointer is borrowed: it is valid only as long as the row.
    return row == nullptr ? nullptr : static_cast<QVXMLDataset*>(row->Data);
}

void TVersions::processMessages()
{
    // The hook replaces the application's message loop entirely when set; with neither of them the
    // call does nothing.
    if (ProcessMessagesCall)
        ProcessMessagesCall();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

void TVersions::InstallVersion(TElTreeItem* row)
{
    QVXMLDataset* manifest = RowManifest(row);
    if (manifest == nullptr || NEWDATAFORM == nullptr)
        return;
    QVIODServer* server = NEWDATAFORM->GetIODServer("DEFAULT", "");
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    // Failed stands for an error and for a stop through StopFlag alike, so both show the failure
    // box. A manifest that names no file ends without any message.
    switch (installFiles(*manifest, ReleaseFolderPrefix(row->ColumnText(3)))) {
    case InstallEnd::Complete:
        NEWDATAFORM->StartUpdater();
        break;
    case InstallEnd::Failed:
        ShowUpdateFailure();
        break;
    case InstallEnd::NoFiles:
        break;
    }
}

TVersions::InstallEnd TVersions::installFiles(QVXMLDataset& manifest, const TQVString& prefix)
{
    QVIODServer* server = NEWDATAFORM->GetIODServer("DEFAULT", "");
    const TQVString updateFolder = GetUpdateDir();
    if (!MakeUpdateWorkFolder(updateFolder))
        return InstallEnd::Failed;

    // Every entry is checked before anything is asked of the server: a
    // release with one entry that would leave the update folder is refused
    // whole.
    std::vector<ReleaseFile> files;
    // The list ends at the first index with an empty NAME: with names at 0 and 1 and none at 2 the
    // release has two files.
    for (int i = 0; !StopFlag.load(); ++i) {
        const TQVString name = manifest.getElementValue(releaseFile(i, "NAME"));
        if (name.empty())
            break;
        const TQVString subdir = manifest.getElementValue(releaseFile(i, "SUBDIR"));
        const TQVString entry = subdir + "\\" + name;
        if (!IsSafeUpdateEntry(entry)) {
            QV_LOG(QV_LOG_ERROR, "Update file refused, it would leave the update folder: " << entry);
            return InstallEnd::Failed;
        }
        // With the prefix rel\7\, SUBDIR bin and NAME a.dll, the id is rel\7\bin\a.dll and the
        // entry bin\a.dll. Without a SUBDIR the id is rel\7\a.dll, with no doubled separator,
        // while the entry is \a.dll.
        files.push_back({prefix + (subdir.empty() ? TQVString() : subdir + "\\") + name, entry});
    }
    // A stop also ends the loop above, perhaps halfway through the manifest; the shortened list
    // must not pass for the whole release.
    if (StopFlag.load())
        return InstallEnd::Failed;
    if (files.empty())
        return InstallEnd::NoFiles;
    const IODServerConnections first = GetIODServerConnections(server);
    if (first.control == nullptr)
        return InstallEnd::Failed;
    // The requests go out over the control connection; the wait below looks for the files on the
    // data connection under the same ids.
    for (const ReleaseFile& file : files)
        first.control->addFile(file.Id);

    // Made only after the early exits, which therefore have no window to close. From here on each
    // way out resets it, through fail or at the end, since ProgressWindow promises null when no
    // installation runs.
    m_progress = std::make_unique<TUpdateForm_>();
    TUpdateForm_& progress = *m_progress;
    // Each file counts 100 steps, so three files give a range of 0 to 300.
    const int32_t maximum = static_cast<int32_t>(files.size()) * 100;
    progress.gau_Update->SetRange(0, maximum);
    progress.gau_Update->SetPosition(0);
    progress.gau_Update->SetCaption(std::to_string(progress.gau_Update->Percent()) + "%%");
    CentreOnMonitor(&progress, MonitorIndexAtCursor());

    // The files written so far: they go again when the release is not
    // complete, so that no part of it waits for a later updater.
    std::vector<std::string> written;
    // Removes the files listed so far and closes the progress window; folders that were created
    // stay. The error_code overload keeps a failed removal from throwing, so the rest are still
    // tried. The reference to the progress window is dead afterwards, which is why callers return
    // at once.
    const auto fail = [&] {
        for (const std::string& path : written) {
            std::error_code error;
            std::filesystem::remove(path, error);
        }
        m_progress.reset();
        return InstallEnd::Failed;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const ReleaseFile& file = files[i];
        const TQVString target = UpdateEntryFile(updateFolder, file.Entry);
        bool arrived = false;
        // Three ways lead out: the file was written and arrived is set, fail ends the
        // installation, or StopFlag is raised and arrived stays false.
        while (!StopFlag.load()) {
            {
                // The pair as it stands: the supervisor may replace it meanwhile,
                // and a replaced one goes at once (nothing holds it during the
                // wait below).
                const IODServerConnections pair = GetIODServerConnections(server);
                if (pair.data == nullptr) {
                    QV_LOG(QV_LOG_ERROR, "Update file " << file.Id << " did not come: no data connection");
                    return fail();
                }
                if (pair.data->getFile(file.Id, false) != nullptr) {
                    // The call above, with false, only tests whether the block is there; this one,
                    // with true, hands it to TakenFile, which holds it to the end of this scope.
                    // Should it yield null after all, the loop starts over with a fresh look at
                    // StopFlag and the connections.
                    const TakenFile block(pair.data->getFile(file.Id, true));
                    if (block.get() == nullptr)
                        continue;
                    // A block can also be the notice that the file will not come. It has to be
                    // recognised before the write, or the notice would be stored as the file's
                    // content; one such file ends the whole release.
                    if (FileNotComing(block.get())) {
                        QV_LOG(QV_LOG_ERROR, "Update file " << file.Id << " did not come from the server");
                        return fail();
                    }
                    std::error_code error;
                    // The error is not looked at here; the result of the write below decides.
                    std::filesystem::create_directories(
                        std::filesystem::path(std::string(target)).parent_path(), error);
                    const size_t size = GlobalSize(block.get());
                    const char* data = static_cast<const char*>(GlobalLock(block.get()));
                    std::string problem;
                    // A null lock has two meanings: with a size above 0 the content cannot be
                    // read, which counts as a failed write, and with size 0 the file is empty and
                    // is written as such.
                    const FileWriteEnd end =
                        data == nullptr && size > 0
                            ? FileWriteEnd::NotCreated
                            : WriteFileSafely(target, std::string_view(data == nullptr ? "" : data, size),
                                              0644, problem);
                    if (data != nullptr)
                        GlobalUnlock(block.get());
                    if (end != FileWriteEnd::Written) {
                        QV_LOG(QV_LOG_ERROR, "Update file " << file.Id << " cannot be written: " << problem);
                        return fail();
                    }
                    // Listed only after a complete write, so fail removes exactly the files this
                    // run has finished.
                    written.push_back(target);
                    arrived = true;
                    break;
                }
            }
            // Waits up to 100 ms. A signal leads straight back to the look for this file, as it
            // may concern another one; after a timeout, or without an event, the interface gets
            // its turn first.
            if (ResultEvent == nullptr || ResultEvent->wait(100) != WAIT_OBJECT_0)
                processMessages();
        }
        // Only a stop leads here, as the other failures have already returned.
        if (!arrived) {
            QV_LOG(QV_LOG_WARN, "Update stopped before " << file.Id << " arrived");
            return fail();
        }
        // (1 / maximum + i) x 100, the fraction cut off: the bar shows the
        // files done before this one.
        progress.gau_Update->SetPosition(static_cast<int32_t>((1.0 / maximum + double(i)) * 100.0));
        progress.gau_Update->SetCaption(std::to_string(progress.gau_Update->Percent()) + "%%");
        SetUpdateLabel(progress.Label3, file.Id);
        SetUpdateLabel(progress.Label5, target);
        processMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Every file is written, so the list is dropped without removing anything. The progress window
    // closes before InstallVersion starts the updater.
    m_progress.reset();
    return InstallEnd::Complete;
}

#pragma once
// The versions window: the releases the "DEFAULT" server offers, one row per
// release manifest, the newest first; the user installs one of them. The
// start-up sequence makes the one instance, hidden; the update check over the
// server fills its rows and installs its first row directly.
//
// Installing fetches every file of the release over the server's
// connections into the update folder, with the progress window, and starts
// the updater only when every file was written.

#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <functional>
#include <memory>

class QVXMLDataset;
class TElTree;
class TElTreeItem;
class TPanel;
class TUpdateForm_;
class TVistaOptik;
class TzColorBtn;

class TVersions : public TForm
{
public:
    explicit TVersions(QWidget* owner);
    ~TVersions() override;

    TVersions(const TVersions&) = delete;
    TVersions& operator=(const TVersions&) = delete;

    HWND Handle() const { return m_handle; }

    // "Abbrechen": hides the window.
    void btnCancelClick(QObject* sender);
    // "Installieren": asks, then installs the selected row.
    void btnInstallClick(QObject* sender);
    // Orders rows by the creation key of their main texts (date and time),
    // not by the texts themselves.
    void ElTree2CompareItems(TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2);
    // Frees the row's release manifest.
    void ElTree2ItemDeletion(TElTree* sender, TElTreeItem* item);

    // A row for one release: main text DATE + " " + TIME, the columns
    // version, description, "20 MB" and the id (hidden), italic when newer;
    // the row owns the manifest from now on. It sorts into place at once.
    TElTreeItem* AddVersionRow(const TQVString& mainText, const TQVString& version, const TQVString& changes,
                               const TQVString& id, bool newer, std::unique_ptr<QVXMLDataset> manifest);
    // The row's release manifest, null when it has none.
    static QVXMLDataset* RowManifest(TElTreeItem* row);

    // Fetches every file of the row's release from the "DEFAULT" server into
    // the update folder and starts the updater when all were written. A
    // failure shows the error box and starts nothing. Nothing without a row,
    // a manifest or a server with both connections.
    void InstallVersion(TElTreeItem* row);

    // The progress window while an installation runs, else null.
    TUpdateForm_* ProgressWindow() const { return m_progress.get(); }
    // Lets the interface process its messages while a file is awaited and
    // after each file; empty: the application's ProcessMessages.
    std::function<void()> ProcessMessagesCall;

    TElTree* ElTree2 = nullptr;
    TPanel* panMenu = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TzColorBtn* btnInstall = nullptr;
    TVistaOptik* Skin = nullptr;

private:
    void processMessages();
    enum class InstallEnd
    {
        Complete,
        NoFiles,
        Failed
    };
    // Requests, awaits and writes every file of the release.
    InstallEnd installFiles(QVXMLDataset& manifest, const TQVString& prefix);

    HWND m_handle = nullptr;
    std::unique_ptr<TUpdateForm_> m_progress;
};

// The instance; null until the start-up sequence makes it.
extern TVersions* Versions;

// The server folder of a release: its id up to and including the last "\" or
// "/"; empty when the id has no folder.
TQVString ReleaseFolderPrefix(const TQVString& id);

#include "UserSwitchCalls.h"

#include "GuardedImageLoad.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RisUser.h"
#include "ServerSettingsQueries.h"
#include "ServerUserCalls.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TChangeCWForm.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "TKeyboard.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "ToolTreeCalls.h"
#include "UserSettingsQueries.h"
#include "WorklistQueries.h"

#include <exception>
#include <functional>

namespace {

// One step of the user switch: its failure is logged and the next runs.
void RunUserSwitchStep(const char* name, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        QV_LOG(QV_LOG_ERROR, "SetCurrentUser " << name << ": " << error.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "SetCurrentUser " << name << " failed");
    }
}

void ShowUserCaption()
{
    if (NavigationForm != nullptr)
        NavigationForm->SetCaption(ServerUserCaption(CurrentDataServerName, CurrentUserName));
}

} // namespace

void FetchClientSettingsOnce()
{
    if (ClientSettingsRead || NEWDATAFORM == nullptr)
        return;
    // FetchServerSettings already requests all four settings files
    // (RAZUzoruv.ini, IODOverlay.ini and the two HL7 templates); asking for
    // them here too would fetch each one twice.
    NEWDATAFORM->FetchServerSettings();
}

void SetCurrentUser(int32_t userId)
{
    TNEWDATAFORM* form = NEWDATAFORM;
    if (form == nullptr)
        return;
    QVIODServer* server = form->GetIODServer("DEFAULT", "");
    if (server == nullptr)
        return;
    const IODServerConnections pair = GetIODServerConnections(server);
    if (pair.control == nullptr || pair.data == nullptr)
        return;

    if (userId == -1 && CurrentRisUserID == -1) {
        TIniFile ini(GetConfigDir() + "zuvor.ini");
        const int32_t lastId = ini.ReadInteger("ViewerSettings", "LastUserID", 1);
        const TQVString lastName = ini.ReadString("ViewerSettings", "LastUserName", "No User");
        if (lastName != "No User" && !lastName.empty()) {
            int32_t resolved = -1;
            queryIODInternalRisUserID(resolved, lastName);
            CurrentUserName = AnsiLowerCase(lastName);
            if (resolved >= 0)
                CurrentRisUserID = resolved;
            else if (lastId >= 0)
                CurrentRisUserID = lastId;
        }
        ShowUserCaption();
    } else if (SaveUser && CurrentUserName != "No User" && !CurrentUserName.empty()) {
        TIniFile ini(GetConfigDir() + "zuvor.ini");
        ini.WriteInteger("ViewerSettings", "LastUserID", CurrentRisUserID);
        ini.WriteString("ViewerSettings", "LastUserName", CurrentUserName);
    }

    try {
        FetchClientSettingsOnce();
    } catch (...) {
        // The settings stay as they were; the user's own settings follow.
    }

    RunUserSwitchStep("remote nodes", [] {
        if (!RemoteNodesLoaded)
            queryIODRemoteDicom();
    });
    RunUserSwitchStep("printers", [] {
        if (!DicomPrintersLoaded)
            queryIODDcmPrinter();
    });
    RunUserSwitchStep("tool trees", [] { RefillNavigationToolTrees(); });
    RunUserSwitchStep("tools", [] { queryIODTools(CurrentRisUserID); });
    RunUserSwitchStep("standard presets", [] {
        if (ChangeCWForm != nullptr)
            ChangeCWForm->FillStandardPresets();
    });
    RunUserSwitchStep("presets", [] {
        queryIODCWPresets(CurrentRisUserID);
        // Without the database the user's presets are the local file's.
        if (NoDatabase && ChangeCWForm != nullptr)
            ChangeCWForm->LoadLocalPresets();
    });
    RunUserSwitchStep("default shortcuts", [] {
        if (Keyboard != nullptr)
            Keyboard->ApplyAllDefaults();
    });
    RunUserSwitchStep("shortcuts", [] {
        queryIODShortcuts(CurrentRisUserID);
        if (NoDatabase && Keyboard != nullptr)
            Keyboard->LoadLocalShortcuts();
    });
    RunUserSwitchStep("worklists", [] { queryIODWPLists(); });
}

namespace {

// Loads a tree item into the viewers under the loading flag; what the load
// throws is logged.
void OpenTreeItem(TNEWDATAFORM& form, TElTreeItem* item)
{
    // A worklist entry opens under the navigator's own ItemOpening, which
    // must still hold when this load is done.
    const bool wasOpening = ItemOpening;
    ItemOpening = true;
    RunGuardedImageLoad([&] {
        if (form.ListLoadCall)
            form.ListLoadCall(item, nullptr, true);
        else
            form.ImageLoadHandler(item, nullptr, true);
    });
    ItemOpening = wasOpening;
}

} // namespace

void TNEWDATAFORM::OpenFirstTreeItem()
{
    TElTree* tree = NavigatorTreeCall ? NavigatorTreeCall() : nullptr;
    TElTreeItem* first = tree != nullptr ? tree->Items().GetFirstNode() : nullptr;
    if (first != nullptr && !AddToTreeMode)
        OpenTreeItem(*this, first);
    AddToTreeMode = false;
}

namespace {

// The first study item of the tree that is the called one; null when none.
TElTreeItem* FindCalledStudyItem(TElTree* tree)
{
    if (tree == nullptr)
        return nullptr;
    for (TElTreeItem* patient = tree->Items().GetFirstNode(); patient != nullptr; patient = patient->GetNextSibling()) {
        for (TElTreeItem* study = patient->GetFirstChild(); study != nullptr; study = study->GetNextSibling()) {
            auto* data = static_cast<TItemData*>(study->Data);
            if (data != nullptr && RowMatchesCall(data->GetDataset()))
                return study;
        }
    }
    return nullptr;
}

} // namespace

void TNEWDATAFORM::OpenCalledStudy()
{
    if (AddToTreeMode) {
        AddToTreeMode = false;
        return;
    }
    TElTree* tree = NavigatorTreeCall ? NavigatorTreeCall() : nullptr;
    TElTreeItem* study = FindCalledStudyItem(tree);
    if (study == nullptr) {
        OpenFirstTreeItem();
        return;
    }
    if (study->Parent() != nullptr)
        study->Parent()->Expand(false);
    study->Expand(true);
    OpenTreeItem(*this, study);
}

bool TNEWDATAFORM::IsCalledStudyInTree()
{
    return FindCalledStudyItem(NavigatorTreeCall ? NavigatorTreeCall() : nullptr) != nullptr;
}

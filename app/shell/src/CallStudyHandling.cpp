/*
 * Turns the name/value pairs of an incoming call into what the viewer shows. The pairs are copied
 * once and read twice: first as text for the log, the status window and later messages, then to
 * set the user and the search keys. The series queries fill the navigator tree, and the outcome is
 * judged by what that tree holds afterwards. The called accession number travels between these
 * steps as a global, so it is reset before each call and set before the queries run.
 */
#include "CallStudyHandling.h"

#include "CallPatientKeys.h"
#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "PatientTreeCompletion.h"
#include "QVCallStudyEvent.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVException.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "RisUser.h"
#include "SeriesQueries.h"
#include "ServerSettingsQueries.h"
#include "ServerUserCalls.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TfrmMessage.h"
#include "TfrmNoStudy.h"
#include "TIODStatusForm.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "ViewportServices.h"
#include "TREPORT_FORM.h"
#include "UserSwitchCalls.h"
#include "WindowPlacement.h"

#include <memory>
#include <vector>

namespace {

// A call under way; a call entered meanwhile (messages run while the queries
// wait) is ignored.
bool CallStudyBusy = false;

// The detail text's lines, the log text's pieces.
void DescribeCall(const ValuePairList& pairs, TQVString& details, TQVString& logText)
{
    for (const auto& [name, value] : pairs) {
        details += name + (name == "Username" ? "\t\t" : "\t\t\t\t") + value + "\n";
        // Each piece keeps its trailing separator: ai_id 12 and Username abc give "ai_id:12,
        // Username:abc, ".
        logText += name + ":" + value + ", ";
    }
}

// The second pass: the call keys, and the user switch for "Username".
CallPatientKeys ApplyCallPairs(const ValuePairList& pairs)
{
    for (const auto& [name, value] : pairs) {
        if (name == "Username") {
            CurrentUserName = value;
            if (NavigationForm != nullptr)
                NavigationForm->SetCaption(ServerUserCaption(CurrentDataServerName, CurrentUserName));
            // Stays -1 unless the query fills it in; -1 is then compared and passed on like any
            // other ID.
            int32_t id = -1;
            queryIODInternalRisUserID(id, value);
            // A call naming the user already active skips the switch, though the name and caption
            // above are set again.
            if (id != CurrentRisUserID) {
                CurrentRisUserID = id;
                SetCurrentUser(id);
            }
        } else if (name == "ai_id") {
            const TQVString accession = TrimCallValue(value);
            // An accession number of "0" counts as none, so the check for the called study after
            // the queries is skipped.
            CalledAccessionNumber = accession == "0" ? TQVString() : accession;
            CalledStudyId.clear();
        }
    }
    return ReadCallPatientKeys(pairs);
}

} // namespace

bool TellCalledStudyNotFound(const TQVString& message, const TQVString& details)
{
    if (MessageStudyNotFound == 1) {
        auto dialog = std::make_unique<TfrmNoStudy>(nullptr);
        // When SetMessage returns false, the unique_ptr still owns the dialog and destroys it
        // here; release() hands it over only when it is to be shown.
        if (dialog->SetMessage(message, details))
            CentreOnMonitorFrame(dialog.release(), MonitorIndexAtCursor()); // frees itself once closed
        return false;
    }
    if (MessageStudyNotFound == 3) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(1390);
        return false;
    }
    return true;
}

void ExpandFirstPatient(TElTree* tree)
{
    TElTreeItem* patient = tree != nullptr ? tree->Items().GetFirstNode() : nullptr;
    if (patient == nullptr)
        return;
    patient->Expand(false);
    if (TElTreeItem* study = patient->GetFirstChild())
        study->Expand(true);
}

namespace {

void HandleCall(TNEWDATAFORM& form, const IODServerConnections& pair, const ValuePairList& pairs,
                const TQVString& details)
{
    TElTree* tree = form.NavigatorTreeCall ? form.NavigatorTreeCall() : nullptr;
    // In add mode the viewports, results and tree rows of earlier calls stay and the counter goes
    // up; otherwise everything is emptied and counting restarts at 0.
    if (!AddToTreeMode) {
        form.Viewports->ClearAllViewports();
        pair.control->cleaerAll();
        pair.data->clearResults();
        form.ViewerGrid->SetTileLayoutOnAllViewports(1);
        if (tree != nullptr)
            tree->Items().Clear();
        AddedQueryCount = 0;
    } else {
        ++AddedQueryCount;
    }
    if (NavigationForm != nullptr && NavigationForm->ElPageControl1 != nullptr)
        NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page1);

    FetchClientSettingsOnce();

    // Must come before the queries and the checks after them: besides returning the keys, it
    // switches the user and sets the called accession number.
    const CallPatientKeys keys = ApplyCallPairs(pairs);
    // The queries below ask for nothing then; the view stays empty, so the
    // patient shown before is not taken for the called one.
    if (!CallSearchesByAKey(keys))
        QV_LOG(QV_LOG_WARN, "Call: MORVIK opens nothing, RAZUzoruv.ini [Corba] searches by none of its keys ("
                                << UnsearchedCallKeys(keys) << ")");
    if (!DicomPrintersLoaded)
        queryIODDcmPrinter();
    if (!RemoteNodesLoaded)
        queryIODRemoteDicom();

    // A server that did not answer has not said that it holds nothing.
    bool unanswered = false;
    // One timeout marks the whole call. With three patient IDs, if the second query times out and
    // the others add no rows, the user gets the unanswered text, not the one saying that no images
    // exist.
    const auto query = [&](const TQVString& id) {
        if (queryIODSeriesfromCorba(id, keys.familyName, keys.givenName, keys.birthDate, keys.sex) ==
            IODQueryEnd::TimedOut)
            unanswered = true;
    };
    // Without patient IDs one query still runs, carrying name, birth date and sex; with two IDs
    // there are two queries, each with those same values.
    if (keys.patientIds.empty()) {
        query("");
    } else {
        for (const TQVString& id : keys.patientIds)
            query(id);
    }
    CompletePatientTree(form, tree);

    // A missing tree counts as empty, which also keeps the accession check below from running
    // without one.
    const bool empty = tree == nullptr || tree->Items().GetFirstNode() == nullptr;
    if (empty) {
        const TQVString text =
            unanswered ? UnansweredQueryText() : TQVString("Es konnten keine Bilder im PACS gefunden werden.");
        ShowServerMessage(MonitorIndexAtCursor(), 0, text,
                          "Corba Nachricht von Morvik: \n" + details);
    } else if (!CalledAccessionNumber.empty() && !form.IsCalledStudyInTree()) {
        // False means the not-found rule has dealt with the call, so the patient is merely
        // expanded; true falls through to opening the study.
        if (!TellCalledStudyNotFound("Es konnte keine passende Untersuchung mit der übergebenen AccessionNumber "
                                     "gefunden werden.",
                                     "Corba Nachricht von Morvik: \n" + details)) {
            ExpandFirstPatient(tree);
            return;
        }
    }
    form.OpenCalledStudy();
}

} // namespace

void onCallStudyEvent(QVCallStudyEvent* event)
{
    TNEWDATAFORM* form = NEWDATAFORM;
    if (form == nullptr || event == nullptr)
        return;
    QVIODServer* server = form->GetIODServer("DEFAULT", "");
    if (server == nullptr)
        return;
    const IODServerConnections pair = GetIODServerConnections(server);
    if (pair.control == nullptr || pair.data == nullptr || CallStudyBusy)
        return;
    CallStudyBusy = true;
    // Resets the flag on every way out, exceptions included. It is set up after the early returns,
    // so a nested call that is turned away leaves the outer call's flag alone.
    struct EndOfCall {
        ~EndOfCall() { CallStudyBusy = false; }
    } end;

    if (AutoCloseMessageBoxOnLoad) {
        CloseAllServerMessages();
        TfrmNoStudy::CloseAll();
        if (ReportForm != nullptr)
            ReportForm->hide();
    }
    // Without this, a call that carries no ai_id would be checked against the accession number of
    // the call before it.
    CalledAccessionNumber.clear();
    CalledStudyId.clear();

    // Messages run while the queries wait: the call's own copy.
    const ValuePairList pairs = event->getValuePairs();
    TQVString details;
    TQVString logText;
    DescribeCall(pairs, details, logText);
    if (IODStatusForm != nullptr && IODStatusForm->isVisible())
        IODStatusForm->AddCallEntry("Aufruf: RIS", details);
    QV_LOG(QV_LOG_INFO, "Call: MORVIK (" << logText << ")");

    // An exception ends the call with a log entry instead of reaching the caller; changes already
    // made, such as a cleared tree or a switched user, are not undone.
    try {
        HandleCall(*form, pair, pairs, details);
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "onCallStudyEvent qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "onCallStudyEvent bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "onCallStudyEvent unknown exception");
    }
}

/*
 * Runs the request dialog of one offline study. FormShow reads the TItemData behind StudyItem and
 * settles on one of two states: OK alone, or "Anfordern" with "Abbrechen". btnSendClick checks the
 * server, builds the HL7 text, marks the study and only then hands the message to the control
 * connection. StudyItem must be set before the dialog shows, and the StudyQueryCalls hooks may be
 * unset, so each is tested before its call.
 */
#include "TTAnfordern.h"

#include "StudyQueryCalls.h"

#include "DicomDisplayFormats.h"
#include "IQVDataset.h"
#include "QVControlConnection.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QueryFormLabels.h"
#include "QVLog.h"
#include "RowValues.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"

#include <QLabel>

TTAnfordern* TAnfordern = nullptr;

namespace {

constexpr int32_t RequestDialogWidth = 661;
constexpr int32_t RequestDialogHeight = 246;
constexpr int32_t OnDiscStatus = 200;

// Gives an empty text while no language table is loaded, so callers need no check of their own.
TQVString requestText(int32_t number)
{
    return TextTable != nullptr ? TextTable->GetText(number) : TQVString();
}

// The cast is unchecked: StudyItem has to come from a tree whose items carry a TItemData in Data.
// The result is null for no item and for an item without data.
TItemData* studyData(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

} // namespace

// The owner is ignored and the form has no parent, so no parent widget deletes it.
TTAnfordern::TTAnfordern(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(RequestDialogWidth, RequestDialogHeight);
    SetCaption("Untersuchung ist Offline");
    OnShow = [this] { FormShow(); };

    Label13 = MakeQueryFormLabel(this, "Label13", "Patient:", QRect(16, 44, 110, 16), false);
    Label1 = MakeQueryFormLabel(this, "Label1", "Untersuchung:", QRect(16, 70, 110, 16), false);
    Label3 = MakeQueryFormLabel(this, "Label3", "__________________", QRect(130, 44, 515, 16), false);
    Label4 = MakeQueryFormLabel(this, "Label4", "__________________", QRect(130, 70, 515, 16), false);
    Label2 = MakeQueryFormLabel(this, "Label2",
                          "Die ausgewähle Untersuchung ist Offline. Soll die Untersuchung angefordert werden?",
                          QRect(16, 104, 629, 48), false);
    Label2->setWordWrap(true);
    btnCancel = MakeQueryFormButton(this, "btnCancel", "Abbrechen", QRect(500, 190, 145, 36));
    btnSend = MakeQueryFormButton(this, "btnSend", "Anfordern", QRect(345, 190, 145, 36));
    // Takes the same place as btnCancel. FormShow makes exactly one of the two visible once it has
    // a study row.
    btnOK = MakeQueryFormButton(this, "btnOK", "OK", QRect(500, 190, 145, 36));
    btnCancel->OnClick = [this] { btnCancelClick(); };
    btnSend->OnClick = [this] { btnSendClick(); };
    btnOK->OnClick = [this] { btnOKClick(); };

    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(btnCancel);
    Skin->ThemeColorButton(btnSend);
    Skin->ThemeColorButton(btnOK);
    Skin->SetCaption("Untersuchung ist Offline");
    // The German captions given above stay when there is no language table.
    if (TextTable != nullptr) {
        btnCancel->SetCaption(requestText(27));
        btnOK->SetCaption(requestText(250));
        btnSend->SetCaption(requestText(684));
    }
    RegisterToolFormWindow(this, "TTAnfordern", nullptr);
}

TTAnfordern::~TTAnfordern()
{
    // Undoes the registration made at the end of the constructor. The global is cleared only if it
    // still points to this instance.
    ForgetToolFormWindow(this);
    if (TAnfordern == this)
        TAnfordern = nullptr;
}

void TTAnfordern::FormShow()
{
    if (StudyItem == nullptr || !studyquery::ControllerPresent())
        return;
    // Emptied before the row is looked up, so a study without a dataset shows blanks and not the
    // patient of the previous show.
    Label3->clear();
    Label4->clear();
    TItemData* data = studyData(StudyItem);
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    if (row == nullptr)
        return;
    // The disc comes before the request mark: a study with disc status 200 that was also requested
    // shows the disc text (680, the number, a blank, 681), not text 682. Either condition leaves
    // only OK; a study with neither gets text 683 and the two request buttons.
    const bool onDisc = data->GetDiscStatus() == OnDiscStatus;
    const bool closedOnly = onDisc || data->IsRequested();
    if (onDisc)
        Label2->setText(QString::fromStdString(requestText(680) + TQVString(data->GetDiscNumber()) + " " +
                                               requestText(681)));
    else
        Label2->setText(QString::fromStdString(requestText(data->IsRequested() ? 682 : 683)));
    btnOK->setVisible(closedOnly);
    btnSend->setVisible(!closedOnly);
    btnCancel->setVisible(!closedOnly);

    TQVString patient = rowvalues::Text(row, 0x0010, 0x0010);
    // The birth date is added only if the row carries it, as " *" and the formatted date after the
    // name.
    if (const auto birth = rowvalues::Find(row, 0x0010, 0x0030))
        patient += " *" + FormatDicomDate(*birth);
    Label3->setText(QString::fromStdString(patient));
    const TQVString description =
        StudyQueryCalls.StudyDescriptionText ? StudyQueryCalls.StudyDescriptionText(data) : TQVString();
    // An accession number "A17" ends the line with "  (Acc: A17)"; an empty one adds nothing, not
    // even the brackets.
    const TQVString accession = data->GetAccessionNumber();
    const TQVString study = rowvalues::Text(row, 0x0008, 0x0060) + " " + description + " " + data->GetStudyDate() +
                            " " + data->GetStudyTime() +
                            (accession.empty() ? TQVString() : TQVString("  (Acc: " + accession + ")"));
    Label4->setText(QString::fromStdString(study));
}

void TTAnfordern::btnSendClick()
{
    if (!studyquery::ControllerPresent())
        return;
    // Both connections must exist, although only the control connection is used below. Otherwise
    // the click does nothing: the dialog stays open and the study unmarked.
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return;
    if (StudyItem == nullptr) {
        Close();
        return;
    }
    TItemData* data = studyData(StudyItem);
    if (data == nullptr || data->GetDataset() == nullptr)
        return;
    // The text first: a study is marked requested only when a request goes.
    const TQVString message = StudyQueryCalls.BuildHL7FromTemplate
                                  ? StudyQueryCalls.BuildHL7FromTemplate(StudyItem, "IODHL7Template.ini")
                                  : TQVString();
    // Also reached when the template hook is unset. The dialog stays open and the study unmarked,
    // so the user can try again or cancel.
    if (message.empty()) {
        QV_LOG(QV_LOG_ERROR, "Study not requested: IODHL7Template.ini is missing or empty");
        if (Application != nullptr)
            Application->MessageBox(MissingRequestTemplateText, Caption(), MB_OK);
        return;
    }
    Label3->clear();
    Label4->clear();
    // All checks are behind this point, so the mark and the redraw come just before the request
    // goes. The connection receives a copy of the row, while the tree item keeps its own dataset.
    data->SetRequested(1);
    StudyItem->RedrawItem(true);
    Close();
    server->controlConnection->addHL7Request(message, rowvalues::Copy(data->GetDataset()));
}

void TTAnfordern::btnCancelClick()
{
    Close();
}

void TTAnfordern::btnOKClick()
{
    Close();
}

void TTAnfordern::SpeedButton114Click(QObject*)
{
    // The hook returns true when it has dealt with the click itself. Show is the fallback for an
    // unset hook or a false result.
    if (!StudyQueryCalls.RequestFromMenuBand || !StudyQueryCalls.RequestFromMenuBand(this))
        Show();
}

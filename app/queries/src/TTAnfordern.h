#pragma once
// The request dialog of an offline study ("Untersuchung ist Offline"): it
// shows the patient and the study of StudyItem and whether the study lies
// on a disc, was requested already, or can be requested; "Anfordern" marks
// it requested and sends the HL7 request built from IODHL7Template.ini to
// the "DATA" server. The start-up sequence makes the one instance, hidden;
// closing hides it. GUI thread only.

#include "TForm.h"

class QLabel;
class TElTreeItem;
class TVistaOptik;
class TzColorBtn;

class TTAnfordern : public TForm
{
public:
    explicit TTAnfordern(QWidget* owner);
    ~TTAnfordern() override;

    TTAnfordern(const TTAnfordern&) = delete;
    TTAnfordern& operator=(const TTAnfordern&) = delete;

    // The offline study to request (not owned); set before the dialog shows.
    TElTreeItem* StudyItem = nullptr;

    QLabel* Label13 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TzColorBtn* btnSend = nullptr;
    TzColorBtn* btnOK = nullptr;
    // The form owns it.
    TVistaOptik* Skin = nullptr;

    // The texts and buttons of StudyItem's state.
    void FormShow();
    // "Anfordern".
    void btnSendClick();
    void btnCancelClick();
    void btnOKClick();
    // The first band's request button: the dialog centred on the active
    // viewport's monitor and shown, not modal.
    void SpeedButton114Click(class QObject* sender);
};

// The instance; null until the start-up sequence makes it.
extern TTAnfordern* TAnfordern;

// Shown when the request template gives no text.
inline constexpr const char* MissingRequestTemplateText =
    "Die Vorlage IODHL7Template.ini fehlt oder ist leer. Die Untersuchung wurde nicht angefordert.";

#pragma once
// The MPR settings dialog "MPR Einstellungen": the image count and spacing of
// the oblique views. The start-up makes the one instance (frmMPRConfig); the
// menu band shows it without modality on the active viewport's monitor.
// "Speichern" checks both values (count 3 to 1000, an even count made odd;
// spacing 0.5 to 50 mm, "," taken as the decimal point), writes them to
// zuvor.ini and computes the oblique views of every shown MPR source again.
// GUI thread only.

#include "TForm.h"
#include "WinWindows.h"

class TEdit;
class TVistaOptik;
class TzColorBtn;
struct ProgramContext;

class TMPRConfig : public TForm
{
public:
    // program: whose store and viewer windows "Speichern" looks through for
    // the MPR sources shown.
    explicit TMPRConfig(ProgramContext& program, QWidget* parent = nullptr);
    ~TMPRConfig() override;

    // OnShow: the fields from MPRSliceCount and MPRSliceThickness.
    void FormShow();
    // "Standard Werte": 21 and 5.0 into the fields.
    void btnDefaultClick();
    // "Speichern": refused values keep the dialog open with an error window.
    void btnSaveClick();
    // "Abbrechen".
    void btnCancelClick();

    TEdit* ed_Count = nullptr;
    TEdit* ed_Thickness = nullptr;
    TzColorBtn* btnDefault = nullptr;
    TzColorBtn* btnSave = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TVistaOptik* Skin = nullptr;

    HWND Handle() const { return m_handle; }

private:
    ProgramContext& m_program;
    HWND m_handle = nullptr;
};

// The one instance, made by the start-up.
extern TMPRConfig* frmMPRConfig;

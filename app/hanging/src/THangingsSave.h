#pragma once
// The dialog "Hängung speichern": once a user has arranged a study over the
// monitors, this keeps that arrangement as a hanging protocol so the next
// study of its kind opens the same way. It is one ViewerStudyHangings row on
// the "DEFAULT" server (the key's old rows deleted first when asked); the
// study's protocols are then read again into the hanging manager so the new
// one counts at once. The start-up sequence makes the one instance, hidden; the
// menu band's save-hanging button shows it. The form keeps nothing between
// two saves: every value comes from its controls, the viewports and the
// navigator when Save is pressed. GUI thread only.

#include "ControllerGlobals.h"
#include "TForm.h"
#include "TQVString.h"
#include "WinWindows.h"

#include <chrono>
#include <cstdint>
#include <functional>

class QLabel;
class TCheckBox;
class TEdit;
class TElTreeItem;
class TFORM_MAIN;
class TPanel;
class TRadioButton;
class TVistaOptik;
class TzColorBtn;

class THangingsSave : public TForm
{
public:
    // viewers: the viewer windows of every monitor whose layout is saved.
    THangingsSave(QWidget* owner, const ViewerTable& viewers);
    ~THangingsSave() override;

    THangingsSave(const THangingsSave&) = delete;
    THangingsSave& operator=(const THangingsSave&) = delete;

    // The window of the form in the window table (class "THangingsSave").
    HWND Handle() const { return m_handle; }

    // Each show: the delete box ticked and enabled, the suffix emptied, the
    // study description of the study shown in Label2 (empty when none).
    void FormShow();
    // Shows the hanging manager (tool 1060 of the navigator).
    void btnShowClick(QObject* sender);
    void btnCancelClick(QObject* sender);
    // Builds and sends the statements, reads the study's protocols again and
    // closes the form; without the "DEFAULT" server and both its connections
    // nothing happens and the form stays open.
    void btnSaveClick(QObject* sender);

    // The texts of one viewer window for the insert's value list: its tile
    // layout code, its Options and its series rule (quoted). A window that
    // is missing, hidden or shows no series gives "0", "0" and "''".
    TQVString ViewportLayoutText(TFORM_MAIN* viewer);
    TQVString ViewportOptionsText(TFORM_MAIN* viewer);
    TQVString ViewportValueText(TFORM_MAIN* viewer, bool useDescription);

    TPanel* Panel1 = nullptr;
    TPanel* Panel2 = nullptr;
    TPanel* Panel3 = nullptr;
    TPanel* Panel14 = nullptr;
    TPanel* Panel4 = nullptr;
    TCheckBox* ElCheckBox2 = nullptr;
    TzColorBtn* btnShow = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TEdit* edSuffix = nullptr;
    TRadioButton* ElRadioButton2 = nullptr;
    TRadioButton* ElRadioButton3 = nullptr;
    TCheckBox* ElCheckBox1 = nullptr;
    TzColorBtn* btnSave = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TVistaOptik* Skin = nullptr;

    // Runs a tool id of the navigator; by default TNavigationForm::ExecuteTool.
    std::function<void(int32_t tool)> ExecuteToolCall;
    // How long the re-reading waits for the control connection to send the
    // statements.
    std::chrono::milliseconds StatementSendLimit{5000};

private:
    // The viewer window whose series is saved: the active viewport when it
    // is shown and shows a series, else the first such window of the grid;
    // null when none.
    TFORM_MAIN* SavedViewer();
    // The study item of the series the window shows; null when its series
    // item or the study above it is not found.
    TElTreeItem* StudyItemOf(TFORM_MAIN* viewer);

    const ViewerTable& m_viewers;
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern THangingsSave* HangingsSave;

#pragma once
// The anonymise window "Anonymisieren" of an anonymised send: one row per
// header element to overwrite (RAZUzoruv.ini [AnonymizeTags], or the built-in
// PatientName row), each with its name, its tag and the new value, offered
// from the settings or taken from the first file of the work folder.
// "Senden" rewrites those elements in each ".dcm" file of the folder with
// the header modify tool (dcmodify), removes the tool's ".bak" backups and
// reads the new patient name; "Abbrechen" leaves the folder as it is.
//
// The start-up sequence makes the one instance, hidden; only the send dialog
// shows it, modally: it sets workFolder (and fileList), shows the window,
// then reads `cancelled` and, when that is false, newPatientName. GUI thread
// only; the modify run is a synchronous transfer job (the GUI keeps serving
// its messages while the tool runs).

#include "QVSingleMoveHandler.h"
#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class TDataMan;
class TPanel;
class TVistaOptik;
class TzColorBtn;

class TNewEnhancedMove : public TForm
{
public:
    // store: where the first file's object is registered while its values
    // are read.
    TNewEnhancedMove(QWidget* owner, TDataMan& store);
    ~TNewEnhancedMove() override;

    // The source files of the send, one per line; the window does not use them.
    TQVString fileList;
    // The folder of the copies, ending in "/".
    TQVString workFolder;
    // The PatientName of the anonymised files; empty when it cannot be read.
    TQVString newPatientName;
    // True after construction, after "Abbrechen" and after a modify run that
    // failed (the files are then not anonymised and must not be sent).
    bool cancelled = true;

    TPanel* Panel1 = nullptr;
    TPanel* PanelSpacing = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TPanel* panMenu = nullptr;
    QLabel* labInfo = nullptr;
    // What the send changes: the rows' elements and nothing else, and where
    // more rows are configured. Hidden while "Bitte warten ..." shows.
    QLabel* labChanges = nullptr;
    TzColorBtn* zColorBtn1 = nullptr;
    TzColorBtn* zColorBtn2 = nullptr;
    TVistaOptik* Skin = nullptr;

    // One row of the settings: group and element as four hexadecimal digits.
    struct AnonymiseRow
    {
        TQVString Group;
        TQVString Element;
        TQVString Default;
        TQVString Name;
    };
    // The rows of RAZUzoruv.ini [AnonymizeTags]: n = 1, 2, ... up to the first
    // row with an empty Group or Element; an incomplete row 1 is the built-in
    // row 0010/0010 "Anonym" "Patienten Name" and the rows go on with 2.
    static std::vector<AnonymiseRow> ReadRows();
    // The note of labChanges for the rows: each row's name and tag, then
    // that everything else is sent as it is.
    static TQVString ChangesText(const std::vector<AnonymiseRow>& rows);

    // Shows the window and returns once it is hidden again.
    void ShowModal();
    // Both buttons enabled, labInfo hidden, the rows built and filled.
    void FormShow();
    // "Abbrechen".
    void zColorBtn1Click();
    // "Senden": the edits, the name; closes the window.
    void zColorBtn2Click();
    // The rows made anew in the scroll box; "%RANDOM%" in a Default becomes
    // one draw from 0 to 32767 per row.
    void BuildRows();
    // Gives the note of labChanges the lines its text needs beside the
    // buttons: the band at the bottom grows, the rows' area above it
    // shrinks (its rows scroll), the window keeps its size.
    void FitChangesNote();
    // Empty values from the first file of the work folder.
    void FillCurrentValues();
    // The modify run over the folder's "*.dcm" files and the removal of the
    // ".bak" files. False, with an ERROR line holding the tool's output, when
    // the tool cannot start or reports a failure.
    bool ApplyEdits();
    // newPatientName from the first file of the work folder.
    void ReadPatientName();

    // The modify run's program and arguments (each value one argument, as
    // typed, in the first file's character set `charset`) and its logged text.
    QVToolCommand BuildModifyCommand(const TQVString& charset) const;
    // The names of the folder's regular files (links and folders left out),
    // in the order the folder lists them; with processMessages the GUI's
    // messages are processed after each entry.
    static std::vector<std::string> FolderFiles(const TQVString& folder, bool processMessages);
    // The first of them, with the folder; empty when there is none.
    static TQVString FirstFolderFile(const TQVString& folder);

    // The row controls of row n, found by their names; null when missing.
    TPanel* RowPanel(int32_t n) const;
    QLineEdit* RowValue(int32_t n) const;

    // The generator of "%RANDOM%"; tests seed it.
    std::mt19937 RandomSource{std::random_device{}()};

private:
    TDataMan& m_store;
    QWidget* m_rowArea = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TNewEnhancedMove* NewEnhancedMove;

#pragma once
// The series move form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TNewSeriesMove : public TForm
{
public:
    explicit TNewSeriesMove(QWidget* owner);

    // The dialog's study tree; its Tag holds the source tree it copies
    // from. Null until the dialog is built.
    class TElTree* ElTree1 = nullptr;
    // Copies the chosen source tree into the dialog's tree again.
    void TreeSelectionChange(QObject* sender);
    // The destination tree: the DICOM nodes (DicomNodeList.h).
    class TElTree* ElTree2 = nullptr;

    // Empties a temporary folder and removes it: every file directly in it
    // (a link itself, never what it points to), then the folder. What cannot
    // be removed stays, with a WARN line.
    static void DeleteFolder(const TQVString& folder);
};

// The instance; null until the start-up sequence makes it.
extern TNewSeriesMove* NewSeriesMove;

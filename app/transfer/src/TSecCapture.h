#pragma once
// The secondary capture window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TSecCapture : public TForm
{
public:
    explicit TSecCapture(QWidget* owner);

    // The destination tree: the DICOM nodes (DicomNodeList.h).
    class TElTree* ElTree1 = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TSecCapture* SecCapture;

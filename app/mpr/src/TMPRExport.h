#pragma once
// The reconstruction export form. The process entry makes one at start-up into
// MPRExport; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TMPRExport : public TForm
{
public:
    explicit TMPRExport(QWidget* parent = nullptr);

    // The destination tree: the DICOM nodes (DicomNodeList.h).
    class TElTree* ElTree1 = nullptr;
};

extern TMPRExport* MPRExport;

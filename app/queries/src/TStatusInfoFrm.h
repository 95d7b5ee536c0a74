#pragma once
// The study status information form ("Schlagwörter"): the keywords the server
// knows, ticked when the study shown carries them, and the study's deletion
// lock. The start-up sequence makes the one instance, hidden.

#include "TForm.h"

class QCheckBox;
class TElTree;

class TStatusInfoFrm : public TForm
{
public:
    explicit TStatusInfoFrm(QWidget* owner);

    // One top-level item per keyword: its text, the value in column 0, the
    // check box telling whether the study carries it; its Data is the
    // keyword's row (an IQVDataset), owned by the item.
    TElTree* ElTree1 = nullptr;
    // The study's deletion lock; set from code without running its click.
    QCheckBox* DeleteBox = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TStatusInfoFrm* StatusInfoFrm;

#pragma once
// The requests form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TTAnfordern : public TForm
{
public:
    explicit TTAnfordern(QWidget* owner);

    // The offline study to request (not owned).
    class TElTreeItem* StudyItem = nullptr;
    // The request button.
    void SpeedButton114Click(class QObject* sender);
};

// The instance; null until the start-up sequence makes it.
extern TTAnfordern* TAnfordern;

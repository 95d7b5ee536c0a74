#pragma once
// The connection status window; its pointer is frmConnectionStatus (ConnectionStatus.h). The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TIODConStatus : public TForm
{
public:
    explicit TIODConStatus(QWidget* owner);
};

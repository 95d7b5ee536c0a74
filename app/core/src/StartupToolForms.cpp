/*
 * Defines the start-up's form pointers, null until a form is assigned.
 */
#include "StartupToolForms.h"

TMPRExport* frmMPRExport = nullptr;
TMoveMonitor* frmMoveMonitor = nullptr;
TNEWCUSTOMVIEWPORT* frmNEWCUSTOMVIEWPORT = nullptr;
TNEWCUSTOMOVERLAY* frmNEWCUSTOMOVERLAY = nullptr;

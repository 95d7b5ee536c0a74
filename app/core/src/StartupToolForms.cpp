#include "StartupToolForms.h"

TMPRConfig* frmMPRConfig = nullptr;
TMPRExport* frmMPRExport = nullptr;
TMoveMonitor* frmMoveMonitor = nullptr;
TNEWCUSTOMVIEWPORT* frmNEWCUSTOMVIEWPORT = nullptr;
TNEWCUSTOMOVERLAY* frmNEWCUSTOMOVERLAY = nullptr;

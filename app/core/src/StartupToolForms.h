#pragma once
// The start-up sequence's own pointers to forms of which the process entry
// has made an instance as well: the start-up makes one more of each, owned by
// the first monitor's frame window. The other tool-form pointers are declared
// beside their classes.

class TMPRExport;
class TMoveMonitor;
class TNEWCUSTOMVIEWPORT;
class TNEWCUSTOMOVERLAY;

extern TMPRExport* frmMPRExport;
extern TMoveMonitor* frmMoveMonitor;
extern TNEWCUSTOMVIEWPORT* frmNEWCUSTOMVIEWPORT;
extern TNEWCUSTOMOVERLAY* frmNEWCUSTOMOVERLAY;

#pragma once
// The reconstruction views follow the MPR control of their source.

class QObject;

// The coronal and sagittal views of the viewer's series get series laid
// around its control's centre.
void RebuildMprPlaneViews(QObject* viewer);
// The oblique views of the viewer's series get series along its cut line.
void RebuildMprObliqueViews(QObject* viewer);

// The controller form's members for the transfer windows: each forwards to the
// transfer folder's work of the same meaning.

#include "DicomNodeList.h"
#include "TMoveMonitor.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::UpdateMoveMonitorRow(const TQVString& record)
{
    ShowMoveStatusRow(record);
}

void TNEWDATAFORM::AddRemoteDicomNode(IQVDataset* row)
{
    AddDicomNodeToDestinations(row);
}

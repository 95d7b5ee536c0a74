#pragma once
// The DICOM nodes the server offers as destinations, kept only as rows of the
// destination trees of the send windows (the secondary capture window, the
// MPR export window and the send and export window): the row's text is the
// node's description, its column texts the AE title, the host and the port.
// The node whose AE title or description is "IODServer" is the archive
// itself, the source of every C-MOVE.

#include "TQVString.h"

#include <cstdint>

class IQVDataset;
class QWidget;
class TElTree;
class TElTreeItem;

// A destination tree of four columns (description, AE title, host, port)
// that sorts each row into place as it is added, and by a column when its
// header is clicked; captioned with texts 22, 789, 790 and 791 when asked.
TElTree* MakeDestinationTree(QWidget* parent, bool captioned);

// Widens each column of a destination tree that is narrower than its heading
// in the header's present font (the skin gives the tree its font after the
// tree was made).
void FitDestinationHeadings(TElTree* tree);

// Where the archive answers C-MOVE requests.
struct DicomNodeAddress
{
    TQVString Host;
    int32_t Port = 0;
    TQVString AETitle;
};

// The archive node of a destination tree: the first row, from the top, whose
// AE title or description is "IODServer" without regard to case. Null when
// there is none (the send dialog then says "AET IODServer nicht gefunden.").
TElTreeItem* FindArchiveNode(TElTree* tree);
// The same as an address (the port read as a lenient decimal number); false
// when the tree has no archive node.
bool FindArchiveNode(TElTree* tree, DicomNodeAddress& address);

// A DICOM node row of the server's settings (description, host, AE title and
// port in the private elements 9911,10D7 to 10DA; the host "<IODSERVER>" for
// the image server's) as a destination row of the secondary capture's, the
// MPR export's and the send window's trees. A node on this machine is no
// destination unless it names the archive; a row without the four values is
// skipped with a WARN line; nothing without the first two windows.
void AddDicomNodeToDestinations(IQVDataset* row);

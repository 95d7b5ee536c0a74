#pragma once
// What follows the first series query of an opening (a worklist entry, a
// study call): the same patients' further series on this and the further
// data servers, the tree sorted, then the reports and offline discs of the
// listed studies.

class TElTree;
class TNEWDATAFORM;

// Before the first query of an opening from a list: in add-to-tree mode the
// study joins what is shown; otherwise the viewers, every server's queues and
// the tree start empty, one image a viewport.
void StartPatientTree(TNEWDATAFORM& form, TElTree* tree);

// The further series, the tree sorted, the reports and the offline discs; the
// steps ask the queries themselves, whichever form opened the tree.
void CompletePatientTree(TNEWDATAFORM& form, TElTree* tree);

#pragma once
// What follows the first series query of an opening (a worklist entry, a
// study call): the same patients' further series on this and the further
// data servers, the tree sorted, then the reports and offline discs of the
// listed studies.

class TElTree;
class TNEWDATAFORM;

void CompletePatientTree(TNEWDATAFORM& form, TElTree* tree);

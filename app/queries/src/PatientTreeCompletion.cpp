/*
 * Prepares the tree for an opening and completes it afterwards. The report and disc queries take
 * their study lists from the tree, so they run after the series queries that can still add to it.
 */
#include "PatientTreeCompletion.h"

#include "OfflineStudies.h"
#include "ReportQueryCalls.h"
#include "SeriesQueries.h"
#include "StudyQueryCalls.h"

#include "StudyTreeGlobals.h"
#include "TElTree.h"

void StartPatientTree(TNEWDATAFORM& form, TElTree* tree)
{
    if (AddToTreeMode) {
        ++AddedQueryCount;
        return;
    }
    if (StudyQueryCalls.ClearForPatientTree)
        StudyQueryCalls.ClearForPatientTree(form);
    if (tree != nullptr)
        tree->Items().Clear();
    AddedQueryCount = 0;
}

void CompletePatientTree(TNEWDATAFORM&, TElTree* tree)
{
    queryIODSeries0Like();
    queryIODOtherServers();
    if (tree != nullptr)
        tree->Sort(true);
    queryIODReports();
    queryIODOfflineDiscs();
}

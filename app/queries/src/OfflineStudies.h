#pragma once
// Studies the image server keeps on discs: the disc queries of the first
// patient's studies and of one study (rows through SetOfflineDiscRow), and the
// request of the study whose image in the series slot was found offline.

#include <cstdint>

class IQVDataset;
class TElTreeItem;

void queryIODOfflineDiscs();
void queryIODOfflineDiscs_SingleStudy(TElTreeItem* studyItem);
void SetOfflineDiscRow(IQVDataset* row);
void RequestOfflineStudy(int32_t slot);

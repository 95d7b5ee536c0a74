#pragma once
// The calls by which the hanging manager, its save form and the matcher
// reach the parts built on top of them: the hanging queries of the query
// frame, the navigator's trees and texts, the controller's active viewer and
// the monitor frames. Each does nothing (or gives an empty value) while unset;
// the program sets them at its start.

#include "TQVString.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class IQVDataset;
class QVControlConnection;
class TElTree;
class TElTreeItem;
class TItemData;

struct HangingProgramCalls {
    // The hanging queries to the "DEFAULT" server (the request belongs to the
    // caller): study descriptions and devices into the manager's lists, the
    // rows of a protocol key into its layout pages, and the viewport record
    // of every page.
    std::function<void(IQVDataset* request)> QueryStudies;
    std::function<void(IQVDataset* request)> QueryDevices;
    std::function<void(IQVDataset* request)> QuerySeries;
    std::function<void()> QueryViewPorts;
    // Waits until the connection has sent its queued statements; false when
    // the limit passed first.
    std::function<bool(QVControlConnection& control, std::chrono::milliseconds limit)> AwaitStatementsSent;

    // The RIS user's id (-1 while there is none).
    std::function<int32_t()> CurrentRisUserId;

    // The navigator's patient tree, and the trees of its media and downloads
    // pages in page order.
    std::function<TElTree*()> PatientTree;
    std::function<std::vector<TElTree*>()> PageTrees;
    // The navigator's item of the series in a slot, or null.
    std::function<TElTreeItem*(int32_t slot)> SeriesItemOfSlot;
    // The texts the study tree shows for an item: modality, study
    // description, device name and series caption.
    std::function<TQVString(TItemData* data)> Modality;
    std::function<TQVString(TItemData* data)> StudyDescription;
    std::function<TQVString(TItemData* data)> DeviceName;
    std::function<TQVString(TItemData* data)> SeriesCaption;
    // Matches the manager's protocols to a study and shows its first sets;
    // reads the study's protocols from the server into the manager; the busy
    // cursor of a study load on and off.
    std::function<void(TElTreeItem* studyItem)> ShowStudyHangings;
    std::function<bool(TElTreeItem* studyItem)> ReadStudyHangings;
    std::function<void(bool busy)> SetBusyCursor;
    // Runs a tool of the navigator (its tool number).
    std::function<void(int32_t tool)> ExecuteTool;

    // The layout code of a monitor's frame (0 based; 0 without a frame).
    std::function<int64_t(int32_t monitor)> MonitorLayoutCode;
};
extern HangingProgramCalls HangingCalls;

// The user key of every hanging request and statement: the RIS user id with
// SingleUserHanging, else "-1".
TQVString HangingUserKey();

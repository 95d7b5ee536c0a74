#pragma once
// The record of one navigator page that lists the studies of a medium, a
// configured folder or the downloads: its name and captions, the index
// switches, the busy and stop flags of a running scan, the hidden scan list
// the scan fills, the page's study tree and its status panel. The navigation
// window hangs it on the page's tag. The navigator completes it with its
// pages; the import reads and fills the fields below.

#include "TQVString.h"

#include <cstdint>
#include <memory>

class TElTree;
class TListView;
class TPanel;

class TOpticalDriveData
{
public:
    // The record of a folder scanned on its own (the start-up pass over study
    // folders): the three index switches on, the captions of the downloads
    // page and a hidden scan list of its own; no status panel, and no tree
    // until its creator gives it one.
    explicit TOpticalDriveData(const TQVString& folder);
    virtual ~TOpticalDriveData();

    TOpticalDriveData(const TOpticalDriveData&) = delete;
    TOpticalDriveData& operator=(const TOpticalDriveData&) = delete;

    // Set to 0 by every creator, read nowhere.
    int32_t Reserved = 0;
    // Drive name, folder path or "DL": the page's key and the folder a scan reads.
    TQVString Name;
    // First label of the status panel.
    TQVString Heading;
    // Volume label of a drive, caption of a folder.
    TQVString Label;
    TQVString ReservedText;
    // "CD", "USB", "UNKNOWN" or "DIR".
    TQVString Kind;
    TQVString FileSystem;

    // The index switches: read a DICOMDIR, a Catalogue.xml, content.inv files.
    uint8_t UseDicomDir = 1;
    uint8_t UseCatalogue = 1;
    uint8_t UseContentInv = 1;
    // A scan of the page runs (set and cleared by the navigator).
    uint8_t Busy = 0;
    // The page's stop request: the running scan ends at its next step.
    uint8_t StopRequested = 0;
    // The folder the last scan of the page could not list (missing or not
    // readable); empty when it could. The status tells it rather than "no
    // images".
    TQVString UnreadableFolder;

    // The hidden scan list: one scan-list row per image found. Owned.
    std::unique_ptr<TListView> ScanList;
    // The page's study tree; not owned (the page holds it).
    TElTree* Tree = nullptr;
    // The page's status panel (its labels: CURRENT_STATUS, INDEX_USED_VALUE,
    // FILES_FOUND_VALUE, FILES_NAME_VALUE). Borrowed, and null on pages that
    // have none.
    TPanel* StatusPanel = nullptr;
};

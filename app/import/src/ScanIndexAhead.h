#pragma once
// What a scanned folder's import completes after its first image opens: the
// index (content.inv) of the rows as they were read, written once the
// thumbnails the rows name are made, and the series rows drawn before their
// pictures were there.

#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TElTree;
class TListView;

// What WriteScanIndex answers for a failure without a system error.
constexpr int UnknownWriteError = -1;

// Writes a scanned folder's index with `write`; its failure is logged and the
// import goes on. 0 when written, else the system's error (errno) or
// UnknownWriteError.
int WriteScanIndex(const TQVString& folder, const std::function<int32_t()>& write);

class PendingScanIndex
{
public:
    // Keeps copies of the image rows (the rows from aheadFrom on were added
    // before their pictures were made) and of the report rows of the folder.
    // betweenRows runs between two rows copied (the import's messages).
    void Keep(const TQVString& folder, const TListView& images, const TListView& reports, int32_t aheadFrom,
              const std::function<void()>& betweenRows = {});
    // Writes the index without the rows whose pictures were not made (their
    // places among the rows added ahead): the bytes of the index written
    // after every picture was waited for. Nothing when none was kept.
    // Answers as WriteScanIndex (0 also when nothing was kept). betweenRows
    // of Keep runs while the index is made and written.
    int Write(const std::vector<size_t>& unmadeAhead);

private:
    TQVString m_folder;
    std::shared_ptr<TListView> m_images;
    std::shared_ptr<TListView> m_reports;
    int32_t m_aheadFrom = 0;
    std::function<void()> m_betweenRows;
};

// Lets every series row of a local tree that was drawn before its thumbnail
// file was there (and shows the mark of a missing picture) draw the picture
// from the file now there.
void FillSeriesThumbnails(TElTree* tree);

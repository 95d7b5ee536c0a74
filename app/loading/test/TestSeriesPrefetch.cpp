// The loader asks the archive ahead for the images around the one a viewer
// shows, from its own store and settings, without the controller form.

#include "FakeArchive.h"
#include "LoaderTestSupport.h"

#include "TItemData.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using loadertest::LoaderTest;

// Thirty images leave room for the 15 asked after the first image and for both sides of image 20,
// so neither end of the series cuts a range short.
constexpr int32_t PrefetchSlot = 3;
constexpr int32_t SeriesImages = 30;

// The image number is part of the name, so an asked file can be traced back to its image.
TQVString prefetchFile(int32_t image) { return "/archive/img" + std::to_string(image) + ".dcm"; }

// The constructor meets every requirement of a prefetch, so a test has to break just the one it is
// about.
class LoaderPrefetch : public LoaderTest
{
protected:
    LoaderPrefetch()
    {
        settings.prefetchImages = true;
        settings.prefetchImageCount = 10;
        item.SetNavigatorItem(1);
        item.SetServerName("prefetcharchive");
        // Only this one name leads to the archive; any other gives null, which the unknown server
        // case relies on.
        loader.Calls.DataServer = [this](const TQVString& name) {
            return name == "prefetcharchive" ? &archive.server : nullptr;
        };
        allocate(PrefetchSlot, SeriesImages);
        // The loader gets from a slot to its server through this item. The record holds a plain
        // pointer to the fixture's member.
        store.GetSerieBilder(PrefetchSlot)->ItemData = &item;
        for (int32_t i = 1; i <= SeriesImages; ++i)
            store.GetDATA(PrefetchSlot, i)->SetName(prefetchFile(i));
    }

    // The images whose file was asked of the data connection, in order.
    std::vector<int32_t> askedImages() const
    {
        // The outer loop runs over the requests, so the result keeps their order. The whole text
        // is compared, so image 1 is not mistaken for image 10.
        std::vector<int32_t> images;
        for (const TQVString& asked : archive.data.asked)
            for (int32_t i = 1; i <= SeriesImages; ++i)
                if (asked == prefetchFile(i) + " peek")
                    images.push_back(i);
        return images;
    }
    // This list comes in image order, whatever the order of the requests, so it equals
    // askedImages() only where those rise.
    std::vector<int32_t> requestedImages()
    {
        std::vector<int32_t> images;
        for (int32_t i = 1; i <= SeriesImages; ++i)
            if (store.GetDataChange(PrefetchSlot, i)->Requested)
                images.push_back(i);
        return images;
    }

    TItemData item{nullptr};
    readingtest::FakeArchive archive{"prefetcharchive"};
};

TEST_F(LoaderPrefetch, TheImagesAroundTheShownOneAreAskedForOnce)
{
    // After the first image 1.5 times the count; around a later one half of
    // it either way, the image itself first.
    loader.PrefetchAround(PrefetchSlot, 1);
    // The count is 10, and 1.5 times 10 gives images 1 to 15.
    std::vector<int32_t> first;
    for (int32_t i = 1; i <= 15; ++i)
        first.push_back(i);
    EXPECT_EQ(askedImages(), first);
    EXPECT_EQ(requestedImages(), first);

    // Only the log of requests is emptied; the Requested marks stay and go on holding back images
    // 1 to 15.
    archive.data.asked.clear();
    loader.PrefetchAround(PrefetchSlot, 20);
    // Half of 10 is 5: image 20 and the four after it come first, then 19 back to 16. Image 15 was
    // already asked for in the first round.
    EXPECT_EQ(askedImages(), (std::vector<int32_t>{20, 21, 22, 23, 24, 19, 18, 17, 16}));

    // What was asked for is not asked again.
    archive.data.asked.clear();
    loader.PrefetchAround(PrefetchSlot, 20);
    EXPECT_TRUE(archive.data.asked.empty());
}

TEST_F(LoaderPrefetch, NothingIsAskedWhileARequirementIsMissing)
{
    // The last case changes this variable through its reference. PrefetchSlot + 1 is a slot the
    // fixture never allocated.
    int32_t slot = PrefetchSlot;
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"prefetching off", [this] { settings.prefetchImages = false; }},
        {"an item opening", [this] { settings.itemOpening = true; }},
        {"every image loaded at once", [this] { settings.loadOnlyFirstImage = false; }},
        {"not of the navigator's tree", [this] { item.SetNavigatorItem(0); }},
        {"an unknown server", [this] { item.SetServerName("elsewhere"); }},
        {"no data connection", [this] { archive.server.dataConnection = nullptr; }},
        {"a slot without a series", [&slot] { slot = PrefetchSlot + 1; }},
    };
    for (const auto& [what, breakIt] : cases) {
        SCOPED_TRACE(what);
        archive.data.asked.clear();
        archive.control.added.clear();
        // A mark left from before would hold a request back by itself and let a case pass for the
        // wrong reason.
        for (int32_t i = 1; i <= SeriesImages; ++i)
            store.GetDataChange(PrefetchSlot, i)->Requested = false;
        // Everything a case may have changed is put back first, so that exactly one requirement is
        // missing in each round.
        settings.prefetchImages = true;
        settings.itemOpening = false;
        settings.loadOnlyFirstImage = true;
        item.SetNavigatorItem(1);
        item.SetServerName("prefetcharchive");
        archive.server.dataConnection = devodirtest::unowned(archive.data);
        slot = PrefetchSlot;
        // This has to follow the resets, which would otherwise undo it, and come before the call,
        // which reads the slot it may have changed.
        breakIt();
        loader.PrefetchAround(slot, 1);
        EXPECT_TRUE(archive.data.asked.empty());
        // The control connection is checked too, so a request that went there instead of to the
        // data connection would show.
        EXPECT_TRUE(archive.control.added.empty());
        EXPECT_TRUE(requestedImages().empty());
    }
}

} // namespace

// The black copies' pictures a viewer keeps for the sets of texts it wrote.

#include "DeviceContext.h"
#include "OverlayTextWriter.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each image's texts differ from the last (its number, its position), so
// paging through a series makes a new picture at every image: 64 of them
// were kept, about 300 KB each for a corner of twelve lines.
TEST(OverlayTextShadows, PicturesOfImagesPagedPastStayWithinTheirBytes)
{
    viewertest::application();
    QImage surface(900, 700, QImage::Format_RGB32);
    surface.fill(Qt::gray);
    DeviceContext dc(&surface);
    QFont font("DejaVu Sans");
    font.setPixelSize(18);
    dc.State.Font = font;
    OverlayTextShapes shapes;
    qsizetype largest = 0;
    for (int32_t image = 1; image <= 200; ++image) {
        OverlayTextWriter writer(&dc, &shapes);
        std::vector<OverlayTextWriter::Prepared> texts;
        for (int32_t line = 0; line < 12; ++line)
            texts.push_back(writer.Prepare("Bild " + std::to_string(image) + "/500  Position " +
                                               std::to_string(line * 1.25 - image) + " mm  Schicht 1.0 mm",
                                           10, 20 + 30 * line));
        writer.MakeShadows(texts, 4);
        ASSERT_FALSE(texts.front().Shadow.isNull()) << image;
        qsizetype bytes = 0;
        for (const auto& [key, copies] : shapes.Pictures)
            bytes += copies.Picture.sizeInBytes();
        largest = std::max(largest, bytes);
    }
    EXPECT_LE(largest, qsizetype(2 * 1024 * 1024));
    // The set of the image shown last is kept for its next paint.
    EXPECT_FALSE(shapes.Pictures.empty());
}

} // namespace

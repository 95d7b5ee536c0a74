#pragma once
// Image list rows as the image query gives them: the named fields of a
// SeriesImageRow and a row dataset with the archive's geometry elements;
// the same rows as the image cache entries of a series item.

#include "IQVDataElement.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "SeriesImageRow.h"
#include "TItemData.h"
#include "TListView.h"

#include <memory>
#include <string>
#include <vector>

namespace seriestest {

// Direction cosines of the three planes (row x, y, z, column x, y, z).
inline const std::vector<float> Axial{1, 0, 0, 0, 1, 0};
inline const std::vector<float> Coronal{1, 0, 0, 0, 0, -1};
inline const std::vector<float> Sagittal{0, 1, 0, 0, 0, -1};

struct Row
{
    std::string series = "1";
    std::string instance = "1";
    std::string file;
    std::string uid;
    std::vector<float> cosines;          // empty: no cosine elements
    std::vector<float> position;         // empty: no position elements
    std::string scout = "0";
    std::string bits, rows, columns;     // archive size elements, empty: none
};

inline void putFloat(IQVDataset& data, uint16_t element, float value)
{
    std::unique_ptr<IQVDataElement> e = data.createElement(QVTagAddress(0x9911, element, 0));
    e->setFloat32(value);
    data.insertElement(e.get());
}

inline void putText(IQVDataset& data, uint16_t group, uint16_t element, const std::string& value)
{
    QVDicomDataElement e(QVTagAddress(group, element, 0), value);
    data.insertElement(&e);
}

// The row dataset of an image row.
inline std::unique_ptr<IQVDataset> RowDataset(const Row& row)
{
    auto data = std::make_unique<QVDicomDataset>();
    putText(*data, 0x0020, 0x0011, row.series);
    putText(*data, 0x0020, 0x0013, row.instance);
    if (!row.uid.empty())
        putText(*data, 0x0008, 0x0018, row.uid);
    for (size_t k = 0; k < row.position.size() && k < 3; ++k)
        putFloat(*data, static_cast<uint16_t>(0x10A0 + k), row.position[k]);
    for (size_t k = 0; k < row.cosines.size() && k < 6; ++k)
        putFloat(*data, static_cast<uint16_t>(0x10A3 + k), row.cosines[k]);
    if (!row.bits.empty())
        putText(*data, 0x9911, 0x10BA, row.bits);
    if (!row.rows.empty())
        putText(*data, 0x9911, 0x10AF, row.rows);
    if (!row.columns.empty())
        putText(*data, 0x9911, 0x10AE, row.columns);
    return data;
}

// The image list row of the test row.
inline SeriesImageRow ImageRow(const Row& row)
{
    SeriesImageRow image;
    image.SeriesNumber = row.series;
    image.InstanceNumber = row.instance;
    image.File = row.file;
    image.SopInstanceUid = row.uid;
    image.ScoutLines = row.scout == "1";
    image.Dataset = RowDataset(row);
    return image;
}

inline SeriesImageRow& AddRow(SeriesImageRows& list, const Row& row)
{
    return list.emplace_back(ImageRow(row));
}

// Fills an item with the row's columns and a row dataset of its own.
inline void FillItem(TListItem& item, const Row& row)
{
    item.Caption = "PATIENT^TEST";
    item.SetSubItem(2, row.series);
    item.SetSubItem(3, row.instance);
    item.SetSubItem(4, row.file);
    item.SetSubItem(10, row.uid);
    item.SetSubItem(12, row.scout);
    item.Data = RowDataset(row).release();
}

// The image cache entry of a series item (owned by the item's record).
inline void AddCachedRow(TItemData& data, const Row& row)
{
    auto* item = new TListItem();
    FillItem(*item, row);
    data.ImageItems.push_back(item);
}

// One field of every row of the list, in order.
inline std::vector<std::string> Column(const SeriesImageRows& list, TQVString SeriesImageRow::*field)
{
    std::vector<std::string> values;
    for (const SeriesImageRow& row : list)
        values.push_back(row.*field);
    return values;
}

} // namespace seriestest

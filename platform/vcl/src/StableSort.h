#pragma once
// A stable merge sort through a three-way compare callback (negative: the
// first goes before the second). An answer of 0 keeps the current order.
// Unlike std::sort it stays inside the range whatever the callback answers,
// so an inconsistent handler can only give an odd order, never a crash.

#include <cstddef>
#include <functional>
#include <vector>

namespace vcl {

template <typename T>
void StableSortByCompare(std::vector<T>& items, const std::function<int(const T&, const T&)>& compare)
{
    const size_t n = items.size();
    if (n < 2 || !compare) {
        return;
    }
    std::vector<T> buffer(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t mid = left + width < n ? left + width : n;
            const size_t right = left + 2 * width < n ? left + 2 * width : n;
            size_t i = left;
            size_t j = mid;
            size_t k = left;
            while (i < mid && j < right) {
                // Take from the right run only when the left one must go after it.
                if (compare(items[i], items[j]) > 0) {
                    buffer[k++] = items[j++];
                } else {
                    buffer[k++] = items[i++];
                }
            }
            while (i < mid) {
                buffer[k++] = items[i++];
            }
            while (j < right) {
                buffer[k++] = items[j++];
            }
        }
        items.swap(buffer);
    }
}

} // namespace vcl

#pragma once
// The mammography mode laid out last (0 to 15) by the mammography hanging;
// 0 until a mammography study is laid out. Modes 5 and 6 show the CC and
// the MLO views at 100 %.

#include <cstdint>

extern int32_t MammographyMode;

#pragma once
// Picture files of the exports: JPEG through libjpeg at a quality of 1 to
// 100 (libjpeg's standard tables scaled to it), and Windows bitmaps of 24 or
// 32 bits per pixel (bottom row first).

#include <QImage>

#include <cstdint>
#include <string>

// The picture as JPEG bytes at the quality; empty when the coder fails.
std::string EncodeJpeg(const QImage& picture, int32_t quality);

// The picture as a BMP file of 24 bits per pixel (32 with thirtyTwoBit);
// empty when it cannot be written.
std::string EncodeBmp(const QImage& picture, bool thirtyTwoBit);

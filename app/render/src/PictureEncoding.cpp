/*
 * Turns a QImage into the bytes of a JPEG or BMP file held in a std::string. Each path first
 * converts the picture to the pixel layout its writer expects, then emits the rows: JPEG through
 * libjpeg into memory, 24-bit BMP through Qt, 32-bit BMP byte by byte. A libjpeg error leaves the
 * library by a long jump back into EncodeJpeg, which then cleans up and returns an empty string.
 */
#include "PictureEncoding.h"

#include <QBuffer>
#include <QByteArray>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace {

struct JpegFailure
{
    // Must stay the first member: libjpeg hands back a pointer to it, and jpegFailed casts that to
    // the whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// libjpeg does not allow error_exit to return, so control jumps to the setjmp in EncodeJpeg.
[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->Jump, 1);
}

void appendLittleEndian(std::string& bytes, uint32_t value, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Qt writes every picture of more than 8 bits as 24-bit BMP; the 32-bit file
// (BGRX rows, bottom row first) is written here.
std::string encodeBmp32(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const uint32_t rowBytes = static_cast<uint32_t>(rgb.width()) * 4;
    // Four bytes per pixel need no row padding. A 2 by 3 picture has 8-byte rows, 24 pixel bytes
    // and, with 14 + 40 header bytes, a file size of 78.
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(rgb.height());
    std::string bytes = "BM";
    appendLittleEndian(bytes, 54 + pixelBytes, 4);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, 54, 4);
    appendLittleEndian(bytes, 40, 4);
    appendLittleEndian(bytes, static_cast<uint32_t>(rgb.width()), 4);
    // A positive height tells readers that the bottom row comes first, as the loop below writes
    // it.
    appendLittleEndian(bytes, static_cast<uint32_t>(rgb.height()), 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, 32, 2);
    appendLittleEndian(bytes, 0, 4);   // no compression
    appendLittleEndian(bytes, pixelBytes, 4);
    appendLittleEndian(bytes, 2835, 4); // 72 dots per inch
    appendLittleEndian(bytes, 2835, 4);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, 0, 4);
    for (int32_t y = rgb.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int32_t x = 0; x < rgb.width(); ++x) {
            bytes.push_back(static_cast<char>(qBlue(row[x])));
            bytes.push_back(static_cast<char>(qGreen(row[x])));
            bytes.push_back(static_cast<char>(qRed(row[x])));
            bytes.push_back(0);
        }
    }
    return bytes;
}

} // namespace

std::string EncodeJpeg(const QImage& picture, int32_t quality)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.Manager);
    failure.Manager.error_exit = jpegFailed;
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.Jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(memory);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and reset the quality, so this call belongs between
    // the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // size is final only after jpeg_finish_compress, and the buffer is the caller's to free once
    // copied.
    std::string bytes(reinterpret_cast<const char*>(memory), size);
    std::free(memory);
    return bytes;
}

std::string EncodeBmp(const QImage& picture, bool thirtyTwoBit)
{
    if (thirtyTwoBit)
        return encodeBmp32(picture);
    const QImage converted = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!converted.save(&buffer, "BMP"))
        return {};
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}


/*
 * Serialises an image as an uncompressed 24-bit BMP in memory: 54 bytes of headers, then padded
 * rows from the bottom up. The Put helpers fix the byte order, so the result is the same on any
 * host.
 */
#include <QtEndian>

#include "pictures.h"

namespace pictures {
namespace {

void Put16(QByteArray& out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void Put32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

}  // namespace

QByteArray Bmp24Bytes(const QImage& image) {
    // One known 32-bit layout lets the loop below read each row as QRgb.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<quint32>(rgb.width());
    const auto height = static_cast<quint32>(rgb.height());
    // Rows are padded to a multiple of 4 bytes: 349 pixels need 1047 bytes and take 1048.
    const quint32 rowBytes = (width * 24 + 31) / 32 * 4;
    const quint32 pixelBytes = rowBytes * height;
    QByteArray out;
    out.append("BM");
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);  // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB, uncompressed
    Put32(out, pixelBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Starting from zeros leaves the padding bytes defined.
        QByteArray line(static_cast<qsizetype>(rowBytes), '\0');
        for (quint32 x = 0; x < width; ++x) {
            line[3 * x] = static_cast<char>(qBlue(row[x]));
            line[3 * x + 1] = static_cast<char>(qGreen(row[x]));
            line[3 * x + 2] = static_cast<char>(qRed(row[x]));
        }
        out.append(line);
    }
    return out;
}

}  // namespace pictures

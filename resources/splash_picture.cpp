/*
 * Loads the compiled-in JPEG whole, decodes it to packed RGB rows and returns them as an image
 * that owns its pixels.
 */
#include "resources/splash_picture.h"

#include <QFile>

#include "jpeg/jpeg_decode.h"
#include "resources/program_resources.h"
#include "rtl/exceptions.h"

namespace resources {

QImage DecodeSplashPicture() {
    QFile file(QString::fromLatin1(kSplashPicture));
    if (!file.open(QIODevice::ReadOnly)) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(kSplashPicture));
    }
    const QByteArray data = file.readAll();
    // These pixels die with the function, so the returned image must be a deep copy and not a view
    // of them.
    const jpeg::RgbImage rgb =
        jpeg::DecodeJpeg(reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<std::size_t>(data.size()));
    // The decoder's rows are packed; QImage copies them into its own aligned rows.
    return QImage(rgb.pixels.data(), rgb.width, rgb.height, static_cast<qsizetype>(rgb.Stride()),
                  QImage::Format_RGB888)
        .copy();
}

}  // namespace resources

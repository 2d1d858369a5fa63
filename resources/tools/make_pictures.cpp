// Writes the pictures the program carries into the folder given as the only argument:
//   quivvel_make_pictures resources/images
// The build compiles in the committed files; run this after changing how they are drawn.
#include <cstdio>
#include <functional>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

#include "jpeg/jpeg_encode.h"
#include "pictures.h"
#include "qtgfx/qimage_bitmap.h"
#include "render/pictures/bmp_writer.h"

namespace {

using Encoder = std::function<QByteArray()>;

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// Baseline JFIF 1.02, full-resolution chroma, a restart marker after every row of blocks.
QByteArray Jpeg(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg::RgbImage source{rgb.width(), rgb.height(), {}};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        source.pixels.insert(source.pixels.end(), row, row + 3 * rgb.width());
    }
    const std::vector<std::uint8_t> data = jpeg::EncodeJpeg(source, {92, 1});
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

// The About picture is a 24-bit bitmap, written by the program's own bitmap writer.
QByteArray Bmp24(const QImage& image) {
    const std::vector<std::uint8_t> data =
        render::EncodeBmp(qtgfx::ToBitmap(image), render::BmpDepth::Bits24);
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

// Replaces the file only when every byte was written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return false;
    }
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    // Text needs a platform plugin; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::vector<std::pair<const char*, Encoder>> files = {
        {"splash.jpg", [] { return Jpeg(pictures::SplashPicture()); }},
        {"about.bmp", [] { return Bmp24(pictures::AboutPicture()); }},
        {"icon-16.png", [] { return Png(pictures::IconPicture(16)); }},
        {"icon-32.png", [] { return Png(pictures::IconPicture(32)); }},
        {"icon-48.png", [] { return Png(pictures::IconPicture(48)); }},
        {"icon-256.png", [] { return Png(pictures::IconPicture(256)); }},
        {"menu-save.png", [] { return Png(pictures::MenuSavePicture()); }},
        {"menu-render.png", [] { return Png(pictures::MenuRenderPicture()); }},
        {"menu-render-to-file.png", [] { return Png(pictures::MenuRenderToFilePicture()); }},
    };
    int failures = 0;
    for (const auto& [name, encode] : files) {
        if (!WriteFile(out.filePath(QString::fromLatin1(name)), encode())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

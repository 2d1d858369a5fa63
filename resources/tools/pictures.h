// The pictures the program carries. Each is drawn from the render core's trajectory and a few
// painted shapes, so rebuilding the tool and running it gives the committed files again.
#pragma once

#include <QByteArray>
#include <QImage>

namespace pictures {

// 300 x 200: the title over a coloured attractor, a copyright line along the bottom.
QImage SplashPicture();

// 349 x 200, black and pure green only: the attractor as green dots.
QImage AboutPicture();

// The program icon: an orange butterfly on a transparent background, `size` pixels square.
QImage IconPicture(int size);

// 16 x 16 menu images with transparency.
QImage MenuSavePicture();
QImage MenuRenderPicture();
QImage MenuRenderToFilePicture();

}  // namespace pictures

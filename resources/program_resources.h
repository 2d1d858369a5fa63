// Where the compiled-in pictures are, and the program icon built from them.
#pragma once

#include <QIcon>

namespace resources {

inline constexpr char kSplashPicture[] = ":/splash.jpg";
inline constexpr char kAboutPicture[] = ":/about.bmp";
inline constexpr char kMenuSave[] = ":/menu-save.png";
inline constexpr char kMenuRender[] = ":/menu-render.png";
inline constexpr char kMenuRenderToFile[] = ":/menu-render-to-file.png";

// The orange butterfly at 16, 32 and 48 pixels, for every window's title bar and the taskbar.
QIcon ProgramIcon();

}  // namespace resources

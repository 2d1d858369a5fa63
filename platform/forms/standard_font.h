// The font every window and control uses: an 11-pixel sans-serif, standing in for the
// "MS Sans Serif" 8 point the layouts were made with.
#pragma once

#include <QFont>

namespace forms {

QFont StandardFont();

}  // namespace forms

/*
 * Builds one icon from three compiled-in PNG sizes, so Qt can choose among them.
 */
#include "resources/program_resources.h"

namespace resources {

QIcon ProgramIcon() {
    QIcon icon;
    for (const char* path : {":/icon-16.png", ":/icon-32.png", ":/icon-48.png"}) {
        icon.addFile(QString::fromLatin1(path));
    }
    return icon;
}

}  // namespace resources

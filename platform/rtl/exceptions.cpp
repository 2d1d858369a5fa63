/*
 * Builds message text only; nothing here throws or touches a file.
 */
#include "rtl/exceptions.h"

namespace rtl {

std::string CannotCreateFileMessage(std::string_view fileName) {
    return "Cannot create file " + std::string(fileName);
}

std::string CannotOpenFileMessage(std::string_view fileName) {
    return "Cannot open file " + std::string(fileName);
}

std::string WithClosingFullStop(std::string message) {
    // The unsigned comparison makes a final UTF-8 byte gain the stop, while ")" or "!" sorts lower
    // and gains none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

}  // namespace rtl

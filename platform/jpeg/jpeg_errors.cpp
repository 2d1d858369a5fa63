#include "jpeg/jpeg_errors.h"

namespace jpeg::detail {
namespace {

[[noreturn]] void FailWithMessage(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) {
    FailWithMessage(cinfo);
}

// Level -1 is a warning, such as "Premature end of JPEG file"; higher levels are trace
// messages, which stay silent.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        FailWithMessage(cinfo);
    }
}

}  // namespace

void InstallErrorManager(ErrorManager& manager, jpeg_error_mgr*& err) {
    err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = ErrorExit;
    manager.pub.emit_message = EmitMessage;
}

}  // namespace jpeg::detail

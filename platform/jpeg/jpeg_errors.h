// libjpeg error handling shared by the decoder and the encoder. libjpeg's default handler
// calls exit(); ours formats the message and jumps back into the stage that was running.
// Every function that calls setjmp on `jump` keeps only trivially destructible locals, so the
// jump skips no destructor.
#pragma once

#include <csetjmp>
#include <cstdio>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>

namespace jpeg::detail {

struct ErrorManager {
    jpeg_error_mgr pub;  // first member: libjpeg only sees this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Points `err` of a libjpeg object at `manager`, with warnings treated as fatal: a warning
// means damaged data that libjpeg would otherwise patch up with made-up pixels.
void InstallErrorManager(ErrorManager& manager, jpeg_error_mgr*& err);

}  // namespace jpeg::detail

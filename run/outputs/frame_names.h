// The files of an animation's frames: NAME.png gives NAME-00001.png, NAME-00002.png, ...
#pragma once

#include <cstdint>
#include <string>

namespace run {

// `name` with "-" and the frame's number before its extension (the part of the file name from
// its last "."). The number has five digits, or as many as `frames` has when that is more, so
// that the names sort in frame order.
std::string NumberedName(const std::string& name, std::int32_t frame, std::int32_t frames);

}  // namespace run

// A picture that shows nothing of the attractor, said in words a user understands, so that
// every front end warns of it alike: no step was drawn at all, or none landed in the picture.
#pragma once

#include <optional>
#include <string>

#include "render/engine/render.h"

namespace run {

// What is wrong with a completed render whose picture shows no drawn step; nullopt when it
// shows some, or when that cannot be told. A density picture is judged by its counts when the
// result holds them (density.keepCounts, a 16-bit image), else by its pixels, as dots and
// lines are: none may differ from the background, unless the drawn colour is the background.
std::optional<std::string> EmptyPictureText(const render::RenderResult& result,
                                            const render::RenderRequest& request);

}  // namespace run

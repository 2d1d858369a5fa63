#!/usr/bin/env bash
# Draws the density pictures of the rendering guide's gallery into docs/gallery with quivvel-render.
# Each picture records its settings: quivvel-render --from docs/gallery/NAME.png -o x.png
# draws it again. Usage: scripts/make-gallery.sh [path/to/quivvel-render]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
render=${1:-$here/build/cli/quivvel-render}
out=$here/docs/gallery
mkdir -p "$out"

# The default attractor on the x-y plane, ten million steps, white on black, framed to fit.
"$render" --type density --count 10000000 --size 960x720 --fit \
    -o "$out/density-default.png"

# Seen from the side: pitched up a quarter turn (the wings upright), then turned by a yaw.
"$render" --type density --count 10000000 --size 960x720 --fit --view 30,90 \
    --gradient inferno --aa 4 -o "$out/density-view.png"

# The wings face on, in a gradient of custom stops, equalised: every density gets its share.
"$render" --type density --count 10000000 --size 960x720 --fit --view 0,90 --tone eq \
    --bg '#05070C' --gradient '#05070C:0,#1B3A6B:0.35,#E0A030:0.75,#FFF6E0:1' --aa 4 \
    -o "$out/density-stops.png"

# A poster crop: the left wing's eye close up, a hundred million steps at 4 × 4 samples a pixel.
"$render" --type density --count 100000000 --size 960x720 --scale 3 --view 0,90 \
    --offset-left 255 --offset-top 60 --gradient magma --aa 4 \
    -o "$out/density-poster-crop.png"

# The same side view in light: a bloom of 10 pixels, 0.7 of it added in linear light.
"$render" --type density --count 10000000 --size 960x720 --fit --view 30,90 \
    --gradient inferno --aa 4 --glow 10,0.7 -o "$out/density-glow.png"

# Without a background (--bg none): an RGBA PNG whose alpha is the level, for laying over any
# page or picture; the colours run from black to --fg, and the glow spreads the alpha too.
"$render" --type density --count 10000000 --size 960x720 --fit --view 30,90 --aa 4 \
    --bg none --fg '#FFB040' --glow 8,0.6 -o "$out/density-transparent.png"

# The return map of the maxima of z: z_k across, z_k+1 up, the cusp framed to fit.
"$render" --type map --count 20000000 --trajectories 16 --size 960x720 --fit \
    --gradient inferno --aa 4 -o "$out/map-cusp.png"

# The section z = 27 crossed either way, in x across and y up.
"$render" --type section --count 20000000 --trajectories 16 --size 960x720 --fit \
    --section z=27,both --gradient viridis --aa 4 -o "$out/section-lobes.png"

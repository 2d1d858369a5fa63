#include "cli/parsing/help_text.h"

namespace cli {

namespace {

std::string Default(const RenderSettings& initial, std::string_view name) {
    return " (default " + SettingText(initial, name) + ")\n";
}

}  // namespace

std::string_view Version() {
    return QUIVVEL_VERSION;
}

std::string HelpText(const RenderSettings& s) {
    const std::string program(kProgramName);
    return "Usage: " + program + " [OPTION]... -o FILE\n" +
           "Renders the Lorenz attractor exactly as the Quivvel program does, without a display,\n"
           "and writes it to FILE: a .bmp or .png file, or - for a BMP on standard output.\n"
           "\n"
           "Settings, read as the main window reads its fields (defaults as it starts):\n"
           "  -a VALUE             parameter a" +
           Default(s, "a") + "  -b VALUE             parameter b" + Default(s, "b") +
           "  -c VALUE             parameter c" + Default(s, "c") +
           "  --count N            number of steps" + Default(s, "count") +
           "  --scale VALUE        scaling, ten pixels per unit at 1" + Default(s, "scale") +
           "  --offset-left N      pixels added to every horizontal position" +
           Default(s, "offset-left") +
           "  --offset-top N       pixels added to every vertical position" +
           Default(s, "offset-top") + "  --plane PLANE        x-y, z-y or x-z" +
           Default(s, "plane") + "  --type TYPE          dots, line or density" +
           Default(s, "type") + "  --thickness N        line width in pixels" +
           Default(s, "thickness") + "  --fg #RRGGBB         foreground colour" + Default(s, "fg") +
           "  --bg #RRGGBB         background colour" + Default(s, "bg") +
           "  --size WxH           image size in pixels" + Default(s, "size") +
           "  --from PICTURE       the settings recorded in a PNG written by " + program +
           ";\n"
           "                       the options after it override them\n"
           "\n"
           "Viewpoint and density pictures (numbers with '.' as the decimal point):\n"
           "  --view Y,P[,R]       turn the attractor by yaw, pitch and roll in degrees\n"
           "                       instead of using --plane; none for the plane" +
           Default(s, "view") +
           "  --tone CURVE         log or linear: how counts become brightness" +
           Default(s, "tone") + "  --gamma G            above 1 lifts the faint parts" +
           Default(s, "gamma") + "  --exposure E         brightness factor, clipped at full" +
           Default(s, "exposure") +
           "  --gradient G         viridis, magma, inferno, fire, grey, or stops such as\n"
           "                       '#000000:0,#FF8000:0.5,#FFFFFF:1' (default --bg to --fg)\n"
           "  --aa S               count at S times the resolution, 1 to 8" +
           Default(s, "aa") + "  --depth BITS         8, or 16 for a 16-bit PNG" +
           Default(s, "depth") +
           "  --counts FILE.npy    also write the counts as a NumPy array\n"
           "  --max-memory BYTES   refuse counters above this (such as 512M; default 4G)\n"
           "\n"
           "Animation:\n"
           "  --frames N           render N frames: -o NAME.png or NAME.bmp writes\n"
           "                       NAME-00001.png ... (more digits past 99999 frames) and\n"
           "                       --counts likewise; -o NAME.mp4, NAME.webm or NAME.gif writes\n"
           "                       one video through ffmpeg (MP4: even width and height)\n"
           "  --sweep NAME=A:B     move a setting from A at the first frame to B at the last:\n"
           "                       a, b, c, count, scale, offset-left, offset-top (read as the\n"
           "                       fields; whole numbers rounded, halves away from zero), yaw,\n"
           "                       pitch, roll (a view; the other angles 0 unless --view),\n"
           "                       gamma, exposure; each frame's PNG records its own values\n"
           "  --frame-range A:B    only frames A to B, to split an animation over machines\n"
           "  --fps F              frames per second of a video (default 30)\n"
           "  -j N                 frames rendered at once (default one per core)\n"
           "Ctrl+C keeps the frames already written, each complete; a video is written whole\n"
           "or not at all.\n"
           "\n"
           "Output:\n"
           "  -o, --output FILE    NAME.bmp, NAME.png, or - for standard output; NAME.svg for\n"
           "                       dots or a line as vectors; NAME.obj or NAME.ply for the\n"
           "                       trajectory as a 3D polyline\n"
           "  --points FILE        also write each step's point (x, y, z) to FILE.csv or\n"
           "                       FILE.npy\n"
           "  --points-pixels      add each step's pixel (px, py) to the points\n"
           "  --points-from-transient-end\n"
           "                       only the drawn steps in the points, OBJ and PLY files\n"
           "  --every N            keep every Nth point of an OBJ or PLY file\n"
           "  --keep-partial       when a step fails, write the image drawn up to it\n"
           "  -h, --help           show this help and exit\n"
           "  --version            show the version and exit\n"
           "\n"
           "The seven numbers of the main window's fields use the decimal separator of your\n"
           "locale ('" +
           std::string(1, s.decimalSeparator) +
           "' here). A later option replaces an earlier one.\n"
           "A progress bar appears on a terminal when a render takes more than a second.\n"
           "\n"
           "Exit status: 0 written; 1 a step or the write failed; 2 a bad command line or\n"
           "value; 130 interrupted (nothing written).\n";
}

std::string VersionText() {
    return std::string(kProgramName) + " (Quivvel) " + std::string(Version()) +
           "\n"
           "Copyright (c) 2026 The Quivvel developers\n"
           "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageHint() {
    return "Try '" + std::string(kProgramName) + " --help' for more information.\n";
}

}  // namespace cli

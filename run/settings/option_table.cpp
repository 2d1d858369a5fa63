#include "run/settings/option_table.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "render/engine/framing.h"
#include "render/engine/render.h"
#include "render/look/gradient.h"
#include "run/settings/look_text.h"

namespace run {

namespace {

constexpr std::int32_t kMostWhole = std::numeric_limits<std::int32_t>::max();
constexpr double kFewestFramesPerSecond = 0.001;
constexpr double kMostFramesPerSecond = 1000;

[[noreturn]] void Reject(std::string_view option, const std::string& value,
                         std::string_view expected) {
    throw SettingError(std::string(option) + ": '" + value + "' is not " + std::string(expected));
}

template <typename T>
T Require(const std::optional<T>& parsed, std::string_view option, const std::string& value,
          std::string_view expected) {
    if (!parsed) {
        Reject(option, value, expected);
    }
    return *parsed;
}

constexpr std::string_view kAboveZero = "a number above 0 (with '.' as the decimal point)";

double Positive(std::string_view option, const std::string& value) {
    const double number = Require(ParseDecimalText(value), option, value, kAboveZero);
    if (number <= 0) {
        Reject(option, value, kAboveZero);
    }
    return number;
}

// The picture's settings. The seven field texts and the spin box's text are stored as given:
// they are converted only when the render reads them, as the main window does.

// A text kept as given, the field's or the spin box's.
template <std::string render::FieldTexts::*Text>
void SetField(RenderSettings& s, const std::string& value) {
    s.fields.*Text = value;
}
template <std::string render::FieldTexts::*Text>
std::string FieldText(const RenderSettings& s) {
    return s.fields.*Text;
}

void SetThickness(RenderSettings& s, const std::string& value) {
    s.thickness = value;
}
std::string ThicknessText(const RenderSettings& s) {
    return s.thickness;
}

void SetPlane(RenderSettings& s, const std::string& value) {
    s.plane = Require(ParsePlaneText(value), "--plane", value, "a plane (x-y, z-y or x-z)");
}
std::string PlaneSetting(const RenderSettings& s) {
    return std::string(PlaneText(s.plane));
}

void SetType(RenderSettings& s, const std::string& value) {
    s.type =
        Require(ParseTypeText(value), "--type", value, "a drawing type (dots, line or density)");
}
std::string TypeSetting(const RenderSettings& s) {
    return std::string(TypeText(s.type));
}

void SetForeground(RenderSettings& s, const std::string& value) {
    s.foreground = Require(ParseColourText(value), "--fg", value, "a colour (#RRGGBB)");
}
std::string ForegroundText(const RenderSettings& s) {
    return ColourText(s.foreground);
}

void SetBackground(RenderSettings& s, const std::string& value) {
    s.background = Require(ParseColourText(value), "--bg", value, "a colour (#RRGGBB)");
}
std::string BackgroundText(const RenderSettings& s) {
    return ColourText(s.background);
}

void SetSize(RenderSettings& s, const std::string& value) {
    s.size = Require(ParseSizeText(value), "--size", value,
                     "an image size (WxH, each side 1 to " + std::to_string(kMaxImageSide) + ")");
}
std::string SizeSetting(const RenderSettings& s) {
    return SizeText(s.size);
}

void SetView(RenderSettings& s, const std::string& value) {
    s.view = Require(ParseViewText(value), "--view", value,
                     "a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the decimal point, "
                     "or none)");
}
std::string ViewSetting(const RenderSettings& s) {
    return ViewText(s.view);
}

void SetTone(RenderSettings& s, const std::string& value) {
    s.tone = Require(ParseToneText(value), "--tone", value, "a tone curve (log, linear or eq)");
}
std::string ToneSetting(const RenderSettings& s) {
    return std::string(ToneText(s.tone));
}

void SetGamma(RenderSettings& s, const std::string& value) {
    s.gamma = Positive("--gamma", value);
}
std::string GammaText(const RenderSettings& s) {
    return DecimalText(s.gamma);
}

void SetExposure(RenderSettings& s, const std::string& value) {
    s.exposure = Positive("--exposure", value);
}
std::string ExposureText(const RenderSettings& s) {
    return DecimalText(s.exposure);
}

void SetGradient(RenderSettings& s, const std::string& value) {
    if (!value.empty()) {
        try {
            render::Gradient::Parse(value);
        } catch (const render::GradientError& error) {
            throw SettingError("--gradient: " + std::string(error.what()));
        }
    }
    s.gradient = value;
}
std::string GradientText(const RenderSettings& s) {
    return s.gradient;
}

void SetSupersample(RenderSettings& s, const std::string& value) {
    s.supersample = Require(ParseWholeText(value, 1, render::kMaxSupersample), "--aa", value,
                            "a whole number from 1 to " + std::to_string(render::kMaxSupersample));
}
std::string SupersampleText(const RenderSettings& s) {
    return std::to_string(s.supersample);
}

void SetDepth(RenderSettings& s, const std::string& value) {
    const std::optional<std::int32_t> depth = ParseWholeText(value, 8, 16);
    s.depth = Require(depth && (*depth == 8 || *depth == 16) ? depth : std::nullopt, "--depth",
                      value, "a depth in bits per channel (8 or 16)");
}
std::string DepthText(const RenderSettings& s) {
    return std::to_string(s.depth);
}

void SetTrajectories(RenderSettings& s, const std::string& value) {
    s.trajectories = Require(ParseWholeText(value, 1, kMostWhole), "--trajectories", value,
                             "a whole number of 1 or more");
}
std::string TrajectoriesText(const RenderSettings& s) {
    return std::to_string(s.trajectories);
}

// What the run is asked for besides the picture.

void ApplyOutput(RunOptions& o, std::string_view, const std::string& value) {
    o.output = value;
}
void ApplyCounts(RunOptions& o, std::string_view, const std::string& value) {
    o.countsFile = value;
}
void ApplyPoints(RunOptions& o, std::string_view, const std::string& value) {
    o.pointsFile = value;
}

void ApplyJobs(RunOptions& o, std::string_view spelled, const std::string& value) {
    o.jobs =
        Require(ParseWholeText(value, 1, 4096), spelled, value, "a number of threads (1 to 4096)");
}

void ApplyEvery(RunOptions& o, std::string_view, const std::string& value) {
    o.every = Require(ParseWholeText(value, 1, kMostWhole), "--every", value,
                      "a whole number of 1 or more");
}

void ApplyMaxMemory(RunOptions& o, std::string_view, const std::string& value) {
    o.maxMemory = Require(ParseByteCountText(value), "--max-memory", value,
                          "a number of bytes (such as 4G, 512M or 65536)");
}

void ApplyFit(RunOptions& o, std::string_view, const std::string& value) {
    if (value.empty()) {
        o.fitMargin = render::kDefaultFramingMargin;
        return;
    }
    const std::optional<double> margin = ParseDecimalText(value);
    if (!margin || *margin < 0 || *margin >= 0.5) {
        Reject("--fit", value,
               "a margin from 0 to below 0.5 (a fraction of the smaller side, with '.' as the "
               "decimal point)");
    }
    o.fitMargin = *margin;
}

void ApplyFrames(RunOptions& o, std::string_view, const std::string& value) {
    o.animation.frames = Require(ParseWholeText(value, 1, kMostWhole), "--frames", value,
                                 "a number of frames (1 or more)");
}

void ApplySweep(RunOptions& o, std::string_view, const std::string& value) {
    o.animation.sweepTexts.push_back(ParseSweepText(value));
}

void ApplyFrameRange(RunOptions& o, std::string_view, const std::string& value) {
    Require(ParseFrameRangeText(value), "--frame-range", value,
            "a range of frames FIRST:LAST (from 1)");
    o.animation.rangeText = value;
}

void ApplyFps(RunOptions& o, std::string_view, const std::string& value) {
    const std::optional<double> fps = ParseDecimalText(value);
    if (!fps || *fps <= 0) {
        Reject("--fps", value,
               "a number of frames per second above 0 (with '.' as the decimal point)");
    }
    // Beyond these a frame rate is no rate ffmpeg can store, and it would fail with its own
    // message after the frames were made.
    if (*fps < kFewestFramesPerSecond || *fps > kMostFramesPerSecond) {
        Reject("--fps", value, "a number of frames per second from 0.001 to 1000");
    }
    o.animation.framesPerSecond = *fps;
}

void ApplyKeepPartial(RunOptions& o, std::string_view, const std::string&) {
    o.keepPartial = true;
}
void ApplyPointsPixels(RunOptions& o, std::string_view, const std::string&) {
    o.pointsWithPixels = true;
}
void ApplyTransientEnd(RunOptions& o, std::string_view, const std::string&) {
    o.pointsFromTransientEnd = true;
}
void ApplyHelp(RunOptions& o, std::string_view, const std::string&) {
    o.action = Action::Help;
}
void ApplyVersion(RunOptions& o, std::string_view, const std::string&) {
    o.action = Action::Version;
}

constexpr std::array<std::string_view, 3> kPlanes{"x-y", "z-y", "x-z"};
constexpr std::array<std::string_view, 3> kTypes{"dots", "line", "density"};
constexpr std::array<std::string_view, 3> kTones{"log", "linear", "eq"};
constexpr std::array<std::string_view, 2> kDepths{"8", "16"};
constexpr std::array<std::string_view, 3> kAngles{"yaw", "pitch", "roll"};

using G = OptionGroup;
using K = ValueKind;
using S = SweepKind;

// What every entry has: its name, its value's name and kind, its group and help line.
OptionEntry Entry(std::string_view name, std::string_view valueName, ValueKind kind, G group,
                  std::string_view help) {
    OptionEntry entry;
    entry.name = name;
    entry.valueName = valueName;
    entry.kind = kind;
    entry.group = group;
    entry.help = help;
    return entry;
}

// A setting of the picture, recorded in it.
OptionEntry Setting(std::string_view name, std::string_view valueName, ValueKind kind, G group,
                    std::string_view help, SettingSetter set, SettingReader text,
                    std::optional<SweepKind> sweep = std::nullopt) {
    OptionEntry entry = Entry(name, valueName, kind, group, help);
    entry.set = set;
    entry.text = text;
    entry.recorded = true;
    entry.showDefault = true;
    entry.sweep = sweep;
    return entry;
}

// An option of the run, not recorded.
OptionEntry Run(std::string_view name, char shortName, std::string_view valueName, ValueKind kind,
                G group, std::string_view help, RunSetter apply) {
    OptionEntry entry = Entry(name, valueName, kind, group, help);
    entry.shortName = shortName;
    entry.apply = apply;
    return entry;
}

OptionEntry WithChoices(OptionEntry entry, std::span<const std::string_view> choices) {
    entry.choices = choices;
    return entry;
}

OptionEntry WithFiles(OptionEntry entry, std::string_view extensions) {
    entry.extensions = extensions;
    return entry;
}

OptionEntry WithOptionalValue(OptionEntry entry) {
    entry.optionalValue = true;
    return entry;
}

OptionEntry WithoutDefault(OptionEntry entry) {
    entry.showDefault = false;
    return entry;
}

std::vector<OptionEntry> MakeTable() {
    OptionEntry view = Setting("view", "Y,P[,R]", K::View, G::Look,
                               "turn the attractor by yaw, pitch and roll in degrees\n"
                               "instead of --plane; none for the plane",
                               SetView, ViewSetting, S::Angle);
    view.sweepNames = kAngles;
    return {
        Setting("a", "VALUE", K::FieldDecimal, G::Settings, "parameter a",
                SetField<&render::FieldTexts::a>, FieldText<&render::FieldTexts::a>,
                S::FieldDecimal),
        Setting("b", "VALUE", K::FieldDecimal, G::Settings, "parameter b",
                SetField<&render::FieldTexts::b>, FieldText<&render::FieldTexts::b>,
                S::FieldDecimal),
        Setting("c", "VALUE", K::FieldDecimal, G::Settings, "parameter c",
                SetField<&render::FieldTexts::c>, FieldText<&render::FieldTexts::c>,
                S::FieldDecimal),
        Setting("count", "N", K::FieldWhole, G::Settings, "number of steps",
                SetField<&render::FieldTexts::Count>, FieldText<&render::FieldTexts::Count>,
                S::FieldWhole),
        Setting("scale", "VALUE", K::FieldDecimal, G::Settings, "scaling, ten pixels per unit at 1",
                SetField<&render::FieldTexts::Scaling>, FieldText<&render::FieldTexts::Scaling>,
                S::FieldDecimal),
        Setting("offset-left", "N", K::FieldWhole, G::Settings,
                "pixels added to every horizontal position",
                SetField<&render::FieldTexts::OffsetLeft>,
                FieldText<&render::FieldTexts::OffsetLeft>, S::FieldWhole),
        Setting("offset-top", "N", K::FieldWhole, G::Settings,
                "pixels added to every vertical position", SetField<&render::FieldTexts::OffsetTop>,
                FieldText<&render::FieldTexts::OffsetTop>, S::FieldWhole),
        WithChoices(Setting("plane", "PLANE", K::Choice, G::Settings, "x-y, z-y or x-z", SetPlane,
                            PlaneSetting),
                    kPlanes),
        WithChoices(Setting("type", "TYPE", K::Choice, G::Settings, "dots, line or density",
                            SetType, TypeSetting),
                    kTypes),
        Setting("thickness", "N", K::SpinText, G::Settings, "line width in pixels", SetThickness,
                ThicknessText),
        Setting("fg", "#RRGGBB", K::Colour, G::Settings, "foreground colour", SetForeground,
                ForegroundText),
        Setting("bg", "#RRGGBB", K::Colour, G::Settings, "background colour", SetBackground,
                BackgroundText),
        Setting("size", "WxH", K::Size, G::Settings, "image size in pixels", SetSize, SizeSetting),
        WithOptionalValue(Run("fit", 0, "MARGIN", K::Decimal, G::Settings,
                              "choose --scale and the offsets to frame the drawn\n"
                              "attractor with MARGIN free all round, a fraction of\n"
                              "the smaller side (default 0.05)",
                              ApplyFit)),
        WithFiles(Run("from", 0, "PICTURE", K::File, G::Settings,
                      "the settings recorded in a PNG or SVG written by\n"
                      "quivvel-render; the options after it override them",
                      nullptr),
                  "png svg"),
        view,
        WithChoices(Setting("tone", "CURVE", K::Choice, G::Look,
                            "log, linear or eq (equalised): how counts become\n"
                            "brightness",
                            SetTone, ToneSetting),
                    kTones),
        Setting("gamma", "G", K::Decimal, G::Look, "above 1 lifts the faint parts", SetGamma,
                GammaText, S::Positive),
        Setting("exposure", "E", K::Decimal, G::Look, "brightness factor, clipped at full",
                SetExposure, ExposureText, S::Positive),
        WithChoices(
            WithoutDefault(Setting("gradient", "G", K::Gradient, G::Look,
                                   "viridis, magma, inferno, fire, grey, or stops such as\n"
                                   "'#000000:0,#FF8000:0.5,#FFFFFF:1' (default --bg to --fg)",
                                   SetGradient, GradientText)),
            render::GradientNames()),
        Setting("aa", "S", K::Whole, G::Look, "count at S times the resolution, 1 to 8",
                SetSupersample, SupersampleText),
        WithChoices(Setting("depth", "BITS", K::Choice, G::Look, "8, or 16 for a 16-bit PNG",
                            SetDepth, DepthText),
                    kDepths),
        Setting("trajectories", "K", K::Whole, G::Look,
                "share Count among K trajectories, each from its own\n"
                "start, for a density picture",
                SetTrajectories, TrajectoriesText),
        WithFiles(Run("counts", 0, "FILE.npy", K::File, G::Look,
                      "also write the counts as a NumPy array", ApplyCounts),
                  "npy"),
        Run("max-memory", 0, "BYTES", K::Bytes, G::Look,
            "refuse counters above this (such as 512M; default 4G)", ApplyMaxMemory),
        Run("frames", 0, "N", K::Whole, G::Animation,
            "render N frames: -o NAME.png or NAME.bmp writes\n"
            "NAME-00001.png ... (more digits past 99999 frames) and\n"
            "--counts likewise; -o NAME.mp4, NAME.webm or NAME.gif\n"
            "writes one video through ffmpeg (MP4: even width and\n"
            "height)",
            ApplyFrames),
        Run("sweep", 0, "NAME=A:B", K::Text, G::Animation,
            "move a setting from A at the first frame to B at the\n"
            "last: a, b, c, count, scale, offset-left, offset-top\n"
            "(read as the fields; whole numbers rounded, halves away\n"
            "from zero), yaw, pitch, roll (a view; the other angles\n"
            "0 unless --view), gamma, exposure; each frame's PNG\n"
            "records its own values",
            ApplySweep),
        Run("frame-range", 0, "A:B", K::Text, G::Animation,
            "only frames A to B, to split an animation over machines", ApplyFrameRange),
        Run("fps", 0, "F", K::Decimal, G::Animation, "frames per second of a video (default 30)",
            ApplyFps),
        Run("jobs", 'j', "N", K::Whole, G::Animation,
            "threads: the frames rendered at once, or the\n"
            "trajectories of a density picture counted at once\n"
            "(default one per core)",
            ApplyJobs),
        WithFiles(Run("output", 'o', "FILE", K::File, G::Output,
                      "NAME.bmp, NAME.png, or - for standard output; NAME.svg\n"
                      "for dots or a line as vectors; NAME.obj or NAME.ply for\n"
                      "the trajectory as a 3D polyline; NAME.mp4, NAME.webm or\n"
                      "NAME.gif for a video of --frames",
                      ApplyOutput),
                  "bmp png svg obj ply mp4 webm gif"),
        WithFiles(Run("points", 0, "FILE", K::File, G::Output,
                      "also write each step's point (x, y, z) to FILE.csv or\n"
                      "FILE.npy",
                      ApplyPoints),
                  "csv npy"),
        Run("points-pixels", 0, "", K::None, G::Output,
            "add each step's pixel (px, py) to the points", ApplyPointsPixels),
        Run("points-from-transient-end", 0, "", K::None, G::Output,
            "only the drawn steps in the points, OBJ and PLY files", ApplyTransientEnd),
        Run("every", 0, "N", K::Whole, G::Output, "keep every Nth point of an OBJ or PLY file",
            ApplyEvery),
        Run("keep-partial", 0, "", K::None, G::Output,
            "when a step fails, write the image drawn up to it", ApplyKeepPartial),
        Run("help", 'h', "", K::None, G::Output, "show this help and exit", ApplyHelp),
        Run("version", 0, "", K::None, G::Output, "show the version and exit", ApplyVersion),
    };
}

}  // namespace

std::span<const OptionEntry> OptionTable() {
    static const std::vector<OptionEntry> table = MakeTable();
    return table;
}

const OptionEntry* FindOption(std::string_view name) {
    const std::span<const OptionEntry> table = OptionTable();
    const auto found = std::find_if(table.begin(), table.end(), [name](const OptionEntry& entry) {
        return entry.name == name;
    });
    return found == table.end() ? nullptr : &*found;
}

std::string LongSpelling(const OptionEntry& entry) {
    return entry.name.size() == 1 ? std::string() : "--" + std::string(entry.name);
}

std::string ShortSpelling(const OptionEntry& entry) {
    if (entry.name.size() == 1) {
        return "-" + std::string(entry.name);
    }
    return entry.shortName != 0 ? std::string{'-', entry.shortName} : std::string();
}

std::string MainSpelling(const OptionEntry& entry) {
    const std::string spelling = LongSpelling(entry);
    return spelling.empty() ? ShortSpelling(entry) : spelling;
}

}  // namespace run

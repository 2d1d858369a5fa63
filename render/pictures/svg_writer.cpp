#include "render/pictures/svg_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "render/look/colour_text.h"
#include "render/pictures/block_writer.h"
#include "render/pictures/shortest_double.h"
#include "render/pictures/svg_format.h"

namespace render {

namespace {

__extension__ typedef __int128 Int128;

// The longest piece written at once: a command with two numbers, or a dot's square.
constexpr std::size_t kPieceCapacity = 2 * kShortestTextCapacity + 48;

std::string SvgColourText(gfx::Colour colour) {
    return ColourText(colour, HexLetters::Lower);
}

// A key or text as an attribute value: each byte is a Latin-1 character, written in UTF-8.
// Tabs and line ends are character references, which keep them through the attribute-value
// normalisation that turns them into spaces; C1 controls are references too, for legibility.
std::string AttributeText(std::string_view bytes, std::string_view key) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            default:
                break;
        }
        if (byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x7F && byte < 0xA0)) {
            out += "&#" + std::to_string(byte) + ";";
        } else if (byte < 0x20) {
            throw ESvgError("The setting \"" + std::string(key) +
                            "\" holds a control character that an SVG file cannot carry");
        } else if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string Head(const SvgPicture& picture, const std::vector<PngText>& texts) {
    const std::string width = std::to_string(std::max(picture.width, 0));
    const std::string height = std::to_string(std::max(picture.height, 0));
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"" +
                       std::string(kSvgNamespace) + "\" width=\"" + width + "\" height=\"" +
                       height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    head += "<metadata>\n<" + std::string(kSettingsElement) + " " +
            std::string(kSettingsNamespaceAttribute) + "=\"" + std::string(kSettingsNamespace) +
            "\">\n";
    for (const PngText& text : texts) {
        head += "<" + std::string(kTextElement) + " key=\"" + AttributeText(text.key, text.key) +
                "\" text=\"" + AttributeText(text.text, text.key) + "\"/>\n";
    }
    head += "</" + std::string(kSettingsElement) + ">\n</metadata>\n";
    head += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
            SvgColourText(picture.background) + "\"/>\n";
    return head;
}

// The numbers and commands of a path's "d" attribute, spread over <path> elements of at most
// kSvgPointsPerPath points. Numbers are separated by a space only where a sign does not
// separate them already.
class PathText {
  public:
    explicit PathText(BlockWriter& out) : out_(&out) {}

    // Starts a new <path> element when the current one is full; true when it did, so the
    // caller knows its current point is gone.
    bool EnsureRoom() {
        if (open_ && points_ < kSvgPointsPerPath) {
            return false;
        }
        EndElement();
        out_->Append("<path d=\"");
        open_ = true;
        return true;
    }
    void EndElement() {
        if (open_) {
            out_->Append("\"/>\n");
            open_ = false;
            points_ = 0;
            command_ = 0;
            afterNumber_ = false;
        }
    }

    // A command letter, left out where the previous one carries on (pairs after "M" are "L").
    void Command(char command) {
        const char carried = command_ == 'M' ? 'L' : (command_ == 'm' ? 'l' : command_);
        if (command != carried) {
            char* at = out_->Room();
            *at++ = command;
            out_->Advance(at);
            afterNumber_ = false;
        }
        command_ = command;
        ++points_;
    }
    // Plain text such as "h1v1h-1z", which ends with a command.
    void Literal(std::string_view text) {
        out_->Append(text);
        afterNumber_ = false;
        command_ = 0;
    }
    void Number(std::int64_t value) {
        char* at = Separated(value < 0);
        out_->Advance(std::to_chars(at, at + 24, value).ptr);
        afterNumber_ = true;
    }
    void Number(double value) {
        char* at = Separated(std::signbit(value));
        out_->Advance(WriteShortest(at, value));
        afterNumber_ = true;
    }

  private:
    char* Separated(bool negative) {
        char* at = out_->Room();
        if (afterNumber_ && !negative) {
            *at++ = ' ';
        }
        return at;
    }

    BlockWriter* out_;
    bool open_ = false;
    std::size_t points_ = 0;
    char command_ = 0;
    bool afterNumber_ = false;
};

// Where a segment meets a rectangle, in pixel coordinates.
struct ClippedSegment {
    bool visible = false;
    bool startCut = false;
    bool endCut = false;
    double ax = 0, ay = 0, bx = 0, by = 0;  // the ends of the part inside
};

// The rectangle, edges included, in which the path is kept.
struct KeepRect {
    std::int64_t left, top, right, bottom;
    bool Contains(gfx::Point p) const noexcept {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

// A value of t as a fraction with a positive denominator.
struct Fraction {
    Int128 num;
    Int128 den;
};

bool Less(const Fraction& a, const Fraction& b) noexcept {
    return a.num * b.den < b.num * a.den;  // the products stay below 2^70
}

// Liang and Barsky's clip with every bound on t an exact fraction of 34-bit integers. The cut
// points are then computed in extended precision, off by less than 2^-28 pixels, and rounded
// to 1/100 of a pixel by the caller: a cut end lies outside the picture, so that shifts the
// segment's part inside the picture by at most that much.
ClippedSegment Clip(gfx::Point a, gfx::Point b, const KeepRect& rect) noexcept {
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    Fraction enter{0, 1};
    Fraction leave{1, 1};
    // p t <= q for every t of the part inside.
    const auto bound = [&enter, &leave](std::int64_t p, std::int64_t q) {
        if (p == 0) {
            return q >= 0;
        }
        if (p < 0) {
            const Fraction t{-Int128{q}, -Int128{p}};
            if (Less(enter, t)) {
                enter = t;
            }
        } else {
            const Fraction t{Int128{q}, Int128{p}};
            if (Less(t, leave)) {
                leave = t;
            }
        }
        return true;
    };
    ClippedSegment clipped;
    if (!bound(-dx, a.x - rect.left) || !bound(dx, rect.right - a.x) ||
        !bound(-dy, a.y - rect.top) || !bound(dy, rect.bottom - a.y) || !Less(enter, leave)) {
        return clipped;
    }
    clipped.visible = true;
    clipped.startCut = enter.num > 0;
    clipped.endCut = Less(leave, Fraction{1, 1});
    const auto along = [](std::int64_t origin, std::int64_t delta, const Fraction& t) {
        return static_cast<double>(static_cast<long double>(origin) +
                                   static_cast<long double>(Int128{delta} * t.num) /
                                       static_cast<long double>(t.den));
    };
    clipped.ax = along(a.x, dx, enter);
    clipped.ay = along(a.y, dy, enter);
    clipped.bx = along(a.x, dx, leave);
    clipped.by = along(a.y, dy, leave);
    return clipped;
}

// To 1/100 of a pixel, and never "-0".
double Hundredths(double value) noexcept {
    return std::round(value * 100.0) / 100.0 + 0.0;
}

// The drawn path as the pen moves: positions that repeat the previous one, and points in the
// middle of a straight run, are dropped before anything is drawn; the segments left are cut
// to the keep rectangle and written.
class LinePath {
  public:
    LinePath(const SvgPicture& picture, BlockWriter& out)
        : text_(out),
          strokeWidth_(picture.thickness >= 2 ? picture.thickness : 1),
          // A raster line of even width runs along pixel corners, one of odd width along
          // pixel centres.
          offset_(strokeWidth_ % 2 == 0 ? 0.0 : 0.5),
          empty_(picture.width <= 0 || picture.height <= 0) {
        // Beyond a stroke width (and a pixel for anti-aliasing) no stroke reaches the picture.
        const std::int64_t margin = std::int64_t{strokeWidth_} + 1;
        rect_ = {-margin, -margin, std::int64_t{std::max(picture.width, 0)} - 1 + margin,
                 std::int64_t{std::max(picture.height, 0)} - 1 + margin};
        out.Append("<g fill=\"none\" stroke=\"" + SvgColourText(picture.foreground) +
                   "\" stroke-width=\"" + std::to_string(strokeWidth_) +
                   "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n");
    }

    // The first drawn position is where the path starts (the pen moves there and draws a
    // line to itself); each later one draws from the one before.
    void Draw(std::span<const gfx::Point> positions) {
        for (const gfx::Point p : positions) {
            if (!started_) {
                started_ = true;
                anchor_ = p;
            } else {
                To(p);
            }
        }
    }

    void Finish(BlockWriter& out) {
        if (hasTip_) {
            Commit(anchor_, tip_);
        } else if (started_ && !drewSegment_ && strokeWidth_ >= 2) {
            // A path that never leaves its first position: a wide pen draws a disc there, a
            // thin one nothing.
            Dot(anchor_);
        }
        text_.EndElement();
        out.Append("</g>\n");
    }

  private:
    // From (anchor, tip) onward to p: a straight continuation moves the tip.
    void To(gfx::Point p) {
        if (!hasTip_) {
            if (p != anchor_) {
                tip_ = p;
                hasTip_ = true;
            }
            return;
        }
        if (p == tip_) {
            return;
        }
        if (ContinuesStraight(anchor_, tip_, p)) {
            tip_ = p;
            return;
        }
        Commit(anchor_, tip_);
        anchor_ = tip_;
        tip_ = p;
    }

    // p lies beyond b on the ray from a through b: exactly, with 33-bit differences.
    static bool ContinuesStraight(gfx::Point a, gfx::Point b, gfx::Point p) noexcept {
        const Int128 ux = std::int64_t{b.x} - a.x, uy = std::int64_t{b.y} - a.y;
        const Int128 vx = std::int64_t{p.x} - b.x, vy = std::int64_t{p.y} - b.y;
        return ux * vy == uy * vx && ux * vx + uy * vy > 0;
    }

    void Commit(gfx::Point a, gfx::Point b) {
        drewSegment_ = true;
        if (empty_) {
            return;
        }
        ClippedSegment part;
        if (rect_.Contains(a) && rect_.Contains(b)) {
            part = {true, false, false, double(a.x), double(a.y), double(b.x), double(b.y)};
        } else {
            part = Clip(a, b, rect_);
        }
        if (!part.visible) {
            exact_ = false;
            return;
        }
        const bool newElement = text_.EnsureRoom();
        if (newElement || !exact_ || part.startCut || current_ != a) {
            text_.Command('M');
            Absolute(part.ax, part.ay, part.startCut);
        }
        if (part.startCut || part.endCut) {
            // Absolute, so that the rounding of a cut end is not carried to later points.
            text_.Command('L');
            Absolute(part.bx, part.by, part.endCut);
        } else {
            text_.Command('l');
            text_.Number(std::int64_t{b.x} - a.x);
            text_.Number(std::int64_t{b.y} - a.y);
        }
        exact_ = !part.endCut;
        current_ = b;
    }

    void Dot(gfx::Point p) {
        if (empty_ || !rect_.Contains(p)) {
            return;
        }
        text_.EnsureRoom();
        text_.Command('M');
        Absolute(p.x, p.y, false);
        text_.Command('l');
        text_.Number(std::int64_t{0});
        text_.Number(std::int64_t{0});
    }

    void Absolute(double x, double y, bool cut) {
        text_.Number(cut ? Hundredths(x + offset_) : x + offset_);
        text_.Number(cut ? Hundredths(y + offset_) : y + offset_);
    }

    PathText text_;
    std::int32_t strokeWidth_;
    double offset_;
    bool empty_;
    KeepRect rect_{};

    bool started_ = false;
    bool hasTip_ = false;
    bool drewSegment_ = false;
    gfx::Point anchor_{};  // the last vertex kept
    gfx::Point tip_{};     // the end of the straight run from it

    // The path's current point is the pixel position current_, exactly (not a cut end).
    bool exact_ = false;
    gfx::Point current_{};
};

// The lit pixels of a dots picture, one bit each; written once all steps are in, row by row.
class LitPixels {
  public:
    explicit LitPixels(const SvgPicture& picture)
        : width_(std::max(picture.width, 0)), height_(std::max(picture.height, 0)) {
        const std::uint64_t pixels = std::uint64_t(width_) * std::uint64_t(height_);
        bits_.assign(static_cast<std::size_t>((pixels + 63) / 64), 0);
        colour_ = SvgColourText(picture.foreground);
    }

    void Draw(std::span<const gfx::Point> positions) noexcept {
        const auto width = static_cast<std::uint32_t>(width_);
        const auto height = static_cast<std::uint32_t>(height_);
        for (const gfx::Point p : positions) {
            const auto x = static_cast<std::uint32_t>(p.x);
            const auto y = static_cast<std::uint32_t>(p.y);
            if (x < width && y < height) {
                const std::uint64_t at = std::uint64_t{y} * width + x;
                bits_[at / 64] |= std::uint64_t{1} << (at % 64);
            }
        }
    }

    // Each square is drawn from its top left corner, the next one moved to from there.
    void Finish(BlockWriter& out) {
        out.Append("<g fill=\"" + colour_ + "\">\n");
        PathText text(out);
        std::int64_t lastX = 0, lastY = 0;
        bool relative = false;
        for (std::size_t word = 0; word < bits_.size(); ++word) {
            for (std::uint64_t w = bits_[word]; w != 0; w &= w - 1) {
                const std::uint64_t at = word * 64 + static_cast<unsigned>(std::countr_zero(w));
                const auto x = static_cast<std::int64_t>(at % static_cast<std::uint64_t>(width_));
                const auto y = static_cast<std::int64_t>(at / static_cast<std::uint64_t>(width_));
                if (text.EnsureRoom()) {
                    relative = false;
                }
                text.Command(relative ? 'm' : 'M');
                text.Number(relative ? x - lastX : x);
                text.Number(relative ? y - lastY : y);
                text.Literal("h1v1h-1z");
                lastX = x;
                lastY = y;
                relative = true;
            }
        }
        text.EndElement();
        out.Append("</g>\n");
    }

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint64_t> bits_;
    std::string colour_;
};

}  // namespace

SvgPicture SvgPictureOf(const RenderRequest& request) noexcept {
    return {request.width,     request.height,     request.type,
            request.thickness, request.foreground, request.background};
}

class SvgWriter::Impl {
  public:
    Impl(const SvgPicture& picture, const std::vector<PngText>& texts, ByteSink sink)
        : out_(std::move(sink), kPieceCapacity) {
        if (picture.type != DrawType::Dots && picture.type != DrawType::Line) {
            throw std::invalid_argument("an SVG picture is drawn with dots or lines");
        }
        out_.Append(Head(picture, texts));
        if (picture.type == DrawType::Line) {
            line_.emplace(picture, out_);
        } else {
            dots_.emplace(picture);
        }
    }

    void Add(const StepBatch& batch) {
        sequence_.Check(batch, false);
        if (batch.pixels.empty() || batch.firstDrawn >= batch.pixels.size()) {
            return;
        }
        const std::span<const gfx::Point> drawn = batch.pixels.subspan(batch.firstDrawn);
        if (line_) {
            line_->Draw(drawn);
        } else {
            dots_->Draw(drawn);
        }
    }

    void Finish() {
        if (line_) {
            line_->Finish(out_);
        } else {
            dots_->Finish(out_);
        }
        out_.Append("</svg>\n");
        out_.Flush();
    }

  private:
    BlockWriter out_;
    BatchSequence sequence_;
    std::optional<LinePath> line_;
    std::optional<LitPixels> dots_;
};

SvgWriter::SvgWriter(const SvgPicture& picture, const std::vector<PngText>& texts, ByteSink sink)
    : impl_(std::make_unique<Impl>(picture, texts, std::move(sink))) {}

SvgWriter::~SvgWriter() = default;
SvgWriter::SvgWriter(SvgWriter&&) noexcept = default;
SvgWriter& SvgWriter::operator=(SvgWriter&&) noexcept = default;

void SvgWriter::Add(const StepBatch& batch) {
    impl_->Add(batch);
}

void SvgWriter::Finish() {
    impl_->Finish();
}

}  // namespace render

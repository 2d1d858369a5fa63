/*
 * Reads the recorded settings back from the head of an SVG file. A cursor, at_, moves forward over
 * the bytes; Read asks for one element after another and stops after the end tag of the metadata,
 * so the drawing itself is not looked at. StartTag and NameAndValue split a tag into names and
 * values, and Utf8 and Reference decode the characters of a value. Consume moves only on a match,
 * which lets callers try one form after another, and a mismatch ends in Fail, which throws with
 * the line the cursor has reached.
 */
#include "render/pictures/svg_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace render {

namespace {

// Reads the head of an SVG file as SvgWriter writes it. Every failure names the line and what
// was expected there.
class SvgHeadReader {
  public:
    explicit SvgHeadReader(std::string_view bytes) : bytes_(bytes) {}

    std::vector<PngText> Read() {
        // Tried before any space is skipped, so a declaration counts only at the very first byte;
        // a file without one passes too.
        if (Consume("<?xml")) {
            Declaration();
        }
        SkipSpace();
        const Tag svg = StartTag("the <svg> element");
        // A missing xmlns comes back empty from Attribute and fails like a wrong one. An svg
        // element closed in its own tag has no room for the metadata.
        if (svg.name != "svg" || svg.empty || Attribute(svg, "xmlns") != kSvgNamespace) {
            Fail("an <svg> element in the SVG namespace");
        }
        SkipSpace();
        const Tag metadata = StartTag("the <metadata> element with the recorded settings");
        if (metadata.name != "metadata" || metadata.empty || !metadata.attributes.empty()) {
            Fail("the <metadata> element with the recorded settings");
        }
        SkipSpace();
        const Tag settings = StartTag("the <quivvel:settings> element");
        if (settings.name != kSettingsElement || settings.attributes.size() != 1 ||
            Attribute(settings, kSettingsNamespaceAttribute) != kSettingsNamespace) {
            Fail("the <quivvel:settings> element of the Quivvel namespace");
        }
        std::vector<PngText> texts;
        // Settings closed in their own tag mean no texts, and there is no end tag to read.
        if (!settings.empty) {
            // The end tag is tested before StartTag, which would refuse its slash.
            for (SkipSpace(); !Consume("</"); SkipSpace()) {
                const Tag text = StartTag("a <quivvel:text> element");
                // Two attributes, both names present and no duplicates (StartTag sees to that)
                // leave exactly key and text, in either order. Has is used because an empty value
                // is allowed, and Attribute cannot tell it from a missing one.
                if (text.name != kTextElement || !text.empty || text.attributes.size() != 2 ||
                    !Has(text, "key") || !Has(text, "text")) {
                    Fail("a <quivvel:text key=\"...\" text=\"...\"/> element");
                }
                texts.push_back({Attribute(text, "key"), Attribute(text, "text")});
            }
            EndTagRest(kSettingsElement);
        }
        SkipSpace();
        if (!Consume("</")) {
            Fail("the end of the <metadata> element");
        }
        EndTagRest("metadata");
        return texts;
    }

  private:
    struct Tag {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool empty = false;  // written as <name .../>
    };

    [[noreturn]] void Fail(std::string_view expected) const {
        const std::size_t line =
            1 + static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.begin() + at_, '\n'));
        throw ESvgError("Not an SVG picture written by Quivvel: line " + std::to_string(line) +
                        ": expected " + std::string(expected));
    }

    bool AtEnd() const noexcept { return at_ >= bytes_.size(); }
    // The '\0' at the end is no space, quote or name character, so such tests fail there without a
    // separate check for the end.
    char Peek() const noexcept { return AtEnd() ? '\0' : bytes_[at_]; }

    static bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool IsNameChar(char c) noexcept {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == ':' || c == '-' || c == '.';
    }

    void SkipSpace() noexcept {
        while (!AtEnd() && IsSpace(bytes_[at_])) {
            ++at_;
        }
    }
    bool Consume(std::string_view literal) noexcept {
        if (bytes_.substr(at_).starts_with(literal)) {
            at_ += literal.size();
            return true;
        }
        return false;
    }

    // <?xml version="1.0" encoding="UTF-8"?>, the "<?xml" already read.
    void Declaration() {
        std::vector<std::pair<std::string, std::string>> pseudo;
        for (;;) {
            // Noted before the space is skipped: the next attribute needs space before it, the
            // closing mark does not.
            const bool spaced = IsSpace(Peek());
            SkipSpace();
            if (Consume("?>")) {
                break;
            }
            if (!spaced) {
                Fail("an XML declaration");
            }
            pseudo.push_back(NameAndValue());
        }
        // Wrapped as a Tag so that Attribute can search it. The version is required; the encoding
        // may be left out, but must be UTF-8 if given.
        const Tag declaration{"?xml", pseudo, true};
        if (Attribute(declaration, "version") != "1.0") {
            Fail("an XML 1.0 declaration");
        }
        for (const auto& [name, value] : pseudo) {
            if (name == "encoding" && value != "UTF-8" && value != "utf-8") {
                Fail("the UTF-8 encoding");
            }
        }
    }

    Tag StartTag(std::string_view what) {
        // Comments, processing instructions and end tags are refused, not skipped, where an
        // element is expected.
        if (!Consume("<") || Peek() == '/' || Peek() == '!' || Peek() == '?') {
            Fail(what);
        }
        Tag tag;
        tag.name = Name(what);
        // A set, so that a tag of many attributes costs no more than their length.
        std::set<std::string> seen;
        for (;;) {
            const bool spaced = IsSpace(Peek());
            SkipSpace();
            if (Consume("/>")) {
                tag.empty = true;
                return tag;
            }
            if (Consume(">")) {
                return tag;
            }
            if (!spaced) {
                Fail(what);
            }
            auto attribute = NameAndValue();
            if (!seen.insert(attribute.first).second) {
                Fail("each attribute once");
            }
            tag.attributes.push_back(std::move(attribute));
        }
    }

    // The rest of </name>, the "</" already read.
    void EndTagRest(std::string_view name) {
        // Consume matches a prefix only; a longer name such as "metadatax" fails at the test for
        // ">".
        if (!Consume(name)) {
            Fail("</" + std::string(name) + ">");
        }
        SkipSpace();
        if (!Consume(">")) {
            Fail("</" + std::string(name) + ">");
        }
    }

    std::string Name(std::string_view what) {
        const std::size_t start = at_;
        while (!AtEnd() && IsNameChar(bytes_[at_])) {
            ++at_;
        }
        if (at_ == start) {
            Fail(what);
        }
        return std::string(bytes_.substr(start, at_ - start));
    }

    std::pair<std::string, std::string> NameAndValue() {
        std::string name = Name("an attribute");
        SkipSpace();
        if (!Consume("=")) {
            Fail("= after the attribute " + name);
        }
        SkipSpace();
        // The value ends at the same kind of quote that opened it, so the other kind can stand
        // inside.
        const char quote = Peek();
        if (quote != '"' && quote != '\'') {
            Fail("a quoted value of the attribute " + name);
        }
        ++at_;
        std::string value;
        for (;;) {
            if (AtEnd()) {
                Fail("the end of the attribute " + name);
            }
            const char c = bytes_[at_];
            if (c == quote) {
                ++at_;
                return {std::move(name), std::move(value)};
            }
            if (c == '<') {
                Fail("no '<' inside the attribute " + name);
            }
            char32_t character;
            // A referenced character bypasses the newline rule below: "&#10;" gives a real
            // newline, where a newline written directly becomes a space.
            if (c == '&') {
                ++at_;
                character = Reference();
            } else if (c == '\r') {
                // Line ends are read as one newline, and a newline in a value as a space.
                at_ += Peek2() == '\n' ? 2 : 1;
                character = ' ';
            } else if (c == '\t' || c == '\n') {
                ++at_;
                character = ' ';
            } else {
                character = Utf8();
            }
            // The texts hold one byte per character. The bytes C3 A9 decode to 0xE9 and pass as
            // one byte; a character such as U+20AC is refused.
            if (character > 0xFF) {
                Fail("Latin-1 characters in the attribute " + name);
            }
            value += static_cast<char>(static_cast<unsigned char>(character));
        }
    }

    char Peek2() const noexcept { return at_ + 1 < bytes_.size() ? bytes_[at_ + 1] : '\0'; }

    // After "&": a named entity or a character reference.
    char32_t Reference() {
        // The names include the semicolon, so "&amp" without it matches none.
        static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
            {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
        for (const auto& [name, character] : kEntities) {
            if (Consume(name)) {
                return character;
            }
        }
        if (!Consume("#")) {
            Fail("an entity of XML's own or a character reference");
        }
        const int base = Consume("x") ? 16 : 10;
        const std::size_t start = at_;
        // Eight digits at most, which cannot overflow 32 bits; with more, no ';' follows where the
        // scan stops and the reference fails.
        while (!AtEnd() && bytes_[at_] != ';' && at_ - start < 8) {
            ++at_;
        }
        std::uint32_t code = 0;
        const char* first = bytes_.data() + start;
        const char* last = bytes_.data() + at_;
        const auto [end, error] = std::from_chars(first, last, code, base);
        // Testing end against last catches digits followed by something else. "&#xE9;" is read in
        // base 16 and gives 233.
        if (start == at_ || error != std::errc() || end != last || !Consume(";") ||
            !IsXmlChar(code)) {
            Fail("a character reference to a character XML allows");
        }
        return code;
    }

    // Leaves out the control characters below 0x20 except tab, newline and carriage return, the
    // surrogates, and 0xFFFE and 0xFFFF.
    static bool IsXmlChar(std::uint32_t code) noexcept {
        return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
               (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    }

    // One character of UTF-8; the shortest form only, and no character XML leaves out.
    char32_t Utf8() {
        const auto lead = static_cast<unsigned char>(bytes_[at_]);
        std::size_t length = 1;
        char32_t code = lead;
        // Leads 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 up lie past
        // 0x10FFFF; they and stray continuation bytes get length 0 and are refused.
        if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = lead < 0xF0 ? 3 : 0;
            code = lead & 0x0F;
        } else if (lead >= 0xC2) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            length = 0;
        }
        if (length == 0 || bytes_.size() - at_ < length) {
            Fail("UTF-8 text");
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes_[at_ + k]);
            if ((next & 0xC0) != 0x80) {
                Fail("UTF-8 text");
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code that needs each length. The bytes E0 82 80 give 0x80, which is below
        // 0x800 and so refused as an overlong form.
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kShortest[length] || !IsXmlChar(code)) {
            Fail("UTF-8 text of characters XML allows");
        }
        // Moved only now, so that the failures above report the line of the character itself.
        at_ += length;
        return code;
    }

    static bool Has(const Tag& tag, std::string_view name) noexcept {
        return std::any_of(tag.attributes.begin(), tag.attributes.end(),
                           [name](const auto& attribute) { return attribute.first == name; });
    }

    // The value, empty when the attribute is missing.
    static std::string Attribute(const Tag& tag, std::string_view name) {
        for (const auto& [key, value] : tag.attributes) {
            if (key == name) {
                return value;
            }
        }
        return {};
    }

    std::string_view bytes_;
    // The next byte to read; it does not pass bytes_.size(), which the substr in Consume relies
    // on.
    std::size_t at_ = 0;
};

}  // namespace

std::vector<PngText> ReadSvgTexts(std::string_view svgBytes) {
    return SvgHeadReader(svgBytes).Read();
}

}  // namespace render

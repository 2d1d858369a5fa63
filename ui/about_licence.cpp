/*
 * Reads a whole text file and returns it as UTF-8 lines. LoadLicenceLines opens the file, checks
 * it, reads it under a size limit, picks one decoding for all of it and splits last. Either kind
 * of failure throws before any line is produced. Splitting after decoding cannot cut a character,
 * since CR and LF bytes never occur inside a multi-byte UTF-8 sequence.
 */
#include "about_licence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"

namespace about {
namespace {

// Non-blocking, so that a FIFO of that name cannot hang start-up at open.
rtl::FileDescriptor OpenForReading(const std::string& name) {
    return rtl::FileDescriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

// Asks the open descriptor, not the name, so the file checked is the very one read afterwards.
bool IsRegularFile(const rtl::FileDescriptor& file) {
    struct stat st {};
    return file.IsOpen() && ::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

// Length of the UTF-8 sequence that `lead` starts, 0 for a byte that cannot lead one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms of
    // ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The second byte's allowed range excludes overlong forms, surrogates and code points past
// U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = SequenceLength(lead);
        // Also keeps the reads of bytes[i + 1] and bytes[i + k] below within the buffer when the
        // text ends in mid-sequence.
        if (length == 0 || bytes.size() - i < static_cast<std::size_t>(length)) {
            return false;
        }
        if (length > 1 && !SecondByteFits(lead, static_cast<unsigned char>(bytes[i + 1]))) {
            return false;
        }
        for (int k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the first byte, the low six into
            // the second.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(bytes.substr(start, i - start));
        // CR LF is skipped as one break, so "a\r\n\nb" gives "a", "" and "b".
        i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < bytes.size()) {
        lines.emplace_back(bytes.substr(start));
    }
    return lines;
}

std::vector<std::string> LoadLicenceLines(const std::string& fileName) {
    const rtl::FileDescriptor file = OpenForReading(fileName);
    std::string bytes;
    if (!IsRegularFile(file) || !rtl::ReadAll(file.Get(), bytes, kMemoCapacity)) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(fileName));
    }
    // The limit counts the file's own bytes; Latin-1 text may grow to twice that once decoded.
    if (bytes.size() > kMemoCapacity) {
        throw rtl::EInvalidOperation(std::string(rtl::kTextExceedsMemoCapacity));
    }
    return SplitLines(IsValidUtf8(bytes) ? bytes : Latin1ToUtf8(bytes));
}

}  // namespace about

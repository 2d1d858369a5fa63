/*
 * Takes the bytes of a .npy array apart in the order of their layout: magic and version, header
 * length, dictionary, data. ValueOf finds each of the three keys by its quoted text, ShapeOf and
 * ItemSize turn two of the values into numbers, and ReadNpy multiplies these to learn how many
 * bytes must follow. A failed test ends in Bad, which throws, so an array is returned only when
 * its data has exactly that size. The data stays a view into the caller's bytes, which must
 * outlive the array.
 */
#include "render/pictures/npy_reader.h"

#include <charconv>
#include <limits>

namespace render {

namespace {

// The length is given because the text holds a zero byte, at which a plain literal would be cut.
constexpr std::string_view kMagic{"\x93NUMPY\x01\x00", 8};

[[noreturn]] void Bad(const std::string& why) {
    throw NpyError(why);
}

// The text after "'key': " in the dictionary, up to the end of its value.
std::string_view ValueOf(std::string_view dictionary, std::string_view key) {
    const std::string quoted = "'" + std::string(key) + "': ";
    const std::size_t at = dictionary.find(quoted);
    if (at == std::string_view::npos) {
        Bad("its header has no " + std::string(key));
    }
    return dictionary.substr(at + quoted.size());
}

std::uint64_t ItemSize(std::string_view descr) {
    if (descr == "<u4") {
        return 4;
    }
    if (descr == "<i8") {
        return 8;
    }
    std::uint64_t size = 0;
    // All of the text after "|S" must be digits: "|S12" gives 12. A bare "|S" or a number past 64
    // bits leaves size at 0, which the last test refuses.
    if (descr.starts_with("|S") &&
        std::from_chars(descr.data() + 2, descr.data() + descr.size(), size).ptr ==
            descr.data() + descr.size() &&
        size > 0) {
        return size;
    }
    Bad("its type " + std::string(descr) + " is not one this program writes");
}

std::vector<std::uint64_t> ShapeOf(std::string_view value) {
    if (!value.starts_with("(")) {
        Bad("its shape is not a tuple");
    }
    const std::size_t close = value.find(')');
    if (close == std::string_view::npos) {
        Bad("its shape is not a tuple");
    }
    std::vector<std::uint64_t> shape;
    std::string_view rest = value.substr(1, close - 1);
    // "480, 640" yields 480, then the separators go and 640 follows. The comma in "5," adds
    // nothing, and "()" skips the loop, which leaves a scalar's empty shape.
    while (!rest.empty()) {
        std::uint64_t n = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        if (error != std::errc{}) {
            Bad("its shape is not a tuple of whole numbers");
        }
        shape.push_back(n);
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        while (rest.starts_with(",") || rest.starts_with(" ")) {
            rest.remove_prefix(1);
        }
    }
    return shape;
}

}  // namespace

NpyArray ReadNpy(std::string_view bytes) {
    if (bytes.size() < kMagic.size() + 2 || bytes.substr(0, kMagic.size()) != kMagic) {
        Bad("not a .npy array of version 1.0");
    }
    const std::size_t length = static_cast<unsigned char>(bytes[8]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(bytes[9])) << 8;
    if (bytes.size() < 10 + length) {
        Bad("its header is cut short");
    }
    const std::string_view dictionary = bytes.substr(10, length);
    NpyArray array;
    const std::string_view descr = ValueOf(dictionary, "descr");
    const std::size_t quote = descr.find('\'', 1);
    if (!descr.starts_with("'") || quote == std::string_view::npos) {
        Bad("its type is not a text");
    }
    array.descr = descr.substr(1, quote - 1);
    if (!ValueOf(dictionary, "fortran_order").starts_with("False")) {
        Bad("it is in Fortran order");
    }
    array.shape = ShapeOf(ValueOf(dictionary, "shape"));
    std::uint64_t size = ItemSize(array.descr);
    for (const std::uint64_t n : array.shape) {
        // Dividing first detects a product past 64 bits before it can wrap; a zero dimension must
        // not be the divisor and makes the size 0. A '<u4' array of (480, 640) needs 4 * 480 * 640
        // = 1228800 bytes.
        if (n != 0 && size > std::numeric_limits<std::uint64_t>::max() / n) {
            Bad("its shape is too large");
        }
        size *= n;
    }
    array.data = bytes.substr(10 + length);
    if (array.data.size() != size) {
        Bad("it holds " + std::to_string(array.data.size()) + " bytes of data, not the " +
            std::to_string(size) + " its shape needs");
    }
    return array;
}

}  // namespace render

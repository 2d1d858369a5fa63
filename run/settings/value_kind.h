// The kinds of value an option takes: how its text is read, how the shells complete it, what
// the other front ends give for it and how a sweep moves it.
#pragma once

namespace run {

// How an option's value is read; the shells, the other front ends and the sweeps take their
// cue from it.
enum class ValueKind {
    None,          // a flag
    FieldDecimal,  // a, b, c, scale: the fields' conversion, the locale's decimal separator
    FieldWhole,    // count, offset-left, offset-top: the fields' integers
    SpinText,      // thickness: the spin box's text, 1 when it does not convert
    Decimal,       // any other number, "." as the decimal point
    Whole,         // a whole number in a range
    Choice,        // one of `choices`
    Colour,        // #RRGGBB
    Size,          // WxH
    View,          // YAW,PITCH[,ROLL] or none
    Gradient,      // a built-in gradient's name or stops
    Bytes,         // a number of bytes with an optional suffix
    File,          // a file name, completed by `extensions`
    Part,          // I/N: one part of N
    Text,          // anything else: a sweep, a frame range
};

}  // namespace run

// The exception classes of the run-time layer. Failures travel as these; the message is what
// the user is shown, and the class name is what the fatal-error box names.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
    virtual std::string_view ClassName() const noexcept { return "Exception"; }
};

#define QUIVVEL_RTL_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                                   \
    public:                                                                      \
        using Base::Base;                                                        \
        std::string_view ClassName() const noexcept override { return #Name; } \
    };

QUIVVEL_RTL_EXCEPTION(EConvertError, Exception)
QUIVVEL_RTL_EXCEPTION(EMathError, Exception)
QUIVVEL_RTL_EXCEPTION(EOverflow, EMathError)
QUIVVEL_RTL_EXCEPTION(EInvalidOp, EMathError)
QUIVVEL_RTL_EXCEPTION(EZeroDivide, EMathError)
QUIVVEL_RTL_EXCEPTION(EStreamError, Exception)
QUIVVEL_RTL_EXCEPTION(EFCreateError, EStreamError)
QUIVVEL_RTL_EXCEPTION(EFOpenError, EStreamError)
QUIVVEL_RTL_EXCEPTION(EWriteError, EStreamError)
QUIVVEL_RTL_EXCEPTION(EReadError, EStreamError)
QUIVVEL_RTL_EXCEPTION(EOutOfResources, Exception)
QUIVVEL_RTL_EXCEPTION(EInvalidOperation, Exception)

#undef QUIVVEL_RTL_EXCEPTION

// The run-time layer's fixed messages.
inline constexpr std::string_view kFloatingPointOverflow = "Floating point overflow";
inline constexpr std::string_view kInvalidFloatingPointOperation =
    "Invalid floating point operation";
inline constexpr std::string_view kFloatingPointDivisionByZero = "Floating point division by zero";
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kTextExceedsMemoCapacity = "Text exceeds memo capacity";
inline constexpr std::string_view kNotEnoughTimers = "Not enough timers available";

// "Cannot create file %s" / "Cannot open file %s", with the name exactly as given.
std::string CannotCreateFileMessage(std::string_view fileName);
std::string CannotOpenFileMessage(std::string_view fileName);

// The text the default exception handler shows: the message with "." appended when its last
// character sorts after "." (compared as an unsigned byte).
std::string WithClosingFullStop(std::string message);

}  // namespace rtl

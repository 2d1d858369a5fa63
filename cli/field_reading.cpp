/*
 * Turns the seven field texts into working values and, when one does not convert, raises a
 * SettingError naming the option at fault. ReadSettings runs the shared reading step, which
 * reports a failure without saying which field it met. FailingField then repeats the conversions
 * in the same order until one throws. Both passes need the same decimal separator, so a
 * SeparatorScope spans them.
 */
#include "cli/field_reading.h"

#include <array>
#include <string>

#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

// Points into the FieldTexts it was made from, so it must not outlive them.
struct FieldRead {
    std::string_view name;
    const std::string* text;
    bool decimal;
};

// The fields in the order the reading step converts them.
std::array<FieldRead, 7> ReadingOrder(const render::FieldTexts& f) {
    return {{{"a", &f.a, true},
             {"b", &f.b, true},
             {"c", &f.c, true},
             {"count", &f.Count, false},
             {"scale", &f.Scaling, true},
             {"offset-top", &f.OffsetTop, false},
             {"offset-left", &f.OffsetLeft, false}}};
}

// The first field whose reading fails, found by the same conversions and stores.
FieldRead FailingField(const render::FieldTexts& fields) {
    // The order matters: with several bad fields, the one named must be the one the message came
    // from.
    for (const FieldRead& field : ReadingOrder(fields)) {
        try {
            if (field.decimal) {
                // The results are dropped; just whether a conversion throws counts here.
                rtl::StoreDouble(rtl::StrToFloat(*field.text));
            } else {
                rtl::StrToInt(*field.text);
            }
        } catch (const rtl::Exception&) {
            return field;
        }
    }
    throw std::logic_error("the reading step failed on no field");
}

// The separator is the conversions' global setting; it is put back when the reading ends.
class SeparatorScope {
  public:
    explicit SeparatorScope(char separator) : saved_(rtl::DecimalSeparator()) {
        rtl::SetDecimalSeparator(separator);
    }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;
    ~SeparatorScope() { rtl::SetDecimalSeparator(saved_); }

  private:
    char saved_;
};

}  // namespace

render::RenderInputs ReadSettings(const RenderSettings& settings, render::WorkingValues& values) {
    // Declared first so that it still holds while the catch block and FailingField run; its
    // destructor restores the old separator on a throw as well.
    const SeparatorScope separator(settings.decimalSeparator);
    std::string message;
    render::RenderInputs inputs;
    try {
        inputs = render::ReadRenderInputs(settings.fields, ControlsOf(settings), values,
                                          [&message](const std::string& m) { message = m; });
    } catch (const rtl::EOverflow& overflow) {
        const FieldRead field = FailingField(settings.fields);
        throw SettingError(OptionOf(field.name) + ": '" + *field.text + "': " + overflow.Message());
    }
    if (inputs.failed) {
        throw SettingError(OptionOf(FailingField(settings.fields).name) + ": " + message);
    }
    return inputs;
}

}  // namespace cli

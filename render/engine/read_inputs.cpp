/*
 * Turns the field texts into working values, builds a render request from those and the other
 * controls, and makes the texts that fill the fields. ReadRenderInputs overwrites the caller's
 * values one by one and reports conversion failures and overflows in its outcome.
 * MakeRenderRequest uses whatever the values then hold, so after a failed reading its caller
 * passes fieldsRead false to keep the steps from running on a mixture of new and earlier values.
 */
#include "render/engine/read_inputs.h"

#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

// Converts one field and stores it; a conversion failure or an overflowing store throws.
class FieldReader {
  public:
    FieldReader(char decimalSeparator, ReadOutcome& outcome)
        : separator_(decimalSeparator), outcome_(outcome) {}

    void Decimal(Field field, const std::string& text, double& into) {
        // Noted before converting, so that when the conversion throws the outcome already names
        // the field; the target is assigned last and keeps its old value.
        outcome_.field = field;
        into = rtl::StoreDouble(rtl::StrToFloat(text, separator_));
    }
    void Integer(Field field, const std::string& text, std::int32_t& into) {
        outcome_.field = field;
        into = rtl::StrToInt(text);
    }

  private:
    char separator_;
    ReadOutcome& outcome_;
};

}  // namespace

ReadOutcome ReadRenderInputs(const FieldTexts& texts, char decimalSeparator,
                             WorkingValues& values) {
    ReadOutcome outcome;
    FieldReader read(decimalSeparator, outcome);
    try {
        // If Count is "abc", a, b and c are already new, Count and the three fields after it keep
        // their earlier values, and the outcome names Count.
        read.Decimal(Field::a, texts.a, values.WorkingParams.a);
        read.Decimal(Field::b, texts.b, values.WorkingParams.b);
        read.Decimal(Field::c, texts.c, values.WorkingParams.c);
        read.Integer(Field::Count, texts.Count, values.WorkingParams.Count);
        read.Decimal(Field::Scaling, texts.Scaling, values.PixelScale);
        read.Integer(Field::OffsetTop, texts.OffsetTop, values.OffsetTop);
        read.Integer(Field::OffsetLeft, texts.OffsetLeft, values.OffsetLeft);
    } catch (const rtl::EConvertError& error) {
        outcome.status = ReadOutcome::Status::NotConverted;
        outcome.message = error.Message();
        return outcome;
    } catch (const rtl::EOverflow& overflow) {
        outcome.status = ReadOutcome::Status::TooLarge;
        outcome.message = overflow.Message();
        return outcome;
    }
    // The readers have left this at OffsetLeft, so a success puts it back to its initial value.
    outcome.field = Field::a;
    return outcome;
}

RenderRequest MakeRenderRequest(const WorkingValues& values, const ControlSettings& controls,
                                bool fieldsRead, std::int32_t width, std::int32_t height) {
    RenderRequest request;
    request.params = values.WorkingParams;
    // May throw EOverflow, in which case the caller gets no request.
    request.pixelScale = RenderPixelScale(values.PixelScale);
    request.offsetLeft = values.OffsetLeft;
    request.offsetTop = values.OffsetTop;
    request.plane = PlaneOfIndex(controls.planeIndex);
    request.type = DrawTypeOfIndex(controls.typeIndex);
    request.thickness = controls.thickness;
    request.foreground = controls.foreground;
    request.background = controls.background;
    request.width = width;
    request.height = height;
    request.runSteps = fieldsRead;
    return request;
}

// Where long double is wider than double, the product is formed in it and rounded only by the
// store. A scaling of 1.5 gives 15 pixels per unit.
double RenderPixelScale(double scaling) {
    return rtl::StoreDouble(static_cast<long double>(ScaleBase) *
                            static_cast<long double>(scaling));
}

// The order must match FieldTexts, top before left, the reverse of WorkingValues; all are strings,
// so a swap would still compile.
FieldTexts CreationFieldTexts(const WorkingValues& values) {
    const ParamBlock& p = values.WorkingParams;
    return {rtl::FloatToStr(p.a),
            rtl::FloatToStr(p.b),
            rtl::FloatToStr(p.c),
            rtl::IntToStr(p.Count),
            rtl::FloatToStr(values.PixelScale),
            rtl::IntToStr(values.OffsetTop),
            rtl::IntToStr(values.OffsetLeft)};
}

FieldTexts DefaultFieldTexts(const WorkingValues& values) {
    return {rtl::FloatToStr(DefaultParams.a),
            rtl::FloatToStr(DefaultParams.b),
            rtl::FloatToStr(DefaultParams.c),
            rtl::IntToStr(values.WorkingParams.Count),
            "1",
            "0",
            "0"};
}

}  // namespace render

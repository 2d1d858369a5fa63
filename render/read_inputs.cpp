/*
 * Converts between field texts and the working values of a render. Reading writes straight into
 * the caller's values, so a failure partway leaves new and old ones mixed and marks the result as
 * failed. The control settings are copied into the result even then. The two text functions go the
 * other way and supply what the fields show.
 */
#include "render/read_inputs.h"

#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

double ReadDecimal(const std::string& text) {
    return rtl::StoreDouble(rtl::StrToFloat(text));
}

// Each value is stored the moment it converts, so a failure further on keeps it.
void ReadFields(const FieldTexts& texts, WorkingValues& values) {
    values.WorkingParams.a = ReadDecimal(texts.a);
    values.WorkingParams.b = ReadDecimal(texts.b);
    values.WorkingParams.c = ReadDecimal(texts.c);
    values.WorkingParams.Count = rtl::StrToInt(texts.Count);
    values.PixelScale = ReadDecimal(texts.Scaling);
    values.OffsetTop = rtl::StrToInt(texts.OffsetTop);
    values.OffsetLeft = rtl::StrToInt(texts.OffsetLeft);
}

}  // namespace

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

RenderInputs ReadRenderInputs(const FieldTexts& texts, const ControlSettings& settings,
                              WorkingValues& values, const ConversionErrorReport& report) {
    RenderInputs inputs;
    try {
        // If b does not convert, a is already new, while b, c, Count, the scale and both offsets
        // keep their former values.
        ReadFields(texts, values);
    } catch (const rtl::EConvertError& error) {
        // The report may be empty; the failure then shows only in inputs.failed.
        if (report) {
            report(error.Message());
        }
        inputs.failed = true;
    }
    inputs.foreground = settings.foreground;
    inputs.background = settings.background;
    inputs.plane = settings.planeIndex;
    // Any index but 0 selects lines, -1 included.
    inputs.dots = settings.typeIndex == 0;
    inputs.thickness = settings.thickness;
    return inputs;
}

}  // namespace render

/*
 * Converts the field texts into working values, then combines these with the other settings into a
 * request. A text that fails is traced back to its option, and the error is thrown before any
 * request is made. Settings that matter only to pictures that count pixels are copied only for
 * those types.
 */
#include "run/settings/field_reading.h"
#include "rtl/quoted.h"
#include "run/settings/section_text.h"

#include <string>

#include "render/engine/read_inputs.h"

namespace run {

namespace {

// The option of each field and the text it was given.
struct FieldOption {
    std::string_view name;
    // Refers to the caller's text without copying it, so a FieldOption must not outlive the
    // settings it came from.
    const std::string& text;
};

FieldOption OptionOfField(render::Field field, const render::FieldTexts& texts) {
    switch (field) {
        case render::Field::a:
            return {"a", texts.a};
        case render::Field::b:
            return {"b", texts.b};
        case render::Field::c:
            return {"c", texts.c};
        case render::Field::Count:
            return {"count", texts.Count};
        case render::Field::Scaling:
            return {"scale", texts.Scaling};
        case render::Field::OffsetTop:
            return {"offset-top", texts.OffsetTop};
        case render::Field::OffsetLeft:
            // Leaves the switch for the return below it, which gives the function a result on
            // every path.
            break;
    }
    return {"offset-left", texts.OffsetLeft};
}

}  // namespace

render::RenderRequest ReadSettings(const RenderSettings& settings) {
    render::WorkingValues values{render::DefaultParams, 1.0, 0, 0};
    const render::ReadOutcome read =
        render::ReadRenderInputs(settings.fields, settings.decimalSeparator, values);
    // Looked up whatever the status is; a successful read does not use it.
    const FieldOption option = OptionOfField(read.field, settings.fields);
    switch (read.status) {
        case render::ReadOutcome::Status::NotConverted:
            throw SettingError(OptionOf(option.name) + ": " + read.message);
        case render::ReadOutcome::Status::TooLarge:
            throw SettingError(OptionOf(option.name) + ": " + rtl::QuotedValue(option.text) + ": " +
                               read.message);
        case render::ReadOutcome::Status::Read:
            break;
    }
    render::RenderRequest request = render::MakeRenderRequest(
        values, ControlsOf(settings), true, settings.size.width, settings.size.height);
    request.view = settings.view;
    request.transparent = settings.noBackground;
    // The default depends on the converted b, so it can be worked out only once the request holds
    // its parameters.
    request.section = settings.section.value_or(DefaultSection(request.params.b));
    // For the other types these members keep what MakeRenderRequest gave them, even if the
    // settings hold something else.
    if (render::CountsPixels(settings.type)) {
        request.type = settings.type;
        request.density.supersample = settings.supersample;
        request.density.look = ToneMappingOf(settings);
        request.density.deep = settings.depth == 16;
        // The two are opposites: placing by floor turns truncation off.
        request.density.truncatePixels = !PlacesDensityByFloor(settings);
        request.trajectories = settings.trajectories;
    }
    return request;
}

}  // namespace run

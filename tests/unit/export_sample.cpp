// Writes one render's exports as files for the checks that outside programs make of them
// (NumPy, xmllint, rsvg-convert): <prefix>.csv, .npy, .obj, .ply, .svg and the raster picture
// <prefix>.png, each through the same file writing the program uses. Prints what the render
// did as one line of JSON.
//
// Usage: export_sample PREFIX [name=value ...], names: count, scale, c, thickness,
// type (line|dots), width, height, offset-left, offset-top, plane (xy|zy|xz|none),
// rows (all|drawn), pixels (0|1), every.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/file_output.h"
#include "render/engine/render.h"
#include "render/exports/mesh_writer.h"
#include "render/exports/points_writer.h"
#include "render/pictures/svg_writer.h"
#include "render/png/png_writer.h"

namespace {

// One request and one choice of rows serve every export, so the files written from a sample
// describe the same steps.
struct Sample {
    render::RenderRequest request;
    render::PointsOptions points;
    render::MeshOptions mesh;
};

// Reads all the pairs first, then takes each known name out of the map with its default. A number
// that std::stoi or std::stod cannot read throws, which main reports.
Sample ParseSettings(int argc, char** argv) {
    std::map<std::string, std::string> settings;
    // argv[1] is the prefix, so the settings start at 2.
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            throw std::invalid_argument("not name=value: " + argument);
        }
        // The split is at the first equals sign, so a=b=c gives the value b=c to a. A name given
        // twice keeps its last value.
        settings[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    const auto take = [&settings](const std::string& name, const std::string& otherwise) {
        const auto found = settings.find(name);
        // The value is copied before the erase below, which ends the life of found->second.
        std::string value = found == settings.end() ? otherwise : found->second;
        if (found != settings.end()) {
            settings.erase(found);
        }
        return value;
    };
    Sample sample;
    render::RenderRequest& r = sample.request;
    r.params.Count = std::stoi(take("count", "10000"));
    r.pixelScale = std::stod(take("scale", "10"));
    r.params.c = std::stod(take("c", "2.666666666666667"));
    r.thickness = std::stoi(take("thickness", "1"));
    r.type = take("type", "line") == "dots" ? render::DrawType::Dots : render::DrawType::Line;
    r.width = std::stoi(take("width", "640"));
    r.height = std::stoi(take("height", "480"));
    r.offsetLeft = std::stoi(take("offset-left", "0"));
    r.offsetTop = std::stoi(take("offset-top", "0"));
    const std::string plane = take("plane", "xy");
    // A word that matches none of the three falls through to xy, just as a type other than dots
    // means line.
    r.plane = plane == "zy"     ? render::Plane::ZY
              : plane == "xz"   ? render::Plane::XZ
              : plane == "none" ? render::Plane::None
                                : render::Plane::XY;
    const bool drawn = take("rows", "all") == "drawn";
    sample.points.rows = drawn ? render::RowChoice::DrawnSteps : render::RowChoice::AllSteps;
    sample.points.withPixels = take("pixels", "0") == "1";
    // The mesh rows follow the point rows because one announced count goes to the npy and mesh
    // writers alike.
    sample.mesh.rows = sample.points.rows;
    sample.mesh.every = std::stoi(take("every", "1"));
    // Each take erased its name, so whatever is left is a name nobody asked for. A new setting
    // must be taken above this check or it is refused.
    if (!settings.empty()) {
        throw std::invalid_argument("unknown setting " + settings.begin()->first);
    }
    return sample;
}

// The rows a complete render gives, announced in the headers written first.
std::uint64_t AnnouncedRows(const Sample& sample) {
    // A negative count becomes 0 before the cast; -1 would otherwise turn into
    // 18446744073709551615 rows.
    const auto count = static_cast<std::uint64_t>(std::max(sample.request.params.Count, 0));
    if (sample.points.rows == render::RowChoice::AllSteps) {
        return count;
    }
    // Drawing begins after the transient, so a count of TransientSteps + 5 announces 5 rows. The
    // comparison comes before the subtraction because the unsigned difference would wrap for
    // shorter renders.
    return sample.request.plane == render::Plane::None || count <= render::TransientSteps
               ? 0
               : count - render::TransientSteps;
}

// The render with `writer` watching its steps.
template <class Writer>
render::RenderResult RenderWith(render::RenderRequest request, Writer& writer) {
    // The request is a copy, so setting its observer leaves the sample untouched for the next
    // writer. The observer holds the writer by reference, and both outlast the call to Render.
    request.observer = [&writer](const render::StepBatch& batch) { writer.Add(batch); };
    return render::Render(request);
}

// A header the writer gives at its end goes over the one it wrote first.
void Patch(const std::optional<std::string>& header, const render::PatchAt& patch) {
    // No header means that the first one stands. A longer header than the first would run over the
    // rows behind it.
    if (header) {
        patch(0, header->data(), header->size());
    }
}

// Renders afresh for each export except the PNG, so the writers get their steps live and no steps
// are kept in memory. Returns 2 for a missing prefix and 0 once all the files are written; errors
// leave as exceptions.
int Run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_sample PREFIX [name=value ...]\n");
        return 2;
    }
    const std::string prefix = argv[1];
    const Sample sample = ParseSettings(argc, argv);
    const std::uint64_t announced = AnnouncedRows(sample);
    const std::vector<render::PngText> texts{{"Quivvel:sample", "export check"}};

    // Filled by the CSV pass and read by the PNG and the printed line, so that pass must stay
    // ahead of both.
    render::RenderResult result;
    render::WriteFileSafely(prefix + ".csv", [&](render::ByteSink& sink) {
        render::CsvPointsWriter writer(sample.points, sink);
        result = RenderWith(sample.request, writer);
        writer.Finish();
    });
    render::WriteFileSafelyPatched(
        prefix + ".npy", [&](render::ByteSink& sink, const render::PatchAt& patch) {
            render::NpyPointsWriter writer(sample.points, sink, announced);
            RenderWith(sample.request, writer);
            Patch(writer.Finish(), patch);
        });
    for (const auto& [extension, format] :
         {std::pair{".obj", render::MeshFormat::Obj}, std::pair{".ply", render::MeshFormat::Ply}}) {
        // The format gets a variable of the lambda's own, since a structured binding cannot be
        // captured directly before C++20.
        render::WriteFileSafelyPatched(
            prefix + extension,
            [&, format = format](render::ByteSink& sink, const render::PatchAt& patch) {
                render::MeshWriter writer(format, sample.mesh, sink, announced);
                RenderWith(sample.request, writer);
                Patch(writer.Finish(), patch);
            });
    }
    // With plane=none there is no .svg, and one left by an earlier run under this prefix stays.
    if (sample.request.plane != render::Plane::None) {
        render::WriteFileSafely(prefix + ".svg", [&](render::ByteSink& sink) {
            render::SvgWriter writer(render::SvgPictureOf(sample.request), texts, sink);
            RenderWith(sample.request, writer);
            writer.Finish();
        });
    }
    render::WriteFileSafely(prefix + ".png", [&](render::ByteSink& sink) {
        render::WritePng(result.image, texts, sink);
    });
    // Printed last, so an exception in any export leaves standard output empty. The figures are
    // those of the CSV pass.
    std::printf("{\"status\": \"%s\", \"stepsRun\": %d, \"stepsDrawn\": %d, \"announced\": %llu}\n",
                result.status == render::RenderResult::Status::Completed ? "completed" : "failed",
                result.stepsRun, result.stepsDrawn, static_cast<unsigned long long>(announced));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export_sample: %s\n", error.what());
        return 1;
    }
}

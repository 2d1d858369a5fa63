/*
 * Checks the CSV and npy writers for render points by recording a render, replaying it to the
 * writer in batches and parsing the collected bytes back into rows. Data runs from RecordRender
 * through Replay and the writer's Add into a Collected sink, and ExpectedRows builds the rows to
 * compare with straight from the recording. A writer holds bytes back between blocks, so Finish
 * has to come before the output is read. The longer recordings used by several tests are made once
 * and shared.
 */
#include "render/exports/points_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export_batches.h"
#include "render/engine/render.h"
#include "rtl/exceptions.h"

namespace {

using export_test::Bits;
using export_test::RecordedSteps;
using export_test::RecordRender;
using export_test::Replay;
using render::PointsOptions;
using render::RowChoice;

render::RenderRequest Request(std::int32_t count) {
    render::RenderRequest request;
    request.params.Count = count;
    request.type = render::DrawType::Line;
    return request;
}

const RecordedSteps& Default3000() {
    // Recorded at the first call and kept until the program ends, so the reference stays valid and
    // later tests reuse the render.
    static const RecordedSteps steps = RecordRender(Request(3000));
    return steps;
}

// With c below 0, z grows without bound: its pixel coordinate wraps around the 32-bit range
// and the truncation fails part way through a batch, at step 2419.
const RecordedSteps& Failing() {
    static const RecordedSteps steps = [] {
        render::RenderRequest request = Request(100000);
        request.params.c = -0.1;
        return RecordRender(request);
    }();
    return steps;
}

// Stands in for the output file: keeps the bytes and the size of each block. The sink holds a
// pointer to this object, which must therefore stay in place and outlive the writer's last call.
struct Collected {
    std::string bytes;
    std::vector<std::size_t> blocks;
    render::ByteSink Sink() {
        return [this](const void* data, std::size_t size) {
            bytes.append(static_cast<const char*>(data), size);
            blocks.push_back(size);
            return true;
        };
    }
};

// The rows the options choose, as the writers must give them: (x, y, z[, px, py]).
std::vector<std::vector<double>> ExpectedRows(const RecordedSteps& steps,
                                              const PointsOptions& options) {
    // pixels and points share one index, so the first drawn step serves for both. If it lies at or
    // past the end, no rows are expected. Positions are read only when asked for, as a render may
    // have none.
    const std::size_t first = options.rows == RowChoice::AllSteps ? 0 : steps.firstDrawn;
    std::vector<std::vector<double>> rows;
    for (std::size_t i = first; i < steps.points.size(); ++i) {
        const render::Point3& p = steps.points[i];
        rows.push_back({p.x, p.y, p.z});
        if (options.withPixels) {
            rows.back().push_back(steps.pixels[i].x);
            rows.back().push_back(steps.pixels[i].y);
        }
    }
    return rows;
}

std::vector<std::vector<double>> ParseCsv(std::string_view text, std::size_t columns,
                                          std::string& header) {
    const std::size_t headerEnd = text.find('\n');
    header = std::string(text.substr(0, headerEnd));
    text.remove_prefix(headerEnd + 1);
    std::vector<std::vector<double>> rows;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            // Stopping is necessary here: end + 1 would wrap to 0, nothing would be removed, and
            // the loop would never finish.
            ADD_FAILURE() << "a row without its line end";
            break;
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::vector<double> row;
        while (true) {
            const std::size_t comma = line.find(',');
            const std::string_view field = line.substr(0, comma);
            double value = 0;
            const auto [ptr, error] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            // from_chars ignores the locale and may stop early, so the end pointer is checked too:
            // "1.5x" would parse as 1.5 but leave a character over.
            EXPECT_TRUE(error == std::errc() && ptr == field.data() + field.size())
                << "field \"" << field << "\"";
            row.push_back(value);
            // No comma means the last field, which substr has already taken up to the end of the
            // line. A comma at the very end would still give one more, empty field and so an
            // error.
            if (comma == std::string_view::npos) {
                break;
            }
            line.remove_prefix(comma + 1);
        }
        EXPECT_EQ(row.size(), columns);
        rows.push_back(std::move(row));
    }
    return rows;
}

struct NpyFile {
    std::string dictionary;
    std::size_t dataOffset = 0;
    std::vector<double> data;
};

NpyFile ParseNpy(const std::string& bytes) {
    NpyFile file;
    // Six bytes of magic and version 1.0. The length 8 is passed explicitly because the last byte
    // is zero and would end a plain C string.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    const std::size_t length =
        static_cast<unsigned char>(bytes[8]) + 256u * static_cast<unsigned char>(bytes[9]);
    file.dictionary = bytes.substr(10, length);
    file.dataOffset = 10 + length;
    const std::size_t dataBytes = bytes.size() - file.dataOffset;
    EXPECT_EQ(dataBytes % 8, 0u);
    file.data.resize(dataBytes / 8);
    // Copying the bytes as they are fits the '<f8' type on a little-endian host and needs no
    // alignment of the string's data.
    std::memcpy(file.data.data(), bytes.data() + file.dataOffset, file.data.size() * 8);
    return file;
}

std::string ShapeText(std::size_t rows, std::size_t columns) {
    // The closing bracket and brace belong to the text searched for, so a shape with further
    // dimensions would not match.
    return "'shape': (" + std::to_string(rows) + ", " + std::to_string(columns) + "), }";
}

void ExpectSameRows(const std::vector<std::vector<double>>& actual,
                    const std::vector<std::vector<double>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << "row " << r;
        for (std::size_t c = 0; c < expected[r].size(); ++c) {
            // Compared through Bits, since == would accept 0.0 for -0.0. ASSERT stops at the first
            // difference instead of reporting thousands of rows.
            ASSERT_EQ(Bits(actual[r][c]), Bits(expected[r][c])) << "row " << r << " column " << c;
        }
    }
}

struct Choice {
    const char* name;
    // A function rather than a recording, so building the table renders nothing; the first test
    // that calls it does.
    const RecordedSteps& (*steps)();
    PointsOptions options;
};

const Choice kChoices[] = {
    {"all steps", Default3000, {RowChoice::AllSteps, false}},
    {"drawn steps", Default3000, {RowChoice::DrawnSteps, false}},
    {"all steps with positions", Default3000, {RowChoice::AllSteps, true}},
    {"drawn steps with positions", Default3000, {RowChoice::DrawnSteps, true}},
    {"failing render, wrapping positions", Failing, {RowChoice::AllSteps, true}},
};

TEST(PointsWriter, TheRenderEndsEarlyInTheFailingFixture) {
    const RecordedSteps& steps = Failing();
    ASSERT_EQ(steps.result.status, render::RenderResult::Status::Failed);
    EXPECT_GT(steps.points.size(), 1000u);
    // Keeps the fixture useful: the last batch of 1024 must be a partial one, as it is when a
    // render fails on the way. 2419, for instance, is two full batches and 371 more.
    EXPECT_NE(steps.points.size() % 1024, 0u);
    EXPECT_EQ(steps.points.size(), static_cast<std::size_t>(steps.result.stepsRun));
}

TEST(PointsWriter, CsvRowsReadBackToTheStoredDoubles) {
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.name);
        Collected out;
        render::CsvPointsWriter writer(choice.options, out.Sink());
        Replay(choice.steps(), 1024, [&](const render::StepBatch& b) { writer.Add(b); });
        writer.Finish();
        std::string header;
        const auto rows = ParseCsv(out.bytes, choice.options.withPixels ? 5 : 3, header);
        EXPECT_EQ(header, choice.options.withPixels ? "x,y,z,px,py" : "x,y,z");
        const auto expected = ExpectedRows(choice.steps(), choice.options);
        ExpectSameRows(rows, expected);
        EXPECT_EQ(writer.Rows(), expected.size());
    }
}

TEST(PointsWriter, CsvWritesPlainNumbers) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int.
    RecordedSteps steps = export_test::MadeSteps(1, {{-2147483647 - 1, 2147483647}});
    // Replaces the points but keeps the positions, so there must be exactly two. The values cover
    // the sign of zero, a large exponent, the smallest positive double, and a whole number, which
    // is written without a decimal point.
    steps.points = {{0.1, -0.0, 1e300}, {-12.5, 5e-324, 3}};
    Collected out;
    render::CsvPointsWriter writer({RowChoice::AllSteps, true}, out.Sink());
    Replay(steps, 1024, [&](const render::StepBatch& b) { writer.Add(b); });
    writer.Finish();
    EXPECT_EQ(out.bytes,
              "x,y,z,px,py\n"
              "0.1,-0,1e+300,-70000,90000\n"
              "-12.5,5e-324,3,-2147483648,2147483647\n");
}

TEST(PointsWriter, NpyHoldsTheStoredDoublesInCOrder) {
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.name);
        const auto expected = ExpectedRows(choice.steps(), choice.options);
        const std::size_t columns = choice.options.withPixels ? 5 : 3;
        Collected out;
        render::NpyPointsWriter writer(choice.options, out.Sink(), expected.size());
        Replay(choice.steps(), 1024, [&](const render::StepBatch& b) { writer.Add(b); });
        // No value means that the header written at the start already has the right row count and
        // need not be replaced.
        EXPECT_EQ(writer.Finish(), std::nullopt) << "the announced rows were all written";
        const NpyFile file = ParseNpy(out.bytes);
        EXPECT_EQ(file.dataOffset % 64, 0u);
        EXPECT_EQ(file.dataOffset, writer.HeaderSize());
        EXPECT_NE(file.dictionary.find("'descr': '<f8', 'fortran_order': False, " +
                                       ShapeText(expected.size(), columns)),
                  std::string::npos)
            << file.dictionary;
        ASSERT_EQ(file.data.size(), expected.size() * columns);
        std::vector<std::vector<double>> rows;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            // C order puts a row's columns side by side: with 5 columns, row 2 is elements 10 to
            // 14. The size check above keeps these iterators inside the data.
            rows.emplace_back(file.data.begin() + r * columns,
                              file.data.begin() + (r + 1) * columns);
        }
        ExpectSameRows(rows, expected);
    }
}

// The header written first is overwritten in place, so every header of the shape has the
// same length; only a different row count asks for a new one.
TEST(PointsWriter, NpyHeaderForTheRowsWrittenHasTheFirstOnesLength) {
    const RecordedSteps& steps = Failing();
    for (const bool withPixels : {false, true}) {
        const PointsOptions options{RowChoice::AllSteps, withPixels};
        Collected out;
        // Announces 100000 rows although the render fails long before, so the header already
        // handed to the sink is wrong and Finish must return another.
        render::NpyPointsWriter writer(options, out.Sink(), 100000);
        Replay(steps, 1024, [&](const render::StepBatch& b) { writer.Add(b); });
        const std::optional<std::string> header = writer.Finish();
        ASSERT_TRUE(header.has_value());
        ASSERT_EQ(header->size(), writer.HeaderSize());
        EXPECT_NE(ParseNpy(out.bytes).dictionary.find(ShapeText(100000, withPixels ? 5 : 3)),
                  std::string::npos);
        std::string patched = out.bytes;
        // As the lengths are equal, only header bytes change and the data keeps its offset. A
        // longer header would overwrite the first doubles.
        patched.replace(0, header->size(), *header);
        const NpyFile file = ParseNpy(patched);
        EXPECT_NE(file.dictionary.find(ShapeText(steps.points.size(), withPixels ? 5 : 3)),
                  std::string::npos)
            << file.dictionary;
        EXPECT_EQ(file.data.size(), steps.points.size() * (withPixels ? 5 : 3));
        for (const std::uint64_t rows :
             {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{18446744073709551615u}}) {
            EXPECT_EQ(writer.HeaderFor(rows).size(), writer.HeaderSize()) << rows;
        }
    }
}

// However the steps are cut into batches, the bytes are the same.
TEST(PointsWriter, BatchSizesDoNotChangeTheBytes) {
    const RecordedSteps& steps = Default3000();
    for (const PointsOptions options :
         {PointsOptions{RowChoice::DrawnSteps, true}, PointsOptions{RowChoice::AllSteps, false}}) {
        Collected csvWhole, npyWhole;
        {
            render::CsvPointsWriter csv(options, csvWhole.Sink());
            // No row count is announced here or in the loop below, so both npy files start with
            // the same header and can be compared whole.
            render::NpyPointsWriter npy(options, npyWhole.Sink());
            Replay(steps, steps.points.size(), [&](const render::StepBatch& b) {
                csv.Add(b);
                npy.Add(b);
            });
            csv.Finish();
            (void)npy.Finish();
        }
        // 3000 steps do not divide evenly by 7 or 101, which leave last batches of 4 and 71 steps.
        // Batches of one step put the first drawn step at the start of its own batch.
        for (const std::size_t batchSize : {std::size_t{1}, std::size_t{7}, std::size_t{101}}) {
            Collected csvOut, npyOut;
            render::CsvPointsWriter csv(options, csvOut.Sink());
            render::NpyPointsWriter npy(options, npyOut.Sink());
            Replay(steps, batchSize, [&](const render::StepBatch& b) {
                csv.Add(b);
                npy.Add(b);
            });
            csv.Finish();
            (void)npy.Finish();
            EXPECT_EQ(csvOut.bytes, csvWhole.bytes) << "batches of " << batchSize;
            EXPECT_EQ(npyOut.bytes, npyWhole.bytes) << "batches of " << batchSize;
        }
    }
}

// About 1 MiB at a time, whatever the batches.
TEST(PointsWriter, HandsOnLargeBlocks) {
    const RecordedSteps steps = RecordRender(Request(200000));
    for (const bool withPixels : {false, true}) {
        Collected csvOut, npyOut;
        render::CsvPointsWriter csv({RowChoice::AllSteps, withPixels}, csvOut.Sink());
        render::NpyPointsWriter npy({RowChoice::AllSteps, withPixels}, npyOut.Sink());
        Replay(steps, 1024, [&](const render::StepBatch& b) {
            csv.Add(b);
            npy.Add(b);
        });
        csv.Finish();
        (void)npy.Finish();
        for (const Collected* out : {&csvOut, &npyOut}) {
            // The smallest output, npy without positions, is 200000 * 3 * 8 = 4,800,000 bytes,
            // about 4.6 MiB, so several full blocks come before the last one, which may be
            // shorter.
            ASSERT_GE(out->blocks.size(), 4u);
            // The npy header goes first on its own.
            const std::size_t first = out == &npyOut ? 1 : 0;
            for (std::size_t k = first; k + 1 < out->blocks.size(); ++k) {
                EXPECT_GE(out->blocks[k], 1000u * 1024) << "block " << k;
                EXPECT_LE(out->blocks[k], 1100u * 1024) << "block " << k;
            }
        }
    }
}

TEST(PointsWriter, ARefusedBlockIsAWriteError) {
    const RecordedSteps& steps = Default3000();
    const render::ByteSink refusing = [](const void*, std::size_t) { return false; };
    render::CsvPointsWriter csv({}, refusing);
    // Add does not throw yet: these rows do not fill a block, so the sink is first called from
    // Finish.
    Replay(steps, 1024, [&](const render::StepBatch& b) { csv.Add(b); });
    try {
        csv.Finish();
        ADD_FAILURE() << "the refusal went unnoticed";
    } catch (const rtl::EWriteError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    // The npy writer hands its header to the sink while it is being constructed, so the refusal
    // shows up there.
    EXPECT_THROW(render::NpyPointsWriter({}, refusing), rtl::EWriteError);
}

TEST(PointsWriter, RefusesBatchesThatCannotMakeTheRows) {
    const RecordedSteps& steps = Default3000();
    const auto sink = [](const void*, std::size_t) { return true; };
    render::StepBatch first;
    first.points = std::span<const render::Point3>(steps.points).subspan(0, 10);
    first.pixels = std::span<const gfx::Point>(steps.pixels).subspan(0, 10);
    first.firstDrawn = 10;
    render::StepBatch skipping = first;
    // The batch before covers steps 0 to 9, so the next must start at 10; 11 would leave a gap in
    // the rows.
    skipping.firstStep = 11;
    render::StepBatch placeless = first;
    placeless.firstStep = 10;
    placeless.pixels = {};
    render::StepBatch shortPixels = placeless;
    // Three positions for ten points, so checking only for an empty span would not be enough.
    shortPixels.pixels = std::span<const gfx::Point>(steps.pixels).subspan(10, 3);
    {
        render::CsvPointsWriter csv({RowChoice::AllSteps, true}, sink);
        csv.Add(first);
        EXPECT_THROW(csv.Add(skipping), std::invalid_argument);
        EXPECT_THROW(csv.Add(placeless), std::invalid_argument);
        EXPECT_THROW(csv.Add(shortPixels), std::invalid_argument);
    }
    // Without positions asked for, a render that places nothing is fine.
    render::NpyPointsWriter npy({RowChoice::AllSteps, false}, sink);
    npy.Add(first);
    // The same batch that the CSV writer refused above, now accepted because its missing positions
    // are not needed.
    npy.Add(placeless);
    EXPECT_EQ(npy.Rows(), 20u);
}

TEST(PointsWriter, ARenderWithoutPositionsHasNoDrawnRows) {
    render::RenderRequest request = Request(500);
    // Without a plane the steps get no positions, so none counts as drawn even though all 500 were
    // calculated.
    request.plane = render::Plane::None;
    const RecordedSteps steps = RecordRender(request);
    ASSERT_TRUE(steps.pixels.empty());
    Collected all, drawn;
    render::NpyPointsWriter allWriter({RowChoice::AllSteps, false}, all.Sink());
    render::CsvPointsWriter drawnWriter({RowChoice::DrawnSteps, false}, drawn.Sink());
    Replay(steps, 1024, [&](const render::StepBatch& b) {
        allWriter.Add(b);
        drawnWriter.Add(b);
    });
    (void)allWriter.Finish();
    drawnWriter.Finish();
    EXPECT_EQ(allWriter.Rows(), 500u);
    EXPECT_EQ(drawnWriter.Rows(), 0u);
    // The header line is written even when there are no rows.
    EXPECT_EQ(drawn.bytes, "x,y,z\n");
}

}  // namespace

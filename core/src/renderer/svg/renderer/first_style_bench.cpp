// The face-model work of a face's set-up, before any GPU object: what the
// "metadata parse" step of the start-up timing covers (parsing the
// metadata, framing, the first style with its recolouring and layer cut),
// and the metadata parse alone, for large generated faces. The time should
// grow with the size of the text, and 80,000 rects (4.8 MB) should take well
// under a second.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/src/metadata/parser/parser.h"
#include "core/src/renderer/svg/renderer/style_state.h"

namespace horavanta::core {
namespace {

// A hand turning about a pivot marker (or about the middle) over a group of
// small rects that a show entry hides at odd seconds.
std::string many_rects_face(std::int64_t rects, bool pivot)
{
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000" viewBox="0 0 1000 1000">
<metadata><horavanta>)";
    text += pivot ? R"(<rotate id="hand" value="$second * 6" pivot="pivot"/>)" : R"(<rotate id="hand" value="$second * 6"/>)";
    text += R"(<show id="dots" value="$second % 2 == 0"/></horavanta></metadata>
<g id="dots">
)";
    std::uint32_t seed = 1;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::int64_t i = 0; i < rects; ++i) {
        const std::uint32_t x = next() % 1000;
        const std::uint32_t y = next() % 1000;
        text += fmt::format(R"(<rect x="{}" y="{}" width="3" height="3" fill="#{:06x}"/>)", x, y, next() >> 8);
        text += '\n';
    }
    text += R"(</g>
<g id="hand"><rect x="495" y="100" width="10" height="400" fill="#fff"/></g>
<circle id="pivot" cx="500" cy="500" r="2"/>
</svg>
)";
    return text;
}

// The metadata alone: the XML reader, and for the pivot the drawing's own
// parser on the part the markers need.
void measure_metadata(benchmark::State& state, bool pivot)
{
    const std::string face = many_rects_face(state.range(0), pivot);
    for (auto _ : state) {
        auto metadata = parse_metadata(face, {});
        if (metadata.is_error()) {
            state.SkipWithError(metadata.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(metadata);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(face.size()));
    state.counters["bytes"] = static_cast<double>(face.size());
}

void measure_first_style(benchmark::State& state, bool pivot)
{
    const std::string face = many_rects_face(state.range(0), pivot);
    for (auto _ : state) {
        auto first = first_style(face, {}, ClockTime { 10, 8, 42, 0 });
        if (first.is_error()) {
            state.SkipWithError(first.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(first);
    }
    state.counters["bytes"] = static_cast<double>(face.size());
}

void BM_ParseMetadataWithPivot(benchmark::State& state) { measure_metadata(state, true); }
void BM_ParseMetadataWithoutMarkers(benchmark::State& state) { measure_metadata(state, false); }
void BM_FirstStyleWithPivot(benchmark::State& state) { measure_first_style(state, true); }
void BM_FirstStyleWithoutMarkers(benchmark::State& state) { measure_first_style(state, false); }

BENCHMARK(BM_ParseMetadataWithPivot)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMetadataWithoutMarkers)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStyleWithPivot)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStyleWithoutMarkers)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}
}

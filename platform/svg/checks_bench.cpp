// The checks of faces whose style sheets hold many rules, as every parse of
// a face makes them. Run by hand: hv_platform_svg_bench. Time should grow
// with the face alone (rules are matched through an index, not each rule
// against each element), and the memory the checks take at most (the
// counter peak_per_byte: the most bytes held at once over the face's bytes)
// should stay a small multiple of the face's size. The faces: rules of many
// classes, rules that all apply, elements that rules tell apart by their
// ids, lists of selectors sharing one block, and the smallest selectors.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <fmt/format.h>

#include "platform/svg/checks.h"
#include "platform/xml/xml.h"

namespace {

namespace svg = horavanta::platform::svg;
namespace xml = horavanta::platform::xml;

// Bytes held through operator new, and the most held at once since reset.
std::atomic<std::size_t> held { 0 };
std::atomic<std::size_t> peak { 0 };

std::string face(std::string_view sheet, std::string_view elements)
{
    return fmt::format("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><defs><linearGradient "
                       "id='g'/></defs><style>{}</style>{}<text x='1' y='50'>Hi</text></svg>",
        sheet, elements);
}

// `count` rules `.cN{fill:url(#g)}` and `count` elements, with classes that
// each match one rule or with none.
std::string class_rules(std::size_t count, bool classed)
{
    std::string sheet;
    std::string elements;
    for (std::size_t index = 0; index < count; ++index) {
        sheet += fmt::format(".c{}{{fill:url(#g)}}", index);
        elements += classed ? fmt::format("<rect class='c{}'/>", index) : std::string("<rect/>");
    }
    return face(sheet, elements);
}

// `count` rules that each apply to all `count` elements: each element is
// matched against every rule, as librsvg does too.
std::string type_rules(std::size_t count)
{
    std::string sheet;
    std::string elements;
    for (std::size_t index = 0; index < count; ++index) {
        sheet += "rect{fill:url(#g)}";
        elements += "<rect/>";
    }
    return face(sheet, elements);
}

// As type_rules, with each element told apart by an id that a rule names.
std::string type_rules_and_named_elements(std::size_t count)
{
    std::string sheet;
    std::string elements;
    for (std::size_t index = 0; index < count; ++index) {
        sheet += fmt::format("rect{{fill:url(#g)}}#e{}{{fill:red}}", index);
        elements += fmt::format("<rect id='e{}'/>", index);
    }
    return face(sheet, elements);
}

// One block of `count` declarations (or `declarations`) shared by `count`
// selectors.
std::string selector_list(std::size_t count, std::string_view selector = "text", std::size_t declarations = 0)
{
    std::string sheet;
    for (std::size_t index = 0; index < count; ++index)
        sheet += fmt::format("{}{}", index == 0 ? "" : ",", selector);
    sheet += "{";
    for (std::size_t index = 0; index < (declarations == 0 ? count : declarations); ++index)
        sheet += "font-size:1px;";
    return face(sheet + "}", "");
}

void run(benchmark::State& state, const std::string& text)
{
    auto document = xml::Document::parse(text, { std::nullopt, true });
    if (!document) {
        state.SkipWithError(document.error().c_str());
        return;
    }
    std::size_t most = 0;
    for (auto _ : state) {
        peak = held.load();
        const std::size_t before = held.load();
        const horavanta::Status<> checked = svg::check_drawing(*document);
        benchmark::DoNotOptimize(checked);
        most = std::max(most, peak.load() - before);
        if (checked.is_error()) {
            state.SkipWithError(checked.error().c_str());
            return;
        }
    }
    state.counters["face_bytes"] = static_cast<double>(text.size());
    state.counters["peak_per_byte"] = static_cast<double>(most) / static_cast<double>(text.size());
}

void BM_ClassRulesAndPlainElements(benchmark::State& state)
{
    run(state, class_rules(static_cast<std::size_t>(state.range(0)), false));
}
BENCHMARK(BM_ClassRulesAndPlainElements)->Arg(2'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_ClassRulesAndElementsOfEachClass(benchmark::State& state)
{
    run(state, class_rules(static_cast<std::size_t>(state.range(0)), true));
}
BENCHMARK(BM_ClassRulesAndElementsOfEachClass)->Arg(2'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_TypeRulesThatAllApply(benchmark::State& state)
{
    run(state, type_rules(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_TypeRulesThatAllApply)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_TypeRulesAndElementsNamedByRules(benchmark::State& state)
{
    run(state, type_rules_and_named_elements(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_TypeRulesAndElementsNamedByRules)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SelectorListSharingOneBlock(benchmark::State& state)
{
    run(state, selector_list(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SelectorListSharingOneBlock)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The smallest selectors, each a rule of its own: what the parse holds for
// two bytes of sheet.
void BM_SmallestSelectors(benchmark::State& state, std::string_view selector)
{
    run(state, selector_list(100'000, selector, 1));
}
BENCHMARK_CAPTURE(BM_SmallestSelectors, type, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmallestSelectors, any, "*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmallestSelectors, unsure, ":x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmallestSelectors, attribute, "[a]")->Unit(benchmark::kMillisecond);

}

// Counts what the checks hold; each block carries its size before it.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr)
        throw std::bad_alloc();
    *block = size;
    const std::size_t now = held += size;
    std::size_t most = peak.load();
    while (now > most && !peak.compare_exchange_weak(most, now)) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

// The block came from malloc, in operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    held -= *block;
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

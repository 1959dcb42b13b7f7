// The sweep mode's text alone, per line: reading a sweep line (the short drops that
// BM_SweepMode answers) and writing a row of four floats of the kind it writes. Beside the
// microsecond or so that a line takes end to end, these tell what a faster reader or
// printer could save at the most.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "DropLines.h"
#include "NumberText.h"
#include "SweepLine.h"

namespace {

constexpr std::size_t lineCount = 4096;

std::vector<std::string> dropLines() {
    const std::string text = shortDropLines(lineCount);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         begin = end + 1, end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
    }
    return lines;
}

void BM_SweepText_ReadLine(benchmark::State& state) {
    const std::vector<std::string> lines = dropLines();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseSweepLine(lines[next]));
        next = next + 1 == lines.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_SweepText_ReadLine);

// Rows as a hit writes them: a time of contact and a unit normal, of varied digits.
void BM_SweepText_WriteRow(benchmark::State& state) {
    std::vector<float> values;
    for (std::size_t i = 0; i < lineCount; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(lineCount);
        values.push_back(0.25f + 0.5f * f);
    }
    std::string out;
    std::size_t next = 0;
    for (auto _ : state) {
        const float t = values[next];
        appendRow(out, {t, 0.01f * t, 1.0f - 0.02f * t, -0.003f * t});
        if (out.size() > (1 << 16)) {
            out.clear();
        }
        next = next + 1 == values.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(out.size());
}
BENCHMARK(BM_SweepText_WriteRow);

}  // namespace

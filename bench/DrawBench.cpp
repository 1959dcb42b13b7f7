// Drawing the default terrain under the program's rendering state, one whole frame per
// iteration (clear, camera, every patch, swap, and a finish so that the rasteriser's work
// is counted): the patches' display lists against immediate mode, and an empty frame
// (clear and swap only) of the same window for scale. Needs a display (xvfb-run -a).

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "BenchTerrain.h"
#include "app/ProgramWindow.h"
#include "app/RenderingState.h"
#include "math/Vector3.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

const Vector3 lightVector(-1.0f, 1.0f, -1.0f);

// The program's window and fixed rendering state; false without a display.
bool openWindow() {
    static const bool open = [] {
        if (std::getenv("DISPLAY") == nullptr) {
            return false;
        }
        createProgramWindow("trundleball-bench");
        // The default view's depth range: the default terrain is drawn.
        setRenderingState(lightVector, 1.0, 100.0);
        return true;
    }();
    return open;
}

// A terrain of its own, since drawing is not a const operation.
std::vector<Patch>& patchesToDraw() {
    static Terrain terrain(defaultTerrainRecords());
    return terrain.patchesToDraw();
}

void frame(std::vector<Patch>* patches) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(1.0, 10.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    if (patches != nullptr) {
        for (Patch& patch : *patches) {
            patch.draw(lightVector, 0);
        }
    }
    glutSwapBuffers();
    glFinish();
}

void frames(benchmark::State& state, std::vector<Patch>* patches) {
    if (!openWindow()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    frame(patches);  // compiles the display lists when they are on
    for (auto _ : state) {
        frame(patches);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Frame_ClearAndSwap(benchmark::State& state) {
    frames(state, nullptr);
}
BENCHMARK(BM_Frame_ClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame_ImmediateMode(benchmark::State& state) {
    Patch::setDisplayListsEnabled(false);
    frames(state, &patchesToDraw());
    Patch::setDisplayListsEnabled(true);
}
BENCHMARK(BM_Frame_ImmediateMode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame_DisplayLists(benchmark::State& state) {
    Patch::setDisplayListsEnabled(true);
    frames(state, &patchesToDraw());
}
BENCHMARK(BM_Frame_DisplayLists)->Unit(benchmark::kMillisecond)->UseRealTime();

// Compiling the lists of fresh patches of the default terrain (what the first frame pays).
void BM_CompileDisplayLists(benchmark::State& state) {
    if (!openWindow()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    const std::vector<Patch>& source = patchesToDraw();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Patch> fresh;
        for (const Patch& patch : source) {
            Patch copy(patch.getColourIndex());
            for (int i = 0; i < patch.triangleCount(); ++i) {
                copy.addTriangle(patch.getTriangle(i));
            }
            fresh.push_back(copy);
        }
        state.ResumeTiming();
        frame(&fresh);
    }
}
BENCHMARK(BM_CompileDisplayLists)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

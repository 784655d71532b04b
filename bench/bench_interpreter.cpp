// A tight arithmetic and jump loop run through ExecuteStep directly, one
// instruction per call, no message pump. Target: 20 million instructions
// per second on one core.
#include <benchmark/benchmark.h>

#include "script/lib/script_document.h"
#include "tests/tools/script_assembler.h"

namespace {

// Both paths end in jmp loop, so the program never runs out of instructions however many steps are
// taken; val 0 holds the running (val·3+7) mod 1000003 and val 1 counts passes until reset puts it
// back to 0.
const char* kLoop = R"(
    loop:   read val 0
            push 3
            mul
            push 7
            add
            push 1000003
            mod
            store val 0
            read val 1
            push 1
            add
            store val 1
            read val 1
            push 1000000
            lt
            jz reset
            jmp loop
    reset:  push 0
            store val 1
            jmp loop
)";

void BM_InterpreterLoop(benchmark::State& state) {
    CScriptDocument doc;
    // Two slots, because the script reads and stores val 0 and val 1.
    doc.variables.values.resize(2);
    auto script = std::make_shared<CScript>();
    CStringUTF8 error;
    if (!script->Load("bench.mes", AssembleScriptFile(kLoop), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    doc.StartScript(script);
    CScriptManager& manager = doc.Manager();
    constexpr int kBatch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) manager.ExecuteStep(*script);
    }
    benchmark::DoNotOptimize(doc.variables.values[0].integer);
    // Each benchmark iteration is kBatch steps, so 5 iterations count 5000 instructions; kIsRate
    // divides that by the elapsed seconds.
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["target/s"] = 20e6;
}
BENCHMARK(BM_InterpreterLoop);

}  // namespace

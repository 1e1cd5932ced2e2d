// A console reporter for the benchmarks that print ratio tables after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Holds the results back until the end, to print them in registration order (interleaving
// finishes them in random order), and keeps each one's median real time in nanoseconds.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TRatioReporter(bool Colour) : ConsoleReporter(Colour ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> Ns;
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& R : Runs) {
            Held.push_back(R);
            if (R.error_occurred) continue;
            const bool Median = R.run_type == Run::RT_Aggregate && R.aggregate_name == "median";
            if (!Median && !(R.run_type == Run::RT_Iteration && R.repetitions <= 1)) continue;
            Ns[R.run_name.function_name] = R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit) * 1e9;
        }
    }
    void Finalize() override {
        std::stable_sort(Held.begin(), Held.end(), [](const Run& A, const Run& B) {
            return A.family_index != B.family_index ? A.family_index < B.family_index
                                                    : A.per_family_instance_index < B.per_family_instance_index;
        });
        // One call per benchmark, so the header is repeated only where the columns change.
        for (size_t I = 0; I < Held.size();) {
            size_t J = I;
            while (J < Held.size() && Held[J].family_index == Held[I].family_index) ++J;
            ConsoleReporter::ReportRuns(std::vector<Run>(Held.begin() + ptrdiff_t(I), Held.begin() + ptrdiff_t(J)));
            I = J;
        }
        ConsoleReporter::Finalize();
    }

private:
    std::vector<Run> Held;
};

// The processor read at start-up and the store limits derived from its caches.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/win/Processor_p.h"

namespace {

using namespace Windows::detail;

constexpr int64_t MiB = int64_t(1) << 20;

TEST(StoreLimits, FollowTheCachesAsGlibcDerivesItsNonTemporalLine) {
    struct TCase {
        const char* Name;
        TProcessor P;
        TStoreLimits Want;
    } const Cases[] = {
        // Streamed copies from 3/4 of the L3, fills from twice that; string stores past the L2.
        {"32 MiB L3, 1 MiB L2, ERMS", {true, true, true, true, 48 << 10, MiB, 32 * MiB}, {MiB, 48 * MiB, 24 * MiB}},
        {"no ERMS: vector stores at every size", {false, false, true, false, 32 << 10, 512 << 10, 16 * MiB},
         {NeverBytes, 24 * MiB, 12 * MiB}},
        {"no L3: the L2 is the last level", {true, false, false, false, 32 << 10, 2 * MiB, 0},
         {2 * MiB, 3 * MiB, 3 * MiB / 2}},
        {"nothing known: neither strings nor streams", {true, false, false, false, 0, 0, 0},
         {NeverBytes, NeverBytes, NeverBytes}},
    };
    for (const TCase& C : Cases) {
        const TStoreLimits L = LimitsFor(C.P);
        EXPECT_EQ(L.BulkFrom, C.Want.BulkFrom) << C.Name;
        EXPECT_EQ(L.FillStreamFrom, C.Want.FillStreamFrom) << C.Name;
        EXPECT_EQ(L.CopyStreamFrom, C.Want.CopyStreamFrom) << C.Name;
    }
}

TEST(StoreLimits, AScopeSetsThemAndPutsThemBack) {
    const TStoreLimits Before = StoreLimits();
    {
        const TStoreLimitsScope Scope({1, 2, 3});
        EXPECT_EQ(StoreLimits().BulkFrom, 1);
        EXPECT_EQ(StoreLimits().CopyStreamFrom, 3);
    }
    EXPECT_EQ(StoreLimits().FillStreamFrom, Before.FillStreamFrom);
    EXPECT_EQ(StoreLimits().BulkFrom, LimitsFor(Processor()).BulkFrom);
}

// The kernel's view of the unified caches at Level, each processor's: CPUID read right gives the
// sizes of the processor that was asked (the kernel reads the same leaves), and on a machine of
// unequal cores that may be any of them.
std::set<int64_t> SysfsCacheBytes(int Level) {
    std::set<int64_t> Sizes;
    for (int Cpu = 0; std::filesystem::exists("/sys/devices/system/cpu/cpu" + std::to_string(Cpu)); ++Cpu)
        for (int Index = 0; Index < 8; ++Index) {
            const std::string Dir = "/sys/devices/system/cpu/cpu" + std::to_string(Cpu) + "/cache/index" +
                                    std::to_string(Index) + "/";
            std::ifstream L(Dir + "level"), T(Dir + "type"), S(Dir + "size");
            int Lv = 0;
            std::string Type, Size;
            if (!(L >> Lv) || !(T >> Type) || !(S >> Size)) continue;
            if (Lv == Level && Type == "Unified" && !Size.empty() && Size.back() == 'K')
                Sizes.insert(std::stoll(Size) << 10);
        }
    return Sizes;
}

TEST(Processor, CacheSizesAgreeWithTheOperatingSystem) {
    const TProcessor& P = Processor();
    const std::set<int64_t> L2 = SysfsCacheBytes(2), L3 = SysfsCacheBytes(3);
    if (L2.empty() && L3.empty()) GTEST_SKIP() << "the system lists no unified caches";
    if (!L2.empty()) {
        EXPECT_TRUE(L2.count(P.L2)) << P.L2 << " bytes of L2, read by " << P.CacheSource;
    }
    if (!L3.empty()) {
        EXPECT_TRUE(L3.count(P.L3)) << P.L3 << " bytes of L3, read by " << P.CacheSource;
    }
}

}  // namespace

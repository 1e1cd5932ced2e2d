// Laying out text in every script: shaping checked against HarfBuzz's own shaper (hb-shape),
// bidi order against the Unicode reference cases, font fallback (whole clusters and runs, Han by
// the locale) and colour emoji, Latin text in mixed lines measured as before, and the caches of
// laid-out text.
//
// Sections: helpers · shaping against hb-shape · bidi reference cases · fallback · measuring ·
// caches.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "platform/win/Font_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/TextCache_p.h"
#include "platform/win/TextLayout.h"
#include "tests/platform/win/TestDib.h"

namespace {

using namespace Windows;
using namespace Windows::detail;

// ---- helpers ----
constexpr int32_t Px = 20;

HFONT MakeFont(const char* Face, LONG Height = -Px) {
    LOGFONT L{};
    L.lfHeight = Height;
    L.lfWeight = FW_NORMAL;
    std::strncpy(L.lfFaceName, Face, LF_FACESIZE - 1);
    return CreateFontIndirect(&L);
}

struct TFontHandle {
    explicit TFontHandle(const char* Face, LONG Height = -Px) : H(MakeFont(Face, Height)) {}
    ~TFontHandle() { DeleteObject(H); }
    TFontHandle(const TFontHandle&) = delete;
    TFontHandle& operator=(const TFontHandle&) = delete;
    HFONT H;
};

std::vector<char32_t> Decode(const std::string& S) {
    std::vector<char32_t> Cp;
    for (size_t Pos = 0; Pos < S.size();) Cp.push_back(NextCodePoint(S.data(), S.size(), Pos));
    return Cp;
}

// The line laid out in the font, left to right as it shows.
TLineLayout Lay(HFONT Font, const std::string& Text, TParaDir Dir = TParaDir::LeftToRight) {
    std::lock_guard G(FontLock());
    TFontFace* F = FaceOf(*Lookup<TFontObj>(Font));
    TLineLayout L;
    const std::vector<char32_t> Cp = Decode(Text);
    LayoutLine(*F, Cp.data(), Cp.size(), Dir, L);
    return L;
}

std::string Output(const std::string& Command) {
    std::string Out;
    if (FILE* P = popen(Command.c_str(), "r")) {
        char Buf[4096];
        size_t N;
        while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
        pclose(P);
    }
    return Out;
}

bool HaveHbShape() { return std::system("command -v hb-shape >/dev/null 2>&1") == 0; }

// Z with six marks, of which DejaVu Sans lacks the second (U+0363); Urdu "یہ", whose ہ it lacks.
constexpr const char* StackedMarks = "Z\xCC\x81\xCD\xA3\xCC\x82\xCC\x83\xCC\x84\xCC\x88";
constexpr const char* UrduPair = "\xDB\x8C\xDB\x81";

std::string Repeat(const std::string& S, size_t N) {
    std::string R;
    for (size_t K = 0; K < N; ++K) R += S;
    return R;
}

// Clusters of hundreds of marks, which are shaped in pieces: acute accents that stack on each
// other, grave accents below and acute ones in turn, fathas on an Arabic letter between two others.
const std::string Acutes = "a" + Repeat("\xCC\x81", 300);
const std::string Alternating = "a" + Repeat("\xCC\x96\xCC\x81", 150);
const std::string Fathas = "\xD8\xA8" + Repeat("\xD9\x8E", 300) + "\xD8\xA8";

// Sets the locale's variables (nil: unset) for the life of the object, the text caches emptied
// so that fallback reads them.
class TLocale {
public:
    TLocale(const char* All, const char* Ctype, const char* Lang) {
        for (size_t I = 0; I < 3; ++I) {
            const char* V = std::getenv(Names[I]);
            Saved[I] = V ? std::optional<std::string>(V) : std::nullopt;
        }
        Set({All ? std::optional<std::string>(All) : std::nullopt, Ctype ? std::optional<std::string>(Ctype) : std::nullopt,
             Lang ? std::optional<std::string>(Lang) : std::nullopt});
    }
    ~TLocale() { Set(Saved); }
    TLocale(const TLocale&) = delete;
    TLocale& operator=(const TLocale&) = delete;

private:
    static constexpr const char* Names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    static void Set(const std::array<std::optional<std::string>, 3>& Values) {
        for (size_t I = 0; I < 3; ++I) {
            if (Values[I])
                setenv(Names[I], Values[I]->c_str(), 1);
            else
                unsetenv(Names[I]);
        }
        Testing::ForgetTextCaches();
    }
    std::array<std::optional<std::string>, 3> Saved;
};

// The file and face index a font draws with.
std::pair<std::string, int> SourceOf(HFONT Font) {
    std::lock_guard G(FontLock());
    return FaceOf(*Lookup<TFontObj>(Font))->Source();
}

// ---- shaping against hb-shape ----
struct TPlaced {
    uint32_t Id;
    int32_t X, Y;
    bool operator==(const TPlaced&) const = default;
};
std::ostream& operator<<(std::ostream& O, const TPlaced& P) { return O << P.Id << "@" << P.X << "," << P.Y; }

// hb-shape's "[gid=cluster@dx,dy+advance|...]" as pen positions.
std::vector<TPlaced> ParseHbShape(const std::string& Out, int32_t& Width) {
    std::vector<TPlaced> G;
    Width = 0;
    const size_t B = Out.find('['), E = Out.rfind(']');
    if (B == std::string::npos || E == std::string::npos) return G;
    std::stringstream S(Out.substr(B + 1, E - B - 1));
    std::string Item;
    while (std::getline(S, Item, '|')) {
        unsigned Id = 0;
        int Cluster = 0, Dx = 0, Dy = 0, Adv = 0;
        if (std::sscanf(Item.c_str(), "%u=%d@%d,%d+%d", &Id, &Cluster, &Dx, &Dy, &Adv) != 5) {
            Dx = Dy = 0;
            std::sscanf(Item.c_str(), "%u=%d+%d", &Id, &Cluster, &Adv);
        }
        G.push_back({Id, Width + Dx, Dy});
        Width += Adv;
    }
    return G;
}

TEST(TextShaping, EveryScriptShapesAsHbShapeSaysInTheFaceFallbackChose) {
    if (!HaveHbShape()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
    const struct {
        const char* Script;
        std::string Text;
    } Cases[] = {
        {"Latin with combining marks", "e\xCC\x81q\xCC\xA3\xCC\x87" "a\xCC\x8A"},
        {"Greek with a combining mark", "\xCE\xB1\xCC\x81\xCE\xB9\xCC\x88"},
        {"Cyrillic with a breve", "\xD0\xB8\xCC\x86\xD0\xB5\xCC\x88"},
        {"Arabic: joining, lam-alef", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD9\x84\xD8\xA7 \xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"},
        {"Hebrew with points", "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D"},
        {"Devanagari: conjuncts, reordered i", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0"},
        {"Devanagari: namaste", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"},
        {"Thai: stacked marks", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5\xE0\xB8\x81\xE0\xB9\x89\xE0\xB8\xB3"},
        {"CJK: Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C"},
        {"CJK: kana", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"},
        {"Emoji: skin tone, ZWJ, flag", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},
        // The selected face lacks one character of these: the cluster, the run goes to one face.
        {"Latin: six stacked marks", StackedMarks},
        {"Urdu: a joining pair", UrduPair},
        // Hundreds of marks on one base: shaped in pieces, placed as the whole cluster is.
        {"Latin: 300 acute accents", Acutes},
        {"Latin: 300 accents above and below", Alternating},
        {"Arabic: 300 fathas on a joined letter", Fathas},
    };
    TFontHandle Font("DejaVu Sans");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Script);
        const TLineLayout L = Lay(Font.H, C.Text);
        ASSERT_EQ(L.Items.size(), 1u) << "one face, one script, one direction";
        const TLayoutItem& It = L.Items[0];
        ASSERT_FALSE(It.Simple);
        ASSERT_GT(It.GlyphCount, 0u);
        const auto [File, Index] = It.Face->Source();
        ASSERT_FALSE(File.empty());
        std::vector<TPlaced> Got;
        for (uint32_t K = 0; K < It.GlyphCount; ++K) Got.push_back({L.GlyphsOf(It)[K].Id, L.GlyphsOf(It)[K].X, L.GlyphsOf(It)[K].Y});

        // Of this process: the same program may run twice at once (the suite and a reader of TESTING.md).
        const std::string Tmp = testing::TempDir() + "shape_" + std::to_string(getpid()) + ".txt";
        std::ofstream(Tmp, std::ios::binary) << C.Text;
        const std::string Out = Output("hb-shape --font-size=" + std::to_string(Px) + " --face-index=" + std::to_string(Index) +
                                    " --no-glyph-names '" + File + "' --text-file='" + Tmp + "'");
        int32_t WantWidth = 0;
        const std::vector<TPlaced> Want = ParseHbShape(Out, WantWidth);
        ASSERT_FALSE(Want.empty()) << Out;
        EXPECT_EQ(Got, Want) << File;
        EXPECT_EQ(It.Width, WantWidth);
        EXPECT_EQ(L.Width, WantWidth);
    }
}

// The cluster of a ligature or conjunct shares its width among its code points; marks stay on
// their base, and the caret stops of the edit never fall inside a cluster.
TEST(TextShaping, CaretEdgesFollowTheRunsDirection) {
    TFontHandle Font("DejaVu Sans");
    // Three Arabic letters: the first shows at the right, each edge further left.
    const TLineLayout A = Lay(Font.H, "\xD9\x85\xD8\xB1\xD8\xAD", TParaDir::RightToLeft);
    ASSERT_EQ(A.Count, 3u);
    EXPECT_EQ(A.CaretX(0), A.Width);
    EXPECT_GT(A.CaretX(0), A.CaretX(1));
    EXPECT_GT(A.CaretX(1), A.CaretX(2));
    EXPECT_EQ(A.CaretX(3), 0);
    // Left to right: the edges climb, the last at the width.
    const TLineLayout L = Lay(Font.H, "e\xCC\x81x");
    EXPECT_EQ(L.CaretX(0), 0);
    EXPECT_EQ(L.CaretX(2), L.CaretX(0) + L.Extent(0).second - L.Extent(0).first + L.Extent(1).second - L.Extent(1).first);
    EXPECT_EQ(L.CaretX(3), L.Width);
}

// A long line is laid out in pieces; it must measure as the same line laid out whole, and after
// edits as the edited text laid out anew.
TEST(TextShaping, ALongLineInPiecesMeasuresAsTheWholeLineAndFollowsEdits) {
    TFontHandle Font("DejaVu Sans", -13);
    const std::string Words = "The quick fox \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 jumps "
                              "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 over \xE4\xB8\xAD\xE6\x96\x87 "
                              "e\xCC\x81 \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D again ";
    // Urdu words, one in seventeen with a letter DejaVu Sans lacks: the pieces without it must
    // draw the others in the face the whole line draws them in.
    std::string Urdu;
    for (int K = 0; K < 17; ++K) Urdu += K == 8 ? std::string(UrduPair) + " " : "\xD8\xA7\xDB\x8C\xDA\xA9 ";
    // Brackets: a pair around Hebrew in each repetition, and one left open across the line; a
    // paragraph separator in each repetition (the bidi algorithm resolves it against the line).
    // Words that read in turn left to right and right to left: the line is cut between them too.
    const std::string Turns = "alpha \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D beta \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
                              "gamma \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D \xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 delta ";
    const std::string Marks = "word " + Acutes + " " + Fathas + " ";
    const struct {
        bool Rtl;
        const char *Open, *Each;
        const std::string& Text;
    } Setups[] = {{false, "", "", Words},     {true, "", "", Words},
                  {false, "(", "", Words},    {false, "", "\x1C", Words},
                  {true, "", "\xE2\x80\xA9", Words}, {true, "", "", Urdu},
                  {false, "", "", Turns},     {true, "", "", Turns},
                  {false, "", "", Marks}};
    for (const auto& [Rtl, Open, Each, Text] : Setups) {
        SCOPED_TRACE(testing::Message() << Rtl << Open << Each << Text.substr(0, 6));
        std::string T = Open;
        while (T.size() < 3500) T += Text + Each + "(\xD7\x90 x) ";  // three pieces or more
        const auto Positions = [](const TEditLayout& L, const std::string& S) {
            std::vector<int64_t> X;
            for (size_t P : CaretStops(S)) X.push_back(L.XOf(P));
            return X;
        };
        TEditLayout L;
        L.Build(T, Font.H, Rtl);
        const TLineLayout Whole = Lay(Font.H, T, Rtl ? TParaDir::RightToLeft : TParaDir::LeftToRight);
        EXPECT_EQ(L.Width(), Whole.Width);
        std::vector<int64_t> Want;
        size_t Index = 0;
        const std::vector<size_t> Stops = CaretStops(T);
        for (size_t Pos = 0, K = 0; K < Stops.size(); ++K) {
            while (Pos < Stops[K]) {
                NextCodePoint(T.data(), T.size(), Pos);
                ++Index;
            }
            Want.push_back(Whole.CaretX(Index));
        }
        EXPECT_EQ(Positions(L, T), Want);

        std::mt19937 Rng(17);
        for (int Step = 0; Step < 40; ++Step) {
            const std::vector<size_t> S = CaretStops(T);
            const size_t Pos = S[Rng() % S.size()];
            const size_t End = S[std::min(S.size() - 1, size_t(std::lower_bound(S.begin(), S.end(), Pos) - S.begin()) + Rng() % 4)];
            const size_t From = S[Rng() % S.size()];
            const std::string Insert = T.substr(From, S[std::min(S.size() - 1, size_t(std::lower_bound(S.begin(), S.end(), From) - S.begin()) + Rng() % 6)] - From);
            T.replace(Pos, End - Pos, Insert);
            L.Splice(T, Pos, End - Pos, Insert.size());
            TEditLayout Fresh;
            Fresh.Build(T, Font.H, Rtl);
            ASSERT_EQ(L.Width(), Fresh.Width()) << "step " << Step;
            ASSERT_EQ(Positions(L, T), Positions(Fresh, T)) << "step " << Step;
        }
    }
}

// ---- bidi reference cases ----
// BidiCharacterTest.txt: code points; paragraph direction (0 left to right, 1 right to left,
// 2 auto); resolved paragraph level; the levels (x: removed); the visual order of the rest.
TEST(TextBidi, ResolvedLevelsAndOrderMatchTheUnicodeReferenceCases) {
    std::ifstream In("/usr/share/unicode/BidiCharacterTest.txt");
    if (!In) GTEST_SKIP() << "the Unicode reference cases (Debian unicode-data) are not installed";
    std::string Line;
    size_t Cases = 0, Failed = 0;
    std::string FirstFailure;
    std::vector<char32_t> Cp;
    std::vector<int> WantLevels;
    std::vector<uint32_t> WantOrder;
    while (std::getline(In, Line)) {
        if (Line.empty() || Line[0] == '#') continue;
        // Five fields split by ';', read in place: the file has about 90,000 cases.
        const char* P = Line.c_str();
        const char* Field[5];
        int Fields = 0;
        for (const char* Q = P; Fields < 5; ++Q) {
            Field[Fields++] = Q;
            Q = std::strchr(Q, ';');
            if (!Q) break;
        }
        if (Fields < 5) continue;
        const auto Numbers = [](const char* From, const char* To, int Base, auto Add) {
            for (char* E = nullptr; From < To; From = E) {
                while (From < To && *From == ' ') ++From;
                if (From >= To) break;
                if (*From == 'x') {
                    Add(-1L);
                    E = const_cast<char*>(From) + 1;
                    continue;
                }
                const long V = std::strtol(From, &E, Base);
                if (E == From) break;
                Add(V);
            }
        };
        Cp.clear();
        WantLevels.clear();
        WantOrder.clear();
        Numbers(Field[0], Field[1] - 1, 16, [&](long V) { Cp.push_back(char32_t(V)); });
        const int Dir = std::atoi(Field[1]);
        const int ParaLevel = std::atoi(Field[2]);
        Numbers(Field[3], Field[4] - 1, 10, [&](long V) { WantLevels.push_back(int(V)); });
        Numbers(Field[4], P + Line.size(), 10, [&](long V) { WantOrder.push_back(uint32_t(V)); });
        ++Cases;
        const TBidi B = ResolveBidi(Cp.data(), Cp.size(),
                                    Dir == 0 ? TParaDir::LeftToRight : Dir == 1 ? TParaDir::RightToLeft : TParaDir::Auto);
        bool Ok = B.ParaLevel == ParaLevel && WantLevels.size() == Cp.size();
        for (size_t I = 0; Ok && I < Cp.size(); ++I)
            if (WantLevels[I] >= 0 && WantLevels[I] != B.Levels[I]) Ok = false;
        if (Ok) {
            std::vector<uint32_t> Order;
            for (uint32_t I : VisualOrder(B.Levels))
                if (WantLevels[I] >= 0) Order.push_back(I);
            Ok = Order == WantOrder;
        }
        if (!Ok && Failed++ == 0) FirstFailure = Line;
    }
    ASSERT_GT(Cases, 1000u);
    EXPECT_EQ(Failed, 0u) << "of " << Cases << "; first: " << FirstFailure;
}

// Lines of letters of either direction, white space, marks and punctuation other than brackets
// resolve by a few of the rules without fribidi: to the levels fribidi gives them, on random
// lines of such characters and of others (numbers, brackets, a tab, a joiner, an embedding).
TEST(TextBidi, PlainLinesResolveAsFribidiResolvesThem) {
    const char32_t Palette[] = {U'a',  U'Z', 0x5D0, 0x628, 0x200E, 0x200F, U' ', 0x301,  0x64E,  U'!',   U'"',
                                U'-',  U'+', U'%',  U'#',  U',',    U'.',    U':', U'1',   0x661,  U'(',   U')',
                                U'\t', 0x200D, 0x202B};
    constexpr size_t PlainKinds = 18;  // the first ones
    std::mt19937 Rng(29);
    std::vector<char32_t> Cp;
    for (int Case = 0; Case < 20000; ++Case) {
        Cp.resize(Rng() % 24);
        for (char32_t& C : Cp) C = Palette[Rng() % (Case % 4 ? PlainKinds : std::size(Palette))];
        std::ostringstream Text;
        for (char32_t C : Cp) Text << std::hex << uint32_t(C) << ' ';
        for (const TParaDir Dir : {TParaDir::LeftToRight, TParaDir::RightToLeft, TParaDir::Auto}) {
            TBidi Quick, Fribidi;
            ResolveBidi(Cp.data(), Cp.size(), Dir, Quick);
            ResolveBidiByFribidi(Cp.data(), Cp.size(), Dir, Fribidi);
            ASSERT_EQ(Quick.ParaLevel, Fribidi.ParaLevel) << Text.str() << "direction " << int(Dir);
            ASSERT_EQ(Quick.Levels, Fribidi.Levels) << Text.str() << "direction " << int(Dir);
        }
    }
}

// Display order of whole lines: right-to-left runs turn round, numbers inside them do not, and
// brackets are mirrored by the shaper.
TEST(TextBidi, LinesShowRightToLeftRunsReversedAndNumbersInOrder) {
    const struct {
        const char* Text;
        TParaDir Dir;
        std::vector<uint32_t> Order;  // code point indices, left to right
    } Cases[] = {
        // "ab אב cd": the Hebrew pair turns round in place.
        {"ab \xD7\x90\xD7\x91 cd", TParaDir::LeftToRight, {0, 1, 2, 4, 3, 5, 6, 7}},
        // The same paragraph right to left: "cd" shows first, at the left.
        {"ab \xD7\x90\xD7\x91 cd", TParaDir::RightToLeft, {6, 7, 5, 4, 3, 2, 0, 1}},
        // "א 12 ב": the number keeps its order inside the reversed run.
        {"\xD7\x90 12 \xD7\x91", TParaDir::LeftToRight, {5, 4, 2, 3, 1, 0}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        const std::vector<char32_t> Cp = Decode(C.Text);
        EXPECT_EQ(VisualOrder(ResolveBidi(Cp.data(), Cp.size(), C.Dir).Levels), C.Order);
    }
}

// ---- fallback ----
// A text whose characters the selected face lacks (all, or one of a cluster or of a run of one
// script) is drawn exactly as the face that has the missing character draws the whole text:
// marks stay on their base and letters join.
TEST(TextFallback, MissingCharactersDrawAsTheFaceThatHasThem) {
    if (std::system("command -v fc-query >/dev/null 2>&1") != 0) GTEST_SKIP() << "fc-query is not installed";
    const TLocale Locale(nullptr, nullptr, "C");
    const struct {
        const char* Name;
        const char* Text;
    } Cases[] = {
        {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE"},
        {"Thai", "\xE0\xB8\xAA\xE0\xB8\xA7"},
        {"Latin: six stacked marks", StackedMarks},
        {"Urdu: a joining pair", UrduPair},
    };
    TFontHandle Dejavu("DejaVu Sans");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The face fallback finds for the first character DejaVu Sans lacks, by its family name.
        std::pair<std::string, int> Want;
        {
            std::lock_guard G(FontLock());
            TFontFace* Primary = FaceOf(*Lookup<TFontObj>(Dejavu.H));
            for (char32_t Cp : Decode(C.Text))
                if (!Primary->Has(Cp)) {
                    if (TFontFace* F = Primary->FallbackFor(Cp, false)) Want = F->Source();
                    break;
                }
        }
        if (Want.first.find("Noto") == std::string::npos) GTEST_SKIP() << "no Noto face has " << C.Name;
        std::string Family = Output("fc-query --index=" + std::to_string(Want.second) + " --format='%{family[0]}' '" +
                                    Want.first + "'");
        TFontHandle Direct(Family.c_str());
        ASSERT_EQ(SourceOf(Direct.H), Want) << Family;
        WinTest::TTestDib Via(120, 40), Own(120, 40);
        for (WinTest::TTestDib* D : {&Via, &Own}) {
            D->Fill(0xFFFFFFFF);
            SelectObject(D->DC, D == &Via ? Dejavu.H : Direct.H);
            SetBkMode(D->DC, TRANSPARENT);
            SetTextColor(D->DC, 0);
        }
        // The same baseline for both: the faces' ascents differ.
        SetTextAlign(Via.DC, TA_BASELINE);
        SetTextAlign(Own.DC, TA_BASELINE);
        TextOutA(Via.DC, 4, 30, C.Text, int(std::strlen(C.Text)));
        TextOutA(Own.DC, 4, 30, C.Text, int(std::strlen(C.Text)));
        EXPECT_EQ(Via.Pixels(), Own.Pixels());
        EXPECT_NE(Via.Pixels(), std::vector<uint32_t>(size_t(120 * 40), 0xFFFFFFFF));
    }
}

// Han characters take the forms of the locale's language (LC_ALL, then LC_CTYPE, then LANG; the
// first set and not empty decides; Simplified Chinese when it names no CJK language); Hangul
// always comes from the Korean face, kana from the Japanese one.
TEST(TextFallback, HanFollowsTheLocaleHangulAndKanaTheirOwnFaces) {
    const struct {
        const char *All, *Ctype, *Lang;
        const char* Han;  // the face that draws them
    } Cases[] = {
        {nullptr, nullptr, nullptr, "SC"},
        {nullptr, nullptr, "C.UTF-8", "SC"},
        {nullptr, nullptr, "de_DE.UTF-8", "SC"},
        {nullptr, nullptr, "zh_CN.UTF-8", "SC"},
        {nullptr, nullptr, "zh_SG", "SC"},
        {nullptr, nullptr, "zh_TW.UTF-8", "TC"},
        {nullptr, nullptr, "zh_HK.UTF-8", "HK"},
        {nullptr, nullptr, "zh_MO", "HK"},
        {nullptr, nullptr, "ja_JP.UTF-8", "JP"},
        {nullptr, nullptr, "ko_KR.UTF-8", "KR"},
        {nullptr, "zh_TW.UTF-8", "ja_JP.UTF-8", "TC"},
        {"ko_KR.UTF-8", "zh_TW.UTF-8", "ja_JP.UTF-8", "KR"},
        {"", "", "ja_JP.UTF-8", "JP"},
        {"C", nullptr, "ja_JP.UTF-8", "SC"},
    };
    std::map<std::string, std::pair<std::string, int>> Faces;
    for (const char* Region : {"SC", "TC", "HK", "JP", "KR"}) {
        TFontHandle F((std::string("Noto Sans CJK ") + Region).c_str());
        Faces[Region] = SourceOf(F.H);
        if (Faces[Region].first.find("NotoSansCJK") == std::string::npos)
            GTEST_SKIP() << "Noto Sans CJK " << Region << " is not installed";
    }
    TFontHandle Dejavu("DejaVu Sans");
    // Every glyph's face, one for all or none.
    const auto FaceOfText = [&](const std::string& Text) -> std::pair<std::string, int> {
        const TLineLayout L = Lay(Dejavu.H, Text);
        std::pair<std::string, int> Face;
        for (const TLayoutItem& It : L.Items) {
            if (It.GlyphCount == 0) continue;
            if (Face.first.empty()) Face = It.Face->Source();
            if (It.Face->Source() != Face) return {};
        }
        return Face;
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "LC_ALL=" << (C.All ? C.All : "(unset)") << " LC_CTYPE="
                                        << (C.Ctype ? C.Ctype : "(unset)") << " LANG=" << (C.Lang ? C.Lang : "(unset)"));
        const TLocale Locale(C.All, C.Ctype, C.Lang);
        EXPECT_EQ(FaceOfText("\xE9\xAA\xA8\xE7\x9B\xB4\xE9\x80\x92\xE6\xB5\xB7\xE8\xBE\xB9"), Faces[C.Han]) << "Han";
        EXPECT_EQ(FaceOfText("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"), Faces["KR"]) << "Hangul";
        EXPECT_EQ(FaceOfText("\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA"), Faces["JP"]) << "kana";
    }
}

TEST(TextFallback, EmojiAreDrawnInColourAtTheTextsSize) {
    TFontHandle Font("DejaVu Sans");
    {
        std::lock_guard G(FontLock());
        TFontFace* F = FaceOf(*Lookup<TFontObj>(Font.H));
        TFontFace* E = F->FallbackFor(U'\U0001F600', true);
        if (!E) GTEST_SKIP() << "no colour emoji face is installed";
    }
    WinTest::TTestDib D(60, 40);
    D.Fill(0xFFFFFFFF);
    SelectObject(D.DC, Font.H);
    SetBkMode(D.DC, TRANSPARENT);
    SetTextColor(D.DC, 0);
    TextOutA(D.DC, 2, 2, "\xF0\x9F\x98\x80", 4);
    int32_t Coloured = 0, Left = 60, Right = -1, Top = 40, Bottom = -1;
    for (int32_t Y = 0; Y < 40; ++Y)
        for (int32_t X = 0; X < 60; ++X) {
            const uint32_t P = D.At(X, Y);
            if (P == 0xFFFFFFFF) continue;
            Left = std::min(Left, X), Right = std::max(Right, X), Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
            const int R = int(P >> 16 & 0xFF), G = int(P >> 8 & 0xFF), B = int(P & 0xFF);
            if (std::abs(R - G) > 40 || std::abs(G - B) > 40) ++Coloured;
        }
    EXPECT_GT(Coloured, 50) << "not drawn in the text colour";
    // About the em size: the strike of 109 pixels scaled down, not drawn as it is.
    EXPECT_GE(Right - Left + 1, Px - 4);
    EXPECT_LE(Right - Left + 1, Px + 6);
    EXPECT_LE(Bottom - Top + 1, Px + 6);
    TSize S{};
    GetTextExtentPoint32A(D.DC, "\xF0\x9F\x98\x80", 4, &S);
    EXPECT_GE(S.cx, Px - 4);
    EXPECT_LE(S.cx, Px + 6);
}

// ---- measuring ----
// Latin around other scripts is measured by single advances as before; the line's width is
// the pieces' widths.
TEST(TextMeasuring, LatinInAMixedLineKeepsItsSingleAdvances) {
    TFontHandle Font("DejaVu Sans", -11);
    WinTest::TTestDib D(1, 1);
    SelectObject(D.DC, Font.H);
    const auto W = [&](const std::string& S) {
        TSize Z{};
        EXPECT_TRUE(GetTextExtentPoint32A(D.DC, S.data(), int(S.size()), &Z));
        return Z.cx;
    };
    const auto Sum = [&](const std::string& S) {
        int32_t X = 0;
        for (size_t Pos = 0; Pos < S.size();) {
            const size_t From = Pos;
            NextCodePoint(S.data(), S.size(), Pos);
            X += W(S.substr(From, Pos - From));
        }
        return X;
    };
    const std::string Latin = "AVAToffi Wavy, caf\xC3\xA9 ", Tail = " fjord.";
    for (const char* Other : {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xE4\xB8\xAD\xE6\x96\x87",
                              "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"}) {
        SCOPED_TRACE(Other);
        EXPECT_EQ(W(Latin + Other + Tail), Sum(Latin) + W(Other) + Sum(Tail));
    }
    // DrawText's measuring agrees with the extent.
    const std::string Mixed = Latin + "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7" + Tail;
    TRect R{0, 0, 1000, 0};
    DrawTextA(D.DC, Mixed.data(), int(Mixed.size()), &R, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(R.Right, W(Mixed));
}

// ---- caches ----
// A cache of eight entries under a thousand new keys (each under one of two faces and tags, the
// same text coming again under another key): an entry found after every addition never goes, as
// the clock spares what was used since it last passed; bound by 64 code points as well, every
// entry it finds holds the value added with it, and it holds as many as it may within its bounds.
TEST(TextCache, EntriesInUseStayAndTheRestGoByTheClock) {
    constexpr size_t Entries = 8, CodePoints = 64;
    const int FaceA = 0, FaceB = 0;
    struct TAdded {
        std::u32string Text;
        const void* Face;
        uint64_t Tag;
        int Value;
    };
    const auto Key = [](const TAdded& A) { return KeyOf(A.Face, A.Tag, A.Text.data(), A.Text.size()); };
    const auto New = [&](int I, std::mt19937& Rng) {
        TAdded A{std::u32string(1 + Rng() % 6, char32_t(U'a' + I % 26)), I % 3 ? &FaceA : &FaceB, uint64_t(I % 2), I};
        for (int K = I; K > 0; K /= 26) A.Text.push_back(char32_t(U'A' + K % 26));  // no key twice
        return A;
    };
    {
        TTextCache<int> Cache(Entries, 100 * CodePoints);
        const TAdded Kept{U"kept", &FaceA, 0, -1};
        Cache.Add(Key(Kept)) = Kept.Value;
        std::mt19937 Rng(3);
        for (int I = 0; I < 1000; ++I) {
            const TAdded A = New(I, Rng);
            ASSERT_EQ(Cache.Find(Key(A)), nullptr) << I;
            Cache.Add(Key(A)) = A.Value;
            const int* K = Cache.Find(Key(Kept));
            ASSERT_TRUE(K && *K == Kept.Value) << "the entry in use went at " << I;
        }
    }
    TTextCache<int> Cache(Entries, CodePoints);
    std::vector<TAdded> Added;
    std::mt19937 Rng(4);
    for (int I = 0; I < 1000; ++I) {
        Added.push_back(New(I, Rng));
        Cache.Add(Key(Added.back())) = I;
        size_t Found = 0, Held = 0;
        for (const TAdded& B : Added)
            if (const int* V = Cache.Find(Key(B))) {
                ASSERT_EQ(*V, B.Value) << I;
                ++Found;
                Held += B.Text.size();
            }
        ASSERT_LE(Found, Entries) << I;
        ASSERT_LE(Held, CodePoints) << I;
        // Fewer entries than it may hold only when the next would pass the code points.
        if (Found < Entries && Added.size() >= Entries) {
            ASSERT_GT(Held + 12, CodePoints) << I;
        }
    }
}

}  // namespace

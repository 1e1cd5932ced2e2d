// The native edit's word model on its own: each case writes a text with a '|' before every
// word but the first, and every position of the text is checked against it, moving right, moving
// left and picking the word around a character.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win/EditWords_p.h"

namespace {

using namespace Windows::detail;

struct TWords {
    std::string Text;
    std::vector<size_t> Starts;  // of every word, then the text's end
};

TWords Parse(const std::string& Marked) {
    TWords W;
    W.Starts.push_back(0);
    for (char C : Marked)
        if (C == '|')
            W.Starts.push_back(W.Text.size());
        else
            W.Text += C;
    if (W.Text.empty()) W.Starts.clear();
    W.Starts.push_back(W.Text.size());
    return W;
}

bool IsBoundary(const std::string& S, size_t I) { return I >= S.size() || (uint8_t(S[I]) & 0xC0) != 0x80; }

struct TCase {
    const char* Name;
    const char* Marked;
    bool Masked = false;
};

TEST(EditWords, WordsBreakAtWhiteSpaceAndAfterHyphensOnly) {
    const TCase Cases[] = {
        {"the platform's stops", "hello, |big  |world-|wide.web |x"},
        {"empty", ""},
        {"only spaces are one word", "   "},
        {"leading spaces are a word of their own", "  |ab  |cd"},
        {"trailing spaces belong to the last word", "ab   "},
        {"other punctuation joins the word", "(foo.bar,baz;qux)! |a_b@c/d"},
        {"hyphens in a row each end a word", "a-|-|b"},
        {"a dash between spaces", "x |-|- |y"},
        {"a hyphen before white space ends the word there", "well-  |known"},
        {"hyphens at the ends", "-|a-"},
        {"tabs and other white space", "a\t|b\xE3\x80\x80|c\xE2\x80\x83|d"},  // ideographic, em spaces
        {"line breaks set from outside are white space", "one\r\n|two\n|three"},
        {"no-break spaces and hyphens hold words together", "a\xC2\xA0" "b\xE2\x80\x91" "c\xE2\x80\xAF" "d"},
        {"the Unicode hyphen breaks", "a\xE2\x80\x90|b"},
        {"multi-byte letters", "caf\xC3\xA9 |na\xC3\xAFve-|\xF0\x9F\x98\x80 |\xE4\xB8\xAD\xE6\x96\x87"},
        {"a masked text is one word", "hello, big  world-wide.web x", true},
        {"a masked text of spaces", "  ", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TWords W = Parse(C.Marked);
        const TCodePointUnits U(W.Text, C.Masked);
        const size_t End = W.Text.size();
        for (size_t P = 0; P <= End; ++P) {
            if (!IsBoundary(W.Text, P)) continue;
            SCOPED_TRACE(testing::Message() << "at " << P);
            // The first stop beyond P, the last one before it, and the word that holds P.
            size_t Right = End, Left = 0, Start = 0, Next = End;
            for (size_t S : W.Starts)
                if (S > P) {
                    Right = S;
                    break;
                }
            for (size_t S : W.Starts)
                if (S < P) Left = S;
            const size_t Held = P < End ? P : (End ? End - 1 : 0);
            for (size_t K = 0; K + 1 < W.Starts.size(); ++K)
                if (W.Starts[K] <= Held && Held < W.Starts[K + 1]) Start = W.Starts[K], Next = W.Starts[K + 1];
            EXPECT_EQ(WordRight(U, P), Right);
            EXPECT_EQ(WordLeft(U, P), Left);
            EXPECT_EQ(WordAround(U, P), std::make_pair(Start, Next));
            bool Listed = false;
            for (size_t K = 0; K + 1 < W.Starts.size(); ++K) Listed |= W.Starts[K] == P;
            EXPECT_EQ(IsWordStart(U, P), Listed);
        }
    }
}

}  // namespace

// The native edit's words, for moving by words (Ctrl+Left/Right, with Shift to select) and
// for the word a double-click selects. Not installed.
//
// Words break at white space and after a hyphen, nowhere else: other punctuation belongs to
// the word it touches. A word owns the white space after it, so every word but the first
// starts after white space or a hyphen, and white space before the first word is a word of
// its own. In `hello, big  world-wide.web x` the words start at 0, 7, 12, 18 and 27.
//
// The model sees the text as a row of units, each classed by its first code point. Units are
// code points here; shaped text cuts its text into grapheme clusters and uses the same model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Windows::detail {

enum class TWordClass : uint8_t { Space, Hyphen, Other };

TWordClass WordClassOf(uint32_t CodePoint);

// A text as a row of units. Positions are the boundaries between units, from 0 to End().
class TWordUnits {
public:
    virtual ~TWordUnits() = default;
    virtual size_t End() const = 0;
    virtual size_t Next(size_t Pos) const = 0;  // Pos < End()
    virtual size_t Prev(size_t Pos) const = 0;  // Pos > 0
    virtual TWordClass ClassAt(size_t Pos) const = 0;  // of the unit starting at Pos < End()
};

// Well-formed UTF-8 cut into code points. A masked text (a password) is one word: stopping at
// its spaces and hyphens would show where they are.
class TCodePointUnits final : public TWordUnits {
public:
    explicit TCodePointUnits(std::string_view Text, bool Masked = false) : FText(Text), FMasked(Masked) {}
    size_t End() const override { return FText.size(); }
    size_t Next(size_t Pos) const override;
    size_t Prev(size_t Pos) const override;
    TWordClass ClassAt(size_t Pos) const override;

private:
    std::string_view FText;
    bool FMasked;
};

// Whether a word starts at Pos: the first position of a text that is not empty, and every
// position after white space or a hyphen that is not followed by white space.
bool IsWordStart(const TWordUnits& U, size_t Pos);

// The start of the next word after Pos; End() when no word starts after it.
size_t WordRight(const TWordUnits& U, size_t Pos);

// The start of the word before Pos (of the word Pos lies in when it lies inside one); 0 at most.
size_t WordLeft(const TWordUnits& U, size_t Pos);

// The word holding the unit that starts at Pos (the last unit from End() on), with the white
// space it owns; an empty text has the empty word at 0.
std::pair<size_t, size_t> WordAround(const TWordUnits& U, size_t Pos);

}  // namespace Windows::detail

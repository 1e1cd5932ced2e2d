// Class-library stand-in: the edit-mask language, without any control.
//
// Sections: code points · the parsed mask · the unit's functions.
//
// A mask is its positions, then optionally ";<save>" and ";<blank>": "!99/99/0000;1;_".
//   0 9     a digit, required / optional          # a digit or + -, optional
//   L l     a letter, required / optional         A a a letter or digit, required / optional
//   C c     any character, required / optional
//   \x      x as a literal                        any other character: itself, as a literal
//   >  <    upper- / lower-case what follows      <>  no case conversion from here
//   !       optional characters are blanks at the front (the saved text is trimmed there)
// <save> "0" keeps the literals out of the saved text (anything else or nothing: in);
// <blank> is the one character shown in unfilled positions (default '_').
//
// The edit text shows every position: literals in place, the blank where nothing was entered.
// The saved text (the control's Text) is the edit text with blanks as spaces, or, when literals
// are not saved, the entered characters alone, trimmed of the blanks at the end ('!': at the
// front). Text is UTF-8; a character is a code point, never split. Malformed bytes read as
// U+FFFD each, as the native edit stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Utf8.h"

namespace Vcl {

// ---- code points ----
// Malformed bytes become U+FFFD, one each.
std::u32string DecodeUtf8(const std::string& S);
std::string EncodeUtf8(const std::u32string& S);
using Windows::AppendUtf8;
// The letters of the common alphabets (Latin with its extensions, Greek, Cyrillic, Armenian,
// Hebrew, Arabic, Thai, kana, CJK, Hangul), by range: not the whole Unicode table.
bool IsLetterCodePoint(uint32_t C);
bool IsDigitCodePoint(uint32_t C);  // ASCII 0-9 only
// Simple one-to-one case mapping for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; other
// code points come back unchanged (ß stays ß).
uint32_t UpperCodePoint(uint32_t C);
uint32_t LowerCodePoint(uint32_t C);

// ---- the parsed mask ----
enum TMaskCharType : uint8_t { mcLiteral, mcDigit, mcDigitOrSign, mcLetter, mcAlphaNumeric, mcAnyChar };
enum TMaskCase : uint8_t { mkNone, mkUpper, mkLower };

inline constexpr uint32_t DefaultBlank = '_';

struct TMaskPosition {
    TMaskCharType CharType = mcLiteral;
    bool Required = false;
    TMaskCase Case = mkNone;
    uint32_t Literal = 0;  // what a literal shows

    bool IsLiteral() const { return CharType == mcLiteral; }
    // Whether Ch may stand here (after the case conversion); a literal takes nothing.
    bool Accepts(uint32_t Ch) const;
    // Ch as entered here: > and < applied.
    uint32_t Convert(uint32_t Ch) const;
};

// One code point of the edit text per position; "cells" below are such strings.
class TEditMask {
public:
    TEditMask() = default;
    // Any string parses; what the language does not know is a literal.
    explicit TEditMask(const std::string& EditMask);

    const std::vector<TMaskPosition>& Positions() const { return FPositions; }
    size_t Count() const { return FPositions.size(); }
    bool Reverse() const { return FReverse; }
    bool SaveLiterals() const { return FSaveLiterals; }
    uint32_t Blank() const { return FBlank; }

    // ---- positions ----
    // The first editable position at or after Pos; Count() when there is none.
    size_t NextEditable(size_t Pos) const;
    // The last editable position before Pos; Count() when there is none.
    size_t PrevEditable(size_t Pos) const;
    // Whether the cell at Pos (an editable position) holds nothing: the blank, or a space where a
    // space is no character of the position's class.
    bool IsBlankCell(size_t Pos, uint32_t Cell) const;

    // ---- texts ----
    // Every position blank, literals in place.
    std::u32string EmptyCells() const;
    // The edit text of a saved value (as Text holds it for this mask's save flag).
    std::string Format(const std::string& Value) const { return Format(Value, FSaveLiterals); }
    // WithLiterals: Value may hold the literals and is cut at them into the runs between literals
    // (each run aligned by '!'); without, Value is the entered characters alone.
    std::string Format(const std::string& Value, bool WithLiterals) const;
    // The saved form of an edit text, for this mask's save flag or as asked.
    std::string Saved(const std::string& EditText) const { return Saved(EditText, FSaveLiterals); }
    std::string Saved(const std::string& EditText, bool WithLiterals) const;
    // Text as the edit shows it: kept when it already is an edit text of this mask (one code point
    // per position, the literals in place; spaces become blanks), else formatted as a saved value.
    std::string Conform(const std::string& Text) const;
    // The cells of an edit text; a text that is no edit text of this mask is conformed first.
    std::u32string Cells(const std::string& EditText) const;
    // The first position that makes the edit text invalid: a required one blank, or one holding
    // a character of another class. -1 when the text is valid.
    int32_t FirstInvalid(const std::string& EditText) const;

private:
    std::u32string Fit(const std::u32string& Value, bool WithLiterals) const;
    // A character placed into an editable position: a space is the blank unless it is a character there.
    uint32_t Placed(size_t Pos, uint32_t Ch) const;

    std::vector<TMaskPosition> FPositions;
    bool FReverse = false;
    bool FSaveLiterals = true;
    uint32_t FBlank = DefaultBlank;
};

// ---- the unit's functions ----
// The edit text of a saved value under EditMask: literals in place, the mask's blank where no
// character was given. An empty mask returns Value.
std::string FormatMaskText(const std::string& EditMask, const std::string& Value);
// Whether the saved text keeps the literals (the second field is not "0").
bool MaskGetMaskSave(const std::string& EditMask);
// The blank character (the third field, one code point), else DefaultBlank.
uint32_t MaskGetMaskBlank(const std::string& EditMask);

}  // namespace Vcl

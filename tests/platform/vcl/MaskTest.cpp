// The edit-mask language (MaskUtils) and the masked edit on a form, typed into through the input
// simulator and the application's loop.
//
// Sections: the language · fixture · keystroke scripts · refusals and changes · clipboard ·
// modifying a read-only edit · code points · validation and leaving · reset and masks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vcl/Mask.h"
#include "platform/vcl/MaskUtils.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;

// A mask has three fields split by ';': the positions, whether literals are saved with the text (0
// leaves them out), and the character shown for a blank.
constexpr const char* DateMask = "!99/99/0000;1;_";
// The doubled backslashes are C++ spelling; the mask itself reads \( and \), which makes the
// parentheses literals.
constexpr const char* PhoneMask = "!\\(999\\)000-0000;1;_";
constexpr const char* PostcodeMask = ">LL00 0LL;0;_";
constexpr const char* LicenceMask = ">AAAAA-AAAAA-AAAAA;0;_";
constexpr const char* SpaceBlankMask = "000-000;0; ";

// ---- the language ----
struct TFormatCase {
    const char* Mask;
    const char* Value;
    const char* EditText;
};

TEST(MaskUtilsTest, FormatMaskTextPutsLiteralsInPlaceAndBlanksWhereNoCharacterIs) {
    // A value that is too long is cut at the end its mask fills last: "000" keeps "123" of
    // "12345", while with '!' it keeps "345". A character that does not suit its position becomes
    // a blank there, as the space in "12 45" does.
    const TFormatCase Cases[] = {
        {DateMask, "12/31/2024", "12/31/2024"},
        {DateMask, "1/2/2024", "_1/_2/2024"},  // '!': each run's blanks lead
        {DateMask, "12312024", "12/31/2024"},  // literals left out: the value is read as a stream
        {DateMask, "  /  /    ", "__/__/____"},
        {DateMask, "", "__/__/____"},
        {"99/99/0000;1;_", "1/2/2024", "1_/2_/2024"},
        {PhoneMask, "(555)123-4567", "(555)123-4567"},
        {PhoneMask, "5551234567", "(555)123-4567"},
        {PostcodeMask, "AB123CD", "AB12 3CD"},
        {PostcodeMask, "AB1", "AB1_ ___"},
        {PostcodeMask, "ab123cd", "ab12 3cd"},  // case conversion is for typing
        {LicenceMask, "ABCDE12345FGHIJ", "ABCDE-12345-FGHIJ"},
        {SpaceBlankMask, "12", "12 -   "},
        {"!999;0;_", "7", "__7"},
        {"!999;0;_", "12345", "345"},
        {"000;0;_", "12345", "123"},
        {"00000;0;_", "12 45", "12_45"},  // a space is no digit: blank
        {"CCC;0;_", "a c", "a c"},        // but is a character
        {"\\L\\0-00;0;*", "12", "L0-12"},
        {"LL-LL;0;_", "ÄÖüß", "ÄÖ-üß"},
        {"", "as is", "as is"},
    };
    for (const TFormatCase& C : Cases)
        EXPECT_EQ(FormatMaskText(C.Mask, C.Value), C.EditText) << C.Mask << " with '" << C.Value << "'";
}

struct TFieldsCase {
    const char* Mask;
    bool Save;
    // A code point, not a byte, so that a blank such as € fits.
    uint32_t Blank;
    size_t Positions;
};

TEST(MaskUtilsTest, SaveFlagBlankAndPositionsOfOddMasks) {
    // A missing or unusable field falls back to its default: literals saved, '_' as the blank.
    // Only an unescaped ';' splits fields, and the blank is whatever follows the second one, so
    // "00;1;;" has ';' itself as its blank.
    const TFieldsCase Cases[] = {
        {"", true, '_', 0},
        {"00", true, '_', 2},
        {"00;0", false, '_', 2},
        {"00;1;*", true, '*', 2},
        {"00;0; ", false, ' ', 2},
        {"00;;#", true, '#', 2},
        {"00;1;", true, '_', 2},
        {"00;1;ab", true, '_', 2},   // a blank is one character
        {"00;1;;", true, ';', 2},
        {"00;1;\t", true, '_', 2},   // nor a control character
        {"00;1;€", true, 0x20AC, 2},
        {"\\;0;0;x", false, 'x', 2},  // an escaped ';' is a literal
        {";0;x", false, 'x', 0},
        {";", true, '_', 0},
        {"\\", true, '_', 0},        // a trailing escape escapes nothing
        {"0\\", true, '_', 1},
        {"!><>", true, '_', 0},      // directives take no position
        {"<>ab\\", true, '_', 2},
        {"1\n2", true, '_', 2},      // a line break cannot be shown in place
    };
    for (const TFieldsCase& C : Cases) {
        EXPECT_EQ(MaskGetMaskSave(C.Mask), C.Save) << C.Mask;
        EXPECT_EQ(MaskGetMaskBlank(C.Mask), C.Blank) << C.Mask;
        EXPECT_EQ(TEditMask(C.Mask).Count(), C.Positions) << C.Mask;
    }
}

TEST(MaskUtilsTest, ClassesCaseAndLiteralsOfPositions) {
    // Reads as an upper-case required letter, a lower-case optional letter, an alphanumeric with
    // no case rule, the literal '0' and a digit or sign. The '!' in the middle takes no position,
    // which leaves five.
    const TEditMask M(">L<l<>a!\\0#");
    // Must be an ASSERT, since the lines below index up to P[4].
    ASSERT_EQ(M.Count(), 5u);
    const auto& P = M.Positions();
    EXPECT_TRUE(M.Reverse()) << "'!' anywhere";
    EXPECT_EQ(P[0].CharType, mcLetter);
    EXPECT_TRUE(P[0].Required);
    EXPECT_EQ(P[0].Case, mkUpper);
    EXPECT_EQ(P[1].Case, mkLower);
    EXPECT_FALSE(P[1].Required);
    EXPECT_EQ(P[2].Case, mkNone);
    EXPECT_EQ(P[2].CharType, mcAlphaNumeric);
    EXPECT_TRUE(P[3].IsLiteral());
    EXPECT_EQ(P[3].Literal, uint32_t('0'));
    EXPECT_EQ(P[4].CharType, mcDigitOrSign);

    EXPECT_TRUE(P[0].Accepts(0xE9)) << "é";
    EXPECT_TRUE(P[0].Accepts(0x416)) << "Ж";
    EXPECT_FALSE(P[0].Accepts('1'));
    EXPECT_FALSE(P[0].Accepts(0x20AC)) << "€";
    // × sits in the middle of the accented Latin letters, so a plain range check over them would
    // wrongly let it in.
    EXPECT_FALSE(P[0].Accepts(0xD7)) << "×";
    EXPECT_TRUE(P[2].Accepts('7'));
    EXPECT_FALSE(P[2].Accepts('-'));
    EXPECT_TRUE(P[4].Accepts('-'));
    EXPECT_TRUE(P[4].Accepts('+'));
    EXPECT_FALSE(P[4].Accepts('a'));
    EXPECT_FALSE(P[3].Accepts('0')) << "a literal takes nothing";
    EXPECT_EQ(P[0].Convert(0xE9), 0xC9u) << "é → É";
    // The capital of ÿ lies outside Latin-1, so the fixed distance of 0x20 that turns é into É
    // does not work for it.
    EXPECT_EQ(P[0].Convert(0xFF), 0x178u) << "ÿ → Ÿ";
    EXPECT_EQ(P[0].Convert(0x10D), 0x10Cu) << "č → Č";
    EXPECT_EQ(P[1].Convert(0x3A3), 0x3C3u) << "Σ → σ";
    // Here the capital is the odd code point, while for č and Č it is the even one, so one parity
    // rule cannot serve both pairs.
    EXPECT_EQ(P[1].Convert(0x17D), 0x17Eu) << "Ž → ž";
    EXPECT_EQ(P[0].Convert(0xDF), 0xDFu) << "ß has no one-letter capital";
}

struct TSavedCase {
    const char* Mask;
    const char* EditText;
    const char* Text;
};

TEST(MaskUtilsTest, TheSavedFormOfAnEditText) {
    // Blanks become spaces in the saved form. When literals are saved, all of it is kept; when
    // not, the literals drop out and the blanks at one end are trimmed, the trailing ones or, with
    // '!', the leading ones. So "7__" under "!999" keeps both its spaces.
    const TSavedCase Cases[] = {
        {DateMask, "__/__/____", "  /  /    "},
        {DateMask, "_1/_2/2024", " 1/ 2/2024"},
        {PhoneMask, "(555)123-4567", "(555)123-4567"},
        {PostcodeMask, "AB12 3CD", "AB123CD"},
        {PostcodeMask, "AB1_ ___", "AB1"},      // trailing blanks trimmed
        {PostcodeMask, "A_1_ ___", "A 1"},      // inner ones are spaces
        {"!999;0;_", "__7", "7"},               // '!': leading ones trimmed
        {"!999;0;_", "7__", "7  "},
        {SpaceBlankMask, "12 -4  ", "12 4"},
        {LicenceMask, "ABCDE-12345-FGHIJ", "ABCDE12345FGHIJ"},
        {"000;0;_", "", ""},                    // no edit text: read as a saved value first
    };
    for (const TSavedCase& C : Cases)
        EXPECT_EQ(TEditMask(C.Mask).Saved(C.EditText), C.Text) << C.Mask << " of '" << C.EditText << "'";
}

// Whatever the mask and the text, nothing reads outside them and an edit text has one code point
// per position (ASan and UBSan run this too).
TEST(MaskUtilsTest, AnyBytesParseAndFormatToOneCodePointPerPosition) {
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937 Rng(20240229);
    // Mixes the mask language's own characters with whole multi-byte characters and stray bytes
    // that are not valid UTF-8.
    const std::string Alphabet = "09#LlAaCc\\;!<>/:-_ x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xFF\xC3\n";
    auto Random = [&](size_t MaxLen) {
        std::string S(Rng() % (MaxLen + 1), '\0');
        // Three bytes in four come from the alphabet, so that many masks have real structure; the
        // rest may be anything, a zero byte included.
        for (char& C : S) C = (Rng() % 4) ? Alphabet[Rng() % Alphabet.size()] : char(Rng() % 256);
        return S;
    };
    for (int I = 0; I < 3000; ++I) {
        const std::string Mask = Random(24), Value = Random(24);
        const TEditMask M(Mask);
        for (const std::string& Shown : {M.Format(Value), M.Format(Value, true), M.Format(Value, false),
                                         M.Conform(Value)}) {
            ASSERT_EQ(DecodeUtf8(Shown).size(), M.Count()) << "mask '" << Mask << "' value '" << Value << "'";
            EXPECT_EQ(EncodeUtf8(DecodeUtf8(Shown)), Shown) << "well-formed UTF-8";
            // Conform must settle in one pass: applied to its own result or to a formatted text,
            // it changes nothing.
            EXPECT_EQ(M.Conform(Shown), Shown) << "an edit text stays as it is";
        }
        // The result is not looked at; the call only has to survive a value that need not be an
        // edit text.
        M.Saved(Value);
        const int32_t Bad = M.FirstInvalid(Value);
        EXPECT_TRUE(Bad >= -1 && Bad < int32_t(M.Count()));
        FormatMaskText(Mask, Value);
    }
    const std::string Huge(1 << 20, '0');
    EXPECT_EQ(TEditMask(Huge + ";0;_").Count(), Huge.size());
    // The backslashes pair up, each first one making the next a literal, so 2^20 of them give 2^19
    // positions.
    EXPECT_EQ(TEditMask(std::string(1 << 20, '\\')).Count(), size_t(1) << 19);
}

// ---- fixture ----
// A masked edit first in the tab order, a plain edit after it to leave to.
class MaskEditTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        // A fixed font keeps the edits' text measurements independent of the fonts installed on
        // the machine.
        Windows::Testing::RegisterFixedFont("EditBoxes", 8, 10, 2);
        // The clipboard outlives a test, so text left by an earlier one must not be there to
        // paste.
        Windows::EmptyClipboard();
        F.reset(MakeForm());
        // Made first, so it is first in the tab order and gets the focus when the form shows.
        E = Make<TCustomMaskEdit>("E", 10);
        Other = Make<TEdit>("Other", 50);
    }
    void TearDown() override {
        // A test's handler may hold references to its locals, which are gone by now. It has to be
        // removed before freeing the form can raise anything.
        Application->SetOnException(nullptr);
        F.reset();
        VclFixture::TearDown();
    }
    // The form owns what is made here and frees it. The text is emptied last, so that each control
    // starts blank whatever naming it left there.
    template <class T>
    T* Make(const std::string& Name, int32_t Top) {
        auto* X = new T(F.get());
        X->SetName(Name);
        X->SetParent(F.get());
        X->Font()->SetName("EditBoxes");
        X->SetBounds(10, Top, 200, 21);
        X->SetText("");
        return X;
    }
    void Show() {
        F->Show();
        Run();
        // An ASSERT in a helper ends only the helper: the failure is recorded, but the calling
        // test runs on.
        ASSERT_TRUE(E->Focused());
    }
    // The caret as a position: code points before it.
    static size_t Caret(TCustomEdit* X) {
        // SelStart counts bytes, so the text before it is decoded and counted. X is taken as a
        // TCustomEdit because its Text is what the edit shows. The masked edit's own Text is the
        // saved form, which can be shorter: with "AB12 3__" and the caret at 6, "AB123" has only
        // five characters.
        return DecodeUtf8(X->Text().substr(0, size_t(X->SelStart()))).size();
    }
    // Keys between braces, characters typed: "{Home}12{Back}". S- is with Shift.
    static void Script(const std::string& S) {
        // Splits the script into runs of plain characters, each typed in one go, and keys in
        // braces. Each '{' needs its '}', and a brace itself cannot be typed.
        for (size_t I = 0; I < S.size();) {
            if (S[I] != '{') {
                const size_t J = S.find('{', I);
                Type(S.substr(I, J == std::string::npos ? std::string::npos : J - I));
                I = J == std::string::npos ? S.size() : J;
                continue;
            }
            const size_t J = S.find('}', I);
            std::string Key = S.substr(I + 1, J - I - 1);
            const bool Shift = Key.rfind("S-", 0) == 0;
            if (Shift) Key = Key.substr(2);
            const int VK = Key == "Home"    ? Windows::VK_HOME
                           : Key == "End"   ? Windows::VK_END
                           : Key == "Left"  ? Windows::VK_LEFT
                           : Key == "Right" ? Windows::VK_RIGHT
                           : Key == "Back"  ? Windows::VK_BACK
                           : Key == "Del"   ? Windows::VK_DELETE
                           : Key == "Esc"   ? Windows::VK_ESCAPE
                                            : 0;
            // A misspelt key name fails here instead of quietly pressing nothing useful.
            EXPECT_NE(VK, 0) << "unknown key " << Key;
            Press(VK, Shift);
            I = J + 1;
        }
    }

    std::unique_ptr<TProbeForm> F;
    TCustomMaskEdit* E = nullptr;
    TEdit* Other = nullptr;
};

// ---- keystroke scripts ----
struct TScriptCase {
    const char* Mask;
    const char* Text;  // set before the form shows (saved form)
    const char* Keys;
    const char* EditText;
    const char* SavedText;
    size_t Caret;
};

TEST_F(MaskEditTest, KeystrokesFillPositionsSkipLiteralsAndBlankInPlace) {
    // Plain arrows and Back step over literals: after "555" under the phone mask the caret is at
    // 5, and two Lefts take it to 3 and then 2, so the 9 replaces the middle digit. Shift+Right
    // counts a literal as a step, so four of them select "12/3". Delete blanks in place and leaves
    // the caret where it is. Typing fills from the caret onwards even with '!', hence "7__".
    const TScriptCase Cases[] = {
        {DateMask, "", "{Home}12312024", "12/31/2024", "12/31/2024", 10},
        {DateMask, "", "{Home}12", "12/__/____", "12/  /    ", 3},
        {DateMask, "", "{Home}123{Back}", "12/__/____", "12/  /    ", 3},
        {DateMask, "", "{Home}12{Back}{Back}{Back}", "__/__/____", "  /  /    ", 0},
        {DateMask, "12/31/2024", "{Home}{Del}", "_2/31/2024", " 2/31/2024", 0},
        {DateMask, "12/31/2024", "{Home}{Right}{Right}{Del}{Del}", "12/_1/2024", "12/ 1/2024", 3},
        {DateMask, "12/31/2024", "{End}{Left}{Left}{Left}{Left}{Left}9", "12/39/2024", "12/39/2024", 6},
        {DateMask, "12/31/2024", "{Home}{S-Right}{S-Right}{S-Right}{S-Right}{Back}", "__/_1/2024", "  / 1/2024", 0},
        {DateMask, "12/31/2024", "{Home}{S-Right}{S-Right}{S-Right}{S-Right}7", "7_/_1/2024", "7 / 1/2024", 1},
        {DateMask, "12/31/2024", "0", "0_/__/____", "0 /  /    ", 1},  // entry selected all
        {PhoneMask, "", "{Home}5551234567", "(555)123-4567", "(555)123-4567", 13},
        {PhoneMask, "", "{Home}555{Left}{Left}9", "(595)___-____", "(595)   -    ", 3},
        {PhoneMask, "", "{Home}555{Back}", "(55_)___-____", "(55 )   -    ", 3},
        {PostcodeMask, "", "{Home}ab12cd3", "AB12 3__", "AB123", 6},
        {PostcodeMask, "", "{Home}ab12{Back}", "AB1_ ___", "AB1", 3},
        {PostcodeMask, "AB12 3CD", "{End}{Back}{Back}{Back}", "AB12 ___", "AB12", 5},
        {LicenceMask, "", "{Home}abcde12345fghij", "ABCDE-12345-FGHIJ", "ABCDE12345FGHIJ", 17},
        {LicenceMask, "", "{Home}abcde1", "ABCDE-1____-_____", "ABCDE1", 7},
        {SpaceBlankMask, "", "{Home}12", "12 -   ", "12", 2},
        {SpaceBlankMask, "", "{Home}12{Right}4", "12 -4  ", "12 4", 5},
        {"!999;0;_", "", "{Home}7", "7__", "7  ", 1},
        {">L<ll<>l;0;_", "", "{Home}aBCd", "Abcd", "Abcd", 4},
    };
    Show();
    for (const TScriptCase& C : Cases) {
        // Going through no mask gives each case a fresh start, also when two in a row use the same
        // mask.
        E->SetEditMask("");
        E->SetEditMask(C.Mask);
        E->SetText(C.Text);
        Other->SetFocus();
        E->SetFocus();  // entry by keyboard: everything selected
        Run();
        Script(C.Keys);
        EXPECT_EQ(E->EditText(), C.EditText) << C.Mask << " " << C.Keys;
        EXPECT_EQ(E->Text(), C.SavedText) << C.Mask << " " << C.Keys;
        EXPECT_EQ(Caret(E), C.Caret) << C.Mask << " " << C.Keys;
        E->SetModified(false);  // leave without validating
    }
}

// ---- refusals and changes ----
struct TRefusalCase {
    const char* Mask;
    const char* Text;
    const char* Keys;  // placing the caret
    // Typed after Keys have placed the caret; it must leave text, caret and change count as they
    // were.
    const char* Refused;
};

TEST_F(MaskEditTest, ACharacterOfTheWrongClassChangesNothing) {
    // A typed literal is refused too: '/' and '-' fit no position at the caret, although the mask
    // shows them further on. Under "AB" with the caret at 2 a digit is due, so the letter 'c' is
    // refused as well.
    const TRefusalCase Cases[] = {
        {DateMask, "", "{Home}", "x"},
        {DateMask, "", "{Home}", " "},
        {DateMask, "", "{Home}", "/"},
        {DateMask, "12/31/2024", "{End}", "1"},  // past the last position
        {PostcodeMask, "", "{Home}", "5"},
        {PostcodeMask, "", "{Home}", "€"},
        {PostcodeMask, "AB", "{Home}{Right}{Right}", "c"},
        {LicenceMask, "", "{Home}", "-"},
        {LicenceMask, "", "{Home}", "€"},
        {PhoneMask, "", "{Home}", "("},
        {"#;0;_", "", "{Home}", "a"},
    };
    int Changes = 0;
    E->SetOnChange([&](TObject*) { ++Changes; });
    Show();
    for (const TRefusalCase& C : Cases) {
        E->SetEditMask("");
        E->SetEditMask(C.Mask);
        E->SetText(C.Text);
        Run();
        Script(C.Keys);
        const std::string Before = E->EditText();
        const size_t At = Caret(E);
        // Setting the mask and the text may fire OnChange, so counting starts just before the
        // refused character.
        Changes = 0;
        Type(C.Refused);
        EXPECT_EQ(E->EditText(), Before) << C.Mask << " refuses '" << C.Refused << "'";
        EXPECT_EQ(Caret(E), At) << C.Mask << " refuses '" << C.Refused << "'";
        EXPECT_EQ(Changes, 0) << C.Mask << " refuses '" << C.Refused << "'";
        EXPECT_FALSE(E->Modified());
    }
    // The counterpart to the refusals: the same mask takes a sign, so 'a' was turned down for its
    // class and not because the edit takes nothing.
    E->SetEditMask("#;0;_");
    Press(Windows::VK_HOME);
    Type("-");
    EXPECT_EQ(E->EditText(), "-") << "a sign is one of '#'";
}

TEST_F(MaskEditTest, OnChangeFiresOncePerRealChange) {
    E->SetEditMask(DateMask);
    int Changes = 0;
    E->SetOnChange([&](TObject*) { ++Changes; });
    Show();
    Press(Windows::VK_HOME);
    Type("123");
    // One change per character. The '/' the caret skips after "12" is not counted, since it was
    // shown all along.
    EXPECT_EQ(Changes, 3);
    Press(Windows::VK_BACK);
    EXPECT_EQ(Changes, 4);
    Press(Windows::VK_DELETE);  // the position at the caret is blank already
    Press(Windows::VK_HOME);
    Type("1");  // the same digit again
    EXPECT_EQ(Changes, 4) << "nothing changed";
    EXPECT_EQ(E->EditText(), "12/__/____");
    EXPECT_TRUE(E->Modified());

    E->SetText("1/2/2024");
    EXPECT_EQ(Changes, 5);
    // In the saved form blanks are spaces, so both calls lead to the text already shown and stay
    // silent.
    E->SetText(" 1/ 2/2024");  // the same edit text
    E->SetEditText("_1/_2/2024");
    EXPECT_EQ(Changes, 5);
    E->Clear();
    EXPECT_EQ(E->EditText(), "__/__/____") << "whatever sets the text sets an edit text";
    EXPECT_EQ(Changes, 6);
}

TEST_F(MaskEditTest, AReadOnlyEditTakesNoMaskedChange) {
    E->SetEditMask(DateMask);
    E->SetText("12/31/2024");
    E->SetReadOnly(true);
    Show();
    // Covers typing and both deleting keys; Ctrl+X and Ctrl+V follow, since cutting and pasting
    // reach the text by another way.
    Script("{Home}5{Del}{End}{Back}");
    Press('X', false, true);
    Press('V', false, true);
    EXPECT_EQ(E->EditText(), "12/31/2024");
    EXPECT_FALSE(E->Modified());
    Press(Windows::VK_HOME);
    Press(Windows::VK_RIGHT);
    EXPECT_EQ(Caret(E), 1u) << "the caret still moves";
}

// ---- clipboard ----
struct TPasteCase {
    const char* Mask;
    const char* Keys;  // placing the caret or selecting
    const char* Clip;
    const char* EditText;
    size_t Caret;
};

TEST_F(MaskEditTest, PasteFillsPositionsInOrderAndStopsAtWhatDoesNotFit) {
    // Pasting goes on over literals: "0620" from position 3 fills 3 and 4, skips the '/' and fills
    // 6 and 7, leaving the caret at 8. It stops at the first character that does not fit, so of
    // "12ab34" only "12" arrives and "34" is not tried. Literals in the pasted text that match the
    // mask's are passed over.
    const TPasteCase Cases[] = {
        {DateMask, "{Home}", "12312024", "12/31/2024", 10},
        {DateMask, "{Home}", "12/31/2024", "12/31/2024", 10},
        {DateMask, "{Home}{Right}{Right}", "0620", "99/06/2099", 8},
        {DateMask, "{Home}", "12ab34", "12/99/9999", 3},
        {DateMask, "{Home}", "ab", "99/99/9999", 0},  // nothing fits: nothing changes
        {DateMask, "{Home}{S-Right}{S-Right}{S-Right}{S-Right}{S-Right}", "5", "5_/__/9999", 1},
        {PhoneMask, "{Home}", "(555)123-4567", "(555)123-4567", 13},
        {PostcodeMask, "{Home}", "sw1a", "SW1_ ___", 3},
        {LicenceMask, "{Home}", "abcde-12345-fghij", "ABCDE-12345-FGHIJ", 17},
    };
    Show();
    for (const TPasteCase& C : Cases) {
        E->SetEditMask("");
        E->SetEditMask(C.Mask);
        // Date cases start full of nines, so kept, replaced and blanked positions can be told
        // apart. The mask is wrapped in a std::string because comparing the two pointers would
        // compare addresses.
        E->SetEditText(std::string(C.Mask) == DateMask ? "99/99/9999" : "");
        Run();
        Script(C.Keys);
        Windows::SetClipboardText(C.Clip);
        Press('V', false, true);
        EXPECT_EQ(E->EditText(), C.EditText) << C.Mask << " pasting '" << C.Clip << "'";
        EXPECT_EQ(Caret(E), C.Caret) << C.Mask << " pasting '" << C.Clip << "'";
        E->SetModified(false);
    }
}

TEST_F(MaskEditTest, CutClearAndSelTextBlankOrFillTheSelection) {
    E->SetEditMask(PhoneMask);
    E->SetText("5551234567");
    Show();
    // (555)123-4567: select ")123-" and cut
    E->SetSelStart(4);
    E->SetSelLength(5);
    Press('X', false, true);
    // The clipboard gets the selection as shown, literals included, but only the digits are
    // blanked in the edit.
    EXPECT_EQ(Windows::GetClipboardText(), ")123-");
    EXPECT_EQ(E->EditText(), "(555)___-4567");
    // The cut began on the ')' at 4, and the caret moves on to 5, the first position that can be
    // typed into.
    EXPECT_EQ(Caret(E), 5u);

    E->SetSelStart(9);
    E->SetSelLength(2);
    Press(Windows::VK_DELETE, true);  // Shift+Delete cuts as well
    EXPECT_EQ(Windows::GetClipboardText(), "45");
    EXPECT_EQ(E->EditText(), "(555)___-__67");

    Windows::SetClipboardText("89");
    E->SetSelStart(9);
    Press(Windows::VK_INSERT, true);
    EXPECT_EQ(E->EditText(), "(555)___-8967");

    E->SelectAll();
    E->ClearSelection();
    EXPECT_EQ(E->EditText(), "(___)___-____");

    E->SetSelStart(5);
    E->SetSelText("321x");
    // Assigned text follows the same rule as a paste: "321" fills 5 to 7, and the 'x' is dropped
    // because the next position wants a digit.
    EXPECT_EQ(E->EditText(), "(___)321-____");
    E->SetSelStart(1);
    E->SetSelLength(3);
    E->SetSelText("");
    // The selected positions are blank already, so replacing them with nothing leaves the text
    // alone.
    EXPECT_EQ(E->EditText(), "(___)321-____");
    Windows::SetClipboardText("0");
    E->SetSelStart(1);
    E->PasteFromClipboard();
    EXPECT_EQ(E->EditText(), "(0__)321-____");
}

// ---- modifying a read-only edit ----
// As a data-aware edit does: the native edit stays read-only until the control is asked whether
// it may modify, and says yes.
class TAskingEdit : public TCustomMaskEdit {
public:
    using TCustomMaskEdit::TCustomMaskEdit;
    int Asks = 0;
    bool Allow = true;
    // Off, the control says yes while its native edit stays read-only, and the change must still
    // go through.
    bool Unlock = false;  // make the native edit writable when asked

protected:
    bool EditCanModify() override {
        ++Asks;
        // Calls the base class by name to lift the read-only state of the native edit from inside
        // the question.
        if (Allow && Unlock) TCustomEdit::SetReadOnly(false);
        return Allow;
    }
};

TEST_F(MaskEditTest, EditCanModifyIsAskedBeforeEachChangeAndItsYesHoldsForAReadOnlyNativeEdit) {
    auto* A = Make<TAskingEdit>("A", 90);
    A->SetEditMask(DateMask);
    A->SetReadOnly(true);
    int Changes = 0;
    A->SetOnChange([&](TObject*) { ++Changes; });
    Show();
    for (const bool Unlock : {false, true}) {
        A->SetReadOnly(true);
        A->Unlock = Unlock;
        A->SetText("");
        A->SetFocus();
        Run();
        // Setting the text above may count as a change, so both counters start after it.
        Changes = 0;
        A->Asks = 0;
        Script("{Home}x");
        EXPECT_EQ(A->Asks, 0) << "a refused character asks nothing";
        // Four digits, one Back and one Delete give six changes: "12/31/____" becomes "12/3_/____"
        // and then "_2/3_/____". The paste of "9" at the start is the seventh and gives
        // "92/3_/____". Each change asks exactly once.
        Script("1231{Back}{Home}{Del}");
        Windows::SetClipboardText("9");
        Press('V', false, true);
        EXPECT_EQ(A->EditText(), "92/3_/____") << "unlocking: " << Unlock;
        EXPECT_EQ(A->Asks, 7);
        EXPECT_EQ(Changes, 7);
        EXPECT_TRUE(A->Modified());
    }
    A->Allow = false;
    A->SetFocus();
    Run();
    Script("{Home}5{Del}");
    EXPECT_EQ(A->EditText(), "92/3_/____") << "a no keeps the text";
    A->SetModified(false);
}

// ---- code points ----
TEST_F(MaskEditTest, ACodePointIsOnePositionAndIsNeverSplit) {
    // Two upper-case letters, a literal, then three positions that take any character; "<>" ends
    // the case conversion before them.
    E->SetEditMask(">LL-<>CCC;1;_");
    Show();
    Press(Windows::VK_HOME);
    Type("éÆ");
    EXPECT_EQ(E->EditText(), "ÉÆ-___");
    EXPECT_EQ(E->SelStart(), 5) << "bytes: É and Æ are two each, then the literal";
    Type("€😀ñ");
    EXPECT_EQ(E->EditText(), "ÉÆ-€😀ñ");
    // The bytes add up to 14: five up to the '-', then three for €, four for the emoji and two for
    // ñ.
    EXPECT_EQ(E->SelStart(), int32_t(std::string("ÉÆ-€😀ñ").size()));
    Press(Windows::VK_BACK);
    // A two-byte letter gives way to a one-byte blank, so the text gets shorter and byte offsets
    // behind it shift. The caret has to be worked out anew from its position.
    EXPECT_EQ(E->EditText(), "ÉÆ-€😀_");
    EXPECT_EQ(E->SelStart(), int32_t(std::string("ÉÆ-€😀").size()));
    Press(Windows::VK_LEFT);
    EXPECT_EQ(E->SelStart(), int32_t(std::string("ÉÆ-€").size()));
    Press(Windows::VK_LEFT);
    Press(Windows::VK_LEFT);
    EXPECT_EQ(E->SelStart(), 2) << "over the literal, onto Æ";
    Type("ß");
    EXPECT_EQ(E->EditText(), "Éß-€😀_") << "replaced a two-byte letter by another";
    EXPECT_EQ(E->Text(), "Éß-€😀 ");
    Press(Windows::VK_HOME);
    Type("1");
    EXPECT_EQ(E->EditText(), "Éß-€😀_") << "no digit in a letter position";

    // MaxLength counts bytes: set under a mask, it cannot cut a position short.
    int Changes = 0;
    E->SetOnChange([&](TObject*) { ++Changes; });
    // The text is already 13 bytes long, so a native limit of 4 would refuse the 'x' if it were
    // still in force.
    E->SetMaxLength(4);
    Press(Windows::VK_END);
    Press(Windows::VK_LEFT);
    Type("x");
    EXPECT_EQ(E->EditText(), "Éß-€😀x");
    EXPECT_EQ(Changes, 1);
}

// ---- validation and leaving ----
struct TValidCase {
    const char* Mask;
    const char* EditText;
    // Counts positions from 0 with literals included: in "(555)1_3-4567" the blank is at 6.
    int32_t Bad;  // -1: valid
};

TEST_F(MaskEditTest, ValidateEditRaisesAtTheFirstBadPosition) {
    const TValidCase Cases[] = {
        {DateMask, "12/31/2024", -1},
        {DateMask, "_1/__/2024", -1},  // day and month are optional
        {DateMask, "12/31/202_", 9},
        {DateMask, "12/31/____", 6},
        {PhoneMask, "(___)123-4567", -1},
        {PhoneMask, "(555)1_3-4567", 6},
        {PostcodeMask, "AB12 3C_", 7},
        {PostcodeMask, "A112 3CD", 1},  // a digit where a letter must be
        {"99;0;_", "a1", 0},            // an optional position holding another class
        {"CC;1;_", " x", -1},           // a space is a character for C
        {SpaceBlankMask, "12 -456", 2},
    };
    Show();
    for (const TValidCase& C : Cases) {
        E->SetEditMask("");
        E->SetEditMask(C.Mask);
        E->SetEditText(C.EditText);
        // Setting the edit text does not check character classes, which is how "a1" gets under
        // "99". This makes sure the bad text really is in place before it is validated.
        ASSERT_EQ(E->EditText(), C.EditText) << C.Mask;
        // Starts the caret at 0, so that finding it at the bad position shows ValidateEdit moved
        // it.
        E->SetSelStart(0);
        if (C.Bad < 0) {
            EXPECT_NO_THROW(E->ValidateEdit()) << C.Mask << " " << C.EditText;
            continue;
        }
        try {
            E->ValidateEdit();
            ADD_FAILURE() << C.Mask << " " << C.EditText << " passed";
        } catch (const EDBEditError& X) {
            EXPECT_STREQ(X.what(), "Invalid input value");
            EXPECT_EQ(Caret(E), size_t(C.Bad)) << C.Mask << " " << C.EditText;
        }
    }
    E->SetEditMask("");
    E->SetText("anything");
    EXPECT_NO_THROW(E->ValidateEdit()) << "no mask, nothing to check";
}

TEST_F(MaskEditTest, LeavingWithAnInvalidChangeKeepsFocusTextAndRaises) {
    E->SetEditMask(PostcodeMask);
    std::vector<std::string> Errors;
    // The error is raised while messages are handled, so it ends up at the application's handler
    // and not in the test. The handler collects the texts and checks the type.
    Application->SetOnException([&](TObject* Sender, const std::exception& X) {
        EXPECT_NE(dynamic_cast<const EDBEditError*>(&X), nullptr);
        Errors.push_back(X.what());
        (void)Sender;
    });
    int Exits = 0;
    E->SetOnExit([&](TObject*) { ++Exits; });
    Show();
    Script("{Home}sw1");
    // The check comes before the focus leaves. When it fails, the move is called off and OnExit
    // does not fire.
    Press(Windows::VK_TAB);
    EXPECT_THAT(Errors, ::testing::ElementsAre("Invalid input value"));
    EXPECT_TRUE(E->Focused()) << "the focus stays";
    EXPECT_FALSE(Other->Focused());
    EXPECT_EQ(E->EditText(), "SW1_ ___") << "and the text";
    EXPECT_EQ(Caret(E), 3u) << "at the first bad position";
    EXPECT_EQ(E->SelLength(), 0);
    EXPECT_EQ(Exits, 0);

    // Typing goes on where it stopped; a valid text lets the focus go.
    Type("11aa");
    // The first '1' goes into position 3, where the caret was left; the next skips the space, and
    // the letters turn into capitals.
    EXPECT_EQ(E->EditText(), "SW11 1AA");
    Press(Windows::VK_TAB);
    EXPECT_TRUE(Other->Focused());
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Exits, 1);

    // An unmodified text is not checked on leaving, valid or not.
    E->SetText("X");
    // "X" does not satisfy the mask, but text set from code leaves the edit unmodified, so Tab is
    // let through.
    E->SetFocus();
    Run();
    Press(Windows::VK_TAB);
    EXPECT_TRUE(Other->Focused());
    EXPECT_EQ(Errors.size(), 1u);
}

// ---- reset and masks ----
// Answers Escape as a form's cancel button would.
class TCancelProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Cancels = 0;
    void WndProc(TMessage& Message) override {
        // Takes only Escape, and only when it arrives as a dialog key; everything else goes on to
        // the base class.
        if (Message.Msg == CM_DIALOGKEY && Message.WParam == Windows::VK_ESCAPE) {
            ++Cancels;
            // A nonzero result says the key has been dealt with.
            Message.Result = 1;
            return;
        }
        TCustomControl::WndProc(Message);
    }
};

TEST_F(MaskEditTest, EscapeResetsToTheTextOfFocusEntry) {
    auto* Cancel = new TCancelProbe(F.get());
    Cancel->SetParent(F.get());
    E->SetEditMask(DateMask);
    // Set before the form shows, so this is the text the edit holds on taking the focus and the
    // one Escape returns to.
    E->SetText("12/31/2024");
    Show();
    Press(Windows::VK_ESCAPE);
    EXPECT_EQ(Cancel->Cancels, 1) << "nothing to abandon: Escape is the form's";
    Script("{Home}0101");
    EXPECT_EQ(E->EditText(), "01/01/2024");
    Press(Windows::VK_ESCAPE);
    EXPECT_EQ(Cancel->Cancels, 1) << "a change to abandon: the edit's";
    EXPECT_EQ(E->EditText(), "12/31/2024");
    EXPECT_FALSE(E->Modified());
    EXPECT_EQ(Caret(E), 0u);
    // The reset also cleared the modified state, so leaving raises nothing.
    Press(Windows::VK_TAB);
    EXPECT_TRUE(Other->Focused()) << "nothing left to validate";
}

TEST_F(MaskEditTest, SetEditMaskReformatsTheText) {
    E->SetText("12:30");
    E->SetEditMask("!90:00;1;_");
    EXPECT_EQ(E->EditText(), "12:30") << "a plain text's literals are the mask's";
    E->SetEditMask("");
    E->SetText("1230");
    // With 0 in the second field the ':' is shown but not saved, so EditText and Text differ from
    // here on.
    E->SetEditMask("!90:00;0;_");
    EXPECT_EQ(E->EditText(), "12:30");
    EXPECT_EQ(E->Text(), "1230");

    E->SetEditMask(PostcodeMask);
    E->SetText("AB123CD");
    // The text passes through its saved form: "AB123CD" is read as a stream and laid out under the
    // new mask, with '-' where the space was.
    E->SetEditMask(">LL00-0LL;1;_");
    EXPECT_EQ(E->EditText(), "AB12-3CD") << "the characters keep their order under the new mask";
    EXPECT_EQ(E->Text(), "AB12-3CD");
    E->SetEditMask("");
    EXPECT_EQ(E->Text(), "AB12-3CD") << "no mask: the saved form is the text";
    E->SetText("AB12 3CD");
    E->SetEditMask(PostcodeMask);
    EXPECT_EQ(E->EditText(), "AB12 3CD");
    E->SetEditMask("");
    EXPECT_EQ(E->Text(), "AB123CD") << "without the literals the mask does not save";
    EXPECT_FALSE(E->IsMasked());

    // Without a window as with one.
    E->SetEditMask(DateMask);
    E->SetText("1/2/2024");
    // Masking may not rely on a native edit: the texts here are worked out before any window
    // exists.
    EXPECT_FALSE(E->HandleAllocated());
    EXPECT_EQ(E->EditText(), "_1/_2/2024");
    EXPECT_EQ(E->Text(), " 1/ 2/2024");
    int Changes = 0;
    E->SetOnChange([&](TObject*) { ++Changes; });
    E->SetEditText(" 1/ 2/2024");
    EXPECT_EQ(Changes, 0) << "spaces are blanks: the same edit text";
    E->SetOnChange(nullptr);
    // Creating the window has to carry the edit text over unchanged, blanks included.
    Show();
    EXPECT_EQ(E->EditText(), "_1/_2/2024");

    // An undo never brings back a text of another mask.
    E->SetEditMask("");
    E->SetText("");
    Type("12:30");
    E->SetEditMask("!90:00;1;_");
    // Undoing the typing would bring back the text from before the mask, so setting a mask has to
    // leave nothing to undo.
    Press('Z', false, true);
    EXPECT_EQ(E->EditText(), "12:30");
}

}  // namespace

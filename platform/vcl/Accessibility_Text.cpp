// The edits' text on the accessibility bus: the Text and EditableText interfaces over the native
// edit, and the text, caret and selection signals diffed from its window events.
//
// Sections: the edit's text in characters · reading · attributes · extents · editing · announcing
// changes.
//
// The native edit counts bytes of UTF-8; ATK counts characters (code points). A password edit
// shows one mask character per character, so offsets and lengths are the same and nothing of
// the text leaves. Boundaries follow the edit's own rules: characters are its caret stops
// (grapheme clusters; code points in a password), words are its words (the white space after a
// word belongs to it), and the one line is the whole text.
#include "platform/vcl/Accessibility_p.h"
#include "platform/vcl/Forms.h"
#include "platform/win/EditWords_p.h"
#include "platform/win/Edit_p.h"
#include "platform/win/TextLayout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Vcl::Accessibility_p {
namespace {

// ---- the edit's text in characters ----
struct TEditText {
    TCustomEdit* Edit = nullptr;
    Windows::HWND Wnd = nullptr;  // nullptr while the edit has no window
    std::string Raw;              // the text itself, as the window holds it
    uint32_t Mask = 0;            // the password character, 0 for plain text

    int Count() const { return int(g_utf8_strlen(Raw.data(), gssize(Raw.size()))); }
    size_t Byte(int Chars) const {
        Chars = std::clamp(Chars, 0, Count());
        return size_t(g_utf8_offset_to_pointer(Raw.data(), Chars) - Raw.data());
    }
    int Chars(size_t Byte) const {
        return int(g_utf8_pointer_to_offset(Raw.data(), Raw.data() + std::min(Byte, Raw.size())));
    }
};

TEditText Read(TCustomEdit* E) {
    TEditText T;
    T.Edit = E;
    T.Wnd = E->HandleAllocated() ? E->Handle() : nullptr;
    T.Raw = static_cast<TControl*>(E)->Text();
    T.Mask = E->PasswordChar();
    return T;
}

TCustomEdit* EditOf(gpointer Object) { return dynamic_cast<TCustomEdit*>(ControlOf(ATK_OBJECT(Object))); }

std::string Utf8(uint32_t CodePoint) {
    gchar B[8];
    return std::string(B, size_t(g_unichar_to_utf8(gunichar(CodePoint), B)));
}

std::string Shown(const TEditText& T) {
    if (!T.Mask) return T.Raw;
    const std::string One = Utf8(T.Mask);
    std::string S;
    for (int I = T.Count(); I > 0; --I) S += One;
    return S;
}

std::string ShownRange(const TEditText& T, int Start, int End) {
    const std::string S = Shown(T);
    gchar* Sub = g_utf8_substring(S.c_str(), std::clamp(Start, 0, T.Count()), std::clamp(End, 0, T.Count()));
    std::string R(Sub);
    g_free(Sub);
    return R;
}

// Caret and selection as character offsets.
int CaretOf(const TEditText& T) {
    return T.Chars(T.Wnd ? Windows::detail::EditCaretPos(T.Wnd) : size_t(std::max(0, T.Edit->SelStart())));
}
std::pair<int, int> SelectionOf(const TEditText& T) {
    if (!T.Wnd) return {CaretOf(T), CaretOf(T)};
    Windows::DWORD S = 0, E = 0;
    Windows::SendMessage(T.Wnd, Windows::EM_GETSEL, reinterpret_cast<Windows::WPARAM>(&S),
                         reinterpret_cast<Windows::LPARAM>(&E));
    return {T.Chars(S), T.Chars(E)};
}

void Select(const TEditText& T, int Start, int End) {
    if (T.Wnd) Windows::SendMessage(T.Wnd, Windows::EM_SETSEL, T.Byte(Start), Windows::LPARAM(T.Byte(End)));
}

// The edit's caret stops as byte offsets, 0 and the end among them.
std::vector<size_t> Stops(const TEditText& T) {
    if (!T.Mask) return Windows::detail::CaretStops(T.Raw);
    std::vector<size_t> R;
    for (int I = 0; I <= T.Count(); ++I) R.push_back(T.Byte(I));
    return R;
}

// ---- reading ----
gchar* GetText(AtkText* K, gint Start, gint End) {
    TCustomEdit* E = EditOf(K);
    if (!E) return nullptr;
    const TEditText T = Read(E);
    return g_strdup(ShownRange(T, Start, End < 0 ? T.Count() : End).c_str());
}

gunichar CharacterAt(AtkText* K, gint Offset) {
    TCustomEdit* E = EditOf(K);
    if (!E) return 0;
    const TEditText T = Read(E);
    if (Offset < 0 || Offset >= T.Count()) return 0;
    return T.Mask ? gunichar(T.Mask) : g_utf8_get_char(T.Raw.data() + T.Byte(Offset));
}

gint CharacterCount(AtkText* K) {
    TCustomEdit* E = EditOf(K);
    return E ? Read(E).Count() : 0;
}

gint CaretOffset(AtkText* K) {
    TCustomEdit* E = EditOf(K);
    return E ? CaretOf(Read(E)) : -1;
}

gboolean SetCaretOffset(AtkText* K, gint Offset) {
    TCustomEdit* E = EditOf(K);
    if (!E || !E->HandleAllocated()) return FALSE;
    const TEditText T = Read(E);
    Select(T, Offset, Offset);
    return TRUE;
}

// The unit of the given kind around the character at Offset, in characters.
std::pair<int, int> UnitAt(const TEditText& T, int Offset, AtkTextGranularity Kind) {
    const int N = T.Count();
    Offset = std::clamp(Offset, 0, N);
    const size_t At = T.Byte(Offset);
    switch (Kind) {
        case ATK_TEXT_GRANULARITY_CHAR: {
            if (Offset == N) return {N, N};
            const std::vector<size_t> S = Stops(T);
            const auto Next = std::upper_bound(S.begin(), S.end(), At);
            return {T.Chars(*(Next - 1)), T.Chars(Next == S.end() ? T.Raw.size() : *Next)};
        }
        case ATK_TEXT_GRANULARITY_WORD: {
            const Windows::detail::TCodePointUnits Units(T.Raw, T.Mask != 0);
            const auto [From, To] = Windows::detail::WordAround(Units, At);
            return {T.Chars(From), T.Chars(To)};
        }
        default: return {0, N};  // one line, one sentence, one paragraph
    }
}

gchar* StringAt(AtkText* K, gint Offset, AtkTextGranularity Kind, gint* Start, gint* End) {
    TCustomEdit* E = EditOf(K);
    if (!E) return nullptr;
    const TEditText T = Read(E);
    const auto [From, To] = UnitAt(T, Offset, Kind);
    if (Start) *Start = From;
    if (End) *End = To;
    return g_strdup(ShownRange(T, From, To).c_str());
}

AtkTextGranularity GranularityOf(AtkTextBoundary B) {
    switch (B) {
        case ATK_TEXT_BOUNDARY_CHAR: return ATK_TEXT_GRANULARITY_CHAR;
        case ATK_TEXT_BOUNDARY_WORD_START:
        case ATK_TEXT_BOUNDARY_WORD_END: return ATK_TEXT_GRANULARITY_WORD;
        case ATK_TEXT_BOUNDARY_SENTENCE_START:
        case ATK_TEXT_BOUNDARY_SENTENCE_END: return ATK_TEXT_GRANULARITY_SENTENCE;
        default: return ATK_TEXT_GRANULARITY_LINE;
    }
}

gchar* TextAtOffset(AtkText* K, gint Offset, AtkTextBoundary B, gint* Start, gint* End) {
    return StringAt(K, Offset, GranularityOf(B), Start, End);
}

// The unit before or after the one at Offset (an empty one at either end).
template <int Dir>
gchar* TextBeside(AtkText* K, gint Offset, AtkTextBoundary B, gint* Start, gint* End) {
    TCustomEdit* E = EditOf(K);
    if (!E) return nullptr;
    const TEditText T = Read(E);
    const auto [From, To] = UnitAt(T, Offset, GranularityOf(B));
    const bool AtEdge = Dir < 0 ? From == 0 : To >= T.Count();
    std::pair<int, int> U = AtEdge ? (Dir < 0 ? std::pair{0, 0} : std::pair{T.Count(), T.Count()})
                                   : UnitAt(T, Dir < 0 ? From - 1 : To, GranularityOf(B));
    if (Start) *Start = U.first;
    if (End) *End = U.second;
    return g_strdup(ShownRange(T, U.first, U.second).c_str());
}

gint NSelections(AtkText* K) {
    TCustomEdit* E = EditOf(K);
    if (!E) return 0;
    const auto [S, End] = SelectionOf(Read(E));
    return S != End ? 1 : 0;
}

gchar* Selection(AtkText* K, gint N, gint* Start, gint* End) {
    TCustomEdit* E = EditOf(K);
    if (!E || N != 0) return nullptr;
    const TEditText T = Read(E);
    const auto [S, F] = SelectionOf(T);
    if (S == F) return nullptr;
    if (Start) *Start = S;
    if (End) *End = F;
    return g_strdup(ShownRange(T, S, F).c_str());
}

gboolean SetSelection(AtkText* K, gint N, gint Start, gint End) {
    TCustomEdit* E = EditOf(K);
    if (!E || N != 0 || !E->HandleAllocated()) return FALSE;
    Select(Read(E), Start, End);
    return TRUE;
}

gboolean AddSelection(AtkText* K, gint Start, gint End) {
    return NSelections(K) == 0 ? SetSelection(K, 0, Start, End) : FALSE;
}

gboolean RemoveSelection(AtkText* K, gint N) {
    TCustomEdit* E = EditOf(K);
    if (!E || N != 0 || NSelections(K) == 0) return FALSE;
    const TEditText T = Read(E);
    Select(T, CaretOf(T), CaretOf(T));
    return TRUE;
}

// ---- attributes ----
// The text is one run, in the edit's direction: the font is the control's.
AtkAttributeSet* Attributes(TCustomEdit* E) {
    auto* A = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    A->name = g_strdup(atk_text_attribute_get_name(ATK_TEXT_ATTR_DIRECTION));
    A->value = g_strdup(E->BiDiMode() == bdLeftToRight ? "ltr" : "rtl");
    return g_slist_append(nullptr, A);
}

AtkAttributeSet* RunAttributes(AtkText* K, gint, gint* Start, gint* End) {
    TCustomEdit* E = EditOf(K);
    if (Start) *Start = 0;
    if (End) *End = E ? Read(E).Count() : 0;
    return E ? Attributes(E) : nullptr;
}

AtkAttributeSet* DefaultAttributes(AtkText* K) {
    TCustomEdit* E = EditOf(K);
    return E ? Attributes(E) : nullptr;
}

// ---- extents ----
// The line's box in client coordinates of the edit: the formatting rectangle's top, one line of
// the edit's font high.
std::pair<int32_t, int32_t> LineSpan(Windows::HWND Wnd) {
    Windows::TRect R{};
    Windows::SendMessage(Wnd, Windows::EM_GETRECT, 0, reinterpret_cast<Windows::LPARAM>(&R));
    int32_t Height = R.Height();
    if (Windows::HDC DC = Windows::GetDC(Wnd)) {
        const auto Font = reinterpret_cast<Windows::HFONT>(Windows::SendMessage(Wnd, Windows::WM_GETFONT, 0, 0));
        const Windows::HGDIOBJ Old = Font ? Windows::SelectObject(DC, Font) : nullptr;
        Windows::TEXTMETRIC M{};
        if (Windows::GetTextMetrics(DC, &M)) Height = std::min<int32_t>(Height, M.tmHeight);
        if (Old) Windows::SelectObject(DC, Old);
        Windows::ReleaseDC(Wnd, DC);
    }
    return {R.Top, R.Top + Height};
}

// The box of characters [Start, End) (an empty range: the caret's place) in the given coordinates.
bool RangeBox(AtkText* K, int Start, int End, AtkCoordType Coords, Windows::TRect& Box) {
    TCustomEdit* E = EditOf(K);
    if (!E || !E->HandleAllocated()) return false;
    const TEditText T = Read(E);
    Start = std::clamp(Start, 0, T.Count());
    End = std::clamp(End, Start, T.Count());
    const size_t From = T.Byte(Start), To = T.Byte(End);
    int32_t Left = Windows::detail::EditCaretX(T.Wnd, From), Right = Left;
    for (size_t S : Stops(T))
        if (S > From && S <= To) {
            const int32_t X = Windows::detail::EditCaretX(T.Wnd, S);
            Left = std::min(Left, X);
            Right = std::max(Right, X);
        }
    const auto [Top, Bottom] = LineSpan(T.Wnd);
    Windows::TPoint P{Left, Top};
    Windows::ClientToScreen(T.Wnd, &P);
    const Windows::TPoint Origin = OriginFor(ATK_OBJECT(K), Coords);
    Box = {P.X - Origin.X, P.Y - Origin.Y, P.X - Origin.X + (Right - Left), P.Y - Origin.Y + (Bottom - Top)};
    return true;
}

void CharacterExtents(AtkText* K, gint Offset, gint* X, gint* Y, gint* W, gint* H, AtkCoordType Coords) {
    Windows::TRect B{-1, -1, -1, -1};
    TCustomEdit* E = EditOf(K);
    if (E) {
        const auto [From, To] = UnitAt(Read(E), Offset, ATK_TEXT_GRANULARITY_CHAR);
        if (!RangeBox(K, From, To, Coords, B)) B = {-1, -1, -1, -1};
    }
    if (X) *X = B.Left;
    if (Y) *Y = B.Top;
    if (W) *W = B.Width();
    if (H) *H = B.Height();
}

void RangeExtents(AtkText* K, gint Start, gint End, AtkCoordType Coords, AtkTextRectangle* R) {
    Windows::TRect B{-1, -1, -1, -1};
    if (!RangeBox(K, Start, End < 0 ? G_MAXINT : End, Coords, B)) B = {-1, -1, -1, -1};
    *R = {B.Left, B.Top, B.Width(), B.Height()};
}

gint OffsetAtPoint(AtkText* K, gint X, gint Y, AtkCoordType Coords) {
    TCustomEdit* E = EditOf(K);
    if (!E || !E->HandleAllocated()) return -1;
    const TEditText T = Read(E);
    const Windows::TPoint Origin = OriginFor(ATK_OBJECT(K), Coords);
    Windows::TPoint P{X + Origin.X, Y + Origin.Y};
    Windows::ScreenToClient(T.Wnd, &P);
    const auto [Top, Bottom] = LineSpan(T.Wnd);
    if (P.Y < Top || P.Y >= Bottom) return -1;
    const std::vector<size_t> S = Stops(T);
    for (size_t I = 0; I + 1 < S.size(); ++I) {
        const int32_t A = Windows::detail::EditCaretX(T.Wnd, S[I]), B = Windows::detail::EditCaretX(T.Wnd, S[I + 1]);
        if (P.X >= std::min(A, B) && P.X < std::max(A, B)) return T.Chars(S[I]);
    }
    return -1;
}

}  // namespace

void InitText(AtkTextIface* Iface) {
    Iface->get_text = GetText;
    Iface->get_character_at_offset = CharacterAt;
    Iface->get_character_count = CharacterCount;
    Iface->get_caret_offset = CaretOffset;
    Iface->set_caret_offset = SetCaretOffset;
    Iface->get_string_at_offset = StringAt;
    Iface->get_text_at_offset = TextAtOffset;
    Iface->get_text_before_offset = TextBeside<-1>;
    Iface->get_text_after_offset = TextBeside<1>;
    Iface->get_n_selections = NSelections;
    Iface->get_selection = Selection;
    Iface->add_selection = AddSelection;
    Iface->remove_selection = RemoveSelection;
    Iface->set_selection = SetSelection;
    Iface->get_run_attributes = RunAttributes;
    Iface->get_default_attributes = DefaultAttributes;
    Iface->get_character_extents = CharacterExtents;
    Iface->get_range_extents = RangeExtents;
    Iface->get_offset_at_point = OffsetAtPoint;
}

// ---- editing ----
namespace {

// Text comes in as the user's typing does: one character at a time through the control, so that
// read-only, MaxLength, NumbersOnly, masks and the dataset decide as they decide for keys.
bool Editable(TCustomEdit* E) {
    if (!E || !E->HandleAllocated() || IsReadOnly(E)) return false;
    for (TControl* C = E; C; C = C->Parent())
        if (!C->Enabled()) return false;
    return true;
}

void TypeIn(Windows::HWND Wnd, const std::string& Text) {
    for (const gchar* P = Text.c_str(); *P; P = g_utf8_next_char(P)) {
        const gunichar C = g_utf8_get_char_validated(P, -1);
        if (C == gunichar(-1) || C == gunichar(-2)) return;
        // Control characters would be keys (Backspace, Enter) to the edit, not text.
        if (C < 0x20 || C == 0x7F) continue;
        Windows::SendMessage(Wnd, Windows::WM_CHAR, Windows::WPARAM(C), 1);
        if (!Windows::IsWindow(Wnd)) return;
    }
}

// Selects [Start, End) and sends Command (WM_CUT, WM_COPY, WM_CLEAR, WM_PASTE) to the control.
void Command(TCustomEdit* E, int Start, int End, Windows::UINT Msg) {
    const TEditText T = Read(E);
    Select(T, Start, End < 0 ? T.Count() : End);
    Windows::SendMessage(T.Wnd, Msg, 0, 0);
}

void SetTextContents(AtkEditableText* K, const gchar* Text) {
    TCustomEdit* E = EditOf(K);
    if (!Editable(E) || !Text) return;
    Command(E, 0, -1, Windows::WM_CLEAR);
    TypeIn(E->Handle(), Text);
}

void InsertText(AtkEditableText* K, const gchar* Text, gint Length, gint* Position) {
    TCustomEdit* E = EditOf(K);
    if (!Editable(E) || !Text || !Position) return;
    const TEditText T = Read(E);
    Select(T, *Position, *Position);
    TypeIn(T.Wnd, Length < 0 ? std::string(Text) : std::string(Text, size_t(Length)));
    if (Windows::IsWindow(T.Wnd)) *Position = CaretOf(Read(E));
}

void CopyText(AtkEditableText* K, gint Start, gint End) {
    TCustomEdit* E = EditOf(K);
    if (!E || !E->HandleAllocated()) return;
    const TEditText T = Read(E);
    const auto Before = SelectionOf(T);
    const int Caret = CaretOf(T);
    Command(E, Start, End, Windows::WM_COPY);
    // Copying leaves the selection as it was, the caret at its end.
    Select(T, Caret == Before.first ? Before.second : Before.first, Caret);
}

void CutText(AtkEditableText* K, gint Start, gint End) {
    if (TCustomEdit* E = EditOf(K); Editable(E)) Command(E, Start, End, Windows::WM_CUT);
}

void DeleteText(AtkEditableText* K, gint Start, gint End) {
    if (TCustomEdit* E = EditOf(K); Editable(E)) Command(E, Start, End, Windows::WM_CLEAR);
}

void PasteText(AtkEditableText* K, gint Position) {
    if (TCustomEdit* E = EditOf(K); Editable(E)) Command(E, Position, Position, Windows::WM_PASTE);
}

}  // namespace

void InitEditableText(AtkEditableTextIface* Iface) {
    Iface->set_text_contents = SetTextContents;
    Iface->insert_text = InsertText;
    Iface->copy_text = CopyText;
    Iface->cut_text = CutText;
    Iface->delete_text = DeleteText;
    Iface->paste_text = PasteText;
}

// ---- announcing changes ----
TTextState TextStateNow(TCustomEdit* Edit) {
    const TEditText T = Read(Edit);
    const auto [SelStart, SelEnd] = SelectionOf(T);
    return {Shown(T), CaretOf(T), SelStart, SelEnd};
}

void EditChanged(AtkObject* Object, TCustomEdit* Edit) {
    TTextState& S = TextStateOf(Object);
    const TTextState N = TextStateNow(Edit);
    const std::string& Now = N.Text;
    if (Now != S.Text) {
        // The changed middle between what both keep at the start and at the end, in characters.
        const gchar *A = S.Text.c_str(), *B = Now.c_str();
        const gchar *AEnd = A + S.Text.size(), *BEnd = B + Now.size();
        int Pos = 0;
        while (A < AEnd && B < BEnd && g_utf8_get_char(A) == g_utf8_get_char(B)) {
            A = g_utf8_next_char(A);
            B = g_utf8_next_char(B);
            ++Pos;
        }
        while (AEnd > A && BEnd > B) {
            const gchar* PA = g_utf8_prev_char(AEnd);
            const gchar* PB = g_utf8_prev_char(BEnd);
            if (g_utf8_get_char(PA) != g_utf8_get_char(PB)) break;
            AEnd = PA;
            BEnd = PB;
        }
        const std::string Removed(A, AEnd), Inserted(B, BEnd);
        S.Text = Now;
        if (!Removed.empty())
            g_signal_emit_by_name(Object, "text-remove", Pos, gint(g_utf8_strlen(Removed.data(), gssize(Removed.size()))),
                                  Removed.c_str());
        if (!Inserted.empty())
            g_signal_emit_by_name(Object, "text-insert", Pos,
                                  gint(g_utf8_strlen(Inserted.data(), gssize(Inserted.size()))), Inserted.c_str());
    }
    if (N.Caret != S.Caret) {
        S.Caret = N.Caret;
        g_signal_emit_by_name(Object, "text-caret-moved", N.Caret);
    }
    if (N.SelStart != S.SelStart || N.SelEnd != S.SelEnd) {
        const bool Was = S.SelStart != S.SelEnd, Is = N.SelStart != N.SelEnd;
        S.SelStart = N.SelStart;
        S.SelEnd = N.SelEnd;
        if (Was || Is) g_signal_emit_by_name(Object, "text-selection-changed");
    }
}

}  // namespace Vcl::Accessibility_p

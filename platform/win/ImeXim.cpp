// The X input method (XIM), where no IBus bus is there: on the spot (XIMPreeditCallbacks) when the
// input method offers it, so that the composition shows inline in the edit like IBus's; else the
// input method's own window, placed at the caret (XNSpotLocation) where it can be.
//
// Sections: locale · the composition · the client.
#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <string>

// Before Xlib, whose macros (None, Bool, Status, ...) would break these headers.
#include "platform/win/Imm_p.h"
#include "platform/win/User_p.h"
#include "platform/win/Utf8.h"

#include "platform/win/DisplayX11_p.h"

namespace Windows::detail {
namespace {

// ---- locale ----
// The input method talks in the locale's encoding when it is opened: UTF-8 for the time of the
// opening where the program's own locale is another, so that any script can come through.
class TUtf8Locale {
public:
    TUtf8Locale() {
        const char* Now = std::setlocale(LC_CTYPE, nullptr);
        FSaved = Now ? Now : "C";
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
        FChanged = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    }
    ~TUtf8Locale() {
        if (FChanged) std::setlocale(LC_CTYPE, FSaved.c_str());
    }
    TUtf8Locale(const TUtf8Locale&) = delete;
    TUtf8Locale& operator=(const TUtf8Locale&) = delete;

private:
    std::string FSaved;
    bool FChanged = false;
};

}  // namespace

// ---- the composition ----
// The input method's draw callback: the characters from First on, Length of them, replaced by
// Text (none: deleted), the caret then at Caret.
void TX11Xim::Draw(const XIMPreeditDrawCallbackStruct& D) {
    const size_t First = std::min(size_t(std::max(D.chg_first, 0)), FChars.size());
    const size_t Count = std::min(size_t(std::max(D.chg_length, 0)), FChars.size() - First);
    std::vector<uint32_t> New;
    std::vector<XIMFeedback> Feedback;
    if (const XIMText* T = D.text) {
        if (T->encoding_is_wchar && T->string.wide_char) {
            for (unsigned short I = 0; I < T->length; ++I) New.push_back(uint32_t(T->string.wide_char[I]));
        } else if (T->string.multi_byte) {
            const std::string S = TextFromBytes(T->string.multi_byte);
            for (size_t I = 0; I < S.size();) {
                const int N = Utf8SequenceLength(S.data() + I, S.size() - I);
                const auto L = uint8_t(S[I]);
                uint32_t V = N == 1 ? L : L & (0x7Fu >> N);
                for (int K = 1; K < N; ++K) V = (V << 6) | (uint8_t(S[I + size_t(K)]) & 0x3F);
                New.push_back(V);
                I += size_t(N);
            }
        }
        for (size_t I = 0; I < New.size(); ++I) Feedback.push_back(T->feedback && I < T->length ? T->feedback[I] : 0);
    }
    FChars.erase(FChars.begin() + ptrdiff_t(First), FChars.begin() + ptrdiff_t(First + Count));
    FChars.insert(FChars.begin() + ptrdiff_t(First), New.begin(), New.end());
    FFeedback.erase(FFeedback.begin() + ptrdiff_t(First), FFeedback.begin() + ptrdiff_t(First + Count));
    FFeedback.insert(FFeedback.begin() + ptrdiff_t(First), Feedback.begin(), Feedback.end());
    FCaret = size_t(std::max(D.caret, 0));
    Show();
}

void TX11Xim::Show() {
    std::string Text;
    std::vector<uint8_t> Attr;
    size_t Cursor = 0;
    for (size_t I = 0; I < FChars.size(); ++I) {
        if (I == FCaret) Cursor = Text.size();
        AppendUtf8(Text, FChars[I]);
        // Reverse or highlighted: the clause being converted, as toolkits draw it.
        const bool Target = (FFeedback[I] & (XIMReverse | XIMHighlight | XIMPrimary)) != 0;
        Attr.resize(Text.size(), Target ? ATTR_TARGET_CONVERTED : ATTR_INPUT);
    }
    if (FCaret >= FChars.size()) Cursor = Text.size();
    ImePreedit(Text, Attr, Cursor);
}

void TX11Xim::Clear() {
    FChars.clear();
    FFeedback.clear();
    FCaret = 0;
}

int TX11Xim::OnStart(XIC, XPointer Self, XPointer) {
    static_cast<TX11Xim*>(static_cast<void*>(Self))->Clear();
    return -1;  // no limit to the composition's length
}
void TX11Xim::OnDone(XIC, XPointer Self, XPointer) {
    auto* X = static_cast<TX11Xim*>(static_cast<void*>(Self));
    X->Clear();
    X->FEndedAt = std::chrono::steady_clock::now();
    ImePreedit(std::string(), {}, 0);
}
void TX11Xim::OnDraw(XIC, XPointer Self, XPointer Data) {
    if (Data) static_cast<TX11Xim*>(static_cast<void*>(Self))->Draw(*reinterpret_cast<XIMPreeditDrawCallbackStruct*>(Data));
}
void TX11Xim::OnCaret(XIC, XPointer Self, XPointer Data) {
    auto* X = static_cast<TX11Xim*>(static_cast<void*>(Self));
    auto* C = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(Data);
    if (!C) return;
    if (C->direction == XIMAbsolutePosition) X->FCaret = size_t(std::max(C->position, 0));
    if (C->direction == XIMForwardChar) ++X->FCaret;
    if (C->direction == XIMBackwardChar && X->FCaret > 0) --X->FCaret;
    X->FCaret = std::min(X->FCaret, X->FChars.size());
    X->Show();
}

// ---- the client ----
std::unique_ptr<TX11Xim> TX11Xim::Open(::Display* D, const bool& Lost) {
    TUtf8Locale Utf8;
    if (!XSupportsLocale() || !XSetLocaleModifiers("")) return nullptr;
    XIM Im = XOpenIM(D, nullptr, nullptr, nullptr);
    if (!Im) return nullptr;
    XIMStyles* Styles = nullptr;
    XIMStyle Style = 0;
    if (!XGetIMValues(Im, XNQueryInputStyle, &Styles, nullptr) && Styles) {
        // On the spot first, then at the spot, then the input method's own window.
        for (const XIMStyle Want : {XIMStyle(XIMPreeditCallbacks | XIMStatusNothing),
                                    XIMStyle(XIMPreeditPosition | XIMStatusNothing),
                                    XIMStyle(XIMPreeditNothing | XIMStatusNothing),
                                    XIMStyle(XIMPreeditNone | XIMStatusNone)}) {
            for (unsigned short I = 0; I < Styles->count_styles && !Style; ++I)
                if (Styles->supported_styles[I] == Want) Style = Want;
            if (Style) break;
        }
        XFree(Styles);
    }
    if (!Style) Style = XIMPreeditNothing | XIMStatusNothing;
    return std::unique_ptr<TX11Xim>(new TX11Xim(Im, Style, Lost));
}

TX11Xim::TX11Xim(XIM Im, XIMStyle Style, const bool& Lost) : FIm(Im), FStyle(Style), FLost(Lost) {
    const auto Bind = [this](XIMCallback& C, auto Proc) {
        C.client_data = reinterpret_cast<XPointer>(this);
        C.callback = reinterpret_cast<XIMProc>(Proc);
    };
    Bind(FStart, &OnStart);
    Bind(FDone, &OnDone);
    Bind(FDrawCb, &OnDraw);
    Bind(FCaretCb, &OnCaret);
}

TX11Xim::~TX11Xim() {
    if (!FLost) XCloseIM(FIm);
}

XIC TX11Xim::CreateIC(Window W) {
    if (FStyle & XIMPreeditCallbacks) {
        XVaNestedList Pre = XVaCreateNestedList(0, XNPreeditStartCallback, &FStart, XNPreeditDoneCallback, &FDone,
                                                XNPreeditDrawCallback, &FDrawCb, XNPreeditCaretCallback, &FCaretCb, nullptr);
        XIC Ic = XCreateIC(FIm, XNInputStyle, FStyle, XNClientWindow, W, XNFocusWindow, W, XNPreeditAttributes, Pre, nullptr);
        XFree(Pre);
        return Ic;
    }
    if (FStyle & XIMPreeditPosition) {
        XPoint Spot{0, 0};
        XVaNestedList Pre = XVaCreateNestedList(0, XNSpotLocation, &Spot, nullptr);
        XIC Ic = XCreateIC(FIm, XNInputStyle, FStyle, XNClientWindow, W, XNFocusWindow, W, XNPreeditAttributes, Pre, nullptr);
        XFree(Pre);
        return Ic;
    }
    return XCreateIC(FIm, XNInputStyle, FStyle, XNClientWindow, W, XNFocusWindow, W, nullptr);
}

void TX11Xim::DestroyIC(XIC Ic) {
    if (Ic == FCurrent) FCurrent = nullptr;
    XDestroyIC(Ic);
}

void TX11Xim::WindowFocused(XIC Ic, TPoint Origin) {
    FCurrent = Ic;
    FOrigin = Origin;
    if (Ic && ImeActive()) XSetICFocus(Ic);
}

void TX11Xim::WindowUnfocused(XIC Ic) {
    if (Ic) XUnsetICFocus(Ic);
}

int TX11Xim::Lookup(XIC Ic, XKeyEvent& E, char* Buf, int Size, KeySym* Sym, bool& Committed) {
    Status St = 0;
    // The input method hands its commits over as key presses of no key.
    Committed = E.keycode == 0;
    const int N = Xutf8LookupString(Ic, &E, Buf, Size, Sym, &St);
    if (St != XLookupChars && St != XLookupBoth) return 0;
    if (Committed) {
        Clear();
        ++FCommits;
    }
    return N;
}

void TX11Xim::GotFocus(bool) {
    if (FCurrent && !FLost) XSetICFocus(FCurrent);
}

void TX11Xim::LostFocus() {
    if (FCurrent && !FLost) XUnsetICFocus(FCurrent);
}

void TX11Xim::Reset() {
    Clear();
    if (!FCurrent || FLost) return;
    // What the input method would commit on a reset has already been committed or dropped here.
    if (char* Rest = Xutf8ResetIC(FCurrent)) XFree(Rest);
}

void TX11Xim::CursorAt(const TRect& Screen) {
    if (!FCurrent || FLost || !(FStyle & (XIMPreeditPosition | XIMPreeditCallbacks))) return;
    XPoint Spot{short(std::clamp(Screen.Left - FOrigin.X, -32768, 32767)),
                short(std::clamp(Screen.Bottom - FOrigin.Y, -32768, 32767))};
    XVaNestedList Pre = XVaCreateNestedList(0, XNSpotLocation, &Spot, nullptr);
    XSetICValues(FCurrent, XNPreeditAttributes, Pre, nullptr);
    XFree(Pre);
}

}  // namespace Windows::detail

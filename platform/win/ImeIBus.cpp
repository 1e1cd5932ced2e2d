// The IBus client: one input context on the IBus bus, its keys offered from the X display, its
// preedit and commits handed to the focused window's input context. Everything runs on the one
// GLib main context the message loop dispatches; nothing here waits for the daemon but the
// creation of the context at start.
//
// Sections: text and attributes · the client · starting.
#include "platform/win/Imm_p.h"

#if QIV_HAVE_IBUS
#include <ibus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/GLibLoop_p.h"
#include "platform/win/User_p.h"
#endif

namespace Windows::detail {

#if QIV_HAVE_IBUS
namespace {

// ---- text and attributes ----
// Byte offsets of each character of UTF-8 text, and one past the last.
std::vector<size_t> CharStarts(const std::string& S) {
    std::vector<size_t> Starts;
    for (size_t I = 0; I < S.size(); ++I)
        if ((uint8_t(S[I]) & 0xC0) != 0x80) Starts.push_back(I);
    Starts.push_back(S.size());
    return Starts;
}

size_t ByteAt(const std::vector<size_t>& Starts, size_t Char) { return Starts[std::min(Char, Starts.size() - 1)]; }

// A background (reverse) attribute marks the clause being converted, as toolkits draw it; any
// other the input still being typed.
std::vector<uint8_t> Attributes(IBusText* T, const std::string& S) {
    std::vector<uint8_t> Attr(S.size(), ATTR_INPUT);
    IBusAttrList* List = ibus_text_get_attributes(T);
    if (!List) return Attr;
    const std::vector<size_t> Starts = CharStarts(S);
    for (guint I = 0;; ++I) {
        IBusAttribute* A = ibus_attr_list_get(List, I);
        if (!A) break;
        if (ibus_attribute_get_attr_type(A) != IBUS_ATTR_TYPE_BACKGROUND) continue;
        const size_t From = ByteAt(Starts, ibus_attribute_get_start_index(A));
        const size_t To = ByteAt(Starts, ibus_attribute_get_end_index(A));
        for (size_t B = From; B < To && B < Attr.size(); ++B) Attr[B] = ATTR_TARGET_CONVERTED;
    }
    return Attr;
}

// ---- the client ----
class TIBusClient final : public TImeFramework {
public:
    TIBusClient(IBusBus* Bus, IBusInputContext* Context) : FBus(Bus), FContext(Context) {
        ibus_input_context_set_client_commit_preedit(FContext, TRUE);
        g_signal_connect(FContext, "commit-text", G_CALLBACK(&OnCommit), this);
        g_signal_connect(FContext, "update-preedit-text-with-mode", G_CALLBACK(&OnPreedit), this);
        g_signal_connect(FContext, "show-preedit-text", G_CALLBACK(&OnShowPreedit), this);
        g_signal_connect(FContext, "hide-preedit-text", G_CALLBACK(&OnHidePreedit), this);
        g_signal_connect(FContext, "delete-surrounding-text", G_CALLBACK(&OnDeleteSurrounding), this);
        g_signal_connect(FContext, "forward-key-event", G_CALLBACK(&OnForwardKey), this);
        g_signal_connect(FBus, "disconnected", G_CALLBACK(&OnDisconnected), this);
        FCancel = g_cancellable_new();
        Capabilities(true);
    }
    ~TIBusClient() override {
        *FAlive = false;
        g_cancellable_cancel(FCancel);
        g_object_unref(FCancel);
        g_signal_handlers_disconnect_by_data(FBus, this);
        if (FContext) {
            g_signal_handlers_disconnect_by_data(FContext, this);
            if (Connected()) ibus_proxy_destroy(IBUS_PROXY(FContext));
            g_object_unref(FContext);
        }
        g_object_unref(FBus);
    }

    const char* Name() const override { return "IBus"; }

    bool ProcessKey(TImeKey Key) override {
        if (!FContext || !Connected()) return false;
        SurroundingText();
        auto* P = new TPending{FAlive, std::move(Key)};
        const guint State = P->Key.State | (P->Key.Release ? IBUS_RELEASE_MASK : 0);
        // The server's key codes start at 8; IBus counts from the evdev code.
        ibus_input_context_process_key_event_async(FContext, P->Key.Keysym, P->Key.Keycode - 8, State, KeyTimeoutMs,
                                                   FCancel, &KeyProcessed, P);
        return true;
    }
    void GotFocus(bool Inline) override {
        if (!FContext || !Connected()) return;
        Capabilities(Inline);
        ibus_input_context_focus_in(FContext);
        FFocused = true;
    }
    void LostFocus() override {
        if (!FContext || !FFocused || !Connected()) return;
        ibus_input_context_focus_out(FContext);
        FFocused = false;
    }
    void Reset() override {
        FPreedit.clear();
        if (FContext && Connected()) ibus_input_context_reset(FContext);
    }
    void CursorAt(const TRect& R) override {
        if (FContext && Connected())
            ibus_input_context_set_cursor_location(FContext, R.Left, R.Top, std::max(R.Width(), 1), std::max(R.Height(), 1));
    }
    bool CommitsOnFocusLoss() const override { return FMode == IBUS_ENGINE_PREEDIT_COMMIT; }

private:
    static constexpr int KeyTimeoutMs = 3000;
    struct TPending {
        std::shared_ptr<bool> Alive;
        TImeKey Key;
    };

    bool Connected() const { return FBus && ibus_bus_is_connected(FBus); }

    void Capabilities(bool Inline) {
        guint32 Caps = IBUS_CAP_FOCUS | IBUS_CAP_SURROUNDING_TEXT;
        if (Inline) Caps |= IBUS_CAP_PREEDIT_TEXT;
        ibus_input_context_set_capabilities(FContext, Caps);
    }

    // The focused edit's text around the caret, for engines that look at what comes before it.
    void SurroundingText() {
        if (!ibus_input_context_needs_surrounding_text(FContext)) return;
        const HWND F = GetFocus();
        if (!F) return;
        const std::string Text = GetWindowTextString(F);
        DWORD S = 0, E = 0;
        SendMessage(F, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        const auto Chars = [&](size_t Byte) { return guint(g_utf8_strlen(Text.data(), gssize(std::min(Byte, Text.size())))); };
        IBusText* T = ibus_text_new_from_string(Text.c_str());
        ibus_input_context_set_surrounding_text(FContext, T, Chars(E), Chars(S));
    }

    static void KeyProcessed(GObject* Source, GAsyncResult* Result, gpointer Data) {
        std::unique_ptr<TPending> P(static_cast<TPending*>(Data));
        GError* Error = nullptr;
        const gboolean Handled =
            ibus_input_context_process_key_event_async_finish(IBUS_INPUT_CONTEXT(Source), Result, &Error);
        if (Error) g_error_free(Error);
        // No answer in time, or an error: the key goes in as it is rather than be lost.
        if (*P->Alive && !Handled && P->Key.Pass) P->Key.Pass();
    }
    static void OnCommit(IBusInputContext*, IBusText* Text, gpointer Self) {
        auto* C = static_cast<TIBusClient*>(Self);
        C->FPreedit.clear();
        ImeCommit(ibus_text_get_text(Text));
    }
    static void OnPreedit(IBusInputContext*, IBusText* Text, guint Cursor, gboolean Visible, guint Mode, gpointer Self) {
        auto* C = static_cast<TIBusClient*>(Self);
        C->FMode = Mode;
        C->FPreedit = ibus_text_get_text(Text);
        C->FAttr = Attributes(Text, C->FPreedit);
        C->FCursor = ByteAt(CharStarts(C->FPreedit), Cursor);
        C->FShown = Visible;
        C->Show();
    }
    static void OnShowPreedit(IBusInputContext*, gpointer Self) {
        auto* C = static_cast<TIBusClient*>(Self);
        C->FShown = true;
        C->Show();
    }
    static void OnHidePreedit(IBusInputContext*, gpointer Self) {
        auto* C = static_cast<TIBusClient*>(Self);
        C->FShown = false;
        C->Show();
    }
    static void OnDeleteSurrounding(IBusInputContext*, gint Offset, guint Count, gpointer) {
        const HWND F = GetFocus();
        if (!F || Count == 0) return;
        const std::string Text = GetWindowTextString(F);
        DWORD S = 0, E = 0;
        SendMessage(F, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        const std::vector<size_t> Starts = CharStarts(Text);
        const auto Caret = gint64(std::lower_bound(Starts.begin(), Starts.end(), size_t(E)) - Starts.begin());
        const gint64 From = Caret + Offset, To = From + gint64(Count);
        if (From < 0 || To >= gint64(Starts.size())) return;  // outside the text: nothing to take
        SendMessage(F, EM_SETSEL, WPARAM(Starts[size_t(From)]), LPARAM(Starts[size_t(To)]));
        SendMessage(F, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
    }
    static void OnForwardKey(IBusInputContext*, guint Keyval, guint Keycode, guint State, gpointer Self) {
        auto* C = static_cast<TIBusClient*>(Self);
        // IBus counts key codes from the evdev code, the server from 8.
        if (C->ForwardKey) C->ForwardKey(Keyval, Keycode + 8, State & ~IBUS_RELEASE_MASK, (State & IBUS_RELEASE_MASK) != 0);
    }
    static void OnDisconnected(IBusBus*, gpointer Self) {
        auto* C = static_cast<TIBusClient*>(Self);
        // The daemon went away: what it was composing is dropped, keys go in as they are.
        C->FPreedit.clear();
        C->Show();
        std::fprintf(stderr, "IBus: the daemon went away; keys go in without an input method\n");
    }

    void Show() {
        if (FShown && !FPreedit.empty())
            ImePreedit(FPreedit, FAttr, FCursor);
        else
            ImePreedit(std::string(), {}, 0);
    }

    IBusBus* FBus;
    IBusInputContext* FContext;
    GCancellable* FCancel = nullptr;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FFocused = false;
    guint FMode = IBUS_ENGINE_PREEDIT_CLEAR;
    std::string FPreedit;
    std::vector<uint8_t> FAttr;
    size_t FCursor = 0;
    bool FShown = false;
};

}  // namespace

// ---- starting ----
std::unique_ptr<TImeFramework> StartIBus() {
    // No daemon has written where it listens (and none is named in IBUS_ADDRESS): nothing to
    // ask, and no bus object, which would go looking for a session bus of its own.
    static const bool Init = (ibus_init(), true);
    (void)Init;
    if (!ibus_get_address()) return nullptr;
    JoinGLibMainContext();
    IBusBus* Bus = ibus_bus_new();
    if (!Bus) return nullptr;
    if (!ibus_bus_is_connected(Bus)) {
        g_object_unref(Bus);
        return nullptr;
    }
    IBusInputContext* Context = ibus_bus_create_input_context(Bus, "QIV");
    if (!Context) {
        g_object_unref(Bus);
        return nullptr;
    }
    return std::make_unique<TIBusClient>(Bus, Context);
}
#else
std::unique_ptr<TImeFramework> StartIBus() { return nullptr; }
#endif

}  // namespace Windows::detail

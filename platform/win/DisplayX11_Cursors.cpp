// The X display's cursors: a look's X cursor from the user's cursor theme or the core cursor font,
// made once and defined on a top-level X window as the pointer's look changes over it.
//
// Sections: looks · making cursors · showing them.
#include "platform/win/User_p.h"

// After the window system's headers: Xlib's macros break them.
#include "platform/win/DisplayX11_p.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

#include <cstring>
#include <initializer_list>
#include <unordered_set>

namespace Windows::detail {
namespace {

// ---- looks ----
// The names themes give a look, the first the look's own; the core font's glyph when none has it.
struct TLook {
    std::initializer_list<const char*> Names;
    unsigned Core;
};

const TLook* LookFor(const std::string& Name) {
    static const TLook Looks[] = {
        {{"default", "left_ptr", "arrow"}, XC_left_ptr},
        {{"text", "xterm", "ibeam"}, XC_xterm},
        {{"wait", "watch"}, XC_watch},
        {{"crosshair", "cross", "tcross"}, XC_crosshair},
        {{"sb_up_arrow", "center_ptr", "up-arrow"}, XC_sb_up_arrow},
        {{"nwse-resize", "size_fdiag", "bd_double_arrow"}, XC_bottom_right_corner},
        {{"nesw-resize", "size_bdiag", "fd_double_arrow"}, XC_bottom_left_corner},
        {{"ew-resize", "size_hor", "sb_h_double_arrow", "h_double_arrow"}, XC_sb_h_double_arrow},
        {{"ns-resize", "size_ver", "sb_v_double_arrow", "v_double_arrow"}, XC_sb_v_double_arrow},
        {{"size_all", "all-scroll", "fleur"}, XC_fleur},
        {{"not-allowed", "crossed_circle", "forbidden"}, XC_circle},
        {{"pointer", "hand2", "pointing_hand", "hand1"}, XC_hand2},
        {{"progress", "left_ptr_watch", "half-busy"}, XC_watch},
        {{"help", "question_arrow", "whats_this", "left_ptr_help"}, XC_question_arrow},
        // Looks of the class library's own cursors.
        {{"dnd-move", "dnd-none"}, XC_left_ptr},
        {{"no-drop", "dnd-no-drop", "not-allowed", "crossed_circle"}, XC_circle},
        {{"col-resize", "split_h", "sb_h_double_arrow"}, XC_sb_h_double_arrow},
        {{"row-resize", "split_v", "sb_v_double_arrow"}, XC_sb_v_double_arrow},
        {{"dnd-copy", "copy"}, XC_left_ptr},
    };
    for (const TLook& L : Looks)
        if (Name == *L.Names.begin()) return &L;
    return nullptr;
}

}  // namespace

// ---- making cursors ----
TX11Cursors::~TX11Cursors() {
    if (Lost) return;
    // Looks that fell back on the arrow share its cursor: each is freed once.
    std::unordered_set<::Cursor> Freed;
    for (const auto& [Look, C] : Made)
        if (Freed.insert(C).second) XFreeCursor(Dpy, C);
}

// 0 when neither the theme nor the core font has anything for the look.
::Cursor TX11Cursors::Make(const std::string& Look) {
    if (Look.empty()) {
        static const char Empty[1] = {0};
        const Pixmap P = XCreateBitmapFromData(Dpy, DefaultRootWindow(Dpy), Empty, 1, 1);
        XColor Black{};
        const ::Cursor C = XCreatePixmapCursor(Dpy, P, P, &Black, &Black, 0, 0);
        XFreePixmap(Dpy, P);
        return C;
    }
    const TLook* L = LookFor(Look);
    if (!L) return XcursorLibraryLoadCursor(Dpy, Look.c_str());
    for (const char* Name : L->Names)
        if (const ::Cursor C = XcursorLibraryLoadCursor(Dpy, Name)) return C;
    return XCreateFontCursor(Dpy, L->Core);
}

::Cursor TX11Cursors::For(HCURSOR Cursor) {
    const char* Look = Cursor ? CursorLook(Cursor) : "";
    if (!Look) return 0;
    if (auto It = Made.find(Look); It != Made.end()) return It->second;
    ::Cursor C = Make(Look);
    if (!C && *Look && std::strcmp(Look, "default") != 0) C = For(LoadCursor(nullptr, IDC_ARROW));
    if (C) Made.emplace(Look, C);
    return C;
}

// ---- showing them ----
void TX11Cursors::Show(Window Win, HCURSOR Cursor) {
    if (Lost) return;
    if (auto It = Shown.find(Win); It != Shown.end() && It->second == Cursor) return;
    const ::Cursor C = For(Cursor);
    if (!C) return;
    Shown[Win] = Cursor;
    XDefineCursor(Dpy, Win, C);
    XFlush(Dpy);
}

}  // namespace Windows::detail

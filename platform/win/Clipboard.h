// Clipboard stand-in: UTF-8 text only. Headless, it lives in the process; a real display puts its
// own behind the same calls (SetClipboardProvider).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/WinTypes.h"

namespace Windows {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// Replaces what the clipboard holds with Text; FALSE when the clipboard refused it.
BOOL SetClipboardText(const std::string& Text);
// The text on the clipboard; empty when it holds none.
std::string GetClipboardText();
// Text is on the clipboard (CF_TEXT and CF_UNICODETEXT both mean UTF-8 text here).
BOOL IsClipboardFormatAvailable(UINT Format);
// Nothing is on the clipboard afterwards.
BOOL EmptyClipboard();

// ---- stand-in extension: the primary selection ----
// What X users select with the mouse and paste with the middle button; headless it lives in the
// process beside the clipboard. FALSE when it was refused.
BOOL SetPrimarySelection(const std::string& Text);
// Empty when no text is selected anywhere.
std::string GetPrimarySelection();

// ---- stand-in settings: what taking another program's text may cost ----
// Reading the clipboard or the primary selection from another program gives no text at all
// (a paste then changes nothing: the edit keeps its text and selection) when the owner offers
// more than MaxBytes, leaves any one request unanswered for AnswerMs, or has not handed the
// whole text over within TotalMs of the start; the display says which on stderr. MaxBytes
// starts from the environment variable QIV_PASTE_LIMIT when set.
struct TPasteLimits {
    size_t MaxBytes = size_t(16) << 20;
    int AnswerMs = 1000;
    int TotalMs = 5000;
};
void SetPasteLimits(const TPasteLimits& Limits);
TPasteLimits GetPasteLimits();

// ---- stand-in extension: where the clipboard lives ----
class TClipboardProvider {
public:
    virtual ~TClipboardProvider() = default;
    virtual bool SetText(const std::string& Text) = 0;
    // nullopt: the clipboard holds no text.
    virtual std::optional<std::string> Text() = 0;
    virtual void Clear() = 0;
    virtual bool SetPrimaryText(const std::string& Text) {
        FPrimary = Text;
        return true;
    }
    virtual std::optional<std::string> PrimaryText() { return FPrimary; }

private:
    std::optional<std::string> FPrimary;
};
// nil: back to the in-process clipboard (empty).
void SetClipboardProvider(std::unique_ptr<TClipboardProvider> Provider);

}  // namespace Windows

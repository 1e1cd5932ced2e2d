// The clipboard: an in-process store unless a display provides the system's.
#include "platform/win/Clipboard.h"

#include <new>
#include <utility>

#include "platform/win/Kernel_p.h"

namespace Windows {
namespace {

class TLocalClipboard : public TClipboardProvider {
public:
    bool SetText(const std::string& Text) override {
        FText = Text;
        return true;
    }
    std::optional<std::string> Text() override { return FText; }
    void Clear() override { FText.reset(); }

private:
    std::optional<std::string> FText;
};

// Kept for the life of the process: windows may use it from other statics' destructors.
std::unique_ptr<TClipboardProvider>& Provider() {
    static auto* P = new std::unique_ptr<TClipboardProvider>(std::make_unique<TLocalClipboard>());
    return *P;
}

TPasteLimits& Limits() {
    static TPasteLimits L = [] {
        TPasteLimits D;
        D.MaxBytes = size_t(detail::EnvironmentCount("QIV_PASTE_LIMIT", D.MaxBytes));
        return D;
    }();
    return L;
}

}  // namespace

void SetPasteLimits(const TPasteLimits& L) { Limits() = L; }
TPasteLimits GetPasteLimits() { return Limits(); }

BOOL SetClipboardText(const std::string& Text) {
    try {
        return Provider()->SetText(Text) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

std::string GetClipboardText() { return Provider()->Text().value_or(std::string()); }

BOOL IsClipboardFormatAvailable(UINT Format) {
    if (Format != CF_TEXT && Format != CF_UNICODETEXT) return FALSE;
    return Provider()->Text().has_value() ? TRUE : FALSE;
}

BOOL EmptyClipboard() {
    Provider()->Clear();
    return TRUE;
}

BOOL SetPrimarySelection(const std::string& Text) {
    try {
        return Provider()->SetPrimaryText(Text) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

std::string GetPrimarySelection() { return Provider()->PrimaryText().value_or(std::string()); }

void SetClipboardProvider(std::unique_ptr<TClipboardProvider> P) {
    Provider() = P ? std::move(P) : std::make_unique<TLocalClipboard>();
}

}  // namespace Windows

// Class-library stand-in: the masked edit's ancestor.
//
// With an EditMask (see MaskUtils.h for the language) the edit always shows the mask's edit text:
// literals in place, the blank in unfilled positions, one character per position. Typing
// replaces the position at the caret and moves on over the literals; a character of the wrong
// class is refused; Backspace and Delete blank positions (a selection: all of its positions);
// paste, cut and SetSelText fill and blank positions the same way; Escape goes back to the text
// of focus entry. Leaving the control with a modified text that does not satisfy the mask raises
// EDBEditError and keeps the focus at the first bad position. Without a mask it is a plain edit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/MaskUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace Vcl {

class EDBEditError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SMaskEditErr = "Invalid input value";

class TCustomMaskEdit : public TCustomEdit {
    VCL_CLASS(TCustomMaskEdit)
public:
    using TCustomEdit::TCustomEdit;

    void Dispatch(TMessage& Message) override;

    const std::string& EditMask() const { return FEditMask; }
    // Re-formats the current text: its characters keep their order under the new mask.
    void SetEditMask(const std::string& Value);
    bool IsMasked() const { return !FEditMask.empty(); }
    // The text as shown: literals and blanks included. A text set that is no edit text of the
    // mask is read as a saved value.
    std::string EditText() { return TCustomEdit::Text(); }
    void SetEditText(const std::string& Value) { TCustomEdit::SetText(IsMasked() ? FMask.Conform(Value) : Value); }
    // The saved form: with the literals (blanks as spaces) or, per the mask's save flag, the
    // entered characters alone, trimmed of trailing blanks ('!': leading) and inner blanks as
    // spaces. Without a mask, the text.
    std::string Text();
    void SetText(const std::string& Value);
    // Raises EDBEditError when the edit text does not satisfy the mask, with the caret put at the
    // first bad position. Nothing to check without a mask.
    virtual void ValidateEdit();
    // Back to the text the control had when it got the focus, if it was changed since.
    virtual void Reset();

protected:
    void CreateWnd() override;
    // Asked before any masked change of the text by the user; a descendant may make the edit
    // modifiable here (the native edit need not be writable when it is asked).
    virtual bool EditCanModify() { return !ReadOnly(); }
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(uint32_t& Key) override;

    void CMEnter(TMessage& Message) override;
    // Validates a modified text first; when that raises, the focus comes back and the error goes on.
    void CMExit(TMessage& Message) override;

private:
    // Masked handling of messages that would shift the text in the native edit.
    void WMSetText(TMessage& Message);
    void WMCut();
    void WMPaste();
    void WMClear();
    void ReplaceSelection(const std::string& Value, bool AskModify);

    // Positions are indices into the mask's positions (code points of the edit text).
    void GetSel(size_t& Start, size_t& End);
    void SetCaret(size_t Pos);
    // Blanks [Start, End) and puts Value from the first editable position at or after Start;
    // false when no character of Value fits (nothing changes then). Pos: where the caret goes.
    bool Fill(std::u32string& Cells, size_t Start, size_t End, const std::u32string& Value, size_t& Pos) const;
    void Blank(std::u32string& Cells, size_t Start, size_t End) const;
    // Shows Cells and puts the caret at Pos: one change of the native edit, writable or not.
    void Store(const std::u32string& Cells, size_t Pos);
    void UpdateLimit();

    std::string FEditMask;
    TEditMask FMask;
    std::string FOldValue;
    bool FStoring = false;
};

}  // namespace Vcl

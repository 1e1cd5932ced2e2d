// Class-library stand-in: the radio group of the ExtCtrls unit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vcl/StdCtrls.h"

namespace Vcl {

class TGroupButton;

// A framed group of radio buttons, one per line of Items, laid out in Columns (filled down,
// then across) inside the frame. ItemIndex is the checked one (-1: none); a click on a button
// checks it and fires OnClick. The buttons are the group's own (never in the form file) and
// follow Items whenever the group is laid out, painted or asked for ItemIndex or its buttons, so code may
// change Items at any time. Raises EInvalidOperation (SInvalidColumns) for Columns outside
// 1..16; a form file's ItemIndex outside -1 .. Items.Count - 1 raises EInvalidOperation
// (SItemIndexRange) when the group has been read (set by code, it is brought into range).
class TCustomRadioGroup : public TCustomControl {
    VCL_CLASS(TCustomRadioGroup)
public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;
    TStrings* Items() const { return FItems; }
    void SetItems(TStrings* Value);
    int ItemIndex();
    void SetItemIndex(int Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    // Brings the buttons in line with Items (made, captioned, checked, placed).
    void UpdateButtons();
    int ButtonCount() {
        UpdateButtons();
        return int(FButtons.size());
    }
    TRadioButton* Buttons(int Index);
    void Loaded() override;

protected:
    void Paint() override;
    void Resize() override;
    void CMFontChanged(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;

private:
    friend class TGroupButton;
    void ButtonClicked(TGroupButton* Button);
    void ArrangeButtons();
    // The frame's caption height: the font's line.
    int32_t CaptionHeight();

    TStrings* FItems;
    std::vector<TGroupButton*> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
    VCL_CLASS(TRadioGroup)
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

inline constexpr const char* SInvalidColumns = "Columns must be from 1 to 16 (%d)";
inline constexpr const char* SItemIndexRange = "ItemIndex %s is out of range for %s items";

}  // namespace Vcl

// The control's published list through the form writer and reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"

namespace {

using namespace Vcl;
using ::testing::HasSubstr;
using ::testing::Not;

class OrvixStreamingTest : public ::testing::Test {
protected:
    void SetUp() override { Live = Windows::Testing::LiveWindows(); }
    void TearDown() override { EXPECT_EQ(Windows::Testing::LiveWindows(), Live); }
    size_t Live = 0;
};

TEST_F(OrvixStreamingTest, NonDefaultValuesAndDottedColoursRoundTrip) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    auto* E = new OrvixEdit::TOrvixEdit(&Form);
    E->SetName("Edit1");
    E->SetParent(&Form);
    E->Margins()->SetLeft(1);
    E->Margins()->SetTop(2);  // the declared default: not written
    E->Properties()->Focused()->SetBorder(clRed);
    E->SetAlignmentVert(OrvixEdit::avCenter);
    E->SetCornerRound(7);
    E->Corners()->SetBottomRight(false);
    const std::string Text = WriteComponentText(&Form);
    for (const char* Line : {"    Margins.Left = 1\n", "    Properties.Focused.Border = clRed\n",
                             "    AlignmentVert = avCenter\n", "    CornerRound = 7\n",
                             "    Corners.BottomRight = False\n", "  object Edit1: TOrvixEdit\n"})
        EXPECT_THAT(Text, HasSubstr(Line));
    for (const char* Absent : {"Margins.Top", "Margins.Right", "BorderSize", "Transparent", "Corners.TopLeft"})
        EXPECT_THAT(Text, Not(HasSubstr(Absent)));
    // The colour triples have no declared default: every colour of every state is written.
    EXPECT_THAT(Text, HasSubstr("Properties.MouseAway.Shadow = clBtnShadow\n"));

    TForm Copy(nullptr);
    ReadComponentText(Text, &Copy, nullptr);
    auto* R = dynamic_cast<OrvixEdit::TOrvixEdit*>(Copy.FindComponent("Edit1"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Margins()->Left(), 1);
    EXPECT_EQ(R->Margins()->Top(), 2);
    EXPECT_EQ(R->Properties()->Focused()->Border(), clRed);
    EXPECT_EQ(R->AlignmentVert(), OrvixEdit::avCenter);
    EXPECT_FALSE(R->Corners()->BottomRight());
    EXPECT_EQ(WriteComponentText(&Copy), Text);
}

// A visible form read from a file shows only when everything in it is loaded, so the edit's
// window is created outside loading and gets its rounded region.
TEST_F(OrvixStreamingTest, AVisibleFormReadFromAFileShowsWithItsEditsShaped) {
    const std::string Text =
        "object Form1: TForm\n"
        "  Left = 40\n  Top = 40\n  Width = 300\n  Height = 120\n"
        "  Visible = True\n"
        "  object Edit1: TOrvixEdit\n"
        "    Left = 8\n    Top = 8\n    Width = 121\n    Height = 21\n"
        "    AutoSize = False\n"
        "  end\n"
        "end\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form, nullptr);
    auto* E = dynamic_cast<OrvixEdit::TOrvixEdit*>(Form.FindComponent("Edit1"));
    ASSERT_NE(E, nullptr);
    ASSERT_TRUE(E->HandleAllocated()) << "the form was shown, so its edit has a window";
    Windows::HRGN R = Windows::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR) << "the edit's window has no region";
    Windows::HRGN Want = E->WindowRegion();
    EXPECT_TRUE(Windows::EqualRgn(R, Want));
    Windows::DeleteObject(R);
    Windows::DeleteObject(Want);
}

TEST_F(OrvixStreamingTest, ThePublishedListEndsWithTheControlsOwnElevenInOrder) {
    const TPropList& L = GetPropList<OrvixEdit::TOrvixEdit>();
    std::vector<std::string> Names;
    for (const TPropInfo* P : L) Names.push_back(P->Name());
    const std::vector<std::string> Own{"Alignment",   "AlignmentVert", "AntialiasMode", "BackColor",
                                       "BorderSize",  "Corners",       "CornerRound",   "Margins",
                                       "Properties",  "ShadowSize",    "Transparent"};
    ASSERT_GE(Names.size(), Own.size());
    EXPECT_EQ(std::vector<std::string>(Names.end() - Own.size(), Names.end()), Own);
    for (const char* Inherited : {"AutoSelect", "AutoSize", "Font", "OnMouseEnter", "OnMouseLeave", "Text"})
        EXPECT_THAT(Names, ::testing::Contains(std::string(Inherited)));
}

TEST_F(OrvixStreamingTest, TheColourFollowsTheStateAndIsNeverStored) {
    TForm Form(nullptr);
    auto* E = new OrvixEdit::TOrvixEdit(&Form);
    E->SetName("Edit1");
    E->SetColor(clRed);
    EXPECT_THAT(WriteComponentText(&Form), Not(HasSubstr("    Color =")));
}

}  // namespace

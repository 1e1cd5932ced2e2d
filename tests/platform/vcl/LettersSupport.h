// Pixels of a form's client area as letters, one per colour, for comparing paint with small
// pictures written into the tests; and a PNG of them for looking at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/Png.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace VclTest {

using TLetters = std::vector<std::string>;
using TInks = std::vector<std::pair<char, TColor>>;

// The form's client rectangle R as letters; '?' for a colour none of the inks has.
inline TLetters CaptureLetters(TCustomForm* F, const Windows::TRect& R, const TInks& Inks) {
    const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
    Windows::TRect Client;
    Windows::GetClientRectInWindow(F->Handle(), &Client);
    TLetters P(size_t(R.Height()), std::string(size_t(R.Width()), '?'));
    for (int32_t Y = 0; Y < R.Height(); ++Y)
        for (int32_t X = 0; X < R.Width(); ++X) {
            const uint32_t Px = Img.At(Client.Left + R.Left + X, Client.Top + R.Top + Y) & 0xFFFFFF;
            for (const auto& [Letter, Colour] : Inks)
                if ((Argb(Colour) & 0xFFFFFF) == Px) P[size_t(Y)][size_t(X)] = Letter;
        }
    return P;
}

// The bounding box of the cells holding Letter; empty when there are none.
inline Windows::TRect InkBox(const TLetters& P, char Letter) {
    Windows::TRect B{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t Y = 0; Y < P.size(); ++Y)
        for (size_t X = 0; X < P[Y].size(); ++X)
            if (P[Y][X] == Letter)
                B = {std::min(B.Left, int32_t(X)), std::min(B.Top, int32_t(Y)), std::max(B.Right, int32_t(X) + 1),
                     std::max(B.Bottom, int32_t(Y) + 1)};
    return B.Right > B.Left ? B : Windows::TRect{};
}

// The form's window as a PNG under QIV_TEST_OUTPUT, when that is set.
inline void SaveFormPng(TCustomForm* F, const std::string& Name) {
    const char* Dir = std::getenv("QIV_TEST_OUTPUT");
    if (!Dir) return;
    const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
    EXPECT_TRUE(Windows::SavePixelsAsPng(std::string(Dir) + "/" + Name + ".png", Img.Pixels.data(), Img.Width,
                                         Img.Height, Img.Width));
}

}  // namespace VclTest

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Sha256.h"

namespace {

using Vcl::TSha256;

// The FIPS 180-4 examples, each also fed in pieces that cross the 64-byte blocks at every offset.
TEST(Sha256, KnownDigestsWholeAndInPieces) {
    const struct {
        const char* Label;
        std::string Input;
        const char* Hex;
    } Cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"padding spills into a second block", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        EXPECT_EQ(TSha256::Hex(TSha256::Of(C.Input.data(), C.Input.size())), C.Hex);
        for (size_t Piece : {1, 63, 64, 65, 1000}) {
            TSha256 S;
            for (size_t At = 0; At < C.Input.size(); At += Piece) S.Update(C.Input.data() + At, std::min(Piece, C.Input.size() - At));
            EXPECT_EQ(TSha256::Hex(S.Final()), C.Hex) << "in pieces of " << Piece;
            EXPECT_EQ(TSha256::Hex(S.Final()), Cases[0].Hex) << "Final starts afresh";
        }
    }
}

}  // namespace

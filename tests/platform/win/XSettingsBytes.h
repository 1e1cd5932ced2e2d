// The bytes of an XSETTINGS manager's _XSETTINGS_SETTINGS property, built setting by setting in
// either byte order, for the tests of reading them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace XSettingsTest {

class TSettingsBytes {
public:
    explicit TSettingsBytes(bool Msb = false) : FMsb(Msb) {}
    TSettingsBytes& Int(const std::string& Name, int32_t Value) {
        Header(0, Name);
        Card(FRecords, uint32_t(Value), 4);
        return *this;
    }
    TSettingsBytes& Str(const std::string& Name, const std::string& Value) {
        Header(1, Name);
        Card(FRecords, uint32_t(Value.size()), 4);
        Padded(Value);
        return *this;
    }
    TSettingsBytes& Colour(const std::string& Name) {
        Header(2, Name);
        for (int I = 0; I < 4; ++I) Card(FRecords, 0xFFFF, 2);
        return *this;
    }
    // Count: the number of records the header claims; by default as many as there are.
    std::vector<uint8_t> Bytes(int64_t Count = -1) const {
        std::vector<uint8_t> B{uint8_t(FMsb ? 1 : 0), 0, 0, 0};
        Card(B, 7, 4);  // the serial
        Card(B, uint32_t(Count >= 0 ? uint32_t(Count) : FCount), 4);
        B.insert(B.end(), FRecords.begin(), FRecords.end());
        return B;
    }

private:
    void Card(std::vector<uint8_t>& B, uint32_t V, int N) const {
        for (int I = 0; I < N; ++I) B.push_back(uint8_t(V >> (8 * (FMsb ? N - 1 - I : I))));
    }
    void Padded(const std::string& S) {
        FRecords.insert(FRecords.end(), S.begin(), S.end());
        while (FRecords.size() % 4) FRecords.push_back(0);
    }
    void Header(uint8_t Type, const std::string& Name) {
        FRecords.push_back(Type);
        FRecords.push_back(0);
        Card(FRecords, uint32_t(Name.size()), 2);
        Padded(Name);
        Card(FRecords, 3, 4);  // the last-change serial
        ++FCount;
    }

    bool FMsb;
    uint32_t FCount = 0;
    std::vector<uint8_t> FRecords;
};

}  // namespace XSettingsTest

// A fontconfig configuration that lists no font directory, for the tests of a machine without
// any font file. fontconfig reads its configuration once per process: such a test has a program
// of its own and sets this up before the first font call.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace WinTest {

class TEmptyFontConfig {
public:
    TEmptyFontConfig() {
        char Dir[] = "/tmp/qiv-nofont-XXXXXX";
        if (!mkdtemp(Dir)) {
            ADD_FAILURE() << "cannot make a temp folder";
            return;
        }
        FDir = Dir;
        const std::string Conf = FDir + "/fonts.conf";
        FILE* F = std::fopen(Conf.c_str(), "w");
        if (!F) {
            ADD_FAILURE() << "cannot write " << Conf;
            return;
        }
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>", F);
        std::fputs(FDir.c_str(), F);
        std::fputs("</cachedir></fontconfig>\n", F);
        std::fclose(F);
        setenv("FONTCONFIG_FILE", Conf.c_str(), 1);
    }
    ~TEmptyFontConfig() {
        std::error_code Ignored;
        if (!FDir.empty()) std::filesystem::remove_all(FDir, Ignored);
    }
    TEmptyFontConfig(const TEmptyFontConfig&) = delete;
    TEmptyFontConfig& operator=(const TEmptyFontConfig&) = delete;

private:
    std::string FDir;
};

}  // namespace WinTest

// A private settings store for one test: a fresh temporary XDG_CONFIG_HOME, removed afterwards.
#pragma once

#include "scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

class ConfigHomeTest : public testing::Test {
protected:
    ScratchDir scratch;
    std::filesystem::path configHome = scratch.path();
    std::filesystem::path storeFile = configHome / "cascade" / "settings.ini";

    void SetUp() override { setenv("XDG_CONFIG_HOME", configHome.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    void writeStore(const std::string& text)
    {
        std::filesystem::create_directories(storeFile.parent_path());
        std::ofstream(storeFile, std::ios::binary) << text;
    }
    std::string readStore() const
    {
        std::ifstream in(storeFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A private settings store for one test: a fresh temporary XDG_CONFIG_HOME, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

class ConfigHomeTest : public testing::Test {
protected:
    std::filesystem::path configHome = std::filesystem::temp_directory_path()
        / (testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()
            + ("." + std::to_string(getpid())));
    std::filesystem::path storeFile = configHome / "cascade" / "settings.ini";

    void SetUp() override
    {
        std::filesystem::create_directories(configHome);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(configHome);
    }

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

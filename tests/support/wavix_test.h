// Test fixture for in-process runs: every module reset, a console of string streams,
// and a fresh temporary working directory for the files a module writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "driver/input_file.h"
#include "driver/wavix.h"
#include "io/console.h"
#include "io/fixed_text.h"

class WavixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WAVIX::RESET_ALL_MODULES();
        CONSOLE::set_console(&console_);
        original_dir_ = std::filesystem::current_path();
        char pattern[] = "/tmp/wavix-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::filesystem::current_path(dir_);
    }

    void TearDown() override {
        std::filesystem::current_path(original_dir_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        CONSOLE::set_console(nullptr);
        WAVIX::RESET_ALL_MODULES();
    }

    // Console answers for the prompts and pauses, one line each.
    void console_input(const std::string& text) {
        input_.str(text);
        input_.clear();
    }
    std::string console_text() const { return output_.str(); }
    void clear_console() { output_.str(""); }

    // Every console line written so far.
    std::vector<std::string> console_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(output_.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // Dispatches deck lines as the deck reader would.
    static void deck(std::initializer_list<std::string> lines) {
        for (const std::string& l : lines) THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(l));
    }

    // Runs action and expects a fatal stop whose console lines end with the given ones.
    void expect_fatal(const std::function<void()>& action,
                      const std::vector<std::string>& last_lines) {
        clear_console();
        EXPECT_THROW(action(), CONSOLE::FatalStop);
        std::vector<std::string> lines = console_lines();
        ASSERT_GE(lines.size(), last_lines.size()) << console_text();
        std::vector<std::string> tail(lines.end() - last_lines.size(), lines.end());
        EXPECT_EQ(tail, last_lines) << console_text();
    }

    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static std::vector<std::string> file_lines(const std::string& name) {
        std::vector<std::string> lines;
        std::ifstream in(name);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    static void write_file(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::istringstream input_;
    std::ostringstream output_;
    CONSOLE::Console console_{input_, output_};
    std::filesystem::path original_dir_;
    std::filesystem::path dir_;
};

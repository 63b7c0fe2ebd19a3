// Runs the built wavix program in a directory, as a user would from a shell.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The whole content of a file (empty when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct WavixRun {
    int status = -1;     // exit status of the program
    std::string output;  // everything it wrote on the console
};

// Runs wavix in dir with console_input on its standard input and, when given, the deck
// name as its argument. extra_env is prepended to the command (e.g. "WAVIX_THREADS=1").
inline WavixRun run_wavix(const std::filesystem::path& dir, const std::string& console_input,
                          const std::string& argument = "", const std::string& extra_env = "") {
    { std::ofstream(dir / "console.in", std::ios::binary) << console_input; }
    const std::string command = "cd '" + dir.string() + "' && " + extra_env + " '" +
                                std::string(WAVIX_EXE) + "' " + argument +
                                " < console.in > console.out 2> console.err";
    const int raw = std::system(command.c_str());
    WavixRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream out(dir / "console.out", std::ios::binary);
    std::ostringstream text;
    text << out.rdbuf();
    run.output = text.str();
    return run;
}

// A fresh temporary directory, removed when the object goes.
struct TemporaryDirectory {
    std::filesystem::path path;
    TemporaryDirectory() {
        char pattern[] = "/tmp/wavix-e2e-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return read_file(path / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path / name); }
};

// The files a run wrote in dir, by name: everything but the decks, the console captures,
// the lock file and the run manifest (it holds the run's elapsed times, which differ from
// run to run).
inline std::map<std::string, std::string> run_files(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.rfind("console.", 0) == 0 || name.ends_with(".wvi") ||
            name == "wavix-run.json" || name == ".wavix.lock") {
            continue;
        }
        files[name] = read_file(e.path());
    }
    return files;
}

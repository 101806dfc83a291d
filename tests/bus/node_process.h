#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::testing {

// The built simulated node as a child process. Its stdout goes to a log
// file in the folder rather than a pipe: a node that logs every telegram of
// a flood would otherwise stall on a full pipe nobody reads while the test
// drives the console.
class NodeProcess {
public:
    NodeProcess(const std::filesystem::path& folder, const std::vector<std::string>& args);
    ~NodeProcess();

    NodeProcess(const NodeProcess&) = delete;
    NodeProcess& operator=(const NodeProcess&) = delete;

    bool Started() const { return started_; }

    // Everything the node has printed so far.
    std::string Log() const;
    std::string Errors() const;
    std::vector<std::string> LogLines() const;

    // Waits until a line of the log holds the text; false once the time is up.
    bool WaitForLine(const std::string& text, std::chrono::milliseconds within) const;

    // Waits for the node to end by itself; its exit status, or nullopt if it
    // is still running when the time is up.
    std::optional<int> Wait(std::chrono::milliseconds within);

    // Asks the node to end with SIGTERM and reaps it.
    std::optional<int> Terminate(std::chrono::milliseconds within = std::chrono::seconds(5));

private:
    std::filesystem::path logPath_;
    std::filesystem::path errorPath_;
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace ostrel::testing

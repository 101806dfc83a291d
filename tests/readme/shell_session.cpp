// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell_session.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "temp_folder.h"
#include "wait.h"

namespace ostrel::readme {

namespace {

using namespace std::chrono_literals;

const std::string EndFunction = "__readme_end";

// The prompt's command writes "@status N COMMAND" (a command of several
// lines goes on over the next lines), the end function "@end N".
std::string StartUp(const std::filesystem::path& statusFile)
{
    return "PS1=\nPS2=\n__readme_status='" + statusFile.string()
        + "'\n"
          "PROMPT_COMMAND='printf \"@status %s %s\\n\" \"$?\" \"$(HISTTIMEFORMAT= history 1)\" "
          ">>\"$__readme_status\"'\n"
        + EndFunction + "() { printf '@end %s\\n' \"$1\" >>\"$__readme_status\"; }\n";
}

// "  12  ln -s ..." as history prints it: the command after the number.
std::string CommandOf(const std::string& history)
{
    const auto number = history.find_first_not_of(' ');
    const auto after = number == std::string::npos ? number : history.find_first_not_of("0123456789", number);
    const auto command = after == std::string::npos ? after : history.find_first_not_of(' ', after);
    return command == std::string::npos ? std::string() : history.substr(command);
}

// A socket rather than a pipe: the shell may have ended, and writing to a
// pipe nobody reads would end the test with SIGPIPE.
void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the shell takes no more input");
        done += static_cast<std::size_t>(n);
    }
}

// The statuses between the marker before the text and its own, without the
// prompt's lines for the markers' commands.
struct Records {
    explicit Records(int number) : number_(number) { }

    void Take(const std::string& line)
    {
        if (line.rfind("@end ", 0) == 0) {
            const int end = std::stoi(line.substr(5));
            inside_ = end == number_ - 1;
            ended_ = ended_ || end == number_;
        } else if (line.rfind("@status ", 0) == 0 && inside_ && !ended_) {
            std::istringstream fields(line.substr(8));
            CommandStatus status;
            fields >> status.Status;
            std::getline(fields >> std::ws, status.Command);
            statuses_.push_back({status.Status, CommandOf(status.Command)});
        } else if (inside_ && !ended_ && !statuses_.empty()) {
            statuses_.back().Command += "\n" + line;
        }
    }

    std::optional<std::vector<CommandStatus>> Result() const
    {
        if (!ended_)
            return std::nullopt;
        std::vector<CommandStatus> commands;
        for (const CommandStatus& status : statuses_)
            if (!status.Command.empty() && status.Command.rfind(EndFunction, 0) != 0)
                commands.push_back(status);
        return commands;
    }

private:
    int number_;
    bool inside_ = false;
    bool ended_ = false;
    std::vector<CommandStatus> statuses_;
};

}  // namespace

ShellSession::ShellSession(const std::filesystem::path& start, const std::filesystem::path& work,
                           const testing::Environment& environment)
    : statusFile_(work / "statuses"), outputFile_(work / "session.out")
{
    const auto startUp = work / "session.rc";
    std::ofstream(startUp) << StartUp(statusFile_);
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
        throw std::runtime_error("no socket for the shell's input");
    input_ = ends[1];
    try {
        testing::Launch launch{
            {"bash", "--rcfile", startUp.string(), "--noediting", "-i"}, environment, start, outputFile_};
        launch.OwnProcessGroup = true;
        launch.Input = ends[0];
        shell_.emplace(launch);
    } catch (...) {
        ::close(ends[0]);
        ::close(input_);
        throw;
    }
    ::close(ends[0]);
    Paste({}, 0);
    if (!testing::WaitUntil([&] { return Statuses(0).has_value(); }, 30s)) {
        const std::string output = Output();
        End();
        throw std::runtime_error("the shell did not start: " + output);
    }
}

ShellSession::~ShellSession() { End(); }

void ShellSession::Paste(const std::string& text, int number)
{
    WriteAll(input_,
             text + (text.empty() || text.back() == '\n' ? "" : "\n") + EndFunction + " " + std::to_string(number)
                 + "\n");
}

std::optional<std::vector<CommandStatus>> ShellSession::Statuses(int number) const
{
    Records records(number);
    std::istringstream lines(testing::FileText(statusFile_));
    for (std::string line; std::getline(lines, line);)
        records.Take(line);
    return records.Result();
}

std::string ShellSession::Output() const { return testing::FileText(outputFile_); }

// The end of input ends the shell; what it left running gets SIGTERM, and
// SIGKILL if it does not end.
void ShellSession::End()
{
    ::close(input_);
    if (!shell_)
        return;
    const pid_t group = shell_->Pid();
    shell_->WaitForExit(10s);
    ::kill(-group, SIGTERM);
    if (!testing::WaitUntil([&] { return ::kill(-group, 0) != 0; }, 10s))
        ::kill(-group, SIGKILL);
}

}  // namespace ostrel::readme

#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace ostrel::testing {

// A pseudo-terminal whose slave is reached through a COMn link in a fresh
// temporary folder that is also made the current directory, the way an
// operator points the console at an adapter.
class PtyPort {
public:
    explicit PtyPort(int port = 1) : previous_(std::filesystem::current_path())
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios raw{};
        ::tcgetattr(master_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master_, TCSANOW, &raw);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        slavePath_ = name;
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::filesystem::create_symlink(slavePath_, folder_ / ("COM" + std::to_string(port)));
        std::filesystem::current_path(folder_);
    }

    ~PtyPort()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        ::close(master_);
        ::close(slave_);
    }

    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    int Master() const { return master_; }
    int Slave() const { return slave_; }

    void Write(const std::string& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                ::poll(nullptr, 0, 1);
        }
    }

    // Reads what the console sent until count bytes are in or the deadline
    // passes, pumping Qt events meanwhile.
    std::string Read(std::size_t count, std::chrono::milliseconds deadline = std::chrono::milliseconds(2000)) const
    {
        std::string got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < count && timer.elapsed() < deadline.count()) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return got;
    }

    // Whatever the console has sent by now, after a short wait.
    std::string Drain() const { return Read(std::size_t(-1), std::chrono::milliseconds(100)); }

    void WriteConfiguration(const std::string& content) const
    {
        FILE* f = std::fopen((folder_ / "ostrel.INT").c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace ostrel::testing

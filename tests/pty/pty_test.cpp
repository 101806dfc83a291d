#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "pty.h"
#include "pty_port.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FileText;
using testing::OpenPty;
using testing::TempFolder;

// The console's side of the line: the slave, opened through the link.
class ConsoleEnd {
public:
    explicit ConsoleEnd(const fs::path& link) : fd_(::open(link.c_str(), O_RDWR | O_NOCTTY)) { }
    ~ConsoleEnd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ConsoleEnd(const ConsoleEnd&) = delete;
    ConsoleEnd& operator=(const ConsoleEnd&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool Write(const std::string& bytes) const
    {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // What one read gives once something came: the bytes, or "" at a hang-up.
    std::string ReadOnce() const
    {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 3000) <= 0)
            return "nothing within 3 s";
        char buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
    }

private:
    int fd_;
};

TEST(Pty, CarriesEveryByteValueBothWaysThroughItsLink)
{
    const TempFolder folder;
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.Publish(folder.Path() / "COM1"));
    ConsoleEnd console(folder.Path() / "COM1");
    ASSERT_TRUE(console.IsOpen());

    std::string all;
    for (int value = 0; value < 256; ++value)
        all += static_cast<char>(value);
    ASSERT_TRUE(pty.WriteAll(all, 3s));
    std::string got;
    while (got.size() < all.size()) {
        const std::string part = console.ReadOnce();
        ASSERT_FALSE(part.empty() || part == "nothing within 3 s") << "after " << got.size() << " bytes";
        got += part;
    }
    EXPECT_EQ(got, all) << "the line is raw";

    ASSERT_TRUE(console.Write(all));
    EXPECT_EQ(pty.ReadFor(all.size(), 3s), all);
    EXPECT_EQ(pty.ReadFor(1, 50ms), "") << "nothing more came";
}

TEST(Pty, AConsoleMayCloseAndReopenThePort)
{
    const TempFolder folder;
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.Publish(folder.Path() / "COM1"));
    for (const char* bytes : {"first", "second"}) {
        ConsoleEnd console(folder.Path() / "COM1");
        ASSERT_TRUE(console.Write(bytes));
        EXPECT_EQ(pty.ReadFor(std::string(bytes).size(), 3s), bytes);
    }
    ASSERT_TRUE(pty.WriteAll("after", 3s));
    const ConsoleEnd console(folder.Path() / "COM1");
    EXPECT_EQ(console.ReadOnce(), "after") << "bytes written while no console had the port wait for the next";
}

TEST(Pty, HangUpIsTheDevicePulled)
{
    const TempFolder folder;
    Pty pty = OpenPty();
    ASSERT_TRUE(pty.Publish(folder.Path() / "COM1"));
    const ConsoleEnd console(folder.Path() / "COM1");
    pty.HangUp();
    EXPECT_EQ(console.ReadOnce(), "") << "the console reads a hang-up";
}

TEST(Pty, PublishReplacesAStaleLinkAndLeavesAnythingElse)
{
    const TempFolder folder;
    folder.Link("COM1", "/nonexistent/stale");
    folder.Write("COM2", "someone's data\n");
    Pty pty = OpenPty();

    EXPECT_TRUE(pty.Publish(folder.Path() / "COM1"));
    EXPECT_EQ(fs::read_symlink(folder.Path() / "COM1"), pty.SlaveName());

    Pty other = OpenPty();
    const auto refused = other.Publish(folder.Path() / "COM2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error(),
              (folder.Path() / "COM2").string() + " exists and is not a symbolic link; it is left alone");
    EXPECT_EQ(FileText(folder.Path() / "COM2"), "someone's data\n");
}

TEST(Pty, CloseRemovesItsOwnLinkOnly)
{
    const TempFolder folder;
    Pty gone = OpenPty();
    ASSERT_TRUE(gone.Publish(folder.Path() / "COM1"));
    gone.Close();
    EXPECT_FALSE(fs::is_symlink(folder.Path() / "COM1"));

    Pty first = OpenPty();
    ASSERT_TRUE(first.Publish(folder.Path() / "COM2"));
    fs::remove(folder.Path() / "COM2");
    folder.Link("COM2", "/dev/ttyUSB0");
    first.Close();
    EXPECT_EQ(fs::read_symlink(folder.Path() / "COM2"), "/dev/ttyUSB0") << "someone else's link stays";
}

}  // namespace
}  // namespace ostrel

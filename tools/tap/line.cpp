// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "port_refusal.h"
#include "port_target.h"
#include "settings_text.h"

namespace ostrel::tap {

namespace {

struct Speed {
    qint32 Baud;
    speed_t Code;
};

constexpr std::array Speeds{
    Speed{50, B50},           Speed{75, B75},           Speed{110, B110},         Speed{134, B134},
    Speed{150, B150},         Speed{200, B200},         Speed{300, B300},         Speed{600, B600},
    Speed{1200, B1200},       Speed{1800, B1800},       Speed{2400, B2400},       Speed{4800, B4800},
    Speed{9600, B9600},       Speed{19200, B19200},     Speed{38400, B38400},     Speed{57600, B57600},
    Speed{115200, B115200},   Speed{230400, B230400},   Speed{460800, B460800},   Speed{500000, B500000},
    Speed{576000, B576000},   Speed{921600, B921600},   Speed{1000000, B1000000}, Speed{1152000, B1152000},
    Speed{1500000, B1500000}, Speed{2000000, B2000000}, Speed{2500000, B2500000}, Speed{3000000, B3000000},
    Speed{3500000, B3500000}, Speed{4000000, B4000000},
};

std::string BaudOf(speed_t code)
{
    const auto found = std::ranges::find(Speeds, code, &Speed::Code);
    return found == Speeds.end() ? "speed code " + std::to_string(code) : std::to_string(found->Baud);
}

tcflag_t ParityFlags(char parity)
{
    switch (parity) {
    case 'E': return PARENB;
    case 'O': return PARENB | PARODD;
    case 'M': return PARENB | CMSPAR | PARODD;
    case 'S': return PARENB | CMSPAR;
    default: return 0;
    }
}

tcflag_t SizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// What the console reads of a line: it ends at CR, CR LF or LF.
std::string FirstDirective(std::istream& file)
{
    std::string line;
    std::istreambuf_iterator<char> at(file);
    const std::istreambuf_iterator<char> end;
    while (at != end) {
        line.clear();
        while (at != end && *at != '\r' && *at != '\n')
            line.push_back(*at++);
        if (at != end && *at++ == '\r' && at != end && *at == '\n')
            ++at;
        if (!line.starts_with('\''))
            return line;
    }
    return {};
}

}  // namespace

std::string FormatText(const LineFormat& format)
{
    return BaudOf(format.Speed) + "," + format.Parity + "," + std::to_string(format.DataBits) + ","
        + (format.TwoStopBits ? "2" : "1");
}

Result<LineFormat> FormatOf(std::string_view settings)
{
    const auto parsed = ParseSettingsText(settings);
    if (!parsed)
        return Failure{SettingsTextFault(settings)};
    const auto speed = std::ranges::find(Speeds, parsed->BaudRate, &Speed::Baud);
    if (speed == Speeds.end())
        return Failure{"settings \"" + std::string(settings) + "\": this system has no line speed "
                       + std::to_string(parsed->BaudRate)};
    if (parsed->StopBits == QSerialPort::OneAndHalfStop)
        return Failure{"settings \"" + std::string(settings) + "\": 1.5 stop bits are not supported on this system"};
    return LineFormat{speed->Code, static_cast<int>(parsed->DataBits), ParityLetter(parsed->Parity),
                      parsed->StopBits == QSerialPort::TwoStop};
}

// The console reads only a regular file of at most 1 MiB; so does this.
std::optional<std::string> ConfiguredSettings(const std::filesystem::path& folder)
{
    const auto path = folder / "ostrel.INT";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > (1u << 20))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    const std::string line = FirstDirective(file);
    if (!line.starts_with("COM") && !line.starts_with("GATE"))
        return std::nullopt;
    return line.size() > 5 ? line.substr(5, 20) : std::string();
}

LineFormat SpeedAndStopBits(const termios& line, const LineFormat& others)
{
    LineFormat format = others;
    format.Speed = cfgetospeed(&line);
    format.TwoStopBits = (line.c_cflag & CSTOPB) != 0;
    return format;
}

Result<Device> Device::Open(const std::string& path, bool listen)
{
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    if (error)
        return Failure{path + ": " + std::strerror(ENOENT)};
    const std::string route = device == path ? path : path + " → " + device.string();
    // What the console never opens the tap leaves alone too, before an open
    // that could already change what a terminal's owner sees.
    if (const std::string refusal = PortRefusal(path, device); !refusal.empty())
        return Failure{route + ": " + refusal};
    const int fd = ::open(device.c_str(), (listen ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure{route + ": " + RefusalText(errno, device)};
    Device opened(fd, route);
    if (!::isatty(fd))
        return Failure{route + ": not a serial port"};
    if (!LockDevice(fd))
        return Failure{route + ": " + HeldText(device)};
    // As QSerialPort does for the console: no other program opens the
    // device meanwhile, unless it runs as root.
    ::ioctl(fd, TIOCEXCL);
    return opened;
}

Device::Device(Device&& other) noexcept : fd_(std::exchange(other.fd_, -1)), route_(std::move(other.route_)) { }

Device::~Device()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Result<> Device::Apply(const LineFormat& format) const
{
    termios line{};
    if (::tcgetattr(fd_, &line) != 0)
        return Failure{route_ + ": cannot read the line's settings: " + std::strerror(errno)};
    ::cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |= CLOCAL | CREAD | SizeFlag(format.DataBits) | ParityFlags(format.Parity);
    if (format.TwoStopBits)
        line.c_cflag |= CSTOPB;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::cfsetspeed(&line, format.Speed) != 0 || ::tcsetattr(fd_, TCSANOW, &line) != 0)
        return Failure{route_ + ": cannot set " + FormatText(format) + ": " + std::strerror(errno)};
    return {};
}

}  // namespace ostrel::tap

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "cli.h"
#include "program_beside.h"
#include "text.h"

namespace fs = std::filesystem;

namespace ostrel::port {

namespace {

// The lines of an ostrel.INT that is in the way are looked for its port
// line only this far.
constexpr std::streamsize PortLineWithin = 4096;

std::string PortLineOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(static_cast<std::size_t>(PortLineWithin), '\0');
    in.read(head.data(), PortLineWithin);
    head.resize(static_cast<std::size_t>(in.gcount()));
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = std::min(head.find_first_of("\r\n", at), head.size());
        if (head.compare(at, 3, "COM") == 0)
            return head.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

std::string WhatIsAt(const fs::path& entry)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    switch (status.type()) {
    case fs::file_type::symlink: return "a link to " + fs::read_symlink(entry, error).string();
    case fs::file_type::directory: return "a folder";
    case fs::file_type::regular: {
        const std::string port = PortLineOf(entry);
        return "a file of " + std::to_string(fs::file_size(entry, error)) + " bytes"
            + (port.empty() ? "" : " whose port line is " + Printable(port));
    }
    default: return "a device, FIFO or socket";
    }
}

bool Exists(const fs::path& entry)
{
    std::error_code error;
    return fs::symlink_status(entry, error).type() != fs::file_type::not_found && !error;
}

// The topmost folder of the path that is not there yet: what to take
// away again when making the folder fails.
fs::path FirstMissing(const fs::path& folder)
{
    fs::path missing;
    for (fs::path at = fs::absolute(folder).lexically_normal(); !at.empty() && !Exists(at); at = at.parent_path()) {
        missing = at;
        if (at == at.parent_path())
            break;
    }
    return missing;
}

Result<> WriteNew(const fs::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failure{"cannot write " + file.string() + ": " + std::strerror(errno)};
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return {};
    std::error_code ignored;
    fs::remove(file, ignored);
    return Failure{"cannot write " + file.string() + ": " + std::strerror(written ? errno : error)};
}

std::string DeviceText(const SerialDevice& d)
{
    if (!d.Usb)
        return d.Node;
    const UsbIdentity& usb = *d.Usb;
    std::string text = usb.Maker.empty() ? std::string() : usb.Maker + " ";
    text += usb.Name.empty() ? "USB adapter" : usb.Name;
    text += usb.Serial.empty() ? ", no serial number" : ", serial number " + usb.Serial;
    return Printable(text + " (USB " + usb.Vendor + ":" + usb.Product + ", " + d.Node + ")");
}

// Told on standard error; the folder is made all the same.
void Caution(const Chosen& chosen)
{
    const SerialDevice& d = chosen.Device;
    if (!d.Access.empty())
        cli::Tell(Program, d.Node + ": you may not open it yet: " + d.Access);
    if (!d.Holder.empty())
        cli::Tell(Program, d.Node + ": " + d.Holder + " now");
    if (d.Usb && d.ById.empty() && d.ByPath.empty())
        cli::Tell(Program,
                  d.Node
                      + " has no stable name under /dev/serial; COM1 names it as it is, which may be "
                        "another adapter after the next plug");
    else if (d.Usb && d.Usb->Serial.empty())
        cli::Tell(Program,
                  "the adapter tells no serial number: another of its kind plugged in beside it would take "
                  "the same by-id name");
}

std::string ConsoleCommand()
{
    const std::string console = CommandBeside(ThisProgramsFolder(), "ostrel");
    return console.empty() ? std::string("ostrel") : ShellQuoted(console);
}

}  // namespace

std::string InTheWay(const fs::path& folder)
{
    std::string found;
    for (const char* name : {"COM1", "ostrel.INT"}) {
        const fs::path entry = folder / name;
        if (Exists(entry))
            found += (found.empty() ? "" : ", and ") + entry.string() + " is there already, " + WhatIsAt(entry);
    }
    return found;
}

std::string ConfigurationText(const SerialDevice& device, const std::string& settings)
{
    return "' Bus folder made by ostrel-port for " + DeviceText(device) + "\r\nCOM1 " + settings + "\r\n";
}

Result<> MakeBusFolder(const fs::path& folder, const std::string& linkTo, const std::string& configuration)
{
    const fs::path made = FirstMissing(folder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return Failure{"cannot make the folder " + folder.string() + ": " + error.message()};
    fs::create_symlink(linkTo, folder / "COM1", error);
    Result<> done = error
        ? Result<>(Failure{"cannot make the link " + (folder / "COM1").string() + ": " + error.message()})
        : WriteNew(folder / "ostrel.INT", configuration);
    if (done)
        return done;
    std::error_code ignored;
    if (!error)
        fs::remove(folder / "COM1", ignored);
    if (!made.empty())
        fs::remove_all(made, ignored);
    return done;
}

int Folder(const Options& o)
{
    const fs::path folder(o.Folder);
    std::error_code error;
    if (Exists(folder) && !fs::is_directory(folder, error))
        return cli::Complain(Program,
                             folder.string() + " is there already, not a folder but " + WhatIsAt(folder)
                                 + "; nothing was changed");
    if (const std::string found = InTheWay(folder); !found.empty())
        return cli::Complain(Program, found + "; nothing was changed");
    const Pick pick = PickDevice(o.Device, ThisCommand() + " folder " + ShellQuoted(o.Folder));
    if (!pick.Found)
        return cli::Complain(Program, pick.Why + (pick.Status == cli::Failed ? "; nothing was changed" : ""),
                             pick.Status);
    const Chosen& chosen = *pick.Found;
    if (!chosen.Device.Refusal.empty())
        return cli::Complain(Program, chosen.Device.Node + ": " + chosen.Device.Refusal + "; nothing was changed");
    if (auto made = MakeBusFolder(folder, chosen.LinkTo, ConfigurationText(chosen.Device, o.Settings)); !made)
        return cli::Complain(Program, made.Error() + "; nothing was changed");
    Caution(chosen);
    std::printf("made %s: COM1 → %s, ostrel.INT for COM1 at %s\nstart the console there: cd %s && %s\n",
                folder.string().c_str(), chosen.LinkTo.c_str(), o.Settings.c_str(), ShellQuoted(o.Folder).c_str(),
                ConsoleCommand().c_str());
    return cli::Done;
}

}  // namespace ostrel::port

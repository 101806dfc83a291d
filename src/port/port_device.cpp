// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_device.h"

#include <filesystem>
#include <system_error>

namespace ostrel {

namespace {

// A dangling link counts: the port then reports its device as unavailable
// instead of quietly falling back to a ttyS port the user did not mean.
bool EntryExists(const std::filesystem::path& entry)
{
    std::error_code error;
    const auto type = std::filesystem::symlink_status(entry, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

}  // namespace

std::string PortDevicePath(int port)
{
    if (port < 1)
        return {};
    const std::string name = "COM" + std::to_string(port);
    std::error_code error;
    const std::filesystem::path entry = std::filesystem::current_path(error) / name;
    if (!error && EntryExists(entry))
        return entry.string();
    return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace ostrel

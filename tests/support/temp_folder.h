// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::testing {

// The whole of a file as it is now; empty if there is none.
std::string FileText(const std::filesystem::path& file);

// A text's lines, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// A fresh folder under the temporary directory, removed with all in it.
class TempFolder {
public:
    TempFolder();  // throws std::runtime_error if none can be made
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return path_; }

    // A file of that name in the folder, with exactly these bytes.
    void Write(const std::string& name, std::string_view content) const;
    // A symbolic link of that name in the folder.
    void Link(const std::string& name, const std::filesystem::path& target) const;

private:
    std::filesystem::path path_;
};

// A fresh folder made the current directory while it lives, so that the
// console finds its configuration and its COMn links there, as it would in
// an operator's folder, and no other test sees them.
class WorkFolder : public TempFolder {
public:
    WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

private:
    std::filesystem::path previous_;
};

}  // namespace ostrel::testing

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "firmware_path.h"
#include "temp_folder.h"

namespace ostrel::avrbus {
namespace {

namespace fs = std::filesystem;

// The build folder's program runs the build's image; the same program
// anywhere else, as unpacked from a package under some root, the image
// installed beside it.
TEST(DefaultFirmware, TheBuildsProgramRunsTheBuildsImageAnInstalledOneItsOwn)
{
    const testing::TempFolder folder;
    const fs::path build = folder.Path() / "build";
    const fs::path bin = folder.Path() / "root/usr/bin";
    fs::create_directories(build);
    fs::create_directories(bin);
    const fs::path built = build / "ostrel-firmware.elf";
    const fs::path installed = "../share/ostrel/ostrel-firmware.elf";

    EXPECT_EQ(DefaultFirmware(build / "ostrel-avrbus", build, built, installed), built);
    EXPECT_EQ(DefaultFirmware(bin / "ostrel-avrbus", build, built, installed),
              fs::weakly_canonical(folder.Path()) / "root/usr/share/ostrel/ostrel-firmware.elf");
}

}  // namespace
}  // namespace ostrel::avrbus

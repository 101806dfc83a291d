// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "fake_serial.h"
#include "line_settings.h"
#include "line_speed.h"
#include "port_locks.h"
#include "port_setup.h"
#include "port_state.h"
#include "port_target.h"
#include "printers.h"
#include "pty_port.h"
#include "qt_serial_component.h"

namespace ostrel {
namespace {

using testing::FakeSerial;
using testing::LineSettings;
using testing::PtyPort;
using testing::StateFor;

// Records every value written and fails the one property named in FailAt.
class ScriptedSerial : public FakeSerial {
public:
    // One "Property=value" entry for each setter call, in call order, so a test can compare the
    // whole sequence at once.
    std::vector<std::string> Written;
    // Compared with the bare property name, such as "Settings", not with the
    // "Settings=19200,E,7,2" form kept in Written.
    std::string FailAt;
    // What the setter named in FailAt returns instead of the fake's own status. A test may replace
    // it, as the one for an unavailable device does.
    SerialStatus Failure{CommStateFailed, "Could not set comm state"};

    // Each override passes the base call's result as an argument, so the base setter has finished
    // before Record's body runs and the newest PropertyWrites entry belongs to this call. Booleans
    // go through to_string and come out as 0 or 1, hence "DTREnable=0".
    SerialStatus SetCommPort(std::int16_t p) override { return Record(FakeSerial::SetCommPort(p), std::to_string(p)); }
    SerialStatus SetSettings(std::string_view s) override { return Record(FakeSerial::SetSettings(s), std::string(s)); }
    SerialStatus SetHandshaking(int m) override { return Record(FakeSerial::SetHandshaking(m), std::to_string(m)); }
    SerialStatus SetInputLen(int n) override { return Record(FakeSerial::SetInputLen(n), std::to_string(n)); }
    SerialStatus SetRThreshold(int t) override { return Record(FakeSerial::SetRThreshold(t), std::to_string(t)); }
    SerialStatus SetDTREnable(bool e) override { return Record(FakeSerial::SetDTREnable(e), std::to_string(e)); }
    SerialStatus SetRTSEnable(bool e) override { return Record(FakeSerial::SetRTSEnable(e), std::to_string(e)); }
    SerialStatus SetPortOpen(bool o) override { return Record(FakeSerial::SetPortOpen(o), std::to_string(o)); }

private:
    // Takes the property's name from the fake's own list, so the overrides need not repeat it. A
    // scripted failure replaces only the status handed back; the base setter has already run by
    // then.
    SerialStatus Record(const SerialStatus& status, const std::string& value)
    {
        // Needs the base setter to have appended its name to PropertyWrites, since back() on an
        // empty vector is undefined. A new override must therefore call its base setter first.
        Written.push_back(PropertyWrites.back() + "=" + value);
        return PropertyWrites.back() == FailAt ? Failure : status;
    }
};

// The order is part of what is checked: the port number comes first, then the settings, and the
// port opens only after every other property is written. The values match StateFor(3,
// "19200,E,7,2"), so a test using this list must open with that state. The failure test also takes
// its property names from here.
const std::vector<std::string> AllWrites = {
    "CommPort=3",   "Settings=19200,E,7,2", "Handshaking=0", "InputLen=0",
    "RThreshold=1", "DTREnable=0",          "RTSEnable=0",   "PortOpen=1",
};

TEST(OpenPortSequence, WritesEveryPropertyInOrderThenOpens)
{
    ScriptedSerial serial;
    serial.Open = false;

    EXPECT_EQ(OpenPort(serial, StateFor(3, "19200,E,7,2")), std::nullopt);
    // Comparing whole vectors catches a missing, repeated, extra or reordered write, as well as a
    // wrong value.
    EXPECT_EQ(serial.Written, AllWrites);
}

// Makes each write of the sequence fail in turn, with a new serial each time so that Written
// starts empty. Every one of these failures must be fatal and must stop OpenPort before the next
// property.
TEST(OpenPortSequence, TheFirstFailingWriteEndsTheSequence)
{
    for (std::size_t failing = 0; failing < AllWrites.size(); ++failing) {
        ScriptedSerial serial;
        serial.Open = false;
        // Keeps the part before the equals sign: "Settings=19200,E,7,2" has it at index 8, which
        // leaves "Settings".
        serial.FailAt = AllWrites[failing].substr(0, AllWrites[failing].find('='));
        SCOPED_TRACE("failing " + serial.FailAt);

        const auto failure = OpenPort(serial, StateFor(3, "19200,E,7,2"));

        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->Fatal);
        EXPECT_EQ(failure->Message, "Unexpected error # 8015 occured: Could not set comm state");
        // The failing write is itself recorded, hence the + 1. With failing = 2 the list must be
        // CommPort, Settings and Handshaking, and nothing after them.
        EXPECT_EQ(serial.Written, std::vector<std::string>(AllWrites.begin(), AllWrites.begin() + failing + 1));
    }
}

// The same step that is fatal with CommStateFailed gives only a warning with DeviceUnavailable, so
// the error's number decides and not the property that failed. The two spaces before the 7 are
// part of the expected message.
TEST(OpenPortSequence, DeviceUnavailableIsAWarningNamingThePortReadBack)
{
    ScriptedSerial serial;
    serial.FailAt = "PortOpen";
    serial.Failure = {DeviceUnavailable, "Device unavailable"};

    const auto failure = OpenPort(serial, StateFor(7, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  7");
}

struct LineCase {
    const char* Settings;
    // The code cfgetospeed returns, which is a B constant where the rate has one. BaudRate holds
    // the plain number, so the two are checked by different calls.
    speed_t SpeedCode;
    unsigned long BaudRate;
    tcflag_t ParityKind;  // PARODD and CMSPAR
    bool TwoStopBits;
};

// A pseudo-terminal keeps the rate, the stop bits and the kind of parity it
// is given, but stays at 8 data bits and drops PARENB; the port still opens.
// Each case gets a fresh device, so nothing is left over from the one before.
TEST(PortSetupOnFreshPty, TheLineTakesTheConfiguredSettings)
{
    // N and E both expect 0 because neither sets PARODD or CMSPAR. O sets PARODD, S sets CMSPAR,
    // and M sets both; the lower-case "m" shows that case does not matter there. The rate 250000
    // has no B constant, so its code comes from CustomSpeedCode and only the baud rate check tells
    // which rate was set.
    const LineCase cases[] = {
        {"19200,E,7,2", B19200, 19200, 0, true},     {"9600,O,8,1", B9600, 9600, PARODD, false},
        {"115200,N,8,1", B115200, 115200, 0, false}, {"4800,m,6,2", B4800, 4800, PARODD | CMSPAR, true},
        {"2400,S,5,1", B2400, 2400, CMSPAR, false},  {"250000,N,8,1", testing::CustomSpeedCode(), 250000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Settings);
        // Declared before the component, so it is destroyed after it and the device outlasts the
        // port that uses it.
        PtyPort port;
        QtSerialComponent serial;

        ASSERT_EQ(OpenPort(serial, StateFor(1, c.Settings)), std::nullopt);

        // Read on the slave side while the component still has the port open, so these are the
        // settings in force during use.
        const termios line = LineSettings(port.Line());
        EXPECT_EQ(cfgetospeed(&line), c.SpeedCode);
        EXPECT_EQ(testing::OutputBaudRate(port.Line().Slave()), c.BaudRate);
        // The mask leaves PARENB out, as the pseudo-terminal does not keep it; only the kind of
        // parity can be compared.
        EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), c.ParityKind);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.TwoStopBits);
        EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << "no hardware handshake";
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u) << "no XON/XOFF handshake";

        ClosePort(serial);
        EXPECT_FALSE(serial.PortOpen());
    }
}

// The console reaches its port through a COM1 link in its working directory.
class PortSetupOnPty : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so serial goes first, while the pseudo-terminal and
    // the folder with its links still exist. Keep this order.
    PtyPort port;
    QtSerialComponent serial;
};

// Detail is a std::string because most of its texts contain the temporary folder's path, known
// only at run time.
struct UnavailableCase {
    std::int32_t Port;
    const char* Message;
    std::string Detail;
};

TEST_F(PortSetupOnPty, UnavailableDevicesGiveTheWarningWithThePortNumberAndSayWhy)
{
    const testing::TempFolder& dir = port.Folder();
    std::filesystem::create_directory(dir.Path() / "folder");
    dir.Write("plain-file", "not a device");
    // The target is never created, so the link exists but leads nowhere.
    dir.Link("COM3", dir.Path() / "nothing-there");
    dir.Link("COM4", dir.Path() / "plain-file");
    dir.Link("COM5", dir.Path() / "folder");
    dir.Link("COM6", "/dev/null");
    // The details name an existing target by its resolved path, so the folder is resolved too, in
    // case its own path runs through a link. The missing target of COM3 cannot be resolved and is
    // expected just as the link gives it.
    const std::string here = std::filesystem::canonical(dir.Path()).string();

    const UnavailableCase cases[] = {
        {0, "No contact with COM-Port  0",
         "port 0 names no device; no line starting with COM was found in ostrel.INT before its first line that is "
         "not a comment, or its port number is not 1 to 9 (e.g. COM1 9600,N,8,1)"},
        {3, "No contact with COM-Port  3",
         "./COM3 → " + (dir.Path() / "nothing-there").string() + ": No such file or directory"},
        {4, "No contact with COM-Port  4", "./COM4 → " + here + "/plain-file: not a serial port but a file"},
        {5, "No contact with COM-Port  5", "./COM5 → " + here + "/folder: not a serial port but a folder"},
        {6, "No contact with COM-Port  6", "./COM6 → /dev/null: not a serial port"},
    };
    // One component serves all the cases, so a refused open must also leave it fit for the next
    // attempt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const auto failure = OpenPort(serial, StateFor(c.Port, "9600,N,8,1"));

        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->Fatal);
        EXPECT_EQ(failure->Message, c.Message);
        EXPECT_EQ(failure->Detail, c.Detail);
        EXPECT_FALSE(serial.PortOpen());
    }
}

// Where the device is missing, the tools that find one are named, when the
// console knows how to run them; a device that is there but no port is told
// as before.
TEST_F(PortSetupOnPty, AMissingDeviceNamesThePortToolWhenThereIsOne)
{
    const testing::TempFolder& dir = port.Folder();
    dir.Write("plain-file", "not a device");
    dir.Link("COM3", dir.Path() / "nothing-there");
    dir.Link("COM4", dir.Path() / "plain-file");
    const std::string tool = "/opt/ostrel/bin/ostrel-port";
    // Expected only after "No such file or directory". The plain file behind COM4 and port 0 must
    // give their details without it, even though the tool is passed in those cases as well.
    const std::string hint = "; " + tool + " list shows the serial devices there are, and " + tool
        + " folder DIR makes a bus folder for one";
    const std::string here = std::filesystem::canonical(dir.Path()).string();
    const std::pair<std::int32_t, std::string> cases[] = {
        {3, "./COM3 → " + (dir.Path() / "nothing-there").string() + ": No such file or directory" + hint},
        {4, "./COM4 → " + here + "/plain-file: not a serial port but a file"},
        {0,
         "port 0 names no device; no line starting with COM was found in ostrel.INT before its first line that is "
         "not a comment, or its port number is not 1 to 9 (e.g. COM1 9600,N,8,1)"},
    };
    for (const auto& [number, detail] : cases) {
        SCOPED_TRACE(number);
        const auto failure = OpenPort(serial, StateFor(number, "9600,N,8,1"), tool);

        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->Detail, detail);
    }
}

// QSerialPort takes a lock file whose content names no process as another
// program's while it is younger than 30 s: the details say it is that file.
TEST_F(PortSetupOnPty, ALockFileOfUnknownContentIsNamedWithItsAge)
{
    // LockFileName derives the name from the slave's path, so the file put here is the one looked
    // up for this very device.
    const std::filesystem::path lock =
        std::filesystem::path("/var/lock") / testing::LockFileName(port.Line().SlaveName());
    // An existing file there might be a real lock, and the loop below would overwrite it and then
    // delete it.
    if (::access("/var/lock", W_OK) != 0 || std::filesystem::exists(lock))
        GTEST_SKIP() << "needs /var/lock, where QSerialPort looks first, writable and free of " << lock;
    for (const char* content : {"", "garbage\n"}) {
        SCOPED_TRACE(std::string("content \"") + content + "\"");
        std::ofstream(lock) << content;  // closed at the end of the statement
        const auto failure = OpenPort(serial, StateFor(1, "9600,N,8,1"));
        // Removed before any assertion: a failing ASSERT leaves the test at once and would
        // otherwise leave the file in /var/lock.
        std::filesystem::remove(lock);

        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->Message, "No contact with COM-Port  1");
        const std::string said = "./COM1 → " + port.Line().SlaveName() + ": held by another program: a lock file "
            + lock.string() + " of unknown content, ";
        const std::string rule = " s old; QSerialPort takes it as another program's until it is 30 s old";
        // The age in the middle varies from run to run, so only the text on either side of it is
        // fixed.
        ASSERT_TRUE(failure->Detail.starts_with(said) && failure->Detail.ends_with(rule)) << failure->Detail;
        // The number starts right after the text in said, and stoi stops at the space before "s
        // old". The limit of 2 leaves room for a slow machine.
        EXPECT_LE(std::stoi(failure->Detail.substr(said.size())), 2) << "its age in seconds";
    }
    EXPECT_FALSE(OpenPort(serial, StateFor(1, "9600,N,8,1")).has_value()) << "without the file the port opens";
}

TEST_F(PortSetupOnPty, AMissingTtySDeviceIsUnavailable)
{
    // COM3 has no link in this folder, so the port falls back to /dev/ttyS2, numbered one below
    // the port. A machine that has that device would give another result.
    if (std::filesystem::exists("/dev/ttyS2"))
        GTEST_SKIP() << "this machine has a /dev/ttyS2";

    const auto failure = OpenPort(serial, StateFor(3, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    EXPECT_EQ(failure->Message, "No contact with COM-Port  3");
    EXPECT_EQ(failure->Detail, "/dev/ttyS2: No such file or directory");
}

TEST_F(PortSetupOnPty, ADeviceTheUserMayNotOpenSaysWhoseItIs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, which may open any device; RefusalTextNamesTheMissingGroup stands in";
    // With no permission bits left even the owner is refused; root is not, hence the skip above.
    std::filesystem::permissions(port.Line().SlaveName(), std::filesystem::perms::none);

    const auto failure = OpenPort(serial, StateFor(1, "9600,N,8,1"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->Fatal);
    // rfind with position 0 matches only at the start, so this is a prefix check. The user's name
    // that follows depends on who runs the test and is left open.
    EXPECT_EQ(failure->Detail.rfind(
                  "./COM1 → " + port.Line().SlaveName() + ": Permission denied; the device belongs to user ", 0),
              0u)
        << failure->Detail;
    EXPECT_NE(failure->Detail.find(", mode 0000"), std::string::npos) << failure->Detail;
}

// The owner and group named are the device's, whoever looks.
TEST_F(PortSetupOnPty, ARefusedDeviceNamesItsOwnOwnerAndGroup)
{
    const passwd* owner = ::getpwnam("nobody");
    const group* owningGroup = ::getgrnam("nogroup");
    if (::geteuid() != 0 || !owner || !owningGroup)
        GTEST_SKIP() << "needs root, the user nobody and the group nogroup to give the device away";
    const std::string device = port.Line().SlaveName();
    ASSERT_EQ(::chown(device.c_str(), owner->pw_uid, owningGroup->gr_gid), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0600), 0);

    // Root would not be refused this device, so the test hands EACCES to RefusalText directly.
    // Mode 0600 gives the group nothing, so joining it is not suggested.
    EXPECT_EQ(RefusalText(EACCES, device),
              "Permission denied; the device belongs to user nobody and group nogroup, mode 0600");
}

// Serial adapters on Debian belong to the group dialout; a user outside it
// is told how to get in.
TEST(DeviceRefusal, RefusalTextNamesTheMissingGroup)
{
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() != 0 || !dialout)
        GTEST_SKIP() << "needs root to give a file to the group dialout";
    std::vector<gid_t> groups(64);
    // getgroups returns -1 on failure; max turns that into an empty list instead of a huge size.
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(64, groups.data()), 0)));
    if (std::find(groups.begin(), groups.end(), dialout->gr_gid) != groups.end())
        GTEST_SKIP() << "this user is in the group dialout already";
    const passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    const testing::TempFolder dir;
    const std::filesystem::path device = dir.Path() / "ttyUSB0";
    // An ordinary file is enough here, as RefusalText gets the error number from the caller and
    // needs only a path with an owner and a group.
    dir.Write("ttyUSB0", "");
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);

    // Built before RefusalText runs, because getpwuid returns static storage that a later lookup
    // may overwrite.
    const std::string expected = std::string("Permission denied; your user is not in the group dialout: sudo adduser ")
        + self->pw_name + " dialout, then log in again";
    EXPECT_EQ(RefusalText(EACCES, device.string()), expected);
    // The same file with another error gives the system's text alone, so the advice depends on the
    // error and not just on the file's group.
    EXPECT_EQ(RefusalText(ENOENT, device.string()), "No such file or directory");
}

// Any group that gives its members read and write, but root's, is the way
// in; without one the owner, group and mode say whose the device is.
TEST(DeviceRefusal, RefusalTextNamesAGroupThatGivesAccess)
{
    const group* other = ::getgrnam("nogroup");
    if (::geteuid() != 0 || !other)
        GTEST_SKIP() << "needs root and the group nogroup to give a file away";
    const testing::TempFolder dir;
    const std::filesystem::path device = dir.Path() / "ttyUSB0";
    dir.Write("ttyUSB0", "");
    struct Case {
        gid_t Group;
        mode_t Mode;
        std::string Said;
    };
    // The middle digit of the mode decides: 6 lets the group read and write, so joining it helps,
    // while 4 lets it only read. The last case has the 6 but belongs to root's group, which is
    // never suggested. The group id is copied here, before a later lookup can overwrite what other
    // points to.
    const Case cases[] = {
        {other->gr_gid, 0660,
         "Permission denied; your user is not in the group nogroup: sudo adduser root nogroup, then log in again"},
        {other->gr_gid, 0640, "Permission denied; the device belongs to user root and group nogroup, mode 0640"},
        {0, 0660, "Permission denied; the device belongs to user root and group root, mode 0660"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Said);
        ASSERT_EQ(::chown(device.c_str(), 0, c.Group), 0);
        ASSERT_EQ(::chmod(device.c_str(), c.Mode), 0);
        EXPECT_EQ(RefusalText(EACCES, device.string()), c.Said);
    }
}

// Each case breaks one thing, and the detail must quote the whole settings text and then name the
// field at fault, or say that four fields are needed.
TEST_F(PortSetupOnPty, BadSettingsAreFatalNameTheWrongFieldAndLeaveThePortClosed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"9600,X,8,1", "settings \"9600,X,8,1\": parity \"X\" is not one of N, E, O, M, S"},
        {"96k,N,8,1", "settings \"96k,N,8,1\": baud rate \"96k\" is not a positive whole number"},
        {"9600,N,9,1", "settings \"9600,N,9,1\": data bits \"9\" is not one of 5, 6, 7, 8"},
        {"9600,N,8,3", "settings \"9600,N,8,3\": stop bits \"3\" is not one of 1, 1.5, 2"},
        {"9600,N,8", "settings \"9600,N,8\": they need four fields, baud,parity,data bits,stop bits, e.g. 9600,N,8,1"},
        {"", "settings \"\": they need four fields, baud,parity,data bits,stop bits, e.g. 9600,N,8,1"},
    };
    for (const auto& [settings, detail] : cases) {
        SCOPED_TRACE(settings);
        const auto failure = OpenPort(serial, StateFor(1, settings));

        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->Fatal);
        EXPECT_EQ(failure->Message, "Unexpected error # 380 occured: Invalid property value");
        EXPECT_EQ(failure->Detail, detail);
        EXPECT_EQ(StartupFailureLine(*failure), failure->Message + ": " + detail);
        EXPECT_FALSE(serial.PortOpen());
        // The port number is written before the settings, so it has already been taken when the
        // settings are refused.
        EXPECT_EQ(serial.CommPort(), 1);
    }
}

// 1.5 is among the stop bits the settings check accepts, so this text gets past it and fails only
// when the port opens. That is why the error is 8015 and not 380, and why the detail names the
// device.
TEST_F(PortSetupOnPty, SettingsThePlatformCannotApplyAreFatalAtOpen)
{
    const auto failure = OpenPort(serial, StateFor(1, "9600,N,8,1.5"));

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->Fatal);
    // The box says what failed, its details where and why, each once.
    EXPECT_EQ(failure->Message, "Unexpected error # 8015 occured: Could not set comm state");
    EXPECT_EQ(failure->Detail,
              "./COM1 → " + port.Line().SlaveName() + ": 1.5 stop bits are not supported on this system");
    EXPECT_FALSE(serial.PortOpen());
}

}  // namespace
}  // namespace ostrel

// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built ostrel-port on fake trees of sysfs and udev's links, whose
// device nodes are pseudo-terminals of the test, and on this machine.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QProcess>
#include <nlohmann/json.hpp>

#include "child.h"
#include "fake_system.h"
#include "pty_port.h"
#include "temp_folder.h"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Runs the built ostrel-port as a child process and checks the exit status, standard output and
// standard error of its commands list, folder and udev-rule. The constants here describe USB
// adapters; FakeMachine plants them in a FakeSystem, beside UARTs and virtual terminals, with
// pseudo-terminals as the devices. Port starts the tool, and the fixtures' List and Folder hand it
// the tree through the environment. Expected texts are put together from the same constants, so a
// changed constant moves both sides, save where a test spells a value out. Tests on the machine
// itself pass the bare variable name instead.
const FakeUsbPort Ftdi{"ttyUSB0",
                       "0403",
                       "6001",
                       "FTDI",
                       "FT232R USB UART",
                       "A12345",
                       "ftdi_sio",
                       "1-2",
                       "00",
                       "usb-FTDI_FT232R_USB_UART_A12345-if00-port0",
                       "pci-0000:00:14.0-usb-0:2:1.0-port0"};
// Maker and serial are empty, so the tree has no such files for this adapter. It stands for the
// cases in which a field is null, an identity has two parts and a udev rule has no serial
// condition.
const FakeUsbPort Ch340{"ttyUSB1",
                        "1a86",
                        "7523",
                        "",
                        "USB Serial",
                        "",
                        "ch341",
                        "1-3",
                        "00",
                        "usb-1a86_USB_Serial-if00-port0",
                        "pci-0000:00:14.0-usb-0:3:1.0-port0"};
// The driver cdc_acm makes AddUsb put the terminal right under the interface folder. The empty
// product text tests a null field on an adapter that does have a serial number.
const FakeUsbPort Arduino{"ttyACM0",
                          "2341",
                          "0043",
                          "Arduino (www.arduino.cc)",
                          "",
                          "85734323430351F0A1B2",
                          "cdc_acm",
                          "1-4",
                          "00",
                          "usb-Arduino__www.arduino.cc__0043_85734323430351F0A1B2-if00",
                          "pci-0000:00:14.0-usb-0:4:1.0"};
// Shares the vendor 0403 with Ftdi but not the product, so --usb 0403:6001 still means one
// adapter. The list tests let the port holder lock this one.
const FakeUsbPort Ft231x{"ttyUSB2",
                         "0403",
                         "6015",
                         "FTDI",
                         "FT231X USB UART",
                         "DN05ABCD",
                         "ftdi_sio",
                         "1-5",
                         "00",
                         "usb-FTDI_FT231X_USB_UART_DN05ABCD-if00-port0",
                         "pci-0000:00:14.0-usb-0:5:1.0-port0"};

// The expected name starts at /dev and leaves out the root of the fake tree: the tool reads the
// tree but reports the names a user of the machine would type.
std::string ById(const FakeUsbPort& port) { return "/dev/serial/by-id/" + port.ById; }

Outcome Port(const std::vector<std::string>& args, const std::vector<std::string>& environment = {})
{
    // The tool's path goes first, as argv[0]; the caller's arguments follow in their order,
    // starting with the command.
    std::vector<std::string> argv{OSTREL_PORT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, EnvironmentWith(environment), 30s);
}

// What a folder holds: each entry with the link's target or the file's
// bytes, to tell that a refused command changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    // Sorted by path, so two snapshots compare equal whatever order the folder is read in.
    std::map<std::string, std::string> entries;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty map instead of an
    // exception. Links are asked for first, because is_regular_file follows them: a link to a
    // missing /dev/ttyUSB9 is recorded by its target, not by what it leads to.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, error))
        entries[e.path().string()] = e.is_symlink() ? "→ " + fs::read_symlink(e.path()).string()
            : e.is_regular_file()                   ? FileText(e.path())
                                                    : "folder";
    return entries;
}

// The port holder takes the advisory lock on the device until its standard
// input closes.
class Holder {
public:
    // Waits up to five seconds for the line "locked", so the lock is in place before the tool
    // looks at the device. A failure does not throw; it leaves Ready() false, which a test has to
    // assert before it goes on.
    explicit Holder(const std::string& device)
    {
        process_.start(PORT_HOLDER, {"--flock", QString::fromStdString(device)});
        ready_ = process_.waitForReadyRead(5000) && process_.readLine().trimmed() == "locked";
    }
    // Closing the channel ends the holder's input, and the wait gives it time to leave by itself.
    // A QProcess destroyed while its program still runs would kill it.
    ~Holder()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Ready() const { return ready_; }
    // The kernel keeps the first 15 characters of a program's name.
    std::string Text() const
    {
        return "held by process " + std::to_string(process_.processId()) + " (serial_port_hol)";
    }

private:
    QProcess process_;
    bool ready_ = false;
};

// Four adapters, one of them held by another program, a built-in UART, a
// UART port without a chip and two terminals with no device.
class FakeMachine : public ::testing::Test {
protected:
    // The devices are added in another order than the list is expected in. Tests of this fixture
    // index the JSON by that expected order: 0 is the Arduino, 1 ttyS0, 2 Ftdi, 3 Ch340 and 4
    // Ft231x. A device added here under a name that sorts between them shifts these numbers.
    void SetUp() override
    {
        system.AddUsb(Ftdi, ftdi.SlaveName());
        system.AddUsb(Ch340, ch340.SlaveName());
        system.AddUsb(Arduino, arduino.SlaveName());
        system.AddUsb(Ft231x, ft231x.SlaveName());
        system.AddUart("ttyS0", "4", uart.SlaveName());
        system.AddUart("ttyS1", "0", phantom.SlaveName());
        system.AddVirtual("tty0");
        system.AddVirtual("console");
    }

    // Takes the arguments by value, so the command can be put in front of them without touching
    // the caller's vector.
    Outcome List(std::vector<std::string> args = {}) const
    {
        args.insert(args.begin(), "list");
        return Port(args, {system.Environment()});
    }

    // Two devices for everyone; as root two for root alone and the
    // Arduino for the group dialout, else two of mode 0000.
    void GiveAway(gid_t dialout) const
    {
        // An ASSERT that fails returns from this function alone, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        const bool root = ::geteuid() == 0;
        for (const UnopenedPty* open : {&ftdi, &ft231x})
            ASSERT_EQ(::chmod(open->SlaveName().c_str(), 0666), 0);
        for (const UnopenedPty* shut : {&ch340, &uart}) {
            // Without root the tool runs as the owner of these devices, and mode 0600 would still
            // let it in; mode 0 shuts out the owner too. As root the tool runs as nobody, for whom
            // 0600 is enough.
            ASSERT_EQ(::chmod(shut->SlaveName().c_str(), root ? 0600 : 0), 0);
            // chown is called as root alone; otherwise the check compares 0 with 0 and passes.
            ASSERT_EQ(root ? ::chown(shut->SlaveName().c_str(), 0, 0) : 0, 0);
        }
        // An ordinary user cannot give a file to root, nor to a group they are not in, so the
        // Arduino keeps its owner and mode and its access text is not checked.
        if (!root)
            return;
        ASSERT_EQ(::chown(arduino.SlaveName().c_str(), 0, dialout), 0);
        ASSERT_EQ(::chmod(arduino.SlaveName().c_str(), 0660), 0);
    }

    FakeSystem system;
    UnopenedPty ftdi, ch340, arduino, ft231x, uart, phantom;
};

// Checks one adapter field by field, then on the others the fields in which they differ. The
// holder lives to the end of the test, so Ft231x is locked while the tool runs.
TEST_F(FakeMachine, ListJsonNamesEveryDeviceItsIdentityAndWhoHoldsIt)
{
    const Holder holder(ft231x.SlaveName());
    ASSERT_TRUE(holder.Ready());

    const Outcome r = List({"--json"});

    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const Json list = Json::parse(r.Out);
    ASSERT_TRUE(list.is_array());
    std::vector<std::string> names;
    for (const Json& d : list)
        names.push_back(d["name"]);
    // Compares the names as a whole vector, so both a missing or surplus device and a changed
    // order show here. The indexes used below rest on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1", "ttyUSB2"}))
        << "ttyS1 found no chip; tty0 and console have no device";
    const Json& f = list[2];
    EXPECT_EQ(f["device"], "/dev/ttyUSB0");
    // Ftdi has links under by-id and by-path; the stable name is expected to be the by-id one.
    EXPECT_EQ(f["stable_name"], ById(Ftdi));
    EXPECT_EQ(f["by_id"], Json::array({ById(Ftdi)}));
    EXPECT_EQ(f["by_path"], Json::array({"/dev/serial/by-path/" + Ftdi.ByPath}));
    // The whole object is compared, so an added key fails as well. The identity numbers are
    // strings, which keeps the leading zeros of 0403 and 00.
    EXPECT_EQ(f["usb"],
              Json({{"vendor_id", "0403"},
                    {"product_id", "6001"},
                    {"maker", "FTDI"},
                    {"product", "FT232R USB UART"},
                    {"serial", "A12345"},
                    {"interface", "00"}}));
    EXPECT_EQ(f["driver"], "ftdi_sio");
    EXPECT_EQ(f["pseudo_terminal"], false);
    EXPECT_EQ(f["may_open"], true);
    // A field with nothing to tell is expected to be there as null; an empty string would fail.
    EXPECT_EQ(f["access"], nullptr);
    EXPECT_EQ(f["held"], false);
    EXPECT_EQ(f["holder"], nullptr);
    EXPECT_EQ(f["refused"], nullptr);
    EXPECT_EQ(list[3]["usb"]["serial"], nullptr) << "the CH340 tells no serial number";
    EXPECT_EQ(list[3]["usb"]["maker"], nullptr);
    EXPECT_EQ(list[0]["driver"], "cdc_acm");
    EXPECT_EQ(list[0]["usb"]["product"], nullptr);
    EXPECT_EQ(list[0]["stable_name"], ById(Arduino));
    EXPECT_EQ(list[1]["usb"], nullptr);
    EXPECT_EQ(list[1]["driver"], "serial8250");
    EXPECT_EQ(list[1]["stable_name"], "/dev/ttyS0") << "a built-in port has no udev link: its node stays";
    EXPECT_EQ(list[4]["held"], true);
    EXPECT_EQ(list[4]["holder"], holder.Text());
}

// The same facts in lines that fit 80 columns, where a word allows.
TEST_F(FakeMachine, ListTextHasABlockForEachDevice)
{
    const Holder holder(ft231x.SlaveName());
    ASSERT_TRUE(holder.Ready());

    const Outcome r = List();

    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    // A line longer than 80 passes if no space follows its indentation, which means it is one word
    // that cannot be broken, such as a long path.
    for (const std::string& line : lines)
        EXPECT_TRUE(line.size() <= 80 || line.find(' ', line.find_first_not_of(' ')) == std::string::npos) << line;
    // The block is matched in one piece, which fixes the order of its rows, the indentation of 4
    // and the column 14 at which the values start.
    const std::string ftdiBlock = ById(Ftdi)
        + "\n"
          "    device    /dev/ttyUSB0, driver ftdi_sio\n"
          "    USB       0403:6001, FTDI, FT232R USB UART, serial number A12345\n"
          "    by path   /dev/serial/by-path/"
        + Ftdi.ByPath
        + "\n"
          "    access    you may open it\n"
          "    in use    no program holds it\n";
    EXPECT_NE(r.Out.find(ftdiBlock), std::string::npos) << r.Out;
    // With no maker the product follows the identity directly. The first line is 77 characters
    // long; " kind" would bring it to 82, so the text goes on in the next line, indented by 14 to
    // the column of the values.
    EXPECT_NE(r.Out.find("    USB       1a86:7523, USB Serial, no serial number: another adapter of its\n"
                         "              kind would get the same by-id name\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find(ById(Ft231x) + "\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("    in use    " + holder.Text() + "\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("/dev/ttyS0\n    device    /dev/ttyS0, driver serial8250\n"), std::string::npos) << r.Out;
    // The port without a chip must not appear in any block, as it is left out of the JSON list.
    EXPECT_EQ(r.Out.find("ttyS1"), std::string::npos) << r.Out;
}

// The kernel's console is refused as the console refuses it, in the same
// words; so is nothing else.
TEST_F(FakeMachine, TheSystemConsoleIsListedAsRefused)
{
    // Gives ttyS0 the device numbers of its own pseudo-terminal and names it as the active
    // console. It has to come after SetUp, which made the entry for ttyS0.
    system.MakeConsole("ttyS0", uart.SlaveName());

    const Json list = Json::parse(List({"--json"}).Out);

    ASSERT_EQ(list[1]["name"], "ttyS0");
    // Looks for a part of the sentence, so the words around it may change. A null here makes get
    // throw, which fails the test too.
    EXPECT_NE(list[1]["refused"].get<std::string>().find("the system console (ttyS0 in /sys/class/tty/console/active)"),
              std::string::npos)
        << list[1]["refused"];
    for (const std::size_t other : {0, 2, 3, 4})
        EXPECT_EQ(list[other]["refused"], nullptr) << list[other]["name"];
}

// The pseudo-terminal shares its device with ttyS0, yet it counts as an entry of its own. It is
// expected at index 5, after the others, although "pts/5" sorts before "ttyACM0": pseudo-terminals
// follow the rest, so the first five indexes hold with --pty too.
TEST_F(FakeMachine, PseudoTerminalsOnlyWhenAsked)
{
    system.AddPseudoTerminal("5", uart.SlaveName());

    const Json without = Json::parse(List({"--json"}).Out);
    const Json with = Json::parse(List({"--json", "--pty"}).Out);

    EXPECT_EQ(without.size(), 5u);
    ASSERT_EQ(with.size(), 6u);
    EXPECT_EQ(with[5]["name"], "pts/5");
    EXPECT_EQ(with[5]["device"], "/dev/pts/5");
    EXPECT_EQ(with[5]["pseudo_terminal"], true);
    EXPECT_EQ(with[5]["usb"], nullptr);
}

// How the tool names itself in the commands it suggests: by its path, as
// the build folder is not on PATH.
std::string ToolCommand() { return fs::path(OSTREL_PORT_PATH).lexically_normal().string(); }

// Root may open every device: the tool then runs as the user nobody, who
// may open only what the test gives it.
std::vector<std::string> AsAnotherUser(const std::vector<std::string>& argv)
{
    if (::geteuid() != 0)
        return argv;
    // A change of user and group leaves the supplementary groups as they were. They are cleared so
    // that a group taken over from the test's own process cannot open a device.
    std::vector<std::string> as{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    as.insert(as.end(), argv.begin(), argv.end());
    return as;
}

// Shuts some devices, lists them as a user who may not open those, and compares the reason given.
// As root this takes the tool run as nobody; as an ordinary user the tool runs directly, and the
// checks that need a change of owner are left out.
TEST_F(FakeMachine, ADeviceTheUserMayNotOpenSaysWhyAndWhatFixesIt)
{
    const bool root = ::geteuid() == 0;
    const group* dialout = ::getgrnam("dialout");
    // The trial run with --version shows whether setpriv works and whether nobody can reach the
    // program, which a closed build folder would prevent. The test is then skipped, since the
    // machine and not the tool is at fault.
    if (root
        && (!dialout
            || testing::Run(AsAnotherUser({OSTREL_PORT_PATH, "--version"}), EnvironmentWith({}), 30s).Status != 0)) {
        GTEST_SKIP() << "needs the group dialout and the user nobody able to run " << OSTREL_PORT_PATH;
    }
    ASSERT_NO_FATAL_FAILURE(GiveAway(root ? dialout->gr_gid : 0));
    struct stat info { };
    ASSERT_EQ(::stat(ch340.SlaveName().c_str(), &info), 0);
    const std::string owner = root ? "root" : ::getpwuid(::geteuid())->pw_name;
    // The group is read from the device, because a pseudo-terminal may belong to another group,
    // such as tty, than the user who opened it.
    const std::string owningGroup = root ? "root" : ::getgrgid(info.st_gid)->gr_name;
    const std::string mode = root ? "0600" : "0000";

    // The plain name Run would find the member of ::testing::Test in a test's body, hence the
    // qualifier; in this namespace testing:: means ostrel::testing.
    const Outcome r =
        testing::Run(AsAnotherUser({OSTREL_PORT_PATH, "list", "--json"}), EnvironmentWith({system.Environment()}), 30s);

    ASSERT_EQ(r.Status, 0) << r.Err;
    const Json list = Json::parse(r.Out);
    ASSERT_EQ(list.size(), 5u);
    const std::string whose =
        "Permission denied; the device belongs to user " + owner + " and group " + owningGroup + ", mode " + mode;
    EXPECT_EQ(list[3]["access"],
              whose + "; " + ToolCommand() + " udev-rule --usb 1a86:7523 writes a udev rule that gives it to a group")
        << "a USB adapter: a rule by its identity gives it to a group";
    EXPECT_EQ(list[1]["access"], whose) << "a built-in port has no USB identity for a rule";
    EXPECT_EQ(list[3]["may_open"], false);
    EXPECT_EQ(list[2]["may_open"], true);
    EXPECT_EQ(list[4]["may_open"], true);
    // Only as root did GiveAway hand the Arduino to dialout with mode 0660. There the group can
    // open the device already, so the advice is to join the group and not to write a rule.
    if (root) {
        EXPECT_EQ(
            list[0]["access"],
            "Permission denied; your user is not in the group dialout: sudo adduser nobody dialout, then log in again");
    }
}

// What an adapter tells of itself is its maker's text: a control
// character could move a terminal's cursor or retitle its window, and a
// byte that is no UTF-8 would break a JSON reader.
TEST(OddAdapter, WhatItSaysOfItselfIsShownSafely)
{
    FakeSystem system;
    const UnopenedPty pty;
    FakeUsbPort odd = Ftdi;
    // ESC ]0; up to BEL is the sequence that sets a terminal's window title, and the bytes ff and
    // fe occur in no valid UTF-8 text. One name thus tests both kinds of odd text.
    odd.Name = "Serial\x1b]0;owned\x07 \xff\xfe";
    system.AddUsb(odd, pty.SlaveName());

    const Outcome text = Port({"list"}, {system.Environment()});
    const Outcome json = Port({"list", "--json"}, {system.Environment()});

    ASSERT_EQ(text.Status, 0) << text.Err;
    // In the text output ESC and BEL each become a question mark, while the two bytes that are no
    // UTF-8 pass through unchanged.
    EXPECT_NE(text.Out.find("    USB       0403:6001, FTDI, Serial?]0;owned? \xff\xfe, serial number A12345\n"),
              std::string::npos)
        << text.Out;
    ASSERT_EQ(json.Status, 0) << json.Err;
    // JSON can carry control characters as escapes, so they come back from the parser as they
    // were; just the two invalid bytes are replaced, one U+FFFD for each.
    EXPECT_EQ(Json::parse(json.Out)[0]["usb"]["product"], "Serial\x1b]0;owned\x07 \xef\xbf\xbd\xef\xbf\xbd")
        << "each byte that is no UTF-8 becomes U+FFFD";
}

// The tree has its folders but no device in them. That is no error: the status is 0 in both forms,
// and with --json the output is an empty array and not the sentence, so a program can parse it as
// usual.
TEST(NoDevices, TheListSaysThereAreNoneAndSucceeds)
{
    const FakeSystem empty;

    const Outcome text = Port({"list"}, {empty.Environment()});
    const Outcome json = Port({"list", "--json"}, {empty.Environment()});

    EXPECT_EQ(text.Status, 0);
    EXPECT_EQ(text.Out, "No serial devices found; ostrel-port list --pty shows the pseudo-terminals too.\n");
    EXPECT_EQ(json.Status, 0);
    EXPECT_EQ(Json::parse(json.Out), Json::array());
}

// Whatever this machine has: every serial device listed is a character
// device under /dev, and each stable name leads to it. Pseudo-terminals
// come and go with the programs of the machine, so of them only their
// names are looked at.
TEST(ThisMachine, TheListIsOfItsOwnDevices)
{
    // The entry has no "=", so it names the variable without giving it the path of a tree.
    const Outcome r = Port({"list", "--json"}, {"OSTREL_SYSTEM_ROOT"});
    const Outcome ptys = Port({"list", "--json", "--pty"}, {"OSTREL_SYSTEM_ROOT"});

    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const Json& d : Json::parse(r.Out)) {
        const std::string device = d["device"];
        SCOPED_TRACE(device);
        EXPECT_TRUE(device.starts_with("/dev/"));
        EXPECT_TRUE(fs::is_character_file(device));
        // Both sides are resolved to the end of their links, so a by-id link compares equal to the
        // node it leads to, and a port whose stable name is its node compares equal to itself.
        EXPECT_EQ(fs::canonical(std::string(d["stable_name"])), fs::canonical(device));
        EXPECT_EQ(d["pseudo_terminal"], false);
    }
    ASSERT_EQ(ptys.Status, 0) << ptys.Err;
    for (const Json& d : Json::parse(ptys.Out))
        if (d["pseudo_terminal"] == true)
            EXPECT_TRUE(std::string(d["device"]).starts_with("/dev/pts/")) << d["device"];
    EXPECT_EQ(Port({"list"}, {"OSTREL_SYSTEM_ROOT"}).Status, 0);
}

// A bus folder in a fresh place: BusFolder().
class Folders : public FakeMachine {
protected:
    // Just a path: the folder is not made here, so a test can tell whether the tool made it, or
    // create it beforehand to see how the tool treats one that exists.
    fs::path BusFolder() const { return place.Path() / "bus"; }
    Outcome Folder(std::vector<std::string> args) const
    {
        // The command and the folder go in front, so the arguments a test gives follow as the
        // device and the options.
        args.insert(args.begin(), {"folder", BusFolder().string()});
        return Port(args, {system.Environment()});
    }

    TempFolder place;
};

// The first line of ostrel.INT for Ftdi, a comment that starts with an apostrophe. Lines of this
// file end in CR LF, and the node named is /dev/ttyUSB0 however the device was given.
const std::string FtdiLine =
    "' Bus folder made by ostrel-port for FTDI FT232R USB UART, serial number A12345 (USB 0403:6001, /dev/ttyUSB0)\r\n";

// However the device is named, COM1 leads to its stable name, and
// ostrel.INT names the device in its comment and the port in its port line.
TEST_F(Folders, ComOneLinksTheStableNameWhicheverWayTheDeviceIsNamed)
{
    struct Case {
        std::vector<std::string> Args;
        std::string Link;
        std::string Configuration;
    };
    // The ways to name a device: its node in the tree, the pseudo-terminal behind the node, its
    // by-path link, and its USB identity with or without the serial number. The identity 1A86 in
    // capitals has to find 1a86, and a UART, having no udev link, keeps its node as the stable
    // name.
    const Case cases[] = {
        {{(system.Root() / "dev/ttyUSB0").string()}, ById(Ftdi), FtdiLine + "COM1 9600,N,8,1\r\n"},
        {{ftdi.SlaveName()}, ById(Ftdi), FtdiLine + "COM1 9600,N,8,1\r\n"},
        {{(system.Root() / "dev/serial/by-path" / Ftdi.ByPath).string(), "--settings", "19200,E,7,2"},
         ById(Ftdi),
         FtdiLine + "COM1 19200,E,7,2\r\n"},
        {{"--usb", "0403:6001:A12345"}, ById(Ftdi), FtdiLine + "COM1 9600,N,8,1\r\n"},
        {{"--usb=1A86:7523"},
         ById(Ch340),
         "' Bus folder made by ostrel-port for USB Serial, no serial number (USB 1a86:7523, /dev/ttyUSB1)\r\n"
         "COM1 9600,N,8,1\r\n"},
        {{(system.Root() / "dev/ttyS0").string()},
         "/dev/ttyS0",
         "' Bus folder made by ostrel-port for /dev/ttyS0\r\nCOM1 9600,N,8,1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.front());
        // The tool refuses a folder that holds a COM1 already, so the result of the case before
        // has to go. On the first round there is nothing to remove, which is no error.
        fs::remove_all(BusFolder());

        const Outcome r = Folder(c.Args);

        ASSERT_EQ(r.Status, 0) << r.Err;
        // Reads the link without following it: the target is a name under the real /dev, which
        // need not exist on the machine that runs the test.
        EXPECT_EQ(fs::read_symlink(BusFolder() / "COM1"), c.Link);
        EXPECT_EQ(FileText(BusFolder() / "ostrel.INT"), c.Configuration);
        const std::vector<std::string> said = Lines(r.Out);
        ASSERT_EQ(said.size(), 2u) << r.Out;
        // Cuts the settings out of the expected port line: they start 5 characters after the last
        // "COM1 ", and 7 are taken off the rest for that prefix and the CR LF. Of the 17
        // characters of "COM1 9600,N,8,1" with its line end, 10 remain: "9600,N,8,1".
        EXPECT_EQ(said[0],
                  "made " + BusFolder().string() + ": COM1 → " + c.Link + ", ostrel.INT for COM1 at "
                      + c.Configuration.substr(c.Configuration.rfind("COM1 ") + 5,
                                               c.Configuration.size() - c.Configuration.rfind("COM1 ") - 7));
        EXPECT_TRUE(said[1].starts_with("start the console there: cd " + BusFolder().string() + " && "));
        EXPECT_TRUE(said[1].ends_with("ostrel")) << said[1];
    }
}

// With one adapter plugged in, it is the one; with several, the command
// line has to name one.
TEST(OneAdapter, AFolderWithoutADeviceIsForTheOneAdapter)
{
    FakeSystem system;
    const UnopenedPty pty, uart;
    system.AddUsb(Ftdi, pty.SlaveName());
    system.AddUart("ttyS0", "4", uart.SlaveName());
    const TempFolder place;
    // The folder exists beforehand with a file in it, to show that the tool adds to such a folder
    // and leaves the rest alone.
    fs::create_directory(place.Path() / "bus");
    place.Write("bus/notes.txt", "kept");

    const Outcome r = Port({"folder", (place.Path() / "bus").string()}, {system.Environment()});

    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(fs::read_symlink(place.Path() / "bus/COM1"), ById(Ftdi)) << "the built-in port is no adapter";
    EXPECT_EQ(FileText(place.Path() / "bus/notes.txt"), "kept") << "a folder that is there already is used";
}

// One line of error and one for each of the four adapters make five; the UART is not counted. The
// adapters come in the order of the list, so Ch340 is third, and having no serial number it is
// shown with a two-part identity.
TEST_F(Folders, SeveralAdaptersAndNoneNamedAreListedAndNothingIsMade)
{
    const Outcome r = Folder({});

    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    const std::vector<std::string> said = Lines(r.Err);
    ASSERT_EQ(said.size(), 5u) << r.Err;
    EXPECT_EQ(said[0],
              "ostrel-port: 4 USB serial adapters are plugged in; name one: " + ToolCommand() + " folder "
                  + BusFolder().string() + " DEVICE, or --usb VID:PID:SERIAL");
    EXPECT_EQ(said[1], "  " + ById(Arduino) + "  (/dev/ttyACM0, USB 2341:0043:85734323430351F0A1B2)");
    EXPECT_EQ(said[3], "  " + ById(Ch340) + "  (/dev/ttyUSB1, USB 1a86:7523)");
    EXPECT_FALSE(fs::exists(BusFolder()));
}

// One line says why; what was there stays as it was.
TEST_F(Folders, RefusalsSayWhatTheyFoundAndChangeNothing)
{
    // Prepare is kept as a function because its work has to be done inside the loop, after the
    // folder of the case before is removed. Status 1 stands for something found on the system,
    // status 2 for a command line that is wrong in itself.
    struct Case {
        const char* What;
        std::function<void()> Prepare;
        std::vector<std::string> Args;
        int Status;
        std::string Said;
    };
    const std::string bus = BusFolder().string();
    // Wraps a step so that the bus folder exists before it runs. The step is captured by value,
    // since the reference to the parameter would dangle once make has returned.
    const auto make = [&](const std::function<void()>& more) {
        return [&, more] {
            fs::create_directory(BusFolder());
            more();
        };
    };
    // The sizes in the messages follow from the files written here: "' mine" with CR LF is 8 bytes
    // and "COM2 4800,N,8,1" with CR LF is 17, which gives the 25 bytes expected.
    const Case cases[] = {
        {"a COM1 link there",
         make([&] { fs::create_symlink("/dev/ttyUSB9", BusFolder() / "COM1"); }),
         {ftdi.SlaveName()},
         1,
         bus + "/COM1 is there already, a link to /dev/ttyUSB9; nothing was changed"},
        {"an ostrel.INT there",
         make([&] { place.Write("bus/ostrel.INT", "' mine\r\nCOM2 4800,N,8,1\r\n"); }),
         {ftdi.SlaveName()},
         1,
         bus
             + "/ostrel.INT is there already, a file of 25 bytes whose port line is COM2 4800,N,8,1; nothing was "
               "changed"},
        {"a file for the folder",
         [&] { place.Write("bus", "x"); },
         {ftdi.SlaveName()},
         1,
         bus + " is there already, not a folder but a file of 1 bytes; nothing was changed"},
        {"no such device",
         [] {},
         {(place.Path() / "ttyUSB7").string()},
         1,
         place.Path().string() + "/ttyUSB7: No such file or directory; nothing was changed"},
        {"not a device",
         [&] { place.Write("plain", "x"); },
         {(place.Path() / "plain").string()},
         1,
         place.Path().string() + "/plain: not a serial port but a file; nothing was changed"},
        {"no such adapter",
         [] {},
         {"--usb", "0403:6001:B99"},
         1,
         "no adapter with the USB identity 0403:6001:B99 is plugged in; ostrel-port list shows those there are; "
         "nothing was changed"},
        {"bad settings",
         [] {},
         {ftdi.SlaveName(), "--settings", "9600,X,8,1"},
         2,
         "--settings needs settings BAUD,PARITY,DATA,STOP (settings \"9600,X,8,1\": parity \"X\" is not one of N, E, "
         "O, M, S), not "
         "\"9600,X,8,1\" (see --help)"},
        {"a bad USB identity",
         [] {},
         {"--usb", "403:6001"},
         2,
         "--usb needs a USB identity VID:PID or VID:PID:SERIAL, four hexadecimal digits each (e.g. 0403:6001), not "
         "\"403:6001\" (see --help)"},
        {"a device and --usb",
         [] {},
         {ftdi.SlaveName(), "--usb", "0403:6001"},
         2,
         "folder takes a DEVICE or --usb, not both (see --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Also clears the plain file that one of the cases puts in the folder's place.
        fs::remove_all(BusFolder());
        c.Prepare();
        // Taken after Prepare and over the whole of place, so the comparison at the end shows what
        // the tool did and not what the case set up, and would also catch a file made beside the
        // bus folder.
        const auto before = Snapshot(place.Path());

        const Outcome r = Folder(c.Args);

        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "ostrel-port: " + c.Said + "\n");
        EXPECT_EQ(Snapshot(place.Path()), before);
    }
}

// Without a fake tree: a folder for the line of a simulated node, named by
// its pseudo-terminal or by the node's link, reaches that line.
TEST(PseudoTerminalFolder, ComOneReachesTheLineGivenByPath)
{
    const TempFolder place;
    Pty line = OpenPty();
    place.Link("node-line", line.SlaveName());
    // Given the node's link, COM1 must lead to that link and not to the pseudo-terminal behind it.
    // The comment in ostrel.INT names the pseudo-terminal in both cases.
    const struct {
        std::string Given, Link;
    } cases[] = {{line.SlaveName(), line.SlaveName()},
                 {(place.Path() / "node-line").string(), (place.Path() / "node-line").string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        const fs::path bus = place.Path() / "bus";
        fs::remove_all(bus);

        const Outcome r = Port({"folder", bus.string(), c.Given}, {"OSTREL_SYSTEM_ROOT"});

        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(fs::read_symlink(bus / "COM1"), c.Link);
        EXPECT_EQ(FileText(bus / "ostrel.INT"),
                  "' Bus folder made by ostrel-port for " + line.SlaveName() + "\r\nCOM1 9600,N,8,1\r\n");
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        const int console = ::open((bus / "COM1").c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(console, 0);
        // Two bytes written through COM1 have to arrive at the other end of the line, which proves
        // that the link leads to this very pseudo-terminal.
        EXPECT_EQ(::write(console, "U\x04", 2), 2);
        ::close(console);
        EXPECT_EQ(line.ReadFor(2, 5s), "U\x04");
    }
}

// A row of the udev-rule test; Args are what follows the command's name.
struct RuleCase {
    const char* What;
    std::vector<std::string> Args;
    std::string Rule;  // the rule's line; the comments before it are checked apart
};

// Adds a fifth adapter with two ports to the four of the fixture. The copy firstPort differs in
// terminal, interface and by-id name but shares Adapter 1-6, so vendor, product and serial number
// are the same for both and the interface number alone tells them apart.
TEST_F(FakeMachine, UdevRuleMatchesTheAdapterByItsUsbIdentity)
{
    const UnopenedPty first, second;
    FakeUsbPort otherPort{"ttyUSB3", "0403",     "6010", "FTDI", "Dual RS232",
                          "FT2X",    "ftdi_sio", "1-6",  "01",   "usb-FTDI_Dual_RS232_FT2X-if01-port0",
                          ""};
    FakeUsbPort firstPort = otherPort;
    firstPort.Tty = "ttyUSB4";
    firstPort.Interface = "00";
    firstPort.ById = "usb-FTDI_Dual_RS232_FT2X-if00-port0";
    system.AddUsb(firstPort, first.SlaveName());
    system.AddUsb(otherPort, second.SlaveName());
    // The expected rules show which conditions depend on the adapter: the serial condition is left
    // out when there is no serial number, and the interface condition appears for the adapter with
    // two ports. The name after SYMLINK is made of the same parts. Without --group the group is
    // dialout.
    const RuleCase cases[] = {
        {"a serial number",
         {"--usb", "0403:6001"},
         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A12345\", "
         "GROUP=\"dialout\", MODE=\"0660\", SYMLINK+=\"ostrel-0403-6001-A12345\""},
        {"none",
         {(system.Root() / "dev/ttyUSB1").string(), "--group", "plugdev"},
         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", GROUP=\"plugdev\", "
         "MODE=\"0660\", SYMLINK+=\"ostrel-1a86-7523\""},
        {"the second port of two",
         {(system.Root() / "dev/ttyUSB3").string()},
         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6010\", ATTRS{serial}==\"FT2X\", "
         "ENV{ID_USB_INTERFACE_NUM}==\"01\", GROUP=\"dialout\", MODE=\"0660\", "
         "SYMLINK+=\"ostrel-0403-6010-FT2X-if01\""},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> args{"udev-rule"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());

        const Outcome r = Port(args, {system.Environment()});

        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::vector<std::string> lines = Lines(r.Out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.Rule);
        // The last line is the rule and those before it are comments, so the output can go into a
        // rules file as it is. Writing i + 1 < size avoids subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with("# ")) << lines[i];
        EXPECT_NE(r.Out.find("/etc/udev/rules.d/70-ostrel.rules"), std::string::npos) << r.Out;
    }
}

// Three refusals: a UART, which has no USB identity, gives status 1, while a group name with a
// space and an option of another command are mistakes in the command line and give 2. The UART is
// given by its path in the tree but named /dev/ttyS0 in the message.
TEST_F(FakeMachine, UdevRuleRefusesWhatHasNoUsbIdentity)
{
    const Outcome uart = Port({"udev-rule", (system.Root() / "dev/ttyS0").string()}, {system.Environment()});
    const Outcome group = Port({"udev-rule", "--usb", "0403:6001", "--group", "Bus Users"}, {system.Environment()});
    const Outcome option = Port({"udev-rule", "--json"}, {system.Environment()});

    EXPECT_EQ(uart.Status, 1);
    EXPECT_EQ(uart.Out, "");
    EXPECT_EQ(uart.Err,
              "ostrel-port: /dev/ttyS0 is no USB adapter; a rule by USB identity is for adapters, which "
              "ostrel-port list shows with their USB line\n");
    EXPECT_EQ(group.Status, 2);
    EXPECT_EQ(group.Out, "");
    EXPECT_EQ(option.Status, 2);
    EXPECT_EQ(option.Err, "ostrel-port: --json is no option of udev-rule (see --help)\n");
}

}  // namespace
}  // namespace ostrel::testing

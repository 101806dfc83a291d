#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QTemporaryDir>

#include <termios.h>

namespace ostrel::testing {

// A pseudo-terminal pair standing in for a serial device: the component
// opens the slave, the test plays the far end on the master.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    termios SlaveTermios() const;
    // The rate the slave is set to, custom rates included.
    unsigned long SlaveOutputBaudRate() const;

    void WriteMaster(std::string_view bytes) const;
    // Reads until count bytes came or the time is up.
    std::string ReadMaster(std::size_t count, int timeoutMs = 3000) const;
    // The device vanishes for whoever has the slave open.
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// A fresh directory made the current one for the lifetime of the object, so
// the COMn entries a test makes are seen by the component and by no one else.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    void Link(const std::string& name, const std::filesystem::path& target) const;

private:
    QTemporaryDir dir_;
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Runs the Qt event loop, which is where QSerialPort takes in received bytes,
// until done() holds or the time is up; returns done().
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs = 3000);
void PumpEventsFor(int milliseconds);

}  // namespace ostrel::testing

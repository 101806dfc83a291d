/*
 * Keeps one QCoreApplication alive for the whole run through a GoogleTest environment, registered
 * during static initialisation and owned by GoogleTest.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>

namespace {

// QSerialPort needs an application object for its event notifiers.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QCoreApplication keeps references to these, so they must outlive it.
    int argc_ = 1;
    char name_[13] = "serial_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace

#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "declarations.h"
#include "form1.h"
#include "qt_serial_component.h"
#include "recording_boxes.h"
#include "temp_folder.h"

namespace ostrel::testing {

// Writes an ostrel.INT for COM1 with these settings ("115200,N,8,1") into the
// folder and starts the console up there, its port open; form is its window.
::testing::AssertionResult StartConsole(const TempFolder& folder, const std::string& settings, Declarations& state,
                                        QtSerialComponent& serial, RecordingBoxes& boxes, std::unique_ptr<Form1>& form);

// Clicks the window's button of that design name.
::testing::AssertionResult ClickButton(const Form1& form, const char* name);

}  // namespace ostrel::testing

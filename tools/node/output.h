#pragma once

#include <string>

namespace ostrel::node {

// A line on standard output, where scripts and tests read the node.
void Say(const std::string& line);

// "ostrel-node: " and what went wrong, on standard error.
void Complain(const std::string& what);

}  // namespace ostrel::node

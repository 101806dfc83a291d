#include "output.h"

#include <cstdio>

namespace ostrel::node {

void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace ostrel::node

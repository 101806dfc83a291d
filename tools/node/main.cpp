// The node on a pseudo-terminal. What a node does lives in the core
// library; the port and its clock in the runner.

#include <cstdio>
#include <string_view>
#include <vector>

#include "end_signals.h"
#include "options.h"
#include "output.h"
#include "pty.h"
#include "runner.h"

int main(int argc, char** argv)
{
    using namespace ostrel;
    using namespace ostrel::node;

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto options = ParseOptions(args);
    if (!options) {
        Complain(options.Error() + " (see --help)");
        return 2;
    }
    if (options.Value().Help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }

    setvbuf(stdout, nullptr, _IOLBF, 0);
    CatchEndSignals();
    auto pty = Pty::Open();
    if (!pty) {
        Complain(pty.Error());
        return 1;
    }
    if (auto link = pty.Value().Publish(options.Value().Link); !link) {
        Complain(link.Error());
        return 1;
    }
    return Runner(options.Value()).Run(std::move(pty.Value()));
}

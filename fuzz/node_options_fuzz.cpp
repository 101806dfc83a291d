// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The node's option parser on arbitrary arguments (the input split at NUL
// bytes): an answer always, either an error or options within their ranges.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "options.h"

namespace {

using namespace ostrel;

void Require(bool holds, const char* what) { fuzz::Require(holds, "node_options", what); }

// The arguments: the input split at NUL bytes.
std::vector<std::string_view> Arguments(std::string_view input)
{
    std::vector<std::string_view> args;
    // The <= keeps an empty last argument: "a" followed by NUL gives "a" and "", and empty input
    // gives one empty argument.
    for (std::size_t start = 0; start <= input.size();) {
        // Without a further NUL, find returns npos, which min turns into the input's end; start
        // then passes the size and the loop stops. The views point into the input, which must
        // outlive them.
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// An absent time passes; one that is given must be above zero and neither infinite nor NaN.
bool PositiveTime(const std::optional<double>& t) { return !t || (std::isfinite(*t) && *t > 0); }

bool EachAddressOnce(const std::vector<std::uint8_t>& addresses)
{
    // Compares every pair once. An empty list passes here, so the caller checks for that
    // separately.
    for (std::size_t i = 0; i < addresses.size(); ++i)
        for (std::size_t j = i + 1; j < addresses.size(); ++j)
            if (addresses[i] == addresses[j])
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> args = Arguments(std::string_view(reinterpret_cast<const char*>(data), size));
    const Result<node::Options> r = node::ParseOptions(args);
    const Result<node::Options> again = node::ParseOptions(args);
    // A second parse exposes state carried over from the first. The errors are compared only when
    // both parses failed.
    Require(r.Ok() == again.Ok() && (r.Ok() || r.Error() == again.Error()), "the same arguments parse otherwise");
    if (!r.Ok()) {
        Require(!r.Error().empty(), "a refusal without a reason");
        return 0;
    }
    const node::Options& o = r.Value();
    Require(!o.Link.empty(), "empty link");
    Require(!o.Addresses.empty(), "no address");
    Require(EachAddressOnce(o.Addresses), "an address twice");
    Require(o.ScanRate >= 1 && (!o.Flood || *o.Flood >= 1) && (!o.Count || *o.Count >= 1), "rates and counts");
    Require(!o.Baud || *o.Baud >= 1, "baud");
    Require(PositiveTime(o.Seconds) && PositiveTime(o.UnplugAfter), "times");
    return 0;
}

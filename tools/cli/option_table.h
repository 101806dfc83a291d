// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "result.h"

// The tools' options as tables of names, so that every tool takes
// "--name value" and "--name=value" alike and refuses what it does not know
// in the same words. Each option is declared once, with the lines its help
// gives it: the parser, the --help text and the man page made from it
// cannot differ.
namespace ostrel::cli {

// An option as given: "--name value" or "--name=value".
struct Argument {
    std::string_view Name;
    std::optional<std::string_view> Value;
};

Argument Split(std::string_view arg);

// "unknown option ARG".
Failure UnknownOption(std::string_view arg);

// One option's lines of the help: the term, padded to `column`, before the
// first line of `text`, the other lines indented to it.
std::string HelpLines(const std::string& term, std::string_view text, std::size_t column);

template <typename Options>
class OptionTable {
public:
    using Flag = std::function<void(Options&)>;
    // Sets a field from the option's value. The failure reads after the
    // option's name: "--seconds needs ...".
    using Setter = std::function<Result<>(Options&, std::string_view)>;

    // An option's place in the help: "--to ADDRESS" and its lines.
    struct HelpEntry {
        std::string Term;
        std::string Text;
    };

    std::map<std::string_view, Flag> Flags;
    std::map<std::string_view, Setter> Valued;
    // An argument, whole, that names neither a flag nor a valued option:
    // a tool's words, or an unknown option.
    Setter Other = [](Options&, std::string_view arg) -> Result<> { return UnknownOption(arg); };
    // "--flag=value" is an unknown option rather than a flag that takes no
    // value, for a tool whose flags are words matched whole.
    bool FlagsMatchedWhole = false;
    // In the order the help lists them.
    std::vector<HelpEntry> Entries;

    // A flag under its names ("-h, --help"); `help` is its lines as the
    // help lays them out, joined by newlines.
    void AddFlag(std::string_view names, Flag set, std::string help)
    {
        for (const auto name : NamesOf(names))
            Flags.emplace(name, set);
        Entries.push_back({std::string(names), std::move(help)});
    }

    // An option that takes a value, which the help calls `value`.
    void AddValued(std::string_view name, std::string_view value, Setter set, std::string help)
    {
        Valued.emplace(name, std::move(set));
        Entries.push_back({std::string(name) + " " + std::string(value), std::move(help)});
    }

    // -h, --help and --version, which every tool takes, last in the help;
    // `version` is what the help says --version prints.
    void AddHelpAndVersion(std::string version = "the program's name and version")
    {
        AddFlag(
            "-h, --help", [](Options& o) { o.Help = true; }, "this text");
        AddFlag(
            "--version", [](Options& o) { o.Version = true; }, std::move(version));
    }

    // The help's "Options:" paragraph, each option's lines starting at
    // `column`; a term too long for it stands on a line of its own.
    std::string Help(std::size_t column) const
    {
        std::string out = "Options:\n";
        for (const auto& [term, text] : Entries)
            out += HelpLines("  " + term, text, column);
        return out;
    }

    // Goes through the arguments once; the first bad one ends it.
    Result<> Parse(Options& o, std::span<const std::string_view> args) const
    {
        for (std::size_t i = 0; i < args.size(); ++i)
            if (auto taken = Take(o, args, i); !taken)
                return taken;
        return {};
    }

private:
    static std::vector<std::string_view> NamesOf(std::string_view names)
    {
        std::vector<std::string_view> out;
        for (auto comma = names.find(", "); comma != std::string_view::npos; comma = names.find(", ")) {
            out.push_back(names.substr(0, comma));
            names.remove_prefix(comma + 2);
        }
        out.push_back(names);
        return out;
    }

    // The flag given as arg, split into its name and value.
    Result<> TakeFlag(Options& o, const Flag& set, std::string_view arg, const Argument& split) const
    {
        if (split.Value && FlagsMatchedWhole)
            return Other(o, arg);
        if (split.Value)
            return Failure{std::string(split.Name) + " takes no value"};
        set(o);
        return {};
    }

    // Takes the option at i, and its value after it if it has one.
    Result<> Take(Options& o, std::span<const std::string_view> args, std::size_t& i) const
    {
        const Argument split = Split(args[i]);
        auto [name, value] = split;
        if (const auto f = Flags.find(name); f != Flags.end())
            return TakeFlag(o, f->second, args[i], split);
        const auto s = Valued.find(name);
        if (s == Valued.end())
            return Other(o, args[i]);
        if (!value && i + 1 == args.size())
            return Failure{std::string(name) + " needs a value"};
        if (!value)
            value = args[++i];
        if (auto set = s->second(o, *value); !set)
            return Failure{std::string(name) + " " + set.Error() + ", not \"" + std::string(*value) + "\""};
        return {};
    }
};

// A setter that takes a whole number of type T from min on into field (a
// member of the options, or a function giving the place); what the option
// needs is `what`: "an address 0..255".
template <typename T, typename Field>
auto Number(Field field, T min, const char* what)
{
    return [=](auto& o, std::string_view v) -> Result<> {
        const auto n = Whole<T>(v, min);
        if (!n)
            return Failure{std::string("needs ") + what};
        std::invoke(field, o) = *n;
        return {};
    };
}

// A setter that takes a time in seconds into field.
template <typename Field>
auto Time(Field field)
{
    return [=](auto& o, std::string_view v) -> Result<> {
        auto s = Seconds(v);
        if (!s)
            return Failure{s.Error()};
        std::invoke(field, o) = s.Value();
        return {};
    };
}

// A setter that takes any text but an empty one into a text field; `what`
// is what the option needs: "a path", "a file".
template <typename Options, typename Field>
typename OptionTable<Options>::Setter NonEmpty(Field Options::*field, const char* what)
{
    return [field, what](Options& o, std::string_view v) -> Result<> {
        if (v.empty())
            return Failure{std::string("needs ") + what};
        o.*field = std::string(v);
        return {};
    };
}

}  // namespace ostrel::cli

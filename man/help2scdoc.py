#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a tool's man page in scdoc from its own --help text, so that the
page and the help cannot differ. The help's parts become the page's
sections: the usage lines the SYNOPSIS, the paragraphs up to "Options:"
the NAME (the first sentence) and DESCRIPTION, "Options:" the OPTIONS, a
paragraph about standard output or error the OUTPUT, "Exit status:" the
EXIT STATUS, every other paragraph more of the DESCRIPTION. Indented lines outside the options are kept as they are laid
out; the rest is prose."""

import argparse
import re
import subprocess
import sys

OPTION = re.compile(r"^  (-\S.*?)(?: {2,}(\S.*))?$")
CONTINUATION = re.compile(r"^ {4,}(\S.*)$")


def escape(text):
    """Marks scdoc reads as formatting, and a leading "-" or "." it would read
    as a list, taken as they are."""
    return re.sub(r"^([-.])", r"\\\1", re.sub(r"([\\*_])", r"\\\1", text))


def paragraphs(text):
    return [p.splitlines() for p in re.split(r"\n\s*\n", text.strip("\n")) if p.strip()]


def runs(lines):
    """The paragraph as runs of prose and of laid-out (indented) lines."""
    out = []
    for line in lines:
        literal = line.startswith(" ")
        if out and out[-1][0] == literal:
            out[-1][1].append(line)
        else:
            out.append((literal, [line]))
    return out


def prose_and_layout(lines):
    blocks = []
    for literal, run in runs(lines):
        if literal:
            indent = min(len(line) - len(line.lstrip(" ")) for line in run)
            # scdoc reads a backslash as an escape even here.
            laid_out = "\n".join(line[indent:].replace("\\", "\\\\") for line in run)
            blocks.append("```\n" + laid_out + "\n```")
        else:
            blocks.append(escape(" ".join(line.strip() for line in run)))
    return "\n\n".join(blocks)


def option_term(term):
    def one(form):
        name, _, value = form.partition(" ")
        return f"*{escape(name)}*" + (f" _{escape(value)}_" if value else "")

    return ", ".join(one(form.strip()) for form in term.split(", "))


def options(lines):
    entries = []
    for line in lines[1:]:
        option = OPTION.match(line)
        if option:
            entries.append([option_term(option.group(1).strip()), [option.group(2) or ""]])
            continue
        more = CONTINUATION.match(line)
        if not entries or not more:
            sys.exit(f"help2scdoc: an options line neither starts nor continues an option: {line!r}")
        entries[-1][1].append(more.group(1))
    return "\n\n".join(f"{term}\n\t{escape(' '.join(w for w in text if w))}" for term, text in entries)


def synopsis(lines, name):
    """One line of the SYNOPSIS for each form the usage gives."""
    forms = []
    for line in lines:
        usage = line.removeprefix("Usage:").strip()
        if not usage.startswith(name):
            sys.exit(f"help2scdoc: the usage line does not name {name}: {line!r}")
        forms.append(f"*{escape(name)}*" + escape(usage[len(name):]).replace("[options]", "[_options_]"))
    return "\n\n".join(forms)


def split_exit_status(part):
    """A paragraph whose later line begins "Exit status:" is two."""
    for i, line in enumerate(part[1:], 1):
        if line.startswith("Exit status:"):
            return [part[:i], part[i:]]
    return [part]


def summary(description):
    """The description's first sentence up to its first comma, for NAME."""
    words = " ".join(line.strip() for line in description)
    sentence = re.split(r"[.,]", words, maxsplit=1)[0]
    return sentence[0].lower() + sentence[1:]


OUTPUT_PARAGRAPH = re.compile(r"^(Output on|Lines on standard output|On standard error)")


def page(help_text, name, section, footer, see_also, files):
    parts = paragraphs(help_text)
    starts = [part[0] for part in parts]
    if not starts or not starts[0].startswith("Usage:") or "Options:" not in starts[2:]:
        sys.exit("help2scdoc: the help does not begin with a usage line, a description and Options:")
    options_at = starts.index("Options:")
    sections = {"DESCRIPTION": [prose_and_layout(p) for p in parts[1:options_at]], "OUTPUT": [], "EXIT STATUS": []}
    for part in (piece for p in parts[options_at + 1:] for piece in split_exit_status(p)):
        if part[0].startswith("Exit status:"):
            part = [part[0].removeprefix("Exit status:").strip()] + part[1:]
            sections["EXIT STATUS"].append(prose_and_layout(part))
        elif OUTPUT_PARAGRAPH.match(part[0]):
            sections["OUTPUT"].append(prose_and_layout(part))
        else:
            sections["DESCRIPTION"].append(prose_and_layout(part))
    out = [f'{name}({section}) "{footer}"', "", "# NAME", "", f"{escape(name)} - {escape(summary(parts[1]))}", ""]
    out += ["# SYNOPSIS", "", synopsis(parts[0], name), ""]
    out += ["# DESCRIPTION", "", "\n\n".join(sections["DESCRIPTION"]), ""]
    out += ["# OPTIONS", "", options(parts[options_at]), ""]
    for title in ("OUTPUT", "EXIT STATUS"):
        if sections[title]:
            out += [f"# {title}", "", "\n\n".join(sections[title]), ""]
    if files:
        out += ["# FILES", "", "\n\n".join(f"_{escape(path)}_\n\t{escape(what)}" for path, what in files), ""]
    if see_also:
        out += ["# SEE ALSO", "", ", ".join(f"*{escape(p.split('(')[0])}*({p.split('(')[1]}" for p in see_also), ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--name", required=True)
    parser.add_argument("--section", default="1")
    parser.add_argument("--footer", required=True)
    parser.add_argument("--see-also", action="append", default=[])
    parser.add_argument("--file", nargs=2, action="append", default=[], metavar=("PATH", "WHAT"))
    parser.add_argument("--replace", nargs=2, action="append", default=[], metavar=("BUILT", "INSTALLED"),
                        help="a path of the build that the installed program has elsewhere")
    parser.add_argument("--output", required=True)
    parser.add_argument("program", help="the program; it is run with --help")
    args = parser.parse_args()
    help_text = subprocess.run([args.program, "--help"], check=True, capture_output=True, text=True).stdout
    for built, installed in args.replace:
        help_text = help_text.replace(built, installed)
    text = page(help_text, args.name, args.section, args.footer, args.see_also, args.file)
    with open(args.output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()

// A program's section of the settings file as the command-line words it
// stands for: "mpd = host" is "--mpd=host", "grab = yes" is "--grab" and
// "grab = no" nothing, so each program reads its settings with its own
// option parser and words its values' problems once.
//
// Plain functions over their arguments; any thread.
#pragma once

#include "SettingsFile.h"

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct SettingsWord {
    std::string word;
    int line = 0;
};

// The words of [section], in file order. Keys are the long names of
// options (exactly, no abbreviations) other than those in notSettings
// (help, version, config). B_BAD_VALUE with "PATH:LINE: ..." in *problem
// for an unknown key or a flag whose value is not yes or no.
status_t SettingsWords(const SettingsFile& file, std::string_view section,
    std::span<const option> options, std::span<const std::string_view> notSettings,
    std::vector<SettingsWord>* words, std::string* problem);

// A parser's problem as said of a line of the file rather than of the
// command line: "PATH:LINE: problem" without a trailing "(try --help)".
std::string SettingsWordProblem(const SettingsFile& file, const SettingsWord& word,
    std::string_view problem);

}  // namespace kit

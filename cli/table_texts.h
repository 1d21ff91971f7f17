// Texts made from the option table (cli/option_table.h) for other programs: the bash
// completion and the fuzzers' dictionary. The checked-in copies (data/, fuzz/) are
// compared with these by the tests, and rewritten with `mazegen-tables`.
#pragma once

#include <string>

#include "maze/library_export.h"

namespace cli {

// A bash completion script for mazegen-cli: every option by its long names, its short
// name and its aliases; the fixed words of an option that has them; file names where the
// value is a file; nothing where it is a number or a text.
MAZEGEN_INTERNAL std::string completionScript();

// A libFuzzer dictionary: every option's names as typed ("--length", "-s", "--columns=")
// and every fixed word an option takes, format names included.
MAZEGEN_INTERNAL std::string fuzzDictionary();

}  // namespace cli

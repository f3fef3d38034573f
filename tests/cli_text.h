#pragma once
// The command line's English for the core's messages, for the tests of its output.

#include <string>

#include "cli/messages.h"

namespace zormin::testing {

// A message of the core as the command line shows it in English, the tests'
// language (the test process itself stays in the "C" locale).
inline std::string CliText(MessageId id) { return cli::LocalText(id); }

}  // namespace zormin::testing

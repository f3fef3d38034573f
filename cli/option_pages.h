#pragma once
// The files that tell the shell and the reader of the manual which options
// zormin-cli takes, made from the tables of commands and options
// (cli/command_table.h) when the program is built, so that they name exactly
// the options the program reads.

#include <string>
#include <string_view>

namespace zormin::cli {

// The bash completion of zormin-cli: the commands, each command's options,
// what each option's value can be, and the FILEs or the FOLDER after them.
std::string CompletionScript();

// The manual page from its template, in which a line
//   @SYNOPSIS@
// becomes a synopsis of each way of calling each command, as its usage in
// the help shows it, and a line such as
//   @OPTION --upper --lower@   @OPTION --file name@   @OPTION --line-ends keep|crlf@
// becomes the start of that entry of OPTIONS (".TP", the option's spellings,
// short ones first, with its value as the page calls it), followed by the
// commands that take it where not every command does. Every option of the
// tables has one such line. A line
//   @EXIT_STATUS@
// becomes the entries of EXIT STATUS, each status with its meaning as the
// help tells it. false, with `error`, for a template without @SYNOPSIS@ or
// @EXIT_STATUS@, or that names
// an option no command takes, names one twice or leaves one out, or gives a
// value to an option that takes none (or none to one that takes one).
bool FillManPage(std::string_view pageTemplate, std::string& page, std::string& error);

}  // namespace zormin::cli

// Writes the files made from zormin-cli's tables of commands and options,
// when the program is built:
//   zormin-cli-pages completion OUT       the bash completion
//   zormin-cli-pages man TEMPLATE OUT     the manual page from its template
// OUT is written whole under another name and then renamed, so that a build
// stopped halfway leaves no half file that looks made.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/option_pages.h"

namespace {

bool WriteWhole(const std::filesystem::path& out, const std::string& text) {
  const std::filesystem::path next = out.string() + ".new";
  {
    std::ofstream file(next, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(next, out, error);
  return !error;
}

int Usage() {
  std::cerr << "usage: zormin-cli-pages completion OUT | man TEMPLATE OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  std::string text;
  std::filesystem::path out;
  if (what == "completion" && argc == 3) {
    text = zormin::cli::CompletionScript();
    out = argv[2];
  } else if (what == "man" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string pageTemplate{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in) {
      std::cerr << "zormin-cli-pages: " << argv[2] << ": cannot be read\n";
      return 1;
    }
    std::string error;
    if (!zormin::cli::FillManPage(pageTemplate, text, error)) {
      std::cerr << "zormin-cli-pages: " << argv[2] << ": " << error << '\n';
      return 1;
    }
    out = argv[3];
  } else {
    return Usage();
  }
  if (!WriteWhole(out, text)) {
    std::cerr << "zormin-cli-pages: " << out.string() << ": cannot be written\n";
    return 1;
  }
  return 0;
}

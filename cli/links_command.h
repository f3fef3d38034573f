#pragma once
// The links of a renaming: what names --upper|--lower says of the
// references in the pages of its folder (or tree) to the files it renames,
// and how --update-links rewrites them.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/work_folders.h"
#include "work/site_links.h"

namespace zormin::cli {

class NameLinks {
 public:
  // Finds the files the renaming works on (the targets of the folder, or of
  // every folder of the tree) and the pages of each folder (--pages), and
  // counts the references of those pages that would find nothing after the
  // renaming (FindLinksToFollow).
  bool Plan(const CommandArgs& args, WorkFolders& folders);
  // Says how many references would stop matching (none said when none would).
  void Tell(const CommandArgs& args) const;
  // After the renaming: rewrites the references that name a renamed file in
  // other case than it now has, in the pages as they are now named; run
  // again after a renaming that was killed before its links, it rewrites
  // them then. False when some page
  // could not be rewritten (told).
  bool Rewrite(const CommandArgs& args, WorkFolders& folders, ConsoleSink& sink);
  // --dry-run: the rewritten lines.
  void Preview(const CommandArgs& args, WorkFolders& folders, ConsoleSink& sink);
  // --diff: each renaming, and with --update-links each page's change, as
  // git diff prints them. False when something could not be printed.
  bool Diff(const CommandArgs& args, WorkFolders& folders);

 private:
  Renaming m_renaming;     // every file the renaming works on, now and after
  Respellings m_respell;   // those whose names change
  Respellings m_follow;    // the links that follow them, as written, to where they lead after
  std::vector<FolderPages> m_names;  // the pages of each folder
  std::size_t m_references = 0;
  std::size_t m_pages = 0;
  // A page or a folder that could not be read when the links were counted:
  // the rewriting reads every page again, and tells what it cannot read.
  bool m_unread = false;
  // The folders whose pages could not all be listed, and why.
  std::vector<std::pair<std::string, FileListResult>> m_unlisted;
};

}  // namespace zormin::cli

#pragma once
// The links between the pages of a folder, or of a tree, and its files, as a
// server that tells case apart finds them: the references that name no file
// with exactly that name, the one file whose name differs only in case, and
// a page's bytes with its references to files given new names rewritten.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/open_folder.h"
#include "messages/message.h"
#include "text/case_mode.h"
#include "text/charset.h"
#include "text/link_scan.h"

namespace zormin {

// The names of the folders of a tree, each folder read once, when a link
// first leads into it. Folders are opened from the top one part at a time,
// never through a symbolic link: a link names a file like any other, but
// nothing is looked up beyond one.
class SiteNames {
 public:
  explicit SiteNames(const OpenFolder& top) : m_top(top) {}

  enum class Found {
    Exactly,      // every part of the path names an entry with exactly its bytes
    CaseDiffers,  // some part does not, but one entry differs from it only in case
    Missing,      // some part names nothing, not even in other case (or more than one)
    Unchecked,    // a folder on the way cannot be read, or is a link
  };
  struct Lookup {
    Found found = Found::Missing;
    std::string existing;  // CaseDiffers: the path as the entries spell it
  };

  // Where `target` (a path from the top, ResolveLinkPath; a trailing "/"
  // for a folder, "" the top itself) stands among the entries.
  Lookup Find(const std::string& target);

  // The folders (from the top) that could not be read for another reason
  // than that they are links or closed to the user, and why: the targets in
  // them were not judged, and a command that relies on them has failed.
  const std::vector<std::pair<std::string, std::error_code>>& errors() const { return m_errors; }

 private:
  struct Folder {
    bool readable = false;
    std::set<std::string> files;    // every entry that is not a folder (links too)
    std::set<std::string> folders;  // real folders, to be gone into
    std::set<std::string> links;    // symbolic links (among `files`)
    // Each entry's name in lower case, with the names that give it.
    std::map<std::string, std::vector<std::string>> folded;
  };
  const Folder& Read(const std::string& relative);

  const OpenFolder& m_top;
  std::map<std::string, Folder> m_folders;
  std::vector<std::pair<std::string, std::error_code>> m_errors;
};

// A reference of a page to a file of the tree, looked up.
struct SiteLink {
  LinkReference reference;
  std::string target;  // the file it names, from the top
  SiteNames::Lookup lookup;
};

// The Local references of `page` (the bytes of the page `pageName` in the
// folder `pageFolder`, a path from the top: "" or "a/b/"), each looked up
// in `names`. A reference that leaves the tree ("../" above the top) is not
// among them, nor are those of a page with a <base href>, which resolves
// its links from somewhere else.
std::vector<SiteLink> FindSiteLinks(SiteNames& names, std::string_view pageFolder, std::string_view page,
                                    Encoding encoding);

// New spellings of files of the tree: the target as a reference resolves
// it, to the target as it is to be written.
using Respellings = std::map<std::string, std::string>;

// What RewriteSiteLinks did to a page.
struct RewrittenPage {
  std::string text;          // the page with its references rewritten
  std::size_t rewritten = 0; // references given a new spelling
  std::size_t refused = 0;   // references that would need more than their letters' case changed
  // Each reference rewritten: its line, and its path part before and after.
  struct Change {
    std::size_t line = 0;
    std::string before, after;
  };
  std::vector<Change> changes;
};

// `page` (in the folder `pageFolder`) with each Local reference whose target
// `respell` holds rewritten to the new spelling, only the letters of its
// path part changing case: every other byte of the page stays.
RewrittenPage RewriteSiteLinks(std::string_view pageFolder, std::string_view page, Encoding encoding,
                               const Respellings& respell);

// The bytes of the page `name` of `folder`, read whole: never through a
// symbolic link, a regular file only, up to kRewriteLimit.
struct PageBytes {
  std::string bytes;
  std::error_code error;
};
PageBytes ReadPage(const OpenFolder& folder, const std::string& name);

// What RewritePages did.
struct PagesRewritten {
  std::size_t changed = 0;  // pages given new bytes
  bool failed = false;      // some page could not be (told)
  std::vector<bool> done;   // for each page: it was rewritten (or needed nothing)
};

// Rewrites the references of the pages `names` of `folder` (at `relative`
// from the top, "" or "a/b/") to the files `respell` names, as
// RewriteSiteLinks does, each page replaced as a conversion replaces a file
// (ConvertFile): atomically, with its owner, mode and attributes, made
// durable unless `sync` is off, and a page changed while it was read is
// read again, so that no edit made meanwhile is undone. Pages are worked on
// side by side by `jobs` threads (0: one a processor) and told of in order;
// a failure is told to `sink` under the page's name.
// The folder is held (OpenFolder::Lock) meanwhile, unless the caller holds
// it already (`held`); while another run holds it, nothing is rewritten.
PagesRewritten RewritePages(const OpenFolder& folder, const std::string& relative,
                            const std::vector<std::string>& names, Encoding encoding, const Respellings& respell,
                            bool sync, unsigned jobs, MessageSink& sink, bool held = false);

// A renaming: each file it works on, by its path from the top now, and by
// its path after it (the same where its name is in the case already).
using Renaming = std::map<std::string, std::string>;

// The pages of one folder of a tree: the folder from the top ("" or
// "a/b/") and the pages' names in it.
struct FolderPages {
  std::string relative;
  std::vector<std::string> names;
};

// The folder `relative` ("" or "a/b/") of `top` to read in: `top` itself,
// or its subfolder, opened into `sub` never through a symbolic link.
const OpenFolder& FolderToRead(const OpenFolder& top, const std::string& relative, OpenFolder& sub);

// The references of `pages` that find nothing after `renaming`: those that
// name one of its files, exactly or in other case (where that is the only
// file so named), and are not spelled as the file's path after it. A
// reference broken only by case before the renaming follows the file too,
// and so does one that a killed renaming left behind.
struct LinksToFollow {
  Respellings follow;          // each such target as written, to the file's path after
  std::size_t references = 0;  // how many references
  std::size_t pages = 0;       // the pages that hold them
  bool unread = false;         // a page or a folder could not be read: its links are not counted
};
LinksToFollow FindLinksToFollow(const OpenFolder& top, const std::vector<FolderPages>& pages,
                                const Renaming& renaming, Encoding encoding);

// After `renaming`, whatever part of it was done: the references of `pages`
// (named as they were before it) that name a file it renamed in other case
// than that file has now. A file that kept its name (its new one was taken)
// keeps its links; a page renamed itself is read under its new name. Run
// again after a renaming killed before its links, it finds them then.
struct LinksAfterRenaming {
  Respellings respell;              // each such target as written, to the file's path now
  std::vector<FolderPages> pages;   // the pages that hold them, as they are named now
  struct Unread {
    std::string path;               // from the top: a page, or a folder ("a/b/") that could not be opened
    std::error_code error;
    bool folder = false;
  };
  std::vector<Unread> unread;       // what could not be read, in order: its links are left as they are
  // The folders the links lead into that could not be read: which files
  // were renamed there, and where their links lead, is not known.
  std::vector<std::pair<std::string, std::error_code>> unknown;
};
LinksAfterRenaming FindLinksAfterRenaming(const OpenFolder& top, const Renaming& renaming,
                                          const std::vector<FolderPages>& pages, Encoding encoding);

// The links of the pages of one folder to the files of that folder that a
// renaming gives new names: what is asked before the renaming, and
// rewritten after it.
struct LinksToRenamed {
  Renaming renaming;           // each file the renaming works on
  std::size_t references = 0;  // the pages' references that would find nothing after it
  std::size_t pages = 0;       // the pages that hold them
};

// `names` of `folder` are to be given their names in `mode` case; `pages`
// are the folder's pages. A page that cannot be read counts nothing (its
// failure is told when it is rewritten).
LinksToRenamed FindLinksToRenamed(const OpenFolder& folder, const std::vector<std::string>& names, CaseMode mode,
                                  const std::vector<std::string>& pages);

// After the renaming, with the folder still held: the references of `pages`
// (named as they were before it) to the files that were renamed are
// rewritten (FindLinksAfterRenaming, RewritePages); a page that cannot be
// read is told to `sink` and fails it.
PagesRewritten UpdateLinksToRenamed(const OpenFolder& folder, const LinksToRenamed& links,
                                    const std::vector<std::string>& pages, MessageSink& sink);

}  // namespace zormin

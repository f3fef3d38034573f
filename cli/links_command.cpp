// zormin-cli links, and the links of a renaming (names --update-links): the
// references of a folder's pages to its files, on a server that tells case
// apart.

#include "cli/links_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/preview.h"
#include "cli/work_folders.h"
#include "files/convert_file.h"
#include "text/unified_diff.h"
#include "work/name_case.h"
#include "work/site_links.h"

namespace zormin::cli {

namespace {

// "PAGE:LINE: \"PATH\"": where a reference stands, as compilers say where an
// error is.
std::string Where(std::string_view page, std::size_t line, std::string_view path) {
  return ShowListedName(page) + ":" + std::to_string(line) + ": \"" + ShowListedName(path) + "\"";
}

// The bytes of the page `name` of `folder`, shown as `shown`; nothing for a
// page that cannot be read, which is said and sets `failed`, and nothing,
// without a word, for a page that is a symbolic link: what it leads to is
// read under its own name where it is part of the site, and is no business
// of ours where it is not.
std::optional<std::string> ReadPageOrSay(const OpenFolder& folder, const std::string& name, const std::string& shown,
                                         bool& failed) {
  PageBytes page = ReadPage(folder, name);
  if (page.error == MakeError(FolderError::SymbolicLink)) return std::nullopt;
  if (page.error) {
    Say(ShowName(shown), page.error.message());
    failed = true;
    return std::nullopt;
  }
  return std::move(page.bytes);
}

// The references of `pages` (in `folder`) that RewriteSiteLinks changes:
// looked at in memory, printed (--dry-run: PAGE:LINE: "OLD" -> "NEW";
// --diff: the page's change), or written.
struct Rewriter {
  const CommandArgs& args;
  const Respellings& respell;
  ConsoleSink& sink;
  PreviewPrinter printer{args.preview, sink};
  std::size_t references = 0;  // rewritten, or that would be (not those of a page that failed)
  std::size_t pages = 0;       // the pages that hold them
  std::size_t refused = 0;     // references that cannot be rewritten by their letters' case
  bool failed = false;

  // The pages of `folder` with references to rewrite: looked at, and said
  // where a preview asks; written with `write`.
  void Folder(const OpenFolder& folder, const std::string& relative, const std::vector<std::string>& names,
              bool write) {
    std::vector<std::string> changing;
    std::vector<std::size_t> counts;  // the references of each page changing
    for (const std::string& name : names) {
      std::optional<std::string> page = ReadPageOrSay(folder, name, relative + name, failed);
      if (!page) continue;
      const RewrittenPage rewritten = RewriteSiteLinks(relative, *page, args.encoding, respell);
      refused += rewritten.refused;
      for (const RewrittenPage::Change& change : rewritten.changes) {
        if (args.preview.dryRun) {
          PrintOut(Where(relative + name, change.line, change.before) + " -> \"" + ShowListedName(change.after) +
                   "\"\n");
        }
      }
      if (rewritten.changes.empty()) continue;
      if (!write) {
        references += rewritten.changes.size();
        ++pages;
      }
      counts.push_back(rewritten.changes.size());
      if (args.preview.diff) {
        FilePreview preview{true, *page, rewritten.text};
        printer.File(relative + name, preview);
      }
      changing.push_back(name);
    }
    if (!write || changing.empty()) return;
    TreeSink tree(sink, changing.size());
    tree.Enter(relative, changing.size());
    const PagesRewritten done =
        RewritePages(folder, relative, changing, args.encoding, respell, args.sync, args.jobs, tree);
    if (done.failed) failed = true;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (i < done.done.size() && done.done[i]) {
        references += counts[i];
        ++pages;
      }
    }
  }
};

}  // namespace

int RunLinks(const CommandArgs& parsed) {
  if (!CheckWords(parsed, "links", false)) return kExitUsage;
  const bool preview = parsed.preview.dryRun || parsed.preview.diff;
  if (preview && !parsed.fix) {
    UsageError(_("--dry-run and --diff show what --fix would write: add --fix"));
    return kExitUsage;
  }
  if (parsed.fix && parsed.preview.check) {
    UsageError(_("--check and --fix exclude each other"));
    return kExitUsage;
  }
  WorkFolders folders(parsed, {});
  if (!folders.Open()) return kExitFailed;
  ConsoleSink sink(std::nullopt, parsed.quiet);
  sink.NameTheList(parsed.fileType, *parsed.folder);
  SiteNames names(folders.top());
  std::size_t pages = 0, references = 0, broken = 0, caseOnly = 0;
  bool failed = false;
  Respellings respell;
  std::vector<FolderPages> toFix;
  folders.ForEach([&](FolderWork& one) {
    std::vector<std::string> fixing;
    for (const std::string& name : one.list.names()) {
      std::optional<std::string> page = ReadPageOrSay(*one.folder, name, one.relative + name, failed);
      if (!page) continue;
      ++pages;
      const std::vector<SiteLink> links = FindSiteLinks(names, one.relative, *page, parsed.encoding);
      // What each link that differs only in case would say, written as
      // --fix writes it: from the page, in the page's own spelling.
      Respellings ofPage;
      for (const SiteLink& link : links) {
        if (link.lookup.found == SiteNames::Found::CaseDiffers) ofPage[link.target] = link.lookup.existing;
      }
      const RewrittenPage fixed = ofPage.empty() ? RewrittenPage{} : RewriteSiteLinks(one.relative, *page, parsed.encoding, ofPage);
      std::size_t nextChange = 0;
      for (const SiteLink& link : links) {
        ++references;
        const SiteNames::Found found = link.lookup.found;
        if (found == SiteNames::Found::Exactly || found == SiteNames::Found::Unchecked) continue;
        ++broken;
        const std::string_view path =
            std::string_view(*page).substr(link.reference.pathOffset, link.reference.pathLength);
        std::string line = Where(one.relative + name, link.reference.line, path) + ": ";
        if (found == SiteNames::Found::CaseDiffers) {
          ++caseOnly;
          std::string suggested = link.lookup.existing;  // from the top, where the link cannot say it
          if (nextChange < fixed.changes.size() && fixed.changes[nextChange].line == link.reference.line &&
              fixed.changes[nextChange].before == path) {
            suggested = fixed.changes[nextChange++].after;
          }
          line += FillIn(_("no such file; \"%s\" differs only in case"), {ShowListedName(suggested)});
          respell[link.target] = link.lookup.existing;
          fixing.push_back(name);
        } else {
          line += _("no such file");
        }
        if (!preview) PrintOut(line + "\n");
      }
    }
    fixing.erase(std::unique(fixing.begin(), fixing.end()), fixing.end());
    if (!fixing.empty()) toFix.push_back({one.relative, std::move(fixing)});
    return true;
  });
  if (folders.failed()) failed = true;
  // A folder the links lead into that could not be read: its links were
  // not judged, and none is fixed on a partial view.
  for (const auto& [relative, error] : names.errors()) {
    ReportFolder(Shown(parsed, relative), "", error);
    failed = true;
  }
  if (pages == 0 && !failed) {
    TellNoFiles(sink);
    failed = true;
  }
  if (folders.ReportCutShort()) failed = true;

  std::size_t rewritten = 0;
  if (parsed.fix && !toFix.empty() && names.errors().empty()) {
    // The pages are rewritten folder by folder (the walk's descriptors of
    // the subfolders are let go by now).
    Rewriter rewriter{parsed, respell, sink};
    for (const FolderPages& folder : toFix) {
      OpenFolder sub;
      const OpenFolder& opened = FolderToRead(folders.top(), folder.relative, sub);
      if (!opened.IsOpen()) {
        ReportFolder(Shown(parsed, folder.relative), "", opened.error());
        failed = true;
        continue;
      }
      rewriter.Folder(opened, folder.relative, folder.names, !preview);
    }
    sink.EndRun();
    if (rewriter.failed || rewriter.printer.failed()) failed = true;
    rewritten = rewriter.references;
  }
  if (!parsed.quiet) {
    // Each figure in its own number: "1 page, 2 links to files of the folder: ...".
    std::string line = FillIn(_("%s, %s: %s (%s)"),
                              {Counted("%s page", "%s pages", pages),
                               Counted("%s link to files of the folder", "%s links to files of the folder", references),
                               Counted("%s names no file", "%s name no file", broken),
                               Counted("%s differs only in case", "%s differ only in case", caseOnly)});
    if (parsed.fix) {
      line += FillIn(preview ? _("; %s would be rewritten") : _("; %s rewritten"), {std::to_string(rewritten)});
    }
    Say({}, line);
  }
  if (failed) return kExitFailed;
  return parsed.preview.check && broken > 0 ? kExitFailed : kExitOk;
}

bool NameLinks::Plan(const CommandArgs& args, WorkFolders& folders) {
  m_names.clear();
  // The files the renaming works on, and the pages of every folder.
  folders.ForEach([&](FolderWork& one) {
    for (const std::string& name : Targets(args, one)) {
      const std::string renamed = MapNameCase(name, *args.mode);
      m_renaming[one.relative + name] = one.relative + renamed;
      if (renamed != name) m_respell[one.relative + name] = one.relative + renamed;
    }
    VectorFileList pages;
    const FileListResult read = RefreshFileList(pages, *one.folder, args.pagesType);
    if (!read) m_unlisted.push_back({one.relative, read});
    if (!pages.names().empty()) m_names.push_back({one.relative, pages.names()});
    return true;
  });
  // The references that would find nothing after the renaming.
  LinksToFollow links = FindLinksToFollow(folders.top(), m_names, m_renaming, args.encoding);
  m_follow = std::move(links.follow);
  m_references = links.references;
  m_pages = links.pages;
  m_unread = links.unread;
  return true;
}

void NameLinks::Tell(const CommandArgs& args) const {
  if (m_references == 0 || args.quiet) return;
  const char* text =
      args.updateLinks
          ? P_("%s link in %s names a file whose name changes: it is rewritten",
               "%s links in %s name files whose names change: they are rewritten", m_references)
          : P_("%s link in %s names a file whose name changes, and will find nothing; --update-links rewrites it",
               "%s links in %s name files whose names change, and will find nothing; --update-links rewrites them",
               m_references);
  Say({}, FillIn(text, {std::to_string(m_references), Counted("%s page", "%s pages", m_pages)}));
}

bool NameLinks::Rewrite(const CommandArgs& args, WorkFolders& folders, ConsoleSink& sink) {
  bool failed = false;
  for (const auto& [relative, read] : m_unlisted) {
    ReportFolder(Shown(args, relative),
                 read.status == ListStatus::CutShort ? LocalText(MessageId::FolderNotReadCompletely) : "", read.error);
    failed = true;
  }
  if (m_references == 0 && !m_unread) return !failed;
  const LinksAfterRenaming after = FindLinksAfterRenaming(folders.top(), m_renaming, m_names, args.encoding);
  for (const LinksAfterRenaming::Unread& unread : after.unread) {
    if (unread.folder) {
      ReportFolder(Shown(args, unread.path), "", unread.error);
    } else {
      Say(ShowName(unread.path), unread.error.message());
    }
    failed = true;
  }
  // Which files were renamed, and where links lead, is not known for a
  // folder that could not be read.
  for (const auto& [relative, error] : after.unknown) {
    ReportFolder(Shown(args, relative), "", error);
    failed = true;
  }
  if (!after.unknown.empty()) return false;
  CommandArgs pageArgs = args;
  pageArgs.preview = {};
  Rewriter rewriter{pageArgs, after.respell, sink};
  for (const auto& [relative, names] : after.pages) {
    OpenFolder sub;
    const OpenFolder& opened = FolderToRead(folders.top(), relative, sub);
    if (!opened.IsOpen()) {
      ReportFolder(Shown(args, relative), "", opened.error());
      failed = true;
      continue;
    }
    rewriter.Folder(opened, relative, names, true);
  }
  sink.EndRun();
  return !failed && !rewriter.failed;
}

void NameLinks::Preview(const CommandArgs& args, WorkFolders& folders, ConsoleSink& sink) {
  if (m_references == 0) return;
  Rewriter rewriter{args, m_follow, sink};
  for (const auto& [relative, names] : m_names) {
    OpenFolder sub;
    const OpenFolder& opened = FolderToRead(folders.top(), relative, sub);
    if (opened.IsOpen()) rewriter.Folder(opened, relative, names, false);
  }
}

bool NameLinks::Diff(const CommandArgs& args, WorkFolders& folders) {
  // Each page whose links change: its text before and after.
  std::map<std::string, std::pair<std::string, std::string>> pages;
  bool failed = false;
  if (args.updateLinks) {
    for (const auto& [relative, names] : m_names) {
      OpenFolder sub;
      const OpenFolder& opened = FolderToRead(folders.top(), relative, sub);
      if (!opened.IsOpen()) continue;
      for (const std::string& name : names) {
        std::optional<std::string> page = ReadPageOrSay(opened, name, relative + name, failed);
        if (!page) continue;
        RewrittenPage rewritten = RewriteSiteLinks(relative, *page, args.encoding, m_follow);
        if (!rewritten.changes.empty()) pages[relative + name] = {std::move(*page), std::move(rewritten.text)};
      }
    }
  }
  std::set<std::string> paths;
  for (const auto& [from, to] : m_respell) paths.insert(from);
  for (const auto& [path, texts] : pages) paths.insert(path);
  const bool color = args.preview.color == ColorWhen::Always ||
                     (args.preview.color == ColorWhen::Auto && ::isatty(STDOUT_FILENO) != 0);
  const DiffColors colors = color ? kTerminalDiffColors : DiffColors{};
  for (const std::string& path : paths) {
    const auto renamed = m_respell.find(path);
    const std::string from = ShowListedName(path);
    const std::string to = ShowListedName(renamed == m_respell.end() ? path : renamed->second);
    std::string text = std::string(colors.header) + "diff --git a/" + from + " b/" + to + "\n";
    if (from != to) text += "rename from " + from + "\nrename to " + to + "\n";
    text += colors.reset;
    if (const auto page = pages.find(path); page != pages.end()) {
      text += UnifiedDiff(page->second.first, page->second.second, "a/" + from, "b/" + to, colors);
    }
    if (PrintOut(text) != kExitOk) return false;
  }
  return !failed;
}

}  // namespace zormin::cli

/*
 * Finds the links of a site's pages to files whose names are changing case, and rewrites them
 * afterwards. SiteNames reads each folder under the top folder at most once and looks a link's
 * target up part by part, telling an exact name from one that exists only in other case.
 * FindLinksToFollow, run before a renaming, counts the references that would break.
 * FindLinksAfterRenaming, run after it, maps each link target to the spelling now on disk.
 * RewritePages then rewrites those pages through a conversion run with RewriteSiteLinks as its
 * hook. FindLinksToRenamed and UpdateLinksToRenamed wrap both steps for the one folder of a case
 * change.
 */
#include "work/site_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "files/convert_file.h"
#include "files/file_io.h"
#include "text/binary_check.h"
#include "text/case_mode.h"
#include "text/text_bytes.h"
#include "work/conversion_run.h"
#include "work/name_case.h"

namespace zormin {

namespace {

// "a/b/c" in its parts; "a/" gives "a" and "".
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  // Each '/' ends a part, so "a//b" gives "a", "", "b", a leading slash gives an empty first part,
  // and an empty path gives one empty part.
  for (std::size_t from = 0;;) {
    const std::size_t end = path.find('/', from);
    parts.emplace_back(path.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) return parts;
    from = end + 1;
  }
}

// Only one slash goes: "a/b//" becomes "a/b/".
std::string_view WithoutTrailingSlash(std::string_view folder) {
  if (folder.ends_with('/')) folder.remove_suffix(1);
  return folder;
}

// Tag and attribute are compared without ASCII case, so an upper-case BASE HREF counts as well.
bool IsBaseHref(const LinkReference& reference) {
  return EqualsIgnoringAsciiCase(reference.tag, "base") && EqualsIgnoringAsciiCase(reference.attribute, "href");
}

// With a base href, relative links resolve against that base rather than the page's folder, so
// callers treat such a page as having no links to check or rewrite.
bool HasBase(const std::vector<LinkReference>& references) {
  for (const LinkReference& reference : references) {
    if (IsBaseHref(reference)) return true;
  }
  return false;
}

}  // namespace

// The folder's entry is created before reading, so a folder that cannot be opened is cached as
// well and is not opened again by later lookups.
const SiteNames::Folder& SiteNames::Read(const std::string& relative) {
  if (const auto found = m_folders.find(relative); found != m_folders.end()) return found->second;
  Folder& folder = m_folders[relative];
  OpenFolder sub;
  const OpenFolder& at = FolderToRead(m_top, relative, sub);
  // A folder closed to the user, or that is a link, is not judged; any other
  // error is the command's failure.
  const auto note = [this, &relative](std::error_code error) {
    // Errors other than these are kept in m_errors, which callers read to mark the whole result as
    // incomplete.
    if (!error || error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::too_many_symbolic_link_levels || error == MakeError(FolderError::SymbolicLink)) {
      return;
    }
    m_errors.push_back({relative, error});
  };
  if (!at.IsOpen()) {
    note(at.error());
    return folder;
  }
  const EntryReading reading = ForEachEntry(at.fd(), [&](const dirent& entry, int readFd) {
    const std::string name = entry.d_name;
    if (name == "." || name == "..") return true;
    unsigned char type = entry.d_type;
    // Where the file system leaves the type out, the entry is looked at without following links;
    // anything that is neither a folder nor a link counts as a file, as does an entry whose lookup
    // fails.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(readFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
    }
    (type == DT_DIR ? folder.folders : folder.files).insert(name);
    // A link is also in files, so an exact lookup finds it, while Find declines to look through
    // it.
    if (type == DT_LNK) folder.links.insert(name);
    // On a file system that tells case apart, "A.html" and "a.html" both land under "a.html"; Find
    // treats two such names as ambiguous.
    folder.folded[MapNameCase(name, CaseMode::Lower)].push_back(name);
    return true;
  });
  // A folder read in part is not to be judged by the names that were read.
  folder.readable = reading.opened && !reading.error;
  if (!folder.readable) note(reading.error);
  return folder;
}

// Example: target "Img/Logo.png" in a folder holding "img/logo.png": "Img" is missing, folds to
// the single entry "img", then "Logo.png" folds to "logo.png" in "img/", giving CaseDiffers with
// "img/logo.png".
SiteNames::Lookup SiteNames::Find(const std::string& target) {
  const std::vector<std::string> parts = SplitPath(target);
  std::string relative;
  std::string spelled;
  bool differs = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // A trailing slash leaves an empty last part: "img/" checks only "img".
    if (last && parts[i].empty()) break;  // the folder itself, whose entries say nothing of it
    const Folder& folder = Read(relative);
    if (!folder.readable) return {Found::Unchecked, {}};
    std::string name = parts[i];
    if (folder.files.count(name) == 0 && folder.folders.count(name) == 0) {
      const auto found = folder.folded.find(MapNameCase(name, CaseMode::Lower));
      // No entry, or several, in that case: no one spelling can be chosen, so the target counts as
      // missing.
      if (found == folder.folded.end() || found->second.size() != 1) return {Found::Missing, {}};
      name = found->second.front();
      differs = true;
    }
    spelled += name;
    if (last) break;
    // A file on the way names nothing; a link on the way is not looked
    // through, so what lies beyond it is not known.
    if (folder.folders.count(name) == 0) return {folder.links.count(name) != 0 ? Found::Unchecked : Found::Missing, {}};
    relative += name + "/";
    spelled += "/";
  }
  if (!differs) return {Found::Exactly, {}};
  return {Found::CaseDiffers, spelled};
}

std::vector<SiteLink> FindSiteLinks(SiteNames& names, std::string_view pageFolder, std::string_view page,
                                    Encoding encoding) {
  std::vector<SiteLink> links;
  // Only the first kBinaryProbeSize bytes decide whether the page is binary.
  if (LooksBinary(page.substr(0, kBinaryProbeSize))) return links;  // an image has no links
  std::vector<LinkReference> references = FindLinkReferences(page, encoding);
  if (HasBase(references)) return links;
  for (LinkReference& reference : references) {
    if (!reference.local()) continue;
    std::optional<std::string> target = ResolveLinkPath(WithoutTrailingSlash(pageFolder), reference.path);
    if (!target) continue;
    SiteNames::Lookup lookup = names.Find(*target);
    // Every resolved local reference is returned, whatever its lookup found; callers pick the
    // outcomes they need.
    links.push_back({std::move(reference), std::move(*target), std::move(lookup)});
  }
  return links;
}

// The new text is built by copying the bytes between rewritten paths, so the references must come
// in increasing pathOffset order.
RewrittenPage RewriteSiteLinks(std::string_view pageFolder, std::string_view page, Encoding encoding,
                               const Respellings& respell) {
  RewrittenPage out;
  if (LooksBinary(page.substr(0, kBinaryProbeSize))) {  // an image has no links
    out.text = page;
    return out;
  }
  const std::vector<LinkReference> references = FindLinkReferences(page, encoding);
  if (HasBase(references)) {
    out.text = page;
    return out;
  }
  const std::string_view folder = WithoutTrailingSlash(pageFolder);
  std::size_t copied = 0;
  for (const LinkReference& reference : references) {
    if (!reference.local()) continue;
    const std::optional<std::string> target = ResolveLinkPath(folder, reference.path);
    if (!target) continue;
    const auto wanted = respell.find(*target);
    // A target with no respelling, or one spelled as it already is, is left alone and not counted.
    if (wanted == respell.end() || wanted->second == *target) continue;
    const std::string_view raw = page.substr(reference.pathOffset, reference.pathLength);
    std::optional<std::vector<std::string>> parts = LinkPathParts(raw);
    std::optional<std::string> rewritten;
    if (parts) {
      // Which part of the reference gives each part of the target: the
      // page's own folder gives those it does not name (index -1).
      std::vector<std::pair<std::string, long>> stack;
      if (!folder.empty()) {
        for (std::string& part : SplitPath(folder)) stack.push_back({std::move(part), -1});
      }
      bool sound = true;
      for (std::size_t j = 0; j < parts->size(); ++j) {
        const std::string& part = (*parts)[j];
        if (part.empty() || part == ".") continue;
        if (part == "..") {
          // A ".." above the site's top leaves the reference unmatched to its target, so it is
          // refused.
          if (stack.empty()) sound = false;
          if (!stack.empty()) stack.pop_back();
          continue;
        }
        stack.push_back({part, static_cast<long>(j)});
      }
      std::vector<std::string> oldParts = SplitPath(*target), newParts = SplitPath(wanted->second);
      // A trailing empty part is dropped so that a folder target compares part by part with the
      // stack.
      if (!oldParts.empty() && oldParts.back().empty()) oldParts.pop_back();
      if (!newParts.empty() && newParts.back().empty()) newParts.pop_back();
      // The reference must name exactly as many parts as the target has, each spelled the same
      // (checked below).
      if (oldParts.size() != stack.size() || newParts.size() != stack.size()) sound = false;
      std::vector<std::string> renamed = *parts;
      for (std::size_t p = 0; sound && p < stack.size(); ++p) {
        if (stack[p].first != oldParts[p]) sound = false;
        if (!sound || oldParts[p] == newParts[p]) continue;
        // A changed part that comes from the page's own folder is not written in the reference and
        // cannot be rewritten there.
        if (stack[p].second < 0) {
          sound = false;
        } else {
          renamed[static_cast<std::size_t>(stack[p].second)] = newParts[p];
        }
      }
      if (sound) rewritten = RewriteLinkPath(raw, renamed);
    }
    // Refused references keep their old text, which the final append copies along with the rest.
    if (!rewritten) {
      ++out.refused;
      continue;
    }
    out.text.append(page.substr(copied, reference.pathOffset - copied));
    out.text.append(*rewritten);
    copied = reference.pathOffset + reference.pathLength;
    ++out.rewritten;
    // Each change keeps the reference's line with its old and new path.
    out.changes.push_back({reference.line, std::string(raw), std::move(*rewritten)});
  }
  out.text.append(page.substr(copied));
  return out;
}

PageBytes ReadPage(const OpenFolder& folder, const std::string& name) {
  PageBytes page;
  if (!IsBareName(name)) {
    page.error = MakeError(FolderError::NotAName);
    return page;
  }
  // O_NOFOLLOW makes a link fail with ELOOP, reported as SymbolicLink; O_NONBLOCK keeps the open
  // of a FIFO from waiting before the regular-file check turns it down.
  const UniqueFd in(::openat(folder.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!in || ::fstat(in.get(), &st) != 0) {
    page.error = errno == ELOOP ? MakeError(FolderError::SymbolicLink) : Errno(errno);
    return page;
  }
  if (!S_ISREG(st.st_mode)) {
    page.error = MakeError(FolderError::NotRegularFile);
    return page;
  }
  // One byte more than the limit tells a page that is too long.
  page.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), kRewriteLimit) + 1);
  std::size_t length = 0;
  for (;;) {
    const ReadCount got = ReadAll(in.get(), page.bytes.data() + length, page.bytes.size() - length);
    if (got.error) {
      page.error = got.error;
      page.bytes.clear();
      return page;
    }
    length += got.count;
    if (length < page.bytes.size()) break;
    // A full buffer that is already past the limit means the page is longer than kRewriteLimit.
    if (page.bytes.size() > kRewriteLimit) {  // grown past the limit
      page.error = Errno(EFBIG);
      page.bytes.clear();
      return page;
    }
    page.bytes.resize(std::min(2 * page.bytes.size(), kRewriteLimit + 1));
  }
  page.bytes.resize(length);
  return page;
}

// With `held`, the caller already holds the folder; otherwise a busy folder fails every page
// without reading any.
PagesRewritten RewritePages(const OpenFolder& folder, const std::string& relative,
                            const std::vector<std::string>& names, Encoding encoding, const Respellings& respell,
                            bool sync, unsigned jobs, MessageSink& sink, bool held) {
  PagesRewritten done;
  if (names.empty()) return done;
  const FolderLock lock = held ? FolderLock() : TakeFolder(folder, sink);
  if (!held && !lock) {
    done.failed = true;
    done.done.assign(names.size(), false);
    return done;
  }
  ConvertOptions options;
  options.leaveXhtml = false;
  options.sync = sync;
  // Called on the pool's threads: it reads only what stays as it is until
  // the run is over.
  options.rewrite = [&relative, encoding, &respell](std::string_view text) {
    return RewriteSiteLinks(relative, text, encoding, respell).text;
  };
  ConvertSession session(sync);
  std::vector<ListConversion::File> files;
  for (const std::string& name : names) files.push_back({&folder, name, false, false});
  ListConversion conversion(std::move(files), CaseMode::Lower, options, session, jobs);
  for (std::size_t index = 0; index < names.size(); ++index) {
    sink.BeginFile(names[index]);
    // done.done gets one entry per name, in the order of `names`.
    const bool converted = conversion.Take(index, sink) == ConvertResult::Converted;
    done.done.push_back(converted);
    if (!converted) done.failed = true;
  }
  // Stop comes before Finish, so no worker is still rewriting while the session closes.
  conversion.Stop();
  // A failed sync of the folder fails every page renamed into it.
  if (!session.Finish(sink)) {
    done.failed = true;
    done.done.assign(names.size(), false);
  }
  done.changed = session.changedFiles;
  return done;
}

// The reference returned may be to `sub`, which must outlive its use; an empty path gives the top
// folder itself.
const OpenFolder& FolderToRead(const OpenFolder& top, const std::string& relative, OpenFolder& sub) {
  if (relative.empty()) return top;
  sub = top.OpenSub(WithoutTrailingSlash(relative), false);
  return sub;
}

LinksToFollow FindLinksToFollow(const OpenFolder& top, const std::vector<FolderPages>& pages,
                                const Renaming& renaming, Encoding encoding) {
  LinksToFollow links;
  SiteNames site(top);
  for (const FolderPages& folder : pages) {
    OpenFolder sub;
    const OpenFolder& opened = FolderToRead(top, folder.relative, sub);
    if (!opened.IsOpen()) {
      links.unread = true;
      continue;
    }
    for (const std::string& name : folder.names) {
      const PageBytes page = ReadPage(opened, name);
      if (page.error) {
        links.unread = true;
        continue;
      }
      std::size_t count = 0;
      for (const SiteLink& link : FindSiteLinks(site, folder.relative, page.bytes, encoding)) {
        const SiteNames::Found found = link.lookup.found;
        if (found != SiteNames::Found::Exactly && found != SiteNames::Found::CaseDiffers) continue;
        // An exact link is matched by its own target, a case-differing one by the name on disk: a
        // link "PAGE.html" to "Page.html", renamed "page.html", is to follow it.
        const auto file = renaming.find(found == SiteNames::Found::Exactly ? link.target : link.lookup.existing);
        // A link already spelled as the new name needs no change.
        if (file == renaming.end() || link.target == file->second) continue;
        links.follow[link.target] = file->second;
        ++count;
      }
      links.references += count;
      if (count > 0) ++links.pages;
    }
  }
  // Any folder that could not be read fully makes the count incomplete.
  if (!site.errors().empty()) links.unread = true;
  return links;
}

LinksAfterRenaming FindLinksAfterRenaming(const OpenFolder& top, const Renaming& renaming,
                                          const std::vector<FolderPages>& pages, Encoding encoding) {
  LinksAfterRenaming after;
  SiteNames now(top);
  // The files that have their new names now.
  std::set<std::string> renamed;
  for (const auto& [from, to] : renaming) {
    // Only files now found under their new names exactly are in the set, so links to a file that
    // kept its name are not respelled.
    if (now.Find(to).found == SiteNames::Found::Exactly) renamed.insert(to);
  }
  for (const FolderPages& folder : pages) {
    OpenFolder sub;
    const OpenFolder& opened = FolderToRead(top, folder.relative, sub);
    if (!opened.IsOpen()) {
      after.unread.push_back({folder.relative, opened.error(), true});
      continue;
    }
    FolderPages linking{folder.relative, {}};
    for (const std::string& name : folder.names) {
      const auto file = renaming.find(folder.relative + name);
      const bool moved = file != renaming.end() && renamed.count(file->second) != 0;
      // A page renamed itself is read under its new name, the folder prefix cut from the
      // renaming's target.
      const std::string at = moved ? file->second.substr(folder.relative.size()) : name;
      const PageBytes page = ReadPage(opened, at);
      // A page that is a link is not rewritten through, so it is skipped without being reported.
      if (page.error == MakeError(FolderError::SymbolicLink)) continue;  // not written through
      if (page.error) {
        after.unread.push_back({folder.relative + at, page.error, false});
        continue;
      }
      bool links = false;
      for (const SiteLink& link : FindSiteLinks(now, folder.relative, page.bytes, encoding)) {
        // The target as the page resolves it maps to the spelling now on disk, which is what
        // RewriteSiteLinks looks up.
        if (link.lookup.found == SiteNames::Found::CaseDiffers && renamed.count(link.lookup.existing) != 0) {
          after.respell[link.target] = link.lookup.existing;
          links = true;
        }
      }
      if (links) linking.names.push_back(at);
    }
    if (!linking.names.empty()) after.pages.push_back(std::move(linking));
  }
  after.unknown = now.errors();
  return after;
}

LinksToRenamed FindLinksToRenamed(const OpenFolder& folder, const std::vector<std::string>& names, CaseMode mode,
                                  const std::vector<std::string>& pages) {
  LinksToRenamed links;
  // The renaming is keyed by bare names, since only the top folder's pages are read (relative path
  // "").
  for (const std::string& name : names) links.renaming[name] = MapNameCase(name, mode);
  const LinksToFollow follow = FindLinksToFollow(folder, {{"", pages}}, links.renaming, Encoding::Auto);
  links.references = follow.references;
  links.pages = follow.pages;
  return links;
}

PagesRewritten UpdateLinksToRenamed(const OpenFolder& folder, const LinksToRenamed& links,
                                    const std::vector<std::string>& pages, MessageSink& sink) {
  // The links are looked up again now that the renaming is over, so only files that really got
  // their new names are followed.
  const LinksAfterRenaming after = FindLinksAfterRenaming(folder, links.renaming, {{"", pages}}, Encoding::Auto);
  // A page whose links are not known is told, and left as it is.
  for (const LinksAfterRenaming::Unread& unread : after.unread) {
    sink.BeginFile(unread.path);
    sink.NoteCause(unread.error, {});
    sink.ShowMessage({MessageId::InputNotRead, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
  }
  // Only the one folder "" was given, so pages holds at most one entry.
  const std::vector<std::string> linking = after.pages.empty() ? std::vector<std::string>() : after.pages.front().names;
  // Passes held as true: the caller already holds the folder for the whole case change.
  PagesRewritten done = RewritePages(folder, {}, linking, Encoding::Auto, after.respell, true, 0, sink, true);
  // Pages that could not be read, or folders read only in part, make the update a failure even if
  // every rewrite succeeded.
  if (!after.unread.empty() || !after.unknown.empty()) done.failed = true;
  return done;
}

}  // namespace zormin

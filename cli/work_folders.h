#pragma once
// What the commands on a folder (list, run, names, links) share: the checks
// of their words, the folder or tree they work in with its lists, and how
// they say that a folder failed.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "files/open_folder.h"
#include "messages/message_texts.h"
#include "work/file_list.h"
#include "work/tree_work.h"

namespace zormin::cli {

// What the commands on a folder share: FOLDER, the file type and the target,
// as their option tables read them (cli/command_table.cpp).
using FolderArgs = CommandArgs;

// What the words of a command ask for together; false after a usage message.
// `target`: the command works on --all or --file (run, names).
bool CheckWords(const FolderArgs& out, std::string_view command, bool target);

// "zormin-cli: FOLDER: WHAT (REASON)", or "zormin-cli: FOLDER: REASON"
void ReportFolder(const std::string& folder, std::string_view what, const std::error_code& error);

// The list as the window would show it, with the entry named by --file
// selected. false, after saying why, when there is nothing to work on: a
// folder that cannot be read, or a --file that is not in the list.
bool MakeList(const FolderArgs& args, const OpenFolder& folder, VectorFileList& list, FileListResult& read);

// After the work: a folder read in part is a failure, whatever was done.
int FinalStatus(const FolderArgs& args, const FileListResult& read, bool done);

// The folder a message about `relative` names: the folder as given for the
// top, else its path from there.
std::string Shown(const FolderArgs& args, const std::string& relative);

// The names of a folder's list the command works on: all, or the selected one.
std::vector<std::string> Targets(const FolderArgs& args, const FolderWork& one);

// "no files" for a whole tree (or a folder) that listed none.
void TellNoFiles(ConsoleSink& sink);

// The folders a command works in, each with its list, one at a time: the
// folder named, or every folder of its tree (--recursive, TreeWork) as the
// walk reaches it, listed then and let go once it is done. A folder that
// cannot be opened or read is said at once, with its path from the top; one
// read in part is said after the work (ReportCutShort).
class WorkFolders {
 public:
  // `skip`: the name of the folders not gone into (the copies' subfolder).
  WorkFolders(const FolderArgs& args, std::string skip) : m_args(args), m_skip(std::move(skip)) {}

  // Opens FOLDER, and lists it (without --recursive) or surveys its tree;
  // false, after saying why, when there is nothing to work on.
  bool Open() {
    m_top = OpenFolder::Open(*m_args.folder);
    if (!m_args.recursive) {
      m_one.folder = &m_top;
      return MakeList(m_args, m_top, m_one.list, m_one.read);
    }
    if (!m_top.IsOpen()) {
      ReportFolder(*m_args.folder, "", m_top.error());
      return false;
    }
    m_tree.emplace(m_top, m_args.fileType, m_skip, [this](const std::string& relative, const std::error_code& error) {
      ReportFolder(Shown(m_args, relative), "", error);
    });
    m_tree->Survey();
    return true;
  }

  // The folder named, without --recursive.
  FolderWork& Single() { return m_one; }

  // FOLDER, opened (or not, with its error).
  const OpenFolder& top() const { return m_top; }

  // The files the command works on, in the folder or in the whole tree.
  std::size_t Total() const { return m_tree ? m_tree->Total() : Targets(m_args, m_one).size(); }

  // Hands each folder with its list to `visit`, in the order of the walk,
  // until it returns false.
  void ForEach(const std::function<bool(FolderWork&)>& visit) {
    if (m_tree) {
      m_tree->ForEach(visit);
    } else {
      visit(m_one);
    }
  }

  // Some folder of the tree could not be opened or read (said already).
  bool failed() const { return m_tree && m_tree->failed(); }

  // Whether some folder worked in so far was read in part.
  bool AnyCutShort() const {
    return (m_tree && !m_tree->cutShort().empty()) || m_one.read.status == ListStatus::CutShort;
  }

  // Says which folders were read in part: true when some was.
  bool ReportCutShort() const {
    if (m_one.read.status == ListStatus::CutShort) {
      ReportFolder(*m_args.folder, LocalText(MessageId::FolderNotReadCompletely), m_one.read.error);
    }
    if (m_tree) {
      for (const auto& [relative, error] : m_tree->cutShort()) {
        ReportFolder(Shown(m_args, relative), LocalText(MessageId::FolderNotReadCompletely), error);
      }
    }
    return AnyCutShort();
  }

 private:
  const FolderArgs& m_args;
  std::string m_skip;
  OpenFolder m_top;
  FolderWork m_one;  // without --recursive
  std::optional<TreeWork> m_tree;
};

}  // namespace zormin::cli

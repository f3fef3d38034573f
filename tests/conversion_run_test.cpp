// The conversion run: every way it ends, with its messages, over real files.

#include "work/conversion_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/convert_file.h"
#include "test_util.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;

using testing::ShownMessage;
using Messages = std::vector<ShownMessage>;

constexpr std::string_view kUpperText = "<HTML><Body>x</Body></HTML>\r\n";
constexpr std::string_view kLowerText = "<html><body>x</body></html>\r\n";

ShownMessage Ok(std::string_view text, MessageIcon icon = MessageIcon::Exclamation) {
  return {std::string(text), MessageButtons::Ok, icon};
}
const ShownMessage kConfirm{testing::Text(MessageId::ConfirmAllFiles), MessageButtons::YesNo, MessageIcon::Question};

class ConversionRunTest : public testing::TempDirTest {
 protected:
  void Write(const std::string& name, std::string_view bytes = kUpperText) {
    testing::WriteFileBytes(dir() / name, bytes);
  }
  std::string Read(const std::string& name) { return testing::ReadFileBytes(dir() / name); }
  // Lower case, the list made from the folder with the options' file type.
  ConversionOptions Options(bool allFiles) {
    ConversionOptions options;
    options.mode = CaseMode::Lower;
    options.allFiles = allFiles;
    return options;
  }
  ConversionOutcome Run(const ConversionOptions& options, long select = -1, bool withFolder = true) {
    const OpenFolder folder = OpenFolder::Open(dir());
    RefreshFileList(list, folder, options.fileType);
    list.Select(select);
    const OpenFolder none;
    return StartConversion(withFolder ? folder : none, options, list, sink);
  }

  VectorFileList list;
  testing::RecordingSink sink;
};

TEST_F(ConversionRunTest, RunsThatConvertNothing) {
  struct Row {
    const char* what;
    bool folder;
    bool allFiles;
    const char* fileType;
    bool withFile;
    std::vector<MessageAnswer> answers;
    Messages expected;
    ConversionOutcome outcome;
  };
  const Row rows[] = {
      {"no folder, selected file", false, false, "*.htm", true, {}, {Ok(testing::Text(MessageId::NoFolder), MessageIcon::Error)},
       ConversionOutcome::NoFolder},
      {"no folder, all files", false, true, "*.htm", true, {}, {Ok(testing::Text(MessageId::NoFolder), MessageIcon::Error)},
       ConversionOutcome::NoFolder},
      {"*.* declined", true, true, "*.*", true, {MessageAnswer::No}, {kConfirm}, ConversionOutcome::Declined},
      {"*.* accepted, nothing listed", true, true, "*.*", false, {MessageAnswer::Yes}, {kConfirm, Ok(testing::Text(MessageId::NoFiles))},
       ConversionOutcome::NoFiles},
      {"*.* declined, nothing listed", true, true, "*.*", false, {MessageAnswer::No}, {kConfirm},
       ConversionOutcome::Declined},
      {"nothing listed", true, true, "*.htm", false, {}, {Ok(testing::Text(MessageId::NoFiles))}, ConversionOutcome::NoFiles},
      {"nothing selected", true, false, "*.htm", true, {}, {Ok(testing::Text(MessageId::NothingSelected))},
       ConversionOutcome::NothingSelected},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ec;
    fs::remove(dir() / "a.htm", ec);
    if (row.withFile) Write("a.htm");
    sink = {};
    sink.answers.assign(row.answers.begin(), row.answers.end());
    ConversionOptions options = Options(row.allFiles);
    options.fileType = row.fileType;
    EXPECT_EQ(Run(options, -1, row.folder), row.outcome);
    EXPECT_EQ(sink.messages, row.expected);
    if (row.withFile) {
      EXPECT_EQ(Read("a.htm"), kUpperText);
    }
  }
}

TEST_F(ConversionRunTest, ClosingMessages) {
  struct Row {
    CaseMode mode;
    bool allFiles;
    const char* fileType;
    Messages expected;
  };
  const Row rows[] = {
      {CaseMode::Lower, false, "*.htm", {Ok(testing::Text(MessageId::SelectedConvertedLower))}},
      {CaseMode::Upper, false, "*.*", {Ok(testing::Text(MessageId::SelectedConvertedUpper))}},  // no question
      {CaseMode::Lower, true, "*.htm", {Ok(testing::Text(MessageId::AllConvertedLower))}},
      {CaseMode::Upper, true, "*.*", {kConfirm, Ok(testing::Text(MessageId::AllConvertedUpper))}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fileType) + (row.allFiles ? " all files" : " selected file"));
    Write("a.htm", "<Html></Html>\r\n");
    sink = {};
    sink.answers = {MessageAnswer::Yes};
    ConversionOptions options = Options(row.allFiles);
    options.mode = row.mode;
    options.fileType = row.fileType;
    EXPECT_EQ(Run(options, 0), ConversionOutcome::Converted);
    EXPECT_EQ(sink.messages, row.expected);
    EXPECT_EQ(Read("a.htm"), row.mode == CaseMode::Lower ? "<html></html>\r\n" : "<HTML></HTML>\r\n");
  }
}

TEST_F(ConversionRunTest, FileGoneAfterListingIsReportedAndTheBatchGoesOn) {
  Write("1.htm");
  Write("2.htm");
  Write("3.htm");
  RefreshFileList(list, OpenFolder::Open(dir()), "*.htm");
  fs::remove(dir() / "2.htm");

  EXPECT_EQ(StartConversion(OpenFolder::Open(dir()), Options(true), list, sink), ConversionOutcome::Failed);
  EXPECT_EQ(sink.messages, Messages{Ok(testing::Text(MessageId::InputNotOpened))});  // no closing message
  EXPECT_EQ(Read("1.htm"), kLowerText);
  EXPECT_EQ(Read("3.htm"), kLowerText);
  // Each file's messages are announced with its name.
  EXPECT_EQ(std::vector<std::string>(sink.files.begin() + 1, sink.files.begin() + 4),
            (std::vector<std::string>{"1.htm", "2.htm", "3.htm"}));
}

TEST_F(ConversionRunTest, SelectedFileGoneShowsOnlyItsMessage) {
  Write("a.htm");
  RefreshFileList(list, OpenFolder::Open(dir()), "*.htm");
  list.Select(0);
  fs::remove(dir() / "a.htm");
  EXPECT_EQ(StartConversion(OpenFolder::Open(dir()), Options(false), list, sink), ConversionOutcome::Failed);
  EXPECT_EQ(sink.messages, Messages{Ok(testing::Text(MessageId::InputNotOpened))});
}

TEST_F(ConversionRunTest, SubfolderRunLeavesFilesAndListAlone) {
  Write("a.htm");
  Write("b.htm");
  ConversionOptions options = Options(true);
  options.file.overwrite = false;
  EXPECT_EQ(Run(options, 1), ConversionOutcome::Converted);
  EXPECT_EQ(Read("a.htm"), kUpperText);
  EXPECT_EQ(testing::ReadFileBytes(dir() / "NewFolder" / "a.htm"), kLowerText);
  EXPECT_EQ(testing::ReadFileBytes(dir() / "NewFolder" / "b.htm"), kLowerText);
  EXPECT_EQ(list.names(), (std::vector<std::string>{"a.htm", "b.htm"}));
  EXPECT_EQ(list.Selected(), 1);
}

// A subfolder that cannot be made (a file is in its place) is one message for
// the whole run, and no file is tried; one made for a run that writes nothing
// into it goes again.
TEST_F(ConversionRunTest, SubfolderThatCannotBeMadeIsOneMessage) {
  Write("a.htm");
  Write("b.htm");
  Write("c.htm");
  Write("Out", "a file");
  ConversionOptions options = Options(true);
  options.file.overwrite = false;
  options.file.subFolder = "Out";
  EXPECT_EQ(Run(options), ConversionOutcome::Failed);
  EXPECT_EQ(sink.messages, (Messages{Ok(testing::Text(MessageId::OutputNotOpened))}));
  EXPECT_EQ(Read("Out"), "a file");

  Write("a.htm", std::string(1, '\0'));  // not text: skipped, nothing copied
  options.file.subFolder = "Empty";
  options.file.skipBinary = true;
  options.allFiles = false;
  EXPECT_EQ(Run(options, 0), ConversionOutcome::Failed);
  EXPECT_FALSE(fs::exists(dir() / "Empty"));
}

// A sink that is told of every file before it starts and stops the run at the
// second: the first file is converted whole, the others are untouched, and no
// closing message follows.
TEST_F(ConversionRunTest, ARunStoppedBetweenFilesLeavesTheRestUntouched) {
  struct StoppingSink : testing::RecordingSink {
    bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override {
      progress.push_back(std::to_string(index) + "/" + std::to_string(total) + " " + std::string(name));
      return index < 1;
    }
    std::vector<std::string> progress;
  } stopping;
  Write("1.htm");
  Write("2.htm");
  Write("3.htm");
  RefreshFileList(list, OpenFolder::Open(dir()), "*.htm");
  EXPECT_EQ(StartConversion(OpenFolder::Open(dir()), Options(true), list, stopping), ConversionOutcome::Cancelled);
  EXPECT_EQ(stopping.progress, (std::vector<std::string>{"0/3 1.htm", "1/3 2.htm"}));
  EXPECT_TRUE(stopping.messages.empty());
  EXPECT_EQ(Read("1.htm"), kLowerText);
  EXPECT_EQ(Read("2.htm"), kUpperText);
  EXPECT_EQ(Read("3.htm"), kUpperText);
}


// Files converted side by side tell of themselves as one file after the
// other does: every message, with its file and cause, in the list's order,
// failures at chosen places included; a stop before a file leaves it and
// every later one untouched, whatever was converted ahead.
class ListOrderTest : public ConversionRunTest {
 protected:
  // One line a call, in the order the calls came.
  struct LogSink : MessageSink {
    MessageAnswer ShowMessage(const Message& message, MessageButtons, MessageIcon) override {
      log.push_back("message " + JapaneseText(message));
      return MessageAnswer::Ok;
    }
    void BeginFile(std::string_view name) override { log.push_back("file " + std::string(name)); }
    void NoteCause(std::error_code error, std::string_view path) override {
      log.push_back("cause " + error.message() + " " + std::string(path));
    }
    bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override {
      log.push_back("next " + std::to_string(index) + "/" + std::to_string(total) + " " + std::string(name));
      if (before) before(index);
      return index != stopAt;
    }
    std::vector<std::string> log;
    std::size_t stopAt = SIZE_MAX;
    std::function<void(std::size_t)> before;  // called as each file's turn comes
  };
  static std::string Name(int i) {
    return "f" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + ".htm";
  }
  // More files than the threads work ahead (so that their places are used
  // again); those at `binary` are not text, those at `readOnly` cannot be
  // rewritten, every fifth is lower case already.
  void Fill() {
    for (int i = 0; i < kCount; ++i) {
      const std::string name = Name(i);
      std::error_code none;  // absent the first time
      fs::permissions(dir() / name, fs::perms::owner_read | fs::perms::owner_write, none);
      if (std::find(binary.begin(), binary.end(), i) != binary.end()) {
        Write(name, std::string("<B>\0x</B>\n", 10));
      } else {
        Write(name, i % 5 == 0 ? kLowerText : kUpperText);
      }
      if (std::find(readOnly.begin(), readOnly.end(), i) != readOnly.end()) {
        fs::permissions(dir() / name, fs::perms::owner_read);
      }
    }
  }
  struct Result {
    ConversionOutcome outcome;
    std::vector<std::string> log;
    std::vector<std::string> contents;
  };
  Result RunWith(unsigned jobs, bool sync, std::size_t stopAt = SIZE_MAX,
                 std::function<void(std::size_t)> before = nullptr) {
    Fill();
    ConversionOptions options = Options(true);
    options.file.skipBinary = true;
    options.jobs = jobs;
    options.file.sync = sync;
    options.convertedAhead = [this](std::size_t index) {
      std::lock_guard<std::mutex> lock(m_aheadMutex);
      m_convertedAhead.insert(index);
      m_aheadDone.notify_all();
    };
    m_convertedAhead.clear();
    const OpenFolder folder = OpenFolder::Open(dir());
    RefreshFileList(list, folder, options.fileType);
    LogSink logged;
    logged.stopAt = stopAt;
    logged.before = std::move(before);
    Result result{StartConversion(folder, options, list, logged), std::move(logged.log), {}};
    for (int i = 0; i < kCount; ++i) result.contents.push_back(Read(Name(i)));
    return result;
  }
  // Waits until the threads have converted the files before `end` (from
  // `from` on) ahead of their turn, when threads convert ahead at all.
  void AwaitConvertedAhead(std::size_t from, std::size_t end) {
    std::unique_lock<std::mutex> lock(m_aheadMutex);
    m_aheadDone.wait(lock, [&] {
      for (std::size_t index = from; index < end; ++index) {
        if (m_convertedAhead.count(index) == 0) return false;
      }
      return true;
    });
  }
  std::mutex m_aheadMutex;
  std::condition_variable m_aheadDone;
  std::set<std::size_t> m_convertedAhead;
  static constexpr int kCount = 150;
  std::vector<int> binary{0, 7, 8, 23, 39, 100};
  std::vector<int> readOnly{3, 19, 20, 131};
};

TEST_F(ListOrderTest, MessagesAndResultsComeInTheListsOrder) {
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync);
    const Result alone = RunWith(1, sync);
    EXPECT_EQ(alone.outcome, ConversionOutcome::Failed);
    // The failures, where they were put.
    std::vector<std::string> failed;
    for (std::size_t i = 1; i < alone.log.size(); ++i) {
      if (alone.log[i].starts_with("message ") && alone.log[i - 1].starts_with("file ")) {
        failed.push_back(alone.log[i - 1].substr(5));
      }
    }
    EXPECT_EQ(failed, (std::vector<std::string>{Name(0), Name(3), Name(7), Name(8), Name(19), Name(20), Name(23),
                                                Name(39), Name(100), Name(131)}));
    EXPECT_EQ(alone.contents[1], kLowerText);
    EXPECT_EQ(alone.contents[3], kUpperText);
    for (const unsigned jobs : {2u, 4u, 16u}) {
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(jobs);
        const Result shared = RunWith(jobs, sync);
        EXPECT_EQ(shared.outcome, alone.outcome);
        EXPECT_EQ(shared.log, alone.log);
        EXPECT_EQ(shared.contents, alone.contents);
      }
    }
  }
}

TEST_F(ListOrderTest, AStopLeavesTheFilesFromItsPlaceOnUntouched) {
  for (const std::size_t stopAt : {std::size_t{1}, std::size_t{9}, std::size_t{21}, std::size_t{90}}) {
    SCOPED_TRACE(stopAt);
    const Result alone = RunWith(1, true, stopAt);
    EXPECT_EQ(alone.outcome, ConversionOutcome::Cancelled);
    for (std::size_t i = stopAt; i < kCount; ++i) {
      const bool isBinary = std::find(binary.begin(), binary.end(), static_cast<int>(i)) != binary.end();
      if (!isBinary) {
        EXPECT_EQ(alone.contents[i], i % 5 == 0 ? kLowerText : kUpperText) << i;
      }
    }
    for (const unsigned jobs : {2u, 8u}) {
      SCOPED_TRACE(jobs);
      const Result shared = RunWith(jobs, true, stopAt);
      EXPECT_EQ(shared.outcome, alone.outcome);
      EXPECT_EQ(shared.log, alone.log);
      EXPECT_EQ(shared.contents, alone.contents);
    }
  }
}

// Files that change after the threads have read them ahead, before their
// turn: each fares as it does one file after the other. An edit is
// converted, not overwritten with what was read before it; a file gone, or
// put in place of another, is reported or converted as found in its turn.
TEST_F(ListOrderTest, FilesChangedAfterTheyWereReadAheadAreTakenAsTheirTurnFindsThem) {
  bool ahead = false;  // whether threads convert ahead in this run
  const auto change = [&](std::size_t index) {
    if (index != 10) return;
    if (ahead) AwaitConvertedAhead(11, 22);  // the threads have read these
    Write(Name(12), "<P CLASS=\"Edited\">later</P>\n");
    fs::remove(dir() / Name(14));
    Write("new.htm", "<TITLE>New</TITLE>\n");
    fs::rename(dir() / "new.htm", dir() / Name(16));
    fs::permissions(dir() / Name(17), fs::perms::owner_read);
    Write(Name(21), std::string("<B>\0</B>", 9));
  };
  const Result alone = RunWith(1, true, SIZE_MAX, change);
  EXPECT_EQ(alone.contents[12], "<p class=\"Edited\">later</p>\n");
  EXPECT_EQ(alone.contents[14], "");
  EXPECT_EQ(alone.contents[16], "<title>New</title>\n");
  EXPECT_EQ(alone.contents[17], kUpperText);
  for (const unsigned jobs : {2u, 8u}) {
    SCOPED_TRACE(jobs);
    ahead = true;
    const Result shared = RunWith(jobs, true, SIZE_MAX, change);
    EXPECT_EQ(shared.log, alone.log);
    EXPECT_EQ(shared.contents, alone.contents);
  }
}

// A file of someone else's under the temporary name keeps the folder's files
// from being converted ahead; once it is gone, the files are converted in
// their turn while the threads go on with what they may do. What the threads
// read was made before they started (under ThreadSanitizer, the test shows
// that nothing they read is written meanwhile).
TEST_F(ListOrderTest, AStrangersTemporaryFileThatComesAndGoesMixesNothing) {
  // Gone while the threads work on (they wake once half their room ahead
  // is free).
  const auto goneAt40 = [this](std::size_t index) {
    if (index == 40) fs::remove(dir() / "zormin.tmp");
  };
  std::vector<Result> results;
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    Write("zormin.tmp", "someone's");
    results.push_back(RunWith(jobs, true, SIZE_MAX, goneAt40));
    EXPECT_EQ(results.back().outcome, ConversionOutcome::Failed);
    EXPECT_EQ(results.back().contents[38], kUpperText);  // refused while the file was there
    EXPECT_EQ(results.back().contents[41], kLowerText);
  }
  EXPECT_EQ(results[1].log, results[0].log);
  EXPECT_EQ(results[1].contents, results[0].contents);
}

// Folders converted as one run, their files side by side, tell each
// folder's messages in its turn, as the runs of each folder one after the
// other tell them, and end as those end: a folder another run holds, a file
// that is refused, a folder with no files among them.
TEST_F(ListOrderTest, FoldersConvertedTogetherTellWhatTheirOwnRunsTell) {
  const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
  ConversionOptions options = Options(true);
  options.jobs = 4;
  const auto make = [&] {
    for (const std::string& name : names) {
      fs::remove_all(dir() / name);
      fs::create_directory(dir() / name);
    }
    for (int i = 0; i < 40; ++i) Write("a/" + Name(i));
    Write("b/held.htm");
    Write("c/first.htm");
    fs::create_symlink("first.htm", dir() / "c" / "link.htm");
    Write("c/last.htm");
    Write("e/only.htm");
  };
  struct Result {
    std::vector<std::string> log;
    std::vector<ConversionOutcome> outcomes;
  };
  const auto run = [&](bool together) {
    make();
    std::vector<OpenFolder> folders;
    std::vector<VectorFileList> lists(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      folders.push_back(OpenFolder::Open(dir() / names[i]));
      RefreshFileList(lists[i], folders[i], options.fileType);
    }
    const int other = open((dir() / "b").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    LogSink sink;
    Result result;
    if (together) {
      std::vector<RunFolder> run;
      for (std::size_t i = 0; i < names.size(); ++i) run.push_back({&folders[i], &lists[i]});
      ConvertFolders(run, options, sink, [&](std::size_t i) { sink.log.push_back("enter " + names[i]); });
      for (const RunFolder& one : run) result.outcomes.push_back(one.outcome);
    } else {
      for (std::size_t i = 0; i < names.size(); ++i) {
        sink.log.push_back("enter " + names[i]);
        result.outcomes.push_back(StartConversion(folders[i], options, lists[i], sink));
      }
    }
    close(other);
    result.log = std::move(sink.log);
    return result;
  };
  const Result each = run(false);
  const Result together = run(true);
  EXPECT_EQ(together.log, each.log);
  EXPECT_EQ(together.outcomes, each.outcomes);
  EXPECT_EQ(together.outcomes,
            (std::vector{ConversionOutcome::Converted, ConversionOutcome::Busy, ConversionOutcome::Failed,
                         ConversionOutcome::NoFiles, ConversionOutcome::Converted}));
  EXPECT_EQ(Read("a/" + Name(39)), kLowerText);
  EXPECT_EQ(Read("b/held.htm"), kUpperText);
  EXPECT_EQ(Read("c/last.htm"), kLowerText);
  EXPECT_EQ(Read("e/only.htm"), kLowerText);
}

}  // namespace
}  // namespace zormin

namespace zormin {
namespace {

// What the work of an item throws reaches the caller in that item's turn,
// and the other items are done all the same.
TEST(OrderedWorkTest, WhatAnItemThrowsIsThrownInItsTurn) {
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    std::vector<int> done(20, 0);
    OrderedWork work(done.size(), jobs, 4, [&](std::size_t index) {
      if (index == 7) throw std::bad_alloc();
      done[index] = 1;
    });
    int thrown = 0;
    for (std::size_t index = 0; index < done.size(); ++index) {
      try {
        work.Await(index);
      } catch (const std::bad_alloc&) {
        EXPECT_EQ(index, 7u);
        ++thrown;
      }
    }
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 19);
  }
}

// Lists worked on one after the other (the folders of a tree) take their
// workers from the same threads, which outlive each list: once the first
// has started them, the others start none, and each does every item once.
TEST(OrderedWorkTest, ListsOneAfterTheOtherShareTheirThreads) {
  const auto threads = [] {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
  };
  std::mutex mutex;
  std::set<pid_t> workers;  // the threads that did items, by their ids in the system
  std::size_t afterFirst = 0;
  for (int list = 0; list < 5; ++list) {
    SCOPED_TRACE(list);
    std::vector<int> done(50, 0);
    {
      OrderedWork work(done.size(), 4, 8, [&](std::size_t index) {
        ++done[index];
        const std::lock_guard<std::mutex> lock(mutex);
        workers.insert(gettid());
      });
      EXPECT_TRUE(work.Threaded());
      for (std::size_t index = 0; index < done.size(); ++index) work.Await(index);
    }
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 50);
    if (list == 0) afterFirst = threads();
    EXPECT_EQ(threads(), afterFirst);
  }
  for (const pid_t worker : workers) {
    EXPECT_TRUE(std::filesystem::exists("/proc/self/task/" + std::to_string(worker))) << worker << " has ended";
  }
}

}  // namespace
}  // namespace zormin

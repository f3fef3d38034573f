// zormin-cli links, and names --update-links, run as a user runs them on a
// small Japanese site: what they say, their exit status, and every byte of
// the pages afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;

// How each file of the site is spelled, by the pages or by the folder.
using Spelling = std::map<std::string, std::string>;

// A Shift_JIS name whose second bytes are "A" and "r": "アビ-Map.gif".
const std::string kSjisMap = "\x83\x41\x83\x72-Map.gif";

// `utf8` in `encoding`, each "\x01KEY\x02" then replaced by the spelling of KEY.
std::string Page(const std::string& utf8, const char* encoding, const Spelling& spelling) {
  std::string page = testing::Encode(utf8, encoding);
  for (std::size_t at; (at = page.find('\x01')) != std::string::npos;) {
    const std::size_t end = page.find('\x02', at);
    page.replace(at, end + 1 - at, spelling.at(page.substr(at + 1, end - at - 1)));
  }
  return page;
}

// The home page in Shift_JIS with CR LF; its text has second bytes that look
// like "\", "A" and "[" (ソ, ア, ー).
std::string IndexPage(const Spelling& s) {
  return Page(
      "<HTML>\r\n"
      "<HEAD><TITLE>総合案内ページ</TITLE>\r\n"
      "<LINK REL=\"stylesheet\" HREF=\"\x01" "css\x02\">\r\n"
      "</HEAD><BODY>\r\n"
      "<P>ソフト表示の説明と写真。アンケートもどうぞ。</P>\r\n"
      "<A HREF=\"sub/\x01" "page\x02#x\">次のページ</A>\r\n"
      "<IMG SRC=\"\x01" "photoInIndex\x02\" ALT=\"写真\">\r\n"
      "<A HREF=\"\x01" "news\x02?a=1\">お知らせ</A>\r\n"
      "<A HREF=\"http://example.jp/Index.htm\">外部</A> <A HREF=\"mailto:Info@example.jp\">連絡</A>\r\n"
      "<A HREF=\"gone.htm\">古いページ</A>\r\n"
      "<IMG SRC=\"sub/images/\x01map\x02\" ALT=\"地図\">\r\n"
      "</BODY></HTML>\r\n",
      "SHIFT_JIS", s);
}

std::string NewsPage(const Spelling& s) {
  return Page(
      "<html><head><title>お知らせ一覧</title>\n"
      "<link rel=\"stylesheet\" href=\"\x01" "css\x02\"></head>\n"
      "<body><h1 id=\"top\">新着情報：ソフト更新のお知らせ</h1>\n"
      "<p><a href=\"\x01index\x02\">トップへ戻る</a> <a href=\"#top\">上へ</a></p>\n"
      "<p><img src=\"sub/images/\x01logo\x02\" alt=\"ロゴ画像\"> <a href=\"sub/\x01page\x02?a=1#x\">詳しく</a></p>\n"
      "<p><a href=\"https://example.jp/news.htm\">外部の記事</a></p>\n"
      "</body></html>\n",
      "EUC-JP", s);
}

std::string SubPage(const Spelling& s) {
  return Page(
      "<!DOCTYPE html>\n"
      "<html><head><meta charset=\"utf-8\"><title>次のページ</title>\n"
      "<link rel=\"stylesheet\" href=\"../\x01" "css\x02\"></head>\n"
      "<body><p>日本語の説明文です。画像とリンク。</p>\n"
      "<a href=\"../\x01index\x02\">トップ</a> <a href=\"./../\x01news\x02#y\">お知らせ</a>\n"
      "<img src=\"images/\x01logo\x02\"> <img src=\"./images/\x01" "banner\x02\" alt=\"バナー\">\n"
      "<a href=\"mailto:Info@example.jp\">メール</a> <a href=\"#x\" id=\"x\">ここ</a>\n"
      "</body></html>\n",
      "UTF-8", s);
}

// The files' names as they are made, and the pages' references to them.
const Spelling kMade = {{"index", "index.htm"},  {"news", "news.htm"},   {"photo", "photo.jpg"},
                        {"css", "style.css"},    {"page", "Page.htm"},   {"logo", "Logo.gif"},
                        {"banner", "banner.PNG"}, {"map", kSjisMap},      {"photoInIndex", "Photo.JPG"}};
Spelling Fixed() {
  Spelling s = kMade;
  s["photoInIndex"] = "photo.jpg";
  return s;
}
const Spelling kUpper = {{"index", "INDEX.HTM"},  {"news", "NEWS.HTM"},  {"photo", "PHOTO.JPG"},
                         {"css", "STYLE.CSS"},    {"page", "PAGE.HTM"},  {"logo", "LOGO.GIF"},
                         {"banner", "BANNER.PNG"}, {"map", "\x83\x41\x83\x72-MAP.GIF"}, {"photoInIndex", "PHOTO.JPG"}};
const Spelling kLower = {{"index", "index.htm"},  {"news", "news.htm"},  {"photo", "photo.jpg"},
                         {"css", "style.css"},    {"page", "page.htm"},  {"logo", "logo.gif"},
                         {"banner", "banner.png"}, {"map", "\x83\x41\x83\x72-map.gif"}, {"photoInIndex", "photo.jpg"}};

// Every entry of a tree, by its path from the top: a file's bytes, a link's
// target, "folder" for a folder.
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const fs::path& top) {
  Tree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
    const std::string path = fs::relative(entry.path(), top).string();
    if (entry.is_symlink()) {
      tree[path] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[path] = "folder";
    } else {
      tree[path] = testing::ReadFileBytes(entry.path());
    }
  }
  return tree;
}

class LinksCliTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    site = dir() / "site";
    fs::create_directory(site);
  }

  // The site with its files named `names` and its pages' references spelled
  // `refs`: what it is on the disk, each file's bytes.
  Tree Site(const Spelling& names, const Spelling& refs) const {
    return {
        {names.at("index"), IndexPage(refs)},
        {names.at("news"), NewsPage(refs)},
        {names.at("photo"), "\xFF\xD8\xFF\xE0 photo"},
        {names.at("css"), "P { color: red }\n"},
        {"sub", "folder"},
        {"sub/" + names.at("page"), SubPage(refs)},
        {"sub/images", "folder"},
        {"sub/images/" + names.at("logo"), "GIF89a logo"},
        {"sub/images/" + names.at("banner"), "\x89PNG banner"},
        {"sub/images/" + names.at("map"), "GIF89a map"},
    };
  }

  void Make(const Tree& tree) {
    for (const auto& [path, bytes] : tree) {
      if (bytes == "folder") {
        fs::create_directories(site / path);
      } else {
        testing::WriteFileBytes(site / path, bytes);
      }
    }
  }

  // zormin-cli with `args` and the site last; under `wrapper` (strace and
  // its options) if one is given.
  testing::ProcessResult Cli(std::vector<std::string> args, std::vector<std::string> wrapper = {}) {
    args.insert(args.begin(), ZORMIN_CLI);
    args.push_back(site.string());
    wrapper.insert(wrapper.end(), args.begin(), args.end());
    return testing::RunProcess(wrapper, {}, dir());
  }

  fs::path site;
};

// The site checked, its broken link fixed, then renamed to capitals and back
// with its links: every page afterwards is its first bytes with the names
// that changed respelled, nothing else.
TEST_F(LinksCliTest, CheckFixAndRenamingsBackAndForthKeepEveryLink) {
  Make(Site(kMade, kMade));
  testing::ProcessResult r = Cli({"links", "-r", "--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "index.htm:7: \"Photo.JPG\": no such file; \"photo.jpg\" differs only in case\n"
            "index.htm:10: \"gone.htm\": no such file\n");
  EXPECT_EQ(r.err,
            "zormin-cli: 3 pages, 15 links to files of the folder: 2 name no file (1 differs only in case)\n");
  EXPECT_EQ(ReadTree(site), Site(kMade, kMade));

  r = Cli({"links", "-r", "--fix"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "zormin-cli: 3 pages, 15 links to files of the folder: 2 name no file (1 differs only in case); "
            "1 rewritten\n");
  EXPECT_EQ(ReadTree(site), Site(kMade, Fixed()));

  // Only the file that is truly missing is left.
  const std::string missing = "index.htm:10: \"gone.htm\": no such file\n";
  r = Cli({"links", "-r", "--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, missing);

  struct Step {
    const char* mode;
    const Spelling& names;
  };
  for (const Step& step : {Step{"--upper", kUpper}, Step{"--lower", kLower}}) {
    SCOPED_TRACE(step.mode);
    r = Cli({"names", step.mode, "--all", "--type", "*.*", "-r", "--update-links"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("14 links in 3 pages name files whose names change: they are rewritten\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadTree(site), Site(step.names, step.names));
    r = Cli({"links", "-r", "--check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, step.names.at("index") + ":10: \"gone.htm\": no such file\n");
    EXPECT_EQ(r.err,
              "zormin-cli: 3 pages, 15 links to files of the folder: 1 names no file (0 differ only in case)\n");
  }
}

// Without --update-links the renaming says how many links it breaks and
// leaves every page as it was; links then finds each of them.
TEST_F(LinksCliTest, NamesWithoutUpdateLinksSaysWhatBreaksAndWritesNoPage) {
  Make(Site(kMade, Fixed()));
  testing::ProcessResult r = Cli({"names", "--upper", "--all", "--type", "*.*", "-r"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("zormin-cli: 14 links in 3 pages name files whose names change, and will find nothing; "
                       "--update-links rewrites them\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadTree(site), Site(kUpper, Fixed()));

  r = Cli({"links", "-r", "--check"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "zormin-cli: 3 pages, 15 links to files of the folder: 15 name no file (14 differ only in case)\n");

  // --fix gives them the names they have now: the pages the renaming would
  // have written.
  r = Cli({"links", "-r", "--fix"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadTree(site), Site(kUpper, kUpper));
}

// A renaming whose links were left behind (killed before it rewrote them,
// or run without --update-links) is finished by running it again with
// --update-links: nothing is left to rename, and every link that names a
// file of the renaming in other case follows it, one broken by case before
// any renaming ("Photo.JPG") too.
TEST_F(LinksCliTest, RunAgainWithUpdateLinksTheLinksFollowFilesRenamedBefore) {
  Make(Site(kMade, kMade));
  ASSERT_EQ(Cli({"names", "--upper", "--all", "--type", "*.*", "-r"}).exitCode, 0);
  ASSERT_EQ(ReadTree(site), Site(kUpper, kMade));

  const testing::ProcessResult r = Cli({"names", "--upper", "--all", "--type", "*.*", "-r", "--update-links"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("14 links in 3 pages name files whose names change: they are rewritten\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadTree(site), Site(kUpper, kUpper));
}

// --dry-run --update-links says what it would rename and rewrite, where, and
// touches nothing.
TEST_F(LinksCliTest, DryRunPrintsTheRenamingsAndTheRewrittenLinksAndWritesNothing) {
  Make(Site(kMade, Fixed()));
  const Tree before = ReadTree(site);
  const testing::ProcessResult r =
      Cli({"names", "--upper", "--all", "--type", "*.*", "-r", "--update-links", "--dry-run"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadTree(site), before);
  const std::string map = "sub/images/" + kSjisMap, upperMap = "sub/images/\x83\x41\x83\x72-MAP.GIF";
  EXPECT_EQ(r.out,
            "index.htm -> INDEX.HTM\n"
            "news.htm -> NEWS.HTM\n"
            "photo.jpg -> PHOTO.JPG\n"
            "style.css -> STYLE.CSS\n"
            "sub/Page.htm -> sub/PAGE.HTM\n"
            "sub/images/banner.PNG -> sub/images/BANNER.PNG\n"
            "sub/images/Logo.gif -> sub/images/LOGO.GIF\n" +
                map + " -> " + upperMap + "\n" +
                "index.htm:3: \"style.css\" -> \"STYLE.CSS\"\n"
                "index.htm:6: \"sub/Page.htm\" -> \"sub/PAGE.HTM\"\n"
                "index.htm:7: \"photo.jpg\" -> \"PHOTO.JPG\"\n"
                "index.htm:8: \"news.htm\" -> \"NEWS.HTM\"\n"
                "index.htm:11: \"" + map + "\" -> \"" + upperMap + "\"\n" +
                "news.htm:2: \"style.css\" -> \"STYLE.CSS\"\n"
                "news.htm:4: \"index.htm\" -> \"INDEX.HTM\"\n"
                "news.htm:5: \"sub/images/Logo.gif\" -> \"sub/images/LOGO.GIF\"\n"
                "news.htm:5: \"sub/Page.htm\" -> \"sub/PAGE.HTM\"\n"
                "sub/Page.htm:3: \"../style.css\" -> \"../STYLE.CSS\"\n"
                "sub/Page.htm:5: \"../index.htm\" -> \"../INDEX.HTM\"\n"
                "sub/Page.htm:5: \"./../news.htm\" -> \"./../NEWS.HTM\"\n"
                "sub/Page.htm:6: \"images/Logo.gif\" -> \"images/LOGO.GIF\"\n"
                "sub/Page.htm:6: \"./images/banner.PNG\" -> \"./images/BANNER.PNG\"\n");
}

struct Stamp {
  std::string bytes;
  timespec mtime{};
};

Stamp StampOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {testing::ReadFileBytes(path), st.st_mtim};
}

// A page that is a link to a file outside the site, and a subfolder that is a
// link to a folder outside it: neither is read through, gone into or written,
// by links --fix nor by a renaming with its links, though what lies beyond
// names files of the site in other case. The page that is a link is passed
// over without a word: it fails nothing.
TEST_F(LinksCliTest, NothingIsReadOrWrittenThroughASymbolicLink) {
  const fs::path outside = dir() / "outside";
  fs::create_directories(outside / "folder");
  const std::string lure = "<a href=\"Index.htm\">x</a><a href=\"../Index.htm\">y</a><a href=\"b.htm\">z</a>\n";
  testing::WriteFileBytes(outside / "page.htm", lure);
  testing::WriteFileBytes(outside / "folder" / "c.htm", lure);
  testing::WriteFileBytes(outside / "folder" / "b.htm", "b");
  // Stamps in the past, so that a write now would show.
  for (const char* file : {"page.htm", "folder/c.htm", "folder/b.htm"}) {
    fs::last_write_time(outside / file, fs::last_write_time(outside / file) - std::chrono::hours(1));
  }
  const Stamp page = StampOf(outside / "page.htm"), c = StampOf(outside / "folder" / "c.htm"),
              b = StampOf(outside / "folder" / "b.htm");
  fs::create_directory(site / "sub");
  fs::create_symlink(outside / "page.htm", site / "link.htm");
  fs::create_directory_symlink(outside / "folder", site / "sub" / "ext");
  testing::WriteFileBytes(site / "index.htm", "<a href=\"link.htm\">l</a><a href=\"sub/ext/c.htm\">c</a>\n");
  testing::WriteFileBytes(site / "b.htm", "<a href=\"Index.htm\">i</a>\n");

  testing::ProcessResult r = Cli({"links", "-r", "--fix"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "b.htm:1: \"Index.htm\": no such file; \"index.htm\" differs only in case\n");
  EXPECT_EQ(testing::ReadFileBytes(site / "b.htm"), "<a href=\"index.htm\">i</a>\n");

  for (const char* mode : {"--upper", "--lower"}) {
    SCOPED_TRACE(mode);
    r = Cli({"names", mode, "--all", "-r", "--update-links"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("symbolic link"), std::string::npos) << r.err;
  }
  // The site's own pages followed the renamings, the link's name included.
  EXPECT_EQ(testing::ReadFileBytes(site / "index.htm"), "<a href=\"link.htm\">l</a><a href=\"sub/ext/c.htm\">c</a>\n");
  EXPECT_EQ(testing::ReadFileBytes(site / "b.htm"), "<a href=\"index.htm\">i</a>\n");
  EXPECT_EQ(fs::read_symlink(site / "link.htm"), outside / "page.htm");

  for (const auto& [path, before] :
       {std::pair{outside / "page.htm", page}, {outside / "folder" / "c.htm", c}, {outside / "folder" / "b.htm", b}}) {
    SCOPED_TRACE(path.string());
    const Stamp now = StampOf(path);
    EXPECT_EQ(now.bytes, before.bytes);
    EXPECT_EQ(now.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(now.mtime.tv_nsec, before.mtime.tv_nsec);
  }
  std::vector<std::string> outsideNames;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(outside)) {
    outsideNames.push_back(fs::relative(entry.path(), outside).string());
  }
  std::sort(outsideNames.begin(), outsideNames.end());
  EXPECT_EQ(outsideNames, (std::vector<std::string>{"folder", "folder/b.htm", "folder/c.htm", "page.htm"}));
}

// A page that cannot be written is told of and left as it is; the files are
// renamed all the same, and the other pages follow them.
TEST_F(LinksCliTest, AReadOnlyPageIsToldOfAndTheRenamingGoesOn) {
  testing::WriteFileBytes(site / "a.htm", "<a href=\"b.htm\">b</a>\r\n");
  testing::WriteFileBytes(site / "ro.htm", "<a href=\"b.htm\">b</a>\r\n");
  testing::WriteFileBytes(site / "b.htm", "");
  fs::permissions(site / "ro.htm", fs::perms(0444));
  const testing::ProcessResult r = Cli({"names", "--upper", "--all", "--update-links"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("zormin-cli: RO.HTM: a read-only file is not overwritten\n"), std::string::npos) << r.err;
  EXPECT_EQ(ReadTree(site), (Tree{{"A.HTM", "<a href=\"B.HTM\">b</a>\r\n"},
                                  {"B.HTM", ""},
                                  {"RO.HTM", "<a href=\"b.htm\">b</a>\r\n"}}));
  EXPECT_EQ(fs::status(site / "RO.HTM").permissions(), fs::perms(0444));
}

// Each figure of links and of a renaming's links takes the form of its own
// number in English ("1 page", "2 pages"); Japanese has one form.
TEST_F(LinksCliTest, EachFigureIsSaidInTheFormOfItsNumber) {
  struct Row {
    Tree site;
    std::vector<std::string> args;
    std::string english, japanese;  // a line of standard error
  };
  const Tree one = {{"a.htm", "<img src=\"b.gif\">\n"}, {"b.gif", ""}};
  const Tree two = {{"a.htm", "<a href=\"B.htm\">b</a><img src=\"gone.gif\">\n"}, {"b.htm", "<a href=\"a.htm\">\n"}};
  const Row rows[] = {
      {one, {"links"}, "zormin-cli: 1 page, 1 link to files of the folder: 0 name no file (0 differ only in case)\n",
       "zormin-cli: 1 ページ、フォルダのファイルへのリンク 1 個: ファイルがないもの 0 個 (大文字小文字だけが違うもの 0 "
       "個)\n"},
      {two, {"links"}, "zormin-cli: 2 pages, 3 links to files of the folder: 2 name no file (1 differs only in case)\n",
       "zormin-cli: 2 ページ、フォルダのファイルへのリンク 3 個: ファイルがないもの 2 個 (大文字小文字だけが違うもの 1 "
       "個)\n"},
      {one, {"names", "--upper", "--type", "*.gif", "--file", "b.gif", "--update-links"},
       "zormin-cli: 1 link in 1 page names a file whose name changes: it is rewritten\n",
       "zormin-cli: 1 個のリンク (1 ページ) が名前の変わるファイルを指しています: リンクも書き換えます\n"},
      {one, {"names", "--upper", "--type", "*.gif", "--file", "b.gif"},
       "zormin-cli: 1 link in 1 page names a file whose name changes, and will find nothing; --update-links rewrites "
       "it\n",
       "zormin-cli: 1 個のリンク (1 ページ) が名前の変わるファイルを指しており、変えた後はファイルが見つかりません。"
       "--update-links で書き換えられます\n"},
  };
  const bool japanese = testing::HasLocale("ja_JP.UTF-8");
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    for (const char* locale : {"C.UTF-8", "ja_JP.UTF-8"}) {
      if (locale[0] == 'j' && !japanese) continue;
      fs::remove_all(site);
      fs::create_directory(site);
      Make(row.site);
      const testing::ScopedLanguage language(locale);
      const testing::ProcessResult r = Cli(row.args);
      const std::string& line = locale[0] == 'j' ? row.japanese : row.english;
      EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    }
  }
  if (!japanese) GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed: English only";
}

// links --fix tells of a page it cannot write, and counts as rewritten only
// the links it wrote.
TEST_F(LinksCliTest, FixCountsOnlyTheLinksItWrote) {
  testing::WriteFileBytes(site / "a.htm", "<a href=\"B.htm\">b</a>\n");
  testing::WriteFileBytes(site / "ro.htm", "<a href=\"B.htm\">b</a><img src=\"B.htm\">\n");
  testing::WriteFileBytes(site / "b.htm", "");
  fs::permissions(site / "ro.htm", fs::perms(0444));
  const testing::ProcessResult r = Cli({"links", "--fix"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "zormin-cli: ro.htm: a read-only file is not overwritten\n"
            "zormin-cli: 3 pages, 3 links to files of the folder: 3 name no file (3 differ only in case); "
            "1 rewritten\n");
  EXPECT_EQ(testing::ReadFileBytes(site / "a.htm"), "<a href=\"b.htm\">b</a>\n");
  EXPECT_EQ(testing::ReadFileBytes(site / "ro.htm"), "<a href=\"B.htm\">b</a><img src=\"B.htm\">\n");
}

// --fix gives each link the spelling of the entries, folder parts included,
// and writes it as the link was written: "../", "./" and escapes stay.
TEST_F(LinksCliTest, FixRespellsEveryPartAsTheLinkWroteIt) {
  struct Row {
    const char* page;
    const char* reference;
    const char* fixed;
  };
  const Row rows[] = {
      {"index.htm", "Sub/page.HTM", "sub/Page.htm"},
      {"index.htm", "SUB/", "sub/"},
      {"index.htm", "sub/IMAGES/Logo.GIF?v=2#top", "sub/images/logo.gif?v=2#top"},
      {"index.htm", "My%20Photo.jpg", "my%20photo.jpg"},
      {"sub/Page.htm", "../Sub/Page.htm", "../sub/Page.htm"},
      {"sub/Page.htm", "./PAGE.htm#x", "./Page.htm#x"},
      // A browser takes "Images/.." away before it asks: that part is never looked up.
      {"sub/Page.htm", "Images/../../INDEX.htm", "Images/../../index.htm"},
      {"sub/Page.htm", "%2e/images/LOGO.gif", "%2e/images/logo.gif"},
      // "%4C" is "L": not a letter that can change case.
      {"sub/Page.htm", "images/%4Cogo.gif", "images/%4Cogo.gif"},
  };
  fs::create_directories(site / "sub" / "images");
  testing::WriteFileBytes(site / "sub" / "images" / "logo.gif", "GIF89a");
  testing::WriteFileBytes(site / "my photo.jpg", "\xFF\xD8");
  std::map<std::string, std::string> before, after;
  for (const Row& row : rows) {
    before[row.page] += "<a href=\"" + std::string(row.reference) + "\">x</a>\n";
    after[row.page] += "<a href=\"" + std::string(row.fixed) + "\">x</a>\n";
  }
  for (const auto& [page, bytes] : before) testing::WriteFileBytes(site / page, bytes);
  const testing::ProcessResult r = Cli({"links", "-r", "--fix"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [page, bytes] : after) {
    SCOPED_TRACE(page);
    EXPECT_EQ(testing::ReadFileBytes(site / page), bytes);
  }
}

// A file the renaming could not rename (its new name is taken) keeps the
// links to it as they are; the links to the files renamed follow them.
TEST_F(LinksCliTest, ALinkToAFileThatKeptItsNameIsLeftAsItIs) {
  testing::WriteFileBytes(site / "a.htm", "a");
  testing::WriteFileBytes(site / "A.HTM", "A");
  testing::WriteFileBytes(site / "b.htm", "b");
  testing::WriteFileBytes(site / "p.htm", "<a href=\"a.htm\">a</a><a href=\"b.htm\">b</a><a href=\"A.HTM\">A</a>\n");
  const testing::ProcessResult r = Cli({"names", "--upper", "--all", "--update-links", "--yes"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadTree(site), (Tree{{"a.htm", "a"},
                                  {"A.HTM", "A"},
                                  {"B.HTM", "b"},
                                  {"P.HTM", "<a href=\"a.htm\">a</a><a href=\"B.HTM\">b</a><a href=\"A.HTM\">A</a>\n"}}));
}

// Each read of a folder or a page by links --fix, and by a renaming with its
// links, failed in turn (strace): the command either ends as a whole, every
// link rewritten, or fails and says so. A page that the count of links could
// not read is read again for the rewriting, not passed over; links --fix
// fixes nothing on a partial view of the folders, so every page is as it was
// or fixed.
TEST_F(LinksCliTest, AFailedReadNeverEndsInSuccessWithALinkLeftBroken) {
  if (testing::RunProcess({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode != 0) {
    GTEST_SKIP() << "strace is not installed or cannot trace here";
  }
  struct Row {
    std::vector<std::string> words;
    Tree made, done;
    bool renames;
  };
  const Row rows[] = {
      {{"names", "--upper", "--all", "-r", "--update-links"},
       {{"a.htm", "<a href=\"b.htm\">b</a>\n"}, {"b.htm", ""}, {"sub", "folder"},
        {"sub/c.htm", "<a href=\"../a.htm\">a</a>\n"}},
       {{"A.HTM", "<a href=\"B.HTM\">b</a>\n"}, {"B.HTM", ""}, {"sub", "folder"},
        {"sub/C.HTM", "<a href=\"../A.HTM\">a</a>\n"}},
       true},
      {{"links", "-r", "--fix"},
       {{"a.htm", "<a href=\"B.htm\">b</a><img src=\"Sub/D.png\">\n"}, {"b.htm", ""}, {"sub", "folder"},
        {"sub/D.png", ""}, {"sub/c.htm", "<a href=\"../A.htm\">a</a>\n"}},
       {{"a.htm", "<a href=\"b.htm\">b</a><img src=\"sub/D.png\">\n"}, {"b.htm", ""}, {"sub", "folder"},
        {"sub/D.png", ""}, {"sub/c.htm", "<a href=\"../a.htm\">a</a>\n"}},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words.front());
    // How often the command makes each call.
    fs::remove_all(site);
    fs::create_directory(site);
    Make(row.made);
    const fs::path trace = dir() / "trace";
    ASSERT_EQ(
        Cli(row.words, {"/usr/bin/strace", "-f", "-qq", "-o", trace.string(), "-e", "trace=openat,read,getdents64"})
            .exitCode,
        0);
    ASSERT_EQ(ReadTree(site), row.done);
    std::map<std::string, int> calls;
    std::istringstream lines(testing::ReadFileBytes(trace));
    for (std::string line; std::getline(lines, line);) {
      for (const char* call : {"openat(", "read(", "getdents64("}) {
        if (line.find(call) != std::string::npos) ++calls[std::string(call, std::strlen(call) - 1)];
      }
    }
    for (const auto& [call, count] : calls) {
      for (int when = 1; when <= count; ++when) {
        SCOPED_TRACE(call + " #" + std::to_string(when));
        fs::remove_all(site);
        fs::create_directory(site);
        Make(row.made);
        const testing::ProcessResult r =
            Cli(row.words, {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                            "inject=" + call + ":error=EIO:when=" + std::to_string(when)});
        const Tree after = ReadTree(site);
        if (r.exitCode == 0) {
          EXPECT_EQ(after, row.done) << r.err;
          continue;
        }
        EXPECT_NE(r.err, "") << r.exitCode;
        if (row.renames) continue;
        for (const auto& [path, bytes] : after) {
          SCOPED_TRACE(path);
          EXPECT_TRUE(bytes == row.made.at(path) || bytes == row.done.at(path)) << bytes;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zormin

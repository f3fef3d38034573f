// The links of a tree's pages to its files: where a target stands among the
// folders' entries, the references a page makes from its folder, a page's
// bytes with references to renamed files rewritten, and how a page is read.

#include "work/site_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const char* FoundName(SiteNames::Found found) {
  switch (found) {
    case SiteNames::Found::Exactly: return "exactly";
    case SiteNames::Found::CaseDiffers: return "case differs";
    case SiteNames::Found::Missing: return "missing";
    case SiteNames::Found::Unchecked: return "unchecked";
  }
  return "?";
}

// "found" or "case differs EXISTING".
std::string Describe(const SiteNames::Lookup& lookup) {
  std::string text = FoundName(lookup.found);
  if (lookup.found == SiteNames::Found::CaseDiffers) text += " " + lookup.existing;
  return text;
}

// A small site: files and folders in mixed case, two names that differ only
// in case, a link to a folder outside the site and one to a page inside it.
class SiteLinksTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    site = dir() / "site";
    for (const char* folder : {"site/sub/deep", "site/Docs", "outside"}) fs::create_directories(dir() / folder);
    for (const char* file : {"site/index.htm", "site/Photo.JPG", "site/twin.htm", "site/TWIN.htm", "site/plain.txt",
                             "site/sub/Page.htm", "site/sub/deep/x.gif", "site/Docs/a.htm", "outside/y.htm",
                             "site/\x83\x41\x83\x72-photo.jpg"}) {
      testing::WriteFileBytes(dir() / file, file);
    }
    fs::create_directory_symlink(dir() / "outside", site / "linked");
    fs::create_symlink("index.htm", site / "filelink.htm");
    top = OpenFolder::Open(site);
    ASSERT_TRUE(top.IsOpen());
  }

  fs::path site;
  OpenFolder top;
};

TEST_F(SiteLinksTest, FindTellsHowATargetStandsAmongTheEntries) {
  struct Row {
    std::string target;
    const char* expected;
  };
  const Row rows[] = {
      {"index.htm", "exactly"},
      {"sub/deep/x.gif", "exactly"},
      {"INDEX.HTM", "case differs index.htm"},
      {"photo.jpg", "case differs Photo.JPG"},
      // A folder part spelled otherwise, alone or with the file's.
      {"SUB/Page.htm", "case differs sub/Page.htm"},
      {"Sub/DEEP/X.GIF", "case differs sub/deep/x.gif"},
      {"docs/a.htm", "case differs Docs/a.htm"},
      // Two entries differ from it only in case: neither is the one.
      {"twin.htm", "exactly"},
      {"TWIN.htm", "exactly"},
      {"Twin.htm", "missing"},
      {"none.htm", "missing"},
      {"nosub/x.gif", "missing"},
      {"sub/none.htm", "missing"},
      // A file on the way names nothing below it.
      {"plain.txt/x.htm", "missing"},
      {"index.htm/", "missing"},
      // A link names a file like any other, but nothing beyond it is looked
      // at, whatever its spelling.
      {"linked", "exactly"},
      {"filelink.htm", "exactly"},
      {"FileLink.htm", "case differs filelink.htm"},
      {"linked/y.htm", "unchecked"},
      {"LINKED/y.htm", "unchecked"},
      {"linked/none.htm", "unchecked"},
      {"linked/", "unchecked"},
      // A folder itself, and the top.
      {"sub/", "exactly"},
      {"SUB/", "case differs sub/"},
      {"sub/DEEP/", "case differs sub/deep/"},
      {"", "exactly"},
      // A Shift_JIS name, whose second bytes look like letters ("A", "r"):
      // only the ASCII letters that stand alone fold.
      {"\x83\x41\x83\x72-photo.jpg", "exactly"},
      {"\x83\x41\x83\x72-PHOTO.JPG", "case differs \x83\x41\x83\x72-photo.jpg"},
      {"\x83\x61\x83\x52-photo.jpg", "missing"},
  };
  SiteNames names(top);
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.target + "\"");
    EXPECT_EQ(Describe(names.Find(row.target)), row.expected);
  }
}

// A folder that cannot be read is not judged: what lies in it is unchecked.
// The folder itself is named by the folder above it.
TEST_F(SiteLinksTest, AFolderThatCannotBeReadLeavesItsTargetsUnchecked) {
  if (testing::IsRoot()) GTEST_SKIP() << "root reads a folder whatever its mode";
  fs::permissions(site / "sub", fs::perms::none);
  SiteNames names(top);
  EXPECT_EQ(Describe(names.Find("sub/Page.htm")), "unchecked");
  EXPECT_EQ(Describe(names.Find("SUB/Page.htm")), "unchecked");
  EXPECT_EQ(Describe(names.Find("sub/deep/")), "unchecked");
  EXPECT_EQ(Describe(names.Find("sub/")), "exactly");
  EXPECT_EQ(Describe(names.Find("Sub/")), "case differs sub/");
  EXPECT_EQ(Describe(names.Find("index.htm")), "exactly");
}

// The references of a page in sub/, from the top, each looked up; those that
// leave the tree, and those that are not Local, are not among them.
TEST_F(SiteLinksTest, FindSiteLinksResolvesFromThePagesFolder) {
  const std::string page =
      "<a href=\"../Index.htm#top\">i</a>\n"
      "<img src='deep/x.gif'><img src=../photo.jpg>\n"
      "<a href=\"../../up.htm\">above the top</a><a href=\"http://host/A.htm\">x</a><a href=\"#here\">h</a>\n"
      "<a href=\"../linked/y.htm?q=1\">l</a><a href=\"missing.htm\">m</a>\n";
  SiteNames names(top);
  std::vector<std::string> found;
  for (const SiteLink& link : FindSiteLinks(names, "sub/", page, Encoding::Auto)) {
    found.push_back(std::to_string(link.reference.line) + " " + link.target + ": " + Describe(link.lookup));
  }
  const std::vector<std::string> expected = {
      "1 Index.htm: case differs index.htm", "2 sub/deep/x.gif: exactly", "2 photo.jpg: case differs Photo.JPG",
      "4 linked/y.htm: unchecked",          "4 sub/missing.htm: missing",
  };
  EXPECT_EQ(found, expected);

  // A page with a <base href> resolves its links elsewhere: none of them here.
  EXPECT_TRUE(FindSiteLinks(names, "sub/", "<base href=\"http://host/\">" + page, Encoding::Auto).empty());
}

TEST(RewriteSiteLinks, OnlyTheLettersOfRenamedTargetsChange) {
  const Respellings respell = {
      {"index.htm", "INDEX.HTM"},
      {"photo.jpg", "PHOTO.JPG"},
      {"sub/Page.htm", "sub/PAGE.HTM"},
      {"sub/my page.htm", "sub/MY PAGE.HTM"},
      {"sub/a&b.htm", "sub/A&B.HTM"},
      {"sub/a.htm", "sub/A.HTM"},
      {"sub/deep/x.gif", "sub/deep/X.GIF"},
      {"sub/moved.htm", "SUB/MOVED.HTM"},  // its folder too, which a page in it cannot rewrite
      {"same.htm", "same.htm"},
  };
  struct Row {
    const char* what;
    std::string folder;  // the page's
    std::string page;
    std::string expected;
    std::size_t rewritten;
    std::size_t refused;
  };
  const std::string sjisText = testing::Encode("写真と案内ページ：ソフト表示", "SHIFT_JIS");
  const Row rows[] = {
      {"up a folder", "sub/", R"(<a href="../index.htm">)", R"(<a href="../INDEX.HTM">)", 1, 0},
      {"this folder", "sub/", R"(<a href="./Page.htm">)", R"(<a href="./PAGE.HTM">)", 1, 0},
      {"in and out again", "sub/", R"(<a href="deep/../Page.htm">)", R"(<a href="deep/../PAGE.HTM">)", 1, 0},
      {"an empty part", "sub/", R"(<a href="..//index.htm">)", R"(<a href="..//INDEX.HTM">)", 1, 0},
      {"from the top", "", R"(<a href="sub/deep/x.gif">)", R"(<a href="sub/deep/X.GIF">)", 1, 0},
      {"unquoted, capitals", "sub/", "<IMG SRC=../photo.jpg ALT=photo.jpg>", "<IMG SRC=../PHOTO.JPG ALT=photo.jpg>",
       1, 0},
      {"query and anchor kept", "sub/", R"(<a href="Page.htm?a=1&amp;b=Page.htm#Page.htm">)",
       R"(<a href="PAGE.HTM?a=1&amp;b=Page.htm#Page.htm">)", 1, 0},
      {"a blank as %20", "sub/", R"(<a href="my%20page.htm">)", R"(<a href="MY%20PAGE.HTM">)", 1, 0},
      {"an ampersand as &amp;", "sub/", R"(<a href="a&amp;b.htm">)", R"(<a href="A&amp;B.HTM">)", 1, 0},
      // "%61" is "a": its case cannot change by letters alone. The other
      // reference to the same file is rewritten.
      {"a letter as an escape", "sub/", R"(<a href="%61.htm">1</a><a href="a.htm">2</a>)",
       R"(<a href="%61.htm">1</a><a href="A.HTM">2</a>)", 1, 1},
      {"a folder the page stands in", "sub/", R"(<a href="moved.htm">)", R"(<a href="moved.htm">)", 0, 1},
      {"the folder named", "", R"(<a href="sub/moved.htm">)", R"(<a href="SUB/MOVED.HTM">)", 1, 0},
      {"a <base href>", "sub/", R"(<base href="http://host/"><a href="Page.htm">)",
       R"(<base href="http://host/"><a href="Page.htm">)", 0, 0},
      {"above the top", "sub/", R"(<a href="../../index.htm">)", R"(<a href="../../index.htm">)", 0, 0},
      {"another spelling", "sub/", R"(<a href="page.htm">)", R"(<a href="page.htm">)", 0, 0},
      {"no new spelling", "", R"(<a href="same.htm">)", R"(<a href="same.htm">)", 0, 0},
      {"external and rooted", "", R"(<a href="http://host/index.htm"><a href="/index.htm">)",
       R"(<a href="http://host/index.htm"><a href="/index.htm">)", 0, 0},
      {"in a comment and a script", "",
       "<!-- <a href=\"index.htm\"> --><script>d.write('<a href=\"index.htm\">')</script><a href=\"index.htm\">",
       "<!-- <a href=\"index.htm\"> --><script>d.write('<a href=\"index.htm\">')</script><a href=\"INDEX.HTM\">", 1,
       0},
      {"Shift_JIS text and CR LF around", "sub/",
       "<HTML>\r\n<P>" + sjisText + "</P>\r\n<IMG SRC=\"../photo.jpg\" ALT=\"" + sjisText +
           "\">\r\n<A HREF=\"Page.htm#\x83\x41\">" + sjisText + "</A>\r\n</HTML>\r\n",
       "<HTML>\r\n<P>" + sjisText + "</P>\r\n<IMG SRC=\"../PHOTO.JPG\" ALT=\"" + sjisText +
           "\">\r\n<A HREF=\"PAGE.HTM#\x83\x41\">" + sjisText + "</A>\r\n</HTML>\r\n",
       2, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const RewrittenPage out = RewriteSiteLinks(row.folder, row.page, Encoding::Auto, respell);
    EXPECT_EQ(out.text, row.expected);
    EXPECT_EQ(out.rewritten, row.rewritten);
    EXPECT_EQ(out.refused, row.refused);
    EXPECT_EQ(out.changes.size(), row.rewritten);
  }
}

// Each change says where it stands and what it was, as the preview prints it.
TEST(RewriteSiteLinks, ChangesGiveTheirLineAndBothSpellings) {
  const Respellings respell = {{"index.htm", "INDEX.HTM"}, {"photo.jpg", "PHOTO.JPG"}};
  const std::string page = "<p>\r\n<a\r\nhref=\"../index.htm?x\">\r\n\r\n<img src=../photo.jpg>\r<img src=../%70hoto.jpg>";
  const RewrittenPage out = RewriteSiteLinks("sub/", page, Encoding::Utf8, respell);
  ASSERT_EQ(out.changes.size(), 2u);
  EXPECT_EQ(out.changes[0].line, 3u);
  EXPECT_EQ(out.changes[0].before, "../index.htm");
  EXPECT_EQ(out.changes[0].after, "../INDEX.HTM");
  EXPECT_EQ(out.changes[1].line, 5u);
  EXPECT_EQ(out.changes[1].before, "../photo.jpg");
  EXPECT_EQ(out.changes[1].after, "../PHOTO.JPG");
  EXPECT_EQ(out.refused, 1u);  // "%70" is "p"
}

// A Shift_JIS name whose second bytes look like letters: only the letters
// that stand alone change, in a Shift_JIS and in an EUC-JP page.
TEST(RewriteSiteLinks, DoubleByteNamesKeepTheirSecondBytes) {
  const std::string sjisName = "\x83\x41\x83\x72-photo.jpg";
  const Respellings respell = {{sjisName, "\x83\x41\x83\x72-PHOTO.JPG"}};
  const std::string sjisPage = testing::Encode("<p>写真の一覧です。</p>", "SHIFT_JIS") + "<img src=\"" + sjisName + "\">";
  EXPECT_EQ(RewriteSiteLinks("", sjisPage, Encoding::Auto, respell).text,
            testing::Encode("<p>写真の一覧です。</p>", "SHIFT_JIS") + "<img src=\"\x83\x41\x83\x72-PHOTO.JPG\">");

  const std::string eucName = testing::Encode("写真", "EUC-JP") + "/Photo.jpg";
  const Respellings eucRespell = {{eucName, testing::Encode("写真", "EUC-JP") + "/PHOTO.JPG"}};
  const std::string eucPage = testing::Encode("<p>写真の一覧です。</p><img src=\"写真/Photo.jpg\">", "EUC-JP");
  EXPECT_EQ(RewriteSiteLinks("", eucPage, Encoding::Auto, eucRespell).text,
            testing::Encode("<p>写真の一覧です。</p><img src=\"写真/PHOTO.JPG\">", "EUC-JP"));
}

TEST_F(SiteLinksTest, ReadPageReadsARegularFileAndNothingThroughALink) {
  EXPECT_EQ(ReadPage(top, "index.htm").bytes, "site/index.htm");
  EXPECT_FALSE(ReadPage(top, "index.htm").error);
  struct Row {
    const char* name;
    std::error_code error;
  };
  const Row rows[] = {
      {"filelink.htm", MakeError(FolderError::SymbolicLink)},
      {"linked", MakeError(FolderError::SymbolicLink)},
      {"sub", MakeError(FolderError::NotRegularFile)},
      {"sub/Page.htm", MakeError(FolderError::NotAName)},
      {"none.htm", std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PageBytes page = ReadPage(top, row.name);
    EXPECT_EQ(page.error, row.error) << page.error.message();
    EXPECT_EQ(page.bytes, "");
  }
}

}  // namespace
}  // namespace zormin

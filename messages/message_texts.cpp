/*
 * Keeps one row per message id, pairing the window's Japanese text with the English catalog key
 * (and, for the message that counts, a plural key), and checks at compile time that each row sits
 * at its id's index. TextOf serves a row by id, and FillIn puts values into each "%s" of a text,
 * so JapaneseText is TextOf followed by FillIn with the message's name.
 */
#include "messages/message_texts.h"

namespace zormin {

namespace {

// Marks a text for the catalog: the command line translates it when it is shown.
#define N_(text) text
// Marks the English for one and for any other number of a message that counts.
#define NP_(one, other) one, other

// TextOf indexes this table by the id's value, so rows must follow MessageId exactly. NP_ expands
// to two initializers, filling both english and englishPlural.
constexpr MessageText kTexts[] = {
    {MessageId::InputNotOpened, "ファイルが選択されていません。", N_("cannot open the file")},
    {MessageId::OutputNotOpened, "出力ファイル・オープンエラー！", N_("cannot open the output file")},
    {MessageId::OutputNotWritten, "出力ファイル書き込みエラー！", N_("cannot write the output file")},
    {MessageId::InputNotRead, "入力ファイル読み込みエラー！", N_("cannot read the file")},
    {MessageId::ReadOnly, "読み取り専用ファイルは上書きできません。", N_("a read-only file is not overwritten")},
    {MessageId::NotText, "テキスト・ファイルではないので変換しませんでした。", N_("not text: skipped")},
    {MessageId::XhtmlUpper, "XHTMLは大文字のタグでは無効になるので変換しませんでした。",
     N_("XHTML: upper-case names would make it invalid")},
    {MessageId::HardLinksKeepOldText, "このファイルの他の名前（ハードリンク）は元の内容のままです。",
     N_("converted; its other hard links keep the old text")},
    {MessageId::SymbolicLink, "シンボリック・リンクは変換しません。", N_("a symbolic link: not converted")},
    {MessageId::NoFolder, "フォルダ選択されていません。", N_("no folder selected")},
    {MessageId::NoFiles, "変換対象ファイルがありません。", N_("no files to convert")},
    {MessageId::NothingSelected, "選択ファイルがありません。", N_("no file selected")},
    {MessageId::FolderBusy, "このフォルダでは別の処理が実行中です。",
     N_("another run is working in that folder: nothing done")},
    {MessageId::ConfirmAllFiles, "全てのﾌｧｲﾙを変換します。\nHTML形式以外のﾌｧｲﾙはありませんね？",
     N_("Every file of the folder is converted.\nAre they all HTML files?")},
    {MessageId::AllConvertedLower, "全てのファイルの<タグ>を小文字に変換しました。",
     N_("the tags of all files are now lower case")},
    {MessageId::AllConvertedUpper, "全てのファイルの<タグ>を大文字に変換しました。",
     N_("the tags of all files are now upper case")},
    {MessageId::SelectedConvertedLower, "選択ファイルの<タグ>を小文字に変換しました。",
     N_("the tags of the file are now lower case")},
    {MessageId::SelectedConvertedUpper, "選択ファイルの<タグ>を大文字に変換しました。",
     N_("the tags of the file are now upper case")},
    {MessageId::FolderNotReadCompletely, "フォルダを最後まで読み込めませんでした。",
     N_("the folder was not read completely")},
    {MessageId::RenameFailed, "リネームできませんでした。\n[ %s ]", N_("cannot rename\n[ %s ]")},
    {MessageId::RenameLeftover, "前回のリネームで一時的な名前のまま残ったファイルがあります。",
     N_("a file waits under the temporary name of an earlier renaming: give it its name by hand")},
    {MessageId::RenameFailedStop, "リネームできませんでした。\n[ %s ]\n処理を中断しますか？",
     N_("cannot rename\n[ %s ]\nStop here?")},
    {MessageId::RenameBreaksLinks,
     "このフォルダのページに、名前が変わるファイルへのリンクが %s 個あります。\nリンクも新しい名前に書き換えますか？",
     NP_("%s link in the folder's pages names a file whose name changes.\nRewrite it to the new name too?",
         "%s links in the folder's pages name files whose names change.\nRewrite them to the new names too?")},
};

// Each row stands where its id says.
constexpr bool InOrder() {
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    // Evaluated at compile time. For example, if the ReadOnly row came before InputNotRead, index
    // 3 would hold id 4 and the build fails.
    if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "kTexts in the order of MessageId");
// Together with InOrder, this makes table and enum match one to one, as long as RenameBreaksLinks
// stays the enum's last value.
static_assert(std::size(kTexts) == static_cast<std::size_t>(MessageId::RenameBreaksLinks) + 1, "a text for every id");

}  // namespace

std::span<const MessageText> MessageTexts() { return kTexts; }

// There is no bounds check; the static_asserts above guarantee that every id's value is a valid
// row.
const MessageText& TextOf(MessageId id) { return kTexts[static_cast<std::size_t>(id)]; }

std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string text;
  const std::string_view* value = values.begin();
  std::size_t from = 0;
  // Each pass copies the text before the next "%s" and skips the marker's two bytes. A marker with
  // no value left becomes nothing: FillIn("a %s b %s", {"x"}) gives "a x b ".
  for (std::size_t at; (at = format.find("%s", from)) != std::string_view::npos; from = at + 2) {
    text.append(format.substr(from, at - from));
    if (value != values.end()) text.append(*value++);
  }
  // Appends the tail after the last marker, or the whole format when it has none.
  return text.append(format.substr(from));
}

// A text without "%s" leaves the name unused.
std::string JapaneseText(const Message& message) { return FillIn(TextOf(message.id).japanese, {message.name}); }

}  // namespace zormin

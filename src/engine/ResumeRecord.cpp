/*
 * Reads and writes a session's resume record as an INI file whose name comes from the session's
 * expanded path. A Run section holds the session path, the indexes of Done items and the Emptied
 * collections, and each broken item has its own section named "Item" plus its index. Lists are
 * stored as comma-joined pieces, with Encode escaping every byte outside a small plain set, so
 * commas, "=" and line breaks inside texts cannot break the format. Load clears all three members
 * first, so a failed load leaves an empty record.
 */
#include "engine/ResumeRecord.h"

#include <cstdio>

#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/IniFile.h"
#include "app/base/RunLock.h"

namespace vod {
namespace {

constexpr const char* kRun = "Run";

// Any text as one line of plain characters: every other byte as %XX.
std::string Encode(const std::string& text) {
  // Each escaped byte becomes two uppercase hex digits, high nibble first; for example, "a,b"
  // becomes "a%2Cb".
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       b == '.' || b == '-' || b == '_' || b == ':';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 2 < size test makes sure both digits exist; a "%" without two hex digits after it is
    // kept as it is, and lowercase digits are also accepted.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Each text after a "=", so that an empty text is a piece too: "" is the empty list, "=" the list
// of one empty text.
TStringList DecodeList(const std::string& text) {
  TStringList list;
  for (const std::string& piece : SplitText(text, ","))
    if (!piece.empty() && piece[0] == '=') list.push_back(Decode(piece.substr(1)));
  return list;
}

std::string EncodeList(const TStringList& list) {
  TStringList pieces;
  // Every element gets its "=" even when it is empty, which is how an empty text survives the
  // round trip through DecodeList.
  for (const std::string& text : list) pieces.push_back("=" + Encode(text));
  return JoinText(pieces, ",");
}

std::string ItemSection(int index) {
  return "Item" + std::to_string(index);
}

}  // namespace

std::string TResumeRecord::FileFor(const std::string& sessionFile) {
  const std::string folder = ApplicationDataFolder(kProductName) + "resume";
  // This runs on every call, so Load and Remove also create the folder.
  ForceDirectories(folder);
  // The name comes from the expanded path, so different spellings of one path that expand to the
  // same text map to one file.
  return folder + "/" + KeyFileName(ExpandFileName(sessionFile), ".ini");
}

bool TResumeRecord::Load(const std::string& sessionFile) {
  const std::string path = FileFor(sessionFile);
  Done.clear();
  Broken.clear();
  Emptied.clear();
  if (!FileExists(path)) return false;
  TIniFile file(path);
  // A record whose Session entry is not this session's expanded path counts as absent, and the
  // members stay empty.
  if (file.ReadString(kRun, "Session", "") != ExpandFileName(sessionFile)) return false;
  for (const std::string& index : DecodeList(file.ReadString(kRun, "Done", "")))
    Done.insert(StrToInt(index));
  Emptied = DecodeList(file.ReadString(kRun, "Emptied", ""));
  for (const std::string& section : file.ReadSections()) {
    // Only sections whose names start with "Item" are items; the index follows those four letters,
    // so "Item3" is item 3.
    if (section.rfind("Item", 0) != 0) continue;
    TItem item;
    item.Rows = StrToInt64(file.ReadString(section, "Rows", "0"));
    item.Key = DecodeList(file.ReadString(section, "Key", ""));
    // A missing Mode reads as "None".
    item.Mode = file.ReadString(section, "Mode", "None");
    item.Unconfirmed = DecodeList(file.ReadString(section, "Unconfirmed", ""));
    Broken[StrToInt(section.substr(4))] = std::move(item);
  }
  return true;
}

void TResumeRecord::Save(const std::string& sessionFile) const {
  const std::string path = FileFor(sessionFile);
  // Removing the old file first means the record starts empty rather than from an earlier record's
  // sections.
  std::remove(path.c_str());
  TIniFile file(path);
  file.RestrictToOwner();
  file.WriteString(kRun, "Session", ExpandFileName(sessionFile));
  TStringList done;
  // Done indexes are written in ascending order, the order in which a set iterates.
  for (const int index : Done) done.push_back(std::to_string(index));
  file.WriteString(kRun, "Done", EncodeList(done));
  file.WriteString(kRun, "Emptied", EncodeList(Emptied));
  for (const auto& [index, item] : Broken) {
    const std::string section = ItemSection(index);
    file.WriteString(section, "Rows", std::to_string(item.Rows));
    file.WriteString(section, "Mode", item.Mode);
    file.WriteString(section, "Key", EncodeList(item.Key));
    file.WriteString(section, "Unconfirmed", EncodeList(item.Unconfirmed));
  }
  file.UpdateFile();
}

void TResumeRecord::Remove(const std::string& sessionFile) {
  const std::string path = FileFor(sessionFile);
  // The result of std::remove is ignored, so a missing record is no error.
  std::remove(path.c_str());
}

}  // namespace vod

/*
 * Turns the list of chosen items into one INI value and back, and loads that list with fallbacks
 * to older keys. ToDelimitedText and FromDelimitedText work as a pair: the writer quotes any item
 * that holds a control character, blank, comma or double quote, and the reader splits at commas
 * and at unquoted blanks. An item such as "a b" survives the round trip only because it was
 * quoted. LoadFromFile tries "SelectedItems", "Tables", "Collections" and then "TableMaps", and
 * stops at the first key that gives a non-empty list.
 */
#include "source/SourceItemsOptions.h"

#include "app/base/IniFile.h"

namespace vod {

std::string ToDelimitedText(const TStringList& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& item = items[i];
    bool quote = false;
    for (char c : item)
      if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
    // Example: the item a"b is written as "a""b", and the item a b is written as "a b".
    text += quote ? "\"" + ReplaceAll(item, "\"", "\"\"") + "\"" : item;
  }
  return text;
}

TStringList FromDelimitedText(const std::string& text) {
  TStringList items;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  };
  skipBlanks();
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // Inside quotes a doubled quote stands for one quote and a single quote closes the item.
          // An unclosed quote takes the rest of the text.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      // An unquoted item ends at a comma or at any blank, so the unquoted text a b reads as the
      // two items a and b.
      while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ')
        item += text[i++];
    }
    items.push_back(item);
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      skipBlanks();
      // A trailing comma adds an empty last item, so "a," gives {"a", ""}. A leading comma gives
      // an empty first item, so ",b" gives {"", "b"}.
      if (i >= text.size()) items.emplace_back();
    }
  }
  return items;
}

TStringList FromTableMaps(const std::string& text) {
  // When the text has no ';' at all, every '#' is taken as the separator. Example:
  // "true#t1|false#t2" gives {"t1"}.
  const std::string value = text.find(';') == std::string::npos ? ReplaceAll(text, "#", ";") : text;
  TStringList names;
  for (const std::string& piece : SplitText(value, "|")) {
    const auto pos = piece.find(';');
    // A piece without a separator is skipped. The name is everything after the first ';' and is
    // kept untrimmed.
    if (pos == std::string::npos) continue;
    const std::string flag = Trim(piece.substr(0, pos));
    if (SameText(flag, "true") || StrToBoolDef(flag, false)) names.push_back(piece.substr(pos + 1));
  }
  return names;
}

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  std::string text = ToDelimitedText(Items);
  // Reading a value drops one pair of enclosing double quotes; when the first and the last item
  // are both quoted, an extra pair keeps theirs.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = "\"" + text + "\"";
  ini->WriteString(section, "SelectedItems", text);
  ini->UpdateFile();
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Items = FromDelimitedText(ini->ReadString(section, "SelectedItems", ""));
  // Each older key is read only when all the keys before it gave an empty list.
  if (Items.empty()) Items = FromDelimitedText(ini->ReadString(section, "Tables", ""));
  if (Items.empty()) Items = FromDelimitedText(ini->ReadString(section, "Collections", ""));
  if (Items.empty()) Items = FromTableMaps(ini->ReadString(section, "TableMaps", ""));
}

bool TSourceItemsOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  return o && Items == o->Items;
}

}  // namespace vod

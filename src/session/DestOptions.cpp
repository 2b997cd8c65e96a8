/*
 * Keeps the generic field list of one destination item. DestFieldNames gives each field its rank;
 * date formats and null markers are name=value lists looked up by field name without regard to
 * case, and key fields are a plain name list. The writer is owned here. The date-format matcher is
 * either one supplied by the derived class or the plain one, which accepts no field.
 */
#include "session/DestOptions.h"

#include "engine/contract/DataWriter.h"

namespace vod {
namespace {

std::size_t FindName(const TStringList& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // An entry without '=' is matched on its whole text.
    const std::size_t eq = list[i].find('=');
    const std::string_view entryName = eq == std::string::npos
                                           ? std::string_view(list[i])
                                           : std::string_view(list[i]).substr(0, eq);
    // The first match wins, so a later entry with the same name is never found.
    if (SameText(entryName, name)) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string NameValueOf(const TStringList& list, const std::string& name) {
  const std::size_t i = FindName(list, name);
  if (i == std::string::npos) return "";
  const std::size_t eq = list[i].find('=');
  // A matching entry without '=' yields an empty value.
  return eq == std::string::npos ? "" : list[i].substr(eq + 1);
}

void SetNameValue(TStringList& list, const std::string& name, const std::string& value) {
  const std::size_t i = FindName(list, name);
  if (value.empty()) {
    // Only the first matching entry is removed.
    if (i != std::string::npos) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
  if (i == std::string::npos)
    list.push_back(name + "=" + value);
  else
    list[i] = name + "=" + value;
}

bool TDateFormatMatcher::Matches(const std::string& /*fieldName*/) const {
  // Because the plain matcher rejects every field, AddMatchedField drops all date formats unless a
  // derived matcher is set.
  return false;
}

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

void TDestOptions::SaveToFile(const std::string& /*fileName*/, const std::string& /*section*/) {}

void TDestOptions::LoadFromFile(const std::string& /*fileName*/, const std::string& /*section*/) {}

bool TDestOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestOptions*>(&other);
  // The lists are compared whole and in order, case-sensitively, although lookups ignore case.
  // KeyFields and the three item flags are not compared.
  return o && DestFieldNames == o->DestFieldNames && DateFormats == o->DateFormats &&
         NullIfValues == o->NullIfValues;
}

void TDestOptions::FreeWriter() {
  dataWriter_.reset();
}

void TDestOptions::PrepareConvert() {
  // The post-load step runs before the writer is prepared.
  AfterLoad();
  PrepareWriter();
}

void TDestOptions::ClearFields() {
  DestFieldNames.clear();
  DateFormats.clear();
  NullIfValues.clear();
  KeyFields.clear();
}

void TDestOptions::AddField(const TDestItemInfo& info) {
  DestFieldNames.push_back(info.FieldName);
  // Empty formats and markers are skipped, but the name is always appended, so ranks stay aligned.
  // Two fields with the same name share one date format and one null marker.
  if (!info.DateFormat.empty()) SetNameValue(DateFormats, info.FieldName, info.DateFormat);
  if (!info.NullIf.empty()) SetNameValue(NullIfValues, info.FieldName, info.NullIf);
  if (info.Key) KeyFields.push_back(info.FieldName);
}

void TDestOptions::AddMatchedField(const TDestItemInfo& info) {
  TDestItemInfo matched = info;
  if (info.FieldName.empty() || !DateFormatMatcher().Matches(info.FieldName))
    matched.DateFormat.clear();
  AddField(matched);
}

std::string TDestOptions::GetFieldName(int rank) const {
  // Negative or too-large ranks give an empty string.
  if (rank < 0 || rank >= FieldCount()) return "";
  return DestFieldNames[static_cast<std::size_t>(rank)];
}

std::string TDestOptions::GetDateFormat(int rank) const {
  if (rank < 0 || rank >= FieldCount()) return "";
  // The lookup is by name, so a duplicated name returns the first entry's value.
  return NameValueOf(DateFormats, GetFieldName(rank));
}

std::string TDestOptions::GetNullIf(int rank) const {
  if (rank < 0 || rank >= FieldCount()) return "";
  return NameValueOf(NullIfValues, GetFieldName(rank));
}

bool TDestOptions::IsKeyField(int rank) const {
  if (rank < 0 || rank >= FieldCount()) return false;
  const std::string name = GetFieldName(rank);
  for (const std::string& key : KeyFields)
    if (SameText(key, name)) return true;
  return false;
}

void TDestOptions::SetDataWriter(std::unique_ptr<TDataWriter> writer) {
  dataWriter_ = std::move(writer);
}

const TDateFormatMatcher& TDestOptions::DateFormatMatcher() const {
  // With no matcher set, the plain one is used. A set matcher is not owned and must outlive these
  // options.
  return dateFormatMatcher_ ? *dateFormatMatcher_ : plainMatcher_;
}

}  // namespace vod

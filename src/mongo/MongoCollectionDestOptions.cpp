/*
 * Holds the settings of one MongoDB destination collection: name, load type, value options and
 * field names. It saves and loads them under an ini section and passes them to a TMongoWriter that
 * it creates once, in the constructor. CheckCollectionName guards both AfterLoad and
 * PrepareWriter, so a bad name is reported before the dictionary or the writer uses it.
 * RefreshAfterNTo1First feeds the same writer again for later items of a many-to-one run, with a
 * new field list and a new document.
 */
#include "mongo/MongoCollectionDestOptions.h"

#include "app/base/Exception.h"
#include "app/base/IniFile.h"
#include "app/base/RttiUtil.h"
#include "mongo/MongoConvertObjectFactory.h"
#include "mongo/MongoDictionary.h"
#include "mongo/MongoGlobals.h"
#include "mongo/MongoObjectFactory.h"
#include "mongo/MongoValueOptions.h"
#include "mongo/MongoWriter.h"
#include "session/ConvertMiscOptions.h"

namespace vod {

void CheckCollectionName(const std::string& name) {
  // A name made only of whitespace counts as empty.
  if (Trim(name).empty()) throw Exception("The session names no target collection.");
  if (StartsWithText("system.", name))
    throw Exception("The collection name \"" + name +
                    "\" is reserved for the server (names starting with \"system.\").");
  if (name.find('$') != std::string::npos || name.find('\0') != std::string::npos)
    throw Exception("The collection name \"" + name +
                    "\" holds a character a collection name "
                    "cannot have (\"$\" or NUL).");
}

TMongoCollectionDestOptions::TMongoCollectionDestOptions() {
  CreateWriter();
}

TMongoCollectionDestOptions::~TMongoCollectionDestOptions() = default;

void TMongoCollectionDestOptions::SaveToFile(const std::string& fileName,
                                             const std::string& section) {
  auto ini = OpenIniFile(fileName);
  ini->WriteString(section, "Collection", Collection);
  ini->WriteString(section, "LoadType", LoadType);
  ini->WriteString(section, "DestFields", JoinText(DestFieldNames, "|"));
  // The collection keys are written to the file before the value options are saved to the same
  // section.
  ini->UpdateFile();
  SaveValueOptions(fileName, section, ValueOptions);
}

void TMongoCollectionDestOptions::LoadFromFile(const std::string& fileName,
                                               const std::string& section) {
  auto ini = OpenIniFile(fileName);
  Collection = ini->ReadString(section, "Collection", "");
  LoadType = ini->ReadString(section, "LoadType", "");
  ValueOptions = LoadValueOptions(fileName, section);
  // Existing fields are cleared first, so loading replaces the list rather than adding to it.
  // Loaded fields carry only their names.
  ClearFields();
  const std::string fields = ini->ReadString(section, "DestFields", "");
  if (!fields.empty())
    for (const std::string& name : SplitText(fields, "|"))
      AddField(TDestItemInfo{name, "", "", false});
}

bool TMongoCollectionDestOptions::SameAs(const TDataConvertModel& other) const {
  // An options object of a different type never compares equal.
  const auto* o = dynamic_cast<const TMongoCollectionDestOptions*>(&other);
  return o && Collection == o->Collection && LoadType == o->LoadType &&
         ValueOptions == o->ValueOptions && TDestOptions::SameAs(other);
}

void TMongoCollectionDestOptions::AfterLoad() {
  // Cleared before the name check, so a refused name leaves no stale field list.
  CollectionFields.clear();
  CheckCollectionName(Collection);
  CollectionFields = RequireMongoObjectFactory().GetDictionary().GetFieldNames(Collection);
}

void TMongoCollectionDestOptions::CreateWriter() {
  std::unique_ptr<TDataWriter> writer;
  // Falls back to creating the writer by its registered class name when no MongoDB convert factory
  // is installed. Either way, the result must be a TMongoWriter.
  if (TMongoConvertObjectFactory* factory = GetMongoConvertObjectFactory())
    writer = factory->CreateWriter();
  else
    writer = TRttiUtil::CreateAs<TDataWriter>(TMongoConvertObjectFactory::WriterClassName);
  if (!dynamic_cast<TMongoWriter*>(writer.get()))
    throw Exception(TRttiUtil::CastErrorText("TMongoWriter", writer->ClassName()));
  SetDataWriter(std::move(writer));
}

TMongoWriter& TMongoCollectionDestOptions::Writer() const {
  auto* writer = dynamic_cast<TMongoWriter*>(DataWriter());
  if (!writer) throw Exception("TMongoCollectionDestOptions: no writer");
  return *writer;
}

void TMongoCollectionDestOptions::PrepareWriter() {
  // Unlike RefreshAfterNTo1First, this checks the name before anything reaches the writer.
  CheckCollectionName(Collection);
  TMongoWriter& writer = Writer();
  writer.Collection = Collection;
  writer.LoadType = LoadType;
  writer.ValueOptions = ValueOptions;
  writer.SetFieldNames(DestFieldNames);
  // The converter hands the writer its reader and error budget when the run begins.
  writer.ClearRunLimits();
}

void TMongoCollectionDestOptions::RefreshAfterNTo1First(const TStringList& names) {
  // The field list is replaced with the item's column names before the writer is given them.
  DestFieldNames = names;
  TMongoWriter& writer = Writer();
  // The first item may have failed before it prepared the writer: the destination is this one.
  writer.Collection = Collection;
  writer.LoadType = LoadType;
  writer.ValueOptions = ValueOptions;
  writer.SetFieldNames(DestFieldNames);
  writer.NewDocument();
}

}  // namespace vod

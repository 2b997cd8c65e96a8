#pragma once

#include <string>

#include "source/types/TableStruct.h"

namespace vod {

class TDBObjectFactory;

// The structure of a database source, read through the source connection and catalogue.
class TDBTableStruct : public TTableStruct {
 public:
  // Stores the factory (not owned) and takes its kind name as DBType.
  void SetFactory(TDBObjectFactory* factory);
  TDBObjectFactory* Factory() const { return factory_; }
  // Reads the columns of statement from the server's description of it (the statement does
  // not run; see TUniScript::Describe for scripts).
  void FetchFieldNamesAndTypes(const std::string& statement) override;
  // For a table: declared types from the catalogue, then the columns of the structure probe
  // "select * from <table> where 1=0".
  void FillStruct();

 private:
  TDBObjectFactory& CheckedFactory() const;
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace vod

#pragma once

#include <memory>
#include <string>

#include "app/base/Object.h"

namespace vod {

class TDBDictionary;
class TDBLogon;
class TUniConnection;
class TUniSqlExecutor;
class TUniDBReader;
class TDateFormatParser;

// The source factory: kind name, logon (with the connection and tunnel), catalogue and SQL
// executor of one database kind. The application keeps one for its lifetime.
class TDBObjectFactory : public TObject {
 public:
  // Builds the logon of kind, the catalogue of the connection's provider and the executor.
  explicit TDBObjectFactory(const std::string& kind);
  ~TDBObjectFactory() override;
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual std::string GetKindName() const { return kindName_; }
  virtual TDBDictionary& GetDictionary() { return *dictionary_; }
  virtual TDBLogon& GetLogon() { return *logon_; }
  virtual TUniSqlExecutor& GetSqlExecutor() { return *sqlExecutor_; }
  TUniConnection& GetConnection();

 private:
  std::string kindName_;
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TUniSqlExecutor> sqlExecutor_;
};

// Makes readers and date-text parsers for the source connection.
class TDBConvertObjectFactory : public TObject {
 public:
  explicit TDBConvertObjectFactory(TUniConnection* connection = nullptr) : Connection(connection) {}

  TUniConnection* Connection = nullptr;  // not owned

  // A new reader on Connection; when it reads through a cursor rather than COPY it fetches
  // ReadBuffer rows per block (50 when the setting lies outside 1..65535).
  std::unique_ptr<TUniDBReader> CreateReader() const;
  // The normalised provider name of Connection ("Postgres").
  std::string GetKindName() const;
  // "U" + kind + "DateFormatParser.T" + kind + "DateFormatParser".
  std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& kind) const;
  // The ReadBuffer setting limited to 1..65535 (else 50).
  static int ReadBufferRows();
};

// The application-wide source factories; set by the application at start-up (not owned).
TDBObjectFactory* SourceObjectFactory();
void SetSourceObjectFactory(TDBObjectFactory* factory);
TDBConvertObjectFactory* SourceConvertObjectFactory();
void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory);
// The factory, or an error naming what is missing.
TDBObjectFactory& RequireSourceObjectFactory();
TDBConvertObjectFactory& RequireSourceConvertObjectFactory();

}  // namespace vod

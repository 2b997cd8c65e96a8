/*
 * Builds and holds the source-side objects of one database kind. The constructor makes the logon
 * first, then a catalogue chosen by the connection's provider name, then an SQL executor; the
 * catalogue and the executor both point at the connection the logon owns. The convert factory
 * makes readers and date parsers for a connection it does not own. Two file-level pointers hold
 * the application's factories, and the Require functions raise while a pointer is unset.
 */
#include "source/DBObjectFactory.h"

#include "app/base/AppSettings.h"
#include "app/base/RttiUtil.h"
#include "source/DBDictionary.h"
#include "source/DBLogon.h"
#include "source/SqlExecutor.h"
#include "source/UniConnection.h"
#include "source/UniDBReader.h"
#include "source/types/DateFormatParser.h"

namespace vod {

namespace {
TDBObjectFactory* gSourceFactory = nullptr;
TDBConvertObjectFactory* gSourceConvertFactory = nullptr;
}  // namespace

TDBObjectFactory::TDBObjectFactory(const std::string& kind)
    : kindName_(kind), logon_(std::make_unique<TDBLogon>(kind)) {
  // The catalogue class is looked up by name at run time from the provider. logon_ is declared
  // before dictionary_, so it is already built here.
  dictionary_ = TRttiUtil::CreateAs<TDBDictionary>(
      KindClassName(logon_->Connection().ProviderName, "DBDictionary"));
  dictionary_->SetConnection(&logon_->Connection());
  sqlExecutor_ = std::make_unique<TUniSqlExecutor>(&logon_->Connection());
}

// The executor and the catalogue hold the logon's connection, so they are released before the
// logon that owns it.
TDBObjectFactory::~TDBObjectFactory() {
  sqlExecutor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TUniConnection& TDBObjectFactory::GetConnection() {
  return logon_->Connection();
}

int TDBConvertObjectFactory::ReadBufferRows() {
  const int rows = AppGlobals().ReadBuffer;
  // For example, a setting of 0 or 70000 gives 50, and 500 stays 500.
  return rows < 1 || rows > 65535 ? 50 : rows;
}

std::unique_ptr<TUniDBReader> TDBConvertObjectFactory::CreateReader() const {
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(Connection);
  reader->SetFetchRows(ReadBufferRows());
  return reader;
}

std::string TDBConvertObjectFactory::GetKindName() const {
  // Without a connection the kind name is empty.
  return Connection ? NormalizeKindName(Connection->ProviderName) : "";
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(
    const std::string& kind) const {
  // The parser classes are registered before each creation so that the class-name lookup below can
  // find them.
  RegisterDateFormatParserClasses();
  return TRttiUtil::CreateAs<TDateFormatParser>(KindClassName(kind, "DateFormatParser"));
}

TDBObjectFactory* SourceObjectFactory() {
  return gSourceFactory;
}
void SetSourceObjectFactory(TDBObjectFactory* factory) {
  gSourceFactory = factory;
}
TDBConvertObjectFactory* SourceConvertObjectFactory() {
  return gSourceConvertFactory;
}
void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory) {
  gSourceConvertFactory = factory;
}

TDBObjectFactory& RequireSourceObjectFactory() {
  // Raises rather than returning null, so callers can use the reference directly.
  if (!gSourceFactory) throw Exception("The source database factory is not set up");
  return *gSourceFactory;
}

TDBConvertObjectFactory& RequireSourceConvertObjectFactory() {
  if (!gSourceConvertFactory) throw Exception("The source convert factory is not set up");
  return *gSourceConvertFactory;
}

}  // namespace vod

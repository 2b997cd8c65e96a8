#include "mongo/MongoRegistration.h"

#include "app/RttiUtil.h"
#include "mongo/MongoConnection.h"
#include "mongo/MongoConvertObjectFactory.h"
#include "mongo/MongoLogon.h"
#include "mongo/MongoLogonOption.h"
#include "mongo/MongoObjectFactory.h"

namespace vod {
namespace {

template <class T>
void RegisterOnce(const char* shortName) {
  if (!TRttiUtil::IsRegistered(TRttiUtil::QualifiedName(shortName)))
    TRttiUtil::Register<T>(shortName);
}

}  // namespace

void RegisterMongoClasses() {
  RegisterOnce<TMongoLogonOption>("MongoLogonOption");
  RegisterOnce<TMongoConnection>("MongoConnection");
  RegisterOnce<TMongoLogon>("MongoLogon");
  RegisterOnce<TMongoObjectFactory>("MongoObjectFactory");
  RegisterOnce<TMongoConvertObjectFactory>("MongoConvertObjectFactory");
}

}  // namespace vod

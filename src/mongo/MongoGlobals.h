#pragma once

namespace vod {

class TMongoObjectFactory;
class TMongoConvertObjectFactory;

// The application-wide target factories, published by the application at start-up (not owned).
// The destination options reach the catalogue and create writers through them.
TMongoObjectFactory* GetMongoObjectFactory();
void SetMongoObjectFactory(TMongoObjectFactory* factory);
TMongoConvertObjectFactory* GetMongoConvertObjectFactory();
void SetMongoConvertObjectFactory(TMongoConvertObjectFactory* factory);
// The factory, or an error saying that the target database is not set up.
TMongoObjectFactory& RequireMongoObjectFactory();
TMongoConvertObjectFactory& RequireMongoConvertObjectFactory();

}  // namespace vod

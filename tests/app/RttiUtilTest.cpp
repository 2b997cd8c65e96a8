/*
 * Checks the class registry that creates objects by qualified name. It covers registration and
 * creation as a base type, then the two failures: an unknown name and a class of the wrong kind,
 * each with its exact message.
 */
#include <gtest/gtest.h>

#include "app/base/Log.h"
#include "app/base/RttiUtil.h"

namespace vod {
namespace {

class TShape : public TObject {};
class TCircle : public TShape {};
class TUnrelated : public TObject {};

TEST(RttiUtilTest, CreatesRegisteredClassesByQualifiedName) {
  // Registering as "Circle" makes the class known as UCircle.TCircle, which is the name the
  // lookups below use.
  TRttiUtil::Register<TCircle>("Circle");
  EXPECT_EQ(TRttiUtil::QualifiedName("Circle"), "UCircle.TCircle");
  EXPECT_TRUE(TRttiUtil::IsRegistered("UCircle.TCircle"));
  std::unique_ptr<TShape> shape = TRttiUtil::CreateAs<TShape>("UCircle.TCircle");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->ClassName(), "TCircle");
}

TEST(RttiUtilTest, UnknownNameFailsAndIsLogged) {
  // The failure is both thrown and written at error level to the global logger, where this
  // in-memory appender catches it.
  TMemoryLogAppender memory(0);
  GlobalLogger().AddAppender(&memory);
  try {
    TRttiUtil::CreateObject("UNothing.TNothing");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UNothing.TNothing");
  }
  GlobalLogger().RemoveAppender(&memory);
  EXPECT_NE(memory.Text().find("[error]\tCan not find class type: UNothing.TNothing"),
            std::string::npos);
}

TEST(RttiUtilTest, WrongKindFailsWithTheCastError) {
  TRttiUtil::Register<TUnrelated>("Unrelated");
  try {
    // The class exists but is not a TShape, so creation succeeds and the cast to the requested
    // type raises, naming the real class.
    TRttiUtil::CreateAs<TShape>("UUnrelated.TUnrelated");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TShape, Real type: TUnrelated");
  }
}

}  // namespace
}  // namespace vod

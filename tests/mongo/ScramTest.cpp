#include <gtest/gtest.h>

#include <string>

#include "app/base/Exception.h"
#include "mongo/MongoAuth.h"
#include "mongo/SaslPrep.h"

namespace vod {
namespace {

struct ScramVector {
  const char* Name;
  TScramMechanism Mechanism;
  const char* User;
  const char* Password;  // the SCRAM password as the mechanism uses it
  const char* ClientNonce;
  const char* ServerFirst;
  const char* ClientFinal;
  const char* ServerFinal;
};

// RFC 5802 section 5, RFC 7677 section 3, and the SCRAM-SHA-1 example of MongoDB, whose password
// is the digest of user name and password.
const ScramVector kVectors[] = {
    {"RFC 5802", TScramMechanism::Sha1, "user", "pencil", "fyko+d2lbbFgONRv9qkxdawL",
     "r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,s=QSXCR+Q6sek8bf92,i=4096",
     "c=biws,r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,p=v0X8v3Bz2T0CJGbJQyF0X+HI4Ts=",
     "v=rmF9pqV8S7suAoZWja4dJRkFsKQ="},
    {"RFC 7677", TScramMechanism::Sha256, "user", "pencil", "rOprNGfwEbeRWgbNEkqO",
     "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096",
     "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
     "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=",
     "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="},
};

TEST(Scram, RfcVectors) {
  for (const ScramVector& v : kVectors) {
    TScramClient client(v.Mechanism, v.User, v.Password, v.ClientNonce);
    EXPECT_EQ(client.ClientFirstMessage(), std::string("n,,n=user,r=") + v.ClientNonce) << v.Name;
    ASSERT_TRUE(client.HandleServerFirst(v.ServerFirst)) << v.Name;
    EXPECT_EQ(client.Iterations(), 4096);
    EXPECT_EQ(client.ClientFinalMessage(), v.ClientFinal) << v.Name;
    EXPECT_TRUE(client.VerifyServerFinal(v.ServerFinal)) << v.Name;
    EXPECT_FALSE(client.VerifyServerFinal("v=AAAA")) << v.Name;
  }
}

TEST(Scram, MongoPasswordDigestAndEscapedUser) {
  EXPECT_EQ(MongoPasswordDigest("user", "pencil"), "1c33006ec1ffd90f9cadcbcc0e118200");
  TScramClient client(TScramMechanism::Sha1, "a,b=c", "x", "nonce");
  EXPECT_EQ(client.ClientFirstMessage(), "n,,n=a=2Cb=3Dc,r=nonce");
  EXPECT_EQ(MakeClientNonce().size(), 32u);
  EXPECT_NE(MakeClientNonce(), MakeClientNonce());
}

TEST(Scram, ServerFirstParsing) {
  // Attribute order does not matter; the last value runs to the end.
  TScramClient a(TScramMechanism::Sha1, "u", "p", "abc");
  ASSERT_TRUE(a.HandleServerFirst("i=4096,s=QSXCR+Q6sek8bf92,r=abcdef"));
  EXPECT_EQ(a.CombinedNonce(), "abcdef");
  EXPECT_EQ(a.Iterations(), 4096);
  // A server nonce that does not extend the client's, a missing salt, zero iterations.
  for (const char* bad : {"r=xyz,s=QSXCR+Q6sek8bf92,i=1", "r=abcd,i=1", "r=abcd,s=QQ==,i=0"}) {
    TScramClient c(TScramMechanism::Sha1, "u", "p", "abc");
    EXPECT_FALSE(c.HandleServerFirst(bad)) << bad;
  }
}

// Few iterations weaken the proof, very many keep the client busy for minutes: both are refused
// with a reason, and no proof is computed.
TEST(Scram, IterationCountBounds) {
  struct Case {
    std::string i;
    bool accepted;
    std::string refusal;
  };
  const Case cases[] = {
      {"4096", true, ""},
      {"1000000", true, ""},
      {"1", false, "the server asks for only 1 SCRAM iterations; at least 4096 are needed"},
      {"4095", false, "the server asks for only 4095 SCRAM iterations; at least 4096 are needed"},
      {"0", false, "the server asks for only 0 SCRAM iterations; at least 4096 are needed"},
      {"1000001", false,
       "the server asks for more than 1000000 SCRAM iterations, which this client does not "
       "accept"},
      {"2147483647", false,
       "the server asks for more than 1000000 SCRAM iterations, which this client does not "
       "accept"},
      {"99999999999999999999999", false,
       "the server asks for more than 1000000 SCRAM iterations, which this client does not "
       "accept"},
      {"4O96", false, "the server's SCRAM iteration count is not a number"},
      {"-5000", false, "the server's SCRAM iteration count is not a number"},
  };
  for (const Case& c : cases) {
    TScramClient client(TScramMechanism::Sha256, "u", "p", "abc");
    EXPECT_EQ(client.HandleServerFirst("r=abcdef,s=QSXCR+Q6sek8bf92,i=" + c.i), c.accepted) << c.i;
    EXPECT_EQ(client.Refusal(), c.refusal) << c.i;
    EXPECT_EQ(client.ClientFinalMessage().empty(), !c.accepted) << c.i;
  }
}

TEST(SaslPrep, Rfc4013Examples) {
  EXPECT_EQ(SaslPrep("I\xC2\xAD"
                     "X"),
            "IX");  // soft hyphen mapped to nothing
  EXPECT_EQ(SaslPrep("user"), "user");
  EXPECT_EQ(SaslPrep("USER"), "USER");
  EXPECT_EQ(SaslPrep("\xC2\xAA"), "a");       // U+00AA
  EXPECT_EQ(SaslPrep("\xE2\x85\xA8"), "IX");  // U+2168
  EXPECT_EQ(SaslPrep("a\xE3\x80\x80"
                     "b"),
            "a b");                                     // ideographic space
  EXPECT_EQ(SaslPrep("e\xCC\x81"), "\xC3\xA9");         // e + combining acute composes
  EXPECT_EQ(SaslPrep("\xEF\xBC\xA1"), "A");             // fullwidth A
  EXPECT_EQ(SaslPrep("\xEA\xB0\x80"), "\xEA\xB0\x80");  // a Hangul syllable stays
  try {
    SaslPrep("a\x07");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "SASLprep: prohibited character U+0007");
  }
  EXPECT_THROW(SaslPrep("\xD8\xA7"
                        "1"),
               Exception);  // right-to-left text ending in a digit
  EXPECT_EQ(SaslPrep("\xD8\xA7"
                     "1"
                     "\xD8\xA7"),
            "\xD8\xA7"
            "1"
            "\xD8\xA7");
}

}  // namespace
}  // namespace vod

/*
 * Helpers shared by the main window's controller tests: a job runner that holds work until Flush,
 * logon fields read from the test servers' environment variables, and the FrontEndTest fixture
 * that builds the application and its main form controller. SetUp registers classes before
 * creating the application, then builds the controller over that application, the two inline
 * runners and the scripted dialogs. TearDown destroys them in the reverse order. LogOn connects
 * both sides and closes the logon dialog, which is what most tests need before they reach the
 * logged-on window.
 */
#include "FrontEndTestSupport.h"

#include <cstdlib>

namespace vod::test {

// Only jobs posted with a `done` callback count, so quiet jobs from PostQuiet never make the
// runner busy.
bool TManualJobRunner::Busy() const {
  for (const auto& job : jobs_)
    if (job.second) return true;
  return false;
}

void TManualJobRunner::Post(TWork work, TDone done) {
  // A missing callback is replaced by a no-op, so a job posted through Post always counts as busy.
  if (!done) done = [](const std::optional<std::string>&) {};
  // Busy is read before the job is added, so OnBusyChanged(true) fires only on the step from idle
  // to busy and not once per job.
  const bool wasBusy = Busy();
  jobs_.emplace_back(std::move(work), std::move(done));
  if (!wasBusy && OnBusyChanged) OnBusyChanged(true);
}

void TManualJobRunner::Flush() {
  // Jobs posted while a job runs go to the back of the deque and are run by this same loop.
  while (!jobs_.empty()) {
    auto job = std::move(jobs_.front());
    const std::optional<std::string> error = RunCatching(job.first);
    if (job.second) job.second(error);
    jobs_.pop_front();
    // OnBusyChanged(false) is raised only after a counted job completes and no other counted job
    // is left.
    if (job.second && !Busy() && OnBusyChanged) OnBusyChanged(false);
  }
}

TPostgresLogonFields PgFields(const std::string& database) {
  TPostgresLogonFields fields;
  fields.Server = RequireEnv("VOD_TEST_PG_HOST");
  // std::atoi yields 0 for a value that is not a number.
  fields.Port = std::atoi(RequireEnv("VOD_TEST_PG_PORT").c_str());
  fields.Username = RequireEnv("VOD_TEST_PG_USER");
  fields.Password = RequireEnv("VOD_TEST_PG_PASSWORD");
  fields.Database = database;
  return fields;
}

TMongoLogonFields MongoFields(const std::string& database, bool auth) {
  TMongoLogonFields fields;
  fields.Server = RequireEnv("VOD_TEST_MONGO_HOST");
  fields.Database = database;
  // With auth the port, user, password and "admin" auth database of the authenticating server are
  // used. Without auth only the other port is set, so Username, Password and AuthDatabase keep
  // their defaults.
  if (auth) {
    fields.Port = std::atoi(RequireEnv("VOD_TEST_MONGO_PORT").c_str());
    fields.Username = RequireEnv("VOD_TEST_MONGO_USER");
    fields.Password = RequireEnv("VOD_TEST_MONGO_PASSWORD");
    fields.AuthDatabase = "admin";
  } else {
    fields.Port = std::atoi(RequireEnv("VOD_TEST_MONGO_NOAUTH_PORT").c_str());
  }
  return fields;
}

void FrontEndTest::SetUp() {
  TempDirTest::SetUp();
  RegisterAllClasses();
  app = TVodrelle::Create("vodrelle", {});
  controller = std::make_unique<TMainFormController>(*app, sourceRunner, targetRunner, dialogs);
}

void FrontEndTest::TearDown() {
  controller.reset();
  app.reset();
  TempDirTest::TearDown();
}

void FrontEndTest::LogOn(const std::string& pgDatabase, const std::string& mongoDatabase) {
  controller->SourceLogon().Fields = PgFields(pgDatabase);
  controller->TargetLogon().Fields = MongoFields(mongoDatabase, true);
  ASSERT_TRUE(controller->SourceLogon().Connect());
  ASSERT_TRUE(controller->TargetLogon().Connect());
  ASSERT_TRUE(controller->LogonDialogClosed()) << dialogs.Describe();
}

}  // namespace vod::test

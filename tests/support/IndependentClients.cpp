/*
 * Checks results from outside the program by running shell commands: psql for PostgreSQL, and a
 * generated pymongo script run by /usr/bin/python3 for MongoDB. Server settings come from
 * VOD_TEST_* environment variables, and every argument is single-quoted for the shell. Scripts go
 * through temporary files, which are removed whether the command succeeds or fails. A nonzero exit
 * raises std::runtime_error carrying the command's combined output.
 */
#include "support/IndependentClients.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vod::test {

std::string ServerEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  if (!value || !*value)
    throw std::runtime_error(std::string(name) +
                             " is not set: start the servers with scripts/servers.sh and source "
                             "their env.sh, or run the tests through scripts/test.sh");
  return value;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RunShell(const std::string& command) {
  // Standard error is merged into the pipe, so the returned output and the error text hold both
  // streams.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  std::string output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // pclose returns the wait status rather than the bare exit code, so an exit code of 1 shows as
  // 256 in the message.
  if (status != 0)
    throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command + "\n" +
                             output);
  return output;
}

namespace {

std::string PsqlPrefix(const std::string& database) {
  // PGPASSWORD is set for this one command only; -X skips the psqlrc file, and ON_ERROR_STOP makes
  // a failing statement end psql with a nonzero exit.
  return "PGPASSWORD=" + ShellQuote(ServerEnv("VOD_TEST_PG_PASSWORD")) +
         " PGCONNECT_TIMEOUT=10 psql -X -q -v ON_ERROR_STOP=1 -h " +
         ShellQuote(ServerEnv("VOD_TEST_PG_HOST")) + " -p " +
         ShellQuote(ServerEnv("VOD_TEST_PG_PORT")) + " -U " +
         ShellQuote(ServerEnv("VOD_TEST_PG_USER")) + " -d " + ShellQuote(database);
}

std::string TempFile(const std::string& content) {
  char name[] = "/tmp/vod-client-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  ::close(fd);
  std::ofstream(name, std::ios::binary) << content;
  return name;
}

std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string MaintenanceDb() {
  const char* db = std::getenv("VOD_TEST_PG_DATABASE");
  // The maintenance database is needed because PostgreSQL cannot create or drop a database from a
  // session connected to it.
  return db && *db ? db : "postgres";
}

}  // namespace

std::string Psql(const std::string& database, const std::string& sql) {
  // -A -t gives unaligned rows without header or footer, so a count query returns just its number,
  // for example "11".
  return WithoutTrailingNewlines(RunShell(PsqlPrefix(database) + " -A -t -c " + ShellQuote(sql)));
}

void PsqlScript(const std::string& database, const std::string& script) {
  const std::string file = TempFile(script);
  try {
    RunShell(PsqlPrefix(database) + " -f " + ShellQuote(file));
  } catch (...) {
    ::unlink(file.c_str());
    throw;
  }
  ::unlink(file.c_str());
}

void CreatePgDatabase(const std::string& name) {
  DropPgDatabase(name);
  // Dropping first lets the call be repeated after an aborted run; template0 allows UTF8 whatever
  // encoding template1 has.
  Psql(MaintenanceDb(), "CREATE DATABASE \"" + name + "\" ENCODING 'UTF8' TEMPLATE template0");
}

void DropPgDatabase(const std::string& name) {
  // WITH (FORCE) ends other sessions on the database so the drop does not fail on open
  // connections.
  Psql(MaintenanceDb(), "DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
}

void LoadChinook(const std::string& database) {
  std::ifstream in(std::string(VOD_SOURCE_DIR) + "/tests/data/fixtures/chinook/chinook.sql",
                   std::ios::binary);
  if (!in) throw std::runtime_error("cannot read chinook.sql");
  // The script makes and enters a database of its own; here it fills the given one.
  std::string script;
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 is a prefix test.
    if (line.rfind("DROP DATABASE", 0) == 0 || line.rfind("CREATE DATABASE", 0) == 0 ||
        line.rfind("\\c ", 0) == 0)
      continue;
    script += line + "\n";
  }
  PsqlScript(database, script);
}

std::vector<std::string> ChinookTables() {
  return {"album",        "artist",     "customer", "employee",       "genre", "invoice",
          "invoice_line", "media_type", "playlist", "playlist_track", "track"};
}

std::string PyMongo(const std::string& database, const std::string& code, bool auth) {
  std::string script =
      "import os, pymongo\n"
      "host = os.environ['VOD_TEST_MONGO_HOST']\n";
  if (auth)
    script +=
        "client = pymongo.MongoClient(host, int(os.environ['VOD_TEST_MONGO_PORT']),\n"
        "    username=os.environ['VOD_TEST_MONGO_USER'],\n"
        "    password=os.environ['VOD_TEST_MONGO_PASSWORD'], authSource='admin',\n"
        "    serverSelectionTimeoutMS=10000)\n";
  else
    script +=
        "client = pymongo.MongoClient(host, int(os.environ['VOD_TEST_MONGO_NOAUTH_PORT']),\n"
        "    serverSelectionTimeoutMS=10000)\n";
  script += "db = client[" + ShellQuote(database) + "]\n" + code + "\n";
  const std::string file = TempFile(script);
  std::string output;
  try {
    output = RunShell("/usr/bin/python3 " + ShellQuote(file));
  } catch (...) {
    ::unlink(file.c_str());
    throw;
  }
  ::unlink(file.c_str());
  return WithoutTrailingNewlines(output);
}

std::vector<std::string> MongoCollections(const std::string& database, bool auth) {
  std::vector<std::string> names =
      Lines(PyMongo(database, "for n in sorted(db.list_collection_names()): print(n)", auth));
  return names;
}

void DropMongoDatabase(const std::string& database, bool auth) {
  PyMongo(database, "client.drop_database(db.name)", auth);
}

std::string UniqueName(const std::string& prefix) {
  static int counter = 0;
  // The pid keeps concurrent test processes apart and the counter keeps calls within one process
  // apart, for example "suite_4242_1" and then "suite_4242_2".
  return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

}  // namespace vod::test

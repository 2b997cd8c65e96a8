#pragma once

// Clients that do not use the program's own code, for checking what the program did: psql for
// PostgreSQL, pymongo (Debian's /usr/bin/python3) for MongoDB. No test framework here, so both
// the GoogleTest suites and the Qt Test suites use them; failures raise std::runtime_error.

#include <string>
#include <vector>

namespace vod::test {

// The value of a server variable of scripts/servers.sh; raises when it is missing.
std::string ServerEnv(const char* name);

// Runs a shell command line; returns its standard output, raises with the output when it fails.
std::string RunShell(const std::string& command);
// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

// psql on the test server as its superuser: the unaligned, tuples-only output of one statement
// (rows by newline, columns by "|"), without the trailing newline.
std::string Psql(const std::string& database, const std::string& sql);
// Runs a psql script (stops at the first error).
void PsqlScript(const std::string& database, const std::string& script);
// Creates an empty database of that name (dropping an older one) and drops it again.
void CreatePgDatabase(const std::string& name);
void DropPgDatabase(const std::string& name);
// Loads the Chinook sample (tests/data/fixtures/chinook) into the schema public of a database.
void LoadChinook(const std::string& database);
// The Chinook tables, sorted.
std::vector<std::string> ChinookTables();

// Runs Python code with pymongo; `db` is the database of that name on the authenticating test
// server (or the one without authentication). Returns what the code prints.
std::string PyMongo(const std::string& database, const std::string& code, bool auth = true);
// The collection names of a database, sorted.
std::vector<std::string> MongoCollections(const std::string& database, bool auth = true);
void DropMongoDatabase(const std::string& database, bool auth = true);

// A name unique to this process and call, usable as a database name ("prefix_<pid>_<n>").
std::string UniqueName(const std::string& prefix);

}  // namespace vod::test

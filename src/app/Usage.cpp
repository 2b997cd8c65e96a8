/*
 * Produces the texts printed for --help and --version in the command-line mode. The help text is
 * one fixed raw string: its layout is printed exactly as written. It documents the parameters, the
 * rule for where logon data comes from and the exit codes. None of it is generated from the code
 * that parses parameters or sets exit codes, so the two are kept in step only by hand.
 */
#include "app/Usage.h"

namespace vod {

#ifndef VOD_VERSION
// The build can define VOD_VERSION as a string literal; without it the version text reads
// "vodrelle 0.0.0", the same text every time.
#define VOD_VERSION "0.0.0"
#endif

// The macro expands to a string literal, so it is appended to the std::string by operator+; a
// build that defined it as a number would not compile here.
std::string VersionText() {
  return std::string("vodrelle ") + VOD_VERSION;
}

// The codes 129, 130 and 143 listed here are TStopSignals::ExitCodeOf for SIGHUP (1), SIGINT (2)
// and SIGTERM (15), that is 128 plus the signal number. The rule for logging on from parameters is
// the one HasLogonParams states: any parameter name containing "server" or "database" switches
// both sides away from the session file.
std::string UsageText() {
  // The raw string begins right after the opening delimiter, so the first line has no leading
  // newline, and it ends with a newline before the closing one. Changing a parameter name, a
  // default value or an exit code elsewhere needs the same change made in this text.
  return R"(Usage: vodrelle session=<file> [logfile=<file>] [logon parameters]
       vodrelle task-run=<task> [task-trigger=<n>]
       vodrelle --help | --version
       vodrelle                      (no parameters: the windowed mode)

Runs a saved conversion session from PostgreSQL into MongoDB without any window.
Every parameter is name=value; names are matched without regard to case, values are trimmed.

  session=<file>             the session file to run (.uld, .ulq, .ula, .uls)
  logfile=<file>             the log file (appended to; none when empty)
  resume=1                   go on from where the last run of this session on this machine
                             stopped (a signal, a failure, the target gone): items it converted
                             completely are skipped, a table with a primary or unique key goes on
                             after its last row stored or rejected, an item whose _id comes from a
                             column is sent again (stored documents are recognised); any other
                             item cannot be resumed and fails

Logon data comes from the sections "SourceDB" and "TargetDB" of the session file, unless any
parameter name contains "server" or "database": then both sides log on from parameters only.

PostgreSQL source (the first six names work without "postgres_" too):
  postgres_server=<host>     server host name or address
  postgres_port=<n>          port (5432)
  postgres_database=<name>   database
  postgres_username=<name>   user name
  postgres_password=<text>   password
  postgres_unicode=<bool>    kept for older command lines; text always travels as UTF-8
  postgres_sslmode=<mode>    TLS: disable, allow, prefer (default), require, verify-ca or
                             verify-full (the verify modes check the server's certificate)
  postgres_ssl_ca_file=<f>   trusted certificate authorities (PEM) for the verify modes
                             (default: ~/.postgresql/root.crt)
  postgres_read_timeout=<s>  seconds to wait for an answer or the next rows (300)

MongoDB target (the names without "mongo_" work too):
  mongo_host=<host>          host name or address; several as host1:port1,host2:port2
  mongo_port=<n>             port (27017)
  mongo_database=<name>      database to write into (test)
  mongo_username=<name>      user name; authenticates only with a password too
  mongo_password=<text>      password
  mongo_authdb=<name>        database that authenticates the user (the logon database)
  mongo_tls=1                connect with TLS and verify the server's certificate
  mongo_tls_ca_file=<file>   trusted certificate authorities (PEM) instead of the system's
  mongo_connect_timeout=<s>  seconds to wait for a connection, per address (10)
  mongo_read_timeout=<s>     seconds to wait for a whole reply (300)
  mongo_reconnect_attempts=<n>  connections tried again when the target goes away during a run,
                             waiting 1, 2, 4, ... seconds before them (6); 0: none
  mongo_uri=<uri>            a mongodb:// connection string (host list, port, database, user,
                             password, authSource, tls); other parameters override its parts

Scheduled tasks (kept in your crontab; cron, logon and "Run" start them through this entry):
  task-run=<task>            runs the scheduled task of that name from your crontab: records its
                             start, end and exit code in ~/.config/Vodrelle/tasks/ (where the
                             task list reads them) and writes the program's output to
                             <task>.out there; a task that is still running is not started again
  task-trigger=<n>           the task's trigger (from 1) that cron started; the task runs only
                             when that trigger's calendar says so (every n days or weeks, a week
                             of the month, a single date, begin and end dates)
  The exit code is the task program's (1 when it could not be started).

Exit codes:
  0  logon, loading and every item succeeded
  1  an unexpected error, or the windowed mode could not start
  2  an unknown option (a parameter starting with "-" that is not name=value), a resume value
     other than 0 or 1, or resume=1 with no broken run of the session recorded
  3  the source or the target logon failed (also a port that is not a number from 1 to 65535)
  4  the session file is missing, not a session file, or cannot be loaded
  5  at least one item failed or converted only partly (see the log and the rejected-row file)
  129, 130, 143  the run was stopped by SIGHUP, SIGINT or SIGTERM (the rows on their way were
     confirmed or reported, the log closed; a second signal ends the process at once)
Only one run on this machine writes to a collection at a time; a second one fails at once with
exit code 5, naming the running one. Runs on other machines are not held off.
)";
}

}  // namespace vod

/*
 * Implements the SQL window's text helpers and TSqlRunner::Run, which strips define lines, splits
 * the text into statements and runs them in order on the connection. A cursor statement is
 * declared as a hold cursor; any other statement runs whole. Each statement that returns rows
 * replaces the result so far, while affected-row counts add up across statements. After the loop
 * the last held cursor gives the first block, and the count when asked. It stays open only if rows
 * remain. Finally the update target is loaded so the rows can be edited.
 */
#include "mainwindow/tools/control/SqlRunner.h"

#include "app/base/Exception.h"
#include "mainwindow/tools/control/DefinedValuesParser.h"
#include "source/StatementCanceller.h"
#include "source/UniConnection.h"
#include "source/UniQuery.h"
#include "source/UniScript.h"

namespace vod {

bool IsQueryText(const std::string& text) {
  const std::string start = LowerCase(Trim(text));
  return StartsWithText("select", start) || StartsWithText("pragma", start);
}

bool CountsRecords(const std::string& text) {
  const std::string lower = LowerCase(text);
  return !StartsWithText("pragma", Trim(lower)) && lower.find(" pivot") == std::string::npos;
}

std::string SecondsText(std::int64_t milliseconds) {
  const bool negative = milliseconds < 0;
  // Works on the magnitude; the sign is put back in front of the finished text at the end.
  const std::uint64_t ms = negative ? static_cast<std::uint64_t>(-milliseconds)
                                    : static_cast<std::uint64_t>(milliseconds);
  std::string text = std::to_string(ms / 1000);
  if (const std::uint64_t fraction = ms % 1000) {
    std::string digits = std::to_string(fraction);
    // Pads the fraction to three digits before trailing zeros are stripped: 1005 gives "005" and
    // so "1.005"; 1500 gives "500", then "5", so "1.5".
    digits = std::string(3 - digits.size(), '0') + digits;
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return negative ? "-" + text : text;
}

TSqlRunResult TSqlRunner::Run(const std::string& text, bool counting, bool script,
                              TStatementCanceller* canceller) {
  TSqlRunResult result;
  std::shared_ptr<TPgHoldCursor> open;
  // Only one hold cursor stays open: a later statement with rows closes the earlier cursor before
  // taking its place.
  const auto closeOpen = [&open] {
    if (open) open->Close();
    open.reset();
  };
  const TStringList statements = SplitSqlStatements(WithoutDefineLines(text));
  std::int64_t total = 0;
  for (const std::string& statement : statements) {
    if (canceller && canceller->Canceled()) break;
    try {
      std::unique_ptr<TPgHoldCursor> cursor;
      TPgResult whole;
      {
        // The canceller is armed only while the statement is declared or executed; it is disarmed
        // when this block ends.
        std::optional<TArmedCanceller> armed;
        if (canceller) armed.emplace(*canceller, connection_);
        if (IsCursorStatement(statement)) cursor = TPgHoldCursor::Declare(connection_, statement);
        if (!cursor) whole = connection_.Execute(StatementBody(statement));
      }
      if (cursor) {
        closeOpen();
        open = std::move(cursor);
        // Discards the rows of earlier statements; the cursor's columns and first block are read
        // only after the loop, from the last cursor.
        result = TSqlRunResult{};
        result.HasRows = true;
        continue;
      }
      if (whole.ReturnsRows()) {
        closeOpen();
        result = TSqlRunResult{};
        result.HasRows = true;
        result.Columns = ResultColumns(whole);
        result.Rows = ResultRows(whole);
        continue;
      }
      const std::int64_t affected = AffectedRows(whole);
      if (affected > 0) {
        total += affected;
        // Reports only when the total lands exactly on a multiple of 1000: totals 400 then 1000
        // report once; a jump from 999 to 1500 reports nothing.
        if (total % 1000 == 0 && OnProgress) OnProgress(total);
      }
    } catch (const std::exception& error) {
      result.Errors.push_back(Trim(error.what()));
      if (script) result.Errors.push_back("");
      break;
    }
  }
  // The rows of the last statement that returned any.
  if (open) {
    try {
      std::optional<TArmedCanceller> armed;
      if (canceller) armed.emplace(*canceller, connection_);
      // Counting happens before the first fetch, so RecordCount covers the whole cursor.
      if (counting) result.RecordCount = open->CountRows();
      result.Rows = open->Fetch(BlockRows);
      result.Columns = open->Columns();
      if (!open->AtEnd()) result.Cursor = open;
    } catch (const std::exception& error) {
      // A failure while reading the cursor hides the rows; the error is kept like a statement
      // failure.
      result.HasRows = false;
      result.Errors.push_back(Trim(error.what()));
      if (script) result.Errors.push_back("");
    }
    if (!result.Cursor) closeOpen();
  } else if (result.HasRows && counting) {
    // A whole result is already complete, so its count is simply the number of rows.
    result.RecordCount = static_cast<std::int64_t>(result.Rows.size());
  }
  if (result.HasRows) {
    try {
      result.Target = LoadUpdateTarget(connection_, result.Columns);
    } catch (const std::exception&) {
      // A target that cannot be loaded leaves the result read-only rather than failing the run.
      result.Target.reset();  // the rows show; they cannot be edited
    }
  }
  result.Affected = total;
  return result;
}

}  // namespace vod

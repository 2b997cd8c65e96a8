/*
 * Drives a conversion session one item at a time. SetSession checks the session and hands its
 * convert item to the grid converter. Execute prepares the outputers and runs Convert, which
 * configures each index, skips items the resume record marks as done, and lets ResumeItem point
 * the source and writer at where a broken run left off. The converter then moves the rows, and
 * RecordBreak notes where an item that ended early can go on. Stop state lives in the Stopped
 * flag, the atomic stopSignal_ and the shared stop request; all of them are cleared once the item
 * loop ends.
 */
#include "engine/ConvertSessionExecutor.h"

#include <cstdio>

#include "app/base/AppInstance.h"
#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "engine/BadFileCreator.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertItem.h"
#include "engine/GridDataConverter.h"
#include "engine/Outputer.h"
#include "engine/ResumeRecord.h"
#include "engine/contract/DataWriter.h"
#include "engine/contract/ResumableWriter.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertSession.h"
#include "session/SourceOptions.h"

namespace vod {

TConvertSessionExecutor::TConvertSessionExecutor()
    : converter_(std::make_unique<TGridDataConverter>()) {
  // By the time the body runs, stop_ already points at ownStop_, so the converter starts out
  // sharing the executor's own stop request.
  converter_->StopRequest = stop_;
  // The converter calls back when it notices a stop, so "Stopped" is written through this
  // executor's outputer.
  converter_->OnStopNoticed = [this] { NoteStopped(); };
}

void TConvertSessionExecutor::UseStopRequest(TStopRequest* request) {
  // Null falls back to ownStop_, and the converter is re-pointed so that both always test the same
  // request.
  stop_ = request != nullptr ? request : &ownStop_;
  converter_->StopRequest = stop_;
}

void TConvertSessionExecutor::NoteStopped() {
  // Guards the line so a run writes "Stopped" at most once, however many times the stop is
  // noticed.
  if (Stopped) return;
  Stopped = true;
  WriteLine("Stopped");
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
  // The base stores the session first, so a non-conversion session is still kept in Session when
  // the throw below happens.
  TSessionExecutor::SetSession(session);
  ConvertSession = dynamic_cast<TConvertSession*>(session);
  if (session != nullptr && ConvertSession == nullptr)
    throw Exception("TConvertSessionExecutor.SetSession: not a conversion session");
  TConvertItem* item = nullptr;
  if (ConvertSession != nullptr) {
    // ResumeItem later reaches the item's BadFileCreator through converter_->Item, so the item
    // must be this engine's TConvertItem; a null session hands the converter a null item.
    item = dynamic_cast<TConvertItem*>(&ConvertSession->ConvertItem());
    if (item == nullptr)
      throw Exception(
          "TConvertSessionExecutor.SetSession: the session's convert item is not the "
          "engine's");
  }
  converter_->SetItem(item);
}

void TConvertSessionExecutor::SetOutputer(TOutputer* outputer) {
  TSessionExecutor::SetOutputer(outputer);
  // Null when the outputer is not a TConvertOutputer; Execute then skips binding the converter's
  // status.
  ConvertOutputer = dynamic_cast<TConvertOutputer*>(outputer);
}

void TConvertSessionExecutor::WriteLine(const std::string& line) {
  if (Outputer != nullptr) Outputer->WriteLine(line);
}

void TConvertSessionExecutor::Report(const std::string& line) {
  WriteLine(line);
  GlobalLogger().Debug(line);
}

std::string RecentSessionFileName(const TTaskSession& session) {
  // Example: a session file "a.xml" gives ".xml", the erase drops its leading character, and the
  // result ends in "recent.xml"; a file without an extension uses DefaultExt as it stands.
  std::string ext = ExtractFileExt(session.FileName);
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty()) ext = session.DefaultExt;
  return ApplicationDataFolder(kProductName) + "recent." + ext;
}

void TConvertSessionExecutor::DumpRecentSession() {
  std::string path;
  try {
    path = RecentSessionFileName(*ConvertSession);
    // The file is created empty first, so a path that cannot be written is logged and the dump is
    // skipped before SaveModels runs.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw EInOutError(IoErrorText("Cannot create file", path, errno));
    std::fclose(file);
  } catch (const std::exception& e) {
    GlobalLogger().Debug("Cannot create template session file \"" + path + "\": " + e.what());
    return;
  }
  try {
    // Both failures are only logged; a failed dump never stops the run.
    ConvertSession->SaveModels(path);
    GlobalLogger().Debug(ReadWholeFile(path));
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

bool TConvertSessionExecutor::Execute() {
  bool result = false;
  // Runs before the try, which is acceptable because DumpRecentSession catches its own errors.
  if (ConvertSession != nullptr && IsGuiMode()) DumpRecentSession();
  try {
    // Thrown inside the try, so a missing session becomes an output line and a false result rather
    // than an escaping exception.
    if (ConvertSession == nullptr) throw Exception("TConvertSessionExecutor.Execute: no session");
    ItemCount = ConvertSession->ItemCount();
    if (BatchOutputer != nullptr) {
      BatchOutputer->BeginBatch();
      BatchOutputer->SetItemCount(ItemCount);
    }
    if (ConvertOutputer != nullptr) {
      ConvertOutputer->SetStatus(&converter_->Status());
      ConvertOutputer->BindStatus();
    }
    Convert();
    result = true;
  } catch (const std::exception& e) {
    // Writing the message can itself throw; it is caught here so the original error is still
    // logged below.
    try {
      WriteLine(e.what());
    } catch (const std::exception& writeError) {
      GlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + writeError.what());
    }
    GlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
  }
  // Runs on both the success path and the failure path.
  ReportIfErrors("Convert Has Exception.");
  return result;
}

void TConvertSessionExecutor::Convert() {
  const std::string word = ItemsWord(ConvertSession->TypeOptions().SourceType);
  TotalRecords = 0;
  FailedItems.clear();
  SucceededItems.clear();
  TResumeRecord record;
  // Resuming without a loadable record fails the whole run before the writer's session run begins;
  // Execute turns this into false.
  if (Resume && !record.Load(ResumeSessionFile))
    throw Exception("Nothing to resume: no broken run of the session " + ResumeSessionFile +
                    " is recorded");
  TResumeRecord next;
  // The new record starts with the old Done set, so items skipped in this run stay marked as done
  // for the next one.
  if (Resume) next.Done = record.Done;
  resumePoints_ = 0;
  // One writer serves every item of the session.
  TDataWriter* sessionWriter = ConvertSession->CurrentDestOptions().DataWriter();
  auto* resumable = dynamic_cast<IResumableWriter*>(sessionWriter);
  // BeginSessionRun is called once before the loop, and EndSessionRun once after the record is
  // written.
  if (sessionWriter != nullptr) sessionWriter->BeginSessionRun();
  // What the broken run emptied for "Replace" holds the rows it stored: it is not emptied again.
  if (Resume && resumable != nullptr) resumable->SetEmptied(record.Emptied);
  Report("Start Convert");

  int index = 0;
  // Any of the four stop signals ends the loop between items. index then counts the items entered,
  // including skipped ones, and it is reported as "Converted": for example, 5 items stopped after
  // index 2 give 3.
  for (; index < ItemCount && !Stopped && !StopRequested() && !stop_->Requested(); ++index) {
    const std::string at = std::to_string(index);
    std::string name;
    try {
      ConvertSession->ConfigOne(index);
      name = ConvertSession->CurrentSourceOptions().GetSourceText();
    } catch (const std::exception& e) {
      // A configuration failure counts the item as failed but leaves no resume entry for it.
      ReportFailure(e, "ConvertSession.ConfigOne(" + at + ")");
      if (name.empty()) name = "Item on index: " + at;
      FailedItems.push_back(name);
      continue;
    }

    // An item finished by the broken run counts as succeeded without being converted again.
    if (Resume && record.Done.count(index) > 0) {
      Report("Skipped: converted completely by the run that broke off: " + name);
      SucceededItems.push_back(name);
      continue;
    }
    // ResumeItem returns false only when the record has a Broken entry for index, so at() finds
    // it. The entry is copied unchanged, so a later run still sees it.
    if (!ResumeItem(index, record, resumable)) {
      FailedItems.push_back(name);
      next.Broken[index] = record.Broken.at(index);
      continue;
    }

    // An item the session cannot convert skips the converter but still goes through
    // AfterConvertOne and the classification below.
    if (ConvertSession->CanConvertCurrent()) {
      try {
        converter_->Execute();
      } catch (const std::exception& e) {
        // A non-empty Stage names what the converter was doing and is logged in place of the
        // exception text.
        const std::string reason = converter_->Stage.empty() ? e.what() : converter_->Stage;
        GlobalLogger().Debug("MaybeExceptReason: " + reason +
                             " , DataIndex: " + std::to_string(converter_->LoopCount) + ". ");
        // Rows stored before the failure are in the destination: they count.
        TotalRecords += converter_->Status().Converted;
        ReportFailure(e, "GridDataConverter.Execute");
        FailedItems.push_back(name);
        // failed=true tells RecordBreak that the last row counted in LoopCount was not stored.
        RecordBreak(index, true, record, next, resumable, false);
        continue;
      }
    }
    if (converter_->EndedEarly()) {
      // The maximum error count is the session's own rule: where it stopped is recorded, but the
      // log keeps the lines of that rule alone.
      const bool quiet = converter_->MaxErrorsReached && !converter_->WasStopped() &&
                         !converter_->ReadFailed && !converter_->WriteFailed;
      RecordBreak(index, false, record, next, resumable, quiet);
    } else {
      // Only items that neither threw nor ended early join Done, and only Done items are skipped
      // by a resumed run.
      next.Done.insert(index);
    }

    try {
      // A failure here is only logged; the item is still counted and classified below.
      ConvertSession->AfterConvertOne(index);
    } catch (const std::exception& e) {
      GlobalLogger().Debug("ConvertSession.AfterConvertOne(" + at + "): " + e.what());
    }

    const TConvertStatus& status = converter_->Status();
    TotalRecords += status.Converted;
    // A stop, any failed row or an incomplete read makes the item "Partly" and lists it with the
    // failed items.
    const bool partly = converter_->WasStopped() || status.Errors > 0 || converter_->Incomplete();
    if (partly) {
      FailedItems.push_back(name);
    } else {
      SucceededItems.push_back(name);
    }
    ReportItemState(partly ? "Partly" : "Success");
  }

  // Catches a stop requested between items that the converter never saw. Everything is cleared
  // afterwards, so the next Execute starts unstopped.
  if (stop_->Requested()) NoteStopped();
  Stopped = false;
  stopSignal_.store(false, std::memory_order_relaxed);
  converter_->ClearStopRequest();
  stop_->Clear();
  Report("Total Convert Records: " + std::to_string(TotalRecords));
  Report("End Convert");

  // Item totals appear only for sessions of more than one item. "Succeeded" is index minus every
  // failed name, configuration failures included.
  if (ItemCount > 1) {
    const int failed = static_cast<int>(FailedItems.size());
    Report("Total " + std::to_string(ItemCount) + " " + word);
    Report("Converted " + std::to_string(index) + " " + word);
    Report("Succeeded " + std::to_string(index - failed) + " " + word);
    Report("Failed (partly) " + std::to_string(failed) + " " + word);
    if (failed > 0) {
      Report("Failed (partly) " + word + ":");
      for (const std::string& name : FailedItems) Report(name);
    }
  }

  if (!ResumeSessionFile.empty()) {
    try {
      if (resumable != nullptr) next.Emptied = resumable->EmptiedDestinations();
      // The record is removed once Done covers every item. Otherwise it is saved, and the hint is
      // given only when some break was recorded without the quiet flag.
      if (static_cast<int>(next.Done.size()) >= ItemCount) {
        TResumeRecord::Remove(ResumeSessionFile);
      } else {
        next.Save(ResumeSessionFile);
        if (resumePoints_ > 0)
          Report(
              "Not every item was converted completely: run the session again with resume=1 "
              "to go on where this run stopped.");
      }
    } catch (const std::exception& e) {
      // A record that cannot be saved is reported rather than thrown, so EndSessionRun and
      // EndBatch still run.
      Report(std::string("Where this run stopped cannot be recorded: ") + e.what());
    }
  }
  if (sessionWriter != nullptr) sessionWriter->EndSessionRun();
  if (BatchOutputer != nullptr) BatchOutputer->EndBatch(TotalRecords);
  // The succeeded names include items skipped as already done.
  ConvertSession->SourceSetOptions().MarkConverted(SucceededItems);
}

bool TConvertSessionExecutor::ResumeItem(int index, const TResumeRecord& record,
                                         IResumableWriter* writer) {
  TSourceOptions& source = ConvertSession->CurrentSourceOptions();
  // The resume settings are reset first, so an item without a Broken entry does not inherit the
  // previous item's key, resuming flag or continuing rejected-row file.
  source.ResumeAfter.clear();
  if (writer != nullptr) writer->SetResuming(false);
  TBadFileCreator& badFile = *converter_->Item->BadFileCreator;
  badFile.Continuing = false;
  const auto found = record.Broken.find(index);
  if (!Resume || found == record.Broken.end()) return true;
  const TResumeRecord::TItem& item = found->second;
  // Only "Key" and "Identity" entries can go on; "None" and any other mode fail the item.
  if (item.Mode != "Key" && item.Mode != "Identity") {
    ReportFailure(Exception("The item cannot be resumed: its rows have no order to go on from "
                            "(no primary key or unique key over NOT NULL columns, no column "
                            "mapped to \"_id\", or a window of rows). Run the session without "
                            "resume=1 to convert it again (with Replace)."),
                  "Resume(" + std::to_string(index) + ")");
    return false;
  }
  // Hands the writer the unconfirmed entries the broken run recorded for this item.
  if (writer != nullptr) writer->Forget(item.Unconfirmed);
  // The rows the broken run rejected stay in the rejected-row file; this run adds its own.
  badFile.Continuing = true;
  // "Identity" restarts from the first row and relies on the writer to recognise stored documents.
  // A "Key" entry with an empty key also starts from the first row; otherwise the source reads
  // after the recorded key.
  if (item.Mode == "Identity") {
    if (writer != nullptr) writer->SetResuming(true);
    Report(
        "Resumed from the first row: documents stored by the run that broke off are "
        "recognised by their _id");
  } else if (item.Key.empty()) {
    Report("Resumed from the first row: the run that broke off stored none of this item");
  } else {
    source.ResumeAfter = item.Key;
    Report("Resumed after the row with the key (" + JoinText(item.Key, ", ") + ")");
  }
  return true;
}

void TConvertSessionExecutor::RecordBreak(int index, bool failed, const TResumeRecord& record,
                                          TResumeRecord& next, IResumableWriter* writer,
                                          bool quiet) {
  // Without a session file to record into, no break is recorded and resumePoints_ stays unchanged.
  if (ResumeSessionFile.empty()) return;
  TSourceOptions& source = ConvertSession->CurrentSourceOptions();
  TResumeRecord::TItem item;
  if (writer != nullptr) item.Unconfirmed = writer->TakeUnconfirmed();
  // An earlier entry for this item is used only when this run is itself a resume.
  const auto earlier = Resume ? record.Broken.find(index) : record.Broken.end();
  std::int64_t rows = 0;
  if (converter_->LoopCount > 0 && converter_->Writer != nullptr) {
    // A negative resolved count means the writer does not know it. The count then falls back to
    // LoopCount, less the failed row: a failure at loop 120 gives 119.
    rows = converter_->Writer->ResolvedRows();
    if (rows < 0) rows = converter_->LoopCount - (failed ? 1 : 0);
  }
  const bool known = earlier != record.Broken.end();
  // An item that stored nothing and sent nothing that may be stored runs again from its first
  // row, as in a new run: there is no point to go on from.
  const bool mayBeStored =
      converter_->LoopCount > 0 && writer != nullptr && writer->IdentityFromSource();
  // With nothing stored, nothing unconfirmed, no earlier entry and no documents that may be
  // stored, no entry is made, so the next run converts the item afresh.
  if (rows == 0 && item.Unconfirmed.empty() && !known && !mayBeStored) return;
  // A window of rows ("part") has no order to go on from, so it is always recorded as "None".
  const bool window = LowerCase(ConvertSession->RowsSelectOptions().LoadRowsType) == "part";
  std::string where;
  try {
    if (window) {
      item.Mode = "None";
    } else if (!source.KeyColumns.empty()) {
      // Rows in key order: the item goes on after the last row whose outcome is known.
      item.Mode = "Key";
      if (rows > 0) {
        // The key of the last row whose outcome is known becomes the resume point; a row without a
        // readable key turns the entry into "None".
        item.Key = source.KeyOfRow(rows);
        if (item.Key.empty()) item.Mode = "None";
      } else if (known) {
        // With no rows this run, the earlier key is kept, so the next run goes on from the same
        // point.
        item.Key = earlier->second.Key;
      }
    } else if (writer != nullptr && writer->IdentityFromSource()) {
      item.Mode = "Identity";
    } else if (rows == 0) {
      // Nothing of this item is known to be stored in this run: it goes on where it began.
      item.Mode = known ? earlier->second.Mode : "Key";
      if (known) item.Key = earlier->second.Key;
    } else {
      item.Mode = "None";
    }
  } catch (const std::exception& e) {
    // KeyOfRow can throw; the entry becomes "None" and the reason is added to the report below.
    item.Mode = "None";
    where = std::string(" (the key of its last row cannot be read: ") + e.what() + ")";
  }
  // Rows accumulate across resumed runs. For example, an earlier "Key" entry of 500 plus 200 now
  // gives 700. "Identity" restarts from the first row, so this run's rows are not added, and
  // "None" keeps only this run's rows.
  if (earlier != record.Broken.end() && item.Mode != "None")
    item.Rows = earlier->second.Rows + (item.Mode == "Identity" ? 0 : rows);
  else
    item.Rows = rows;
  if (quiet) {
    // Recorded only.
  } else if (item.Mode == "Key") {
    const std::string key = item.Key.empty()
                                ? "its first row"
                                : "the row with the key (" + JoinText(source.KeyColumns, ", ") +
                                      ") = (" + JoinText(item.Key, ", ") + ")";
    Report("Resume point: " + std::to_string(rows) +
           " rows of this item are stored or reported in this run; a run with resume=1 goes on "
           "after " +
           key);
  } else if (item.Mode == "Identity") {
    Report(
        "Resume point: a run with resume=1 converts this item again from its first row; "
        "the documents stored already are recognised by their _id");
  } else {
    Report("This item cannot be resumed" + where +
           ": its rows have no key to go on from (no primary key or unique key over NOT NULL "
           "columns, no column mapped to _id, or a window of rows)");
  }
  next.Broken[index] = std::move(item);
  // Quiet breaks are recorded but do not count as resume points, so they alone never trigger the
  // "resume=1" hint.
  if (!quiet) ++resumePoints_;
}

void TConvertSessionExecutor::ReportFailure(const std::exception& e, const std::string& where) {
  const std::string message = e.what();
  WriteLine("Convert Failed");
  WriteLine("ConvertSessionExecutor.Convert " + where + " Exception");
  WriteLine(message);
  // This specific message text gets an extra hint about closing the data file.
  if (Trim(message) == "I/O error 32")
    WriteLine("Please close data file if it is opened in other application.");
  // "Failed" is passed on without a record count; see ReportItemState.
  ReportItemState("Failed");
  GlobalLogger().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::ReportItemState(const std::string& state) {
  // Without a batch outputer, no item state is reported.
  if (BatchOutputer == nullptr) return;
  std::string source;
  std::string dest;
  try {
    // When the names cannot be read they stay empty, and the state is still reported.
    source = ConvertSession->GetCurrentSourceItemText();
    dest = ConvertSession->GetCurrentDestItemText();
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("ReportItemState: ") + e.what());
  }
  BatchOutputer->SetSourceName(source);
  BatchOutputer->SetState(state);
  // Only non-failed items report the converter's Converted count.
  if (state != "Failed") BatchOutputer->SetItemRecords(converter_->Status().Converted);
  BatchOutputer->SetDestName(dest);
}

void TConvertSessionExecutor::RequestStop() {
  // The relaxed flag is read by the item loop between items; the converter is told directly so it
  // can stop between rows.
  stopSignal_.store(true, std::memory_order_relaxed);
  converter_->RequestStop();
}

void TConvertSessionExecutor::Stop() {
  // Goes through the shared request, which both the item loop and the converter test.
  stop_->Request();
}

}  // namespace vod

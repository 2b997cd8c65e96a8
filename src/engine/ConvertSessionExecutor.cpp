#include "engine/ConvertSessionExecutor.h"

#include <cstdio>

#include "app/base/AppInstance.h"
#include "app/base/AppSettings.h"
#include "app/base/Exception.h"
#include "app/base/Folders.h"
#include "app/base/Log.h"
#include "app/base/TextUtils.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertItem.h"
#include "engine/GridDataConverter.h"
#include "engine/Outputer.h"
#include "engine/contract/DataWriter.h"
#include "session/ConvertSession.h"

namespace vod {

TConvertSessionExecutor::TConvertSessionExecutor()
    : converter_(std::make_unique<TGridDataConverter>()) {
  converter_->StopRequest = stop_;
  converter_->OnStopNoticed = [this] { NoteStopped(); };
}

void TConvertSessionExecutor::UseStopRequest(TStopRequest* request) {
  stop_ = request != nullptr ? request : &ownStop_;
  converter_->StopRequest = stop_;
}

void TConvertSessionExecutor::NoteStopped() {
  if (Stopped) return;
  Stopped = true;
  WriteLine("Stopped");
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
  TSessionExecutor::SetSession(session);
  ConvertSession = dynamic_cast<TConvertSession*>(session);
  if (session != nullptr && ConvertSession == nullptr)
    throw Exception("TConvertSessionExecutor.SetSession: not a conversion session");
  TConvertItem* item = nullptr;
  if (ConvertSession != nullptr) {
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
  std::string ext = ExtractFileExt(session.FileName);
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty()) ext = session.DefaultExt;
  return ApplicationDataFolder(kProductName) + "recent." + ext;
}

void TConvertSessionExecutor::DumpRecentSession() {
  std::string path;
  try {
    path = RecentSessionFileName(*ConvertSession);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw EInOutError(IoErrorText("Cannot create file", path, errno));
    std::fclose(file);
  } catch (const std::exception& e) {
    GlobalLogger().Debug("Cannot create template session file \"" + path + "\": " + e.what());
    return;
  }
  try {
    ConvertSession->SaveModels(path);
    GlobalLogger().Debug(ReadWholeFile(path));
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

bool TConvertSessionExecutor::Execute() {
  bool result = false;
  if (ConvertSession != nullptr && IsGuiMode()) DumpRecentSession();
  try {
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
    try {
      WriteLine(e.what());
    } catch (const std::exception& writeError) {
      GlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + writeError.what());
    }
    GlobalLogger().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
  }
  ReportIfErrors("Convert Has Exception.");
  return result;
}

void TConvertSessionExecutor::Convert() {
  const std::string word = ItemsWord(ConvertSession->TypeOptions().SourceType);
  TotalRecords = 0;
  FailedItems.clear();
  SucceededItems.clear();
  // One writer serves every item of the session.
  if (TDataWriter* writer = ConvertSession->CurrentDestOptions().DataWriter())
    writer->BeginSessionRun();
  Report("Start Convert");

  int index = 0;
  for (; index < ItemCount && !Stopped && !StopRequested() && !stop_->Requested(); ++index) {
    const std::string at = std::to_string(index);
    std::string name;
    try {
      ConvertSession->ConfigOne(index);
      name = ConvertSession->CurrentSourceOptions().GetSourceText();
    } catch (const std::exception& e) {
      ReportFailure(e, "ConvertSession.ConfigOne(" + at + ")");
      if (name.empty()) name = "Item on index: " + at;
      FailedItems.push_back(name);
      continue;
    }

    if (ConvertSession->CanConvertCurrent()) {
      try {
        converter_->Execute();
      } catch (const std::exception& e) {
        const std::string reason = converter_->Stage.empty() ? e.what() : converter_->Stage;
        GlobalLogger().Debug("MaybeExceptReason: " + reason +
                             " , DataIndex: " + std::to_string(converter_->LoopCount) + ". ");
        // Rows stored before the failure are in the destination: they count.
        TotalRecords += converter_->Status().Converted;
        ReportFailure(e, "GridDataConverter.Execute");
        FailedItems.push_back(name);
        continue;
      }
    }

    try {
      ConvertSession->AfterConvertOne(index);
    } catch (const std::exception& e) {
      GlobalLogger().Debug("ConvertSession.AfterConvertOne(" + at + "): " + e.what());
    }

    const TConvertStatus& status = converter_->Status();
    TotalRecords += status.Converted;
    const bool partly = converter_->WasStopped() || status.Errors > 0 || converter_->Incomplete();
    if (partly) {
      FailedItems.push_back(name);
    } else {
      SucceededItems.push_back(name);
    }
    ReportItemState(partly ? "Partly" : "Success");
  }

  if (stop_->Requested()) NoteStopped();
  Stopped = false;
  stopSignal_.store(false, std::memory_order_relaxed);
  converter_->ClearStopRequest();
  stop_->Clear();
  Report("Total Convert Records: " + std::to_string(TotalRecords));
  Report("End Convert");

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

  if (TDataWriter* writer = ConvertSession->CurrentDestOptions().DataWriter())
    writer->EndSessionRun();
  if (BatchOutputer != nullptr) BatchOutputer->EndBatch(TotalRecords);
  ConvertSession->SourceSetOptions().MarkConverted(SucceededItems);
}

void TConvertSessionExecutor::ReportFailure(const std::exception& e, const std::string& where) {
  const std::string message = e.what();
  WriteLine("Convert Failed");
  WriteLine("ConvertSessionExecutor.Convert " + where + " Exception");
  WriteLine(message);
  if (Trim(message) == "I/O error 32")
    WriteLine("Please close data file if it is opened in other application.");
  ReportItemState("Failed");
  GlobalLogger().Error("In " + where + ", " + message);
}

void TConvertSessionExecutor::ReportItemState(const std::string& state) {
  if (BatchOutputer == nullptr) return;
  std::string source;
  std::string dest;
  try {
    source = ConvertSession->GetCurrentSourceItemText();
    dest = ConvertSession->GetCurrentDestItemText();
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string("ReportItemState: ") + e.what());
  }
  BatchOutputer->SetSourceName(source);
  BatchOutputer->SetState(state);
  if (state != "Failed") BatchOutputer->SetItemRecords(converter_->Status().Converted);
  BatchOutputer->SetDestName(dest);
}

void TConvertSessionExecutor::RequestStop() {
  stopSignal_.store(true, std::memory_order_relaxed);
  converter_->RequestStop();
}

void TConvertSessionExecutor::Stop() {
  stop_->Request();
}

}  // namespace vod

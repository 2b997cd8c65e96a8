/*
 * Runs a conversion session from the output page. The constructor creates the progress outputer
 * and CreateView binds it to the page's controls. Run checks the source connection, prepares the
 * outputer and a new executor, and posts the execution to the services' job runner together with a
 * completion callback. running_ is set in Run and cleared in that callback, and Stop consults it.
 * The many-item subclass builds a batch outputer in CreateView, which Run hands to the executor
 * through the virtual BatchOutputer, so CreateView has to run before Run.
 */
#include "wizard/control/ExecuteController.h"

#include "engine/BatchOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/ProgressConvertOutputer.h"
#include "gui/control/JobRunner.h"
#include "session/ConvertSession.h"
#include "session/SessionObjectFactory.h"
#include "source/DBLogon.h"
#include "source/DBObjectFactory.h"

namespace vod {

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : outputer_(std::make_unique<TProgressConvertOutputer>()) {}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

TConvertSession& TConvertSessionExecuteController::Session() const {
  // Throws when SetSession has not been called.
  if (!session_) throw Exception(ClassName() + ": no session to run");
  return *session_;
}

TConvertExecuteUIPackage& TConvertSessionExecuteController::Parts() const {
  return dynamic_cast<TConvertExecuteUIPackage&>(*UIPackage);
}

void TConvertSessionExecuteController::CreateView() {
  TConvertOutputUIPackage& output = Parts().Output;
  outputer_->Bind(output.pbConvert, output.lblMessage, output.memOutput, output.lblPercent,
                  output.lblNotify);
}

void TConvertSessionExecuteController::Run(std::function<void()> done) {
  TConvertSession& session = Session();
  TJobRunner* runner = Parts().Page().Services().RunRunner;
  if (!runner) throw Exception(ClassName() + ": no thread to run on");
  // A source connection that died is opened again; one that cannot be is reported, and
  // nothing runs.
  if (!RequireSourceObjectFactory().GetLogon().EnsureConnected()) {
    // done is called here too, so the caller learns the run is over even when nothing started.
    if (done) done();
    return;
  }
  outputer_->SetLogFile(session.MiscOptions().LogFile);
  outputer_->Clear();
  outputer_->WriteLine("Converting...");
  // Each run makes a new executor; the one from the previous run is released here.
  executor_ = session.Factory().CreateExecutor();
  executor_->SetSession(&session);
  executor_->SetOutputer(outputer_.get());
  executor_->SetBatchOutputer(BatchOutputer());
  running_ = true;
  // The job captures a raw pointer while executor_ keeps ownership.
  TConvertSessionExecutor* executor = executor_.get();
  runner->Post([executor] { executor->Execute(); },
               [this, done = std::move(done)](const std::optional<std::string>& error) {
                 running_ = false;
                 // An error passed to the callback is written to the output before done is called.
                 if (error) outputer_->WriteLine(*error);
                 if (done) done();
               });
}

void TConvertSessionExecuteController::Stop() {
  // Does nothing before the first run or after a run has ended.
  if (executor_ && running_) executor_->RequestStop();
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;
TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

void TNItemConvertSessionExecuteController::CreateView() {
  TConvertSessionExecuteController::CreateView();
  auto& parts = dynamic_cast<TNItemConvertExecuteUIPackage&>(*UIPackage);
  // With an item grid, the grid outputer takes its column positions from the package.
  if (parts.ItemGrid) {
    auto grid = std::make_unique<TGridBatchOutputer>();
    grid->SourceColumn = parts.ItemGridColumns.Source;
    grid->StateColumn = parts.ItemGridColumns.Result;
    grid->RecordsColumn = parts.ItemGridColumns.Rows;
    grid->DestColumn = parts.ItemGridColumns.Dest;
    grid->Bind(parts.ItemGrid);
    batch_ = std::move(grid);
    return;
  }
  auto progress = std::make_unique<TProgressBatchOutputer>();
  const std::string sourceType =
      session_ ? Session().TypeOptions().SourceType : std::string("TableSet");
  progress->Bind(parts.pbBatch, parts.lblBatchMessage, ItemsWord(sourceType), parts.lblBatchPercent,
                 parts.lblBatchNotify);
  batch_ = std::move(progress);
}

}  // namespace vod
